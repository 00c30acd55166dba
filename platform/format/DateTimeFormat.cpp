/*
 * Writes DateTime values through letter patterns and reads dates and times back from text, both
 * driven by FormatSettings. DateTimeWriter splits the value into parts once, then walks the
 * pattern and turns each run of a letter into a number, a name from the settings or one of the
 * settings' own formats rendered recursively. Reading goes through Scanner, a cursor over the
 * text. ScanDate takes its field order from the short date format, and ScanTime reads hours down
 * to milliseconds with an optional AM/PM marker, each range checked. TryStrToDate and
 * TryStrToDateTime require that the whole text, apart from surrounding spaces, is consumed.
 */
#include "platform/format/DateTimeFormat.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <vector>

namespace platform {
namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (Upper(text[i]) != Upper(prefix[i])) return false;
  }
  return true;
}

std::string TwoDigits(int value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d", value);
  return buffer;
}

// Renders one pattern; the formats it refers to (c, ddddd, t ...) are rendered one level
// deeper, and no further, so settings that refer to themselves cannot recurse without end.
class DateTimeWriter {
 public:
  DateTimeWriter(com::DateTime value, const FormatSettings& settings)
      : value_(value), parts_(value.ToParts()), settings_(settings) {}

  // `depth` counts nested formats. `lastToken` holds the previous letter, and only letters update
  // it, so in "hh:mm" the ':' does not reset it and "mm" is read as minutes, while in "mm/dd" it
  // stays the month.
  void write(std::string_view pattern, std::string& out, int depth = 0) {
    char lastToken = ' ';
    std::size_t i = 0;
    while (i < pattern.size()) {
      const char c = pattern[i];
      if (c == '"' || c == '\'') {
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // pattern.
        const std::size_t end = pattern.find(c, i + 1);
        const std::size_t stop = end == std::string_view::npos ? pattern.size() : end;
        out.append(pattern.substr(i + 1, stop - i - 1));
        i = end == std::string_view::npos ? pattern.size() : end + 1;
        continue;
      }
      char token = Upper(c);
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      // `count` is the length of the whole run, but most cases consume at most their cap, so a
      // longer run is split: "mmmmm" is read as "mmmm" and then "m".
      const std::size_t count = run(pattern, i);
      switch (token) {
        case 'Y':
          // The whole run is consumed: for 2024, "yy" gives "24" and "yyy" or "yyyy" gives "2024".
          out += count <= 2 ? TwoDigits(parts_.year % 100) : Pad(parts_.year, 4);
          i += count;
          break;
        case 'M':
          i += Capped(count, 4);
          if (Capped(count, 4) == 1) {
            out += std::to_string(parts_.month);
          } else if (Capped(count, 4) == 2) {
            out += TwoDigits(parts_.month);
          } else if (Capped(count, 4) == 3) {
            // Months 1..12 index the name tables at 0..11.
            out += settings_.shortMonthNames[static_cast<std::size_t>(parts_.month - 1)];
          } else {
            out += settings_.longMonthNames[static_cast<std::size_t>(parts_.month - 1)];
          }
          break;
        case 'D': {
          const std::size_t n = Capped(count, 6);
          i += n;
          // dayOfWeek 1 is Sunday, so index 0 of the day-name tables must be Sunday; five and six
          // d's render the short and long date formats.
          const auto weekday = static_cast<std::size_t>(parts_.dayOfWeek - 1);
          if (n == 1) out += std::to_string(parts_.day);
          if (n == 2) out += TwoDigits(parts_.day);
          if (n == 3) out += settings_.shortDayNames[weekday];
          if (n == 4) out += settings_.longDayNames[weekday];
          if (n == 5) nested(settings_.shortDateFormat, out, depth);
          if (n == 6) nested(settings_.longDateFormat, out, depth);
          break;
        }
        case 'H': {
          const std::size_t n = Capped(count, 2);
          int hour = parts_.hour;
          // Only a marker later in the pattern switches to the 12-hour clock, mapping hour 0 to 12
          // and 13 to 1.
          if (HasAmPm(pattern.substr(i + n))) {
            hour %= 12;
            if (hour == 0) hour = 12;
          }
          out += n == 1 ? std::to_string(hour) : TwoDigits(hour);
          i += n;
          break;
        }
        case 'N':
          i += Capped(count, 2);
          out += Capped(count, 2) == 1 ? std::to_string(parts_.minute) : TwoDigits(parts_.minute);
          break;
        case 'S':
          i += Capped(count, 2);
          out += Capped(count, 2) == 1 ? std::to_string(parts_.second) : TwoDigits(parts_.second);
          break;
        case 'Z':
          i += Capped(count, 3);
          // "z" and "zz" print the milliseconds unpadded, "zzz" pads them: 5 ms gives "5" or
          // "005".
          out += Capped(count, 3) <= 2 ? std::to_string(parts_.millisecond)
                                       : Pad(parts_.millisecond, 3);
          break;
        case 'T':
          i += Capped(count, 2);
          nested(Capped(count, 2) == 1 ? settings_.shortTimeFormat : settings_.longTimeFormat, out,
                 depth);
          break;
        case 'C':
          i += 1;
          nested(settings_.shortDateFormat, out, depth);
          // At exactly midnight "c" prints the date alone.
          if (parts_.hour != 0 || parts_.minute != 0 || parts_.second != 0 ||
              parts_.millisecond != 0) {
            out += ' ';
            nested(settings_.longTimeFormat, out, depth);
          }
          break;
        case 'A':
          // An 'a' that starts no recognised marker is copied as it is.
          i += amPm(pattern.substr(i), out);
          break;
        case '/':
          out += settings_.dateSeparator;
          ++i;
          break;
        case ':':
          out += settings_.timeSeparator;
          ++i;
          break;
        default:
          out += c;
          ++i;
          break;
      }
    }
  }

 private:
  static std::size_t Capped(std::size_t count, std::size_t max) {
    return count < max ? count : max;
  }
  // Zero-pads to at least `digits`; longer values are not cut.
  static std::string Pad(int value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*d", digits, value);
    return buffer;
  }

  // The number of times the letter at `i` repeats (any case).
  static std::size_t run(std::string_view pattern, std::size_t i) {
    std::size_t n = 1;
    while (i + n < pattern.size() && Upper(pattern[i + n]) == Upper(pattern[i])) ++n;
    return n;
  }

  // Whether an am/pm marker follows (outside quoted text): the hour is then on 12-hour clock.
  static bool HasAmPm(std::string_view rest) {
    // An unclosed quote ends the search with no marker found.
    for (std::size_t i = 0; i < rest.size(); ++i) {
      if (rest[i] == '"' || rest[i] == '\'') {
        const std::size_t end = rest.find(rest[i], i + 1);
        if (end == std::string_view::npos) return false;
        i = end;
      } else if (StartsWithNoCase(rest.substr(i), "am/pm") ||
                 StartsWithNoCase(rest.substr(i), "a/p") ||
                 StartsWithNoCase(rest.substr(i), "ampm")) {
        return true;
      }
    }
    return false;
  }

  // Writes the marker at the start of `text`; returns the characters used.
  std::size_t amPm(std::string_view text, std::string& out) const {
    const bool pm = parts_.hour >= 12;
    if (StartsWithNoCase(text, "am/pm")) {
      // Keeps the case as written: "AM/pm" gives "AM" before noon and "pm" after.
      out.append(text.substr(pm ? 3 : 0, 2));  // as written: "am", "PM" ...
      return 5;
    }
    if (StartsWithNoCase(text, "a/p")) {
      // "a/p" writes the single letter at 0 or 2, again in the pattern's case.
      out += text[pm ? 2 : 0];
      return 3;
    }
    if (StartsWithNoCase(text, "ampm")) {
      out += pm ? settings_.timePMString : settings_.timeAMString;
      return 4;
    }
    out += text[0];
    return 1;
  }

  void nested(std::string_view pattern, std::string& out, int depth) {
    // The top level is depth 0, so two levels of reference are rendered; a third, such as a format
    // that names itself twice over, writes nothing.
    if (depth < 2) write(pattern, out, depth + 1);
  }

  com::DateTime value_;
  com::DateTime::Parts parts_;
  // Held by reference: the writer must not outlive the settings it was built with.
  const FormatSettings& settings_;
};

// ---- Reading dates -----------------------------------------------------------------------

struct Scanner {
  std::string_view text;
  std::size_t pos = 0;

  // Only spaces are skipped, not tabs.
  void blanks() {
    while (pos < text.size() && text[pos] == ' ') ++pos;
  }
  bool atEnd() const { return pos >= text.size(); }
  // Stops after `maxDigits` digits, so a four-digit year cannot overflow `value`; `digits` reports
  // 0 on failure.
  std::optional<int> number(int maxDigits, int* digits = nullptr) {
    int value = 0, n = 0;
    while (pos < text.size() && n < maxDigits &&
           std::isdigit(static_cast<unsigned char>(text[pos]))) {
      value = value * 10 + (text[pos++] - '0');
      ++n;
    }
    if (digits) *digits = n;
    if (n == 0) return std::nullopt;
    return value;
  }
  bool literal(std::string_view what) {
    // An empty string never matches, so an empty date or time separator makes every step that
    // requires one fail.
    if (what.empty() || !text.substr(pos).starts_with(what)) return false;
    pos += what.size();
    return true;
  }
  bool literalNoCase(std::string_view what) {
    if (what.empty() || !StartsWithNoCase(text.substr(pos), what)) return false;
    pos += what.size();
    return true;
  }
};

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Needs month in 1..12; ScanDate checks the month before calling this.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

struct DateParts {
  int year = 0, month = 0, day = 0;
};

// Reads day, month and year in the order of the short date format.
std::optional<DateParts> ScanDate(Scanner& s, const FormatSettings& settings) {
  std::string order;
  for (const char c : settings.shortDateFormat) {
    const char u = Upper(c);
    // The first D, M and Y in the format fix the order: "dd.mm.yyyy" gives "DMY". If any of the
    // three is absent, "MDY" is used.
    if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
  }
  if (order.size() != 3) order = "MDY";
  int values[3] = {};
  int yearDigits = 0;
  for (int k = 0; k < 3; ++k) {
    if (k > 0 && !s.literal(settings.dateSeparator)) return std::nullopt;
    int digits = 0;
    const auto value = s.number(order[static_cast<std::size_t>(k)] == 'Y' ? 4 : 2, &digits);
    if (!value) return std::nullopt;
    values[k] = *value;
    if (order[static_cast<std::size_t>(k)] == 'Y') yearDigits = digits;
  }
  DateParts d;
  for (int k = 0; k < 3; ++k) {
    const char u = order[static_cast<std::size_t>(k)];
    (u == 'D' ? d.day : u == 'M' ? d.month : d.year) = values[k];
  }
  // Years of one or two digits are windowed: "49" gives 2049, "50" gives 1950 and "5" gives 2005.
  // A four-digit "0099" stays 99 and is rejected below.
  if (yearDigits <= 2) d.year += d.year < 50 ? 2000 : 1900;
  if (d.year < 100 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1 ||
      d.day > DaysInMonth(d.year, d.month)) {
    return std::nullopt;
  }
  return d;
}

struct TimeParts {
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

std::optional<TimeParts> ScanTime(Scanner& s, const FormatSettings& settings) {
  TimeParts t;
  const auto hour = s.number(2);
  // Hour and minute are required; seconds, and a fraction after them, are optional.
  if (!hour || !s.literal(settings.timeSeparator)) return std::nullopt;
  const auto minute = s.number(2);
  if (!minute) return std::nullopt;
  t.hour = *hour;
  t.minute = *minute;
  if (s.literal(settings.timeSeparator)) {
    const auto second = s.number(2);
    if (!second) return std::nullopt;
    t.second = *second;
    if (s.literal(settings.decimalSeparator) || s.literal(".")) {
      int digits = 0;
      const auto ms = s.number(3, &digits);
      if (!ms) return std::nullopt;
      // The fraction scales by its digit count: ".5" is 500 ms, ".05" is 50 and ".005" is 5. A
      // fourth digit is left unread and makes the caller fail at the end check.
      t.millisecond = *ms * (digits == 1 ? 100 : digits == 2 ? 10 : 1);
    }
  }
  s.blanks();
  // AM is tried before PM, and the settings' strings before the English ones; an empty settings
  // string never matches.
  const bool am = s.literalNoCase(settings.timeAMString) || s.literalNoCase("AM");
  const bool pm = !am && (s.literalNoCase(settings.timePMString) || s.literalNoCase("PM"));
  if (am || pm) {
    if (t.hour < 1 || t.hour > 12) return std::nullopt;
    // With a marker the hour must be 1..12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    t.hour = t.hour % 12 + (pm ? 12 : 0);
  }
  if (t.hour > 23 || t.minute > 59 || t.second > 59) return std::nullopt;
  return t;
}

}  // namespace

std::string FormatDateTime(std::string_view pattern, com::DateTime value,
                           const FormatSettings& settings) {
  std::string out;
  DateTimeWriter(value, settings).write(pattern, out);
  return out;
}

std::string DateTimeToStr(com::DateTime value, const FormatSettings& settings) {
  // "c" gives the short date, followed by the long time unless the time is midnight.
  return FormatDateTime("c", value, settings);
}

std::string DateToStr(com::DateTime value, const FormatSettings& settings) {
  return FormatDateTime("ddddd", value, settings);
}

std::optional<com::DateTime> TryStrToDate(std::string_view text, const FormatSettings& settings) {
  Scanner s{text};
  s.blanks();
  const auto date = ScanDate(s, settings);
  s.blanks();
  if (!date || !s.atEnd()) return std::nullopt;
  return com::DateTime::FromParts(date->year, date->month, date->day);
}

std::optional<com::DateTime> TryStrToDateTime(std::string_view text,
                                              const FormatSettings& settings) {
  Scanner s{text};
  s.blanks();
  const std::size_t start = s.pos;
  std::optional<DateParts> date = ScanDate(s, settings);
  // A failed date rewinds the cursor so the same text is read as a time: "10:30" fails as a date
  // at ':' and succeeds as a time.
  if (!date) s.pos = start;
  s.blanks();
  std::optional<TimeParts> time;
  if (!s.atEnd()) {
    time = ScanTime(s, settings);
    if (!time) return std::nullopt;
    s.blanks();
  }
  if (!s.atEnd() || (!date && !time)) return std::nullopt;
  // A time alone falls on day 0 (1899-12-30) and a date alone at midnight; blank text matches
  // neither and fails above.
  const DateParts d = date.value_or(DateParts{1899, 12, 30});
  const TimeParts t = time.value_or(TimeParts{});
  return com::DateTime::FromParts(d.year, d.month, d.day, t.hour, t.minute, t.second,
                                  t.millisecond);
}

}  // namespace platform
