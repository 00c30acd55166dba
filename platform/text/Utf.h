#pragma once
// Low-level UTF-8 and UTF-16 steps shared by the code-page conversions and the text files.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform::utf {

enum class Step {
  Ok,         // one character decoded
  Invalid,    // not well-formed at this position
  Truncated,  // a sequence that the end of the input cuts off
};

// Decodes the character at `pos` (strict: no overlong forms, surrogates or values beyond
// U+10FFFF). On Ok, `pos` moves past it.
Step DecodeUtf8(std::string_view bytes, std::size_t& pos, char32_t& codePoint);

void AppendUtf8(std::string& out, char32_t codePoint);

// Decodes UTF-16 bytes (no byte-order mark) to UTF-8, appending to `out`. With `final`
// false an odd last byte or a high surrogate at the end is left unread; `consumed` tells how
// many bytes were used. Returns the offset of an unpaired surrogate (or odd byte when final),
// or npos when all is well.
std::size_t DecodeUtf16(std::string_view bytes, bool bigEndian, bool final, std::string& out,
                        std::size_t& consumed);

inline constexpr std::size_t npos = static_cast<std::size_t>(-1);

}  // namespace platform::utf
