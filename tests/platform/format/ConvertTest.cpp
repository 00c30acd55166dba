/*
 * Pins the text conversions between floats, integers, booleans and strings. Floats print with at
 * most fifteen significant digits and switch to an exponent form when that is shorter. They parse
 * only with the decimal separator of the given settings. The Try functions return an empty
 * optional on bad input, while the plain ones throw ConvertError quoting the input, and a round
 * trip through FloatToStr and StrToFloat must give back the same text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/format/Convert.h"

namespace {

using platform::FormatSettings;

// 0.1 + 0.2 is stored as 0.30000000000000004, which rounds to "0.3" at fifteen digits; 1e15 would
// need sixteen digits written out, so it takes the exponent form, with no plus sign and no
// padding.
TEST(Convert, FloatToStrUsesFifteenDigitsAndTheShorterForm) {
  const std::pair<double, const char*> cases[] = {
      {1.5, "1.5"},
      {100.0, "100"},
      {-0.5, "-0.5"},
      {0.0, "0"},
      {0.1 + 0.2, "0.3"},
      {1.0 / 3.0, "0.333333333333333"},
      {1e14, "100000000000000"},
      {1e15, "1E15"},
      {1e20, "1E20"},
      {0.0001, "0.0001"},
      {1e-5, "1E-5"},
      {-1.25e-7, "-1.25E-7"},
      {123456.789, "123456.789"},
  };
  for (const auto& [value, expected] : cases)
    EXPECT_EQ(platform::FloatToStr(value), expected) << value;
  EXPECT_EQ(platform::FloatToStr(1.5, FormatSettings::German()), "1,5");
  EXPECT_EQ(platform::FloatToStr(std::numeric_limits<double>::infinity()), "INF");
}

TEST(Convert, StrToFloatReadsTheSettingsSeparatorOnly) {
  EXPECT_DOUBLE_EQ(platform::StrToFloat(" -2.5 "), -2.5);
  EXPECT_DOUBLE_EQ(platform::StrToFloat("1E3"), 1000.0);
  EXPECT_DOUBLE_EQ(platform::StrToFloat(".5"), 0.5);
  EXPECT_DOUBLE_EQ(platform::StrToFloat("1,5e3", FormatSettings::German()), 1500.0);
  // "1,5" fails because the default separator is "."; "1e999" overflows a double and is rejected
  // rather than read as infinity.
  for (const char* bad : {"", "abc", "1.5.2", "1e", "1,5", "- 1", "1e999"}) {
    EXPECT_FALSE(platform::TryStrToFloat(bad)) << bad;
  }
  EXPECT_FALSE(platform::TryStrToFloat("1.5", FormatSettings::German()));
  try {
    platform::StrToFloat("zwei");
    FAIL() << "no error";
  } catch (const platform::ConvertError& error) {
    // The message wraps the offending text in single quotes.
    EXPECT_NE(std::string(error.what()).find("'zwei'"), std::string::npos);
  }
  // What FloatToStr writes, StrToFloat reads back.
  for (const double value : {0.1, -123.456, 1e-5, 6.02214076e23}) {
    EXPECT_EQ(platform::FloatToStr(platform::StrToFloat(platform::FloatToStr(value))),
              platform::FloatToStr(value));
  }
}

// The separator is read from the settings themselves, also when it is long and when none is
// set (then ".").
TEST(Convert, StrToFloatReadsSeparatorsOfAnyLength) {
  for (const std::string& separator : {std::string(","), std::string(" dec "),
                                       std::string("<decimal-separator>"), std::string(40, '#')}) {
    FormatSettings settings = FormatSettings::Default();
    settings.decimalSeparator = separator;
    const auto value = platform::TryStrToFloat("2" + separator + "25", settings);
    ASSERT_TRUE(value) << separator;
    EXPECT_DOUBLE_EQ(*value, 2.25) << separator;
  }
  FormatSettings none = FormatSettings::Default();
  none.decimalSeparator.clear();
  EXPECT_DOUBLE_EQ(platform::StrToFloat("2.25", none), 2.25);
}

TEST(Convert, IntegersAndBooleansAsDelphiReadsThem) {
  EXPECT_EQ(platform::StrToInt(" 42 "), 42);
  // Both "$" and "0x" mark hexadecimal, and a leading minus applies to them; the most negative
  // 64-bit value parses, while one past the maximum fails.
  EXPECT_EQ(platform::StrToInt("$FF"), 255);
  EXPECT_EQ(platform::StrToInt("-0x10"), -16);
  EXPECT_EQ(platform::StrToInt("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
  for (const char* bad : {"", "12a", "9223372036854775808", "1.0", "$"}) {
    EXPECT_FALSE(platform::TryStrToInt(bad)) << bad;
  }
  EXPECT_THROW(platform::StrToInt("x"), platform::ConvertError);
  EXPECT_EQ(platform::IntToStr(-17), "-17");

  // Words match in any case, and any nonzero number counts as true, so "-1" and "1" both read as
  // true.
  const std::pair<const char*, std::optional<bool>> bools[] = {
      {"True", true}, {"FALSE", false}, {"true", true},        {"-1", true},
      {"0", false},   {"1", true},      {"yes", std::nullopt}, {"", std::nullopt},
  };
  for (const auto& [text, expected] : bools)
    EXPECT_EQ(platform::TryStrToBool(text), expected) << text;
  EXPECT_EQ(platform::BoolToStr(true), "True");
  EXPECT_EQ(platform::BoolToStr(false), "False");
  EXPECT_THROW(platform::StrToBool("ja"), platform::ConvertError);
}

}  // namespace
