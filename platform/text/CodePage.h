#pragma once
// Conversions between UTF-8 (our text in memory), the ANSI code page (Windows-1252) and UTF-16.
//
// The Windows-1252 table is taken from iconv. A character that has no byte in the code page,
// or a byte that has no character (0x81, 0x8D, 0x8F, 0x90, 0x9D), is an EncodingError that
// names it and its position, unless the caller asks for replacement: then it becomes "?"
// (or U+FFFD when decoding) and is counted.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A text that cannot be converted. `offset` is the byte offset in the input.
class EncodingError : public std::runtime_error {
 public:
  EncodingError(const std::string& message, std::size_t offset)
      : std::runtime_error(message), offset_(offset) {}
  std::size_t offset() const { return offset_; }

 private:
  std::size_t offset_;
};

// What to do with a character (or byte) that the target encoding cannot hold.
enum class Unmappable {
  Throw,    // EncodingError naming the character and its position
  Replace,  // "?" in the code page, U+FFFD in Unicode; counted
};

struct ConversionOptions {
  Unmappable unmappable = Unmappable::Throw;
  // When not null, receives the number of replaced characters (added to its value).
  std::size_t* replaced = nullptr;
};

// UTF-8 -> Windows-1252. Invalid UTF-8 input is always an EncodingError.
std::string Utf8ToAnsi(std::string_view utf8, const ConversionOptions& options = {});
// Windows-1252 -> UTF-8.
std::string AnsiToUtf8(std::string_view ansi, const ConversionOptions& options = {});

// UTF-8 <-> UTF-16 (native char16_t units). Invalid input is an EncodingError.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-8 <-> UTF-16 LE as bytes (no byte-order mark). An odd byte count or an unpaired
// surrogate is an EncodingError.
std::string Utf8ToUtf16LeBytes(std::string_view utf8);
std::string Utf16LeBytesToUtf8(std::string_view bytes);
std::string Utf16BeBytesToUtf8(std::string_view bytes);

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view bytes);

// The number of Unicode characters of valid UTF-8 text.
std::size_t Utf8Length(std::string_view utf8);

// "U+20AC '€'" for a code point: how error messages name a character.
std::string DescribeCodePoint(char32_t codePoint);

}  // namespace platform
