// Import/export specifications as files: the round trip through the stand-in at old and new
// host versions, the golden file, the system tables made when missing, the temporary query,
// bad lines and a file that fails half-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "engine/formats/FormatsFixture.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uObjectIO.h"
#include "engine/uSpecFormat.h"
#include "foundation/uObjectKinds.h"
#include "platform/text/TextFile.h"

namespace enginetest {
namespace {

using tavro::okSpec;

// A specification whose name holds an apostrophe, with a null text (TimeDelim), Booleans and
// three columns.
const char* const kSpecName = "Kunden's Import";

class SpecFormatTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    auto db = env_.App().CurrentDb();
    db->Execute(
        "CREATE TABLE [MSysIMEXSpecs] ( [DateDelim] TEXT (2), [DateFourDigitYear] BIT, "
        "[DateLeadingZeros] BIT, [DateOrder] SHORT, [DecimalPoint] TEXT (2), [FieldSeparator] "
        "TEXT (2), [FileType] SHORT, [SpecID] AUTOINCREMENT, [SpecName] TEXT (64), [SpecType] "
        "BYTE, [StartRow] LONG, [TextDelim] TEXT (2), [TimeDelim] TEXT (2));");
    db->Execute(
        "CREATE TABLE [MSysIMEXColumns] ( [Attributes] LONG, [DataType] SHORT, [FieldName] TEXT "
        "(64), [IndexType] BYTE, [SkipColumn] BIT, [SpecID] LONG, [Start] SHORT, [Width] "
        "SHORT);");
    db->Execute(
        "INSERT INTO MSysIMEXSpecs (DateDelim, DateFourDigitYear, DateLeadingZeros, DateOrder, "
        "DecimalPoint, FieldSeparator, FileType, SpecName, SpecType, StartRow, TextDelim) "
        "VALUES ('.', True, False, 0, ',', ';', 1252, 'Kunden''s Import', 1, 1, '\"')");
    db->Execute("INSERT INTO MSysIMEXSpecs (SpecName, FileType) VALUES ('Other', 437)");
    const int id = SpecId(kSpecName);
    const std::string columns[] = {"'ID', 4, 1, 5", "'Name', 10, 6, 40", "'Born', 8, 46, 10"};
    for (const std::string& column : columns) {
      db->Execute(
          "INSERT INTO MSysIMEXColumns (FieldName, DataType, Start, Width, Attributes, IndexType, "
          "SkipColumn, SpecID) VALUES (" +
          column + ", 0, 0, False, " + std::to_string(id) + ")");
    }
  }

  int SpecId(const std::string& name) {
    const com::Variant id = env_.App().DFirst("SpecID", "MSysIMEXSpecs",
                                              "SpecName='" + tavro::QuoteSpecText(name) + "'");
    return id.isNull() ? 0 : id.toInt32();
  }
  // The text of a specification as its file would hold it; empty when there is none.
  std::string TextOf(const std::string& name) {
    const int id = SpecId(name);
    return id == 0 ? std::string() : tavro::WriteSpecification(id);
  }
  fs::path FileOf(const std::string& name) const {
    return env_.Project() / tavro::ObjectFileName(tavro::KindLetter(okSpec), name);
  }

  ObjectIOEnvironment env_{GetParam()};
};

TEST_P(SpecFormatTest, ThreeColumnsMakeSixLinesAndTheRoundTrip) {
  const std::string before = TextOf(kSpecName);
  ASSERT_TRUE(tavro::ExportObject(okSpec, kSpecName, SpecId(kSpecName)));
  const std::string written = ReadBytes(FileOf(kSpecName));
  EXPECT_EQ(platform::ReadTextLines(FileOf(kSpecName)).size(), 6u);
  if (GetParam() == 11) {
    EXPECT_EQ(written, FormatGolden("X_Kunden's Import.def", written));
  }

  ASSERT_TRUE(tavro::DeleteObject(okSpec, kSpecName));
  EXPECT_EQ(SpecId(kSpecName), 0);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", ""), 0);
  ASSERT_TRUE(tavro::ImportObject(okSpec, kSpecName));
  EXPECT_EQ(TextOf(kSpecName), before);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", "SpecID=" + std::to_string(SpecId(kSpecName))),
            3);
  EXPECT_FALSE(tavro::QueryExists(tavro::kSpecQueryName));

  // Imported over itself, it stays one specification with three columns.
  ASSERT_TRUE(tavro::ImportObject(okSpec, kSpecName));
  EXPECT_EQ(TextOf(kSpecName), before);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXSpecs", ""), 2);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", ""), 3);
}

TEST_P(SpecFormatTest, ValuesAreWrittenByTheirType) {
  const std::vector<std::string> lines = platform::SplitLines(TextOf(kSpecName));
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[1], "DELETE * FROM [MSysIMEXSpecs] WHERE SpecName='Kunden''s Import';");
  // Booleans unquoted, the null text as two apostrophes, the apostrophe doubled.
  EXPECT_NE(lines[2].find("VALUES('.',True,False,0,',',';',1252,'Kunden''s Import',1,1,'\"','');"),
            std::string::npos)
      << lines[2];
  EXPECT_EQ(lines[2].find("[SpecID]"), std::string::npos);
  EXPECT_NE(lines[3].find("DFirst('SpecID','MSysIMEXSpecs','SpecName=''Kunden''''s Import''')"),
            std::string::npos)
      << lines[3];
}

// A database without the system tables gets them; the DELETE lines are skipped and the columns
// join the new specification row.
TEST_P(SpecFormatTest, ImportIntoADatabaseWithoutTheSystemTables) {
  ASSERT_TRUE(tavro::ExportObject(okSpec, kSpecName, SpecId(kSpecName)));
  const std::string before = TextOf(kSpecName);
  env_.App().CloseCurrentDatabase();
  env_.App().NewCurrentDatabase((env_.Temp() / (GetParam() >= 12 ? "b.accdb" : "b.mdb")).string());
  ASSERT_FALSE(env_.App().CurrentDb()->TableDefs()->Find("MSysIMEXSpecs"));
  ASSERT_TRUE(tavro::ImportObject(okSpec, kSpecName));
  EXPECT_EQ(TextOf(kSpecName), before);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", "SpecID Is Null"), 0);
  EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", ""), 3);
}

TEST_P(SpecFormatTest, ALeftoverTemporaryQueryIsReplaced) {
  ASSERT_TRUE(tavro::ExportObject(okSpec, kSpecName, SpecId(kSpecName)));
  env_.App().CurrentDb()->CreateQueryDef(tavro::kSpecQueryName, "SELECT * FROM MSysIMEXSpecs");
  ASSERT_TRUE(tavro::QueryExists(tavro::kSpecQueryName));
  EXPECT_TRUE(tavro::ImportObject(okSpec, kSpecName));
  EXPECT_FALSE(tavro::QueryExists(tavro::kSpecQueryName));
}

struct BadSpecLine {
  const char* what;
  int row;            // the line that is reported
  const char* line;   // put in place of the fourth line of the file
  const char* fault;  // a part of the log line
};

const BadSpecLine kBadLines[] = {
    {"another statement", 4, "DROP TABLE [MSysIMEXColumns];", "not one of the four statements"},
    {"a second statement", 4,
     "INSERT INTO [MSysIMEXColumns] ([FieldName]) VALUES('x'); DROP TABLE [Orders];",
     "second statement"},
    {"an unclosed quote", 4, "INSERT INTO [MSysIMEXColumns] ([FieldName]) VALUES('x);",
     "quoted text"},
    // Checked to be one of the four, it fails when it runs, after the specification was
    // deleted and inserted again.
    {"a failing statement", 4, "INSERT INTO [MSysIMEXColumns] ([NoSuchField]) VALUES(1);",
     "NoSuchField"},
};

// A bad or failing line gives false with one log line naming the file, the row and the fault;
// the specifications stay as they were.
TEST_P(SpecFormatTest, BadLinesLeaveTheSpecificationsAsTheyWere) {
  ASSERT_TRUE(tavro::ExportObject(okSpec, kSpecName, SpecId(kSpecName)));
  const std::vector<std::string> good = platform::ReadTextLines(FileOf(kSpecName));
  const std::string before = TextOf(kSpecName);
  const std::string other = TextOf("Other");
  for (const BadSpecLine& bad : kBadLines) {
    SCOPED_TRACE(bad.what);
    std::vector<std::string> lines = good;
    lines[3] = bad.line;
    platform::WriteTextLines(FileOf(kSpecName), lines);
    env_.ClearLog();
    EXPECT_FALSE(tavro::ImportObject(okSpec, kSpecName));
    const auto log = env_.LogEntries();
    ASSERT_EQ(log.size(), 1u);
    const std::string start = "[ERR] Error importing specification 'Kunden's Import' in row " +
                              std::to_string(bad.row) + ": ";
    EXPECT_EQ(log[0].rfind(start, 0), 0u) << log[0];
    EXPECT_NE(log[0].find(FileOf(kSpecName).string()), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(bad.fault), std::string::npos) << log[0];
    EXPECT_EQ(TextOf(kSpecName), before);
    EXPECT_EQ(TextOf("Other"), other);
    EXPECT_EQ(tavro::CountRecords("MSysIMEXColumns", ""), 3);
    EXPECT_FALSE(tavro::QueryExists(tavro::kSpecQueryName));
    EXPECT_TRUE(env_.App().CurrentDb()->TableDefs()->Find("MSysIMEXColumns"));
  }
}

TEST_P(SpecFormatTest, AMissingSpecificationIsNeitherExportedNorDeleted) {
  EXPECT_FALSE(tavro::ExportObject(okSpec, "Gone", 999));
  EXPECT_EQ(env_.CountLog("[ERR] Error saving specification '999'"), 1);
  EXPECT_FALSE(fs::exists(FileOf("Gone")));
  EXPECT_FALSE(tavro::DeleteObject(okSpec, "Gone"));
  EXPECT_EQ(env_.CountLog("Error deleting 'Gone'"), 1);
  EXPECT_FALSE(tavro::ObjectExists(okSpec, "Gone"));
  EXPECT_TRUE(tavro::ObjectExists(okSpec, kSpecName));
}

INSTANTIATE_TEST_SUITE_P(HostVersions, SpecFormatTest, ::testing::Values(11, 12, 14));

}  // namespace
}  // namespace enginetest
