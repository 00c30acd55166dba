/*
 * Tests the Variant value type: conversion to and from text, coercion between types with overflow
 * and bad-input errors, Null, Empty and Missing, and equality. It also tests the DateTime and
 * Currency types it builds on. Tables of cases pair an input with an expected result or error
 * code. ExpectComError checks that each failure carries the right HRESULT and a message naming the
 * offending value.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

using com::ComError;
using com::Currency;
using com::DateTime;
using com::Variant;
using com::VarType;

namespace {

// Runs `f`, expecting ComError with `code` whose message contains `fragment`.
template <class F>
void ExpectComError(F&& f, com::HRESULT code, const std::string& fragment,
                    const std::string& context) {
  try {
    f();
    ADD_FAILURE() << context << ": no error";
  } catch (const ComError& e) {
    // Codes are compared by name, so a mismatch reports readable names instead of raw numbers.
    EXPECT_EQ(com::HResultName(e.code()), com::HResultName(code)) << context << ": " << e.what();
    EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos)
        << context << ": message \"" << e.what() << "\" does not name \"" << fragment << "\"";
  }
}

TEST(VariantText, ValuesToText) {
  struct Case {
    Variant value;
    std::string text;
  };
  // Currency is scaled by 10,000, so 12345 shows as 1.2345. DateTime counts days from 1899-12-30,
  // with the fraction as time of day. A date with no time shows only the date, and day 0 shows
  // only the time. With −1.25 the time part is positive: day −1 at 06:00. A time of 23:59:59.600
  // rounds to the next midnight. Doubles use the shortest text that reads back exactly, with a
  // two-digit signed exponent for very small or large values.
  const std::vector<Case> cases = {
      {Variant(true), "True"},
      {Variant(false), "False"},
      {Variant(), ""},
      {Variant(std::int32_t{-42}), "-42"},
      {Variant(std::int16_t{32767}), "32767"},
      {Variant(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Variant(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Variant(std::uint8_t{255}), "255"},
      {Variant(0.1), "0.1"},
      {Variant(1.0 / 3.0), "0.3333333333333333"},
      {Variant(-0.0), "0"},
      {Variant(123456.5), "123456.5"},
      {Variant(0.0001), "0.0001"},
      {Variant(1.5e-7), "1.5E-07"},
      {Variant(1e20), "1E+20"},
      {Variant(100000000000000.0), "100000000000000"},
      {Variant(0.1f), "0.1"},
      {Variant(Currency{12345}), "1.2345"},
      {Variant(Currency{-5000}), "-0.5"},
      {Variant(Currency{20000}), "2"},
      {Variant(Currency{std::numeric_limits<std::int64_t>::min()}), "-922337203685477.5808"},
      {Variant(DateTime::FromParts(2024, 2, 29)), "2024-02-29"},
      {Variant(DateTime::FromParts(2024, 2, 29, 13, 5, 9)), "2024-02-29 13:05:09"},
      {Variant(DateTime{0.5}), "12:00:00"},
      {Variant(DateTime{0.0}), "00:00:00"},
      {Variant(DateTime{-1.25}), "1899-12-29 06:00:00"},
      {Variant(DateTime::FromParts(2024, 1, 1, 23, 59, 59, 600)), "2024-01-02"},
      {Variant(std::vector<std::uint8_t>{'a', 'b'}), "ab"},
      {Variant("text"), "text"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.toString(), c.text) << com::VarTypeName(c.value.type());
  }
}

TEST(VariantText, DoublesReadBackExactly) {
  for (const double d : {0.1, 1.0 / 3.0, 2.0 / 3.0 * 1e-300, 1.7976931348623157e308, 5e-324,
                         -123.456789012345678, 1e15, 999999999999999.9}) {
    const std::string text = Variant(d).toString();
    EXPECT_EQ(Variant(text).toDouble(), d) << text;
    // Text never uses a comma as decimal mark, whatever the locale.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
  }
}

TEST(VariantText, TextToNumbers) {
  struct Case {
    std::string text;
    double value;
  };
  // Surrounding whitespace is trimmed and "d" serves as an exponent marker. "&H" and "&O" prefixes
  // read hex and octal. "TRUE" reads as −1, and a value too small to hold underflows to 0.
  const std::vector<Case> cases = {
      {" 12.5 ", 12.5}, {"\t-1.5e3", -1500}, {"+.5", 0.5},  {"7.", 7},    {"1E-2", 0.01},
      {"1d2", 100},     {"&HFF", 255},       {"&o17", 15},  {"TRUE", -1}, {" false ", 0},
      {"-&H10", -16},   {"0000.000", 0},     {"1e-400", 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Variant(c.text).toDouble(), c.value) << '"' << c.text << '"';
  }
}

TEST(VariantText, IntegersRoundHalfToEvenAndReadHexAsBitPatterns) {
  struct Case {
    Variant value;
    VarType target;
    Variant expected;
  };
  // Halves round to even: 2.5 goes to 2, 3.5 to 4, −2.5 to −2, and Currency 1.5001 goes to 2. Hex
  // text is a bit pattern for the target width, so "&HFFFF" is −1 as I2 but 65535 as I4. For
  // Currency, "1.23455" is 12345.5 ten-thousandths and rounds to even 12346, while "1.23445"
  // rounds to 12344. Any nonzero value converts to true.
  const std::vector<Case> cases = {
      {Variant("2.5"), VarType::I4, Variant(std::int32_t{2})},
      {Variant("3.5"), VarType::I4, Variant(std::int32_t{4})},
      {Variant("-2.5"), VarType::I4, Variant(std::int32_t{-2})},
      {Variant("2.5000001"), VarType::I4, Variant(std::int32_t{3})},
      {Variant(2.5), VarType::I2, Variant(std::int16_t{2})},
      {Variant(-3.5), VarType::I2, Variant(std::int16_t{-4})},
      {Variant(Currency{25000}), VarType::I4, Variant(std::int32_t{2})},
      {Variant(Currency{-35000}), VarType::I4, Variant(std::int32_t{-4})},
      {Variant(Currency{15001}), VarType::I4, Variant(std::int32_t{2})},
      {Variant("&HFFFF"), VarType::I2, Variant(std::int16_t{-1})},
      {Variant("&HFFFF"), VarType::I4, Variant(std::int32_t{65535})},
      {Variant("&HFF"), VarType::I1, Variant(std::int8_t{-1})},
      {Variant("&HFFFFFFFF"), VarType::I4, Variant(std::int32_t{-1})},
      {Variant("9223372036854775807"), VarType::I8,
       Variant(std::numeric_limits<std::int64_t>::max())},
      {Variant("18446744073709551615"), VarType::UI8,
       Variant(std::numeric_limits<std::uint64_t>::max())},
      {Variant("-2147483648"), VarType::I4, Variant(std::numeric_limits<std::int32_t>::min())},
      {Variant("1.5e2"), VarType::UI1, Variant(std::uint8_t{150})},
      {Variant(true), VarType::I4, Variant(std::int32_t{-1})},
      {Variant("True"), VarType::I2, Variant(std::int16_t{-1})},
      {Variant(), VarType::I4, Variant(std::int32_t{0})},
      {Variant(DateTime{1.5}), VarType::I4, Variant(std::int32_t{2})},
      {Variant("922337203685477.5807"), VarType::Currency,
       Variant(Currency{std::numeric_limits<std::int64_t>::max()})},
      {Variant("1.23455"), VarType::Currency, Variant(Currency{12346})},
      {Variant("1.23445"), VarType::Currency, Variant(Currency{12344})},
      {Variant(1.5), VarType::Currency, Variant(Currency{15000})},
      {Variant(std::int32_t{-1}), VarType::Bool, Variant(true)},
      {Variant(0.0), VarType::Bool, Variant(false)},
      {Variant(-0.001), VarType::Bool, Variant(true)},
      {Variant("0"), VarType::Bool, Variant(false)},
      {Variant("0.5"), VarType::Bool, Variant(true)},
      {Variant("fAlSe"), VarType::Bool, Variant(false)},
      {Variant(std::int32_t{7}), VarType::BStr, Variant("7")},
      {Variant("x"), VarType::ByteArray, Variant(std::vector<std::uint8_t>{'x'})},
      {Variant(), VarType::Null, Variant::Null()},
      {Variant("1.5"), VarType::R4, Variant(1.5f)},
  };
  for (const auto& c : cases) {
    // `toStringOr` is used for the label because Null would throw on `toString`.
    const std::string context = c.value.toStringOr("<empty>") + " -> " + com::VarTypeName(c.target);
    try {
      const Variant converted = c.value.changeType(c.target);
      EXPECT_TRUE(converted == c.expected)
          << context << ": got " << com::VarTypeName(converted.type()) << " "
          << converted.toStringOr("<null>");
    } catch (const ComError& e) {
      ADD_FAILURE() << context << ": " << e.what();
    }
  }
}

TEST(VariantText, OverflowForEveryWidth) {
  struct Case {
    Variant value;
    VarType target;
    std::string named;  // what the message must show
  };
  // Text inputs are named in quotes and other values as their text. "32767.5" overflows I2 because
  // half-to-even rounds it to 32768. A Date must lie within −657434 to 2958465 days (years 100 to
  // 9999), so 3e6 and −700000 fall outside.
  const std::vector<Case> cases = {
      {Variant(std::int32_t{128}), VarType::I1, "128"},
      {Variant(std::int32_t{-129}), VarType::I1, "-129"},
      {Variant(std::int32_t{256}), VarType::UI1, "256"},
      {Variant(std::int32_t{-1}), VarType::UI1, "-1"},
      {Variant(std::int32_t{32768}), VarType::I2, "32768"},
      {Variant(std::int32_t{-32769}), VarType::I2, "-32769"},
      {Variant(std::int32_t{65536}), VarType::UI2, "65536"},
      {Variant(std::int64_t{2147483648LL}), VarType::I4, "2147483648"},
      {Variant(std::int32_t{-1}), VarType::UI4, "-1"},
      {Variant(std::int64_t{4294967296LL}), VarType::UI4, "4294967296"},
      {Variant("9223372036854775808"), VarType::I8, "\"9223372036854775808\""},
      {Variant(std::numeric_limits<std::uint64_t>::max()), VarType::I8, "18446744073709551615"},
      {Variant(std::int32_t{-1}), VarType::UI8, "-1"},
      {Variant(1e300), VarType::I8, "1E+300"},
      {Variant(std::nan("")), VarType::I4, "nan"},
      {Variant("&H10000"), VarType::I2, "\"&H10000\""},
      {Variant("32767.5"), VarType::I2, "\"32767.5\""},
      {Variant(1e39), VarType::R4, "1E+39"},
      {Variant("1e400"), VarType::R8, "\"1e400\""},
      {Variant(1e16), VarType::Currency, "1E+16"},
      {Variant("922337203685477.5808"), VarType::Currency, "\"922337203685477.5808\""},
      {Variant(3e6), VarType::Date, "3000000"},
      {Variant(std::int32_t{-700000}), VarType::Date, "-700000"},
  };
  for (const auto& c : cases) {
    ExpectComError([&] { (void)c.value.changeType(c.target); }, com::DISP_E_OVERFLOW, c.named,
                   c.named + " -> " + com::VarTypeName(c.target));
  }
  // 2^40 = 1099511627776 does not fit in 32 bits, so the narrowing getter throws like changeType
  // does.
  ExpectComError([] { (void)Variant(std::int64_t{1} << 40).toInt32(); }, com::DISP_E_OVERFLOW,
                 "1099511627776", "toInt32");
}

TEST(VariantText, BadTextNamesTheInput) {
  struct Case {
    std::string text;
    VarType target;
  };
  // Every case is a type mismatch, not an overflow. Dates must be real (2023 has no Feb 29), hours
  // stop at 23, and a PM suffix needs a 12-hour time. Hex is refused for dates, and a comma is not
  // accepted as a decimal mark.
  const std::vector<Case> cases = {
      {"", VarType::I4},
      {"abc", VarType::I4},
      {"1.2.3", VarType::R8},
      {"&HG", VarType::I4},
      {"&", VarType::I4},
      {"1e", VarType::R8},
      {"--1", VarType::I2},
      {"12abc", VarType::I4},
      {"1 2", VarType::I4},
      {"yes", VarType::Bool},
      {"13/45/2020", VarType::Date},
      {"2023-02-29", VarType::Date},
      {"25:00", VarType::Date},
      {"13:00 PM", VarType::Date},
      {"&H1", VarType::Date},
      {"1,5", VarType::Currency},
  };
  for (const auto& c : cases) {
    ExpectComError([&] { (void)Variant(c.text).changeType(c.target); }, com::DISP_E_TYPEMISMATCH,
                   "\"" + c.text + "\"", "\"" + c.text + "\" -> " + com::VarTypeName(c.target));
  }
}

TEST(VariantText, NullAndEmpty) {
  const Variant null = Variant::Null();
  // Null converts only to Null. Every other conversion throws with a message naming Null.
  ExpectComError([&] { (void)null.toInt32(); }, com::DISP_E_TYPEMISMATCH, "Null", "toInt32");
  ExpectComError([&] { (void)null.toString(); }, com::DISP_E_TYPEMISMATCH, "Null", "toString");
  ExpectComError([&] { (void)null.toBool(); }, com::DISP_E_TYPEMISMATCH, "Null", "toBool");
  ExpectComError([&] { (void)null.changeType(VarType::BStr); }, com::DISP_E_TYPEMISMATCH, "Null",
                 "changeType");
  EXPECT_EQ(null.toStringOr("(none)"), "(none)");
  EXPECT_TRUE(null.changeType(VarType::Null).isNull());
  EXPECT_EQ(Variant().toStringOr("(none)"), "(none)");
  // Empty, unlike Null, converts quietly to 0, false, no bytes and a null dispatch pointer.
  EXPECT_EQ(Variant().toInt64(), 0);
  EXPECT_FALSE(Variant().toBool());
  EXPECT_TRUE(Variant().toBytes().empty());
  EXPECT_FALSE(Variant().toDispatch());
  EXPECT_TRUE(Variant::Missing().isMissing());
  // Missing is one particular error value, so another error code is not treated as Missing.
  EXPECT_FALSE(Variant(com::ErrorCode{com::E_FAIL}).isMissing());
  ExpectComError([] { (void)Variant::Missing().toInt32(); }, com::DISP_E_TYPEMISMATCH, "VT_ERROR",
                 "missing");
}

TEST(VariantText, EqualityIsTypeAndValue) {
  EXPECT_TRUE(Variant(std::int32_t{1}) == Variant(std::int32_t{1}));
  // Equal numbers of different widths are not equal, and `long long` maps to the same type as
  // `int64_t`.
  EXPECT_FALSE(Variant(std::int32_t{1}) == Variant(std::int64_t{1}));
  EXPECT_TRUE(Variant(5LL) == Variant(std::int64_t{5}));
  EXPECT_TRUE(Variant(5ULL) == Variant(std::uint64_t{5}));
  EXPECT_FALSE(Variant("a") == Variant("A"));
  EXPECT_FALSE(Variant() == Variant::Null());
  EXPECT_TRUE(Variant(1.0f).isNumeric());
  EXPECT_TRUE(Variant(true).isNumeric());
  EXPECT_FALSE(Variant(DateTime{1}).isNumeric());
  EXPECT_FALSE(Variant("1").isNumeric());
}

TEST(VariantDate, TextToDates) {
  struct Case {
    std::string text;
    DateTime expected;
  };
  // ISO dates take a space or "T" before the time and may have fractional seconds. US m/d/y dates
  // take 12-hour AM/PM times. Two-digit years 0–29 mean 20xx and 30–99 mean 19xx. "#" delimiters
  // are stripped, a bare time gives only the day fraction, and a bare number is a day count.
  const std::vector<Case> cases = {
      {"2024-03-01", DateTime::FromParts(2024, 3, 1)},
      {" 2024-03-01 14:30 ", DateTime::FromParts(2024, 3, 1, 14, 30)},
      {"2024-03-01T14:30:15", DateTime::FromParts(2024, 3, 1, 14, 30, 15)},
      {"2024-03-01 14:30:15.25", DateTime::FromParts(2024, 3, 1, 14, 30, 15, 250)},
      {"3/1/2024", DateTime::FromParts(2024, 3, 1)},
      {"3/1/2024 2:30 PM", DateTime::FromParts(2024, 3, 1, 14, 30)},
      {"12/31/1999 12:00:05 am", DateTime::FromParts(1999, 12, 31, 0, 0, 5)},
      {"1/2/29", DateTime::FromParts(2029, 1, 2)},
      {"1/2/30", DateTime::FromParts(1930, 1, 2)},
      {"#1/2/2024 10:00:00#", DateTime::FromParts(2024, 1, 2, 10)},
      {"1/1/1800 18:00", DateTime::FromParts(1800, 1, 1, 18)},
      {"14:30:15", DateTime{(14 * 3600 + 30 * 60 + 15) / 86400.0}},
      {"12:00 PM", DateTime{0.5}},
      {"45000", DateTime{45000}},
  };
  for (const auto& c : cases) {
    try {
      EXPECT_EQ(Variant(c.text).toDate().days, c.expected.days) << c.text;
    } catch (const ComError& e) {
      ADD_FAILURE() << c.text << ": " << e.what();
    }
  }
  // What a date shows as text reads back as the same date.
  for (const auto& d : {DateTime::FromParts(1850, 7, 4, 8, 15, 30),
                        DateTime::FromParts(2024, 2, 29), DateTime{0.75}}) {
    EXPECT_EQ(Variant(Variant(d).toString()).toDate().days, d.days) << Variant(d).toString();
  }
}

TEST(VariantDate, PartsAndDaysAgreeExactly) {
  // Day 0 is 1899-12-30. 1900-01-01 at noon is day 2 plus 0.5.
  EXPECT_EQ(DateTime::FromParts(1899, 12, 30).days, 0.0);
  EXPECT_EQ(DateTime::FromParts(1899, 12, 29, 6).days, -1.25);
  EXPECT_EQ(DateTime::FromParts(1900, 1, 1, 12).days, 2.5);
  EXPECT_EQ(DateTime::FromParts(100, 1, 1).days, -657434.0);
  EXPECT_EQ(DateTime::FromParts(9999, 12, 31).days, 2958465.0);
  // -0.5 and 0.5 are the same moment: noon of day 0.
  EXPECT_EQ(DateTime{-0.5}.ToParts().hour, 12);
  EXPECT_EQ(DateTime{-0.5}.ToParts().day, 30);

  // Every millisecond of a day and days across the whole range (before and after day 0) come
  // back as the same parts.
  const std::vector<std::array<int, 3>> days = {
      {100, 1, 1},    {1600, 2, 29}, {1800, 1, 1},  {1899, 12, 29}, {1899, 12, 30},
      {1899, 12, 31}, {1970, 1, 1},  {2000, 2, 29}, {2024, 12, 31}, {9999, 12, 31}};
  for (const auto& [y, m, d] : days) {
    // The step of 86,660 ms gives 997 samples per day, whose hour, minute, second and millisecond
    // parts all vary.
    for (int ms = 0; ms < 86'400'000; ms += 86'400'000 / 997 + 1) {
      const int h = ms / 3'600'000, n = ms / 60'000 % 60, s = ms / 1000 % 60, z = ms % 1000;
      const auto p = DateTime::FromParts(y, m, d, h, n, s, z).ToParts();
      ASSERT_EQ((std::array{p.year, p.month, p.day, p.hour, p.minute, p.second, p.millisecond}),
                (std::array{y, m, d, h, n, s, z}));
    }
    const auto last = DateTime::FromParts(y, m, d, 23, 59, 59, 999).ToParts();
    EXPECT_EQ(last.millisecond, 999);
    EXPECT_EQ(last.day, d);
  }
  // `dayOfWeek` runs from 1 for Sunday to 7 for Saturday.
  EXPECT_EQ(DateTime::FromParts(2024, 3, 1).ToParts().dayOfWeek, 6);    // a Friday
  EXPECT_EQ(DateTime::FromParts(1899, 12, 24).ToParts().dayOfWeek, 1);  // a Sunday
  EXPECT_EQ(DateTime::FromParts(1899, 12, 30).ToParts().dayOfWeek, 7);  // a Saturday
}

TEST(VariantDate, InvalidPartsAndUnixTime) {
  ExpectComError([] { (void)DateTime::FromParts(2023, 2, 29); }, com::E_INVALIDARG, "2023-02-29",
                 "Feb 29");
  ExpectComError([] { (void)DateTime::FromParts(2023, 1, 1, 24); }, com::E_INVALIDARG, "24:00",
                 "hour 24");
  // 1e7 days is past the year 9999 limit, so breaking it into parts overflows.
  ExpectComError([] { (void)DateTime{1e7}.ToParts(); }, com::DISP_E_OVERFLOW, "date range",
                 "far future");
  const DateTime noon = DateTime::FromParts(2024, 6, 1, 12, 0, 0);
  EXPECT_EQ(DateTime::FromUnixTime(noon.ToUnixTime()).days, noon.days);
  const DateTime now = DateTime::Now();
  EXPECT_GT(now.days, DateTime::FromParts(2020, 1, 1).days);
}

TEST(VariantCurrency, FromDouble) {
  // Values are rounded to four decimals, halves to even. 1.23456 becomes 12345.6 and rounds to
  // 12346. −0.00005 becomes −0.5 and rounds to 0. 0.00015 becomes 1.5 and rounds to 2.
  EXPECT_EQ(Currency::FromDouble(1.23456).scaled, 12346);
  EXPECT_EQ(Currency::FromDouble(-0.00005).scaled, 0);  // half to even
  EXPECT_EQ(Currency::FromDouble(0.00015).scaled, 2);
  // 1e15 times 10,000 is 1e19, beyond the int64 maximum of about 9.22e18, so it overflows.
  ExpectComError([] { (void)Currency::FromDouble(1e15); }, com::DISP_E_OVERFLOW, "1E+15", "1e15");
  ExpectComError([] { (void)Currency::FromDouble(INFINITY); }, com::DISP_E_OVERFLOW, "inf", "inf");
}

}  // namespace
