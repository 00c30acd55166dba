/*
 * Builds the two fixed presets of FormatSettings. Default keeps every member initializer and only
 * fills the four name arrays, which have no initializers of their own. German overrides the
 * separators, patterns, AM/PM texts, names and currency fields.
 */
#include "platform/format/FormatSettings.h"

namespace platform {

FormatSettings FormatSettings::Default() {
  FormatSettings s;
  s.shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  s.longMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                      "July",    "August",   "September", "October", "November", "December"};
  s.shortDayNames = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  s.longDayNames = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  return s;
}

FormatSettings FormatSettings::German() {
  FormatSettings s;
  s.dateSeparator = ".";
  s.timeSeparator = ":";
  s.decimalSeparator = ",";
  s.thousandSeparator = ".";
  s.shortDateFormat = "dd.mm.yyyy";
  s.longDateFormat = "dddd, d. mmmm yyyy";
  s.shortTimeFormat = "hh:nn";
  s.longTimeFormat = "hh:nn:ss";
  // Both texts are empty because the German time patterns use 24-hour "hh" and have no AMPM.
  s.timeAMString = "";
  s.timePMString = "";
  s.shortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                       "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  s.longMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                      "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  s.shortDayNames = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  s.longDayNames = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                    "Donnerstag", "Freitag", "Samstag"};
  s.currencyString = "€";
  // By the header's table, 3 puts the symbol after the number with a blank ("1 €"), and 8 writes
  // negatives as "-1 €".
  s.currencyFormat = 3;
  s.negCurrFormat = 8;
  s.currencyDecimals = 2;
  return s;
}

}  // namespace platform
