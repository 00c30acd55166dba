/*
 * Converts Variant values between automation types and formats them as text. Text is parsed as a
 * True/False word, a number or a date: numbers are decimal with an e or d exponent or &H/&O, and
 * they are rounded half to even. Whole numbers pass through a 128-bit Wide, so ranges are checked
 * before narrowing. VariantAccess holds the conversions with access to a Variant's storage;
 * Variant's to* methods and changeType route through it, and a Dispatch value is converted through
 * its default property. Dates are days counted from 1899-12-30, and failures throw ComError with
 * DISP_E_TYPEMISMATCH or DISP_E_OVERFLOW.
 */
#include "platform/com/Variant.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>

#include "platform/com/Dispatch.h"

namespace com {

namespace {

// 128 bits hold the UI8 maximum, the I8 minimum and an I8 times 10000 for Currency, so ranges are
// checked before narrowing to 64 bits.
__extension__ typedef __int128 Wide;
__extension__ typedef unsigned __int128 UnsignedWide;

// The automation date range, 100-01-01 .. 9999-12-31 23:59:59, excluding these bounds.
constexpr double kBeforeMinDate = -657435.0;
constexpr double kAfterMaxDate = 2958466.0;
// Milliseconds per day: a day's fraction times this gives the time of day.
constexpr std::int64_t kMsPerDay = 86'400'000;
// Serial day 0 (1899-12-30) counted from 1970-01-01.
constexpr std::int64_t kSerialToUnixDays = -25569;

std::string Quote(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

[[noreturn]] void ThrowMismatch(const std::string& what, VarType target) {
  throw ComError(DISP_E_TYPEMISMATCH,
                 "Type mismatch: cannot convert " + what + " to " + VarTypeName(target));
}
[[noreturn]] void ThrowOverflow(const std::string& what, VarType target) {
  throw ComError(DISP_E_OVERFLOW, "Overflow: " + what + " does not fit " + VarTypeName(target));
}
// Null gets its own message but the same DISP_E_TYPEMISMATCH code as a mismatch.
[[noreturn]] void ThrowNull(VarType target) {
  throw ComError(DISP_E_TYPEMISMATCH,
                 "Invalid use of Null (converting to " + VarTypeName(target) + ")");
}

// Only these four characters count as blanks, both for trimming and as date separators.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// ASCII only, so results do not depend on the locale.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// "True" / "False" in any case, after trimming.
std::optional<bool> ParseBoolWord(std::string_view text) {
  text = Trim(text);
  if (EqualsNoCase(text, "true")) return true;
  if (EqualsNoCase(text, "false")) return false;
  return std::nullopt;
}

// ---------------------------------------------------------------------------------------------
// Numbers in text

struct ParsedNumber {
  // The sign is recorded for both forms; for &H/&O text the consumers apply it after reading the
  // bits.
  bool negative = false;
  bool radix = false;      // "&H" / "&O": `bits` holds the unsigned value
  std::uint64_t bits = 0;  //
  std::string digits;      // significant decimal digits without leading or trailing zeros
  int exponent = 0;        // value = digits * 10^exponent
};

// Example: " -0.0250e2 " drops leading zeros to digits "250" with fractionDigits 4, so the
// exponent is 2 - 4 = -2. Stripping the trailing zero gives "25" and -1, that is -2.5. Nullopt
// means the text is not a number at all.
std::optional<ParsedNumber> ParseNumber(std::string_view text) {
  text = Trim(text);
  ParsedNumber n;
  std::size_t i = 0;
  // A sign may precede &H/&O as well: "-&H10" gives bits 16 and negative set.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) n.negative = text[i++] == '-';
  if (i + 1 < text.size() && text[i] == '&') {
    const char kind = Lower(text[i + 1]);
    if (kind != 'h' && kind != 'o') return std::nullopt;
    const unsigned base = kind == 'h' ? 16 : 8;
    i += 2;
    // "&H" with no digits is not a number.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size(); ++i) {
      const char c = Lower(text[i]);
      unsigned v = 0;
      if (c >= '0' && c <= '9') {
        v = static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        v = static_cast<unsigned>(c - 'a' + 10);
      } else {
        return std::nullopt;
      }
      if (v >= base) return std::nullopt;
      // Checked before multiplying, so 2^64 or more is rejected instead of wrapping: a 1 followed
      // by sixteen hex zeros fails here.
      if (n.bits > (std::numeric_limits<std::uint64_t>::max() - v) / base) return std::nullopt;
      n.bits = n.bits * base + v;
    }
    n.radix = true;
    return n;
  }
  bool anyDigit = false;
  int fractionDigits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    anyDigit = true;
    if (!n.digits.empty() || text[i] != '0') n.digits += text[i];
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      anyDigit = true;
      ++fractionDigits;
      if (!n.digits.empty() || text[i] != '0') n.digits += text[i];
    }
  }
  // A lone sign or "." is rejected, while "5." and ".5" are numbers.
  if (!anyDigit) return std::nullopt;
  long exponent = 0;
  // d is accepted as an exponent letter just like e.
  if (i < text.size() && (Lower(text[i]) == 'e' || Lower(text[i]) == 'd')) {
    ++i;
    bool negativeExponent = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
    // A letter with no exponent digits, as in "1e" or "1e+", is rejected; other stray text fails
    // the end check below.
    if (i == text.size()) return std::nullopt;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Once the exponent reaches 100000 it stops growing, but its digits are still consumed, so
      // the int cast below cannot overflow; such exponents end in overflow or zero later.
      if (exponent < 100000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  // Anything left over, such as "12abc" or inner blanks, makes the text not a number.
  if (i != text.size()) return std::nullopt;
  // Digits of the fraction that were leading zeros were dropped but still scale the value.
  n.exponent = static_cast<int>(exponent) - fractionDigits;
  while (!n.digits.empty() && n.digits.back() == '0') {
    n.digits.pop_back();
    ++n.exponent;
  }
  // All-zero text such as "0.000" ends with no digits; exponent 0 gives every zero the same form.
  if (n.digits.empty()) n.exponent = 0;
  return n;
}

// The decimal number times 10^scale, rounded half to even; nullopt when it is far too large.
std::optional<Wide> RoundScaled(const ParsedNumber& n, int scale) {
  // Example with scale 0: 12.5 is digits "125" and exponent -1, so integerDigits is 2 and value is
  // 12. The dropped 5 has nothing after it and 12 is even, so the result stays 12, while 13.5
  // gives 14 and 12.51 gives 13.
  if (n.digits.empty()) return Wide{0};
  const long exponent = static_cast<long>(n.exponent) + scale;
  const long digitCount = static_cast<long>(n.digits.size());
  const long integerDigits = digitCount + exponent;
  // More than 30 integer digits could exceed the 128-bit range (about 1.7e38); 30 or fewer always
  // fit, and callers check the real range.
  if (integerDigits > 30) return std::nullopt;
  Wide value = 0;
  // When integerDigits is negative, this loop and the next do not run and value stays 0.
  for (long k = 0; k < std::min(integerDigits, digitCount); ++k)
    value = value * 10 + (n.digits[k] - '0');
  for (long k = digitCount; k < integerDigits; ++k) value *= 10;
  if (integerDigits < digitCount) {
    // Round on the dropped digits: more than half, or exactly half and odd.
    int first = 0;
    bool rest = false;
    // integerDigits 0 means the first digit is the one dropped: 0.5 stays 0 (even) and 0.51 rounds
    // to 1.
    if (integerDigits >= 0) {
      first = n.digits[integerDigits] - '0';
      rest = integerDigits + 1 < digitCount;  // trailing zeros were stripped
    } else {
      rest = true;  // below 0.1 in magnitude: less than half
    }
    if (first > 5 || (first == 5 && (rest || (value & 1) != 0))) ++value;
  }
  return n.negative ? -value : value;
}

double ParsedToDouble(const ParsedNumber& n, std::string_view text, VarType target) {
  if (n.radix) {
    // &H/&O bits become a double directly; above 2^53 they are rounded to the nearest double.
    const double v = static_cast<double>(n.bits);
    return n.negative ? -v : v;
  }
  if (n.digits.empty()) return 0.0;
  // A canonical text such as "25e-1" lets from_chars read what ParseNumber accepted, including the
  // d exponent letter and any leading or trailing zeros.
  const std::string normal = n.digits + "e" + std::to_string(n.exponent);
  double value = 0.0;
  const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
  // from_chars leaves value untouched on this error, so the decimal magnitude decides. Digits plus
  // exponent above 0 means at least 1, an overflow; "1e-400" gives 1 - 400 = -399 and reads as 0.
  if (ec == std::errc::result_out_of_range) {
    if (n.exponent + static_cast<long>(n.digits.size()) > 0) ThrowOverflow(Quote(text), target);
    value = 0.0;  // underflow: too small to represent
  } else if (ec != std::errc{} || end != normal.data() + normal.size()) {
    ThrowMismatch(Quote(text), target);
  }
  return n.negative ? -value : value;
}

// ---------------------------------------------------------------------------------------------
// Calendar

constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Counts days from 1970-01-01 with March as the first month, so the leap day ends each year and
  // January and February belong to the year before. 719468 moves the count's origin from
  // 0000-03-01 to 1970-01-01; 1899-12-30 gives -25569, the value of kSerialToUnixDays.
  y -= m <= 2;
  // Eras of 400 years repeat the calendar exactly (146097 days); subtracting 399 floors the
  // division for negative years.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  int year;
  int month;
  int day;
};

// The inverse of DaysFromCivil: day 0 gives 1970-01-01, and months 1 and 2 are moved into the
// following year at the end.
constexpr Civil CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // month must be 1..12; ValidParts checks it before calling, as && stops at the first false test.
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

bool ValidParts(int year, int month, int day, int hour, int minute, int second, int ms) {
  // Years 100..9999 match the automation date range; February 29 passes only in leap years, so
  // 1900-02-29 fails.
  return year >= 100 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
         day <= DaysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 &&
         minute <= 59 && second >= 0 && second <= 59 && ms >= 0 && ms <= 999;
}

// Valid parts to the automation date: before day 0 the fraction counts forward from midnight
// of the (negative) day, so it is subtracted.
double DaysOf(int year, int month, int day, int hour, int minute, int second, int ms) {
  // Example: 1899-12-29 06:00 is serial -1 with fraction 0.25, so -1.25; 1899-12-30 06:00 is 0.25.
  const std::int64_t serial =
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kSerialToUnixDays;
  const std::int64_t msOfDay = ((hour * 60LL + minute) * 60 + second) * 1000 + ms;
  const double fraction = static_cast<double>(msOfDay) / static_cast<double>(kMsPerDay);
  return serial >= 0 ? static_cast<double>(serial) + fraction
                     : static_cast<double>(serial) - fraction;
}

struct SplitDate {
  std::int64_t serial;   // the day
  std::int64_t msOfDay;  // rounded to `unitMs`
};

SplitDate Split(double days, std::int64_t unitMs) {
  // trunc rounds toward zero and the fraction is taken unsigned, matching DaysOf: -1.25 splits
  // into day -1 and 06:00.
  const double whole = std::trunc(days);
  const double fraction = std::fabs(days - whole);
  const auto units =
      static_cast<std::int64_t>(std::llround(fraction * static_cast<double>(kMsPerDay / unitMs)));
  SplitDate s{static_cast<std::int64_t>(whole), units * unitMs};
  if (s.msOfDay >= kMsPerDay) {  // rounded up to the next midnight
    // Example: 0.99999999 with a unit of 1000 rounds to 86400 seconds, so it becomes day 1 at
    // 00:00:00.
    s.msOfDay -= kMsPerDay;
    s.serial += 1;
  }
  return s;
}

DateTime::Parts PartsOf(double days, std::int64_t unitMs) {
  // These are the same bounds ToDate uses; NaN and infinity also fail here, before any integer
  // cast.
  if (!std::isfinite(days) || days <= kBeforeMinDate || days >= kAfterMaxDate) {
    throw ComError(DISP_E_OVERFLOW, "Overflow: " + std::to_string(days) +
                                        " days is outside the date range 100-01-01 .. 9999-12-31");
  }
  const SplitDate s = Split(days, unitMs);
  // Back to days from 1970-01-01 for CivilFromDays.
  const Civil c = CivilFromDays(s.serial + kSerialToUnixDays);
  DateTime::Parts p{};
  p.year = c.year;
  p.month = c.month;
  p.day = c.day;
  p.hour = static_cast<int>(s.msOfDay / 3'600'000);
  p.minute = static_cast<int>(s.msOfDay / 60'000 % 60);
  p.second = static_cast<int>(s.msOfDay / 1000 % 60);
  p.millisecond = static_cast<int>(s.msOfDay % 1000);
  // Sunday is 1 and Saturday 7: serial 0 gives (0+13)%7+1 = 7 and serial 1 gives 1. The +7 keeps
  // negative serials in range, so -1 gives 6.
  p.dayOfWeek = static_cast<int>(((s.serial % 7) + 7 + 6) % 7) + 1;  // day 0 was a Saturday
  return p;
}

// A small cursor over date text.
class DateScanner {
 public:
  explicit DateScanner(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ == text_.size(); }
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }
  bool Take(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeNoCase(std::string_view word) {
    // The size check comes first, so substr never starts or runs past the end.
    if (text_.size() - pos_ < word.size() || !EqualsNoCase(text_.substr(pos_, word.size()), word)) {
      return false;
    }
    pos_ += word.size();
    return true;
  }
  // 1 to maxDigits decimal digits; `count` receives how many were read.
  std::optional<int> Number(int maxDigits, int* count = nullptr) {
    int value = 0;
    int n = 0;
    // Every call asks for at most 4 digits, so value cannot overflow an int.
    while (n < maxDigits && pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      value = value * 10 + (text_[pos_++] - '0');
      ++n;
    }
    if (count) *count = n;
    if (n == 0) return std::nullopt;
    return value;
  }
  std::size_t pos() const { return pos_; }
  // Lets the parsers back up after a wrong guess at the text's form.
  void reset(std::size_t pos) { pos_ = pos; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0, ms = 0;
};

// h:nn[:ss[.fff]] [AM|PM|A|P]
std::optional<TimeOfDay> ScanTime(DateScanner& s) {
  TimeOfDay t;
  const auto hour = s.Number(2);
  // An hour needs a colon and minutes; "12" alone is not a time.
  if (!hour || !s.Take(':')) return std::nullopt;
  const auto minute = s.Number(2);
  if (!minute) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (s.Take(':')) {
    const auto second = s.Number(2);
    if (!second) return std::nullopt;
    t.second = *second;
    if (s.Take('.')) {
      int digits = 0;
      const auto fraction = s.Number(3, &digits);
      if (!fraction) return std::nullopt;
      // The fraction is scaled by its digit count: ".5" is 500 ms and ".05" is 50 ms. A fourth
      // digit is left unread and fails the caller's end check.
      t.ms = *fraction * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
    }
  }
  const std::size_t beforeMarker = s.pos();
  s.SkipBlanks();
  std::optional<bool> pm;
  // "am" is tried before "a" so that it is taken whole.
  if (s.TakeNoCase("am") || s.TakeNoCase("a")) {
    pm = false;
  } else if (s.TakeNoCase("pm") || s.TakeNoCase("p")) {
    pm = true;
  } else {
    // No marker: the blanks are put back for the caller.
    s.reset(beforeMarker);
  }
  if (pm) {
    if (t.hour < 1 || t.hour > 12) return std::nullopt;
    // 12 AM becomes 0 and 12 PM stays 12; 1 PM becomes 13.
    t.hour = (t.hour % 12) + (*pm ? 12 : 0);
  }
  // Without a marker, any hour up to 23 is taken.
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

// ISO "yyyy-mm-dd[( |T)time]", "m/d/yyyy [time]" (two-digit years: 00-29 -> 20xx, 30-99 ->
// 19xx) or a time alone; optionally enclosed in '#'.
std::optional<double> ParseDateText(std::string_view text) {
  text = Trim(text);
  // Only a matching pair of '#' is removed, and the text inside is trimmed again.
  if (text.size() >= 2 && text.front() == '#' && text.back() == '#') {
    text = Trim(text.substr(1, text.size() - 2));
  }
  DateScanner s(text);
  int year = 0, month = 0, day = 0;
  bool hasDate = false;
  int digits = 0;
  // The first number's digit count chooses the form. Four digits and '-' start an ISO date, and
  // one or two digits and '/' a month/day/year date. Anything else is read again from the start as
  // a time alone.
  const auto first = s.Number(4, &digits);
  if (!first) return std::nullopt;
  if (digits == 4 && s.Take('-')) {
    const auto m = s.Number(2);
    if (!m || !s.Take('-')) return std::nullopt;
    const auto d = s.Number(2);
    if (!d) return std::nullopt;
    year = *first;
    month = *m;
    day = *d;
    hasDate = true;
  } else if (digits <= 2 && s.Take('/')) {
    const auto d = s.Number(2);
    if (!d || !s.Take('/')) return std::nullopt;
    int yearDigits = 0;
    const auto y = s.Number(4, &yearDigits);
    if (!y || (yearDigits != 2 && yearDigits != 4)) return std::nullopt;
    month = *first;
    day = *d;
    // "1/2/29" becomes 2029-01-02 and "1/2/30" becomes 1930-01-02.
    year = yearDigits == 4 ? *y : (*y < 30 ? 2000 + *y : 1900 + *y);
    hasDate = true;
  } else {
    s.reset(0);
  }
  TimeOfDay time;
  if (hasDate) {
    // A date alone means midnight.
    if (!s.AtEnd()) {
      const bool separated = s.Take('T') || (s.SkipBlanks(), true);
      if (!separated) return std::nullopt;
      if (!s.AtEnd()) {
        const auto t = ScanTime(s);
        if (!t) return std::nullopt;
        time = *t;
      }
    }
  } else {
    const auto t = ScanTime(s);
    if (!t) return std::nullopt;
    time = *t;
    // A time alone lands on day 0, so "18:00" yields just the fraction 0.75.
    year = 1899;
    month = 12;
    day = 30;
  }
  s.SkipBlanks();
  if (!s.AtEnd()) return std::nullopt;
  // Catches impossible dates such as 2023-02-29 and ISO years below 100.
  if (!ValidParts(year, month, day, time.hour, time.minute, time.second, time.ms)) {
    return std::nullopt;
  }
  return DaysOf(year, month, day, time.hour, time.minute, time.second, time.ms);
}

// ---------------------------------------------------------------------------------------------
// Text of numbers

template <class Float>
std::string FloatText(Float value) {
  if (value == 0) return "0";  // also for -0
  char buffer[64];
  // This is the shortest text that reads back as the same Float, so a float 0.1 shows as "0.1"
  // rather than the digits of its double.
  const auto sci =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  std::string text(buffer, sci.ptr);
  const auto e = text.find('e');
  if (e == std::string::npos) return text;  // inf, nan
  const int exponent = std::stoi(text.substr(e + 1));
  // Exponents -5..14 are shown fixed and the rest in scientific form with 'E': 1e15 becomes
  // "1E+15" and 0.00001 stays "0.00001".
  if (exponent >= -5 && exponent < 15) {
    const auto fixed =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    return std::string(buffer, fixed.ptr);
  }
  text[e] = 'E';
  return text;
}

std::string CurrencyText(Currency value) {
  const bool negative = value.scaled < 0;
  // The magnitude is taken in unsigned arithmetic, so the smallest int64 negates without overflow.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value.scaled)
                                           : static_cast<std::uint64_t>(value.scaled);
  std::string text = (negative ? "-" : "") + std::to_string(magnitude / 10000);
  // scaled counts ten-thousandths: 12500 shows as "1.25" and -5 as "-0.0005".
  std::uint64_t fraction = magnitude % 10000;
  if (fraction != 0) {
    char digits[5];
    std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(fraction));
    std::string decimals(digits);
    while (decimals.back() == '0') decimals.pop_back();
    text += "." + decimals;
  }
  return text;
}

std::string DateText(double days) {
  const DateTime::Parts p = PartsOf(days, 1000);  // shown to the second
  char buffer[32];
  // Time alone appears only when the value rounds to day 0. trunc narrows it to (-1, 1) and Split
  // confirms no carry, so 0.99999999 becomes "1899-12-31" and -0.5 becomes "12:00:00".
  const bool dayZero = std::trunc(days) == 0 && Split(days, 1000).serial == 0;
  // Midnight drops the time part.
  const bool midnight = p.hour == 0 && p.minute == 0 && p.second == 0;
  if (dayZero) {
    std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", p.hour, p.minute, p.second);
  } else if (midnight) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", p.year, p.month, p.day);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
  }
  return buffer;
}

// std::to_string has no 128-bit overload; digits are produced least significant first and
// prepended.
std::string WideText(Wide value) {
  const bool negative = value < 0;
  auto magnitude = static_cast<UnsignedWide>(negative ? -value : value);
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(magnitude % 10)));
    magnitude /= 10;
  } while (magnitude != 0);
  return negative ? "-" + digits : digits;
}

// Whole-number range of an integer type; nullopt for the others.
struct Range {
  Wide min;
  Wide max;
  int bits;
  bool isSigned;
};

std::optional<Range> IntegerRange(VarType type) {
  switch (type) {
    case VarType::I1:
      // bits is the width used to wrap &H/&O text into the target type.
      return Range{-128, 127, 8, true};
    case VarType::UI1:
      return Range{0, 255, 8, false};
    case VarType::I2:
      return Range{-32768, 32767, 16, true};
    case VarType::UI2:
      return Range{0, 65535, 16, false};
    case VarType::I4:
      return Range{-2147483648LL, 2147483647LL, 32, true};
    case VarType::UI4:
      return Range{0, 4294967295LL, 32, false};
    case VarType::I8:
      return Range{std::numeric_limits<std::int64_t>::min(),
                   std::numeric_limits<std::int64_t>::max(), 64, true};
    case VarType::UI8:
      return Range{0, std::numeric_limits<std::uint64_t>::max(), 64, false};
    default:
      return std::nullopt;
  }
}

// Half-to-even rounding of a double to a whole number; nullopt when it cannot be one.
std::optional<Wide> RoundDouble(double value) {
  // Values under 1e38 in magnitude fit the 128-bit range; 2.5 rounds to 2 and 3.5 to 4.
  if (!std::isfinite(value) || std::fabs(value) >= 1e38) return std::nullopt;
  return static_cast<Wide>(std::nearbyint(value));  // the default mode rounds half to even
}

}  // namespace

// The conversions, with access to the stored value.
struct VariantAccess {
  static Variant DefaultValue(const Variant& v, VarType target) {
    // Only reached for Dispatch variants, which store their pointer as ComPtr<IUnknown>.
    const auto& unknown = std::get<ComPtr<IUnknown>>(v.storage_);
    if (!unknown) {
      throw ComError(DISP_E_TYPEMISMATCH,
                     "Object variable not set (converting to " + VarTypeName(target) + ")");
    }
    // The default value is the DISPID_VALUE property read through IDispatch; an object without
    // IDispatch fails as E_NOINTERFACE.
    ComPtr<IDispatch> dispatch = unknown.As<IDispatch>();
    Variant value;
    ExcepInfo error;
    DispParams none;
    const HRESULT hr =
        dispatch ? dispatch->Invoke(DISPID_VALUE, DispatchFlags::PropertyGet, none, &value, &error)
                 : E_NOINTERFACE;
    // A default value that is itself an object is refused, so WholeNumber, Double and ToString,
    // which convert the result again, never recurse into another object.
    if (Failed(hr) || value.type() == VarType::Dispatch) {
      ThrowMismatch("an object without a default value" +
                        (error.description.empty() ? "" : " (" + error.description + ")"),
                    target);
    }
    return value;
  }

  // The stored whole number of a Boolean or integer value; nullopt for the other types.
  static std::optional<Wide> StoredInteger(const Variant& v) {
    // Bool is stored as -1 or 0, so True converts to -1.
    switch (v.type_) {
      case VarType::Bool:
      case VarType::I1:
      case VarType::I2:
      case VarType::I4:
      case VarType::I8:
        return std::get<std::int64_t>(v.storage_);
      case VarType::UI1:
      case VarType::UI2:
      case VarType::UI4:
      case VarType::UI8:
        return std::get<std::uint64_t>(v.storage_);
      default:
        return std::nullopt;
    }
  }

  static std::string Describe(const Variant& v) {
    if (v.type_ == VarType::BStr) return Quote(std::get<std::string>(v.storage_));
    return VarTypeName(v.type_);
  }

  // The value as a whole number for an integer `target` (range checked by the caller, except
  // that &H/&O text is taken as a bit pattern of the target's width).
  static Wide WholeNumber(const Variant& v, VarType target, const Range& range) {
    if (const auto stored = StoredInteger(v)) return *stored;
    switch (v.type_) {
      case VarType::Empty:
        // Empty converts to 0.
        return 0;
      case VarType::Null:
        ThrowNull(target);
      case VarType::R4:
      case VarType::R8: {
        const double d = std::get<double>(v.storage_);
        // Half to even, so 2.5 gives 2; NaN, infinity and magnitudes of 1e38 or more overflow.
        if (auto w = RoundDouble(d)) return *w;
        ThrowOverflow(FloatText(d), target);
      }
      case VarType::Currency: {
        const std::int64_t scaled = std::get<Currency>(v.storage_).scaled;
        // Half to even on ten-thousandths: 25000 (2.5) gives 2, 35000 gives 4 and -15000 gives -2.
        // The remainder keeps the sign of scaled, so its magnitude is doubled before comparing
        // with 10000.
        Wide q = scaled / 10000;
        const std::int64_t r = scaled % 10000;
        const std::int64_t twice = 2 * (r < 0 ? -r : r);
        if (twice > 10000 || (twice == 10000 && (q & 1) != 0)) q += r < 0 ? -1 : 1;
        return q;
      }
      case VarType::Date: {
        const double d = std::get<DateTime>(v.storage_).days;
        if (auto w = RoundDouble(d)) return *w;
        ThrowOverflow(FloatText(d), target);
      }
      case VarType::BStr: {
        const auto& text = std::get<std::string>(v.storage_);
        // True and False become -1 and 0 before number parsing.
        if (auto word = ParseBoolWord(text)) return *word ? -1 : 0;
        const auto n = ParseNumber(text);
        if (!n) ThrowMismatch(Quote(text), target);
        if (n->radix) {
          Wide value = n->bits;
          // &H/&O text is a bit pattern of the target's width. "&HFF" as I1 is 255, above 127, so
          // it becomes 255 - 256 = -1, and "&H100" reaches the span and overflows. A leading '-'
          // is applied after the wrap.
          const Wide span = Wide{1} << range.bits;
          if (value >= span) ThrowOverflow(Quote(text), target);
          if (range.isSigned && value > range.max) value -= span;  // two's complement
          return n->negative ? -value : value;
        }
        // Decimal text rounds half to even, so "2.5" gives 2.
        if (auto w = RoundScaled(*n, 0)) return *w;
        ThrowOverflow(Quote(text), target);
      }
      case VarType::Dispatch: {
        // The object's default value is converted in its place.
        const Variant value = DefaultValue(v, target);
        return WholeNumber(value, target, range);
      }
      default:
        ThrowMismatch(Describe(v), target);
    }
  }

  static Wide Integer(const Variant& v, VarType target) {
    // Callers pass only integer targets, so the optional is always set.
    const Range range = *IntegerRange(target);
    const Wide value = WholeNumber(v, target, range);
    if (value < range.min || value > range.max) {
      // The message quotes text; other types show the rounded number.
      ThrowOverflow(v.type_ == VarType::BStr ? Describe(v) : WideText(value), target);
    }
    return value;
  }

  static double Double(const Variant& v, VarType target) {
    if (const auto stored = StoredInteger(v)) return static_cast<double>(*stored);
    switch (v.type_) {
      case VarType::Empty:
        return 0.0;
      case VarType::Null:
        ThrowNull(target);
      case VarType::R4:
      case VarType::R8:
        return std::get<double>(v.storage_);
      case VarType::Currency:
        return std::get<Currency>(v.storage_).ToDouble();
      case VarType::Date:
        return std::get<DateTime>(v.storage_).days;
      case VarType::BStr: {
        const auto& text = std::get<std::string>(v.storage_);
        // True is -1.0, as for integers.
        if (auto word = ParseBoolWord(text)) return *word ? -1.0 : 0.0;
        const auto n = ParseNumber(text);
        if (!n) ThrowMismatch(Quote(text), target);
        return ParsedToDouble(*n, text, target);
      }
      case VarType::Dispatch:
        return Double(DefaultValue(v, target), target);
      default:
        ThrowMismatch(Describe(v), target);
    }
  }

  static Currency ToCurrency(const Variant& v) {
    constexpr VarType target = VarType::Currency;
    // scaled counts ten-thousandths and is checked in 128 bits, since an I8 times 10000 can exceed
    // int64; the message shows the whole-number value.
    const auto fits = [&](Wide scaled) {
      if (scaled < std::numeric_limits<std::int64_t>::min() ||
          scaled > std::numeric_limits<std::int64_t>::max()) {
        ThrowOverflow(v.type_ == VarType::BStr ? Describe(v) : WideText(scaled / 10000), target);
      }
      return Currency{static_cast<std::int64_t>(scaled)};
    };
    // Integers and Bool are scaled exactly: 5 becomes 50000 and True becomes -10000.
    if (const auto stored = StoredInteger(v)) return fits(*stored * 10000);
    switch (v.type_) {
      case VarType::Currency:
        return std::get<Currency>(v.storage_);
      case VarType::BStr: {
        const auto& text = std::get<std::string>(v.storage_);
        if (auto word = ParseBoolWord(text)) return Currency{*word ? -10000 : 0};
        const auto n = ParseNumber(text);
        if (!n) ThrowMismatch(Quote(text), target);
        if (n->radix) {
          const Wide bits = n->bits;
          // &H/&O text is taken as a whole amount here, not as a bit pattern.
          return fits((n->negative ? -bits : bits) * 10000);
        }
        // Four decimal places, half to even: "0.00015" gives 2 (0.0002), and "0.00025" also gives
        // 2.
        if (auto w = RoundScaled(*n, 4)) return fits(*w);
        ThrowOverflow(Quote(text), target);
      }
      default:
        // Other types, Dispatch included, go through Double and FromDouble.
        return Currency::FromDouble(Double(v, target));
    }
  }

  static DateTime ToDate(const Variant& v) {
    constexpr VarType target = VarType::Date;
    double days = 0.0;
    switch (v.type_) {
      case VarType::Date:
        return std::get<DateTime>(v.storage_);
      case VarType::BStr: {
        const auto& text = std::get<std::string>(v.storage_);
        // Text is read as a date first, then as a plain number of days; &H/&O text is refused.
        if (auto parsed = ParseDateText(text)) return DateTime{*parsed};
        const auto n = ParseNumber(text);
        if (!n || n->radix) ThrowMismatch(Quote(text), target);
        days = ParsedToDouble(*n, text, target);
        break;
      }
      default:
        days = Double(v, target);
    }
    // Numbers and number text get the same range check that PartsOf applies.
    if (!std::isfinite(days) || days <= kBeforeMinDate || days >= kAfterMaxDate) {
      ThrowOverflow(FloatText(days), target);
    }
    return DateTime{days};
  }

  static bool ToBool(const Variant& v) {
    if (const auto stored = StoredInteger(v)) return *stored != 0;
    switch (v.type_) {
      case VarType::BStr: {
        const auto& text = std::get<std::string>(v.storage_);
        if (auto word = ParseBoolWord(text)) return *word;
        const auto n = ParseNumber(text);
        if (!n) ThrowMismatch(Quote(text), VarType::Bool);
        // Number text is true when it has any significant digit: "0.000" is false and "0.1" true.
        return n->radix ? n->bits != 0 : !n->digits.empty();
      }
      case VarType::Currency:
        return std::get<Currency>(v.storage_).scaled != 0;
      default:
        // Remaining types go through Double; toBool handles Empty and Null before this point.
        return Double(v, VarType::Bool) != 0.0;
    }
  }

  static std::string ToString(const Variant& v) {
    switch (v.type_) {
      case VarType::Empty:
        return {};
      case VarType::Null:
        ThrowNull(VarType::BStr);
      case VarType::Bool:
        return std::get<std::int64_t>(v.storage_) != 0 ? "True" : "False";
      case VarType::I1:
      case VarType::I2:
      case VarType::I4:
      case VarType::I8:
        return std::to_string(std::get<std::int64_t>(v.storage_));
      case VarType::UI1:
      case VarType::UI2:
      case VarType::UI4:
      case VarType::UI8:
        return std::to_string(std::get<std::uint64_t>(v.storage_));
      case VarType::R4:
        // R4 is stored widened to double; narrowing it back lets FloatText print the float's
        // shortest digits.
        return FloatText(static_cast<float>(std::get<double>(v.storage_)));
      case VarType::R8:
        return FloatText(std::get<double>(v.storage_));
      case VarType::Currency:
        return CurrencyText(std::get<Currency>(v.storage_));
      case VarType::Date:
        return DateText(std::get<DateTime>(v.storage_).days);
      case VarType::BStr:
        return std::get<std::string>(v.storage_);
      case VarType::ByteArray: {
        const auto& bytes = std::get<std::vector<std::uint8_t>>(v.storage_);
        // Each byte becomes one char, with no decoding.
        return std::string(bytes.begin(), bytes.end());
      }
      case VarType::Dispatch:
        return ToString(DefaultValue(v, VarType::BStr));
      default:
        ThrowMismatch(Describe(v), VarType::BStr);
    }
  }
};

// ---------------------------------------------------------------------------------------------

Currency Currency::FromDouble(double value) {
  // Rounded on the shortest decimal that reads back as `value`, so that 0.00015 becomes 0.0002
  // (half to even) just as the text "0.00015" does, instead of on its binary approximation.
  const auto overflow = [value] {
    return ComError(DISP_E_OVERFLOW, "Overflow: " + FloatText(value) + " does not fit VT_CY");
  };
  if (!std::isfinite(value)) throw overflow();
  char buffer[64];
  // to_chars without a format gives the shortest round-trip text, possibly in scientific form such
  // as "1e+20", which ParseNumber reads.
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  const auto parsed = ParseNumber(std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
  const auto scaled = parsed ? RoundScaled(*parsed, 4) : std::nullopt;
  // RoundScaled refuses more than 30 integer digits, and the int64 bounds catch the rest.
  if (!scaled || *scaled < std::numeric_limits<std::int64_t>::min() ||
      *scaled > std::numeric_limits<std::int64_t>::max()) {
    throw overflow();
  }
  return Currency{static_cast<std::int64_t>(*scaled)};
}

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
  // Invalid parts throw E_INVALIDARG with all seven values shown.
  if (!ValidParts(year, month, day, hour, minute, second, millisecond)) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month, day,
                  hour, minute, second, millisecond);
    throw ComError(E_INVALIDARG, std::string("invalid date or time: ") + buffer);
  }
  return DateTime{DaysOf(year, month, day, hour, minute, second, millisecond)};
}

DateTime DateTime::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  // Before 1970 the count is negative and so is its remainder, which is clamped to 0 below.
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  // A leap second (tm_sec 60) is held at 59, which ValidParts accepts.
  return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, std::min(local.tm_sec, 59), static_cast<int>(ms < 0 ? 0 : ms));
}

DateTime DateTime::FromUnixTime(std::int64_t seconds) {
  const auto t = static_cast<std::time_t>(seconds);
  std::tm local{};
  // localtime_r returns null for times it cannot convert.
  if (!localtime_r(&t, &local)) {
    throw ComError(DISP_E_OVERFLOW, "time " + std::to_string(seconds) + " cannot be shown");
  }
  // Whole seconds only: no millisecond is passed.
  return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, std::min(local.tm_sec, 59));
}

std::int64_t DateTime::ToUnixTime() const {
  // Milliseconds are dropped, and the parts are read as local time.
  const Parts p = ToParts();
  std::tm local{};
  local.tm_year = p.year - 1900;
  local.tm_mon = p.month - 1;
  local.tm_mday = p.day;
  local.tm_hour = p.hour;
  local.tm_min = p.minute;
  local.tm_sec = p.second;
  // -1 lets mktime decide whether daylight saving time applies.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

DateTime::Parts DateTime::ToParts() const {
  // Rounded to the millisecond, while DateText rounds to the second.
  return PartsOf(days, 1);
}

// ---------------------------------------------------------------------------------------------

Variant::Variant(bool value) : type_(VarType::Bool), storage_(std::int64_t{value ? -1 : 0}) {}
// Signed integers share int64 storage and unsigned ones uint64; type_ tells the widths apart.
Variant::Variant(std::int8_t value) : type_(VarType::I1), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint8_t value) : type_(VarType::UI1), storage_(std::uint64_t{value}) {}
Variant::Variant(std::int16_t value) : type_(VarType::I2), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint16_t value) : type_(VarType::UI2), storage_(std::uint64_t{value}) {}
Variant::Variant(std::int32_t value) : type_(VarType::I4), storage_(std::int64_t{value}) {}
Variant::Variant(std::uint32_t value) : type_(VarType::UI4), storage_(std::uint64_t{value}) {}
Variant::Variant(std::int64_t value) : type_(VarType::I8), storage_(value) {}
Variant::Variant(std::uint64_t value) : type_(VarType::UI8), storage_(value) {}
// Stored widened to double; type_ keeps it R4.
Variant::Variant(float value) : type_(VarType::R4), storage_(static_cast<double>(value)) {}
Variant::Variant(double value) : type_(VarType::R8), storage_(value) {}
Variant::Variant(Currency value) : type_(VarType::Currency), storage_(value) {}
Variant::Variant(DateTime value) : type_(VarType::Date), storage_(value) {}
Variant::Variant(ErrorCode value) : type_(VarType::Error), storage_(value) {}
Variant::Variant(std::string value) : type_(VarType::BStr), storage_(std::move(value)) {}
Variant::Variant(std::string_view value) : type_(VarType::BStr), storage_(std::string(value)) {}
// A null pointer gives an empty string.
Variant::Variant(const char* value)
    : type_(VarType::BStr), storage_(std::string(value ? value : "")) {}
Variant::Variant(std::vector<std::uint8_t> bytes)
    : type_(VarType::ByteArray), storage_(std::move(bytes)) {}
// Kept as ComPtr<IUnknown>, which takes its own reference.
Variant::Variant(ComPtr<IDispatch> dispatch)
    : type_(VarType::Dispatch), storage_(ComPtr<IUnknown>(dispatch)) {}

Variant Variant::Null() {
  return Variant(VarType::Null, std::monostate{});
}

bool Variant::isMissing() const {
  // An Error holding DISP_E_PARAMNOTFOUND marks an omitted optional argument.
  return type_ == VarType::Error && std::get<ErrorCode>(storage_).code == DISP_E_PARAMNOTFOUND;
}

bool Variant::isNumeric() const {
  // Date, text, Empty and Null do not count as numeric.
  switch (type_) {
    case VarType::Bool:
    case VarType::I1:
    case VarType::UI1:
    case VarType::I2:
    case VarType::UI2:
    case VarType::I4:
    case VarType::UI4:
    case VarType::I8:
    case VarType::UI8:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency:
      return true;
    default:
      return false;
  }
}

bool Variant::toBool() const {
  // Empty and Null are settled here, before VariantAccess sends other types through Double.
  if (type_ == VarType::Empty) return false;
  if (type_ == VarType::Null) ThrowNull(VarType::Bool);
  return VariantAccess::ToBool(*this);
}

std::int32_t Variant::toInt32() const {
  // Integer has already range-checked the value for I4, so the cast keeps it.
  return static_cast<std::int32_t>(VariantAccess::Integer(*this, VarType::I4));
}

std::int64_t Variant::toInt64() const {
  return static_cast<std::int64_t>(VariantAccess::Integer(*this, VarType::I8));
}

double Variant::toDouble() const {
  return VariantAccess::Double(*this, VarType::R8);
}

Currency Variant::toCurrency() const {
  // Empty gives zero currency here, and day 0 in toDate.
  if (type_ == VarType::Empty) return Currency{};
  if (type_ == VarType::Null) ThrowNull(VarType::Currency);
  return VariantAccess::ToCurrency(*this);
}

DateTime Variant::toDate() const {
  if (type_ == VarType::Empty) return DateTime{};
  if (type_ == VarType::Null) ThrowNull(VarType::Date);
  return VariantAccess::ToDate(*this);
}

std::string Variant::toString() const {
  return VariantAccess::ToString(*this);
}

std::vector<std::uint8_t> Variant::toBytes() const {
  switch (type_) {
    case VarType::Empty:
      return {};
    case VarType::Null:
      ThrowNull(VarType::ByteArray);
    case VarType::ByteArray:
      return std::get<std::vector<std::uint8_t>>(storage_);
    case VarType::BStr: {
      const auto& text = std::get<std::string>(storage_);
      return std::vector<std::uint8_t>(text.begin(), text.end());
    }
    default:
      ThrowMismatch(VariantAccess::Describe(*this), VarType::ByteArray);
  }
}

ComPtr<IDispatch> Variant::toDispatch() const {
  switch (type_) {
    case VarType::Empty:
      return nullptr;
    case VarType::Null:
      ThrowNull(VarType::Dispatch);
    case VarType::Dispatch: {
      // Stored as the IUnknown of the IDispatch it was made from.
      const auto& unknown = std::get<ComPtr<IUnknown>>(storage_);
      // ComPtr(T*) takes a new reference for the caller.
      return ComPtr<IDispatch>(static_cast<IDispatch*>(unknown.get()));
    }
    default:
      ThrowMismatch(VariantAccess::Describe(*this), VarType::Dispatch);
  }
}

ErrorCode Variant::toError() const {
  if (type_ == VarType::Error) return std::get<ErrorCode>(storage_);
  if (type_ == VarType::Null) ThrowNull(VarType::Error);
  ThrowMismatch(VariantAccess::Describe(*this), VarType::Error);
}

std::string Variant::toStringOr(std::string_view fallback) const {
  // Null and Empty give the fallback instead of an empty string or an exception.
  if (type_ == VarType::Null || type_ == VarType::Empty) return std::string(fallback);
  return toString();
}

Variant Variant::changeType(VarType target) const {
  // Same type: a copy, with no conversion or check.
  if (target == type_) return *this;
  if (const auto range = IntegerRange(target)) {
    // In range for the target, so stored as the constructor of that type stores it.
    const Wide value = VariantAccess::Integer(*this, target);
    if (range->isSigned) return Variant(target, static_cast<std::int64_t>(value));
    return Variant(target, static_cast<std::uint64_t>(value));
  }
  switch (target) {
    case VarType::Empty:
      return Variant();
    case VarType::Null:
      // Only Empty converts to Null.
      if (type_ == VarType::Empty) return Null();
      ThrowMismatch(VariantAccess::Describe(*this), target);
    case VarType::Bool:
      return Variant(toBool());
    case VarType::R4: {
      const double d = VariantAccess::Double(*this, target);
      // Finite values beyond the float range overflow; infinity and NaN are kept.
      if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) {
        ThrowOverflow(FloatText(d), target);
      }
      return Variant(static_cast<float>(d));
    }
    case VarType::R8:
      return Variant(toDouble());
    case VarType::Currency:
      return Variant(toCurrency());
    case VarType::Date:
      return Variant(toDate());
    case VarType::BStr:
      return Variant(toString());
    case VarType::ByteArray:
      return Variant(toBytes());
    case VarType::Dispatch:
      return Variant(toDispatch());
    case VarType::Error:
      return Variant(toError());
    default:
      ThrowMismatch(VariantAccess::Describe(*this), target);
  }
}

bool operator==(const Variant& a, const Variant& b) {
  // The types must match too: I4 5 and I8 5 differ, as do R4 and R8 holding the same double.
  return a.type_ == b.type_ && a.storage_ == b.storage_;
}

std::string VarTypeName(VarType type) {
  switch (type) {
    case VarType::Empty:
      return "VT_EMPTY";
    case VarType::Null:
      return "VT_NULL";
    case VarType::I2:
      return "VT_I2";
    case VarType::I4:
      return "VT_I4";
    case VarType::R4:
      return "VT_R4";
    case VarType::R8:
      return "VT_R8";
    case VarType::Currency:
      return "VT_CY";
    case VarType::Date:
      return "VT_DATE";
    case VarType::BStr:
      return "VT_BSTR";
    case VarType::Dispatch:
      return "VT_DISPATCH";
    case VarType::Error:
      return "VT_ERROR";
    case VarType::Bool:
      return "VT_BOOL";
    case VarType::I1:
      return "VT_I1";
    case VarType::UI1:
      return "VT_UI1";
    case VarType::UI2:
      return "VT_UI2";
    case VarType::UI4:
      return "VT_UI4";
    case VarType::I8:
      return "VT_I8";
    case VarType::UI8:
      return "VT_UI8";
    case VarType::ByteArray:
      return "VT_ARRAY|VT_UI1";
  }
  // Types without a name are shown by number.
  return "VT_" + std::to_string(static_cast<unsigned>(type));
}

}  // namespace com
