/*
 * Reads VBA module text line by line with regular expressions rather than a parser. Lines splits
 * on LF and drops one trailing CR, and the public functions address its result with 1-based line
 * numbers. AnalyzeVbaCode walks the lines once. It keeps at most one open procedure, from its
 * declaration to an End line, and gathers body text and test markers along the way. It records
 * only the first structural error.
 */
#include "standins/access/app/VbaCode.h"

#include <cctype>
#include <regex>

#include "platform/text/Ascii.h"

namespace standin {
namespace {

// 'a' LF 'b' LF gives two lines, 'a' LF 'b' also gives two, a lone LF gives one empty line, and an
// empty text gives none.
std::vector<std::string_view> Lines(std::string_view code) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < code.size()) {
    std::size_t end = code.find('\n', start);
    if (end == std::string_view::npos) end = code.size();
    std::string_view line = code.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

const std::regex& DeclarationPattern() {
  static const std::regex pattern(
      R"(^\s*(?:(Public|Private|Friend)\s+)?(?:Static\s+)?(Sub|Function|Property\s+(?:Get|Let|Set))\s+([A-Za-z_][A-Za-z0-9_]*))",
      std::regex::icase);
  return pattern;
}

const std::regex& EndPattern() {
  static const std::regex pattern(R"(^\s*End\s+(Sub|Function|Property)\b)", std::regex::icase);
  return pattern;
}

// 'PRIVATE' becomes 'Private', so scope and kind compare against fixed spellings whatever case the
// code uses.
std::string Capitalized(std::string word) {
  for (auto& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
  return word;
}

}  // namespace

int CountCodeLines(std::string_view code) {
  return static_cast<int>(Lines(code).size());
}

std::string CodeLines(std::string_view code, int start, int count) {
  const auto lines = Lines(code);
  std::string out;
  for (int i = start; i < start + count && i >= 1 && i <= static_cast<int>(lines.size()); ++i) {
    if (!out.empty()) out += "\r\n";
    out += lines[static_cast<std::size_t>(i - 1)];
  }
  return out;
}

VbaCodeInfo AnalyzeVbaCode(std::string_view code) {
  VbaCodeInfo info;
  const auto lines = Lines(code);
  info.lineCount = static_cast<int>(lines.size());
  // With no procedure, the whole module counts as declarations.
  info.declarationLines = info.lineCount;
  std::optional<VbaProcedure> open;
  std::string previous;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line(lines[i]);
    const std::string trimmed(platform::TrimAscii(line));
    const int number = static_cast<int>(i + 1);
    if (trimmed == "'AccUnit:TestClass") info.isTestClass = true;
    std::smatch match;
    // Whole-line comments are checked before the patterns, so a commented-out declaration opens
    // nothing and never enters a body.
    if (!trimmed.empty() && trimmed.front() == '\'') {
      // A comment line.
    } else if (std::regex_search(line, match, DeclarationPattern())) {
      // A second declaration before End reports the error and replaces the open procedure, which
      // is not added to the list.
      if (open && !info.compileError) {
        info.compileError = "line " + std::to_string(number) + ": 'End " + open->kind +
                            "' expected before '" + trimmed + "'";
      }
      VbaProcedure procedure;
      procedure.name = match[3].str();
      // Only the first word is kept, so 'Property Get' becomes 'Property' and matches 'End
      // Property'.
      procedure.kind = Capitalized(match[2].str().substr(0, match[2].str().find_first_of(" \t")));
      const std::string scope = match[1].matched ? Capitalized(match[1].str()) : "Public";
      procedure.isPublic = scope == "Public";
      procedure.line = number;
      // previous is the last non-blank trimmed line. Blank lines between marker and declaration
      // are therefore allowed, but any other line breaks the link.
      procedure.ignored = previous == "'AccUnit:Ignore";
      if (info.procedures.empty() && !open) info.declarationLines = number - 1;
      open = procedure;
    } else if (std::regex_search(line, match, EndPattern())) {
      const std::string kind = Capitalized(match[1].str());
      if (!open) {
        if (!info.compileError) {
          info.compileError =
              "line " + std::to_string(number) + ": 'End " + kind + "' without a procedure";
        }
      } else {
        if (open->kind != kind && !info.compileError) {
          info.compileError = "line " + std::to_string(number) + ": 'End " + open->kind +
                              "' expected, found 'End " + kind + "'";
        }
        info.procedures.push_back(*open);
        open.reset();
      }
    } else if (open) {
      open->body += line;
      open->body += '\n';
    }
    if (!trimmed.empty()) previous = trimmed;
  }
  if (open) {
    if (!info.compileError) {
      info.compileError = "line " + std::to_string(info.lineCount) + ": 'End " + open->kind +
                          "' expected at the end of the module ('" + open->name + "')";
    }
    info.procedures.push_back(*open);
  }
  return info;
}

}  // namespace standin
