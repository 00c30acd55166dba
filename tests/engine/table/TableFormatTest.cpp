// Tables through the stand-in: export, import into a fresh database and comparison; golden
// files; the options that decide where records go; replacing an existing table; bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TableFixture.h"
#include "engine/uObjectIO.h"
#include "engine/uTableData.h"
#include "engine/uTableFormat.h"
#include "support/TempDir.h"

namespace tabletest {
namespace {

namespace fs = std::filesystem;
using namespace tavro;

// A table with a field of every type whose values are written, and one OLE field.
std::vector<FieldSpec> AllTypes() {
  return {
      {"ID", dao::dbLong, 0, dao::dbAutoIncrField},
      {"Flag", dao::dbBoolean},
      {"Small", dao::dbByte},
      {"Short", dao::dbInteger},
      {"Long", dao::dbLong},
      {"Money", dao::dbCurrency},
      {"Single", dao::dbSingle},
      {"Double", dao::dbDouble},
      {"When", dao::dbDate},
      {"First Name", dao::dbText, 50},
      {"Notes", dao::dbMemo},
      {"Guid", dao::dbGUID},
  };
}

void FillAllTypes(TableTest& test, const std::string& table) {
  test.AddRecord(table, {{"Flag", true},
                         {"Small", std::int32_t{255}},
                         {"Short", std::int32_t{-32768}},
                         {"Long", std::int32_t{2147483647}},
                         {"Money", com::Currency{123456789}},
                         {"Single", 1.5f},
                         {"Double", 0.1},
                         {"When", com::DateTime::FromParts(2024, 2, 29, 13, 45, 7)},
                         {"First Name", "Ann & \"Bob\" <Ltd> ä€😀"},
                         {"Notes", "line 1\r\nline 2\nline 3\ttab"},
                         {"Guid", "{12345678-1234-1234-1234-123456789ABC}"}});
  test.AddRecord(table, {{"Flag", false},
                         {"First Name", "Zed"},
                         {"Double", -1e300},
                         {"When", com::DateTime::FromParts(1899, 12, 30, 13, 45, 0)}});
  test.AddRecord(table, {});  // nulls everywhere (the counter aside)
}

class TableRoundTrip : public TableTest, public ::testing::WithParamInterface<bool> {};

// Every value type comes back as it was, from the definition file or from a data file.
TEST_P(TableRoundTrip, EveryDataTypeComesBack) {
  const bool separate = GetParam();
  CreateTable("All Types", AllTypes(), true);
  FillAllTypes(*this, "All Types");
  const auto before = Records("All Types");
  Settings().ExportData = true;
  Settings().ExportIndexes = true;
  Settings().SeparateData = separate;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "All Types.xml";
  ASSERT_TRUE(ExportTable("All Types", file));
  EXPECT_EQ(fs::exists(projectFolder / "Tables" / "All Types.dat"), separate);

  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Records("All Types"), before);
  EXPECT_EQ(TableNames(), std::vector<std::string>{"All Types"});

  const auto table = Db()->TableDefs()->Item("All Types");
  const auto fields = table->Fields();
  const auto specs = AllTypes();
  ASSERT_EQ(fields->Count(), static_cast<int>(specs.size()));
  for (int i = 0; i < fields->Count(); ++i) {
    EXPECT_EQ(fields->Item(i)->Name(), specs[i].name);
    EXPECT_EQ(fields->Item(i)->Type(), specs[i].type) << specs[i].name;
  }
  EXPECT_EQ(fields->Item("First Name")->Size(), 50);
  EXPECT_TRUE(fields->Item("ID")->Attributes() & dao::dbAutoIncrField);
  ASSERT_EQ(table->Indexes()->Count(), 1);
  EXPECT_TRUE(table->Indexes()->Item(0)->Primary());
  EXPECT_EQ(table->Indexes()->Item(0)->FieldList(), "+ID");

  // Written again from the imported table, the files are the same bytes.
  const std::string first = testsupport::ReadBytes(file);
  const fs::path again = tmp.path() / "again.xml";
  ASSERT_TRUE(ExportTable("All Types", again));
  EXPECT_EQ(testsupport::ReadBytes(again), first);
}

INSTANTIATE_TEST_SUITE_P(RecordsInDefinitionOrDataFile, TableRoundTrip, ::testing::Bool());

// Small fixed tables compared byte for byte with the files of the golden folder.
class TableGolden : public TableTest {
 protected:
  void MakeCustomers() {
    CreateTable("Customers",
                {{"ID", dao::dbLong, 0, dao::dbAutoIncrField},
                 {"Name", dao::dbText, 40, 0, true},
                 {"Born", dao::dbDate},
                 {"Active", dao::dbBoolean},
                 {"Notes", dao::dbMemo}},
                true);
    AddRecord("Customers", {{"Name", "Ann"},
                            {"Born", com::DateTime::FromParts(1980, 5, 17)},
                            {"Active", true},
                            {"Notes", "first\r\nsecond & \"third\""}});
    AddRecord("Customers", {{"Name", "Bob <B>"}, {"Active", false}});
    Settings().ExportData = true;
    Settings().ExportIndexes = true;
    Settings().SetDataTables("Customers");
  }

  // The golden file's bytes; with TAVRO_UPDATE_GOLDEN set, `actual` is first written there
  // (for a reviewed change of the format).
  static std::string Golden(const std::string& name, const std::string& actual) {
    const fs::path file =
        fs::path(TAVRO_SOURCE_DIR) / "tests" / "engine" / "golden" / "table" / name;
    if (std::getenv("TAVRO_UPDATE_GOLDEN") != nullptr) testsupport::WriteBytes(file, actual);
    return testsupport::ReadBytes(file);
  }
};

TEST_F(TableGolden, DefinitionWithIndexAndRows) {
  MakeCustomers();
  const fs::path file = projectFolder / "Tables" / "Customers.xml";
  ASSERT_TRUE(ExportTable("Customers", file));
  const std::string actual = testsupport::ReadBytes(file);
  EXPECT_EQ(actual, Golden("Customers.xml", actual));
}

TEST_F(TableGolden, DataFile) {
  MakeCustomers();
  Settings().SeparateData = true;
  const fs::path file = projectFolder / "Tables" / "Customers.xml";
  ASSERT_TRUE(ExportTable("Customers", file));
  const std::string actual = testsupport::ReadBytes(projectFolder / "Tables" / "Customers.dat");
  EXPECT_EQ(actual, Golden("Customers.dat", actual));
  // The definition itself then holds no records.
  EXPECT_EQ(testsupport::ReadBytes(file).find("<Rows"), std::string::npos);
}

// Which records go where, by the options and the data-table selection.
TEST_F(TableTest, RecordLimitsAndPlaces) {
  CreateTable("T", {{"N", dao::dbLong}});
  for (int i = 1; i <= 5; ++i) AddRecord("T", {{"N", std::int32_t{i}}});
  const fs::path file = projectFolder / "Tables" / "T.xml";
  const fs::path data = projectFolder / "Tables" / "T.dat";
  auto rowCount = [](const std::string& text) {
    int n = 0;
    for (std::size_t p = text.find("<Row_"); p != std::string::npos; p = text.find("<Row_", p + 1))
      ++n;
    return n;
  };
  struct Case {
    bool exportData, separate;
    int maxRecords;
    std::string dataTables;
    int rowsInDefinition;  // -1: no Rows element
    int rowsInDataFile;    // -1: no data file
  };
  const Case cases[] = {
      {false, false, 0, "*", -1, -1},   {true, false, 0, "*", 5, -1},
      {true, false, 3, "T", 3, -1},     {true, true, 0, "*", -1, 5},
      {true, true, 2, "*", -1, 2},      {true, false, 0, "Other", -1, -1},
      {true, true, 0, "Other", -1, -1},
  };
  for (const Case& c : cases) {
    fs::remove(file);
    fs::remove(data);
    Settings().ExportData = c.exportData;
    Settings().SeparateData = c.separate;
    Settings().MaxRecords = c.maxRecords;
    Settings().SetDataTables(c.dataTables);
    ASSERT_TRUE(ExportTable("T", file));
    const std::string text = testsupport::ReadBytes(file);
    const std::string where = "case maxRecords " + std::to_string(c.maxRecords) + " separate " +
                              std::to_string(c.separate) + " tables " + c.dataTables;
    EXPECT_EQ(text.find("<Rows") == std::string::npos ? -1 : rowCount(text), c.rowsInDefinition)
        << where;
    EXPECT_EQ(fs::exists(data) ? rowCount(testsupport::ReadBytes(data)) : -1, c.rowsInDataFile)
        << where;
  }
}

TEST_F(TableTest, OverwriteReplacesTheTableOnlyWhenTheNewOneIsComplete) {
  CreateTable("T", {{"N", dao::dbLong}, {"S", dao::dbText, 10}}, true);
  AddRecord("T", {{"N", std::int32_t{1}}, {"S", "old"}});
  AddRecord("T", {{"N", std::int32_t{2}}, {"S", "older"}});
  Settings().ExportData = true;
  Settings().ExportIndexes = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  AddRecord("T", {{"N", std::int32_t{3}}, {"S", "kept"}});
  const auto current = Records("T");

  // A record the database does not save (a second key 1) fails the import late, after the
  // new table has its fields, indexes and first record: the existing table and its records
  // stay, and nothing of the new one is left.
  std::string text = testsupport::ReadBytes(file);
  const std::string second = "<N name=\"N\" value=\"2\" />";
  text.replace(text.find(second), second.size(), "<N name=\"N\" value=\"1\" />");
  testsupport::WriteBytes(file, text);
  NewLogLines();
  EXPECT_FALSE(ImportTable(file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("[ERR] Error importing table 'T'"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("T.xml', record 2"), std::string::npos) << log[0];
  EXPECT_EQ(TableNames(), std::vector<std::string>{"T"});
  EXPECT_EQ(Records("T"), current);

  // A good file replaces it.
  ASSERT_TRUE(ExportTable("T", file));
  Db()->Execute("DELETE * FROM [T]");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Records("T"), current);
  EXPECT_EQ(TableNames(), std::vector<std::string>{"T"});
}

// What an import killed half-way leaves (a half-built "~new1_T", and from the time when the
// swap was two steps a "~old1_T" without "T") is cleared by the next import of the table.
TEST_F(TableTest, LeftoversOfAnInterruptedImportAreClearedOrRestored) {
  CreateTable("T", {{"N", dao::dbLong}});
  AddRecord("T", {{"N", std::int32_t{7}}});
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  CreateTable("~new1_T", {{"N", dao::dbLong}});
  Db()->TableDefs()->Item("T")->SetName("~old1_T");
  CreateTable("~new2_T", {{"N", dao::dbLong}});
  Settings().Overwrite = false;  // the restored table is kept beside the imported one
  NewLogLines();
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"T", "T1"}));
  EXPECT_EQ(Records("T1"), std::vector<Record>{{"7"}});
}

// The sweep when a database opens finds every import's leftovers, also of several tables, and
// leaves other tables alone. A name cut at the longest table name loses its half-built table but
// keeps its copy, since the table it belongs to is not known for sure.
TEST_F(TableTest, EveryInterruptedImportsLeftoversAreClearedInOneSweep) {
  const std::string longName(60, 'L');
  for (const char* name :
       {"T", "~new1_T", "~new2_T", "~old1_U", "~old3_V", "V", "~new_X", "~newA_Y", "~Notes"}) {
    CreateTable(name, {{"N", dao::dbLong}});
  }
  AddRecord("~old1_U", {{"N", std::int32_t{5}}});
  const std::string cutNew = ("~new1_" + longName).substr(0, 64);
  const std::string cutOld = ("~old1_" + longName).substr(0, 64);
  CreateTable(cutNew, {{"N", dao::dbLong}});
  CreateTable(cutOld, {{"N", dao::dbLong}});
  NewLogLines();

  ClearInterruptedImports(*Db());
  std::vector<std::string> expected{"T", "U", "V", "~Notes", "~newA_Y", "~new_X", cutOld};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(TableNames(), expected);
  EXPECT_EQ(Records("U"), std::vector<Record>{{"5"}});
  const auto log = NewLogLines();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) { return line.find("[WRN]") != line.npos; }),
            6)
      << testing::PrintToString(log);
}

TEST_F(TableTest, WithoutOverwriteTheExistingTableIsRenamed) {
  CreateTable("T", {{"N", dao::dbLong}});
  AddRecord("T", {{"N", std::int32_t{7}}});
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  CreateTable("T1", {{"X", dao::dbText, 5}});
  Settings().Overwrite = false;
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(TableNames(), (std::vector<std::string>{"T", "T1", "T2"}));
  EXPECT_TRUE(Records("T").empty());  // ExportData is off: structure only
  EXPECT_EQ(Records("T2"), std::vector<Record>{{"7"}});
}

// Bad input gives false with one log line naming the file and the fault, and leaves the
// database as it was (here: the table of that name and its record).
TEST_F(TableTest, BadInputIsRefusedWithOneLineAndNoChange) {
  CreateTable("T", {{"N", dao::dbLong}, {"S", dao::dbText, 10}});
  AddRecord("T", {{"N", std::int32_t{1}}, {"S", "a"}});
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path good = tmp.path() / "good.xml";
  ASSERT_TRUE(ExportTable("T", good));
  const std::string definition = testsupport::ReadBytes(good);
  const auto before = Records("T");

  auto without = [&](const std::string& from, const std::string& to) {
    std::string text = definition;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  auto cut = [&](const std::string& start, const std::string& end) {
    std::string text = definition;
    const std::size_t a = text.find(start);
    const std::size_t b = text.find(end, a);
    EXPECT_TRUE(a != std::string::npos && b != std::string::npos) << start;
    return text.erase(a, b + end.size() - a);
  };
  struct Case {
    std::string what, text, fault;
    bool separate = false;
    std::string data;
  };
  const std::string dataFile =
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<TableData>\n  <Rows>\n"
      "    <Row_1>\n      <N name=\"N\" value=\"3\" />\n      <S name=\"S\" value=\"x\" />\n"
      "    </Row_1>\n  </Rows>\n</TableData>\n";
  const std::vector<Case> cases = {
      {"not well-formed", definition.substr(0, definition.size() / 2), "offset", false, ""},
      {"no SQL", cut("<SQL>", "</SQL>"), "SQL", false, ""},
      {"no Type", cut("<Type ", "/>"), "no Type", false, ""},
      {"no Size", cut("<Size ", "/>"), "no Size", false, ""},
      {"no Attributes", cut("<Attributes ", "/>"), "no Attributes", false, ""},
      {"Size not a number",
       without("<Size name=\"Size\" type=\"4\" value=\"10\"",
               "<Size name=\"Size\" type=\"4\" value=\"ten\""),
       "not a number", false, ""},
      {"no foreign", without(" foreign=\"False\"", ""), "foreign", false, ""},
      {"wrong kind of text", "Operation =1\r\nOption =0\r\nBegin\r\nEnd\r\n", "offset", false, ""},
      {"wrong root", "<?xml version=\"1.0\"?>\r\n<Relation name=\"T\"/>\r\n",
       "not a table definition", false, ""},
      {"an element after the records", without("</TableDef>", "<Extra />\r\n</TableDef>"),
       "after 'Rows'", false, ""},
      {"a data file of another export",
       without("<TableDef name=\"T\"", "<TableDef name=\"T\" dataStamp=\"0123456789abcdef\""),
       "was not written with the definition", true, dataFile},
  };
  for (const Case& c : cases) {
    const fs::path file = tmp.path() / "T.xml";
    testsupport::WriteBytes(file, c.text);
    Settings().SeparateData = c.separate;
    if (c.separate) testsupport::WriteBytes(tmp.path() / "T.dat", c.data);
    NewLogLines();
    EXPECT_FALSE(ImportTable(file)) << c.what;
    const auto log = NewLogLines();
    ASSERT_EQ(log.size(), 1u) << c.what << ": " << testing::PrintToString(log);
    EXPECT_NE(log[0].find("[ERR] "), std::string::npos) << c.what << ": " << log[0];
    EXPECT_NE(log[0].find(c.separate ? "T.dat" : "T.xml"), std::string::npos)
        << c.what << ": " << log[0];
    EXPECT_NE(log[0].find(c.fault), std::string::npos) << c.what << ": " << log[0];
    EXPECT_EQ(TableNames(), std::vector<std::string>{"T"}) << c.what;
    EXPECT_EQ(Records("T"), before) << c.what;
    fs::remove(tmp.path() / "T.dat");
  }
}

// A value the database does not take is left out of its record, with a warning; the rest of
// the record and the other records are saved, and the import counts as failed (text 669).
TEST_F(TableTest, RefusedValueIsLoggedAndTheImportFails) {
  CreateTable("T", {{"N", dao::dbLong}, {"S", dao::dbText, 10}});
  AddRecord("T", {{"N", std::int32_t{1}}, {"S", "a"}});
  AddRecord("T", {{"N", std::int32_t{2}}, {"S", "b"}});
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  std::string text = testsupport::ReadBytes(file);
  const std::string first = "<N name=\"N\" value=\"1\" />";
  text.replace(text.find(first), first.size(), "<N name=\"N\" value=\"one\" />");
  testsupport::WriteBytes(file, text);
  NewLogLines();
  EXPECT_FALSE(ImportTable(file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 2u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("[WRN] Table 'T', record 1"), std::string::npos) << log[0];
  EXPECT_NE(log[0].find("'one'"), std::string::npos) << log[0];
  EXPECT_NE(log[1].find("[ERR] Error importing table 'T': "), std::string::npos) << log[1];
  EXPECT_NE(log[1].find("1 value(s) were not accepted"), std::string::npos) << log[1];
  EXPECT_EQ(Records("T"), (std::vector<Record>{{std::nullopt, "a"}, {"2", "b"}}));
}

// A field of the file that the table lacks is skipped with one warning; the other fields and
// records are imported. Records in the definition or in a data file.
TEST_F(TableTest, FieldTheTableLacksIsSkippedWithAWarning) {
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  for (const bool separate : {false, true}) {
    SCOPED_TRACE(separate);
    SwitchToNewDatabase(separate ? "source2.mdb" : "source1.mdb");
    CreateTable("T", {{"N", dao::dbLong}, {"S", dao::dbText, 10}});
    AddRecord("T", {{"N", std::int32_t{1}}, {"S", "a"}});
    AddRecord("T", {{"N", std::int32_t{2}}, {"S", "b"}});
    Settings().SeparateData = separate;
    const fs::path file = projectFolder / "Tables" / "T.xml";
    ASSERT_TRUE(ExportTable("T", file));
    const fs::path records = separate ? projectFolder / "Tables" / "T.dat" : file;
    std::string text = testsupport::ReadBytes(records);
    const std::string field = "<S name=\"S\"";
    for (std::size_t at; (at = text.find(field)) != std::string::npos;) {
      text.replace(at, field.size(), "<X name=\"Extra\"");
    }
    testsupport::WriteBytes(records, text);
    // The definition names the data file's fingerprint; this test changes the file on purpose.
    if (separate) {
      std::string definition = testsupport::ReadBytes(file);
      const std::size_t at = definition.find(" dataStamp=\"");
      ASSERT_NE(at, std::string::npos);
      definition.erase(at, std::string(" dataStamp=\"0123456789abcdef\"").size());
      testsupport::WriteBytes(file, definition);
    }
    SwitchToNewDatabase(separate ? "target2.mdb" : "target1.mdb");
    NewLogLines();
    const bool imported = ImportTable(file);
    const auto log = NewLogLines();
    ASSERT_TRUE(imported) << testing::PrintToString(log);
    ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
    EXPECT_NE(log[0].find("[WRN] Table 'T': the field 'Extra'"), std::string::npos) << log[0];
    EXPECT_EQ(Records("T"), (std::vector<Record>{{"1", std::nullopt}, {"2", std::nullopt}}));
  }
}

// Values that used to change on the way: a null in a field with a default value, milliseconds
// of a date, control characters in a text and in a property. The files stay well-formed
// XML 1.0 (the strict reader of xmllint takes them). Records in the definition or a data file.
TEST_P(TableRoundTrip, ExactValuesAndWellFormedFiles) {
  const bool separate = GetParam();
  const auto table = CreateTable("V", {{"N", dao::dbLong},
                                       {"Zero", dao::dbLong},
                                       {"When", dao::dbDate},
                                       {"S", dao::dbText, 20},
                                       {"M", dao::dbMemo}});
  table->Fields()->Item("Zero")->SetDefaultValue("0");
  ASSERT_TRUE(SetObjectProperty(*table, "Description",
                                com::Variant(std::string("tab\there\vvertical")), dao::dbText));
  AddRecord("V", {{"N", std::int32_t{1}},
                  {"Zero", com::Variant::Null()},
                  {"When", com::DateTime::FromParts(2024, 3, 1, 12, 0, 0, 600)},
                  {"S", std::string("a\vb\x01"
                                    "c\x1f")},
                  {"M", std::string("line\r\n\x0c"
                                    "page\ttab")}});
  AddRecord("V", {{"N", std::int32_t{2}}, {"Zero", std::int32_t{0}}});
  const auto before = Records("V");
  ASSERT_EQ(before[0][1], std::nullopt);
  const auto milliseconds = [this] {
    const auto records = Db()->OpenRecordset("V");
    return records->Value("When").toDate().ToParts().millisecond;
  };
  ASSERT_EQ(milliseconds(), 600);
  Settings().ExportData = true;
  Settings().SeparateData = separate;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "V.xml";
  ASSERT_TRUE(ExportTable("V", file)) << testing::PrintToString(NewLogLines());
  for (const fs::path& written : {file, projectFolder / "Tables" / "V.dat"}) {
    if (!fs::exists(written)) continue;
    const std::string command = "xmllint --noout '" + written.string() + "' 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << testsupport::ReadBytes(written);
  }
  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Records("V"), before);
  EXPECT_EQ(milliseconds(), 600);
  EXPECT_EQ(Db()->TableDefs()->Item("V")->Properties()->Item("Description")->Value().toString(),
            "tab\there\vvertical");
}

// Numbers written on a German Windows ("1,5") are read with the comma as the decimal separator
// when the text is unambiguous; an ambiguous one is refused and the import fails.
TEST_F(TableTest, DecimalCommaIsRead) {
  CreateTable("T", {{"N", dao::dbLong}, {"D", dao::dbDouble}, {"C", dao::dbCurrency}});
  AddRecord("T", {{"N", std::int32_t{1}}, {"D", 1.5}, {"C", com::Currency{12345600}}});
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  std::string text = testsupport::ReadBytes(file);
  const auto replace = [&text](const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
  };
  replace("value=\"1.5\"", "value=\"1,5\"");
  replace("value=\"1234.56\"", "value=\"-1234,56\"");
  testsupport::WriteBytes(file, text);
  SwitchToNewDatabase("second.mdb");
  NewLogLines();
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Records("T"), (std::vector<Record>{{"1", "1.5", "-1234.56"}}));

  replace("value=\"1,5\"", "value=\"1,234,5\"");
  testsupport::WriteBytes(file, text);
  SwitchToNewDatabase("third.mdb");
  EXPECT_FALSE(ImportTable(file));
  EXPECT_EQ(Records("T"), (std::vector<Record>{{"1", std::nullopt, "-1234.56"}}));
}

// A table T with one record, exported with its records in a data file: the definition file
// and the data file (not written yet).
std::pair<fs::path, fs::path> OneRecordWithDataFile(TableTest& test) {
  test.CreateTable("T", {{"N", dao::dbLong}});
  test.AddRecord("T", {{"N", std::int32_t{1}}});
  test.Settings().ExportData = true;
  test.Settings().SeparateData = true;
  test.Settings().SetDataTables("*");
  return {test.projectFolder / "Tables" / "T.xml", test.projectFolder / "Tables" / "T.dat"};
}

// Read-only files (by the user, or Subversion's svn:needs-lock) are not replaced: the export
// fails with text 663 and both files keep their mode and content. Writable files keep theirs.
TEST_F(TableTest, ReadOnlyFilesAreRefusedAndModesKept) {
  const auto [file, data] = OneRecordWithDataFile(*this);
  ASSERT_TRUE(ExportTable("T", file));
  const fs::perms shared = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write;
  fs::permissions(file, shared);
  fs::permissions(data, shared);
  ASSERT_TRUE(ExportTable("T", file));
  EXPECT_EQ(fs::status(file).permissions(), shared);
  EXPECT_EQ(fs::status(data).permissions(), shared);

  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read;
  for (const fs::path& locked : {file, data}) {
    SCOPED_TRACE(locked.filename().string());
    testsupport::WriteBytes(file, "old definition");
    testsupport::WriteBytes(data, "old data");
    fs::permissions(locked, readOnly);
    NewLogLines();
    EXPECT_FALSE(ExportTable("T", file));
    const auto log = NewLogLines();
    ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
    EXPECT_NE(log[0].find("[ERR] Error saving object 'T': "), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("'" + locked.string() + "' is read-only"), std::string::npos) << log[0];
    EXPECT_EQ(fs::status(locked).permissions(), readOnly);
    EXPECT_EQ(testsupport::ReadBytes(file), "old definition");
    EXPECT_EQ(testsupport::ReadBytes(data), "old data");
    fs::permissions(locked, shared);
  }
}

// The definition names the fingerprint of the data file written with it: a data file of
// another export (an export killed between the two files) is refused on import. Temporary
// files that a killed export left behind are removed by the next export.
TEST_F(TableTest, DataFileOfAnotherExportIsRecognised) {
  const auto [file, data] = OneRecordWithDataFile(*this);
  ASSERT_TRUE(ExportTable("T", file));
  const std::string oldDefinition = testsupport::ReadBytes(file);
  AddRecord("T", {{"N", std::int32_t{2}}});
  ASSERT_TRUE(ExportTable("T", file));
  const std::string newDefinition = testsupport::ReadBytes(file);
  EXPECT_NE(newDefinition, oldDefinition);  // only the fingerprint differs
  // The export was killed after the data file: the old definition beside the new data.
  testsupport::WriteBytes(file, oldDefinition);
  SwitchToNewDatabase("second.mdb");
  NewLogLines();
  EXPECT_FALSE(ImportTable(file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("was not written with the definition"), std::string::npos) << log[0];
  EXPECT_TRUE(TableNames().empty());
  // The matching pair imports.
  testsupport::WriteBytes(file, newDefinition);
  ASSERT_TRUE(ImportTable(file));
  EXPECT_EQ(Records("T"), (std::vector<Record>{{"1"}, {"2"}}));

  testsupport::WriteBytes(projectFolder / "Tables" / ".T.xml.a1B2c3", "half");
  testsupport::WriteBytes(projectFolder / "Tables" / ".T.dat.Zz9Yy8", "half");
  testsupport::WriteBytes(projectFolder / "Tables" / ".T.dat.keep", "not ours");
  ASSERT_TRUE(ExportTable("T", file));
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    left.push_back(entry.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{".T.dat.keep", "T.dat", "T.xml"}));
}

TEST_F(TableTest, MissingDataFileIsLoggedAndTheStructureImported) {
  CreateTable("T", {{"N", dao::dbLong}});
  AddRecord("T", {{"N", std::int32_t{1}}});
  Settings().ExportData = true;
  Settings().SeparateData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  fs::remove(projectFolder / "Tables" / "T.dat");
  SwitchToNewDatabase("second.mdb");
  NewLogLines();
  ASSERT_TRUE(ImportTable(file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[ERR] data file '" + (projectFolder / "Tables" / "T.dat").string() +
                        "' not found"),
            std::string::npos)
      << log[0];
  EXPECT_TRUE(Records("T").empty());
}

// Binary fields are warned about and written without values; their records still come back.
TEST_F(TableTest, UnsupportedFieldsAreWarnedAndLeftWithoutValue) {
  CreateTable("T", {{"N", dao::dbLong}, {"Picture", dao::dbLongBinary}});
  AddRecord("T", {{"N", std::int32_t{1}}, {"Picture", std::vector<std::uint8_t>{1, 2, 3}}});
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  NewLogLines();
  ASSERT_TRUE(ExportTable("T", file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].find("[WRN] Table 'T' contains not supported data types!"), std::string::npos);
  EXPECT_NE(testsupport::ReadBytes(file).find("<Picture name=\"Picture\" />"), std::string::npos);
  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file));
  EXPECT_EQ(Records("T"), (std::vector<Record>{{"1", std::nullopt}}));
}

TEST_F(TableTest, TablePropertiesAndFieldPropertiesComeBack) {
  const auto table = CreateTable("T", {{"N", dao::dbLong}});
  table->Properties()->Append(table->CreateProperty("Description", dao::dbText, "All the Ns"));
  const auto field = table->Fields()->Item("N");
  field->Properties()->Append(field->CreateProperty("Caption", dao::dbText, "Number"));
  field->Properties()->Append(field->CreateProperty("My Note", dao::dbText, "x"));
  Settings().SetTableProperties("Description|RowHeight|Not There");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  const std::string text = testsupport::ReadBytes(file);
  EXPECT_NE(text.find("<Properties>\r\n    <Description type=\"10\" value=\"All the Ns\" />\r\n  "
                      "</Properties>"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("<MyNote name=\"My Note\" type=\"10\" value=\"x\" />"), std::string::npos);

  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file));
  const auto imported = Db()->TableDefs()->Item("T");
  EXPECT_EQ(imported->Properties()->Item("Description")->Value().toString(), "All the Ns");
  const auto importedField = imported->Fields()->Item("N");
  const auto properties = importedField->Properties();
  EXPECT_EQ(properties->Item("Caption")->Value().toString(), "Number");
  // The element name, not the full name, names the property on import.
  EXPECT_EQ(properties->Item("MyNote")->Value().toString(), "x");
  EXPECT_EQ(properties->Find("My Note"), nullptr);
}

TEST_F(TableTest, LinkedTables) {
  // The source table lives in another database file.
  CreateTable("Remote", {{"ID", dao::dbLong}, {"Label", dao::dbText, 20}});
  AddRecord("Remote", {{"ID", std::int32_t{1}}, {"Label", "one"}});
  const std::string source = (tmp.path() / "test.mdb").string();
  SwitchToNewDatabase("front.mdb");
  const auto link = Db()->CreateTableDef("Linked", 0, "Remote", "MS Access;DATABASE=" + source);
  Db()->TableDefs()->Append(link);
  const fs::path file = projectFolder / "Tables" / "Linked.xml";

  EXPECT_TRUE(ExportTable("Linked", file));  // ExportLinked off: nothing written, success
  EXPECT_FALSE(fs::exists(file));
  Settings().ExportLinked = true;
  ASSERT_TRUE(ExportTable("Linked", file));
  EXPECT_TRUE(IsLinkedTableFile(file));
  EXPECT_NE(testsupport::ReadBytes(file).find("<Source Connect=\"MS Access;DATABASE=" + source +
                                              "\" SourceTableName=\"Remote\" />"),
            std::string::npos);

  SwitchToNewDatabase("front2.mdb");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Db()->TableDefs()->Item("Linked")->SourceTableName(), "Remote");
  EXPECT_EQ(Records("Linked"), (std::vector<Record>{{"1", "one"}}));

  SwitchToNewDatabase("local.mdb");
  Settings().ImportAsLocal = true;
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  const auto local = Db()->TableDefs()->Item("Linked");
  EXPECT_TRUE(local->Connect().empty());
  EXPECT_EQ(local->Fields()->Item("Label")->Size(), 20);
  EXPECT_FALSE(IsLinkedTableFile(tmp.path() / "none.xml"));
}

TEST_F(TableTest, IndexesOfRelationsAreLeftOut) {
  CreateTable("Parent", {{"ID", dao::dbLong}}, true);
  CreateTable("Child", {{"CID", dao::dbLong}, {"ParentID", dao::dbLong}}, true);
  const auto relation = Db()->CreateRelation("ParentChild", "Parent", "Child");
  const auto field = relation->CreateField("ID");
  field->SetForeignName("ParentID");
  relation->Fields()->Append(field);
  Db()->Relations()->Append(relation);
  Settings().ExportIndexes = true;
  const fs::path file = projectFolder / "Tables" / "Child.xml";
  ASSERT_TRUE(ExportTable("Child", file));
  const std::string text = testsupport::ReadBytes(file);
  EXPECT_NE(text.find("<Index_0 name=\"PrimaryKey\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("ParentChild"), std::string::npos) << text;
  EXPECT_EQ(text.find("<Index_1"), std::string::npos) << text;
}

// A system field is left out of the definition and of the records; the field elements keep
// their positions, so the first one written is Field_1.
TEST_F(TableTest, SystemFieldsAreLeftOut) {
  CreateTable("T", {{"Sys", dao::dbLong, 0, dao::dbSystemField}, {"N", dao::dbLong}});
  ASSERT_TRUE(Db()->TableDefs()->Item("T")->Fields()->Item("Sys")->Attributes() &
              dao::dbSystemField);
  AddRecord("T", {{"Sys", std::int32_t{7}}, {"N", std::int32_t{1}}});
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file)) << testing::PrintToString(NewLogLines());
  const std::string text = testsupport::ReadBytes(file);
  EXPECT_EQ(text.find("<Field_0"), std::string::npos) << text;
  EXPECT_NE(text.find("<Field_1 name=\"N\">"), std::string::npos) << text;
  EXPECT_EQ(text.find("name=\"Sys\""), std::string::npos) << text;
  EXPECT_NE(text.find("<N name=\"N\" value=\"1\" />"), std::string::npos) << text;

  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  const auto fields = Db()->TableDefs()->Item("T")->Fields();
  ASSERT_EQ(fields->Count(), 1);
  EXPECT_EQ(fields->Item(0)->Name(), "N");
  EXPECT_EQ(Records("T"), std::vector<Record>{{"1"}});
}

// An empty text is written as an empty value and comes back as the database fills a new
// record: null, or the field's default value. A null stays null.
TEST_F(TableTest, EmptyTextComesBackAsNullOrTheDefault) {
  const auto table = CreateTable(
      "T", {{"N", dao::dbLong}, {"Plain", dao::dbText, 10}, {"Preset", dao::dbText, 10}});
  for (const char* name : {"Plain", "Preset"}) {
    table->Fields()->Item(name)->SetAllowZeroLength(true);
  }
  table->Fields()->Item("Preset")->SetDefaultValue("\"dflt\"");
  AddRecord("T", {{"N", std::int32_t{1}}, {"Plain", ""}, {"Preset", ""}});
  AddRecord("T", {{"N", std::int32_t{2}}, {"Plain", com::Variant::Null()}});
  ASSERT_EQ(Records("T"), (std::vector<Record>{{"1", "", ""}, {"2", std::nullopt, "dflt"}}));
  Settings().ExportData = true;
  Settings().SetDataTables("*");
  const fs::path file = projectFolder / "Tables" / "T.xml";
  ASSERT_TRUE(ExportTable("T", file));
  const std::string text = testsupport::ReadBytes(file);
  EXPECT_NE(text.find("<Plain name=\"Plain\" value=\"\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<Plain name=\"Plain\" />"), std::string::npos) << text;

  SwitchToNewDatabase("second.mdb");
  ASSERT_TRUE(ImportTable(file)) << testing::PrintToString(NewLogLines());
  EXPECT_EQ(Records("T"),
            (std::vector<Record>{{"1", std::nullopt, "dflt"}, {"2", std::nullopt, "dflt"}}));
}

// A definition file that cannot take the place of the old one fails the export with one
// line naming it, and leaves no partial file behind.
TEST_F(TableTest, DefinitionThatCannotBeReplacedLeavesNoPartialFile) {
  CreateTable("T", {{"N", dao::dbLong}});
  const fs::path file = projectFolder / "Tables" / "T.xml";
  // A folder with contents in the file's place: the rename fails, also as root.
  fs::create_directories(file / "inside");
  NewLogLines();
  EXPECT_FALSE(ExportTable("T", file));
  const auto log = NewLogLines();
  ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
  EXPECT_NE(log[0].find("[ERR] Error saving object 'T': Cannot write the file '" + file.string() +
                        "': cannot replace the file"),
            std::string::npos)
      << log[0];
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) left.push_back(entry.path());
  EXPECT_EQ(left, std::vector<fs::path>{file});
}

TEST_F(TableTest, TableExistsComparesExactly) {
  CreateTable("Orders", {{"N", dao::dbLong}});
  EXPECT_TRUE(TableExists("Orders"));
  EXPECT_FALSE(TableExists("orders"));
  EXPECT_FALSE(TableExists("Other"));
}

}  // namespace
}  // namespace tabletest
