#pragma once
// Windows command lines: one text that the started program splits into its arguments.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a Windows command line into arguments as the C runtime of Windows does:
// - blanks and tabs outside double quotes separate arguments;
// - a double quote starts or ends a quoted part, which may contain blanks; inside a quoted
//   part, two double quotes in a row give one literal double quote;
// - 2n backslashes followed by a double quote give n backslashes, and the quote acts as above;
//   2n+1 backslashes followed by a double quote give n backslashes and a literal double quote;
//   backslashes not followed by a double quote are taken literally.
// An empty quoted part ("") is an empty argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

}  // namespace platform
