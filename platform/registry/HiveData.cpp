#include "platform/registry/HiveData.h"

#include <QString>

#include <algorithm>

#include "platform/registry/Registry.h"

namespace platform::detail {

std::string FoldCase(std::string_view text) {
  const bool ascii = std::all_of(text.begin(), text.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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
  if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) {
    throw RegistryError(std::string(what) + " '" + std::string(text.substr(0, 60)) +
                        "' contains a line break or NUL character, which a hive file cannot hold");
  }
}

std::string NormalizeKeyPath(std::string_view path) {
  const auto first = path.find_first_not_of('\\');
  if (first == std::string_view::npos) return {};
  const auto last = path.find_last_not_of('\\');
  const std::string_view trimmed = path.substr(first, last - first + 1);
  if (trimmed.find("\\\\") != std::string_view::npos) {
    throw RegistryError("invalid registry key path '" + std::string(path) +
                        "': it contains an empty key name");
  }
  CheckStorableText(trimmed, "the registry key path");
  return std::string(trimmed);
}

const HiveValue* HiveKey::FindValue(std::string_view name) const {
  const std::string folded = FoldCase(name);
  const auto found = std::find_if(values.begin(), values.end(),
                                  [&](const HiveValue& v) { return v.folded == folded; });
  return found == values.end() ? nullptr : &*found;
}

HiveValue* HiveKey::FindValue(std::string_view name) {
  return const_cast<HiveValue*>(std::as_const(*this).FindValue(name));
}

void HiveKey::SetValue(std::string_view name, ValueData data) {
  if (HiveValue* existing = FindValue(name)) {
    existing->data = std::move(data);
    return;
  }
  values.push_back(HiveValue{std::string(name), FoldCase(name), std::move(data)});
}

bool HiveKey::EraseValue(std::string_view name) {
  const std::string folded = FoldCase(name);
  const auto removed =
      std::erase_if(values, [&](const HiveValue& v) { return v.folded == folded; });
  return removed > 0;
}

bool KeyPathLess::operator()(std::string_view a, std::string_view b) const {
  // "\" sorts before every other character, so "A\B" comes before "A B" and a key's subkeys
  // follow it directly.
  const auto rank = [](char c) {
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
  const auto separator = path.rfind('\\');
  if (separator != std::string_view::npos) Create(path.substr(0, separator));
  auto [it, inserted] = keys_.emplace(FoldCase(path), HiveKey{std::string(path), {}});
  return it->second;
}

bool HiveData::Erase(std::string_view path) {
  const std::string folded = FoldCase(path);
  const auto key = keys_.find(folded);
  if (key == keys_.end()) return false;
  const std::string prefix = folded + '\\';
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
    if (rest.empty() || rest.find('\\') != std::string_view::npos) continue;
    const std::string& original = it->second.path;
    const auto separator = original.rfind('\\');
    names.push_back(separator == std::string::npos ? original : original.substr(separator + 1));
  }
  return names;
}

}  // namespace platform::detail
