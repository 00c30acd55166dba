#include "standins/tortoiseproc/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace tortoiseproc {
namespace {

std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

std::vector<std::filesystem::path> SplitPaths(const std::string& value) {
  std::vector<std::filesystem::path> paths;
  std::string::size_type start = 0;
  for (;;) {
    const auto star = value.find('*', start);
    const std::string part = value.substr(start, star == std::string::npos ? star : star - start);
    if (!part.empty()) paths.emplace_back(part);
    if (star == std::string::npos) break;
    start = star + 1;
  }
  return paths;
}

CloseOnEnd ParseCloseOnEnd(const std::string& value, const std::string& argument) {
  int number = -1;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || number < 0 || number > 4) {
    throw std::invalid_argument("the value of " + argument + " must be a number from 0 to 4");
  }
  return static_cast<CloseOnEnd>(number);
}

std::string CheckedRevision(const std::string& value, const std::string& argument) {
  const std::string lower = Lower(value);
  if (lower == "head") return "HEAD";
  if (value.empty() ||
      !std::all_of(value.begin(), value.end(), [](unsigned char c) { return std::isdigit(c); })) {
    throw std::invalid_argument("the revision in " + argument + " must be a number or HEAD");
  }
  return value;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    if (argument == "--register") {
      line.registerProgram = true;
      continue;
    }
    if (argument.size() < 2 || argument.front() != '/') {
      throw std::invalid_argument("unexpected argument '" + argument +
                                  "' (options begin with '/', e.g. /command:commit)");
    }
    const auto colon = argument.find(':');
    const std::string key =
        Lower(argument.substr(1, colon == std::string::npos ? colon : colon - 1));
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? argument.substr(colon + 1) : std::string();

    if (key == "command") {
      if (value.empty()) throw std::invalid_argument("/command: needs the name of a command");
      line.command = Lower(value);
    } else if (key == "path") {
      const auto paths = SplitPaths(value);
      line.paths.insert(line.paths.end(), paths.begin(), paths.end());
    } else if (key == "url") {
      line.url = value;
    } else if (key == "logmsg") {
      line.logMessage = value;
    } else if (key == "rev" || key == "revision") {
      if (hasValue) {
        line.revision = CheckedRevision(value, argument);
      } else {
        line.askRevision = true;
      }
    } else if (key == "closeonend") {
      line.closeOnEnd = hasValue ? ParseCloseOnEnd(value, argument) : CloseOnEnd::NoErrors;
    } else if (key == "noquestion") {
      line.noQuestion = true;
    } else if (key == "notempfile") {
      line.noTempFile = true;
    } else {
      line.ignoredOptions.push_back(argument);
    }
  }
  if (line.command.empty() && !line.registerProgram) {
    throw std::invalid_argument("no /command: given");
  }
  return line;
}

std::string JoinForDisplay(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    const bool quote = argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
    if (!quote) {
      line += argument;
      continue;
    }
    line += '"';
    for (const char c : argument) {
      if (c == '"') line += '"';  // doubled, as on a Windows command line
      line += c;
    }
    line += '"';
  }
  return line;
}

}  // namespace tortoiseproc
