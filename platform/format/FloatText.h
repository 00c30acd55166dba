#pragma once
// Decimal digits of floating-point values and Delphi's float formats (general, exponent,
// fixed, number, currency), shared by Format and FloatToStr.
#include <string>

#include "platform/format/FormatSettings.h"

namespace platform::floattext {

// General: the shorter of fixed and scientific with `precision` significant digits, trailing
// zeros removed; the exponent has at least `exponentDigits` digits and a sign only when
// negative ("1E20", "1.5E-7").
std::string General(double value, int precision, int exponentDigits,
                    const FormatSettings& settings);
// Scientific "-d.ddd...E+ddd" with `precision` significant digits, exponent with a sign and
// at least `exponentDigits` digits.
std::string Exponent(double value, int precision, int exponentDigits,
                     const FormatSettings& settings);
// Fixed "-ddd.dd" with `decimals` decimals; with `thousands` the integer part is grouped.
std::string Fixed(double value, int decimals, bool thousands, const FormatSettings& settings);
// Money by the settings' currency fields, `decimals` decimals.
std::string Money(double value, int decimals, const FormatSettings& settings);

}  // namespace platform::floattext
