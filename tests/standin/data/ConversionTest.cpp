// Text read as dates and numbers, and records of many shapes added through one record set.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "addin/host/Dao.h"
#include "addin/host/HostError.h"
#include "standins/access/data/DatabaseFile.h"
#include "standins/access/data/Types.h"
#include "support/TempDir.h"

namespace {

using namespace host::dao;
using standin::types::DaysFromParts;
using standin::types::ParseDate;
using standin::types::ParseNumber;

TEST(StandinConversion, DatesInTheWrittenFormReadAsInTheOtherForms) {
  struct Case {
    const char* written;  // "yyyy-mm-dd[ hh:nn:ss]"
    const char* other;    // the same moment in another form
  };
  const Case cases[] = {
      {"2001-02-03", "2/3/2001"},
      {"2001-02-03 04:05:06", "2001-02-03T04:05:06"},
      {"  2024-02-29 23:59:59 ", "29.02.2024 11:59:59 PM"},
      {"1899-12-30 00:00:00", "12/30/1899"},
      {"1850-06-15 12:00:00", "1850-6-15 12:00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.written);
    const std::optional<double> written = ParseDate(c.written);
    ASSERT_TRUE(written.has_value());
    // Optionals compare by value here. With `written` already asserted, the other form must parse
    // to the very same day number.
    EXPECT_EQ(written, ParseDate(c.other));
  }
  // `ParseDate` yields days as a double, which is the same scale `DaysFromParts` gives for the
  // parts.
  EXPECT_EQ(ParseDate("2001-02-03 04:05:06"), DaysFromParts(2001, 2, 3, 4, 5, 6));
  // Two-digit years keep their century rule in four digits too.
  EXPECT_EQ(ParseDate("0099-01-01"), ParseDate("1999-01-01"));
  // In order: 2023 has no leap day; month 13 and month 0; day 32; hour 24, minute 60 and second
  // 60; a bad digit in the seconds; and a letter where the space between date and time belongs.
  for (const char* refused : {"2023-02-29", "2001-13-01", "2001-00-10", "2001-01-32",
                              "2001-01-01 24:00:00", "2001-01-01 12:60:00", "2001-01-01 12:00:60",
                              "2001-01-01 12:00:0x", "2001-01-01x12:00:00"}) {
    EXPECT_EQ(ParseDate(refused), std::nullopt) << refused;
  }
}

TEST(StandinConversion, NumbersReadTheirWholeText) {
  // A leading plus, spaces around an exponent and a bare leading dot are all accepted.
  EXPECT_EQ(ParseNumber("+1.5"), 1.5);
  EXPECT_EQ(ParseNumber(" 2.5e3 "), 2500.0);
  EXPECT_EQ(ParseNumber("-.25"), -0.25);
  // "&H" starts a hexadecimal number: 1F is 16 + 15 = 31.
  EXPECT_EQ(ParseNumber("&H1F"), 31.0);
  // The parse must round to the same nearest double as the compiler's literal 0.1.
  EXPECT_EQ(ParseNumber("0.1"), 0.1);
  // Beyond a double's range: infinity and zero, as the C library reads them.
  EXPECT_EQ(ParseNumber("1e400"), HUGE_VAL);
  EXPECT_EQ(ParseNumber("-1e-400"), -0.0);
  // Each is refused as a whole. A valid prefix such as "12" in "12abc" or "1" in "1e" is not
  // enough.
  for (const char* refused : {"", ".", "1.2.3", "1e", "1e+", "12abc", "--1", "&HZZ"}) {
    EXPECT_EQ(ParseNumber(refused), std::nullopt) << refused;
  }
}

TEST(StandinRecordset, RecordsOfManyShapesAreAddedAsGiven) {
  testsupport::TempDir dir;
  auto file = standin::DatabaseFile::Create(dir / "shapes.accdb", standin::FileFormat::Access2007);
  auto db = file->Dao();
  auto t = db->CreateTableDef("Shapes");
  auto id = t->CreateField("ID", dbLong);
  // Numbers the records, so ORDER BY ID reads them back in the order they were added.
  id->SetAttributes(dbAutoIncrField);
  t->Fields()->Append(id);
  constexpr int kFields = 4;
  for (int f = 0; f < kFields; ++f) {
    auto field = t->CreateField("F" + std::to_string(f), dbText, 10);
    // A quoted text expression, so every field left out of a record reads "d".
    field->SetDefaultValue("\"d\"");
    t->Fields()->Append(field);
  }
  db->TableDefs()->Append(t);

  // Every combination of given and left-out fields, twice over, so that more shapes pass than
  // one record set keeps statements for; a refused record in between changes nothing.
  constexpr int kShapes = 1 << kFields;
  // One dynaset record set adds all 34 attempts, 2 × (16 + 1).
  auto rs = db->OpenRecordset("Shapes", dbOpenDynaset);
  for (int round = 0; round < 2; ++round) {
    for (int shape = 0; shape < kShapes; ++shape) {
      rs->AddNew();
      for (int f = 0; f < kFields; ++f) {
        // A set bit gives the field a value. For example, shape 5 (bits 0 and 2) gives F0 = "50"
        // and F2 = "52", and leaves F1 and F3 to their default "d".
        if (shape & (1 << f)) {
          rs->SetValue("F" + std::to_string(f), com::Variant(std::to_string(shape * 10 + f)));
        }
      }
      rs->Update();
    }
    rs->AddNew();
    rs->SetValue("F0", com::Variant(std::string()));  // a zero-length text is not allowed
    // The refused record must throw on Update. CancelUpdate then drops it, so it takes no ID and
    // adds no row.
    EXPECT_THROW(rs->Update(), std::exception);
    rs->CancelUpdate();
  }
  rs->Close();

  auto read = db->OpenRecordset("SELECT * FROM Shapes ORDER BY ID", dbOpenSnapshot);
  int count = 0;
  for (; !read->Eof(); read->MoveNext(), ++count) {
    // count % 16 gives back each record's shape only because the refused records added nothing
    // between the two rounds.
    const int shape = count % kShapes;
    for (int f = 0; f < kFields; ++f) {
      const std::string expected = (shape & (1 << f)) ? std::to_string(shape * 10 + f) : "d";
      EXPECT_EQ(read->Value("F" + std::to_string(f)).toString(), expected)
          << "record " << count << ", field F" << f;
    }
  }
  // Two rounds of 16 stored records; the refused ones are not there.
  EXPECT_EQ(count, 2 * kShapes);
}

// Currency and decimal values come back with every digit, or are refused: never rounded, never
// wrapped round to the other sign.
TEST(StandinRecordset, CurrencyAndDecimalComeBackExactlyOrAreRefused) {
  testsupport::TempDir dir;
  auto file = standin::DatabaseFile::Create(dir / "money.accdb", standin::FileFormat::Access2007);
  auto db = file->Dao();
  auto t = db->CreateTableDef("Money");
  t->Fields()->Append(t->CreateField("Amount", dbCurrency));
  t->Fields()->Append(t->CreateField("Exact", dbDecimal));
  db->TableDefs()->Append(t);
  struct Case {
    com::Variant amount;
    // Currency{1} is thus 0.0001, and "123456789012.3456" scales to 1234567890123456.
    std::int64_t scaled;  // the amount times 10,000; 0 with `refused`
    bool refused;
  };
  const Case cases[] = {
      {com::Variant(com::Currency{1}), 1, false},
      {com::Variant(com::Currency{-1}), -1, false},
      {com::Variant("123456789012.3456"), 1234567890123456, false},
      {com::Variant("-98765432109.8765"), -987654321098765, false},
      {com::Variant(com::Currency{9223372036854770000}), 9223372036854770000, false},
      {com::Variant("-922337203685477.5"), -9223372036854775000, false},
      {com::Variant(com::Currency{INT64_MAX}), 0, true},
      {com::Variant("922337203685477.5807"), 0, true},
      {com::Variant("-922337203685477.5808"), 0, true},
      {com::Variant("922337203685478"), 0, true},  // beyond the range
  };
  auto rs = db->OpenRecordset("Money", dbOpenDynaset);
  int stored = 0;
  // SetValue and Update share one try, so a refusal by either is accepted, but it must be a
  // HostError with the conversion error number. CancelUpdate clears the pending record before the
  // next AddNew.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.amount.toString());
    rs->AddNew();
    try {
      rs->SetValue("Amount", c.amount);
      rs->Update();
      EXPECT_FALSE(c.refused) << "stored";
      ++stored;
    } catch (const host::HostError& e) {
      EXPECT_TRUE(c.refused) << e.what();
      EXPECT_EQ(e.Number(), host::errors::kDataTypeConversion);
      rs->CancelUpdate();
    }
  }
  rs->Close();
  // The kept records are expected in the same order as `cases`, with no more after them.
  auto read = db->OpenRecordset("Money", dbOpenSnapshot);
  for (const auto& c : cases) {
    if (c.refused) continue;
    ASSERT_FALSE(read->Eof());
    const com::Variant value = read->Value("Amount");
    // The value must come back typed as Currency, not merely as a number.
    ASSERT_EQ(value.type(), com::VarType::Currency);
    EXPECT_EQ(value.toCurrency().scaled, c.scaled);
    read->MoveNext();
  }
  EXPECT_TRUE(read->Eof());
  read->Close();
  // SQL still reads currency as numbers.
  EXPECT_EQ(file->DCount("*", "Money", "Amount > 0 AND Amount < 0.001"), 1);
  // 123456789012.3456 and 922337203685477 (9223372036854770000 / 10,000) are the two amounts above
  // 100000.
  EXPECT_EQ(file->DCount("*", "Money", "Amount > 100000"), 2);

  // Decimal numbers given as text keep every digit or are refused.
  auto exact = db->OpenRecordset("Money", dbOpenDynaset);
  // Returns 0 when the decimal is stored; otherwise it cancels the record and returns the error
  // number.
  const auto decimal = [&](const char* text) {
    exact->AddNew();
    try {
      exact->SetValue("Exact", com::Variant(text));
      exact->Update();
      return 0;
    } catch (const host::HostError& e) {
      exact->CancelUpdate();
      return e.Number();
    }
  };
  EXPECT_EQ(decimal("1234567.891"), 0);
  EXPECT_EQ(decimal("-0.000125"), 0);
  EXPECT_EQ(decimal("1.50"), 0);
  // Twenty integer digits and nineteen fractional digits are both expected to be refused rather
  // than rounded.
  EXPECT_EQ(decimal("12345678901234567890"), host::errors::kDataTypeConversion);
  EXPECT_EQ(decimal("0.1234567890123456789"), host::errors::kDataTypeConversion);
  exact->Close();
  // "1.50" compares equal to 1.5, so the three stored decimals match exactly.
  EXPECT_EQ(file->DCount("*", "Money", "Exact = 1234567.891 OR Exact = -0.000125 OR Exact = 1.5"),
            3);
}

}  // namespace
