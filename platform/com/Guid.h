#pragma once
// Globally unique identifiers in the registry form "{6B29FC40-CA47-1067-B31D-00DD010662DA}".
#include <array>
#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace com {

struct Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  // Accepts the form with braces (and, leniently, without); hex digits in either case.
  static std::optional<Guid> TryParse(std::string_view text);
  // As TryParse; throws std::invalid_argument that quotes the malformed text.
  static Guid Parse(std::string_view text);
  // A new random (version 4) identifier.
  static Guid Create();

  // Upper-case hex with braces and hyphens.
  std::string ToString() const;
  bool IsNull() const { return *this == Guid{}; }

  friend auto operator<=>(const Guid&, const Guid&) = default;
  friend bool operator==(const Guid&, const Guid&) = default;
};

using IID = Guid;
using CLSID = Guid;

}  // namespace com

template <>
struct std::hash<com::Guid> {
  std::size_t operator()(const com::Guid& g) const noexcept;
};
