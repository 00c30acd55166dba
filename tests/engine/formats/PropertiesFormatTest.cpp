// Database properties and references as one file: entries of every context written, read into
// the property table and applied to another database; the golden file; bad files; references
// from files and by GUID, missing and broken ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "engine/formats/FormatsFixture.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uPropertiesFormat.h"
#include "foundation/uObjectKinds.h"

namespace enginetest {
namespace {

using tavro::TPropertyRow;
using tavro::TPropertyTable;

// Fixture for the properties tests; each test gets its own environment, and documents_ keeps every
// document fetched through Databases alive until the test ends.
class PropertiesFormatTest : public ::testing::Test {
 protected:
  // Runs before each test body, so every test starts with a fresh current database.
  void SetUp() override { env_.NewDatabase(); }

  // A library file for references.
  fs::path Library(const std::string& name) {
    // Creates the lib folder under the temporary folder first, then writes a placeholder file
    // there; the returned path is what a reference to that library resolves to.
    const fs::path file = env_.Temp() / "lib" / name;
    fs::create_directories(file.parent_path());
    WriteBytes(file, "library");
    return file;
  }
  std::string PropertyOf(host::dao::PropertyOwner& owner, const std::string& name) {
    auto property = owner.Properties()->Find(name);
    return property ? property->Value().toStringOr("") : "<none>";
  }
  host::dao::Document& Databases(const char* document) {
    // Each call appends the shared pointer, including repeats of the same document, so the
    // returned reference stays valid after the call.
    documents_.push_back(
        env_.App().CurrentDb()->Containers()->Item("Databases")->Documents()->Item(document));
    return *documents_.back();
  }

  ObjectIOEnvironment env_{11};
  std::vector<std::shared_ptr<host::dao::Document>> documents_;
};

// One property as handed to the writer: its name, the type code, the value as text and the context
// it belongs to.
struct Entry {
  const char* name;
  int type;
  const char* value;
  int context;
};

// Eight entries over seven contexts, CurrentDb twice; the reference is added separately because it
// also takes the file's path.
const Entry kEntries[] = {
    {"Connect", 10, "Provider=SQLOLEDB.1", tavro::pcConnection},
    {"AppTitle", 10, "Kunden ({WinUser})", tavro::pcCurrentDb},
    {"Build Date", 10, "2026", tavro::pcCurrentDb},
    {"Owner", 10, "Team", tavro::pcCurrentProject},
    {"Author", 10, "Huber & S\xC3\xB6hne", tavro::pcSummaryInfo},
    {"Reviewed", 1, "True", tavro::pcUserDefined},
    {"Description", 10, "Kundenverwaltung", tavro::pcVBProject},
    {"Auto Compact", 0, "True", tavro::pcOptions},
};

// One export with every context, read back into the table and applied to a second database.
TEST_F(PropertiesFormatTest, EntriesOfEveryContextMakeTheRoundTrip) {
  const fs::path file = tavro::PropertiesFile();
  const fs::path library = env_.Temp() / "lib" / "Tools.tlb";
  tavro::TPropertiesExport writer;
  for (const Entry& e : kEntries) {
    // ASSERT inside the loop stops the test at the first entry the writer refuses.
    ASSERT_TRUE(writer.AddPropertyEntry(e.name, e.type, e.value, "", e.context));
  }
  ASSERT_TRUE(writer.AddPropertyEntry("Tools 1.0", 3, library.string(), file.string(),
                                      tavro::pcReferences));
  // The golden file holds the library's folder as "$LIB".
  std::string written = ReadBytes(file);
  const std::string folder = library.parent_path().string();
  // Guards the replace below: std::string::replace at npos would throw std::out_of_range.
  ASSERT_NE(written.find(folder), std::string::npos);
  written.replace(written.find(folder), folder.size(), "$LIB");
  // When TAVRO_UPDATE_GOLDEN is set, FormatGolden first writes `written` to the golden file, so
  // this check then passes by construction.
  EXPECT_EQ(written, FormatGolden("Y_Properties.def", written));

  TPropertyTable table;
  int changes = 0;
  // Counts how often the table reports a change while the file is loaded.
  table.Changed = [&] { ++changes; };
  ASSERT_TRUE(tavro::LoadPropertiesFile(file, table));
  EXPECT_EQ(changes, 1);               // one notification for the whole file
  // The nine written entries give eight rows: the seven non-connection entries plus the reference.
  ASSERT_EQ(table.Rows().size(), 8u);  // the connection is not read back
  EXPECT_EQ(table.Current(), 0u);
  const TPropertyRow& title = table.Rows()[0];
  EXPECT_EQ(title.ObjectName, "AppTitle");
  // The {WinUser} placeholder does not survive the read, but the text before it does; rfind with
  // position 0 is a starts-with test.
  EXPECT_EQ(title.PropertyValue.find("{WinUser}"), std::string::npos) << title.PropertyValue;
  EXPECT_EQ(title.PropertyValue.rfind("Kunden (", 0), 0u);
  // The reference row comes last and keeps the library's real path, not "$LIB".
  EXPECT_EQ(table.Rows().back(), (TPropertyRow{"Tools 1.0", 3, library.string(), 6, 6, false, 7}));
  EXPECT_EQ(table.SortedRows().front().ObjectName, "AppTitle");
  EXPECT_EQ(table.SortedRows().back().ObjectName, "Tools 1.0");

  // A second database receives the rows; the library is written again at the same path so the
  // reference can resolve there.
  env_.App().CloseCurrentDatabase();
  env_.App().NewCurrentDatabase((env_.Temp() / "second.mdb").string());
  Library("Tools.tlb");
  // References go through AddReference and every other row through ApplyPropertyRow, with the
  // row's ObjectType as the context.
  for (const TPropertyRow& row : table.Rows()) {
    SCOPED_TRACE(row.ObjectName);
    if (row.ObjectType == tavro::pcReferences) {
      EXPECT_TRUE(tavro::AddReference(row.PropertyValue));
    } else {
      EXPECT_TRUE(tavro::ApplyPropertyRow(row.ObjectName, row.PropertyType, row.PropertyValue,
                                          row.ObjectType));
    }
  }
  auto db = env_.App().CurrentDb();
  // Compared with the value read back, not the literal, because the placeholder was replaced
  // during the read.
  EXPECT_EQ(PropertyOf(*db, "AppTitle"), title.PropertyValue);
  EXPECT_EQ(PropertyOf(*db, "Build Date"), "2026");
  EXPECT_EQ(env_.App().CurrentProject()->Properties()->Item("Owner")->Value().toString(), "Team");
  // SummaryInfo and UserDefined properties live on documents of the Databases container.
  EXPECT_EQ(PropertyOf(Databases("SummaryInfo"), "Author"), "Huber & S\xC3\xB6hne");
  EXPECT_EQ(PropertyOf(Databases("UserDefined"), "Reviewed"), "True");
  EXPECT_EQ(env_.App().VBE()->ActiveVBProject()->Description(), "Kundenverwaltung");
  EXPECT_TRUE(env_.App().GetOption("Auto Compact").toBool());
  auto references = env_.App().VBE()->ActiveVBProject()->References();
  ASSERT_TRUE(references->Find("Tools"));
  EXPECT_EQ(references->Find("Tools")->FullPath(), library.string());
}

TEST_F(PropertiesFormatTest, ASecondExportHoldsOnlyItsOwnEntries) {
  const fs::path file = tavro::PropertiesFile();
  tavro::TPropertiesExport writer;
  ASSERT_TRUE(writer.AddPropertyEntry("AppTitle", 10, "One", "", tavro::pcCurrentDb));
  ASSERT_TRUE(writer.AddPropertyEntry("Owner", 10, "Team", file.string(), tavro::pcCurrentProject));
  ASSERT_TRUE(writer.AddPropertyEntry("AppTitle", 10, "Two", file.string(), tavro::pcCurrentDb));
  TPropertyTable table;
  ASSERT_TRUE(tavro::LoadPropertiesFile(file, table));
  // Of the three entries only the last one, AppTitle with "Two", comes back.
  ASSERT_EQ(table.Rows().size(), 1u);
  EXPECT_EQ(table.Rows()[0].PropertyValue, "Two");
}

// Entries whose names cannot stand as XML names still give a well-formed file.
TEST_F(PropertiesFormatTest, AnyPropertyNameGivesAWellFormedFile) {
  const fs::path file = tavro::PropertiesFile();
  tavro::TPropertiesExport writer;
  // Neither name can stand as an XML element name, yet both are read back unchanged and in order.
  ASSERT_TRUE(writer.AddPropertyEntry("1st <Name> & \"more\"", 10, "x", "", tavro::pcCurrentDb));
  ASSERT_TRUE(writer.AddPropertyEntry("xml:Lang", 10, "y", file.string(), tavro::pcUserDefined));
  TPropertyTable table;
  ASSERT_TRUE(tavro::LoadPropertiesFile(file, table));
  ASSERT_EQ(table.Rows().size(), 2u);
  EXPECT_EQ(table.Rows()[0].ObjectName, "1st <Name> & \"more\"");
  EXPECT_EQ(table.Rows()[1].ObjectName, "xml:Lang");
}

struct BadPropertiesFile {
  const char* what;
  const char* text;
  const char* fault;
};

// Each text is written over the file; `fault` must appear in the single log line the failed load
// produces.
const BadPropertiesFile kBadFiles[] = {
    {"not well-formed", "<Properties><CurrentDb context=\"0\"></Properties>", "not well-formed"},
    {"another kind", "<Relation><Name value=\"R\" /></Relation>", "another kind"},
    {"no context",
     "<Properties><CurrentDb><A name=\"A\" type=\"10\" value=\"1\" /></CurrentDb>"
     "</Properties>",
     "no context"},
};

TEST_F(PropertiesFormatTest, BadFilesFailWithOneLineAndLeaveTheTableAsItWas) {
  const fs::path file = tavro::PropertiesFile();
  for (const BadPropertiesFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    WriteBytes(file, bad.text);
    TPropertyTable table;
    // A row put in before the load shows that a failing load leaves the table as it was.
    table.Append({"Kept", 10, "1", 0, 0, false, 1});
    // Clearing the log first means only this load's lines are counted.
    env_.ClearLog();
    EXPECT_FALSE(tavro::LoadPropertiesFile(file, table));
    ASSERT_EQ(table.Rows().size(), 1u);
    const auto log = env_.LogEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(file.string()), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(bad.fault), std::string::npos) << log[0];
  }
  // A file of another kind by its name is not a properties file at all: ignored, no log.
  const fs::path table = env_.Project() / "T_Customers.def";
  WriteBytes(table, "<Properties />");
  TPropertyTable rows;
  env_.ClearLog();
  EXPECT_FALSE(tavro::LoadPropertiesFile(table, rows));
  EXPECT_TRUE(env_.LogEntries().empty());
}

TEST_F(PropertiesFormatTest, RefusedEntriesAreSkippedButAMissingDatabaseFails) {
  // Unknown options, values of the wrong kind and connection entries are skipped and still give
  // true.
  EXPECT_TRUE(tavro::ApplyPropertyRow("No Such Option", 0, "1", tavro::pcOptions));
  EXPECT_TRUE(tavro::ApplyPropertyRow("Auto Compact", 0, "not a Boolean", tavro::pcOptions));
  EXPECT_TRUE(tavro::ApplyPropertyRow("HelpContextID", 3, "many", tavro::pcVBProject));
  EXPECT_TRUE(tavro::ApplyPropertyRow("Connect", 10, "x", tavro::pcConnection));
  // Without a current database, the CurrentDb and SummaryInfo contexts give false.
  env_.App().CloseCurrentDatabase();
  EXPECT_FALSE(tavro::ApplyPropertyRow("AppTitle", 10, "x", tavro::pcCurrentDb));
  EXPECT_FALSE(tavro::ApplyPropertyRow("Author", 10, "x", tavro::pcSummaryInfo));
}

TEST_F(PropertiesFormatTest, ReferencesFromFilesByGuidMissingAndBroken) {
  const fs::path tools = Library("Tools.tlb");
  EXPECT_TRUE(tavro::AddReference(tools.string()));
  // A reference can also be given by GUID instead of a file path.
  EXPECT_TRUE(tavro::AddReference("{00025E01-0000-0000-C000-000000000046}"));
  const std::string missing = (env_.Temp() / "lib" / "Gone.tlb").string();
  env_.ClearLog();
  EXPECT_FALSE(tavro::AddReference(missing));
  // A file that does not exist gives false and exactly one warning naming the path.
  EXPECT_EQ(env_.CountLog("[WRN] Reference '" + missing + "' could not be added"), 1);

  // Deleting the library after it was referenced breaks the reference; AddReferenceRows still
  // lists both references and logs the broken one once.
  fs::remove(tools);
  TPropertyTable table;
  env_.ClearLog();
  tavro::AddReferenceRows(table);
  ASSERT_EQ(table.Rows().size(), 2u);
  EXPECT_EQ(table.Rows()[0].ObjectName.rfind("Tools ", 0), 0u);
  // The broken reference keeps the path it was added from.
  EXPECT_EQ(table.Rows()[0].PropertyValue, tools.string());
  EXPECT_EQ(env_.CountLog("The reference 'Tools' is broken"), 1);
}

}  // namespace
}  // namespace enginetest
