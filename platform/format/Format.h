#pragma once
// Delphi-compatible Format.
//
//   Format("%s_%s.def", kindLetter, name)
//   Format("%-10s|%5d|%.3d|%8.2f|%n|%x", {"abc", 42, 7, 3.14159, 1234567.0, 255})
//
// Directives: "%" [index ":"] ["-"] [width] ["." precision] type, where index, width and
// precision may be "*" (taken from the next argument, an integer). Index counts from 0 and
// moves the argument position. Types (case-insensitive):
//   d  decimal integer; precision = minimum number of digits (zero-padded)
//   u  unsigned decimal integer (negative 32-bit values are taken as their unsigned value)
//   x  hexadecimal integer, upper-case digits (as in Delphi; %X is the same); precision as d
//   e  scientific "-d.ddd...E+ddd"; precision = significant digits (default 15)
//   f  fixed; precision = decimals (default 2)
//   g  general, the shorter of fixed and scientific; precision = significant digits (15)
//   n  as f with thousand separators
//   m  money, by the settings' currency fields
//   s  text; precision = maximum number of characters
//   p  pointer, hexadecimal
//   %% a literal "%"
// Width pads with blanks on the left ("-": on the right); widths and precisions count
// Unicode characters. Integers (and Booleans, as -1/0) fit d, u and x; floating-point values
// fit e, f, g, n and m; text and single characters fit s; a com::Variant fits the directives
// of the type it holds, and every Variant fits s (Null and Empty give ""). Anything else -- a
// mismatch, a missing argument, a bad directive -- throws FormatError naming the pattern and
// the directive.
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "platform/format/FormatSettings.h"

namespace com {
class Variant;
}

namespace platform {

class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One argument of Format: an integer, a floating-point number, text or a pointer.
class FormatArg {
 public:
  enum class Kind { Integer, Unsigned, Boolean, Float, Text, Pointer };

  FormatArg(bool value) : kind_(Kind::Boolean), bits_(32), value_(std::int64_t{value ? -1 : 0}) {}
  FormatArg(char value) : kind_(Kind::Text), value_(std::string(1, value)) {}
  template <std::signed_integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) FormatArg(T value)
      : kind_(Kind::Integer), bits_(sizeof(T) * 8), value_(std::int64_t{value}) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) FormatArg(T value)
      : kind_(Kind::Unsigned), bits_(sizeof(T) * 8), value_(std::uint64_t{value}) {}
  FormatArg(double value) : kind_(Kind::Float), value_(value) {}
  FormatArg(float value) : kind_(Kind::Float), value_(double{value}) {}
  FormatArg(long double value) : kind_(Kind::Float), value_(static_cast<double>(value)) {}
  FormatArg(std::string value) : kind_(Kind::Text), value_(std::move(value)) {}
  FormatArg(std::string_view value) : kind_(Kind::Text), value_(std::string(value)) {}
  FormatArg(const char* value);  // nullptr gives ""
  FormatArg(const void* value)
      : kind_(Kind::Pointer), value_(reinterpret_cast<std::uintptr_t>(value)) {}
  FormatArg(const com::Variant& value);  // converted by the type it holds

  Kind kind() const { return kind_; }
  // Bits of the original integer type (8 to 64): a negative 32-bit value prints as 32 bits in
  // %x and %u, as Delphi does with Integer.
  int bits() const { return bits_; }
  // A Variant argument: s accepts it whatever its type.
  bool fromVariant() const { return fromVariant_; }

  std::int64_t integer() const;         // Integer, Boolean
  std::uint64_t unsignedValue() const;  // Unsigned, Pointer
  double floating() const;              // Float
  const std::string& text() const;      // Text
  // The value as text for %s when it came from a Variant of another type.
  const std::string& variantText() const { return variantText_; }
  // A short name of the kind for error messages ("integer", "text" ...).
  std::string_view kindName() const;

 private:
  Kind kind_;
  int bits_ = 64;
  bool fromVariant_ = false;
  std::variant<std::int64_t, std::uint64_t, double, std::string> value_;
  std::string variantText_;
};

// The core: formats with an argument list built at run time.
std::string FormatList(std::string_view pattern, std::span<const FormatArg> args,
                       const FormatSettings& settings = FormatSettings::Default());

inline std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  return FormatList(pattern, std::span<const FormatArg>(args.begin(), args.size()));
}
inline std::string Format(std::string_view pattern, const std::vector<FormatArg>& args) {
  return FormatList(pattern, args);
}
template <typename... Args>
std::string Format(std::string_view pattern, const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};  // one extra keeps it non-empty
  return FormatList(pattern, std::span<const FormatArg>(list, sizeof...(Args)));
}

// The same with explicit regional settings (decimal and thousand separators, currency).
template <typename... Args>
std::string FormatWith(const FormatSettings& settings, std::string_view pattern,
                       const Args&... args) {
  const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
  return FormatList(pattern, std::span<const FormatArg>(list, sizeof...(Args)), settings);
}

}  // namespace platform
