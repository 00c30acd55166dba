#pragma once
// Regional settings taken from a locale (the user's, or one named): the date and time formats
// of the locale converted into this library's date-time patterns, the separators, the names of
// months and days, the AM/PM texts and the currency. The locale data come from Qt, so every
// locale is known whether or not the system has it installed.
#include <string_view>

#include "platform/format/FormatSettings.h"

namespace platform {

// The settings of the locale `name` ("de_DE", "de_DE.UTF-8", "en_US"). The C and POSIX
// locales, and names Qt does not know, give FormatSettings::Default().
FormatSettings FormatSettingsForLocale(std::string_view name);

// The user's settings: the locale named by LC_ALL, else LC_TIME, else LANG (the first that is
// set and not empty), read anew at every call.
FormatSettings UserFormatSettings();

}  // namespace platform
