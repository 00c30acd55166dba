#pragma once
// DAO's data types over SQLite: sizes, column declarations, and the conversions DAO applies
// when a value (often text) is assigned to a field of a given type.
#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"

namespace standin::types {

// A value as SQLite stores it.
struct Stored {
  enum class Kind { Null, Int, Real, Text, Blob };
  Kind kind = Kind::Null;
  std::int64_t i = 0;
  double d = 0.0;
  std::string s;
  std::vector<std::uint8_t> b;
};

bool IsKnownType(int type);
// The type's fixed size, or the default size of a text or binary field (255).
int DefaultSize(int type);
bool HasVariableSize(int type);  // text, binary: the size is the field's maximum length
bool IsTextType(int type);       // text, memo, char
bool IsBinaryType(int type);
// The declared SQLite column type that carries the DAO type ("DAO10_TEXT" ...).
std::string ColumnDecl(int type);
// The DAO type of a result column from its declared type, else from the storage class.
int TypeFromDecl(const char* decl, int storageClass);
// The Jet SQL name of a type ("TEXT", "LONG" ...).
std::string JetTypeName(int type);

// Currency is kept as a REAL, so that SQL compares, adds and sums it as the number it is. A
// double holds every amount below about 4.5 * 10^11 to the ten-thousandth, and larger ones
// with fewer decimals; an amount it cannot give back exactly is refused (3421), never rounded.
// The same holds for decimal numbers given as text: every digit comes back, or the value is
// refused. The amount (value times 10,000) of a stored REAL; nothing outside the range.
std::optional<std::int64_t> RealToCurrency(double real);
// The REAL that gives back exactly this amount; nothing when there is none.
std::optional<double> CurrencyToReal(std::int64_t scaled);

// Converts a value for a field as DAO does; raises 3421 (cannot convert) or 3163 (text too
// long). `what` names the field in messages.
Stored ToStored(const com::Variant& value, int type, int size, const std::string& what);
// Binds a value; with `copy` false SQLite reads text and bytes in place, so the value must stay
// unchanged until the statement has run and its bindings are cleared.
void Bind(sqlite3_stmt* stmt, int index, const Stored& value, bool copy = true);
// Reads a column as a value of the DAO type.
com::Variant FromColumn(sqlite3_stmt* stmt, int column, int type);

// Text helpers shared by the SQL translator.
std::optional<double> ParseNumber(std::string_view text);
std::optional<double> ParseDate(std::string_view text);  // automation date (days)
double DaysFromParts(int year, int month, int day, int hour, int minute, double second);
double NowDays();
// The automation date as "yyyy-mm-dd hh:nn:ss" (time part left out at midnight).
std::string FormatDate(double days);
std::string ToLower(std::string_view text);
bool EqualsNoCase(std::string_view a, std::string_view b);
std::size_t Utf8Length(std::string_view text);

}  // namespace standin::types
