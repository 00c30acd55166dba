// The compiled text table, as the build writes it from StringTable.txt. Internal to the
// resources library: the rest of the system uses StringTable.h.
#pragma once

#include <span>
#include <string_view>

#include "resources/texts/StringTable.h"

namespace tavro::resources::detail {

struct TextEntry {
  int number;
  std::string_view german;
  std::string_view english;
};

// Every entry, ascending by number.
std::span<const TextEntry> TextEntries();

}  // namespace tavro::resources::detail
