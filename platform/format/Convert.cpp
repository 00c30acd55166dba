/*
 * Parses and formats whole numbers, floating-point numbers and Booleans as text. TryStrToFloat
 * rebuilds the input in the plain form std::from_chars reads, with the settings' decimal separator
 * replaced by ".", and TryStrToInt reads a magnitude and applies the sign itself. Each throwing
 * function wraps its Try counterpart and raises ConvertError quoting the untrimmed input when that
 * gives nullopt. TryStrToBool checks the two words first and then falls back on the float reader
 * with the default settings.
 */
#include "platform/format/Convert.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/format/FloatText.h"
#include "platform/text/Ascii.h"

namespace platform {

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

std::string FloatToStr(double value, const FormatSettings& settings) {
  return floattext::General(value, 15, 0, settings);
}

std::optional<double> TryStrToFloat(std::string_view text, const FormatSettings& settings) {
  text = TrimAscii(text);
  // Rewrite into the C form: sign, digits, ".", digits, exponent; reject anything else.
  std::string c;
  std::size_t i = 0;
  // The sign is copied into `c` only to keep positions aligned; from_chars does not accept a
  // leading '+', so it is skipped again before parsing.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) c += text[i++];
  // Digits on either side of the separator count, so "5." and ".5" are accepted while "." alone,
  // or an empty text, is rejected below.
  bool digits = false;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
    c += text[i++];
    digits = true;
  }
  // Both branches as views: a mixed conditional would make a temporary string to point into.
  const std::string_view separator = settings.decimalSeparator.empty()
                                         ? std::string_view(".")
                                         : std::string_view(settings.decimalSeparator);
  if (text.substr(i).starts_with(separator)) {
    i += separator.size();
    c += '.';
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      c += text[i++];
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    c += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) c += text[i++];
    bool exponentDigits = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      c += text[i++];
      exponentDigits = true;
    }
    // An exponent marker needs at least one digit: "1e" and "1e+" are rejected.
    if (!exponentDigits) return std::nullopt;
  }
  // Anything left over, such as a second separator in "1.5.2" or a suffix in "1.5x", rejects the
  // whole text.
  if (i != text.size()) return std::nullopt;
  double value = 0;
  const char* begin = c.data() + (c[0] == '+' ? 1 : 0);
  const auto [end, error] = std::from_chars(begin, c.data() + c.size(), value);
  // Values beyond the range of a double, such as "1e400", give nullopt instead of infinity.
  if (error != std::errc() || end != c.data() + c.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

double StrToFloat(std::string_view text, const FormatSettings& settings) {
  if (const auto value = TryStrToFloat(text, settings)) return *value;
  throw ConvertError("'" + std::string(text) + "' is not a valid floating point value");
}

std::optional<std::int64_t> TryStrToInt(std::string_view text) {
  text = TrimAscii(text);
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  // The sign comes before the prefix: "-$FF" gives -255, while "$-FF" fails because from_chars
  // reads the magnitude as unsigned and rejects '-'.
  if (text.starts_with('$')) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  std::uint64_t magnitude = 0;
  // Reading the magnitude unsigned lets -9223372036854775808 fit; more than 64 bits of digits fail
  // in from_chars itself.
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (negative) {
    if (magnitude > kMax + 1) return std::nullopt;
    // Negating kMax + 1 as an int64_t would overflow, so the minimum is returned directly.
    return magnitude == kMax + 1 ? std::numeric_limits<std::int64_t>::min()
                                 : -static_cast<std::int64_t>(magnitude);
  }
  // Hex is not a bit pattern here: "$FFFFFFFFFFFFFFFF" exceeds kMax and gives nullopt, not -1.
  if (magnitude > kMax) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

std::int64_t StrToInt(std::string_view text) {
  if (const auto value = TryStrToInt(text)) return *value;
  throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
}

std::optional<bool> TryStrToBool(std::string_view text) {
  const std::string_view trimmed = TrimAscii(text);
  if (EqualsAsciiNoCase(trimmed, "true")) return true;
  if (EqualsAsciiNoCase(trimmed, "false")) return false;
  // Under the default settings, "-1" and "2.5" give true and "0.0" false, while "1,5" is not a
  // number and gives nullopt.
  if (const auto number = TryStrToFloat(trimmed)) return *number != 0.0;
  return std::nullopt;
}

bool StrToBool(std::string_view text) {
  if (const auto value = TryStrToBool(text)) return *value;
  throw ConvertError("'" + std::string(text) + "' is not a valid boolean value");
}

}  // namespace platform
