/*
 * Converts between UTF-8, Windows-1252 and UTF-16. The code page table is built once, on first
 * use, by asking iconv to decode each of the 256 bytes to UTF-32LE, and is kept in both
 * directions: toUnicode indexed by byte, fromUnicode indexed by code point below kReverseLimit.
 * The UTF conversions decode with utf::DecodeUtf8 or DecodeUtf16 and encode with utf::AppendUtf8.
 * Each failure becomes an EncodingError that carries the byte offset of the offending input (for
 * char16_t input, the unit index times two).
 */
#include "platform/text/CodePage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/text/Utf.h"

namespace platform {
namespace {

// Lies above every Unicode code point, so it can mark a byte that has no character.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
constexpr char32_t kReverseLimit = 0x2200;  // every Windows-1252 character lies below

// The Windows-1252 code page both ways, read once from iconv and immutable afterwards.
struct Cp1252 {
  std::array<char32_t, 256> toUnicode{};
  std::array<std::uint8_t, kReverseLimit> fromUnicode{};  // 0: no byte (U+0000 is handled apart)
};

// Closes an iconv descriptor on every path.
class IconvHandle {
 public:
  // iconv_open reports failure by returning (iconv_t)-1, not a null handle.
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to +
                               ": " + std::strerror(errno));
    }
  }
  ~IconvHandle() { iconv_close(cd_); }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

Cp1252 BuildCp1252() {
  Cp1252 table;
  // If iconv lacks this conversion, the exception leaves Table's static uninitialised, so the next
  // call tries again.
  const IconvHandle iconv("UTF-32LE", "WINDOWS-1252");
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[8] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t inLeft = 1, outLeft = sizeof out;
    ::iconv(iconv.get(), nullptr, nullptr, nullptr, nullptr);  // reset the state
    const std::size_t result = ::iconv(iconv.get(), &inPtr, &inLeft, &outPtr, &outLeft);
    // A byte counts only when it decodes to exactly one 4-byte UTF-32 unit; anything else leaves
    // the byte unmapped.
    if (result == static_cast<std::size_t>(-1) || outLeft != sizeof out - 4) {
      table.toUnicode[b] = kNoCharacter;
      continue;
    }
    // Assembled little-endian, e.g. the bytes AC 20 00 00 give 0x20AC.
    const char32_t cp = static_cast<char32_t>(out[0] | (out[1] << 8) | (out[2] << 16) |
                                              (static_cast<std::uint32_t>(out[3]) << 24));
    table.toUnicode[b] = cp;
    // Byte 0 is skipped because 0 in fromUnicode means "no byte"; U+0000 passes through the ASCII
    // path of Utf8ToAnsi.
    if (cp < kReverseLimit && b != 0) table.fromUnicode[cp] = static_cast<std::uint8_t>(b);
  }
  return table;
}

const Cp1252& Table() {
  static const Cp1252 table = BuildCp1252();
  return table;
}

std::string Hex(unsigned value, int digits) {
  char buffer[16];
  // Zero-padded uppercase hex of at least `digits` digits, e.g. Hex(0x41, 4) gives "0041".
  std::snprintf(buffer, sizeof buffer, "%0*X", digits, value);
  return buffer;
}

[[noreturn]] void ThrowInvalidUtf8(std::string_view bytes, std::size_t offset) {
  // The message counts bytes from 1, while the stored offset counts from 0.
  throw EncodingError("Invalid UTF-8: byte 0x" + Hex(static_cast<unsigned char>(bytes[offset]), 2) +
                          " at byte " + std::to_string(offset + 1) +
                          " is not part of a valid character",
                      offset);
}

void Count(const ConversionOptions& options) {
  if (options.replaced) ++*options.replaced;
}

}  // namespace

std::string DescribeCodePoint(char32_t cp) {
  std::string text = "U+" + Hex(static_cast<unsigned>(cp), 4);
  // Control characters (C0, DEL and C1) are not quoted, so that printing them cannot garble the
  // message; U+000A gives just "U+000A".
  if (cp >= 0x20 && cp != 0x7F && !(cp >= 0x80 && cp < 0xA0)) {
    text += " '";
    utf::AppendUtf8(text, cp);
    text += "'";
  }
  return text;
}

std::string Utf8ToAnsi(std::string_view utf8, const ConversionOptions& options) {
  const Cp1252& table = Table();
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0, characters = 0;
  while (pos < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[pos]);
    if (lead < 0x80) {  // the common case, byte for byte
      out += static_cast<char>(lead);
      ++pos;
      ++characters;
      continue;
    }
    const std::size_t start = pos;
    char32_t cp = 0;
    // DecodeUtf8 advances pos past the whole sequence; start keeps the offset of the lead byte for
    // the error.
    if (utf::DecodeUtf8(utf8, pos, cp) != utf::Step::Ok) ThrowInvalidUtf8(utf8, start);
    ++characters;
    // Code points at or above the limit, and those whose entry is 0, have no byte in the code
    // page.
    const std::uint8_t byte = cp < kReverseLimit ? table.fromUnicode[cp] : 0;
    if (byte != 0) {
      out += static_cast<char>(byte);
    } else if (options.unmappable == Unmappable::Replace) {
      out += '?';
      Count(options);
    } else {
      // characters is the 1-based character position, which differs from the byte position once
      // multi-byte characters precede it.
      throw EncodingError("The character " + DescribeCodePoint(cp) + " at position " +
                              std::to_string(characters) + " (byte " + std::to_string(start + 1) +
                              ") has no byte in the ANSI code page (Windows-1252)",
                          start);
    }
  }
  return out;
}

std::string AnsiToUtf8(std::string_view ansi, const ConversionOptions& options) {
  const Cp1252& table = Table();
  std::string out;
  out.reserve(ansi.size() + ansi.size() / 8);
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    const auto byte = static_cast<unsigned char>(ansi[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      continue;
    }
    const char32_t cp = table.toUnicode[byte];
    if (cp != kNoCharacter) {
      utf::AppendUtf8(out, cp);
    } else if (options.unmappable == Unmappable::Replace) {
      // U+FFFD is written as three UTF-8 bytes in place of the single unmapped byte.
      utf::AppendUtf8(out, 0xFFFD);
      Count(options);
    } else {
      throw EncodingError("The byte 0x" + Hex(byte, 2) + " at position " + std::to_string(i + 1) +
                              " has no character in the ANSI code page (Windows-1252)",
                          i);
    }
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    char32_t cp = 0;
    if (utf::DecodeUtf8(utf8, pos, cp) != utf::Step::Ok) ThrowInvalidUtf8(utf8, start);
    // Above the BMP a pair is needed, e.g. U+1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 &
    // 0x3FF = 0x200 gives DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  out.reserve(utf16.size() + utf16.size() / 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    // A high surrogate combines only with a low surrogate that directly follows it; the second
    // unit is then consumed by ++i.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
        utf16[i + 1] <= 0xDFFF) {
      utf::AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) |
                                      static_cast<char32_t>(utf16[i + 1] - 0xDC00)));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      throw EncodingError(
          "Invalid UTF-16: unpaired surrogate U+" + Hex(u, 4) + " at unit " + std::to_string(i + 1),
          i * 2);
    } else {
      utf::AppendUtf8(out, u);
    }
  }
  return out;
}

std::string Utf8ToUtf16LeBytes(std::string_view utf8) {
  const std::u16string units = Utf8ToUtf16(utf8);
  std::string out;
  out.resize(units.size() * 2);
  for (std::size_t i = 0; i < units.size(); ++i) {
    // Low byte first (little-endian), with no byte-order mark.
    out[2 * i] = static_cast<char>(units[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
  return out;
}

namespace {
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  std::size_t consumed = 0;
  const std::size_t bad = utf::DecodeUtf16(bytes, bigEndian, true, out, consumed);
  if (bad != utf::npos) {
    // A failure at the last byte means that a trailing single byte was left over, i.e. the length
    // is odd.
    if (bad + 1 == bytes.size()) {
      throw EncodingError(
          "Invalid UTF-16: odd number of bytes (" + std::to_string(bytes.size()) + ")", bad);
    }
    throw EncodingError("Invalid UTF-16: unpaired surrogate at byte " + std::to_string(bad + 1),
                        bad);
  }
  return out;
}
}  // namespace

std::string Utf16LeBytesToUtf8(std::string_view bytes) {
  return Utf16BytesToUtf8(bytes, false);
}
std::string Utf16BeBytesToUtf8(std::string_view bytes) {
  return Utf16BytesToUtf8(bytes, true);
}

bool IsValidUtf8(std::string_view bytes) {
  std::size_t pos = 0;
  char32_t cp = 0;
  while (pos < bytes.size()) {
    // ASCII bytes are skipped directly; other bytes go through DecodeUtf8, which advances pos.
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
    } else if (utf::DecodeUtf8(bytes, pos, cp) != utf::Step::Ok) {
      return false;
    }
  }
  return true;
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8) {
    // Counts every byte that is not a continuation byte (10xxxxxx), e.g. C3 A9 counts as one; the
    // result is only meaningful for valid UTF-8.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace platform
