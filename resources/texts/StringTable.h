// The numbered user texts of the add-in, German and English, compiled into the module.
//
// A text is addressed by its number n; its resource id is n plus the language base
// (1000 German, 2000 English). Texts are UTF-8; a carriage return breaks a line in a
// message. Texts used as formats carry printf-style directives ("%s", "%d", ...).
#pragma once

#include <optional>
#include <span>
#include <string_view>

namespace tavro::resources {

inline constexpr int kGermanBase = 1000;
inline constexpr int kEnglishBase = 2000;

// The text with the given resource id (number + language base), or nothing when the id
// names no text of either language. The view points into static storage.
std::optional<std::string_view> LoadString(int resourceId);

// Every text number present in the table, ascending. Each one exists in both languages.
std::span<const int> TextNumbers();

}  // namespace tavro::resources
