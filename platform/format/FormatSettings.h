#pragma once
// Regional settings for formatting numbers and dates, as Delphi's TFormatSettings has them.
// Every field is plain data, so tests can set any separator or name they need.
#include <array>
#include <string>

namespace platform {

struct FormatSettings {
  std::string dateSeparator = "/";      // replaces "/" in date-time patterns
  std::string timeSeparator = ":";      // replaces ":" in date-time patterns
  std::string decimalSeparator = ".";   // in numbers written and read
  std::string thousandSeparator = ",";  // in %n and %m
  std::string shortDateFormat = "m/d/yyyy";
  std::string longDateFormat = "dddd, mmmm d, yyyy";
  std::string shortTimeFormat = "h:nn AMPM";
  std::string longTimeFormat = "h:nn:ss AMPM";
  std::string timeAMString = "AM";
  std::string timePMString = "PM";
  // January first.
  std::array<std::string, 12> shortMonthNames;
  std::array<std::string, 12> longMonthNames;
  // Sunday first.
  std::array<std::string, 7> shortDayNames;
  std::array<std::string, 7> longDayNames;
  // Money (%m): the symbol, its place for positive values (0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"),
  // the form of negative values (Delphi's NegCurrFormat 0-15, e.g. 0 "($1)", 8 "-1 $") and
  // the number of decimals.
  std::string currencyString = "$";
  int currencyFormat = 0;
  int negCurrFormat = 0;
  int currencyDecimals = 2;

  // English names, "/" ":" "." ",", short date "m/d/yyyy": the same on every machine.
  static FormatSettings Default();
  // German names, "." ":" "," ".", short date "dd.mm.yyyy", no AM/PM, "€".
  static FormatSettings German();
};

}  // namespace platform
