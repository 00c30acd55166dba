/*
 * Keeps one hive in memory as a std::map from case-folded key path to HiveKey, ordered by
 * KeyPathLess so that each key is directly followed by its whole subtree; Erase and Children walk
 * a subtree as one range from lower_bound of the path plus "\". Lookups fold with FoldCase, while
 * HiveKey::path and HiveValue::name keep the original spelling. Paths given to HiveData are
 * expected to be normalised by NormalizeKeyPath already.
 */
#include "platform/registry/HiveData.h"

#include <QString>

#include <algorithm>

#include "platform/registry/Registry.h"

namespace platform::detail {

std::string FoldCase(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII only needs A to Z lowered, which skips the round trip through QString:
  // "SOFTWARE\Vendor" becomes "software\vendor".
  if (ascii) {
    std::string folded(text);
    for (char& c : folded) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return folded;
  }
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))
      .toCaseFolded()
      .toStdString();
}

void CheckStorableText(std::string_view text, std::string_view what) {
  // The view is built with an explicit length of 3 so that the NUL belongs to the searched set; a
  // plain literal would end before it.
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw RegistryError(std::string(what) + " '" + std::string(text.substr(0, 60)) +
                        "' contains a line break or NUL character, which a hive file cannot hold");
  }
}

namespace {

constexpr std::size_t kMaxKeyDepth = 512;
constexpr std::size_t kMaxKeyNameLength = 255;
constexpr std::size_t kMaxKeyPathLength = 32767;

// The start of a long path, for a message.
std::string Shortened(std::string_view path) {
  constexpr std::size_t kShown = 60;
  return path.size() <= kShown ? std::string(path) : std::string(path.substr(0, kShown)) + "...";
}

}  // namespace

std::string NormalizeKeyPath(std::string_view path) {
  // Leading and trailing "\" are dropped, so "\A\B\" becomes "A\B"; an empty path or one of only
  // "\" becomes "", the root.
  const auto first = path.find_first_not_of('\\');
  if (first == std::string_view::npos) return {};
  const auto last = path.find_last_not_of('\\');
  const std::string_view trimmed = path.substr(first, last - first + 1);
  if (trimmed.find("\\\\") != std::string_view::npos) {
    throw RegistryError("invalid registry key path '" + std::string(path) +
                        "': it contains an empty key name");
  }
  CheckStorableText(trimmed, "the registry key path");
  // The registry's own limits: 512 levels, names of 255 characters, and a whole path that fits
  // a Windows path string. Every key keeps its whole path, so a longer path would cost time
  // and memory growing with the square of its length.
  if (trimmed.size() > kMaxKeyPathLength) {
    throw RegistryError("invalid registry key path '" + Shortened(trimmed) + "': it is " +
                        std::to_string(trimmed.size()) + " characters long, more than " +
                        std::to_string(kMaxKeyPathLength));
  }
  std::size_t levels = 0;
  // Each turn measures one name and steps past its "\"; for "A\BC" the names are 1 and 2 long, and
  // levels ends at 2.
  for (std::size_t start = 0; start <= trimmed.size(); ++levels) {
    std::size_t end = trimmed.find('\\', start);
    if (end == std::string_view::npos) end = trimmed.size();
    if (end - start > kMaxKeyNameLength) {
      throw RegistryError("invalid registry key path '" + Shortened(trimmed) +
                          "': a key name is longer than " + std::to_string(kMaxKeyNameLength) +
                          " characters");
    }
    start = end + 1;
  }
  if (levels > kMaxKeyDepth) {
    throw RegistryError("invalid registry key path '" + Shortened(trimmed) + "': it is " +
                        std::to_string(levels) + " levels deep, more than " +
                        std::to_string(kMaxKeyDepth));
  }
  return std::string(trimmed);
}

const HiveValue* HiveKey::FindValue(std::string_view name) const {
  // A linear search by folded name; the pointer returned is invalidated when SetValue appends to
  // the vector.
  const std::string folded = FoldCase(name);
  const auto found = std::find_if(values.begin(), values.end(),
                                  [&](const HiveValue& v) { return v.folded == folded; });
  return found == values.end() ? nullptr : &*found;
}

HiveValue* HiveKey::FindValue(std::string_view name) {
  return const_cast<HiveValue*>(std::as_const(*this).FindValue(name));
}

void HiveKey::SetValue(std::string_view name, ValueData data) {
  // Replacing keeps the first spelling and position: SetValue("Path") then SetValue("PATH") leaves
  // the name "Path". New names are appended, which keeps creation order.
  if (HiveValue* existing = FindValue(name)) {
    existing->data = std::move(data);
    return;
  }
  values.push_back(HiveValue{std::string(name), FoldCase(name), std::move(data)});
}

bool HiveKey::EraseValue(std::string_view name) {
  const std::string folded = FoldCase(name);
  // SetValue never stores two values with the same folded name, so at most one is removed.
  const auto removed =
      std::erase_if(values, [&](const HiveValue& v) { return v.folded == folded; });
  return removed > 0;
}

bool KeyPathLess::operator()(std::string_view a, std::string_view b) const {
  // "\" sorts before every other character, so "A\B" comes before "A B" and a key's subkeys
  // follow it directly.
  const auto rank = [](char c) {
    // Bytes rank as unsigned values plus one, leaving 0 for "\": comparing "A\B" with "A B", 0 is
    // below 33. A prefix sorts first, so "A" < "A\B" < "AB".
    return c == '\\' ? 0 : static_cast<int>(static_cast<unsigned char>(c)) + 1;
  };
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [&](char x, char y) { return rank(x) < rank(y); });
}

HiveData::HiveData() {
  keys_.emplace(std::string(), HiveKey{});
}

const HiveKey* HiveData::Find(std::string_view path) const {
  const auto found = keys_.find(FoldCase(path));
  return found == keys_.end() ? nullptr : &found->second;
}

HiveKey* HiveData::Find(std::string_view path) {
  return const_cast<HiveKey*>(std::as_const(*this).Find(path));
}

HiveKey& HiveData::Create(std::string_view path) {
  if (HiveKey* existing = Find(path)) return *existing;
  // The deepest ancestor that exists: usually the parent; the root always does.
  std::size_t known = path.rfind('\\');
  // For "a\b\c" with only "a" present, "a\b" is missing and "a" is found, so known stops at 1; the
  // loop below then makes "a\b" and "a\b\c".
  while (known != std::string_view::npos && !Find(path.substr(0, known))) {
    known = known == 0 ? std::string_view::npos : path.rfind('\\', known - 1);
  }
  // Every key below it is missing; each goes in right after the one made before it, so that no
  // level searches the whole map again.
  auto made = keys_.end();
  for (std::size_t end = known == std::string_view::npos ? 0 : known + 1;; ++end) {
    end = std::min(path.find('\\', end), path.size());
    const std::string_view key = path.substr(0, end);
    // After the first key the hint is exact: the key just made has no subkeys, so its child sorts
    // right after it.
    made = keys_.emplace_hint(made == keys_.end() ? made : std::next(made), FoldCase(key),
                              HiveKey{std::string(key), {}});
    if (end == path.size()) return made->second;
  }
}

bool HiveData::Erase(std::string_view path) {
  const std::string folded = FoldCase(path);
  const auto key = keys_.find(folded);
  if (key == keys_.end()) return false;
  const std::string prefix = folded + '\\';
  // lower_bound(prefix) is the first key after this one; for keys "a", "a\b", "a\b\c" and "ab",
  // erasing "a" removes the first three and stops at "ab".
  auto end = keys_.lower_bound(prefix);
  while (end != keys_.end() && std::string_view(end->first).starts_with(prefix)) ++end;
  keys_.erase(key, end);
  return true;
}

std::vector<std::string> HiveData::Children(std::string_view path) const {
  std::vector<std::string> names;
  const std::string folded = FoldCase(path);
  const std::string prefix = folded.empty() ? std::string() : folded + '\\';
  for (auto it = keys_.lower_bound(prefix);
       it != keys_.end() && std::string_view(it->first).starts_with(prefix); ++it) {
    const std::string_view rest = std::string_view(it->first).substr(prefix.size());
    // With the root's empty prefix every key is visited; this skips the root itself and every key
    // more than one level down.
    if (rest.empty() || rest.find('\\') != std::string_view::npos) continue;
    const std::string& original = it->second.path;
    const auto separator = original.rfind('\\');
    names.push_back(separator == std::string::npos ? original : original.substr(separator + 1));
  }
  return names;
}

}  // namespace platform::detail
