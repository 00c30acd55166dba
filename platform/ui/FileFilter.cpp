/*
 * Converts a Windows-style "description|patterns" filter into Qt's "description (patterns)"
 * entries joined by ";;", checking that every description has a non-empty pattern.
 */
#include "platform/ui/FileFilter.h"

#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// Empty parts are kept, and there is always at least one part, so "a||b" gives three parts.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

}  // namespace

std::string ToQtFileFilter(std::string_view windowsFilter) {
  if (windowsFilter.empty()) return {};
  // Windows filters may end with a "|" (or "||" in the C form); ignore trailing separators.
  while (windowsFilter.ends_with('|')) windowsFilter.remove_suffix(1);
  const std::vector<std::string_view> parts = Split(windowsFilter, '|');
  // Example: "Text|*.txt|Access" splits into three parts, so the last description has no pattern.
  if (parts.size() % 2 != 0) {
    throw std::invalid_argument("the file filter '" + std::string(windowsFilter) +
                                "' has a description without a pattern");
  }
  std::string result;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    if (parts[i + 1].empty()) {
      throw std::invalid_argument("the file filter '" + std::string(windowsFilter) +
                                  "' has an empty pattern for '" + std::string(parts[i]) + "'");
    }
    if (!result.empty()) result += ";;";
    result += parts[i];
    result += " (";
    bool first = true;
    for (const std::string_view pattern : Split(parts[i + 1], ';')) {
      // Empty patterns from ";;" or a trailing ";" are skipped: "*.mdb;*.accdb;" becomes "(*.mdb
      // *.accdb)".
      if (pattern.empty()) continue;
      if (!first) result += ' ';
      result += pattern;
      first = false;
    }
    result += ')';
  }
  return result;
}

}  // namespace platform
