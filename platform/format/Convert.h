#pragma once
// Number and Boolean conversions as Delphi's SysUtils has them, locale-free by default
// (decimal separator "."); pass FormatSettings for another one.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/format/FormatSettings.h"

namespace platform {

// A text that is not a number (Delphi's EConvertError); the message quotes the text.
class ConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string IntToStr(std::int64_t value);

// Shortest general form with 15 significant digits, as Delphi's FloatToStr:
// 1.5 -> "1.5", 100 -> "100", 1e20 -> "1E20", 1e-5 -> "1E-5", 0.0001 -> "0.0001".
std::string FloatToStr(double value, const FormatSettings& settings = FormatSettings::Default());

// Reads a decimal number with the settings' decimal separator: optional blanks, sign,
// digits, separator, exponent ("1,5E3" in German settings). Throws ConvertError otherwise.
double StrToFloat(std::string_view text,
                  const FormatSettings& settings = FormatSettings::Default());
std::optional<double> TryStrToFloat(std::string_view text,
                                    const FormatSettings& settings = FormatSettings::Default());

// Reads a whole number: optional blanks and sign, decimal digits, or hexadecimal with "$" or
// "0x". Throws ConvertError for anything else and for values outside 64 bits.
std::int64_t StrToInt(std::string_view text);
std::optional<std::int64_t> TryStrToInt(std::string_view text);

// "True"/"False", as the system writes Booleans.
inline std::string BoolToStr(bool value) {
  return value ? "True" : "False";
}
// Reads a Boolean as Delphi does: "True"/"False" in any case, or a number (0 false, other
// true, so "-1" and "1" are true). Anything else: nullopt (Try) or ConvertError.
std::optional<bool> TryStrToBool(std::string_view text);
bool StrToBool(std::string_view text);

}  // namespace platform
