// The host's lists of a project (AllTables, AllForms ..., the project's properties, the VBA
// references): kept while the database stays as it was, never stale; and the references of a
// new database name library files that exist.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>

#include "Fixtures.h"
#include "standins/access/app/Application.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using standin::StandinApplication;

// AddFromGuid is given this GUID. The reference it yields is named DAO, and the same GUID is read
// back from the library file.
constexpr const char* kDaoGuid = "{00025E01-0000-0000-C000-000000000046}";

// Members are built in declaration order, so dir exists before appData points APPDATA into it. The
// EnvGuard then holds that setting for the life of the fixture.
class ProjectLists : public ::testing::Test {
 public:
  testsupport::TempDir dir;
  // The stand-in puts its own libraries into the application-data folder.
  testsupport::EnvGuard appData{"APPDATA", (dir / "appdata").string()};
  std::shared_ptr<StandinApplication> app;

  // Version 12 and above gets a .accdb file in the 2007 format, and earlier versions get a .mdb in
  // the default format. Each starts with a Customers table.
  std::shared_ptr<StandinApplication> Start(int version) {
    app = StandinApplication::Create({version, {}, nullptr});
    const bool is2007 = version >= 12;
    app->NewCurrentDatabase(
        (dir / (is2007 ? "db.accdb" : "db.mdb")).string(),
        is2007 ? host::acNewDatabaseFormatAccess2007 : host::acNewDatabaseFormatUserDefault);
    app->CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    return app;
  }
  // The file is written as name.txt behind a UTF-8 byte-order mark, then loaded under the given
  // name.
  void Load(host::AcObjectType type, const std::string& name, const std::string& text) {
    const fs::path file = dir / (name + ".txt");
    testsupport::WriteBytes(file, "\xEF\xBB\xBF" + text);
    app->LoadFromText(type, name, file.string());
  }
  void LoadForm(const std::string& name) { Load(host::acForm, name, standin::fixtures::kForm); }
};

// Whether a list, got once and held, has the name: by a walk by position and by a look-up.
using Reader = std::function<bool()>;

// The list is fetched once and captured, so each later call reads the same object. This is what
// shows whether a held list goes stale. first is the lowest index, 0 for the project's lists and 1
// for the VBA collections, so with Count 3 and first 1 the walk visits 1 to 3. Each call also
// checks that Find agrees with the walk.
template <typename List>
Reader Holding(std::shared_ptr<List> list, std::string name, int first = 0) {
  return [list, name, first] {
    bool walked = false;
    for (int i = first; i < list->Count() + first; ++i) {
      walked = walked || list->Item(i)->Name() == name;
    }
    EXPECT_EQ(walked, list->Find(name) != nullptr) << name;
    return walked;
  };
}

// hold takes the list before change runs. before and after are what the held list must answer at
// each point.
struct ListCase {
  const char* label;
  std::function<Reader(StandinApplication&)> hold;
  std::function<void(ProjectLists&)> change;
  bool before;
  bool after;
};

// Google Test uses this to print a case as its label rather than its bytes.
void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.label;
}

class StaleProjectLists : public ProjectLists, public ::testing::WithParamInterface<ListCase> {};

// frmStart is loaded before the list is held, which the rename and module-removal cases build on.
// Reading twice before the change shows that reading alone changes nothing.
TEST_P(StaleProjectLists, AHeldListSeesTheChange) {
  const ListCase& c = GetParam();
  Start(14);
  LoadForm("frmStart");
  const Reader has = c.hold(*app);
  EXPECT_EQ(has(), c.before) << "before the change";
  EXPECT_EQ(has(), c.before) << "read again";
  c.change(*this);
  EXPECT_EQ(has(), c.after) << "after the change";
}

// Rename takes the new name first and the old name last.
const ListCase kListCases[] = {
    {"TableCreatedBySql",
     [](StandinApplication& a) { return Holding(a.CurrentData()->AllTables(), "Extra"); },
     [](ProjectLists& t) { t.app->CurrentDb()->Execute("CREATE TABLE Extra (ID LONG)"); }, false,
     true},
    {"TableRenamed",
     [](StandinApplication& a) { return Holding(a.CurrentData()->AllTables(), "People"); },
     [](ProjectLists& t) { t.app->Rename("People", host::acTable, "Customers"); }, false, true},
    {"TableDeleted",
     [](StandinApplication& a) { return Holding(a.CurrentData()->AllTables(), "Customers"); },
     [](ProjectLists& t) { t.app->DeleteObject(host::acTable, "Customers"); }, true, false},
    {"QueryCreatedByDao",
     [](StandinApplication& a) { return Holding(a.CurrentData()->AllQueries(), "qryAll"); },
     [](ProjectLists& t) {
       t.app->CurrentDb()->CreateQueryDef("qryAll", "SELECT * FROM Customers");
     },
     false, true},
    {"FormLoadedFromText",
     [](StandinApplication& a) { return Holding(a.CurrentProject()->AllForms(), "frmMain"); },
     [](ProjectLists& t) { t.LoadForm("frmMain"); }, false, true},
    {"FormRenamed",
     [](StandinApplication& a) { return Holding(a.CurrentProject()->AllForms(), "frmMain"); },
     [](ProjectLists& t) { t.app->Rename("frmMain", host::acForm, "frmStart"); }, false, true},
    {"ProjectPropertyAdded",
     [](StandinApplication& a) { return Holding(a.CurrentProject()->Properties(), "Owner"); },
     [](ProjectLists& t) {
       t.app->CurrentProject()->Properties()->Add("Owner", com::Variant("Team"));
     },
     false, true},
    {"ModuleLoaded",
     [](StandinApplication& a) {
       // The VBA components are counted from 1, hence the third argument.
       return Holding(a.VBE()->ActiveVBProject()->VBComponents(), "basTools", 1);
     },
     [](ProjectLists& t) { t.Load(host::acModule, "basTools", standin::fixtures::kModule); }, false,
     true},
    {"FormModuleGone",
     [](StandinApplication& a) {
       return Holding(a.VBE()->ActiveVBProject()->VBComponents(), "Form_frmStart", 1);
     },
     [](ProjectLists& t) { t.app->DeleteObject(host::acForm, "frmStart"); }, true, false},
    {"ReferenceAdded",
     [](StandinApplication& a) {
       return Holding(a.VBE()->ActiveVBProject()->References(), "DAO", 1);
     },
     [](ProjectLists& t) {
       // Both trailing zeros are passed straight to AddFromGuid.
       t.app->VBE()->ActiveVBProject()->References()->AddFromGuid(kDaoGuid, 0, 0);
     },
     false, true},
};

// The test names come from the labels, so each must be a valid identifier and unique.
INSTANTIATE_TEST_SUITE_P(Changes, StaleProjectLists, ::testing::ValuesIn(kListCases),
                         [](const auto& info) { return std::string(info.param.label); });

// The references of a new database, and one added by GUID, name files that exist, so none is
// reported broken; a file named by one describes its library, so a reference exported by its
// path is added again from it in another database.
TEST_F(ProjectLists, ReferencesNameLibraryFilesThatExist) {
  // Version 11 covers the .mdb path and version 14 the .accdb path.
  for (int version : {11, 14}) {
    SCOPED_TRACE(version);
    Start(version);
    auto references = app->VBE()->ActiveVBProject()->References();
    references->AddFromGuid(kDaoGuid, 0, 0);
    // After DAO is added, three references must name library files.
    ASSERT_EQ(references->Count(), 3);
    for (int i = 1; i <= references->Count(); ++i) {
      const auto reference = references->Item(i);
      SCOPED_TRACE(reference->Name());
      const fs::path path = reference->FullPath();
      EXPECT_TRUE(path.is_absolute()) << path;
      EXPECT_TRUE(fs::is_regular_file(path)) << path;
      EXPECT_FALSE(reference->IsBroken());
    }
    const std::string daoPath = references->Item("DAO")->FullPath();
    // Each library file lies one folder below the libraries folder, under the APPDATA set by the
    // fixture.
    EXPECT_EQ(fs::path(daoPath).parent_path().parent_path(),
              dir / "appdata" / "access-standin" / "libraries");
    app->CloseCurrentDatabase();
    // The database file is removed so the next version's Start can create it at the same path.
    fs::remove(dir / (version >= 12 ? "db.accdb" : "db.mdb"));

    auto other = StandinApplication::Create({version, {}, nullptr});
    other->NewCurrentDatabase((dir / "other.mdb").string());
    // This is a separate application and database, so name, GUID and major version can only come
    // from the file at daoPath.
    const auto added = other->VBE()->ActiveVBProject()->References()->AddFromFile(daoPath);
    EXPECT_EQ(added->Name(), "DAO");
    EXPECT_EQ(added->GUID(), kDaoGuid);
    EXPECT_EQ(added->Major(), 5);
    other->CloseCurrentDatabase();
    fs::remove(dir / "other.mdb");
  }
}

}  // namespace
