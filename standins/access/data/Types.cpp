/*
 * Converts values between the host's variants, the field types named by the dao constants, and
 * SQLite storage. ToStored checks a variant and turns it into a Stored value for the field's type;
 * Bind passes that to a prepared statement, and FromColumn reads a column back into a variant of
 * the field's type. ColumnDecl writes the field type into SQLite's declared column type and
 * TypeFromDecl reads it back, so column types survive in the schema. Dates are day counts from
 * 1899-12-30 with the time as a fraction, built and read by the calendar helpers and by ParseDate.
 */
#include "standins/access/data/Types.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "addin/host/Dao.h"
#include "addin/host/HostError.h"

namespace standin::types {

using namespace host::dao;

namespace {

[[noreturn]] void ConversionError(const std::string& what) {
  throw host::HostError(
      host::errors::kDataTypeConversion,
      "Data type conversion error" + (what.empty() ? "" : " (" + what + ")") + ".");
}

[[noreturn]] void NotExact(const std::string& value, const char* kind, const std::string& what) {
  throw host::HostError(host::errors::kDataTypeConversion,
                        "Data type conversion error: " + value + " cannot be kept exactly in the " +
                            kind + " field" + (what.empty() ? "" : " " + what) + ".");
}

// A decimal number in text as sign, significant digits and the power of ten of the last one
// ("-12.50" is -, "125", -1; "1e+20" is +, "1", 20); nothing when it is no plain number.
struct DecimalDigits {
  bool negative = false;
  std::string digits;
  long exponent = 0;
  friend bool operator==(const DecimalDigits&, const DecimalDigits&) = default;
};

// Reads a sign, digits with at most one point, then an optional exponent that must run to the end
// of the text; any other character after the digits gives nothing. Leading zeros are dropped and
// trailing zeros move into the exponent. So "1.50", "15e-1" and "0015E-1" all give +, "15", -1 and
// compare equal. All zeros give the default value, so "-0.00" equals "0".
std::optional<DecimalDigits> ReadDecimal(std::string_view text) {
  DecimalDigits d;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) d.negative = text[i++] == '-';
  bool point = false, any = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      d.digits += c;
      if (point) --d.exponent;
    } else {
      break;
    }
  }
  if (!any) return std::nullopt;
  if (i < text.size()) {
    if (text[i] != 'e' && text[i] != 'E') return std::nullopt;
    long e = 0;
    std::string_view rest = text.substr(i + 1);
    if (!rest.empty() && rest.front() == '+') rest.remove_prefix(1);
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), e);
    if (error != std::errc() || end != rest.data() + rest.size()) return std::nullopt;
    d.exponent += e;
  }
  const auto first = d.digits.find_first_not_of('0');
  if (first == std::string::npos) return DecimalDigits{};  // zero, whatever its sign
  d.digits.erase(0, first);
  while (d.digits.back() == '0') {
    d.digits.pop_back();
    ++d.exponent;
  }
  return d;
}

std::string_view TrimView(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

std::string Trim(std::string_view text) {
  return std::string(TrimView(text));
}

// The value of `count` decimal digits at `p`, or -1 when one of them is not a digit.
int Digits(const char* p, int count) {
  int value = 0;
  for (int i = 0; i < count; ++i) {
    if (p[i] < '0' || p[i] > '9') return -1;
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// Counts days from 1970-01-01 in the proleptic Gregorian calendar. March is taken as the first
// month, so a leap day falls at the end of a year, and years are grouped into 400-year eras of
// 146097 days. Trace for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
// 146097 + 135080 - 719468 is 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverts DaysFromCivil for any day count, negative ones included. CheckedDate uses the round trip
// to catch days past a month's end.
void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// 1899-12-30 as days since the Unix epoch.
constexpr std::int64_t kOleEpoch = -25569;

// Case and surrounding space are ignored: " Yes " gives true, "off" gives false and "1" gives
// nothing.
std::optional<bool> ParseBoolWord(std::string_view text) {
  const std::string t = ToLower(Trim(text));
  if (t == "true" || t == "yes" || t == "on") return true;
  if (t == "false" || t == "no" || t == "off") return false;
  return std::nullopt;
}

double NumberOf(const com::Variant& value, const std::string& what) {
  switch (value.type()) {
    case com::VarType::Empty:
      return 0.0;
    case com::VarType::Bool:
      return value.toBool() ? -1.0 : 0.0;
    case com::VarType::BStr: {
      const std::string text = value.toString();
      if (auto n = ParseNumber(text)) return *n;
      if (auto b = ParseBoolWord(text)) return *b ? -1.0 : 0.0;
      if (auto d = ParseDate(text)) return *d;
      ConversionError(what);
    }
    case com::VarType::Date:
      return value.toDate().days;
    case com::VarType::ByteArray:
      ConversionError(what);
    default:
      try {
        return value.toDouble();
      } catch (const std::exception&) {
        ConversionError(what);
      }
  }
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "héllo" is 6 bytes but 5
// characters. It does not check that the text is valid UTF-8.
std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

// Relies on dbBoolean to dbMemo and dbGUID to dbTimeStamp being unbroken runs of numbers.
bool IsKnownType(int type) {
  return (type >= dbBoolean && type <= dbMemo) || (type >= dbGUID && type <= dbTimeStamp) ||
         type == dbAttachment;
}

// Byte sizes for a new field: text and binary types default to 255, and 0 stands for memo, long
// binary and any type not listed.
int DefaultSize(int type) {
  switch (type) {
    case dbBoolean:
    case dbByte:
      return 1;
    case dbInteger:
      return 2;
    case dbLong:
    case dbSingle:
    case dbAttachment:
      return 4;
    case dbCurrency:
    case dbDouble:
    case dbDate:
    case dbBigInt:
    case dbNumeric:
    case dbFloat:
    case dbTime:
    case dbTimeStamp:
      return 8;
    case dbGUID:
    case dbDecimal:
      return 16;
    case dbText:
    case dbBinary:
    case dbVarBinary:
    case dbChar:
      return 255;
    default:
      return 0;  // memo, long binary
  }
}

bool HasVariableSize(int type) {
  return type == dbText || type == dbBinary || type == dbVarBinary || type == dbChar;
}
bool IsTextType(int type) {
  return type == dbText || type == dbMemo || type == dbChar;
}
bool IsBinaryType(int type) {
  return type == dbBinary || type == dbLongBinary || type == dbVarBinary || type == dbAttachment;
}

// The declared type is "DAO<number>_" followed by a word that SQLite's affinity rules read. INT
// gives integer affinity, REAL gives real, TEXT gives text, and BLOB keeps values as given. None
// of these words contains another's key, so the number prefix never changes the affinity. GUIDs
// are kept as text.
std::string ColumnDecl(int type) {
  const std::string n = "DAO" + std::to_string(type) + "_";
  switch (type) {
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbBigInt:
      return n + "INT";
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbDate:
    case dbNumeric:
    case dbDecimal:
    case dbFloat:
    case dbTime:
    case dbTimeStamp:
      return n + "REAL";
    case dbText:
    case dbMemo:
    case dbChar:
    case dbGUID:
      return n + "TEXT";
    default:
      return n + "BLOB";
  }
}

// A "DAO" prefix yields the number after it, so "DAO4_INT" gives 4. The byte comparison stops at
// the first mismatch, so a shorter decl is never read past its end. A column declared INTEGER is
// taken as dbLong. Any other declaration is judged by the storage class of the value at hand, with
// text as the default.
int TypeFromDecl(const char* decl, int storageClass) {
  if (decl && decl[0] == 'D' && decl[1] == 'A' && decl[2] == 'O') return std::atoi(decl + 3);
  if (decl && EqualsNoCase(decl, "INTEGER")) return dbLong;
  switch (storageClass) {
    case SQLITE_INTEGER:
      return dbLong;
    case SQLITE_FLOAT:
      return dbDouble;
    case SQLITE_BLOB:
      return dbLongBinary;
    default:
      return dbText;
  }
}

// Jet SQL names of the types; any other type comes out as "type <number>".
std::string JetTypeName(int type) {
  switch (type) {
    case dbBoolean:
      return "BIT";
    case dbByte:
      return "BYTE";
    case dbInteger:
      return "SHORT";
    case dbLong:
      return "LONG";
    case dbCurrency:
      return "CURRENCY";
    case dbSingle:
      return "SINGLE";
    case dbDouble:
      return "DOUBLE";
    case dbDate:
      return "DATETIME";
    case dbBinary:
      return "BINARY";
    case dbText:
      return "TEXT";
    case dbLongBinary:
      return "LONGBINARY";
    case dbMemo:
      return "MEMO";
    case dbGUID:
      return "UNIQUEIDENTIFIER";
    default:
      return "type " + std::to_string(type);
  }
}

// Accepts "&H" hex, read by strtoll in base 16, so "&H1F" is 31. Otherwise it takes a plain
// decimal such as " -12.5e3 " (-12500), with no thousands separators or trailing text. "1.2.3",
// "1e" and "." give nothing.
std::optional<double> ParseNumber(std::string_view input) {
  const std::string_view text = TrimView(input);
  if (text.empty()) return std::nullopt;
  if (text.size() > 2 && text[0] == '&' && (text[1] == 'H' || text[1] == 'h')) {
    const std::string hex(text);
    char* end = nullptr;
    const long long v = std::strtoll(hex.c_str() + 2, &end, 16);
    if (*end == '\0') return static_cast<double>(v);
    return std::nullopt;
  }
  // Digits with an optional sign, one decimal point and an exponent; nothing else.
  std::size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  bool digits = false, point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j >= text.size() || !std::isdigit(static_cast<unsigned char>(text[j]))) return std::nullopt;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    i = j;
  }
  if (i != text.size()) return std::nullopt;
  // The checked text converts without a copy; values beyond a double's range take strtod's
  // answer (infinity or zero), which from_chars does not give.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  double value = 0;
  const auto [end, fault] = std::from_chars(first, text.data() + text.size(), value);
  if (fault == std::errc() && end == text.data() + text.size()) return value;
  return std::strtod(std::string(text).c_str(), nullptr);
}

// Example: 1900-01-01 12:00 is 2 days after the epoch and gives 2.5, while 1899-12-29 06:00 gives
// -1.25, not -0.75.
double DaysFromParts(int year, int month, int day, int hour, int minute, double second) {
  const double date = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kOleEpoch);
  const double time = (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  // Automation dates before 1899-12-30 keep the time as a positive fraction after the minus.
  return date >= 0 ? date + time : date - time;
}

namespace {

// A date with its month-day check: nullopt for a day past the month's end (31.02.).
std::optional<double> CheckedDate(int year, int month, int day, int h, int mi, double s) {
  // 31 February 2023 normalizes to 3 March, so the month changes and the date is refused.
  int y2, m2, d2;
  CivilFromDays(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)), y2,
                m2, d2);
  if (m2 != month) return std::nullopt;
  return DaysFromParts(year, month, day, h, mi, s);
}

}  // namespace

std::optional<double> ParseDate(std::string_view input) {
  const std::string_view trimmed = TrimView(input);
  if (trimmed.empty()) return std::nullopt;
  // The form dates are written in, "yyyy-mm-dd" or "yyyy-mm-dd hh:nn:ss", read directly; the
  // general reading below gives the same answer for it.
  if (trimmed.size() == 10 || trimmed.size() == 19) {
    // Digits returns -1 for a non-digit, so any malformed field sends the text to the general
    // reading. Once the shape matches, though, "2024-13-01" or "2024-02-30" is refused right
    // there.
    const char* t = trimmed.data();
    const int year = Digits(t, 4), month = Digits(t + 5, 2), day = Digits(t + 8, 2);
    const bool time = trimmed.size() == 19;
    const int hour = time ? Digits(t + 11, 2) : 0, minute = time ? Digits(t + 14, 2) : 0,
              second = time ? Digits(t + 17, 2) : 0;
    if (year >= 100 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0 &&
        t[4] == '-' && t[7] == '-' && (!time || (t[10] == ' ' && t[13] == ':' && t[16] == ':'))) {
      if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
      if (hour >= 24 || minute >= 60 || second >= 60) return std::nullopt;
      return CheckedDate(year, month, day, hour, minute, second);
    }
  }
  const std::string text(trimmed);
  int a = 0, b = 0, c = 0, h = 0, mi = 0, n = 0;
  double s = 0;
  char sep1 = 0, sep2 = 0;
  std::string rest;
  const char* p = text.c_str();
  int consumed = 0;
  // Reads what follows the date after any spaces or a 'T': nothing, or "h:mm" with optional ":ss"
  // (seconds may have a fraction) and an optional am or pm in any case. 12 am becomes hour 0 and 1
  // pm becomes 13; any other trailing word refuses the text. h, mi and s start at 0, so a date
  // without a time is midnight.
  auto parseTime = [&](const char* t) -> bool {
    while (*t == ' ' || *t == 'T') ++t;
    if (*t == '\0') return true;
    int used = 0;
    if (std::sscanf(t, "%d:%d%n", &h, &mi, &used) < 2) return false;
    t += used;
    if (*t == ':') {
      if (std::sscanf(t + 1, "%lf%n", &s, &used) < 1) return false;
      t += 1 + used;
    }
    while (*t == ' ') ++t;
    const std::string ampm = ToLower(t);
    if (ampm == "pm" && h < 12)
      h += 12;
    else if (ampm == "am" && h == 12)
      h = 0;
    else if (!ampm.empty() && ampm != "am" && ampm != "pm")
      return false;
    return h < 24 && mi < 60 && s < 60;
  };
  // %n records how far the three numbers reached. Both separators must be the same one of '-', '/'
  // or '.', so "2024-03/04" is no date.
  if (std::sscanf(p, "%d%c%d%c%d%n", &a, &sep1, &b, &sep2, &c, &consumed) == 5 && sep1 == sep2 &&
      (sep1 == '-' || sep1 == '/' || sep1 == '.')) {
    int year, month, day;
    // A first number above 31 can only be a year, so "2024/3/4" is 4 March. "3/4/2024" is also 4
    // March, read as month/day/year, while "3.4.2024" is 3 April.
    if (sep1 == '-' || a > 31) {
      year = a, month = b, day = c;  // ISO order
    } else if (sep1 == '/') {
      month = a, day = b, year = c;  // the host's US order
    } else {
      day = a, month = b, year = c;  // d.m.yyyy
    }
    // Two-digit years below 30 land in the 2000s and the rest in the 1900s: "1.2.29" is 2029 and
    // "1.2.30" is 1930.
    if (year < 100) year += year < 30 ? 2000 : 1900;
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (!parseTime(p + consumed)) return std::nullopt;
    return CheckedDate(year, month, day, h, mi, s);
  }
  // A time alone gives only the fraction of a day, day 0 being 1899-12-30: "14:30" is 52200 /
  // 86400, about 0.6042.
  if (std::sscanf(p, "%d:%d", &h, &mi) == 2) {
    if (!parseTime(p)) return std::nullopt;
    return (h * 3600.0 + mi * 60.0 + s) / 86400.0;
  }
  (void)n;
  (void)rest;
  return std::nullopt;
}

// Local wall-clock time in whole seconds; localtime_r writes into the local struct rather than a
// shared one.
double NowDays() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return DaysFromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                       local.tm_min, local.tm_sec);
}

// Splits the serial the way DaysFromParts builds it: -1.25 gives whole -1 and fraction 0.25, that
// is 1899-12-29 06:00:00. A fraction that rounds to 86400 seconds is held at 23:59:59 so the date
// does not move. A time that rounds to 0 seconds prints the date alone, which ParseDate's fast
// path reads back.
std::string FormatDate(double days) {
  const double whole = std::floor(std::fabs(days)) * (days < 0 ? -1 : 1);
  const double frac = std::fabs(days - whole);
  int y, m, d;
  CivilFromDays(static_cast<std::int64_t>(whole) + kOleEpoch, y, m, d);
  long secs = std::lround(frac * 86400.0);
  if (secs >= 86400) secs = 86399;
  char buffer[40];
  if (secs == 0) {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", y, m, d);
  } else {
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02ld:%02ld:%02ld", y, m, d, secs / 3600,
                  (secs / 60) % 60, secs % 60);
  }
  return buffer;
}

// Gives the amount in ten-thousandths, or nothing for NaN, infinity or values past the limit.
// 1.23456 splits into 1 and 0.23456, whose 2345.6 rounds to 2346, giving 12346; -1.5 gives -10000
// plus -5000, or -15000. The overflow builtins catch any product or sum that still leaves the
// 64-bit range.
std::optional<std::int64_t> RealToCurrency(double real) {
  constexpr double kLimit = 922337203685477.5808;
  if (!std::isfinite(real) || real > kLimit || real < -kLimit) return std::nullopt;
  // The whole part and the fraction of a double are exact; only the fraction is rounded.
  const double whole = std::trunc(real);
  const std::int64_t fraction = std::llround((real - whole) * 10000.0);
  std::int64_t scaled = 0;
  if (__builtin_mul_overflow(static_cast<std::int64_t>(whole), std::int64_t{10000}, &scaled) ||
      __builtin_add_overflow(scaled, fraction, &scaled)) {
    return std::nullopt;
  }
  return scaled;
}

// Builds the double from the whole and fractional parts and accepts it only if RealToCurrency
// returns the same scaled value. 12346 gives 1.2346, while an amount whose ten-thousandths a
// double cannot hold gives nothing.
std::optional<double> CurrencyToReal(std::int64_t scaled) {
  const double real =
      static_cast<double>(scaled / 10000) + static_cast<double>(scaled % 10000) / 10000.0;
  if (RealToCurrency(real) != scaled) return std::nullopt;
  return real;
}

// Null or Empty returns out as default-constructed, with nothing converted; what names the field
// in messages.
Stored ToStored(const com::Variant& value, int type, int size, const std::string& what) {
  Stored out;
  if (value.isNull() || value.isEmpty()) return out;
  switch (type) {
    // Text tries a yes/no word before a number, so "No" is false and "2" is true. The field stores
    // -1 for true and 0 for false.
    case dbBoolean: {
      bool b;
      if (value.type() == com::VarType::BStr) {
        const std::string text = value.toString();
        if (auto w = ParseBoolWord(text)) {
          b = *w;
        } else if (auto n = ParseNumber(text)) {
          b = *n != 0.0;
        } else {
          ConversionError(what);
        }
      } else {
        b = NumberOf(value, what) != 0.0;
      }
      out.kind = Stored::Kind::Int;
      out.i = b ? -1 : 0;
      return out;
    }
    case dbByte:
    case dbInteger:
    case dbLong:
    case dbBigInt: {
      const double n = NumberOf(value, what);
      // Whole-number fields round half to even, as the host's conversions do.
      const double r = std::nearbyint(n);
      // Bounds are those of each integer width, with ±9.2e18 for big integers. The negated test
      // also refuses NaN. Example: 255.5 rounds to 256 and is out of range for a byte, while 2.5
      // rounds to 2.
      const double lo = type == dbByte      ? 0
                        : type == dbInteger ? -32768.0
                        : type == dbLong    ? -2147483648.0
                                            : -9.2e18;
      const double hi = type == dbByte      ? 255
                        : type == dbInteger ? 32767.0
                        : type == dbLong    ? 2147483647.0
                                            : 9.2e18;
      if (!(r >= lo && r <= hi)) {
        throw host::HostError(host::errors::kDataTypeConversion,
                              "Data type conversion error: " + value.toStringOr("") +
                                  " is out of range" + (what.empty() ? "" : " for " + what) + ".");
      }
      // 64-bit integer variants keep their own value, which the double r could have rounded (2^53
      // + 1, for example).
      if (value.type() == com::VarType::I8 || value.type() == com::VarType::UI8) {
        out.i = value.toInt64();
      } else {
        out.i = static_cast<std::int64_t>(r);
      }
      out.kind = Stored::Kind::Int;
      return out;
    }
    case dbCurrency: {
      com::Currency amount;
      try {
        // Text and currency variants go through toCurrency, other kinds through their number. A
        // HostError passes on unchanged, and only text gets a second try as a number.
        amount = value.type() == com::VarType::BStr || value.type() == com::VarType::Currency
                     ? value.toCurrency()
                     : com::Currency::FromDouble(NumberOf(value, what));
      } catch (const host::HostError&) {
        throw;
      } catch (const std::exception&) {
        // Text the currency reader does not take (a date, "Yes") goes the way of a number.
        if (value.type() != com::VarType::BStr) ConversionError(what);
        try {
          amount = com::Currency::FromDouble(NumberOf(value, what));
        } catch (const host::HostError&) {
          throw;
        } catch (const std::exception&) {
          ConversionError(what);
        }
      }
      // The field stores a double, so an amount whose ten-thousandths the double cannot hold
      // exactly is refused rather than changed.
      const auto real = CurrencyToReal(amount.scaled);
      if (!real) NotExact(value.toStringOr(""), "currency", what);
      out.kind = Stored::Kind::Real;
      out.d = *real;
      return out;
    }
    case dbNumeric:
    case dbDecimal: {
      out.kind = Stored::Kind::Real;
      // A currency value is converted exactly or refused, as in the currency field.
      if (value.type() == com::VarType::Currency) {
        const auto real = CurrencyToReal(value.toCurrency().scaled);
        if (!real) NotExact(value.toString(), "decimal", what);
        out.d = *real;
        return out;
      }
      out.d = NumberOf(value, what);
      // A number in text keeps all its digits, or is refused.
      if (value.type() == com::VarType::BStr) {
        // to_chars without a precision writes the shortest text that reads back to the same
        // double. So "0.1" matches, but a twenty-digit fraction such as 0.12345678901234567891
        // differs from its double's text and is refused. Text that is no plain decimal, such as a
        // date, skips this check.
        const auto written = ReadDecimal(TrimView(value.toString()));
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, out.d).ptr;
        if (written && written != ReadDecimal(std::string_view(buffer, end - buffer)))
          NotExact(value.toString(), "decimal", what);
      }
      return out;
    }
    case dbSingle:
    case dbDouble:
    case dbFloat: {
      out.kind = Stored::Kind::Real;
      out.d = NumberOf(value, what);
      // Rounding through float stores what a single field can hold: 0.1 is kept as
      // 0.100000001490116...
      if (type == dbSingle) out.d = static_cast<double>(static_cast<float>(out.d));
      return out;
    }
    case dbDate:
    case dbTime:
    case dbTimeStamp: {
      out.kind = Stored::Kind::Real;
      // Text is read as a date before a number: "1/2/2024" is a date, and "45000" is no date, so
      // it becomes day 45000.
      if (value.type() == com::VarType::BStr) {
        const std::string text = value.toString();
        if (auto d = ParseDate(text)) {
          out.d = *d;
        } else if (auto n = ParseNumber(text)) {
          out.d = *n;
        } else {
          ConversionError(what);
        }
      } else {
        out.d = NumberOf(value, what);
      }
      return out;
    }
    case dbText:
    case dbMemo:
    case dbChar:
    case dbGUID: {
      if (value.type() == com::VarType::ByteArray) ConversionError(what);
      out.kind = Stored::Kind::Text;
      // A date is written in ParseDate's own form, "yyyy-mm-dd" plus the time when there is one.
      if (value.type() == com::VarType::Date) {
        out.s = FormatDate(value.toDate().days);
      } else {
        out.s = value.toString();
      }
      // A bare 36-character GUID gets braces. The braced form must have hyphens at positions 9,
      // 14, 19 and 24 and hex digits at every other inner position, and it is stored with its
      // braces.
      if (type == dbGUID) {
        std::string g = out.s;
        if (g.size() == 36) g = "{" + g + "}";
        bool ok = g.size() == 38 && g.front() == '{' && g.back() == '}';
        for (std::size_t i = 1; ok && i < 37; ++i) {
          ok = (i == 9 || i == 14 || i == 19 || i == 24)
                   ? g[i] == '-'
                   : std::isxdigit(static_cast<unsigned char>(g[i])) != 0;
        }
        if (!ok) ConversionError(what);
        out.s = g;
      } else if (type != dbMemo && size > 0 && Utf8Length(out.s) > static_cast<std::size_t>(size)) {
        throw host::HostError(host::errors::kFieldTooSmall,
                              "The field is too small to accept the amount of data you attempted "
                              "to add" +
                                  (what.empty() ? "" : " (" + what + ")") +
                                  ". Try inserting or pasting less data.");
      }
      return out;
    }
    default: {
      out.kind = Stored::Kind::Blob;
      // Values that are not byte arrays are stored as the bytes of their text. Only binary and
      // varbinary fields enforce a size.
      if (value.type() == com::VarType::ByteArray) {
        out.b = value.toBytes();
      } else {
        const std::string text = value.toString();
        out.b.assign(text.begin(), text.end());
      }
      if ((type == dbBinary || type == dbVarBinary) && size > 0 &&
          out.b.size() > static_cast<std::size_t>(size)) {
        throw host::HostError(host::errors::kFieldTooSmall,
                              "The field is too small to accept the amount of data you attempted "
                              "to add" +
                                  (what.empty() ? "" : " (" + what + ")") + ".");
      }
      return out;
    }
  }
}

// With copy false, SQLite keeps pointers into value.s or value.b, so the Stored value must outlive
// the statement's use of them. With copy true, SQLite copies the bytes.
void Bind(sqlite3_stmt* stmt, int index, const Stored& value, bool copy) {
  const sqlite3_destructor_type keep = copy ? SQLITE_TRANSIENT : SQLITE_STATIC;
  switch (value.kind) {
    case Stored::Kind::Null:
      sqlite3_bind_null(stmt, index);
      break;
    case Stored::Kind::Int:
      sqlite3_bind_int64(stmt, index, value.i);
      break;
    case Stored::Kind::Real:
      sqlite3_bind_double(stmt, index, value.d);
      break;
    case Stored::Kind::Text:
      sqlite3_bind_text(stmt, index, value.s.data(), static_cast<int>(value.s.size()), keep);
      break;
    case Stored::Kind::Blob:
      sqlite3_bind_blob(stmt, index, value.b.data(), static_cast<int>(value.b.size()), keep);
      break;
  }
}

// A NULL in any column reads as Null. Otherwise the field type decides where it is listed. For
// other types, and for a dbLong, date or time column holding another storage class, the second
// switch reads by storage class.
com::Variant FromColumn(sqlite3_stmt* stmt, int column, int type) {
  const int storage = sqlite3_column_type(stmt, column);
  if (storage == SQLITE_NULL) return com::Variant::Null();
  switch (type) {
    case dbBoolean:
      // Any nonzero value is true, -1 included.
      return com::Variant(sqlite3_column_int64(stmt, column) != 0);
    case dbByte:
      return com::Variant(static_cast<std::uint8_t>(sqlite3_column_int(stmt, column)));
    case dbInteger:
      return com::Variant(static_cast<std::int16_t>(sqlite3_column_int(stmt, column)));
    case dbLong:
      // Values that fit in 32 bits come back as a 32-bit integer; larger ones, which SQL can
      // write, come back as 64-bit.
      if (storage == SQLITE_INTEGER) {
        const auto v = sqlite3_column_int64(stmt, column);
        if (v >= INT32_MIN && v <= INT32_MAX) return com::Variant(static_cast<std::int32_t>(v));
        return com::Variant(static_cast<std::int64_t>(v));
      }
      break;
    case dbBigInt:
      return com::Variant(static_cast<std::int64_t>(sqlite3_column_int64(stmt, column)));
    case dbCurrency: {
      // A value SQL wrote beyond the currency range reads as the number it is.
      const double real = sqlite3_column_double(stmt, column);
      if (const auto scaled = RealToCurrency(real)) return com::Variant(com::Currency{*scaled});
      return com::Variant(real);
    }
    case dbSingle:
      return com::Variant(static_cast<float>(sqlite3_column_double(stmt, column)));
    case dbDouble:
    case dbNumeric:
    case dbDecimal:
    case dbFloat:
      return com::Variant(sqlite3_column_double(stmt, column));
    case dbDate:
    case dbTime:
    case dbTimeStamp:
      // Text in a date column is not parsed here; it falls through and reads as the text itself.
      if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT) {
        return com::Variant(com::DateTime{sqlite3_column_double(stmt, column)});
      }
      break;
    default:
      break;
  }
  switch (storage) {
    case SQLITE_INTEGER: {
      const auto v = sqlite3_column_int64(stmt, column);
      if (v >= INT32_MIN && v <= INT32_MAX) return com::Variant(static_cast<std::int32_t>(v));
      return com::Variant(static_cast<std::int64_t>(v));
    }
    case SQLITE_FLOAT:
      return com::Variant(sqlite3_column_double(stmt, column));
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt, column));
      const int size = sqlite3_column_bytes(stmt, column);
      return com::Variant(std::vector<std::uint8_t>(data, data + size));
    }
    // The byte count is taken after the text pointer, so embedded zero bytes stay in the string.
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return com::Variant(
          std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))));
    }
  }
}

}  // namespace standin::types
