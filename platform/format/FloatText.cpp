/*
 * Renders doubles as text in Delphi's general, exponent, fixed, number and currency styles. Each
 * public function first sends NaN and infinities to Special. Otherwise ToDecimal captures the
 * value as 17 significant decimal digits with an exponent, RoundTo cuts those digits to the wanted
 * count, and the function lays them out with the settings' decimal separator. Fixed and Money
 * share FixedDigits for the integer and fraction parts. Every function prints the sign only when
 * digits survive rounding, so a negative value that rounds to zero prints without a minus.
 */
#include "platform/format/FloatText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace platform::floattext {
namespace {

// value = 0.d1d2d3... x 10^exponent; `digits` holds no leading zeros, empty for zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

// The 17 significant digits that identify a double, exact enough to round from.
Decimal ToDecimal(double value) {
  Decimal d;
  // signbit also catches -0.0, which keeps negative set with empty digits; the callers drop the
  // sign when the digits are empty.
  d.negative = std::signbit(value);
  value = std::fabs(value);
  if (value == 0.0) return d;
  char buffer[64];
  // %.16e gives one digit before the point and 16 after, 17 in all: 1234.5 prints
  // "1.2345000000000000e+03", and the loop below collects "12345000000000000".
  std::snprintf(buffer, sizeof buffer, "%.16e", value);  // d.dddddddddddddddde[+-]xx
  std::string mantissa;
  const char* p = buffer;
  for (; *p && *p != 'e'; ++p) {
    if (*p != '.') mantissa += *p;
  }
  // p now points at 'e'. The +1 converts d.ddd x 10^x to 0.dddd x 10^(x+1), so the example gets
  // exponent 4 and, once trailing zeros are trimmed, digits "12345".
  d.exponent = std::atoi(p + 1) + 1;
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  d.digits = mantissa;
  return d;
}

// Keeps the first `keep` digits, rounding half away from zero (as Delphi does).
void RoundTo(Decimal& d, int keep) {
  // A negative keep means every digit lies below the kept position, so the value becomes zero:
  // Fixed of 0.0004 with 2 decimals has exponent -3 and keep -1.
  if (keep < 0) {
    d.digits.clear();
    return;
  }
  if (static_cast<std::size_t>(keep) >= d.digits.size()) return;
  // Only the first dropped digit decides, and it is taken on the magnitude, so 2.5 kept to one
  // digit becomes 3 and -2.5 becomes -3.
  const bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') {
      d.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      // All kept digits were nines, or keep was 0. For example, "995" kept to 2 ends as "100" with
      // the exponent raised by one, and 0.5 with keep 0 becomes "1" with exponent 1.
      d.digits.insert(d.digits.begin(), '1');
      ++d.exponent;
    }
  }
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

std::string Special(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

// Builds "E", then a minus for a negative exponent or a plus only when asked, then the magnitude
// zero-padded to minDigits: (-5, 3, false) gives "E-005".
std::string ExponentText(int exponent, int minDigits, bool plusSign) {
  std::string text = "E";
  if (exponent < 0) {
    text += '-';
  } else if (plusSign) {
    text += '+';
  }
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < minDigits) {
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  }
  return text + digits;
}

// Digits with the decimal separator after `before` digits (both parts from d.digits,
// padded with zeros), without sign.
std::string FixedDigits(const Decimal& d, int decimals, bool thousands,
                        const FormatSettings& settings) {
  std::string integer;
  // An exponent of 0 or below means the value is under 1, so the integer part is "0". Positions
  // past the stored digits read as zeros, so digits "12" with exponent 4 give "1200".
  if (d.digits.empty() || d.exponent <= 0) {
    integer = "0";
  } else {
    for (int i = 0; i < d.exponent; ++i) {
      integer += static_cast<std::size_t>(i) < d.digits.size()
                     ? d.digits[static_cast<std::size_t>(i)]
                     : '0';
    }
  }
  if (thousands && integer.size() > 3) {
    std::string grouped;
    for (std::size_t i = 0; i < integer.size(); ++i) {
      // A separator before every digit that has a multiple of three digits after it.
      if (i != 0 && (integer.size() - i) % 3 == 0) grouped += settings.thousandSeparator;
      grouped += integer[i];
    }
    integer = grouped;
  }
  if (decimals <= 0) return integer;
  std::string fraction;
  for (int i = 0; i < decimals; ++i) {
    // Fraction digit i is digit exponent+i, and negative positions are leading zeros: 0.05 (digits
    // "5", exponent -1) with 2 decimals reads positions -1 and 0, giving "05".
    const int index = d.exponent + i;  // position in digits
    fraction += index >= 0 && static_cast<std::size_t>(index) < d.digits.size()
                    ? d.digits[static_cast<std::size_t>(index)]
                    : '0';
  }
  return integer + settings.decimalSeparator + fraction;
}

}  // namespace

std::string General(double value, int precision, int exponentDigits,
                    const FormatSettings& settings) {
  if (!std::isfinite(value)) return Special(value);
  // 17 is every digit ToDecimal provides.
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  Decimal d = ToDecimal(value);
  RoundTo(d, precision);
  if (d.digits.empty()) return "0";
  std::string text = d.negative ? "-" : "";
  // Scientific form is used when the integer part needs more than precision digits or the value is
  // below 0.0001. With precision 15, 0.00012 (exponent -3) stays "0.00012", while 0.00001
  // (exponent -4) becomes "1E-" followed by 5 padded to exponentDigits.
  if (d.exponent > precision || d.exponent < -3) {
    text += d.digits[0];
    if (d.digits.size() > 1) text += settings.decimalSeparator + d.digits.substr(1);
    return text + ExponentText(d.exponent - 1, exponentDigits, false);
  }
  // For a value under 1, the digits follow "0", the separator and -exponent zeros.
  if (d.exponent <= 0) {
    return text + "0" + settings.decimalSeparator +
           std::string(static_cast<std::size_t>(-d.exponent), '0') + d.digits;
  }
  const auto intDigits = static_cast<std::size_t>(d.exponent);
  if (d.digits.size() <= intDigits)
    return text + d.digits + std::string(intDigits - d.digits.size(), '0');
  return text + d.digits.substr(0, intDigits) + settings.decimalSeparator +
         d.digits.substr(intDigits);
}

std::string Exponent(double value, int precision, int exponentDigits,
                     const FormatSettings& settings) {
  if (!std::isfinite(value)) return Special(value);
  if (precision < 1) precision = 1;
  // 18 allows one digit beyond the 17 real ones; the resize below fills it with '0'.
  if (precision > 18) precision = 18;
  Decimal d = ToDecimal(value);
  RoundTo(d, precision);
  std::string digits = d.digits.empty() ? "0" : d.digits;
  digits.resize(static_cast<std::size_t>(precision), '0');
  // Zero keeps exponent 0 and all-zero digits. For a nonzero value, 1234.5 with precision 3 rounds
  // to "123" and prints "1.23E+003" when exponentDigits is 3.
  const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
  std::string text = d.negative && !d.digits.empty() ? "-" : "";
  text += digits[0];
  if (precision > 1) text += settings.decimalSeparator + digits.substr(1);
  return text + ExponentText(exponent, exponentDigits, true);
}

std::string Fixed(double value, int decimals, bool thousands, const FormatSettings& settings) {
  if (!std::isfinite(value)) return Special(value);
  Decimal d = ToDecimal(value);
  // Keeps every digit up to `decimals` places after the point: 2.5 with 0 decimals keeps one digit
  // and rounds to 3.
  RoundTo(d, d.exponent + decimals);
  const std::string body = FixedDigits(d, decimals, thousands, settings);
  return d.negative && !d.digits.empty() ? "-" + body : body;
}

std::string Money(double value, int decimals, const FormatSettings& settings) {
  if (!std::isfinite(value)) return Special(value);
  Decimal d = ToDecimal(value);
  RoundTo(d, d.exponent + decimals);
  const std::string number = FixedDigits(d, decimals, true, settings);
  // The shapes are indexed by currencyFormat and negCurrFormat. Within a shape, '$' stands for the
  // currency string and '1' for the grouped number.
  static constexpr const char* kPositive[] = {"$1", "1$", "$ 1", "1 $"};
  static constexpr const char* kNegative[] = {"($1)", "-$1",  "$-1",   "$1-",  "(1$)", "-1$",
                                              "1-$",  "1$-",  "-1 $",  "-$ 1", "1 $-", "$ 1-",
                                              "$ -1", "1- $", "($ 1)", "(1 $)"};
  const bool negative = d.negative && !d.digits.empty();
  const int index = negative ? settings.negCurrFormat : settings.currencyFormat;
  const int count = negative ? 16 : 4;
  // An index outside the table falls back to the first shape.
  const char* shape = (negative ? kNegative : kPositive)[index >= 0 && index < count ? index : 0];
  std::string text;
  // The number is appended rather than rescanned, so its own digits are never taken for the '1'
  // placeholder.
  for (const char* p = shape; *p; ++p) {
    if (*p == '$') {
      text += settings.currencyString;
    } else if (*p == '1') {
      text += number;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace platform::floattext
