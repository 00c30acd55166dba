// Format arguments from automation values: each Variant becomes the argument of the type it
// holds, and keeps its text for %s.
#include <charconv>

#include "platform/com/Variant.h"
#include "platform/format/Format.h"

namespace platform {

FormatArg::FormatArg(const com::Variant& value) : kind_(Kind::Text), fromVariant_(true) {
  using com::VarType;
  try {
    switch (value.type()) {
      case VarType::Bool:
        kind_ = Kind::Boolean;
        bits_ = 16;
        value_ = std::int64_t{value.toBool() ? -1 : 0};
        break;
      case VarType::I1:
      case VarType::I2:
      case VarType::I4:
      case VarType::I8:
      case VarType::UI1:
      case VarType::UI2:
      case VarType::UI4:
        kind_ = Kind::Integer;
        bits_ = value.type() == VarType::I8 ? 64 : 32;
        value_ = value.toInt64();
        break;
      case VarType::UI8: {
        // Through its decimal text: the full 64-bit range without rounding.
        kind_ = Kind::Unsigned;
        const std::string digits = value.toString();
        std::uint64_t number = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), number);
        value_ = number;
        break;
      }
      case VarType::R4:
      case VarType::R8:
      case VarType::Currency:
      case VarType::Date:
        kind_ = Kind::Float;
        value_ = value.toDouble();
        break;
      default:
        kind_ = Kind::Text;
        value_ = value.toStringOr("");
        break;
    }
    variantText_ = value.toStringOr("");
  } catch (const std::exception& error) {
    throw FormatError("A value of type " + com::VarTypeName(value.type()) +
                      " cannot be a Format argument: " + error.what());
  }
}

}  // namespace platform
