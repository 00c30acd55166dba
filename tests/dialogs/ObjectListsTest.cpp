// The object lists: what each listing shows and leaves out (system and temporary names,
// linked tables, relations named by an identifier, disabled kinds, unknown files), the
// project-folder scan in the three naming styles, and the two "changed" rules.
#include <chrono>
#include <thread>

#include "dialogs/DialogFixture.h"
#include "dialogs/uObjectLists.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"
#include "support/TempDir.h"

namespace dialogtest {
namespace {

using tavro::TObjectLists;

// Records what the listings report, as the dialog's status line and tabs would show it.
class RecordingProgress : public tavro::IListProgress {
 public:
  // Kinds are recorded in call order, so comparing started with ended checks both that the pairs
  // match and that they come in the same sequence.
  void ListingStarted(int kind, const std::string&) override { started.push_back(kind); }
  // maximum starts at -1, so a listing that never sets it cannot pass the maximum-equals-steps
  // check when no step was made either.
  void ProgressMaximum(int maximum) override { this->maximum = maximum; }
  void ProgressStep() override { ++steps; }
  void ListingEnded(int kind) override { ended.push_back(kind); }

  std::vector<int> started, ended;
  int maximum = -1;
  int steps = 0;
};

struct Listed {
  std::string name;
  int image;
  // Equality covers both the name and the icon index, so a row with the right name but the wrong
  // icon still fails.
  bool operator==(const Listed&) const = default;
};
// Lets gtest print a mismatched row as name/image.
std::ostream& operator<<(std::ostream& out, const Listed& l) {
  return out << l.name << "/" << l.image;
}

// Rows are sorted by name so that checks do not depend on fill order; the comparison is byte-wise,
// so "Customers" < "Form1" < "basA" and "Local" < "foreign".
std::vector<Listed> ListOf(tavro::TObjectTable& table) {
  std::vector<Listed> rows;
  for (const auto& row : table.Rows()) rows.push_back({row.ObjectName, row.ImageIndex});
  std::sort(rows.begin(), rows.end(),
            [](const Listed& a, const Listed& b) { return a.name < b.name; });
  return rows;
}

// A database whose lists hold one object of each interesting sort.
void BuildDatabase(DialogEnvironment& env) {
  // The source database only supplies the Remote table that the linked table below points at.
  const fs::path source = env.NewDatabase("source");
  env.App().CurrentDb()->Execute("CREATE TABLE Remote (ID LONG)");
  env.App().CloseCurrentDatabase();
  env.NewDatabase();
  auto db = env.App().CurrentDb();
  db->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
  db->Execute("CREATE TABLE Orders (OID LONG, CustomerID LONG)");
  // A temporary name and two system names, one of them lowercase; neither appears in any expected
  // list, so the system filter ignores case.
  db->Execute("CREATE TABLE [~TMPCLP1] (ID LONG)");
  db->Execute("CREATE TABLE MSysLocal (ID LONG)");
  db->Execute("CREATE TABLE msysLower (ID LONG)");
  // The connect string names the source file, which gives Linked a real target table.
  db->TableDefs()->Append(
      db->CreateTableDef("Linked", 0, "Remote", "MS Access;DATABASE=" + source.string()));
  // Both relations join the same fields; only the one with a plain name is expected in the
  // relation list.
  for (const std::string name : {"CustomersOrders", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"}) {
    auto relation =
        db->CreateRelation(name, "Customers", "Orders", host::dao::dbRelationDontEnforce);
    auto pair = relation->CreateField("ID");
    pair->SetForeignName("CustomerID");
    relation->Fields()->Append(pair);
    db->Relations()->Append(relation);
  }
  env.Load(host::acForm, "frmMain", kFormText);
  // A form carrying this prefix must not be listed next to frmMain.
  env.Load(host::acForm, "~sq_cfrmMain", kFormText);
}

struct DatabaseListCase {
  int version;
  bool exportLinked;
  std::vector<Listed> tables;
};

class DatabaseListTest : public ::testing::TestWithParam<DatabaseListCase> {};

// Version 9 lists from the system table (linked tables by ExportLinked, with their own icon);
// later hosts list from the collections (linked tables always, with the table icon). System
// and temporary names never appear; nor does a relation named by an identifier.
TEST_P(DatabaseListTest, ListsWhatTheHostOffersWithoutSystemObjects) {
  const DatabaseListCase& c = GetParam();
  DialogEnvironment env(c.version);
  BuildDatabase(env);
  // ExportLinked is set after the database is built and before any listing reads it.
  env.Settings().ExportLinked = c.exportLinked;
  tavro::TDMTavro dm;
  RecordingProgress progress;
  TObjectLists lists(dm, progress);
  const std::string caption = "Tables";
  if (c.version <= 9) {
    lists.FillFromSystemTable(tavro::okTable, caption);
    lists.FillFromSystemTable(tavro::okForm, caption);
  } else {
    lists.FillFromHost(tavro::okTable, caption);
    lists.FillFromHost(tavro::okForm, caption);
  }
  // Relations are listed from the system table on every version, so this call runs for both
  // branches.
  lists.FillFromSystemTable(tavro::okRelation, caption);
  lists.FillSpecifications();

  EXPECT_EQ(ListOf(*dm.ObjectTable(tavro::okTable)), c.tables);
  EXPECT_EQ(ListOf(*dm.ObjectTable(tavro::okForm)), (std::vector<Listed>{{"frmMain", 2}}));
  EXPECT_EQ(ListOf(*dm.ObjectTable(tavro::okRelation)),
            (std::vector<Listed>{{"CustomersOrders", 11}}));
  // With no specification table in the database the list stays empty, and no error is logged for
  // it.
  EXPECT_EQ(dm.ObjectTable(tavro::okSpec)->rowCount(), 0) << "no MSysIMEXSpecs table";
  EXPECT_EQ(progress.started, progress.ended) << "every listing ends what it starts";
  EXPECT_EQ(env.CountLog("[ERR]"), 0);
}

// Version 9 omits Linked unless ExportLinked is set and then shows it with icon 16; versions 11
// and 12 list it with icon 0 whatever the setting.
INSTANTIATE_TEST_SUITE_P(
    Versions, DatabaseListTest,
    ::testing::Values(DatabaseListCase{9, false, {{"Customers", 0}, {"Orders", 0}}},
                      DatabaseListCase{9, true, {{"Customers", 0}, {"Linked", 16}, {"Orders", 0}}},
                      DatabaseListCase{11, false, {{"Customers", 0}, {"Linked", 0}, {"Orders", 0}}},
                      DatabaseListCase{
                          12, true, {{"Customers", 0}, {"Linked", 0}, {"Orders", 0}}}));

// A host that refuses a list: the system-table path logs text 443 and lists nothing.
TEST(DatabaseListFaults, AMissingContainerIsLoggedAndListsNothing) {
  DialogEnvironment env(9);
  env.NewDatabase();
  tavro::TDMTavro dm;
  RecordingProgress progress;
  TObjectLists lists(dm, progress);
  // Closing the database before listing makes the container lookup fail; the logged message names
  // the kind by its number.
  env.App().CloseCurrentDatabase();
  lists.FillFromSystemTable(tavro::okForm, "Forms");
  EXPECT_EQ(dm.ObjectTable(tavro::okForm)->rowCount(), 0);
  EXPECT_EQ(env.CountLog("[ERR] No matching list for object-type '2'"), 1);
  // The failed listing still reports its end, so a status line that was started is closed.
  EXPECT_EQ(progress.ended, std::vector<int>{tavro::okForm});
}

// --- the project folder ---

struct FolderCase {
  const char* what;
  int namingPref;
  std::vector<std::string> files;  // relative to the project folder
  std::uint16_t validObjects;
  bool allInOne;
  int kind;  // the list looked at
  std::vector<Listed> expected;
};

class FolderListTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(FolderListTest, ListsTheObjectFilesOfTheFolder) {
  const FolderCase& c = GetParam();
  DialogEnvironment env(11);
  env.NewDatabase();
  // Resetting the per-database preference leaves NamingPref alone to choose the naming style.
  env.Settings().NamingPref = static_cast<std::uint8_t>(c.namingPref);
  env.Settings().DatabaseNamingPref.reset();
  env.Settings().SetValidObjects(c.validObjects);
  env.Settings().AllInOne = c.allInOne;
  for (const std::string& file : c.files) {
    const fs::path path = env.Project() / file;
    fs::create_directories(path.parent_path());
    // Files whose names contain "foreign" get a body marked foreign, which the listing turns into
    // the linked icon 16.
    testsupport::WriteBytes(
        path, file.find("foreign") != std::string::npos ? "<Table foreign=\"true\"/>" : "<Table/>");
  }
  tavro::TDMTavro dm;
  RecordingProgress progress;
  TObjectLists lists(dm, progress);
  lists.FillFromFolder(env.Settings().GetProjectFolder());
  EXPECT_EQ(ListOf(*dm.ObjectTable(c.kind)), c.expected) << c.what;
  // Each counted file is stepped exactly once, so the maximum matches the steps taken.
  EXPECT_EQ(progress.maximum, static_cast<int>(progress.steps));
}

// Prefix case: an unprefixed Form1.def and notes.txt are dropped and %3F is decoded to "?". Suffix
// case: the unknown ACZ is ignored. Folder case: files outside a kind folder are ignored. Tests
// are named by index, because the descriptions contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderListTest,
    ::testing::Values(FolderCase{"prefix: the letter names the kind",
                                 0,
                                 {"F_Form1.def", "Form1.def", "F_Esc%3Fape.def", "notes.txt"},
                                 0xFFFF,
                                 false,
                                 tavro::okForm,
                                 {{"Esc?ape", 2}, {"Form1", 2}}},
                      FolderCase{"prefix: a disabled kind is not listed",
                                 0,
                                 {"F_Form1.def", "M_basA.def"},
                                 0xFFFF & ~(1 << tavro::okModule),
                                 false,
                                 tavro::okModule,
                                 {}},
                      FolderCase{"prefix: a linked table file has the linked icon",
                                 0,
                                 {"T_Local.def", "T_foreign.def"},
                                 0xFFFF,
                                 false,
                                 tavro::okTable,
                                 {{"Local", 0}, {"foreign", 16}}},
                      FolderCase{"suffix: the last letter names the kind",
                                 1,
                                 {"Form1.ACF", "basA.ACM", "odd.ACZ"},
                                 0xFFFF,
                                 false,
                                 tavro::okModule,
                                 {{"basA", 5}}},
                      FolderCase{
                          "folders: the kind folder names the kind",
                          2,
                          {"Forms/Form1.def", "Modules/basA.def", "Forms/old.txt", "Form2.def"},
                          0xFFFF,
                          false,
                          tavro::okForm,
                          {{"Form1", 2}}},
                      FolderCase{"all in one: every kind on the tables list",
                                 0,
                                 {"F_Form1.def", "M_basA.def", "T_Customers.def"},
                                 0xFFFF,
                                 true,
                                 tavro::okTable,
                                 {{"Customers", 0}, {"Form1", 2}, {"basA", 5}}}),
    [](const auto& info) { return std::to_string(info.index); });

// Files in an additional folder are listed as external, with their full path.
TEST(FolderListExternal, FilesOfAnAdditionalFolderAreExternal) {
  DialogEnvironment env(11);
  env.NewDatabase();
  // The additional folder is given relative to the project folder.
  env.Settings().AdditionalFolders = {"shared"};
  fs::create_directories(env.Project() / "shared");
  testsupport::WriteBytes(env.Project() / "M_basLocal.def", "x");
  testsupport::WriteBytes(env.Project() / "shared" / "M_basShared.def", "x");
  tavro::TDMTavro dm;
  RecordingProgress progress;
  TObjectLists lists(dm, progress);
  lists.FillFromFolder(env.Settings().GetProjectFolder());
  const auto& rows = dm.ObjectTable(tavro::okModule)->Rows();
  ASSERT_EQ(rows.size(), 2u);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ObjectName);
    const bool shared = row.ObjectName == "basShared";
    // Only the file from the additional folder carries an External mark; both keep the bare file
    // name as InternalName and the full path in Description.
    EXPECT_EQ(row.External.empty(), !shared);
    EXPECT_EQ(row.InternalName, "M_" + row.ObjectName + ".def");
    EXPECT_TRUE(fs::exists(row.Description));
  }
}

// --- the change rules ---

class ChangeRuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    env_.Load(host::acForm, "frmMain", kFormText);
  }
  // The fixture builds env_ on version 11 before SetUp runs, so SetUp can use it straight away.
  DialogEnvironment env_{11};
};

TEST_F(ChangeRuleTest, ExportPresetsObjectsChangedAfterTheirFile) {
  const com::DateTime changed = tavro::GetObjectDate(tavro::okForm, "frmMain", 1);
  EXPECT_FALSE(tavro::ObjectChangedSinceExport(tavro::okForm, "frmMain", changed)) << "no file";
  const fs::path file = env_.Project() / "F_frmMain.def";
  testsupport::WriteBytes(file, "x");
  // A file 5 seconds older than the object counts as changed; one with exactly the object's time
  // does not.
  fs::last_write_time(file, tavro::LocalDateToFileTime(changed) - std::chrono::seconds(5));
  EXPECT_TRUE(tavro::ObjectChangedSinceExport(tavro::okForm, "frmMain", changed)) << "older file";
  fs::last_write_time(file, tavro::LocalDateToFileTime(changed));
  EXPECT_FALSE(tavro::ObjectChangedSinceExport(tavro::okForm, "frmMain", changed)) << "as new";
}

TEST_F(ChangeRuleTest, ImportPresetsFilesNewerThanTheirObject) {
  const com::DateTime changed = tavro::GetObjectDate(tavro::okForm, "frmMain", 1);
  // Seconds are turned into a fraction of a day, the unit of DateTime: 2 seconds adds 2/86400 ≈
  // 0.0000231 days.
  const auto plus = [&](double seconds) { return com::DateTime{changed.days + seconds / 86400.0}; };
  EXPECT_TRUE(tavro::FileNewerThanObject(tavro::okForm, "frmMain", plus(2)));
  EXPECT_FALSE(tavro::FileNewerThanObject(tavro::okForm, "frmMain", plus(-2)));
  // 0.4 seconds later does not count while 2 seconds does, so the rule ignores differences that
  // fall below a threshold between the two.
  EXPECT_FALSE(tavro::FileNewerThanObject(tavro::okForm, "frmMain", plus(0.4)))
      << "only milliseconds later";
  // A file with no matching object always counts as newer, however old it is.
  EXPECT_TRUE(tavro::FileNewerThanObject(tavro::okForm, "frmMissing", plus(-100)))
      << "no such object";
  // The kinds from okView up to kKindCount never report a file as newer.
  for (int kind = tavro::okView; kind < tavro::kKindCount; ++kind) {
    EXPECT_FALSE(tavro::FileNewerThanObject(kind, "frmMain", plus(100))) << kind;
  }
}

// The mark's prefix, kind and name must all match exactly and with the same case; a name that
// holds the separator still matches, because everything after the kind is the name.
TEST(ExternalMarks, OnlyTheExactKindAndNameMatch) {
  const std::vector<std::string> marks = {"svn:external|2|frmMain", "svn:external|5|bas|Pipe",
                                          "svn:externalX|2|frmOther", "other|2|frmOther"};
  EXPECT_TRUE(tavro::IsExternal(marks, "frmMain", 2));
  EXPECT_FALSE(tavro::IsExternal(marks, "frmMain", 3));
  EXPECT_FALSE(tavro::IsExternal(marks, "frmmain", 2));
  EXPECT_FALSE(tavro::IsExternal(marks, "frmMai", 2));
  EXPECT_TRUE(tavro::IsExternal(marks, "bas|Pipe", 5));
  EXPECT_FALSE(tavro::IsExternal(marks, "frmOther", 2));
}

}  // namespace
}  // namespace dialogtest
