/*
 * Converts one hive between the ".reg" text form and HiveData. ParseHive decodes the bytes to
 * UTF-8 with DecodedText and hands them to a Parser, which reads line by line: after the header,
 * each "[...]" line selects or creates the current key and each value line sets a value on it.
 * Every parse error goes through Fail, which adds the file and the current line number. FormatHive
 * writes the keys in the map's order, quoting with AppendQuoted, the inverse of QuotedText.
 */
#include "platform/registry/HiveText.h"

#include <QString>

#include <charconv>
#include <cstdio>

#include "platform/registry/Registry.h"

namespace platform::detail {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Converts UTF-16 LE with a byte-order mark to UTF-8 and drops a UTF-8 byte-order mark.
std::string_view DecodedText(std::string_view bytes, std::string& storage) {
  // A UTF-8 mark is only dropped; text with no mark is taken as UTF-8 unchanged.
  if (bytes.starts_with("\xEF\xBB\xBF")) return bytes.substr(3);
  if (bytes.starts_with("\xFF\xFE")) {
    const std::string_view units = bytes.substr(2);
    // One QChar per two bytes; an odd last byte is left out by the division.
    QString text(static_cast<qsizetype>(units.size() / 2), QChar());
    for (qsizetype i = 0; i < text.size(); ++i) {
      const auto low = static_cast<unsigned char>(units[static_cast<std::size_t>(2 * i)]);
      const auto high = static_cast<unsigned char>(units[static_cast<std::size_t>(2 * i + 1)]);
      // The first byte of each pair is the low half; surrogate pairs stay two code units, which
      // toStdString joins into one UTF-8 character.
      text[i] = QChar(static_cast<char16_t>(low | (high << 8)));
    }
    // The returned view must outlive this call, so the converted text is kept in the caller's
    // storage.
    storage = text.toStdString();
    return storage;
  }
  return bytes;
}

class Parser {
 public:
  Parser(std::string_view hiveName, const std::filesystem::path& file)
      : hiveName_(hiveName), foldedHive_(FoldCase(hiveName)), file_(file) {}

  HiveData Parse(std::string_view text) {
    bool headerSeen = false;
    std::size_t start = 0;
    // "<=" also reads a last line without a line break; an empty text reads as one empty line, so
    // it needs no header.
    while (start <= text.size()) {
      auto end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      // Counted before blank and ";" lines are skipped, so line numbers in errors match the file.
      ++lineNumber_;
      std::string_view line = text.substr(start, end - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      line = Trim(line);
      start = end + 1;
      if (line.empty() || line.starts_with(';')) continue;
      if (!headerSeen) {
        if (line != kHiveHeader && line != "REGEDIT4") {
          Fail("expected the header line '" + std::string(kHiveHeader) + "'");
        }
        headerSeen = true;
        continue;
      }
      if (line.starts_with('[')) {
        Section(line);
      } else {
        Value(line);
      }
    }
    return std::move(hive_);
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw RegistryError("malformed hive file '" + file_.string() + "', line " +
                        std::to_string(lineNumber_) + ": " + what);
  }

  void Section(std::string_view line) {
    if (!line.ends_with(']')) Fail("a key line must end with ']'");
    const std::string_view inner = line.substr(1, line.size() - 2);
    if (inner.starts_with('-')) Fail("deleting keys is not supported in a hive file");
    // The first name must be this hive's name in any letter case: "[hkey_current_user\Software]"
    // gives the key "Software", and "[HKEY_CURRENT_USER]" gives the root.
    const std::string_view root = inner.substr(0, inner.find('\\'));
    if (FoldCase(root) != foldedHive_) {
      Fail("the key '" + std::string(inner) + "' does not belong to " + std::string(hiveName_));
    }
    const std::string_view below =
        root.size() < inner.size() ? inner.substr(root.size() + 1) : std::string_view();
    std::string path;
    try {
      // Rethrown through Fail so that path errors also name the file and line.
      path = NormalizeKeyPath(below);
    } catch (const RegistryError& error) {
      Fail(error.what());
    }
    // Nodes of a std::map stay put while later sections add keys, so key_ stays valid.
    key_ = &hive_.Create(path);
  }

  void Value(std::string_view line) {
    if (!key_) Fail("a value line before the first key line");
    std::string name;
    std::size_t pos = 0;
    if (line.starts_with('@')) {
      pos = 1;
    } else if (line.starts_with('"')) {
      name = QuotedText(line, pos);
    } else {
      Fail("expected a value line (\"Name\"=... or @=...)");
    }
    // pos is just past the closing quote, so no blank may stand between the name and "=".
    if (pos >= line.size() || line[pos] != '=') Fail("expected '=' after the value name");
    const std::string_view data = Trim(line.substr(pos + 1));
    if (data.starts_with('"')) {
      std::size_t after = 0;
      std::string text = QuotedText(data, after);
      if (!Trim(data.substr(after)).empty()) Fail("unexpected text after the closing quote");
      // A name repeated later in the file, in any letter case, replaces the earlier value.
      key_->SetValue(name, std::move(text));
    } else if (data.starts_with("dword:")) {
      key_->SetValue(name, Dword(data.substr(6)));
    } else if (data == "-") {
      Fail("deleting values is not supported in a hive file");
    } else {
      Fail("unsupported value type in '" + std::string(data.substr(0, 20)) +
           "' (only strings and dword: are kept)");
    }
  }

  // The text of a quoted string starting at text[0]; `after` receives the index past its end.
  std::string QuotedText(std::string_view text, std::size_t& after) {
    std::string result;
    for (std::size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        after = i + 1;
        return result;
      }
      if (c == '\\') {
        if (i + 1 >= text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
          Fail("a backslash in a quoted text must be written \\\\ (and a quote \\\")");
        }
        result += text[++i];
        continue;
      }
      result += c;
    }
    Fail("a quoted text is not closed");
  }

  std::uint32_t Dword(std::string_view digits) {
    digits = Trim(digits);
    std::uint32_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (digits.empty() || digits.size() > 8 || error != std::errc() ||
        end != digits.data() + digits.size()) {
      Fail("'dword:" + std::string(digits) + "' is not eight hexadecimal digits");
    }
    return value;
  }

  std::string_view hiveName_;
  std::string foldedHive_;
  const std::filesystem::path& file_;
  HiveData hive_;
  HiveKey* key_ = nullptr;
  int lineNumber_ = 0;
};

void AppendQuoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

HiveData ParseHive(std::string_view bytes, std::string_view hiveName,
                   const std::filesystem::path& file) {
  std::string storage;
  return Parser(hiveName, file).Parse(DecodedText(bytes, storage));
}

std::string FormatHive(const HiveData& hive, std::string_view hiveName) {
  std::string out;
  out += kHiveHeader;
  out += "\n\n";
  for (const auto& [folded, key] : hive.keys()) {
    // The root comes first and gets a section only when it has values; every other key gets one
    // even when empty, so empty keys survive a round trip.
    if (key.path.empty() && key.values.empty()) continue;
    out += '[';
    out += hiveName;
    if (!key.path.empty()) {
      out += '\\';
      out += key.path;
    }
    out += "]\n";
    for (const HiveValue& value : key.values) {
      if (value.name.empty()) {
        out += '@';
      } else {
        AppendQuoted(out, value.name);
      }
      out += '=';
      if (const auto* text = std::get_if<std::string>(&value.data)) {
        AppendQuoted(out, *text);
      } else {
        char digits[9];
        // Eight lowercase hexadecimal digits plus the NUL fill the nine bytes: 31 becomes
        // "0000001f".
        std::snprintf(digits, sizeof digits, "%08x", std::get<std::uint32_t>(value.data));
        out += "dword:";
        out += digits;
      }
      out += '\n';
    }
    out += '\n';
  }
  return out;
}

}  // namespace platform::detail
