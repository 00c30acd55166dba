/*
 * Decodes one strict UTF-8 character, encodes a code point as UTF-8, and converts UTF-16 bytes to
 * UTF-8. DecodeUtf8 reports a sequence cut by the end of its input apart from an invalid one, so
 * callers reading in blocks can wait for more bytes. DecodeUtf16 likewise leaves a trailing high
 * surrogate or odd byte unconsumed unless final, and it builds its output through AppendUtf8.
 */
#include "platform/text/Utf.h"

namespace platform::utf {

Step DecodeUtf8(std::string_view bytes, std::size_t& pos, char32_t& codePoint) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  // pos must point inside bytes.
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    codePoint = lead;
    ++pos;
    return Step::Ok;
  }
  std::size_t length = 0;
  char32_t value = 0;
  // The second byte's range is narrowed for E0, ED, F0 and F4; for example, E0 9F BF is rejected
  // because 9F is below A0. Leads C0, C1, F5 to FF and bare continuation bytes fall to Invalid.
  unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // not beyond U+10FFFF
  } else {
    return Step::Invalid;
  }
  for (std::size_t i = 1; i < length; ++i) {
    // The end of the input is checked before the byte's range, so a valid but cut prefix is
    // Truncated, while a bad byte before the end is Invalid.
    if (pos + i >= bytes.size()) return Step::Truncated;
    const unsigned char next = byte(pos + i);
    const unsigned char min = i == 1 ? low : 0x80;
    const unsigned char max = i == 1 ? high : 0xBF;
    if (next < min || next > max) return Step::Invalid;
    // Example: E2 82 AC starts with value 2, then becomes (2 << 6) | 2 = 130, then (130 << 6) |
    // 0x2C = 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  codePoint = value;
  pos += length;
  return Step::Ok;
}

// The output length depends on the size of the code point: 0x20AC is 0x800 or more but below
// 0x10000, so it gives three bytes, E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t DecodeUtf16(std::string_view bytes, bool bigEndian, bool final, std::string& out,
                        std::size_t& consumed) {
  const auto unit = [&](std::size_t i) -> char16_t {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
  };
  out.reserve(out.size() + bytes.size() / 2);
  std::size_t i = 0;
  consumed = 0;
  while (i + 1 < bytes.size()) {
    const char16_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // A high surrogate needs four bytes; if the block ends first, a non-final call stops here
      // and leaves it unconsumed.
      if (i + 3 >= bytes.size()) {
        if (!final) break;
        return i;
      }
      const char16_t v = unit(i + 2);
      if (v < 0xDC00 || v > 0xDFFF) return i;
      // Example: D83D DE00 gives 0x10000 + ((0x3D << 10) | 0x200) = 0x1F600.
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u - 0xD800) << 10) | (v - 0xDC00)));
      i += 4;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return i;
    } else {
      AppendUtf8(out, u);
      i += 2;
    }
    // consumed only advances past complete units and pairs.
    consumed = i;
  }
  // A lone last byte is reported only when final; otherwise it stays unconsumed for the next
  // block.
  if (final && i < bytes.size() && i + 1 == bytes.size()) return i;  // odd byte at the end
  return npos;
}

}  // namespace platform::utf
