/*
 * Parses, creates, prints and hashes Guid values. TryParse checks the fixed layout and reads each
 * hex group into its field, Parse wraps it with an exception, Create fills every field from a
 * random device and then sets the version and variant bits, and ToString prints the braced
 * upper-case form that TryParse accepts back.
 */
#include "platform/com/Guid.h"

#include <cstdio>
#include <random>
#include <stdexcept>

namespace com {

namespace {

// Returns -1 for any non-hex character, which ReadHex treats as a parse failure.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads `digits` hex digits at `pos` of `text` into `value`; false when one is not hex.
template <class T>
bool ReadHex(std::string_view text, std::size_t pos, std::size_t digits, T& value) {
  // Accumulates in 64 bits and narrows at the end; the callers ask for at most 8 digits, which
  // always fits the target field.
  std::uint64_t result = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const int v = HexValue(text[pos + i]);
    if (v < 0) return false;
    result = (result << 4) | static_cast<std::uint64_t>(v);
  }
  value = static_cast<T>(result);
  return true;
}

}  // namespace

std::optional<Guid> Guid::TryParse(std::string_view text) {
  // 8-4-4-4-12 hex digits, optionally enclosed in one pair of braces.
  if (text.size() == 38) {
    // A 38-character text without the braces is rejected rather than treated as 36 digits.
    if (text.front() != '{' || text.back() != '}') return std::nullopt;
    text = text.substr(1, 36);
  }
  if (text.size() != 36) return std::nullopt;
  // Hyphens at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12 hex
  // digits.
  if (text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-') {
    return std::nullopt;
  }
  Guid g;
  if (!ReadHex(text, 0, 8, g.data1) || !ReadHex(text, 9, 4, g.data2) ||
      !ReadHex(text, 14, 4, g.data3) || !ReadHex(text, 19, 2, g.data4[0]) ||
      !ReadHex(text, 21, 2, g.data4[1])) {
    return std::nullopt;
  }
  // The last group starts at 24 and holds six bytes, data4[2] through data4[7], two digits each.
  for (std::size_t i = 0; i < 6; ++i) {
    if (!ReadHex(text, 24 + 2 * i, 2, g.data4[2 + i])) return std::nullopt;
  }
  return g;
}

Guid Guid::Parse(std::string_view text) {
  if (auto g = TryParse(text)) return *g;
  throw std::invalid_argument("malformed GUID \"" + std::string(text) +
                              "\" (expected {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX})");
}

Guid Guid::Create() {
  // A random_device is opened on every call, and each byte is drawn separately from it.
  std::random_device source;
  std::uniform_int_distribution<std::uint32_t> byte(0, 255);
  Guid g;
  g.data1 = (byte(source) << 24) | (byte(source) << 16) | (byte(source) << 8) | byte(source);
  g.data2 = static_cast<std::uint16_t>((byte(source) << 8) | byte(source));
  g.data3 = static_cast<std::uint16_t>((byte(source) << 8) | byte(source));
  for (auto& b : g.data4) b = static_cast<std::uint8_t>(byte(source));
  g.data3 = static_cast<std::uint16_t>((g.data3 & 0x0FFF) | 0x4000);   // version 4
  g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);  // RFC 4122 variant
  return g;
}

std::string Guid::ToString() const {
  // 38 characters of braces, hyphens and 32 hex digits plus the terminating NUL.
  char buffer[39];
  std::snprintf(buffer, sizeof buffer, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(data1), static_cast<unsigned>(data2),
                static_cast<unsigned>(data3), data4[0], data4[1], data4[2], data4[3], data4[4],
                data4[5], data4[6], data4[7]);
  return buffer;
}

}  // namespace com

std::size_t std::hash<com::Guid>::operator()(const com::Guid& g) const noexcept {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the 16 bytes
  // Bytes of each field are fed low byte first, so the hash depends only on field values, not on
  // struct layout or padding.
  const auto mix = [&h](std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      h ^= (value >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(g.data1, 4);
  mix(g.data2, 2);
  mix(g.data3, 2);
  for (auto b : g.data4) mix(b, 1);
  return static_cast<std::size_t>(h);
}
