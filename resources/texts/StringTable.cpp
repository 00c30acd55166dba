/*
 * Splits a resource id into its language and text number, then binary-searches the table's entries
 * for that number.
 */
#include "resources/texts/StringTable.h"

#include <algorithm>

#include "resources/texts/TextTableData.h"

namespace tavro::resources {

std::optional<std::string_view> LoadString(int resourceId) {
  const bool german = resourceId >= kGermanBase && resourceId < kEnglishBase;
  // German covers ids 1000..1999 and English 2000..2999. For example, 2015 gives English text 15
  // and 1015 gives German text 15.
  const bool english = resourceId >= kEnglishBase && resourceId < kEnglishBase + 1000;
  if (!german && !english) return std::nullopt;
  const int number = resourceId - (german ? kGermanBase : kEnglishBase);
  const auto entries = detail::TextEntries();
  // lower_bound needs TextEntries to be ascending by number; an absent number yields nothing.
  const auto it =
      std::lower_bound(entries.begin(), entries.end(), number,
                       [](const detail::TextEntry& entry, int n) { return entry.number < n; });
  if (it == entries.end() || it->number != number) return std::nullopt;
  return german ? it->german : it->english;
}

}  // namespace tavro::resources
