// Build tool: reads the text table (StringTable.txt), checks it and writes it as a C++ source.
//
// Usage: tavro_text_compiler <table.txt> <output.cpp>
//
// The table is refused, with every fault listed as "file:line: message", when a line cannot be
// read, a number is outside 0..999 or given twice for a language, a number lacks one of the
// two languages, the format directives of the two wordings differ, a text is not valid UTF-8,
// holds a character that the Windows ANSI code page (1252) cannot carry or a control character
// other than the line break, or is longer than 255 characters, or when one wording begins with a
// log-line marker ("[ERR]", "[WRN]", "<--[ ") that the other lacks. The output is written only when
// its content changes, so that an unchanged table does not rebuild the library.
#include <array>
#include <cctype>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int kMaxNumber = 999;
constexpr std::size_t kMaxCharacters = 255;

struct Wording {
  std::string text;
  int line = 0;
};

struct Entry {
  std::optional<Wording> german;
  std::optional<Wording> english;
};

class Diagnostics {
 public:
  explicit Diagnostics(std::string file) : file_(std::move(file)) {}
  void Error(int line, const std::string& message) {
    std::cerr << file_ << ':' << line << ": " << message << '\n';
    ++count_;
  }
  int Count() const { return count_; }

 private:
  std::string file_;
  int count_ = 0;
};

// Decodes UTF-8; nothing when the bytes are not well-formed UTF-8.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
  std::vector<char32_t> result;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
      cp = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1;
      cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2;
      cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3;
      cp = lead & 0x07;
    } else {
      return std::nullopt;
    }
    if (i + extra >= text.size()) return std::nullopt;
    for (int k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    constexpr std::array<char32_t, 4> kMinimum{0, 0x80, 0x800, 0x10000};
    if (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return std::nullopt;
    result.push_back(cp);
    i += extra + 1;
  }
  return result;
}

// True when Windows-1252 has a byte for the character.
bool InWindows1252(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return true;
  static constexpr std::array<char32_t, 27> kUpperHalf{
      0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030,
      0x0160, 0x2039, 0x0152, 0x017D, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
  for (const char32_t c : kUpperHalf)
    if (c == cp) return true;
  return false;
}

// The format directives of a text in order, each reduced to its conversion letter with its
// index, width and precision ("%s", "%d", "%0:s", "%.2f"); "%%" is a literal percent sign.
// Nothing when a "%" starts no complete directive.
std::optional<std::vector<std::string>> FormatDirectives(std::string_view text) {
  std::vector<std::string> result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    const std::size_t start = i++;
    if (i < text.size() && text[i] == '%') continue;
    const std::string_view flags = "0123456789:-.*";
    while (i < text.size() && flags.find(text[i]) != std::string_view::npos) ++i;
    if (i >= text.size()) return std::nullopt;
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
    if (std::string_view("dudefgnmpsx").find(type) == std::string_view::npos) return std::nullopt;
    std::string directive(text.substr(start, i - start));
    directive += type;
    result.push_back(std::move(directive));
  }
  return result;
}

// The marker by which the log keeps error, warning and run lines ("[ERR]", "[WRN]", "<--[ "),
// or "" for an ordinary text. Both languages must agree, or the log filter would keep a line
// in one language and drop it in the other.
std::string_view LogLineClass(std::string_view text) {
  for (const std::string_view marker : {"[ERR]", "[WRN]", "<--[ "})
    if (text.substr(0, marker.size()) == marker) return marker;
  return "";
}

std::string JoinDirectives(const std::vector<std::string>& directives) {
  std::string joined;
  for (const auto& d : directives) joined += (joined.empty() ? "" : " ") + d;
  return joined.empty() ? "(none)" : joined;
}

// "\r" is a carriage return, "\\" one backslash; any other backslash stands for itself.
std::string Unescape(std::string_view raw) {
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == 'r' || raw[i + 1] == '\\')) {
      text += raw[i + 1] == 'r' ? '\r' : '\\';
      ++i;
    } else {
      text += raw[i];
    }
  }
  return text;
}

void CheckText(Diagnostics& diag, int line, const std::string& text) {
  const auto decoded = DecodeUtf8(text);
  if (!decoded) {
    diag.Error(line, "the text is not valid UTF-8");
    return;
  }
  if (decoded->size() > kMaxCharacters)
    diag.Error(line, "the text has " + std::to_string(decoded->size()) +
                         " characters, more than the " + std::to_string(kMaxCharacters) +
                         " allowed");
  for (const char32_t cp : *decoded) {
    if (cp < 0x20 && cp != U'\r') {
      diag.Error(line, "the text holds the control character " + std::to_string(cp));
    } else if (!InWindows1252(cp)) {
      std::ostringstream hex;
      hex << std::hex << std::uppercase << static_cast<std::uint32_t>(cp);
      diag.Error(line, "the text holds the character U+" + hex.str() +
                           ", which the Windows ANSI code page cannot carry");
    }
  }
  if (!FormatDirectives(text))
    diag.Error(line, "the text holds a '%' that starts no format directive (write %% for %)");
}

// Reads "<number> <de|en> "<text>"" lines; '#' starts a comment line.
std::map<int, Entry> ReadTable(std::istream& in, Diagnostics& diag) {
  std::map<int, Entry> table;
  std::string line;
  for (int lineNo = 1; std::getline(in, line); ++lineNo) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line.substr(first));
    std::string numberText, language;
    fields >> numberText >> language;
    int number = -1;
    if (!numberText.empty() && numberText.size() <= 3 &&
        numberText.find_first_not_of("0123456789") == std::string::npos)
      number = std::stoi(numberText);
    if (number < 0 || number > kMaxNumber) {
      diag.Error(lineNo, "expected a text number from 0 to " + std::to_string(kMaxNumber) +
                             ", found '" + numberText + "'");
      continue;
    }
    if (language != "de" && language != "en") {
      diag.Error(lineNo,
                 "expected the language 'de' or 'en' after the number, found '" + language + "'");
      continue;
    }
    const auto open = line.find('"');
    const auto close = line.find_last_not_of(" \t");
    if (open == std::string::npos || close <= open || line[close] != '"') {
      diag.Error(lineNo, "expected the text in double quotes after the language");
      continue;
    }
    Wording wording{Unescape(std::string_view(line).substr(open + 1, close - open - 1)), lineNo};
    CheckText(diag, lineNo, wording.text);
    auto& slot = language == "de" ? table[number].german : table[number].english;
    if (slot) {
      diag.Error(lineNo, "text " + std::to_string(number) + " (" + language +
                             ") is already given on line " + std::to_string(slot->line));
      continue;
    }
    slot = std::move(wording);
  }
  return table;
}

void CheckPairs(const std::map<int, Entry>& table, Diagnostics& diag) {
  for (const auto& [number, entry] : table) {
    if (!entry.german || !entry.english) {
      const auto& present = entry.german ? *entry.german : *entry.english;
      diag.Error(present.line, "text " + std::to_string(number) + " has no " +
                                   (entry.german ? "English" : "German") + " wording");
      continue;
    }
    const auto germanClass = LogLineClass(entry.german->text);
    const auto englishClass = LogLineClass(entry.english->text);
    if (germanClass != englishClass)
      diag.Error(entry.english->line, "text " + std::to_string(number) +
                                          ": the log-line marker differs between " + "German ('" +
                                          std::string(germanClass) + "') and English ('" +
                                          std::string(englishClass) + "')");
    const auto german = FormatDirectives(entry.german->text);
    const auto english = FormatDirectives(entry.english->text);
    if (german && english && *german != *english)
      diag.Error(entry.english->line, "text " + std::to_string(number) +
                                          ": the format directives differ between " + "German (" +
                                          JoinDirectives(*german) + ") and English (" +
                                          JoinDirectives(*english) + ")");
  }
}

// A C++ string literal for the text; UTF-8 bytes are kept as they are.
std::string Literal(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '\r':
        out += "\\r";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '?':
        out += "\\?";
        break;  // never part of a trigraph
      default:
        out += c;
    }
  }
  return out + "\"sv";
}

std::string Generate(const std::map<int, Entry>& table) {
  std::ostringstream out;
  out << "// Generated by tavro_text_compiler from StringTable.txt; edit that file instead.\n"
         "#include \"resources/texts/TextTableData.h\"\n\n"
         "using namespace std::string_view_literals;\n\n"
         "namespace tavro::resources {\nnamespace {\n\nconstexpr int kNumbers[] = {";
  bool first = true;
  for (const auto& [number, entry] : table) {
    out << (first ? "" : ", ") << number;
    first = false;
  }
  out << "};\n\nconstexpr detail::TextEntry kEntries[] = {\n";
  for (const auto& [number, entry] : table)
    out << "    {" << number << ", " << Literal(entry.german->text) << ", "
        << Literal(entry.english->text) << "},\n";
  out << "};\n\n}  // namespace\n\n"
         "std::span<const int> TextNumbers() { return kNumbers; }\n\n"
         "namespace detail {\n"
         "std::span<const TextEntry> TextEntries() { return kEntries; }\n"
         "}  // namespace detail\n\n"
         "}  // namespace tavro::resources\n";
  return out.str();
}

bool WriteIfChanged(const std::string& path, const std::string& content) {
  {
    std::ifstream existing(path, std::ios::binary);
    if (existing) {
      std::ostringstream old;
      old << existing.rdbuf();
      if (old.str() == content) return true;
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tavro_text_compiler <table.txt> <output.cpp>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot open the text table\n";
    return 1;
  }
  Diagnostics diag(argv[1]);
  const auto table = ReadTable(in, diag);
  CheckPairs(table, diag);
  if (table.empty()) diag.Error(0, "the text table holds no text");
  if (diag.Count() > 0) {
    std::cerr << argv[1] << ": " << diag.Count() << " fault(s); the text table was not compiled\n";
    return 1;
  }
  if (!WriteIfChanged(argv[2], Generate(table))) {
    std::cerr << argv[2] << ": cannot write the compiled text table\n";
    return 1;
  }
  return 0;
}
