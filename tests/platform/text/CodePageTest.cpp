/*
 * Tests conversion between UTF-8 and the Windows-1252 code page, and between UTF-8 and UTF-16. It
 * covers round trips, errors that name the character or byte and its position, counted
 * replacement, and refusal of malformed input.
 */
#include <gtest/gtest.h>

#include "platform/text/CodePage.h"

namespace {

using platform::ConversionOptions;
using platform::EncodingError;
using platform::Unmappable;

TEST(CodePage, GermanLettersAndEuroHaveTheirWindows1252Bytes) {
  const std::string text = "äöüß€ ÄÖÜ";
  const std::string ansi = platform::Utf8ToAnsi(text);
  EXPECT_EQ(ansi, "\xE4\xF6\xFC\xDF\x80 \xC4\xD6\xDC");
  EXPECT_EQ(platform::AnsiToUtf8(ansi), text);
}

TEST(CodePage, EveryDefinedByteRoundTrips) {
  std::string all;
  for (int b = 1; b < 256; ++b) {
    // These five byte values have no character in the code page, as the byte error test below
    // checks.
    if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) continue;
    all += static_cast<char>(b);
  }
  EXPECT_EQ(platform::Utf8ToAnsi(platform::AnsiToUtf8(all)), all);
  // A few that differ from Latin-1: curly quotes, dashes, the trade mark sign.
  EXPECT_EQ(platform::AnsiToUtf8("\x93\x96\x99"), "\u201C\u2013\u2122");
}

TEST(CodePage, CharacterWithoutByteIsAnErrorNamingItAndItsPosition) {
  try {
    // Ω starts at byte offset 2, which the message gives as the 1-based position 3.
    platform::Utf8ToAnsi("abΩc");
    FAIL() << "no error";
  } catch (const EncodingError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("U+03A9"), std::string::npos) << message;
    EXPECT_NE(message.find("'Ω'"), std::string::npos) << message;
    EXPECT_NE(message.find("position 3"), std::string::npos) << message;
    EXPECT_EQ(error.offset(), 2u);
  }
}

TEST(CodePage, ReplacementIsCountedWhenAskedFor) {
  std::size_t replaced = 0;
  const ConversionOptions options{Unmappable::Replace, &replaced};
  // Ω and the emoji have no byte and become '?', while € maps to 0x80, giving 2. The same counter
  // then reaches 3 when 0x81 is replaced by U+FFFD, so the count adds up across calls rather than
  // restarting.
  EXPECT_EQ(platform::Utf8ToAnsi("aΩb€😀", options), "a?b\x80?");
  EXPECT_EQ(replaced, 2u);
  EXPECT_EQ(platform::AnsiToUtf8("x\x81y", options), "x\uFFFDy");
  EXPECT_EQ(replaced, 3u);
}

TEST(CodePage, ByteWithoutCharacterIsAnErrorNamingTheByte) {
  for (const char* bytes : {"a\x81", "a\x8D", "a\x8F", "a\x90", "a\x9D"}) {
    try {
      platform::AnsiToUtf8(bytes);
      FAIL() << "no error for byte " << +static_cast<unsigned char>(bytes[1]);
    } catch (const EncodingError& error) {
      const std::string message = error.what();
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(bytes[1]));
      EXPECT_NE(message.find(hex), std::string::npos) << message;
      EXPECT_NE(message.find("position 2"), std::string::npos) << message;
    }
  }
}

TEST(CodePage, InvalidUtf8InputIsRefused) {
  // A lead byte without its continuation, an overlong form, an encoded surrogate, a lead byte past
  // the Unicode range and a stray continuation byte.
  for (const std::string bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF5\x80\x80\x80", "a\x80"}) {
    EXPECT_FALSE(platform::IsValidUtf8(bad)) << bad;
    EXPECT_THROW(platform::Utf8ToAnsi(bad), EncodingError);
    EXPECT_THROW(platform::Utf8ToUtf16(bad), EncodingError);
  }
  EXPECT_TRUE(platform::IsValidUtf8("plain äöü € 😀"));
}

TEST(CodePage, Utf16RoundTripIncludingSurrogatePairs) {
  const std::string text = "A€😀ß";
  const std::u16string units = platform::Utf8ToUtf16(text);
  EXPECT_EQ(units, u"A€😀ß");
  EXPECT_EQ(platform::Utf16ToUtf8(units), text);
  const std::string le = platform::Utf8ToUtf16LeBytes("A€");
  // € is U+20AC, so its little-endian bytes are AC 20.
  EXPECT_EQ(le, std::string("A\0\xAC\x20", 4));
  EXPECT_EQ(platform::Utf16LeBytesToUtf8(le), "A€");
  EXPECT_EQ(platform::Utf16BeBytesToUtf8(std::string("\0A\x20\xAC", 4)), "A€");
}

TEST(CodePage, BrokenUtf16IsRefused) {
  EXPECT_THROW(platform::Utf16ToUtf8(u"a\xD800"), EncodingError);
  EXPECT_THROW(platform::Utf16ToUtf8(u"\xDC00z"), EncodingError);
  // Three bytes leave half a UTF-16 unit.
  EXPECT_THROW(platform::Utf16LeBytesToUtf8(std::string("A\0B", 3)), EncodingError);
  // A high surrogate followed by 'A' instead of a low surrogate.
  EXPECT_THROW(platform::Utf16LeBytesToUtf8(std::string("\x00\xD8\x41\x00", 4)), EncodingError);
}

}  // namespace
