#pragma once
// Byte-wise helpers for ASCII words (keywords, option names, encoding names): case and white
// space as the C locale sees them, bytes beyond ASCII compared as they are. For names that may
// hold any Unicode letter use the Unicode case functions of platform/util.
#include <string_view>

namespace platform {

// True when both hold the same text but for the case of ASCII letters.
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
// True when text begins with prefix but for the case of ASCII letters.
bool StartsWithAsciiNoCase(std::string_view text, std::string_view prefix);
// The text without the white space (blank, tab, line ends, form feed) at both ends.
std::string_view TrimAscii(std::string_view text);

}  // namespace platform
