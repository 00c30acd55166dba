#pragma once
// Delphi date-time patterns.
//
//   c       short date, then long time unless the time is midnight
//   d dd    day (1-31 / 01-31)          ddd dddd  short / long day name
//   ddddd   short date format            dddddd    long date format
//   m mm    month (1-12 / 01-12); right after h or hh: minutes
//   mmm mmmm short / long month name
//   yy yyyy two- / four-digit year
//   h hh    hour (0-23, or 1-12 when the pattern has am/pm)
//   n nn    minute                       s ss      second
//   z zzz   millisecond (0-999 / 000-999)
//   t tt    short / long time format
//   am/pm a/p ampm   12-hour clock markers ("am"/"pm" keep the case written; ampm uses the
//                    settings' AM/PM strings)
//   /  :    the settings' date and time separators
//   '...' "..."  literal text, copied without the quotes
// Letters are case-insensitive; any other character is copied.
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"
#include "platform/format/FormatSettings.h"

namespace platform {

std::string FormatDateTime(std::string_view pattern, com::DateTime value,
                           const FormatSettings& settings = FormatSettings::Default());

// Pattern "c".
std::string DateTimeToStr(com::DateTime value,
                          const FormatSettings& settings = FormatSettings::Default());
// The short date format.
std::string DateToStr(com::DateTime value,
                      const FormatSettings& settings = FormatSettings::Default());

// Reads a date as Delphi's StrToDate: the day, month and year in the order of the settings'
// short date format, separated by its date separator; a two-digit year is taken as 1950-2049.
// With StrToDateTime a time may follow after a blank (hours, minutes, optional seconds and
// milliseconds, separated by the time separator, optional AM/PM). nullopt when not a date.
std::optional<com::DateTime> TryStrToDate(
    std::string_view text, const FormatSettings& settings = FormatSettings::Default());
std::optional<com::DateTime> TryStrToDateTime(
    std::string_view text, const FormatSettings& settings = FormatSettings::Default());

}  // namespace platform
