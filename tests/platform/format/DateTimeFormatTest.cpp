/*
 * Pins FormatDateTime's pattern language and the date readers against one fixed moment. Letters
 * expand to parts of the date, "/" and ":" become the settings' date and time separators, quoted
 * text is copied, and unknown letters are copied as they stand. TryStrToDate and TryStrToDateTime
 * read numbers in the order of the settings' short date format. They return an empty optional on
 * impossible values or trailing text.
 */
#include <gtest/gtest.h>

#include "platform/format/DateTimeFormat.h"

namespace {

using com::DateTime;
using platform::FormatDateTime;
using platform::FormatSettings;

// Tuesday, 5 March 2024, 14:07:09.045
const DateTime kAfternoon = DateTime::FromParts(2024, 3, 5, 14, 7, 9, 45);

TEST(DateTimeFormat, PatternLetters) {
  const FormatSettings en = FormatSettings::Default();
  // "z" prints milliseconds unpadded and "zzz" pads them to three digits, so 45 ms gives "45" and
  // "045". "ddddd" and "dddddd" expand to the settings' short and long date, "c" gives short date
  // plus long time, and letters match in either case.
  const std::pair<const char*, const char*> cases[] = {
      {"yyyy/mm/dd hh:nn:ss", "2024/03/05 14:07:09"},
      {"d/m/yy", "5/3/24"},
      {"hh:mm", "14:07"},  // m after h: minutes
      {"mm/dd", "03/05"},
      {"h:n:s.z|zzz", "14:7:9.45|045"},
      {"n s", "7 9"},
      {"ddd dddd mmm mmmm", "Tue Tuesday Mar March"},
      {"ddddd", "3/5/2024"},
      {"dddddd", "Tuesday, March 5, 2024"},
      {"h:nn am/pm|h:nn AM/PM|h a/p|hh:nn ampm", "2:07 pm|2:07 PM|2 p|02:07 PM"},
      {"t|tt", "2:07 PM|2:07:09 PM"},
      {"c", "3/5/2024 2:07:09 PM"},
      {"YYYY-MM-DD", "2024-03-05"},
      {"x#q y", "x#q 24"},
  };
  for (const auto& [pattern, expected] : cases) {
    EXPECT_EQ(FormatDateTime(pattern, kAfternoon, en), expected) << pattern;
  }
  // At exactly midnight "c" leaves the time out.
  EXPECT_EQ(FormatDateTime("c", DateTime::FromParts(2024, 3, 5), en), "3/5/2024");
  // The twelve-hour clock shows hour 0 as 12, and noon counts as pm.
  EXPECT_EQ(FormatDateTime("h:nn am/pm", DateTime::FromParts(2024, 3, 5, 0, 30), en), "12:30 am");
  EXPECT_EQ(FormatDateTime("h:nn am/pm", DateTime::FromParts(2024, 3, 5, 12, 0), en), "12:00 pm");
}

TEST(DateTimeFormat, SeparatorsComeFromTheSettings) {
  FormatSettings other = FormatSettings::Default();
  other.dateSeparator = "-";
  other.timeSeparator = ".";
  // The ":" before "zzz" is a time separator too, so it also becomes "." here.
  EXPECT_EQ(FormatDateTime("yyyy/mm/dd hh:nn:ss:zzz", kAfternoon, other),
            "2024-03-05 14.07.09.045");
  EXPECT_EQ(FormatDateTime("dd.mm.yyyy hh:nn:ss:zzz", kAfternoon, FormatSettings::German()),
            "05.03.2024 14:07:09:045");
  EXPECT_EQ(FormatDateTime("c", kAfternoon, FormatSettings::German()), "05.03.2024 14:07:09");
  EXPECT_EQ(FormatDateTime("dddddd", kAfternoon, FormatSettings::German()),
            "Dienstag, 5. März 2024");
}

TEST(DateTimeFormat, QuotedTextIsCopiedWithoutQuotes) {
  const FormatSettings s = FormatSettings::Default();
  EXPECT_EQ(FormatDateTime("\"tavro_\"yyyymmdd", kAfternoon, s), "tavro_20240305");
  EXPECT_EQ(FormatDateTime("'dd/mm' dd/mm", kAfternoon, s), "dd/mm 05/03");
  // Inside double quotes a single quote is plain text; the next case shows that an unclosed quote
  // runs to the end of the pattern.
  EXPECT_EQ(FormatDateTime("\"it's\" h", kAfternoon, s), "it's 14");
  EXPECT_EQ(FormatDateTime("yyyy 'open", kAfternoon, s), "2024 open");
}

TEST(DateTimeFormat, SelfReferringSettingsDoNotRecurseForever) {
  FormatSettings loop = FormatSettings::Default();
  // "ddddd" and "c" inside the short date format refer back to it; the test only demands that the
  // expansion ends.
  loop.shortDateFormat = "ddddd c";
  loop.longTimeFormat = "tt";
  EXPECT_NO_THROW(FormatDateTime("c", kAfternoon, loop));
}

TEST(DateTimeFormat, ReadsDatesInTheOrderOfTheShortDateFormat) {
  FormatSettings iso = FormatSettings::Default();
  iso.shortDateFormat = "yyyy/mm/dd";
  EXPECT_EQ(platform::TryStrToDate("2024/03/05", iso), DateTime::FromParts(2024, 3, 5));
  EXPECT_EQ(platform::TryStrToDate("5.3.2024", FormatSettings::German()),
            DateTime::FromParts(2024, 3, 5));
  // The two-digit year 24 reads as 2024.
  EXPECT_EQ(platform::TryStrToDate("3/5/24"), DateTime::FromParts(2024, 3, 5));
  EXPECT_EQ(platform::TryStrToDateTime("3/5/2024 2:07:09 PM"),
            DateTime::FromParts(2024, 3, 5, 14, 7, 9));
  // Seconds may be left off the time.
  EXPECT_EQ(platform::TryStrToDateTime("05.03.2024 14:07", FormatSettings::German()),
            DateTime::FromParts(2024, 3, 5, 14, 7));
  for (const char* bad : {"31.02.2024", "5.3.", "5.3.2024x", "", "32.01.2024", "1.13.2024"}) {
    EXPECT_FALSE(platform::TryStrToDate(bad, FormatSettings::German())) << bad;
  }
  EXPECT_FALSE(platform::TryStrToDateTime("05.03.2024 25:00", FormatSettings::German()));
  // What DateTimeToStr writes is read back.
  const auto german = FormatSettings::German();
  EXPECT_EQ(platform::TryStrToDateTime(platform::DateTimeToStr(kAfternoon, german), german),
            DateTime::FromParts(2024, 3, 5, 14, 7, 9));
}

}  // namespace
