#pragma once
// The automation value: what properties, fields and dispatch arguments carry.
//
// Text is UTF-8. Conversions follow the automation rules that DAO and VBA use:
// to text, Booleans give "True"/"False" and whole numbers their decimal digits;
// from text, numbers (with an optional sign, decimal point and exponent, or
// &H hex), the Boolean words "True"/"False" (any case) and dates are accepted.
// A value that cannot be converted throws ComError(DISP_E_TYPEMISMATCH); one
// that does not fit the target throws ComError(DISP_E_OVERFLOW).
//
// In detail:
// - To text: doubles and singles in the shortest form that reads back to the
//   same value, with "." and, outside 1E-5 .. 1E15, an exponent ("1.5E+20");
//   currency with up to four decimals; dates as "yyyy-mm-dd hh:nn:ss", the date
//   alone at midnight and the time alone on day 0. Leading/trailing blanks,
//   "&H"/"&O" numbers, "True"/"False" and dates "yyyy-mm-dd[ hh:nn[:ss]]" or
//   "m/d/yyyy [h:nn[:ss] [AM|PM]]" (optionally in #...#) are read back.
// - To whole numbers, fractions round half to even (2.5 -> 2) and every width
//   is range checked. "&H"/"&O" text is a bit pattern of the target's width:
//   "&HFFFF" is -1 as VT_I2 and 65535 as VT_I4.
// - True is -1 as a number; any non-zero number is True.
// - A byte array and text convert into each other byte for byte (UTF-8).
// - A dispatch value converts through its default member (DISPID_VALUE).
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace com {

class IDispatch;

// The automation type codes (VARTYPE).
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Currency = 6,
  Date = 7,
  BStr = 8,
  Dispatch = 9,
  Error = 10,
  Bool = 11,
  I1 = 16,
  UI1 = 17,
  UI2 = 18,
  UI4 = 19,
  I8 = 20,
  UI8 = 21,
  ByteArray = 0x2011,  // VT_ARRAY | VT_UI1
};

// Fixed-point money: the value times 10,000.
struct Currency {
  std::int64_t scaled = 0;
  static Currency FromDouble(double value);
  double ToDouble() const { return static_cast<double>(scaled) / 10000.0; }
  friend auto operator<=>(const Currency&, const Currency&) = default;
};

// A point in time as the automation date: days since 1899-12-30, the fraction is the time of day.
struct DateTime {
  double days = 0.0;

  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int millisecond = 0);
  // Local wall-clock time now.
  static DateTime Now();
  // Seconds since the Unix epoch, taken as local time (as file times are shown).
  static DateTime FromUnixTime(std::int64_t seconds);
  std::int64_t ToUnixTime() const;

  struct Parts {
    int year, month, day, hour, minute, second, millisecond, dayOfWeek;  // dayOfWeek: 1 = Sunday
  };
  Parts ToParts() const;

  friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

// A dispatch error value (VT_ERROR), e.g. the "missing argument" marker DISP_E_PARAMNOTFOUND.
struct ErrorCode {
  HRESULT code = DISP_E_PARAMNOTFOUND;
  friend bool operator==(const ErrorCode&, const ErrorCode&) = default;
};

class Variant {
 public:
  Variant() = default;  // Empty
  Variant(bool value);
  Variant(std::int8_t value);
  Variant(std::uint8_t value);
  Variant(std::int16_t value);
  Variant(std::uint16_t value);
  Variant(std::int32_t value);
  Variant(std::uint32_t value);
  Variant(std::int64_t value);
  Variant(std::uint64_t value);
  // `long long` where it is not std::int64_t (as here, where that is `long`): SQLite's integers.
  template <
      class T,
      std::enable_if_t<(std::is_same_v<T, long long> ||
                        std::is_same_v<T, unsigned long long>)&&!std::is_same_v<T, std::int64_t> &&
                           !std::is_same_v<T, std::uint64_t>,
                       int> = 0>
  Variant(T value)
      : Variant(static_cast<std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>>(
            value)) {}
  Variant(float value);
  Variant(double value);
  Variant(Currency value);
  Variant(DateTime value);
  Variant(ErrorCode value);
  Variant(std::string value);
  Variant(std::string_view value);
  Variant(const char* value);
  Variant(std::vector<std::uint8_t> bytes);
  Variant(ComPtr<IDispatch> dispatch);  // needs platform/com/Dispatch.h at the call site

  static Variant Null();
  // The marker of an omitted optional argument.
  static Variant Missing() { return Variant(ErrorCode{DISP_E_PARAMNOTFOUND}); }

  VarType type() const { return type_; }
  bool isEmpty() const { return type_ == VarType::Empty; }
  bool isNull() const { return type_ == VarType::Null; }
  bool isMissing() const;
  bool isNumeric() const;  // integers, single, double, currency, Boolean
  bool isText() const { return type_ == VarType::BStr; }

  // Conversions; Empty converts to 0, False or "", Null throws (as VBA's "Invalid use of Null").
  bool toBool() const;
  std::int32_t toInt32() const;
  std::int64_t toInt64() const;
  double toDouble() const;
  Currency toCurrency() const;
  DateTime toDate() const;
  std::string toString() const;
  std::vector<std::uint8_t> toBytes() const;
  ComPtr<IDispatch> toDispatch() const;  // nullptr for Empty
  ErrorCode toError() const;

  // As toString, but Null and Empty give `fallback` instead of throwing.
  std::string toStringOr(std::string_view fallback) const;

  // The value as another type, by the rules above.
  Variant changeType(VarType target) const;

  // Same type and same value (text compared exactly).
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  using Storage =
      std::variant<std::monostate, std::int64_t, std::uint64_t, double, Currency, DateTime,
                   ErrorCode, std::string, std::vector<std::uint8_t>, ComPtr<IUnknown>>;
  Variant(VarType type, Storage storage) : type_(type), storage_(std::move(storage)) {}

  friend struct VariantAccess;  // the conversion code in Variant.cpp

  VarType type_ = VarType::Empty;
  Storage storage_;
};

// The type's automation name, e.g. "VT_BSTR".
std::string VarTypeName(VarType type);

}  // namespace com
