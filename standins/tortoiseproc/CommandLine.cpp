/*
 * Turns TortoiseProc's argument vector into a CommandLine, one argument at a time. Each
 * "/key[:value]" is split at its first colon, the key is lower-cased, and the value is routed to
 * the matching field. Revision values are checked through NormalRevision; other values are taken
 * raw. Unknown keys are kept in ignoredOptions rather than rejected, while malformed arguments or
 * bad values throw std::invalid_argument. JoinForDisplay goes the other way and quotes arguments
 * back into one readable line.
 */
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
    // For "a*b**c" the parts are a, b, an empty one that is dropped, and c. A value of "*" alone,
    // or an empty value, yields no paths.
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
  // from_chars must consume the whole value, so "2x", "" and "+1" are rejected, as are "-1" and
  // anything above 4. A value from 0 to 4 is then cast straight to the enum.
  if (error != std::errc() || end != value.data() + value.size() || number < 0 || number > 4) {
    throw std::invalid_argument("the value of " + argument + " must be a number from 0 to 4");
  }
  return static_cast<CloseOnEnd>(number);
}

std::string CheckedRevision(const std::string& value, const std::string& argument) {
  if (const auto revision = NormalRevision(value)) return *revision;
  throw std::invalid_argument("the revision in " + argument +
                              " must be a number, HEAD, BASE, COMMITTED, PREV or a {date}");
}

// The value of an option that needs one.
std::string Required(bool hasValue, const std::string& value, const std::string& argument) {
  // An empty value after the colon, as in "/revision:", is treated like no value at all.
  if (!hasValue || value.empty()) {
    throw std::invalid_argument(argument + " needs a value (" + argument + ":...)");
  }
  return value;
}

}  // namespace

// A value of digits only is returned as written, so "007" stays "007".
std::optional<std::string> NormalRevision(std::string_view text) {
  if (!text.empty() &&
      std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
    return std::string(text);
  }
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (upper == "HEAD" || upper == "BASE" || upper == "COMMITTED" || upper == "PREV") return upper;
  // A date needs at least one character between the braces, so "{}" fails. "{a}b}" also fails,
  // because the first brace after the opening one must be the last character.
  if (text.size() > 2 && text.front() == '{' && text.back() == '}' &&
      text.find_first_of("{}", 1) == text.size() - 1) {
    return std::string(text);
  }
  return std::nullopt;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  for (const std::string& argument : arguments) {
    // Matched before the option form, so "--REGISTER" or "--register:x" fall through: they get key
    // "-register" and end up in ignoredOptions.
    if (argument == "--register") {
      line.registerProgram = true;
      continue;
    }
    // A lone "/" or "-", and any argument starting with neither, throws, so a bare path must be
    // given as /path:.
    if (argument.size() < 2 || (argument.front() != '/' && argument.front() != '-')) {
      throw std::invalid_argument("unexpected argument '" + argument +
                                  "' (options begin with '/' or '-', e.g. /command:commit)");
    }
    const auto colon = argument.find(':');
    // Only the first colon splits, so "/path:C:\a" gives key "path" and value "C:\a", and
    // "/COMMAND:Commit" gives key "command".
    const std::string key =
        Lower(argument.substr(1, colon == std::string::npos ? colon : colon - 1));
    const bool hasValue = colon != std::string::npos;
    const std::string value = hasValue ? argument.substr(colon + 1) : std::string();

    if (key == "command") {
      if (value.empty()) throw std::invalid_argument("/command: needs the name of a command");
      line.command = Lower(value);
    } else if (key == "path") {
      // Several /path: options accumulate in order rather than replacing each other.
      const auto paths = SplitPaths(value);
      line.paths.insert(line.paths.end(), paths.begin(), paths.end());
    } else if (key == "url") {
      line.url = value;
    } else if (key == "logmsg") {
      line.logMessage = value;
    } else if (key == "logmsgfile") {
      line.logMessageFile = Required(hasValue, value, argument);
    } else if (key == "rev") {
      // A bare /rev means the revision is asked for later. With a colon, CheckedRevision runs even
      // on an empty value, so "/rev:" throws.
      if (hasValue) {
        line.rev = CheckedRevision(value, argument);
      } else {
        line.askRevision = true;
      }
    } else if (key == "revision") {
      line.revision = CheckedRevision(Required(hasValue, value, argument), argument);
    } else if (key == "startrev") {
      line.startRevision = CheckedRevision(Required(hasValue, value, argument), argument);
    } else if (key == "endrev") {
      line.endRevision = CheckedRevision(Required(hasValue, value, argument), argument);
    } else if (key == "closeonend") {
      // /url: and /logmsg: above accept an empty value as given, storing an empty string; only
      // /closeonend values are range-checked.
      line.closeOnEnd = hasValue ? ParseCloseOnEnd(value, argument) : CloseOnEnd::Never;
    } else if (key == "nonrecursive") {
      line.nonRecursive = true;
    } else if (key == "noquestion") {
      line.noQuestion = true;
    } else if (key == "notempfile") {
      line.noTempFile = true;
    } else {
      // Unrecognised keys do not fail parsing; Commands::Run later logs each one as a warning.
      line.ignoredOptions.push_back(argument);
    }
  }
  // Without a command TortoiseSVN shows its About dialog.
  if (line.command.empty() && !line.registerProgram) line.command = "about";
  return line;
}

std::string JoinForDisplay(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    // An empty argument is quoted as "" so that it stays visible. Other arguments are quoted only
    // when they contain a blank, tab or double quote: say "hi" becomes "say ""hi""".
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
