/*
 * Splits a Windows command line in one pass using two flags. quoted tells whether blanks currently
 * separate arguments. inArgument tells whether an argument has begun, so "" yields an empty
 * argument while runs of blanks yield none.
 */
#include "platform/process/CommandLine.h"

namespace platform {

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;  // an argument has begun, even if it is still empty ("")
  bool quoted = false;
  const std::size_t size = commandLine.size();
  std::size_t i = 0;
  while (i < size) {
    const char c = commandLine[i];
    if (c == '\\') {
      std::size_t backslashes = 0;
      while (i < size && commandLine[i] == '\\') {
        ++backslashes;
        ++i;
      }
      inArgument = true;
      if (i < size && commandLine[i] == '"') {
        // Four backslashes and a quote give two backslashes, and the quote then toggles quoting.
        // Three backslashes and a quote give one backslash and a literal quote.
        current.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          current += '"';
          ++i;
        }
        // With an even count the quote is handled by the next turn of the loop.
      } else {
        current.append(backslashes, '\\');
      }
      continue;
    }
    if (c == '"') {
      inArgument = true;
      // Inside a quoted part, two quotes give one literal quote and leave the part open. Outside
      // one, a quote only opens a part.
      if (quoted && i + 1 < size && commandLine[i + 1] == '"') {
        current += '"';
        i += 2;
        continue;
      }
      quoted = !quoted;
      ++i;
      continue;
    }
    if ((c == ' ' || c == '\t') && !quoted) {
      if (inArgument) {
        arguments.push_back(std::move(current));
        current.clear();
        inArgument = false;
      }
      ++i;
      continue;
    }
    current += c;
    inArgument = true;
    ++i;
  }
  // A quoted part still open at the end yields its argument too.
  if (inArgument) arguments.push_back(std::move(current));
  return arguments;
}

}  // namespace platform
