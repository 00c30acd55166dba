/*
 * Derives FormatSettings from a Qt locale. FormatSettingsForLocale starts from Default and returns
 * it unchanged for C and POSIX names, or when Qt maps the name to C. Otherwise it replaces the
 * patterns, separators, names, AM/PM texts and currency fields. ConvertPattern rewrites Qt
 * date-time patterns into FormatDateTime patterns. FirstSeparator then reads the separators from
 * the converted patterns, so it must run after them. UserFormatSettings takes the locale name from
 * the environment and passes it on.
 */
#include "platform/format/LocaleSettings.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string Str(const QString& text) {
  return text.toStdString();
}

bool IsAsciiLetter(QChar c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A pattern of Qt's date-time format turned into the pattern form of FormatDateTime: months
// "M" become "m", minutes "m" become "n", 24-hour "H" becomes "h", "AP"/"ap" becomes "AMPM";
// Qt's time zone "t" is dropped with the blank before it; every other letter and quoted text
// is quoted, so that no literal letter is read as a directive.
std::string ConvertPattern(const QString& pattern) {
  std::string out;
  std::string literal;  // collected literal letters, written quoted
  const auto flushLiteral = [&] {
    if (literal.empty()) return;
    out += '"' + literal + '"';
    literal.clear();
  };
  const qsizetype n = pattern.size();
  // Each step takes a whole run of equal characters. For example, "dd.MM.yyyy" gives "dd", then
  // ".", then "mm", then "yyyy".
  for (qsizetype i = 0; i < n;) {
    const QChar c = pattern[i];
    qsizetype run = 1;
    while (i + run < n && pattern[i + run] == c) ++run;
    if (c == '\'') {
      // Quoted text; '' stands for one quote.
      if (run >= 2 && run % 2 == 0) {
        literal += std::string(static_cast<std::size_t>(run / 2), '\'');
        i += run;
        continue;
      }
      qsizetype j = i + 1;
      std::string text;
      while (j < n) {
        if (pattern[j] == '\'') {
          if (j + 1 < n && pattern[j + 1] == '\'') {
            text += '\'';
            j += 2;
            continue;
          }
          break;
        }
        text += Str(QString(pattern[j]));
        ++j;
      }
      literal += text;
      // With no closing quote, j is n and i becomes n+1, which also ends the loop.
      i = j + 1;
      continue;
    }
    std::string token;
    switch (c.unicode()) {
      case 'd':
        // Runs longer than four are capped at four, so "ddddd" gives "dddd".
        token = std::string(static_cast<std::size_t>(std::min<qsizetype>(run, 4)), 'd');
        break;
      case 'M':
      case 'L':
        token = std::string(static_cast<std::size_t>(std::min<qsizetype>(run, 4)), 'm');
        break;
      case 'y':
        // One or two y give "yy"; three or more give "yyyy".
        token = run <= 2 ? "yy" : "yyyy";
        break;
      case 'h':
      case 'H':
        token = run >= 2 ? "hh" : "h";
        break;
      case 'm':
        token = run >= 2 ? "nn" : "n";
        break;
      case 's':
        token = run >= 2 ? "ss" : "s";
        break;
      case 'z':
        token = run >= 2 ? "zzz" : "z";
        break;
      case 'A':
      case 'a':
        if (i + 1 < n && (pattern[i + 1] == 'P' || pattern[i + 1] == 'p')) {
          token = "AMPM";
          // A and P are different characters, so run was 1 here. Setting it to 2 skips both
          // letters.
          run = 2;
        }
        break;
      case 't':
        // The time zone: this library's patterns have none.
        while (!out.empty() && out.back() == ' ' && literal.empty()) out.pop_back();
        i += run;
        continue;
      default:
        break;
    }
    if (!token.empty()) {
      flushLiteral();
      out += token;
    } else if (IsAsciiLetter(c) || c == '"') {
      literal += Str(QString(run, c));
    } else {
      flushLiteral();
      out += Str(QString(run, c));
    }
    i += run;
  }
  flushLiteral();
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The first run of characters between the fields of a converted pattern, or `fallback`.
std::string FirstSeparator(const std::string& pattern, std::string_view fields,
                           const std::string& fallback) {
  // Skips the first field and takes everything up to the next field letter. For "dd.mm.yyyy" with
  // fields "dmy", the result is ".".
  const std::size_t field = pattern.find_first_of(fields);
  if (field == std::string::npos) return fallback;
  const std::size_t start = pattern.find_first_not_of(fields, field);
  if (start == std::string::npos) return fallback;
  const std::size_t end = pattern.find_first_of(fields, start);
  if (end == std::string::npos) return fallback;
  const std::string separator = pattern.substr(start, end - start);
  // A separator holding a double quote came from quoted literal text, so the fallback is kept
  // instead.
  return separator.find('"') == std::string::npos ? separator : fallback;
}

bool IsCLocale(std::string_view name) {
  // Only the part before an encoding (".") or a modifier ("@") is compared, so "C.UTF-8" counts as
  // C. An empty name also counts as C.
  const std::string_view base = name.substr(0, name.find_first_of(".@"));
  return base.empty() || base == "C" || base == "POSIX";
}

}  // namespace

FormatSettings FormatSettingsForLocale(std::string_view name) {
  FormatSettings s = FormatSettings::Default();
  if (IsCLocale(name)) return s;
  const QLocale locale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  // Qt turns names it does not know into the C locale, and then Default is returned as it stands.
  if (locale.language() == QLocale::C) return s;

  s.shortDateFormat = ConvertPattern(locale.dateFormat(QLocale::ShortFormat));
  s.longDateFormat = ConvertPattern(locale.dateFormat(QLocale::LongFormat));
  s.shortTimeFormat = ConvertPattern(locale.timeFormat(QLocale::ShortFormat));
  s.longTimeFormat = ConvertPattern(locale.timeFormat(QLocale::LongFormat));
  // This reads the converted patterns, so the field letters are d, m, y and h, n, s rather than
  // Qt's.
  s.dateSeparator = FirstSeparator(s.shortDateFormat, "dmy", s.dateSeparator);
  s.timeSeparator = FirstSeparator(s.longTimeFormat, "hns", s.timeSeparator);
  s.decimalSeparator = Str(locale.decimalPoint());
  s.thousandSeparator = Str(locale.groupSeparator());
  // The locale's AM/PM texts are taken only when its long time pattern is 12-hour after
  // conversion. Otherwise both texts stay empty.
  const bool twelveHours = s.longTimeFormat.find("AMPM") != std::string::npos;
  s.timeAMString = twelveHours ? Str(locale.amText()) : std::string();
  s.timePMString = twelveHours ? Str(locale.pmText()) : std::string();
  for (int month = 1; month <= 12; ++month) {
    const auto index = static_cast<std::size_t>(month - 1);
    s.longMonthNames[index] = Str(locale.monthName(month, QLocale::LongFormat));
    s.shortMonthNames[index] = Str(locale.monthName(month, QLocale::ShortFormat));
  }
  for (int day = 1; day <= 7; ++day) {  // Qt counts from Monday, the settings from Sunday
    // day % 7 maps Qt's Monday to Saturday (1 to 6) onto indexes 1 to 6, and Sunday (7) onto index
    // 0.
    const auto index = static_cast<std::size_t>(day % 7);
    s.longDayNames[index] = Str(locale.dayName(day, QLocale::LongFormat));
    s.shortDayNames[index] = Str(locale.dayName(day, QLocale::ShortFormat));
  }

  // Money: the symbol's place from how the locale writes one unit.
  s.currencyString = Str(locale.currencySymbol());
  const QString one = locale.toCurrencyString(1.0);
  const QString symbol = locale.currencySymbol();
  if (!symbol.isEmpty() && one.contains(symbol)) {
    const bool before = one.startsWith(symbol);
    // Blank means the character next to the symbol is not a digit. For "1,00 €" the symbol comes
    // after the number and a blank precedes it, which gives currencyFormat 3 and negCurrFormat 8.
    // For "$1.00" it gives 0 and 1.
    const bool blank = before ? !one.mid(symbol.size(), 1).at(0).isDigit()
                              : !one.at(one.size() - symbol.size() - 1).isDigit();
    s.currencyFormat = before ? (blank ? 2 : 0) : (blank ? 3 : 1);
    s.negCurrFormat = before ? (blank ? 9 : 1) : (blank ? 8 : 5);
  }
  // Decimals are the digits right after the decimal point in the same text. "1,00 €" gives 2, and
  // a text with no point gives 0.
  const qsizetype point = one.indexOf(locale.decimalPoint());
  if (point >= 0) {
    int decimals = 0;
    for (qsizetype i = point + locale.decimalPoint().size(); i < one.size() && one.at(i).isDigit();
         ++i) {
      ++decimals;
    }
    s.currencyDecimals = decimals;
  } else {
    s.currencyDecimals = 0;
  }
  return s;
}

FormatSettings UserFormatSettings() {
  // The first variable that is set and not empty decides, even when it names a C locale. The later
  // variables are then not read.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return FormatSettingsForLocale(value);
  }
  return FormatSettings::Default();
}

}  // namespace platform
