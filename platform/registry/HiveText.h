#pragma once
// Reading and writing one hive in the ".reg" text form. Internal to the registry.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/registry/HiveData.h"

namespace platform::detail {

inline constexpr std::string_view kHiveHeader = "Windows Registry Editor Version 5.00";

// Parses the text of the hive `hiveName` read from `file` (named in errors). Accepts UTF-8 with
// or without a byte-order mark and UTF-16 LE with one, CR LF or LF line ends. Throws
// RegistryError naming the file and line for anything it cannot read exactly; an empty text is
// an empty hive.
HiveData ParseHive(std::string_view bytes, std::string_view hiveName,
                   const std::filesystem::path& file);

// The hive as UTF-8 text: the header, then one section per key (the root only when it has
// values), each key followed by its subkeys.
std::string FormatHive(const HiveData& hive, std::string_view hiveName);

}  // namespace platform::detail
