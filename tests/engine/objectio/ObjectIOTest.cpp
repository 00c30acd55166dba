// Design objects as files: round trips through the stand-in at several host versions, the
// version-dependent repairs, descriptions, dates, external files, renames and bad input.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>

#include "addin/host/Access.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"
#include "platform/text/CodePage.h"
#include "support/TempDir.h"

namespace enginetest {
namespace {

using tavro::ExportObject;
using tavro::ImportObject;

struct DesignCase {
  int kind;
  host::AcObjectType type;
  const char* name;
  int minVersion;  // the first host version that has objects of the kind
};

const DesignCase kDesignCases[] = {
    {tavro::okQuery, host::acQuery, "qryCustomers", 9},
    {tavro::okForm, host::acForm, "frmMain", 9},
    {tavro::okReport, host::acReport, "rptSales", 9},
    {tavro::okMacro, host::acMacro, "mcrBeep", 9},
    {tavro::okModule, host::acModule, "basTools", 9},
    {tavro::okPage, host::acDataAccessPage, "dapCounter", 9},
};

std::string TextOf(int kind, const std::string& name) {
  switch (kind) {
    case tavro::okQuery:
      return QueryText("SELECT Customers.ID, Customers.Name FROM Customers;");
    case tavro::okForm:
      return kFormText;
    case tavro::okReport:
      return kReportText;
    case tavro::okMacro:
      return kMacroText;
    case tavro::okModule:
      return ModuleText(name);
    default:
      return kPageText;
  }
}

class ObjectIOVersionTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    env_ = std::make_unique<ObjectIOEnvironment>(GetParam());
    env_->NewDatabase();
    env_->App().CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
  }
  ObjectIOEnvironment& Env() { return *env_; }
  std::unique_ptr<ObjectIOEnvironment> env_;
};

// Export, delete, import: the object comes back with the same text and description, and a
// second export gives the same bytes.
TEST_P(ObjectIOVersionTest, EveryDesignKindMakesTheRoundTrip) {
  for (const DesignCase& c : kDesignCases) {
    SCOPED_TRACE(c.name);
    Env().Load(c.type, c.name, TextOf(c.kind, c.name));
    const std::string description = "Erste Zeile\r\nzweite Zeile \xC3\xA4";
    auto document = Env()
                        .App()
                        .CurrentDb()
                        ->Containers()
                        ->Item(c.kind == tavro::okQuery    ? "Tables"
                               : c.kind == tavro::okForm   ? "Forms"
                               : c.kind == tavro::okReport ? "Reports"
                               : c.kind == tavro::okMacro  ? "Scripts"
                               : c.kind == tavro::okModule ? "Modules"
                                                           : "DataAccessPages")
                        ->Documents()
                        ->Item(c.name);
    ASSERT_TRUE(tavro::SetObjectProperty(*document, "Description", description));
    const auto original =
        Env().App().DesignObjectText(static_cast<standin::DesignKind>(c.kind), c.name);
    ASSERT_TRUE(original.has_value());

    ASSERT_TRUE(ExportObject(c.kind, c.name));
    const fs::path file = tavro::StandardObjectFile(c.kind, c.name);
    ASSERT_TRUE(fs::exists(file));
    const std::string exported = testsupport::ReadBytes(file);
    EXPECT_EQ(testsupport::ReadBytes(tavro::DescriptionFile(file)),
              "Erste Zeile\r\nzweite Zeile \xE4\r\n");
    EXPECT_EQ(Env().CountLog("-> Export: " + file.string()), 1);

    ASSERT_TRUE(tavro::DeleteObject(c.kind, c.name));
    EXPECT_FALSE(tavro::ObjectExists(c.kind, c.name));
    EXPECT_EQ(Env().CountLog(std::string("Deleted: ") + c.name), 1);

    ASSERT_TRUE(ImportObject(c.kind, c.name));
    EXPECT_TRUE(tavro::ObjectExists(c.kind, c.name));
    EXPECT_EQ(Env().App().DesignObjectText(static_cast<standin::DesignKind>(c.kind), c.name),
              original);
    EXPECT_EQ(tavro::GetObjectDescription(c.kind, c.name), description);
    EXPECT_EQ(Env().CountLog("<- Import: " + file.string()), 1);

    ASSERT_TRUE(ExportObject(c.kind, c.name));
    EXPECT_EQ(testsupport::ReadBytes(file), exported);
  }
}

// Tables go through the table format: export, delete, import gives the same fields and rows.
TEST_P(ObjectIOVersionTest, TablesMakeTheRoundTrip) {
  auto db = Env().App().CurrentDb();
  db->Execute("INSERT INTO Customers (ID, Name) VALUES (1, 'M\xC3\xBCller')");
  db->Execute("INSERT INTO Customers (ID, Name) VALUES (2, 'Smith')");
  Env().Settings().ExportData = true;
  Env().Settings().SetDataTables("*");
  ASSERT_TRUE(ExportObject(tavro::okTable, "Customers"))
      << ::testing::PrintToString(Env().LogEntries());
  const fs::path file = tavro::StandardObjectFile(tavro::okTable, "Customers");
  EXPECT_TRUE(fs::exists(file));
  ASSERT_TRUE(tavro::DeleteObject(tavro::okTable, "Customers"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okTable, "Customers"));
  ASSERT_TRUE(ImportObject(tavro::okTable, "Customers"))
      << ::testing::PrintToString(Env().LogEntries());
  auto table = Env().App().CurrentDb()->TableDefs()->Item("Customers");
  ASSERT_EQ(table->Fields()->Count(), 2);
  EXPECT_EQ(table->Fields()->Item(1)->Size(), 50);
  auto rows = Env().App().CurrentDb()->OpenRecordset("SELECT Name FROM Customers ORDER BY ID");
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Value("Name").toString(), "M\xC3\xBCller");
  rows->MoveNext();
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Value("Name").toString(), "Smith");
}

// Forms and reports of a version 14 host lose their NoSaveCTIWhenDisabled lines and are
// written in the ANSI code page; other versions keep the host's own file.
TEST_P(ObjectIOVersionTest, FormsOfVersion14LoseNoSaveCTILines) {
  Env().Load(host::acForm, "frmMain", kFormText);
  ASSERT_TRUE(ExportObject(tavro::okForm, "frmMain"));
  const std::string bytes =
      testsupport::ReadBytes(tavro::StandardObjectFile(tavro::okForm, "frmMain"));
  EXPECT_EQ(bytes.find("NoSaveCTIWhenDisabled"), std::string::npos);
  const bool unicode = bytes.rfind("\xFF\xFE", 0) == 0;
  if (GetParam() == 14) {
    EXPECT_FALSE(unicode);
    EXPECT_NE(bytes.find("Kunden \xDC"
                         "bersicht"),
              std::string::npos);  // Windows-1252
  } else {
    EXPECT_EQ(unicode, GetParam() >= 12);
  }
}

// Older hosts cannot load queries with binary parameters: the import fails with the warning
// and the query is not created; newer hosts load it.
TEST_P(ObjectIOVersionTest, QueryWithBinaryElementsOnlyOnNewerHosts) {
  const fs::path file = tavro::StandardObjectFile(tavro::okQuery, "qryBinary");
  fs::create_directories(file.parent_path());
  platform::WriteTextFile(file, QueryText("SELECT * FROM Customers;") +
                                    "Begin\n    dbBinary \"GUID\" = Begin\n    End\nEnd\n");
  const bool imported = ImportObject(tavro::okQuery, "qryBinary");
  if (GetParam() <= 11) {
    EXPECT_FALSE(imported);
    EXPECT_FALSE(tavro::ObjectExists(tavro::okQuery, "qryBinary"));
    EXPECT_EQ(Env().CountLog("[WRN] The query '" + file.string() + "' contains binary"), 1);
    EXPECT_EQ(Env().LogEntries().size(), 1u);
  } else {
    EXPECT_TRUE(imported) << ::testing::PrintToString(Env().LogEntries());
    EXPECT_TRUE(tavro::ObjectExists(tavro::okQuery, "qryBinary"));
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ObjectIOVersionTest, ::testing::Values(11, 12, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

class ObjectIOTest : public ::testing::Test {
 protected:
  ObjectIOTest() : env_(14) {
    env_.NewDatabase();
    env_.App().CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
  }
  ObjectIOEnvironment env_;
};

// The data macros of a table are written and read with the host's type 12.
TEST_F(ObjectIOTest, DataMacrosMakeTheRoundTrip) {
  env_.Load(host::acTableDataMacro, "Customers", DataMacroText("Name"));
  const auto original = env_.App().DesignObjectText(standin::DesignKind::DataMacro, "Customers");
  ASSERT_TRUE(ExportObject(tavro::okDataMacro, "Customers"));
  env_.Load(host::acTableDataMacro, "Customers", DataMacroText("ID"));
  ASSERT_NE(env_.App().DesignObjectText(standin::DesignKind::DataMacro, "Customers"), original);
  ASSERT_TRUE(ImportObject(tavro::okDataMacro, "Customers"));
  EXPECT_EQ(env_.App().DesignObjectText(standin::DesignKind::DataMacro, "Customers"), original);
}

// A locked VBA project refuses forms, reports and modules: no file, text 458, no export line.
// Macros and queries are written all the same.
TEST_F(ObjectIOTest, LockedProjectWritesNoCodeObjects) {
  env_.Load(host::acModule, "basTools", ModuleText("basTools"));
  env_.Load(host::acMacro, "mcrBeep", kMacroText);
  env_.App().LockProject("secret");
  EXPECT_FALSE(ExportObject(tavro::okModule, "basTools"));
  EXPECT_FALSE(fs::exists(tavro::StandardObjectFile(tavro::okModule, "basTools")));
  EXPECT_EQ(env_.LogEntries(),
            std::vector<std::string>{"[ERR] VBA-project is password-protected. Could not export "
                                     "'basTools'."});
  EXPECT_TRUE(ExportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_EQ(env_.CountLog("-> Export: "), 1);
}

// The file of an object whose name holds ";" is named after the part before it.
TEST_F(ObjectIOTest, NameIsCutAtSemicolon) {
  env_.Load(host::acMacro, "mcrA;2", kMacroText);
  ASSERT_TRUE(ExportObject(tavro::okMacro, "mcrA;2"));
  EXPECT_TRUE(fs::exists(env_.Project() / "S_mcrA.def"));
}

// With Overwrite off an existing form is renamed to the first free name before the load; a
// load that fails gives the old form its name back.
TEST_F(ObjectIOTest, ImportWithoutOverwriteRenamesExistingObject) {
  env_.Settings().Overwrite = false;
  env_.Load(host::acForm, "frmMain", kFormText);
  env_.Load(host::acForm, "frmMain1", kFormText);
  ASSERT_TRUE(ExportObject(tavro::okForm, "frmMain"));
  ASSERT_TRUE(ImportObject(tavro::okForm, "frmMain"));
  for (const char* name : {"frmMain", "frmMain1", "frmMain2"}) {
    EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, name)) << name;
  }
  EXPECT_FALSE(tavro::ObjectExists(tavro::okForm, "frmMain3"));

  // A file the host cannot read: nothing is renamed, one log line names the file.
  const fs::path file = tavro::StandardObjectFile(tavro::okForm, "frmMain");
  platform::WriteTextFile(file, "Begin Form\n    Caption =\"broken\n");
  env_.ClearLog();
  EXPECT_FALSE(ImportObject(tavro::okForm, "frmMain"));
  EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, "frmMain"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okForm, "frmMain3"));
  ASSERT_EQ(env_.LogEntries().size(), 1u);
  EXPECT_NE(env_.LogEntries()[0].find(file.string()), std::string::npos);
}

// Bad input leaves the database as it was and writes one line that names the file.
TEST_F(ObjectIOTest, BadInputFailsWithOneLogLine) {
  env_.Load(host::acForm, "frmMain", kFormText);
  const auto original = env_.App().DesignObjectText(standin::DesignKind::Form, "frmMain");
  const fs::path formFile = tavro::StandardObjectFile(tavro::okForm, "frmMain");
  const fs::path odd = env_.Temp() / "elsewhere" / "notes.txt";
  fs::create_directories(odd.parent_path());
  platform::WriteTextFile(odd, kFormText);

  struct Case {
    const char* what;
    std::string text;  // written to the form's file; empty: no file
    std::string external;
  };
  const Case cases[] = {
      {"a module's text as a form", ModuleText("basX"), {}},
      {"a file name that names no form", {}, odd.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(formFile);
    if (!c.text.empty()) {
      fs::create_directories(formFile.parent_path());
      platform::WriteTextFile(formFile, c.text);
    }
    env_.ClearLog();
    EXPECT_FALSE(ImportObject(tavro::okForm, "frmMain", c.external));
    const auto entries = env_.LogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(c.external.empty() ? formFile.string() : odd.string()),
              std::string::npos)
        << entries[0];
    EXPECT_EQ(env_.App().DesignObjectText(standin::DesignKind::Form, "frmMain"), original);
    EXPECT_TRUE(tavro::ExternalFileOf(tavro::okForm, "frmMain").empty());
  }
  // A missing file is a false result without a log line of its own.
  fs::remove(formFile);
  env_.ClearLog();
  EXPECT_FALSE(ImportObject(tavro::okForm, "frmMain"));
  EXPECT_TRUE(env_.LogEntries().empty()) << testing::PrintToString(env_.LogEntries());
}

// A read-only object file (made so by the user or by svn:needs-lock) is not replaced: the export
// fails with text 663 and the file keeps its mode and content. A writable file keeps its mode.
TEST_F(ObjectIOTest, ReadOnlyObjectFileIsRefusedAndModesAreKept) {
  env_.Load(host::acForm, "frmMain", kFormText);
  const fs::path file = tavro::StandardObjectFile(tavro::okForm, "frmMain");
  ASSERT_TRUE(ExportObject(tavro::okForm, "frmMain"));
  const std::string written = testsupport::ReadBytes(file);

  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(ExportObject(tavro::okForm, "frmMain"));
  EXPECT_EQ(fs::status(file).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  const fs::perms readOnly = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  testsupport::WriteBytes(file, "old text");
  fs::permissions(file, readOnly);
  env_.ClearLog();
  EXPECT_FALSE(ExportObject(tavro::okForm, "frmMain"));
  EXPECT_EQ(env_.CountLog("[ERR] Error saving object 'frmMain': "), 1);
  EXPECT_EQ(env_.CountLog("is read-only"), 1);
  EXPECT_EQ(fs::status(file).permissions(), readOnly);
  EXPECT_EQ(testsupport::ReadBytes(file), "old text");
  // Nothing is left beside it.
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path(), file);
  }
  EXPECT_NE(written, "old text");
}

// An object read from a file outside the project folder is written back to that file.
TEST_F(ObjectIOTest, ExternalFileIsRememberedForExport) {
  const fs::path external = env_.Temp() / "shared" / "M_basShared.def";
  fs::create_directories(external.parent_path());
  platform::WriteTextFile(external, ModuleText("basShared"));
  ASSERT_TRUE(ImportObject(tavro::okModule, "basShared", external.string()));
  EXPECT_EQ(tavro::ExternalFileOf(tavro::okModule, "basShared"), external.string());
  auto property = env_.App().CurrentProject()->Properties()->Find("svn:external|5|basShared");
  ASSERT_NE(property, nullptr);

  fs::remove(external);
  ASSERT_TRUE(ExportObject(tavro::okModule, "basShared"));
  EXPECT_TRUE(fs::exists(external));
  EXPECT_FALSE(fs::exists(tavro::StandardObjectFile(tavro::okModule, "basShared")));
  EXPECT_EQ(env_.CountLog("-> Export: " + external.string()), 1);
}

// With UseObjectDate the file carries the object's last change as a point in time: the local
// wall-clock date of the host taken by the time zone rules of that date.
TEST_F(ObjectIOTest, FileDateIsTheObjectsLastChange) {
  env_.Settings().UseObjectDate = true;
  env_.Load(host::acMacro, "mcrBeep", kMacroText);
  const com::DateTime changed = tavro::GetObjectDate(tavro::okMacro, "mcrBeep", 1);
  ASSERT_NE(changed.days, 0.0);
  EXPECT_NE(tavro::GetObjectDate(tavro::okMacro, "mcrBeep", 0).days, 0.0);

  ASSERT_TRUE(ExportObject(tavro::okMacro, "mcrBeep"));
  const fs::path file = tavro::StandardObjectFile(tavro::okMacro, "mcrBeep");
  const auto parts = changed.ToParts();
  std::tm tm{};
  tm.tm_year = parts.year - 1900;
  tm.tm_mon = parts.month - 1;
  tm.tm_mday = parts.day;
  tm.tm_hour = parts.hour;
  tm.tm_min = parts.minute;
  tm.tm_sec = parts.second;
  tm.tm_isdst = -1;
  const std::time_t expected = std::mktime(&tm);
  const auto written = std::chrono::system_clock::to_time_t(
      std::chrono::file_clock::to_sys(fs::last_write_time(file)));
  EXPECT_EQ(written, expected);

  // After an import the file carries the date of the object as it now stands.
  fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(48));
  ASSERT_TRUE(ImportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_EQ(fs::last_write_time(file),
            tavro::LocalDateToFileTime(tavro::GetObjectDate(tavro::okMacro, "mcrBeep", 1)));
}

// A description with characters the ANSI code page lacks is kept in a marked Unicode file.
TEST_F(ObjectIOTest, DescriptionBeyondTheCodePageIsKept) {
  env_.Load(host::acMacro, "mcrBeep", kMacroText);
  auto document =
      env_.App().CurrentDb()->Containers()->Item("Scripts")->Documents()->Item("mcrBeep");
  const std::string description = "Preis in \xE2\x82\xAC und \xE2\x86\x92 Pfeil \xE4\xB8\xAD";
  ASSERT_TRUE(tavro::SetObjectProperty(*document, "Description", description));
  ASSERT_TRUE(ExportObject(tavro::okMacro, "mcrBeep"));
  ASSERT_TRUE(tavro::SetObjectProperty(*document, "Description", std::string("other")));
  ASSERT_TRUE(ImportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_EQ(tavro::GetObjectDescription(tavro::okMacro, "mcrBeep"), description);

  // A description removed in the database does not come back from an old file.
  document->Properties()->Delete("Description");
  ASSERT_TRUE(ExportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_FALSE(
      fs::exists(tavro::DescriptionFile(tavro::StandardObjectFile(tavro::okMacro, "mcrBeep"))));
  ASSERT_TRUE(ImportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_EQ(tavro::GetObjectDescription(tavro::okMacro, "mcrBeep"), "");
}

// A stale description file that cannot be removed does not fail the export of the object
// itself: its file is written and the leftover is named in a warning.
TEST_F(ObjectIOTest, StaleDescriptionThatCannotBeRemovedIsAWarning) {
  env_.Load(host::acMacro, "mcrBeep", kMacroText);
  const fs::path file = tavro::StandardObjectFile(tavro::okMacro, "mcrBeep");
  const fs::path stale = tavro::DescriptionFile(file);
  // A folder with contents in the description file's place: removing it fails, also as root.
  fs::create_directories(stale / "inside");
  env_.ClearLog();
  EXPECT_TRUE(ExportObject(tavro::okMacro, "mcrBeep"));
  EXPECT_TRUE(fs::is_regular_file(file));
  EXPECT_EQ(env_.CountLog("[WRN] The old description file '" + stale.string() +
                          "' of 'mcrBeep' could not be removed"),
            1);
  EXPECT_EQ(env_.CountLog("[ERR]"), 0);
}

// Kinds that have no file format here fail with a line that says so.
TEST_F(ObjectIOTest, KindsWithoutFormatFailWithALogLine) {
  env_.Settings().NamingPref = 2;  // a folder per kind
  for (int kind : {tavro::okDiagram, tavro::okProperties}) {
    SCOPED_TRACE(kind);
    env_.ClearLog();
    EXPECT_FALSE(ExportObject(kind, "anything"));
    EXPECT_EQ(env_.CountLog("'anything' (kind " + std::to_string(kind) + ") cannot be exported"),
              1);
    const fs::path file = tavro::StandardObjectFile(kind, "anything");
    // No folder is made for what is not written.
    EXPECT_FALSE(fs::exists(file.parent_path())) << file.parent_path();
    fs::create_directories(file.parent_path());
    platform::WriteTextFile(file, "x");
    env_.ClearLog();
    EXPECT_FALSE(ImportObject(kind, "anything"));
    EXPECT_EQ(env_.CountLog("'anything' (kind " + std::to_string(kind) + ") cannot be imported"),
              1);
    EXPECT_EQ(env_.CountLog(kind == tavro::okDiagram
                                ? "database diagrams are not supported"
                                : "the database properties are written and read entry by entry"),
              1);
  }
}

// Existence is exact; properties are set or created; deleting a missing object logs the error.
TEST_F(ObjectIOTest, ExistencePropertiesAndFailedDelete) {
  env_.Load(host::acForm, "frmMain", kFormText);
  EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, "frmMain"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okForm, "FRMMAIN"));
  EXPECT_TRUE(tavro::ObjectExists(tavro::okTable, "Customers"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okReport, "frmMain"));

  auto table = env_.App().CurrentDb()->TableDefs()->Item("Customers");
  EXPECT_TRUE(tavro::SetObjectProperty(*table, "Purpose", std::string("first")));
  EXPECT_TRUE(tavro::SetObjectProperty(*table, "Purpose", std::string("second")));
  EXPECT_EQ(table->Properties()->Item("Purpose")->Value().toString(), "second");
  EXPECT_FALSE(tavro::SetObjectProperty(*table, "Count", std::string("not a number"), 4));

  EXPECT_TRUE(tavro::SetProjectProperty("Owner", "Ann"));
  EXPECT_TRUE(tavro::SetProjectProperty("Owner", "Bob"));
  EXPECT_EQ(env_.App().CurrentProject()->Properties()->Item("Owner")->Value().toString(), "Bob");

  // Relations: existence through the Relationships container, deletion through DAO.
  auto db = env_.App().CurrentDb();
  db->Execute("CREATE TABLE Orders (OID LONG, CustomerID LONG)");
  auto relation = db->CreateRelation("CustomersOrders", "Customers", "Orders",
                                     host::dao::dbRelationDontEnforce);
  auto pair = relation->CreateField("ID");
  pair->SetForeignName("CustomerID");
  relation->Fields()->Append(pair);
  db->Relations()->Append(relation);
  EXPECT_TRUE(tavro::ObjectExists(tavro::okRelation, "CustomersOrders"));
  EXPECT_TRUE(tavro::DeleteObject(tavro::okRelation, "CustomersOrders"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okRelation, "CustomersOrders"));

  EXPECT_FALSE(tavro::DeleteObject(tavro::okReport, "rptMissing"));
  EXPECT_EQ(env_.CountLog("Error deleting 'rptMissing': "), 1);
  EXPECT_FALSE(tavro::RenameExistingObject(tavro::okReport, "rptMissing"));
}

// Removing NoSaveCTIWhenDisabled lines: blanks around the word do not matter, other lines stay,
// and characters that the ANSI code page lacks keep the file's Unicode encoding.
TEST_F(ObjectIOTest, StripNoSaveCTILines) {
  struct Case {
    const char* what;
    std::string text;
    std::string expected;  // bytes
  };
  const Case cases[] = {
      {"indented and trimmed",
       "Begin Form\n    NoSaveCTIWhenDisabled =1\n  \tNoSaveCTIWhenDisabled\nEnd\n",
       "Begin Form\r\nEnd\r\n"},
      {"other lines stay", "Caption =\"NoSaveCTIWhenDisabled\"\nNoSaveCTIWhenDisable =1\n",
       "Caption =\"NoSaveCTIWhenDisabled\"\r\nNoSaveCTIWhenDisable =1\r\n"},
      {"case counts", "noSaveCTIWhenDisabled =1\n", "noSaveCTIWhenDisabled =1\r\n"},
      {"ANSI characters", "Caption =\"\xC3\x9C\"\nNoSaveCTIWhenDisabled =1\n",
       "Caption =\"\xDC\"\r\n"},
  };
  const fs::path file = env_.Temp() / "form.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TextWriteOptions unicode;
    unicode.encoding = platform::TextEncoding::Utf16Le;
    platform::WriteTextFile(file, c.text, unicode);
    tavro::StripNoSaveCTILines(file);
    EXPECT_EQ(testsupport::ReadBytes(file), c.expected);
  }

  platform::TextWriteOptions unicode;
  unicode.encoding = platform::TextEncoding::Utf16Le;
  platform::WriteTextFile(file, "Caption =\"\xE4\xB8\xAD\"\nNoSaveCTIWhenDisabled =1\n", unicode);
  tavro::StripNoSaveCTILines(file);
  EXPECT_EQ(testsupport::ReadBytes(file),
            "\xFF\xFE" + platform::Utf8ToUtf16LeBytes("Caption =\"\xE4\xB8\xAD\"\r\n"));
}

// Compares an exported file with its golden file. With TAVRO_UPDATE_GOLDEN set the golden file
// is rewritten instead (review the difference before committing it).
void ExpectGolden(const fs::path& exported, const std::string& goldenName) {
  const fs::path golden = fs::path(TAVRO_SOURCE_DIR) / "tests/engine/golden/objectio" / goldenName;
  if (std::getenv("TAVRO_UPDATE_GOLDEN") != nullptr) {
    fs::create_directories(golden.parent_path());
    fs::copy_file(exported, golden, fs::copy_options::overwrite_existing);
  }
  ASSERT_TRUE(fs::exists(golden)) << golden;
  EXPECT_EQ(testsupport::ReadBytes(exported), testsupport::ReadBytes(golden)) << goldenName;
}

// The host's own text files, byte for byte: a query from a version 11 host (ANSI) and a form
// from a version 14 host (repaired, ANSI).
TEST(ObjectIOGolden, QueryAndFormFiles) {
  {
    ObjectIOEnvironment env(11);
    env.NewDatabase();
    env.App().CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    env.Load(host::acQuery, "qryCustomers",
             QueryText("SELECT Customers.ID, Customers.Name\\015\\012FROM Customers\\015\\012"
                       "WHERE Customers.Name Like \\\"M\xC3\xBC*\\\";\\015\\012"));
    ASSERT_TRUE(ExportObject(tavro::okQuery, "qryCustomers"));
    ExpectGolden(env.Project() / "Q_qryCustomers.def", "Q_qryCustomers.def");
  }
  {
    ObjectIOEnvironment env(14);
    env.NewDatabase();
    env.Load(host::acForm, "frmMain", kFormText);
    ASSERT_TRUE(ExportObject(tavro::okForm, "frmMain"));
    ExpectGolden(env.Project() / "F_frmMain.def", "F_frmMain.def");
  }
}

}  // namespace
}  // namespace enginetest
