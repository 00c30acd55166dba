/*
 * Checks FormatSettingsForLocale and UserFormatSettings. A locale name, with or without an
 * encoding suffix, yields the date order, separators, day and month names and number grouping of
 * that locale. "C" and "POSIX" yield the same forms as the built-in defaults, and
 * UserFormatSettings takes its locale name from the environment.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/com/Variant.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/format/Format.h"
#include "platform/format/LocaleSettings.h"
#include "support/EnvGuard.h"

namespace {

using platform::FormatSettings;

// A locale's own short date, date and time, and number forms.
TEST(LocaleSettings, DatesTimesAndNumbersAsTheLocaleWritesThem) {
  const com::DateTime afternoon = com::DateTime::FromParts(2024, 3, 5, 13, 2, 3);
  const com::DateTime midnight = com::DateTime::FromParts(2024, 12, 24, 0, 0, 0);
  // DateTimeToStr leaves the time out at midnight, so that column holds only the date; the 24-hour
  // locales print 13:02:03 where the US forms show 1:02:03 PM.
  const struct {
    const char* locale;
    const char* date;
    const char* dateTime;
    const char* midnight;
    const char* number;
  } cases[] = {
      {"de_DE.UTF-8", "05.03.24", "05.03.24 13:02:03", "24.12.24", "12.345,50"},
      {"de_AT", "05.03.24", "05.03.24 13:02:03", "24.12.24",
       "12\xC2\xA0"
       "345,50"},
      {"en_US.UTF-8", "3/5/24", "3/5/24 1:02:03 PM", "12/24/24", "12,345.50"},
      {"en_GB", "05/03/2024", "05/03/2024 13:02:03", "24/12/2024", "12,345.50"},
      {"fr_FR", "05/03/2024", "05/03/2024 13:02:03", "24/12/2024",
       "12\xE2\x80\xAF"
       "345,50"},
      {"C", "3/5/2024", "3/5/2024 1:02:03 PM", "12/24/2024", "12,345.50"},
      {"POSIX", "3/5/2024", "3/5/2024 1:02:03 PM", "12/24/2024", "12,345.50"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const FormatSettings settings = platform::FormatSettingsForLocale(c.locale);
    EXPECT_EQ(platform::DateToStr(afternoon, settings), c.date);
    EXPECT_EQ(platform::DateTimeToStr(afternoon, settings), c.dateTime);
    EXPECT_EQ(platform::DateTimeToStr(midnight, settings), c.midnight);
    // The group separator comes from the locale, so it may be more than one byte long.
    EXPECT_EQ(platform::FormatWith(settings, "%.2n", 12345.5), c.number);
  }
}

// Month and day names and literal letters of a locale's long date.
TEST(LocaleSettings, NamesAndLiteralTextOfLongDates) {
  const com::DateTime date = com::DateTime::FromParts(2024, 3, 5, 9, 0, 0);
  EXPECT_EQ(platform::FormatDateTime("dddd, d. mmmm yyyy", date,
                                     platform::FormatSettingsForLocale("de_DE")),
            "Dienstag, 5. März 2024");
  const FormatSettings russian = platform::FormatSettingsForLocale("ru_RU");
  // The long date format itself comes from the locale, including the literal text after the year.
  EXPECT_EQ(platform::FormatDateTime(russian.longDateFormat, date, russian),
            "вторник, 5 марта 2024 г.");
}

// The user's locale: LC_ALL before LC_TIME before LANG; empty counts as not set.
TEST(LocaleSettings, UserSettingsFollowTheEnvironment) {
  const com::DateTime date = com::DateTime::FromParts(2024, 3, 5, 13, 2, 3);
  using Value = std::optional<std::string>;
  // The third case sets LC_ALL and LC_TIME empty, so LANG decides; with nothing set, or a C
  // locale, the defaults' four-digit year appears.
  const struct {
    Value all;
    Value time;
    Value lang;
    const char* date;
  } cases[] = {
      {std::nullopt, "de_DE.UTF-8", "en_US.UTF-8", "05.03.24"},
      {"en_GB.UTF-8", "de_DE.UTF-8", "en_US.UTF-8", "05/03/2024"},
      {"", "", "en_US.UTF-8", "3/5/24"},
      {std::nullopt, std::nullopt, "de_DE", "05.03.24"},
      {std::nullopt, std::nullopt, std::nullopt, "3/5/2024"},
      {std::nullopt, std::nullopt, "C.UTF-8", "3/5/2024"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.date);
    const testsupport::EnvGuard all("LC_ALL", c.all);
    const testsupport::EnvGuard time("LC_TIME", c.time);
    const testsupport::EnvGuard lang("LANG", c.lang);
    EXPECT_EQ(platform::DateToStr(date, platform::UserFormatSettings()), c.date);
  }
}

}  // namespace
