/*
 * Implements a Delphi-style Format. A Formatter walks the pattern and copies literal text. For
 * each "%" it parses the optional index, "-", width and precision, converts an argument by the
 * type letter, and pads the result by UTF-8 character count. argIndex_ is the shared argument
 * cursor: nextArg advances it, an explicit index resets it, and "*" values are drawn from it as
 * well. start_ and directive_ track the directive being parsed, so every FormatError quotes that
 * directive together with the whole pattern. FormatArg's accessors read its stored variant and
 * return zero or empty for the other alternatives.
 */
#include "platform/format/Format.h"

#include <cctype>
#include <cstdio>

#include "platform/format/Convert.h"
#include "platform/format/FloatText.h"

namespace platform {
namespace {

// Widths and precisions beyond this are refused rather than allocating without bound.
constexpr int kMaxWidth = 100000;

// Counts each byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts as
// 1.
std::size_t Utf8Characters(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

// The first `characters` characters of UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, std::size_t characters) {
  // Cuts at the lead byte of character number characters+1, keeping continuation bytes with their
  // character. A count of 0 gives "", and text with no more characters than asked comes back
  // whole.
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == characters) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

// Upper-case hex digits with no leading zeros; 0 gives "0".
std::string Hex(std::uint64_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(value));
  return buffer;
}

// Pads digits (after an optional "-") with zeros to `minDigits`.
std::string ZeroPad(std::string digits, int minDigits) {
  const bool negative = !digits.empty() && digits[0] == '-';
  const std::size_t have = digits.size() - (negative ? 1 : 0);
  // A minDigits of -1 (no precision) or 0 leaves the digits unchanged; "-5" padded to 3 becomes
  // "-005".
  if (minDigits > 0 && have < static_cast<std::size_t>(minDigits)) {
    digits.insert(negative ? 1 : 0, static_cast<std::size_t>(minDigits) - have, '0');
  }
  return digits;
}

class Formatter {
 public:
  // Holds views of the pattern and args and a reference to the settings, so all three must outlive
  // run.
  Formatter(std::string_view pattern, std::span<const FormatArg> args,
            const FormatSettings& settings)
      : pattern_(pattern), args_(args), settings_(settings) {}

  std::string run() {
    std::string out;
    out.reserve(pattern_.size() + 16 * args_.size());
    std::size_t i = 0;
    while (i < pattern_.size()) {
      const std::size_t percent = pattern_.find('%', i);
      if (percent == std::string_view::npos) {
        out.append(pattern_.substr(i));
        break;
      }
      out.append(pattern_.substr(i, percent - i));
      // directive returns the position just after the directive, so the loop resumes on literal
      // text.
      i = directive(percent, out);
    }
    return out;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    // Callers set directive_ before failing, so quote shows the slice that went wrong.
    throw FormatError("Format \"" + std::string(pattern_) + "\": " + what);
  }
  std::string quote() const { return "\"" + std::string(directive_) + "\""; }

  const FormatArg& nextArg() {
    if (argIndex_ >= args_.size()) {
      // argIndex_ counts from 0 but the message counts from 1: "%d %d" with one argument reports
      // "argument 2, but 1 given".
      fail("no argument for directive " + quote() + " (argument " + std::to_string(argIndex_ + 1) +
           ", but " + std::to_string(args_.size()) + " given)");
    }
    return args_[argIndex_++];
  }

  [[noreturn]] void mismatch(const FormatArg& arg) const {
    // nextArg has already advanced argIndex_, so it equals the 1-based number of arg.
    fail("directive " + quote() + " does not fit argument " + std::to_string(argIndex_) + " (" +
         std::string(arg.kindName()) + ")");
  }

  // Reads digits or "*" at `i`; -1 when there is neither.
  int number(std::size_t& i) {
    // "*" takes the next argument in cursor order, ahead of the argument the directive itself
    // formats.
    if (i < pattern_.size() && pattern_[i] == '*') {
      ++i;
      directive_ = pattern_.substr(start_, i - start_);
      const FormatArg& arg = nextArg();
      std::int64_t value = 0;
      if (arg.kind() == FormatArg::Kind::Integer || arg.kind() == FormatArg::Kind::Boolean) {
        value = arg.integer();
      } else if (arg.kind() == FormatArg::Kind::Unsigned) {
        // Clamped to kMaxWidth + 1 so the cast cannot wrap to a negative value and the check below
        // still refuses it.
        value =
            static_cast<std::int64_t>(std::min<std::uint64_t>(arg.unsignedValue(), kMaxWidth + 1));
      } else {
        fail("\"*\" in directive " + quote() + " needs an integer argument, argument " +
             std::to_string(argIndex_) + " is " + std::string(arg.kindName()));
      }
      if (value > kMaxWidth) fail("width or precision " + std::to_string(value) + " too large");
      // A negative value from "*" counts as 0.
      return static_cast<int>(value < 0 ? 0 : value);
    }
    if (i >= pattern_.size() || !std::isdigit(static_cast<unsigned char>(pattern_[i]))) return -1;
    long value = 0;
    while (i < pattern_.size() && std::isdigit(static_cast<unsigned char>(pattern_[i]))) {
      value = value * 10 + (pattern_[i] - '0');
      // The check runs on every digit, so a long run of digits cannot overflow value.
      if (value > kMaxWidth) {
        fail("width or precision in " + quote() + " too large");
      }
      ++i;
    }
    return static_cast<int>(value);
  }

  // Formats the directive starting at `percent`; returns the position after it.
  std::size_t directive(std::size_t percent, std::string& out) {
    start_ = percent;
    std::size_t i = percent + 1;
    // Holds only the "%" at first; it widens as parsing advances, for error messages.
    directive_ = pattern_.substr(start_, 1);
    // "%%" prints one "%" and consumes no argument.
    if (i < pattern_.size() && pattern_[i] == '%') {
      out += '%';
      return i + 1;
    }
    const auto incomplete = [&] {
      directive_ = pattern_.substr(start_);
      fail("incomplete directive " + quote() + " at the end");
    };
    // This first number is the index when ':' follows it, and the width otherwise.
    int width = number(i);
    if (i < pattern_.size() && pattern_[i] == ':') {
      if (width < 0) {
        directive_ = pattern_.substr(start_, i + 1 - start_);
        fail("directive " + quote() + " has no argument index");
      }
      // The index moves the cursor, and later directives without an index continue from there:
      // "%1:s %s" uses arguments 1 and then 2.
      argIndex_ = static_cast<std::size_t>(width);
      ++i;
      width = -1;
    }
    bool left = false;
    // '-' is accepted only before a width. In "%5-d" the '-' is read as the type letter and fails
    // as an unknown directive.
    if (width < 0 && i < pattern_.size() && pattern_[i] == '-') {
      left = true;
      ++i;
    }
    if (width < 0) width = number(i);
    int precision = -1;
    if (i < pattern_.size() && pattern_[i] == '.') {
      ++i;
      precision = number(i);
      // A '.' with no digits means precision 0, so "%.s" gives "".
      if (precision < 0) precision = 0;
    }
    if (i >= pattern_.size()) incomplete();
    // Lower-cased, so %X and %x behave the same.
    const char type = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern_[i])));
    directive_ = pattern_.substr(start_, i + 1 - start_);
    std::string text = convert(type, precision);
    const std::size_t length = Utf8Characters(text);
    // Width only pads and never truncates, and lengths count UTF-8 characters.
    if (width > 0 && length < static_cast<std::size_t>(width)) {
      const std::string padding(static_cast<std::size_t>(width) - length, ' ');
      text = left ? text + padding : padding + text;
    }
    out += text;
    return i + 1;
  }

  std::string convert(char type, int precision) {
    switch (type) {
      case 'd':
      case 'u':
      case 'x':
        return integer(type, precision);
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm':
        return floating(type, precision);
      case 's': {
        const FormatArg& arg = nextArg();
        std::string_view text;
        if (arg.kind() == FormatArg::Kind::Text) {
          text = arg.text();
        } else if (arg.fromVariant()) {
          text = arg.variantText();
        } else {
          mismatch(arg);
        }
        // Precision caps the number of characters, cutting on character boundaries.
        return std::string(precision >= 0 ? Utf8Prefix(text, static_cast<std::size_t>(precision))
                                          : text);
      }
      case 'p': {
        const FormatArg& arg = nextArg();
        if (arg.kind() != FormatArg::Kind::Pointer) mismatch(arg);
        // Padded to two hex digits per pointer byte, which is 16 where pointers are 8 bytes.
        return ZeroPad(Hex(arg.unsignedValue()), static_cast<int>(sizeof(void*) * 2));
      }
      default:
        fail("unknown directive " + quote());
    }
  }

  std::string integer(char type, int precision) {
    const FormatArg& arg = nextArg();
    bool isUnsigned = false;
    std::int64_t value = 0;
    std::uint64_t uvalue = 0;
    switch (arg.kind()) {
      case FormatArg::Kind::Integer:
      case FormatArg::Kind::Boolean:
        value = arg.integer();
        break;
      case FormatArg::Kind::Unsigned:
        uvalue = arg.unsignedValue();
        isUnsigned = true;
        break;
      case FormatArg::Kind::Text:
        if (!arg.fromVariant()) mismatch(arg);
        // Text reaches d, u and x only from a Variant, and it must parse as an integer.
        if (const auto parsed = TryStrToInt(arg.text())) {
          value = *parsed;
        } else {
          fail("directive " + quote() + " does not fit argument " + std::to_string(argIndex_) +
               " (text '" + arg.text() + "' is not an integer)");
        }
        break;
      default:
        mismatch(arg);
    }
    // An int -1 prints FFFFFFFF in %x and 4294967295 in %u, while a 64-bit -1 prints
    // FFFFFFFFFFFFFFFF. Types narrower than 32 bits and Booleans also take the 32-bit mask.
    if (!isUnsigned && (type == 'u' || type == 'x') && value < 0) {
      // Negative values print as their two's complement of the argument's own size.
      uvalue = arg.bits() <= 32 ? static_cast<std::uint64_t>(value) & 0xFFFFFFFFu
                                : static_cast<std::uint64_t>(value);
      isUnsigned = true;
    } else if (!isUnsigned) {
      uvalue = static_cast<std::uint64_t>(value);
    }
    if (type == 'x') return ZeroPad(Hex(uvalue), precision);
    // %d keeps a negative sign ahead of the zero padding: -7 with precision 3 gives "-007".
    return ZeroPad(isUnsigned ? std::to_string(uvalue) : std::to_string(value), precision);
  }

  std::string floating(char type, int precision) {
    const FormatArg& arg = nextArg();
    double value = 0;
    // Only Float arguments are taken directly. Integers, unsigned values and numeric text convert
    // only when they came from a Variant.
    if (arg.kind() == FormatArg::Kind::Float) {
      value = arg.floating();
    } else if (arg.fromVariant() &&
               (arg.kind() == FormatArg::Kind::Integer || arg.kind() == FormatArg::Kind::Boolean)) {
      value = static_cast<double>(arg.integer());
    } else if (arg.fromVariant() && arg.kind() == FormatArg::Kind::Unsigned) {
      value = static_cast<double>(arg.unsignedValue());
    } else if (arg.fromVariant() && arg.kind() == FormatArg::Kind::Text) {
      const auto parsed = TryStrToFloat(arg.text());
      if (!parsed) {
        fail("directive " + quote() + " does not fit argument " + std::to_string(argIndex_) +
             " (text '" + arg.text() + "' is not a number)");
      }
      value = *parsed;
    } else {
      mismatch(arg);
    }
    switch (type) {
      case 'e':
        // The defaults are 15 significant digits for e and g, 2 decimals for f and n, and the
        // settings' currency decimals for m. e and g pad exponents to 3 digits.
        return floattext::Exponent(value, precision < 0 ? 15 : precision, 3, settings_);
      case 'f':
        return floattext::Fixed(value, precision < 0 ? 2 : precision, false, settings_);
      case 'g':
        return floattext::General(value, precision < 0 ? 15 : precision, 3, settings_);
      case 'n':
        return floattext::Fixed(value, precision < 0 ? 2 : precision, true, settings_);
      // Only 'm' reaches this case, since convert sends just e, f, g, n and m here.
      default:
        return floattext::Money(value, precision < 0 ? settings_.currencyDecimals : precision,
                                settings_);
    }
  }

  std::string_view pattern_;
  std::span<const FormatArg> args_;
  const FormatSettings& settings_;
  // Position of the next argument, counting from 0.
  std::size_t argIndex_ = 0;
  // Offset of the current directive's "%" in the pattern.
  std::size_t start_ = 0;
  // The directive text quoted in error messages.
  std::string_view directive_;
};

}  // namespace

FormatArg::FormatArg(const char* value)
    : kind_(Kind::Text), value_(std::string(value ? value : "")) {}

std::int64_t FormatArg::integer() const {
  if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
  // An unsigned value above the int64 range comes back negative.
  if (const auto* u = std::get_if<std::uint64_t>(&value_)) return static_cast<std::int64_t>(*u);
  return 0;
}

std::uint64_t FormatArg::unsignedValue() const {
  if (const auto* u = std::get_if<std::uint64_t>(&value_)) return *u;
  // A negative signed value comes back as its 64-bit two's complement.
  if (const auto* v = std::get_if<std::int64_t>(&value_)) return static_cast<std::uint64_t>(*v);
  return 0;
}

double FormatArg::floating() const {
  if (const auto* d = std::get_if<double>(&value_)) return *d;
  return 0.0;
}

const std::string& FormatArg::text() const {
  // A static empty string lets non-text arguments return a reference that stays valid after the
  // call.
  static const std::string empty;
  if (const auto* s = std::get_if<std::string>(&value_)) return *s;
  return empty;
}

std::string_view FormatArg::kindName() const {
  switch (kind_) {
    case Kind::Integer:
      return "integer";
    case Kind::Unsigned:
      return "unsigned integer";
    case Kind::Boolean:
      return "Boolean";
    case Kind::Float:
      return "floating-point number";
    case Kind::Text:
      return "text";
    case Kind::Pointer:
      return "pointer";
  }
  // Reached only for a value outside the listed kinds.
  return "?";
}

std::string FormatList(std::string_view pattern, std::span<const FormatArg> args,
                       const FormatSettings& settings) {
  // A fresh Formatter per call starts the argument cursor at 0.
  return Formatter(pattern, args, settings).run();
}

}  // namespace platform
