/*
 * Pins the printf-like Format family. FormatList takes a vector of FormatArg, Format takes the
 * arguments directly or as a braced list, and FormatWith adds explicit settings. A directive may
 * carry an index, a width and a precision, with "*" taking either value from the arguments, and
 * number directives follow the settings' separators and currency form. A directive that does not
 * match its argument, or has none, throws FormatError naming the pattern and the directive.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/com/Variant.h"
#include "platform/format/Format.h"

namespace {

using platform::Format;
using platform::FormatArg;
using platform::FormatError;
using platform::FormatSettings;

// One pattern, its arguments and the full expected output.
struct Case {
  const char* pattern;
  std::vector<FormatArg> args;
  const char* expected;
};

TEST(Format, DirectivesAsDelphiWritesThem) {
  // Typed -1 values, so "%u" and "%x" see a 32-bit or a 64-bit argument and print FFFFFFFF or
  // sixteen Fs.
  const std::int32_t minusOne32 = -1;
  const std::int64_t minusOne64 = -1;
  // In the "%.2f" row, 0.125 is stored exactly and rounds away from zero to 0.13, 2.675 is stored
  // slightly below and gives 2.67, and -0.001 prints with no minus sign. In "%1:s %0:s %s" the
  // plain "%s" takes the argument after the last one used, index 1, hence "b a b". Width and
  // precision count characters, not bytes, and true prints as -1 under "%d".
  const Case cases[] = {
      {"%s_%s.def", {"F", std::string("frmMain")}, "F_frmMain.def"},
      {"no directives", {}, "no directives"},
      {"100%%", {}, "100%"},
      {"%d|%5d|%-5d|", {42, 42, 42}, "42|   42|42   |"},
      {"%.3d %.3d %.1d", {7, -7, 12345}, "007 -007 12345"},
      {"%u", {minusOne32}, "4294967295"},
      {"%d", {std::numeric_limits<std::uint64_t>::max()}, "18446744073709551615"},
      {"%d", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"%x %X %.4x", {255, 255, 255}, "FF FF 00FF"},
      {"%x", {minusOne32}, "FFFFFFFF"},
      {"%x", {minusOne64}, "FFFFFFFFFFFFFFFF"},
      {"%f|%.0f|%8.3f|%-8.1f|", {3.14159, 2.5, 3.14159, -1.25}, "3.14|3|   3.142|-1.3    |"},
      {"%.2f %.2f %.2f", {0.125, 2.675, -0.001}, "0.13 2.67 0.00"},
      {"%e|%.3e", {1.5, -12345.678}, "1.50000000000000E+000|-1.23E+004"},
      {"%g|%g|%g", {0.5, 100.0, 1e-7}, "0.5|100|1E-007"},
      {"%n|%.0n|%n", {1234567.891, 1234567.5, -999.999}, "1,234,567.89|1,234,568|-1,000.00"},
      {"%m|%m", {1234.5, -1234.5}, "$1,234.50|($1,234.50)"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*d|%.*f", {5, 42, 4, 7, 1, 2.25}, "   42|7   |2.3"},
      {"%.2s|%5s|%-4s|", {"äöü", "ä", "€"}, "äö|    ä|€   |"},
      {"%s%s", {'c', std::string_view("view")}, "cview"},
      {"%d %d", {true, false}, "-1 0"},
      {"%S and %D", {"upper", 3}, "upper and 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FormatList(c.pattern, c.args), c.expected) << c.pattern;
  }
}

TEST(Format, RegionalSeparators) {
  const FormatSettings german = FormatSettings::German();
  // German settings put the currency sign after the amount and write negative money with a minus,
  // where the default settings use parentheses.
  EXPECT_EQ(platform::FormatWith(german, "%n|%f|%m|%m", 1234567.891, 0.5, 1234.5, -3.0),
            "1.234.567,89|0,50|1.234,50 €|-3,00 €");
  FormatSettings custom = FormatSettings::Default();
  custom.thousandSeparator = "'";
  custom.decimalSeparator = ",";
  EXPECT_EQ(platform::FormatWith(custom, "%.1n", 9876543.21), "9'876'543,2");
}

// The thousand separator goes every three digits counted from the decimal separator, for
// integer parts of every length.
TEST(Format, ThousandSeparatorsForEveryLengthOfTheIntegerPart) {
  // Integer parts from one to eleven digits cover every position of the first group, so a
  // separator must never land before the first digit.
  const struct {
    double value;
    const char* number;
    const char* money;
  } cases[] = {
      {0.0, "0.00", "$0.00"},
      {123.0, "123.00", "$123.00"},
      {1234.0, "1,234.00", "$1,234.00"},
      {12345.0, "12,345.00", "$12,345.00"},
      {123456.0, "123,456.00", "$123,456.00"},
      {1234567.0, "1,234,567.00", "$1,234,567.00"},
      {12345678.0, "12,345,678.00", "$12,345,678.00"},
      {12345678901.0, "12,345,678,901.00", "$12,345,678,901.00"},
      {-12345.0, "-12,345.00", "($12,345.00)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::Format("%n", c.value), c.number) << c.value;
    EXPECT_EQ(platform::Format("%m", c.value), c.money) << c.value;
  }
  EXPECT_EQ(platform::FormatWith(FormatSettings::German(), "%.0n", 12345678.0), "12.345.678");
}

TEST(Format, VariadicAndListFrontsAgree) {
  const std::string name = "tblKunden";
  EXPECT_EQ(Format("%s_%s.def", "T", name), "T_tblKunden.def");
  EXPECT_EQ(Format("%s_%s.def", {"T", name}), "T_tblKunden.def");
  EXPECT_EQ(Format("%s-%d-%d", "Export", 1234, 5), "Export-1234-5");
  int value = 0;
  // "%p" writes every hex digit of the pointer, two per byte, so its length is fixed.
  const std::string pointer = Format("%p", static_cast<const void*>(&value));
  EXPECT_EQ(pointer.size(), sizeof(void*) * 2);
  EXPECT_NE(pointer.find_first_not_of('0'), std::string::npos);
}

TEST(Format, VariantsFormatByTheTypeTheyHold) {
  const com::Variant flag(true), number(std::int32_t{5}), real(2.25), text("12"),
      null = com::Variant::Null();
  // A Null variant prints as empty text with "%s" but fails with "%d", and the text "12" is read
  // as a number for "%d".
  EXPECT_EQ(Format("%s %s %s %s|%s|", flag, number, real, text, null), "True 5 2.25 12||");
  EXPECT_EQ(Format("%d %d %.1f %d", flag, number, real, text), "-1 5 2.3 12");
  EXPECT_EQ(Format("%x", com::Variant(std::int32_t{-1})), "FFFFFFFF");
  EXPECT_THROW(Format("%d", com::Variant("abc")), FormatError);
  EXPECT_THROW(Format("%d", null), FormatError);
}

// Every fault names the pattern and the directive, and never reads past the arguments.
TEST(Format, MismatchedAndMissingArgumentsThrowNamingPatternAndDirective) {
  struct Bad {
    const char* pattern;
    std::vector<FormatArg> args;
    const char* directive;
  };
  // The directive is searched for in double quotes; for "%-:s" the expected directive is empty, so
  // only the pattern is checked.
  const Bad cases[] = {
      {"Objekt %d", {"text"}, "\"%d\""},
      {"Name %s", {5}, "\"%s\""},
      {"%s: %5.2f", {"x", 5}, "\"%5.2f\""},
      {"%x", {1.5}, "\"%x\""},
      {"%p", {7}, "\"%p\""},
      {"%s %s", {"only one"}, "\"%s\""},
      {"%2:s", {"a", "b"}, "\"%2:s\""},
      {"%*d", {"wide", 5}, "\"%*\""},
      {"%d", {}, "\"%d\""},
      {"ends with %5", {1}, "\"%5\""},
      {"%y", {1}, "\"%y\""},
      {"%-:s", {"a"}, ""},
  };
  for (const Bad& c : cases) {
    try {
      platform::FormatList(c.pattern, c.args);
      ADD_FAILURE() << "no error for " << c.pattern;
    } catch (const FormatError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(std::string("\"") + c.pattern + "\""), std::string::npos) << message;
      EXPECT_NE(message.find(c.directive), std::string::npos) << message;
    }
  }
  try {
    Format("%s %s", "one");
    ADD_FAILURE() << "no error";
  } catch (const FormatError& error) {
    // Arguments are counted from 1 in the message.
    EXPECT_NE(std::string(error.what()).find("argument 2"), std::string::npos) << error.what();
  }
  // A width this large is rejected with FormatError.
  EXPECT_THROW(Format("%999999999d", 1), FormatError);
}

}  // namespace
