// Auto-build from the host's command line: the request read from the arguments; the Access
// stand-in started headless with "TAVRO#<file>" builds the database from a project folder
// exported from a database holding every kind of a file database, and the result is compared
// object by object with the original; a build that fails half-way leaves no half-built database,
// puts back the one it replaced, says why in the log and ends the host with a failing status.
#include <QDir>

#include <algorithm>
#include <fstream>
#include <map>

#include "addin/AddinFixture.h"
#include "addin/SampleDatabase.h"
#include "addin/uAutoBuild.h"
#include "dialogs/DialogFixture.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"
#include "support/CapturedRun.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using dialogtest::DialogEnvironment;

struct RequestCase {
  const char* name;
  std::vector<std::string> arguments;
  std::optional<std::string> file;
};

class BuildRequestTest : public ::testing::TestWithParam<RequestCase> {};

TEST_P(BuildRequestTest, ReadsTheDatabaseFileFromTheArguments) {
  const RequestCase& c = GetParam();
  const auto file = tavro::BuildRequestFile(c.arguments);
  if (c.file) {
    ASSERT_TRUE(file) << c.name;
    EXPECT_EQ(file->string(), *c.file) << c.name;
  } else {
    EXPECT_FALSE(file) << c.name << ": " << (file ? file->string() : "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, BuildRequestTest,
    ::testing::Values(
        RequestCase{"plain", {"TAVRO#/src/app.mdb"}, "/src/app.mdb"},
        RequestCase{"after other arguments", {"/x.mdb", "--x", "TAVRO#/a/b.accdb"}, "/a/b.accdb"},
        RequestCase{"blank splits the path",
                    {"TAVRO#/my", "src/K\xC3\xBCnde @1.mdb"},
                    "/my src/K\xC3\xBCnde @1.mdb"},
        RequestCase{"several blanks", {"TAVRO#/a", "b", "c.mdb"}, "/a b c.mdb"},
        RequestCase{"lower-case prefix", {"tavro#/src/app.mdb"}, std::nullopt},
        RequestCase{"a second hash", {"TAVRO#/src/#1/app.mdb"}, std::nullopt},
        RequestCase{"no file", {"TAVRO#"}, std::nullopt},
        RequestCase{"no request", {"/src/app.mdb"}, std::nullopt},
        RequestCase{"nothing", {}, std::nullopt}),
    [](const auto& info) {
      std::string name = info.param.name;
      std::replace_if(
          name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
      return name;
    });

TEST(ProjectKinds, FollowTheLowerCasedExtension) {
  const std::map<std::string, std::pair<int, int>> cases{
      {"a.adp", {1, 1}},   {"a.MDB", {2, 2}},   {"a.ade", {3, 1}}, {"a.Mde", {4, 2}},
      {"a.accdb", {5, 5}}, {"a.ACCDE", {6, 5}}, {"a.txt", {0, 2}}, {"a", {0, 2}}};
  for (const auto& [file, kinds] : cases) {
    EXPECT_EQ(tavro::ProjectKindOfFile(file), kinds.first) << file;
    EXPECT_EQ(tavro::ProjectTypeOfFile(file), kinds.second) << file;
  }
}

// Every file below `folder` with its bytes, by path relative to it.
std::map<std::string, std::string> FolderContents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::string bytes = testsupport::ReadBytes(entry.path());
    files[fs::relative(entry.path(), folder).string()] = std::move(bytes);
  }
  return files;
}

// The host's log files of the add-in below the application data, joined.
std::string AddinLog(const fs::path& appData) {
  std::string text;
  const fs::path folder = appData / "TAVRO";
  if (!fs::exists(folder)) return text;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".log") text += testsupport::ReadBytes(entry.path());
  }
  return text;
}

class UnattendedBuildTest : public AddinTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Regsvr32().exitCode, 0);
    WriteConfiguration({{"Logging", "True"},
                        {"ExportData", "True"},
                        {"ValidObjects", "65535"},
                        {"Language", "2000"}});
    target_ = Temp() / "my build" / "K\xC3\xBCnden @2.mdb";
    fs::create_directories(target_.parent_path());
  }

  // A database of version 11 with tables and their data, a relation, a query, a form, a
  // report, a macro, a module and database properties, exported to `project_` the way the
  // export command does it, and the settings file of `target_` naming that folder.
  void ExportSourceDatabase(DialogEnvironment& env) {
    env.NewDatabase("source");
    FillSampleDatabase(env.App(), env.Temp());
    env.Settings().ExportData = true;
    env.Settings().SetDataTables("*");
    project_ = env.Project();
    Export(env, project_);
    env.App().CloseCurrentDatabase();
    WriteTargetSettings(env);
  }

  // Exports every object of the open database to `folder` through the unattended dialog.
  static void Export(DialogEnvironment& env, const fs::path& folder, int atLeast = 9) {
    env.Settings().ProjectFolder = folder.string() + "/";
    fs::create_directories(folder);
    const auto outcome =
        tavro::ShowImExportDialog(tavro::imExport, true, nullptr, tavro::PropertiesHooks());
    ASSERT_TRUE(outcome.Accepted);
    ASSERT_EQ(outcome.FailedObjectCount, 0) << testing::PrintToString(env.LogEntries());
    ASSERT_GE(outcome.ProcessedCount, atLeast);
  }

  // The settings file beside `target_`, written as the add-in writes it for an open database.
  void WriteTargetSettings(DialogEnvironment& env) {
    const fs::path scratch = Temp() / "scratch.mdb";
    env.App().NewCurrentDatabase(scratch.string());
    env.Settings().DatabaseValidObjects = 0xFFFF;
    ASSERT_TRUE(env.Settings().WriteDatabaseSettings(project_.string() + "/", ""));
    env.App().CloseCurrentDatabase();
    fs::rename(Temp() / "scratch.tavro", tavro::ChangeFileExt(target_.string(), ".tavro"));
    fs::remove(scratch);
  }

  // access-standin headless, asked to build `target_`; the path's blank splits the request.
  ProgramRun RunBuild(const std::string& request) {
    const fs::path script = Temp() / "empty-script.txt";
    testsupport::WriteBytes(script, "");
    std::vector<std::string> args{"--access-version", "11", "--script", script.string()};
    std::string rest = request;
    for (auto blank = rest.find(' '); blank != std::string::npos; blank = rest.find(' ')) {
      args.push_back(rest.substr(0, blank));
      rest = rest.substr(blank + 1);
    }
    args.push_back(rest);
    const fs::path program =
        fs::path(TAVRO_BINARY_DIR) / "standins" / "access" / "program" / "access-standin";
    return testsupport::RunCaptured(program, args, Temp());
  }

  fs::path target_;
  fs::path project_;
};

TEST_F(UnattendedBuildTest, RebuildsEveryObjectOfTheExportedDatabase) {
  DialogEnvironment env(11);
  ExportSourceDatabase(env);
  // An older file of that name is replaced.
  testsupport::WriteBytes(target_, "an older build");
  setenv("APPDATA", (Temp() / "appdata").c_str(), 1);

  const ProgramRun run = RunBuild("TAVRO#" + target_.string());
  const std::string log = AddinLog(Temp() / "appdata");
  EXPECT_EQ(run.exitCode, 0) << run.err << log;
  EXPECT_EQ(log.find("[ERR]"), std::string::npos) << log;
  EXPECT_NE(log.find("OK"), std::string::npos) << log;
  EXPECT_EQ(UiLog(), "") << "an unattended build asks nothing";
  ASSERT_TRUE(fs::exists(target_));
  EXPECT_FALSE(fs::exists(target_.string() + ".tavro-build-backup"));

  // Object by object: the rebuilt database exports to the very same files.
  env.App().OpenCurrentDatabase(target_.string());
  env.Settings().ExportData = true;
  env.Settings().SetDataTables("*");
  const fs::path again = Temp() / "again";
  Export(env, again);
  const auto original = FolderContents(project_);
  const auto rebuilt = FolderContents(again);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : original) names.push_back(name);
  EXPECT_GE(names.size(), 9u) << testing::PrintToString(names);

  for (const auto& [name, bytes] : original) {
    const auto other = rebuilt.find(name);
    ASSERT_NE(other, rebuilt.end()) << name << " is missing from the rebuilt database";
    EXPECT_EQ(other->second, bytes) << name;
  }
  EXPECT_EQ(rebuilt.size(), original.size()) << testing::PrintToString(names);
  // And through the host itself: the data and the relation are there.
  auto db = env.App().CurrentDb();
  EXPECT_EQ(env.App().DCount("*", "Customers"), 2);
  EXPECT_EQ(env.App().DFirst("Name", "Customers", "ID = 1").toString(), "M\xC3\xBCller");
  EXPECT_TRUE(tavro::ObjectExists(tavro::okRelation, "CustomersOrders"));
  env.App().CloseCurrentDatabase();
}

// A server project: a new project file connected to the catalog its project folder names, its
// views, procedures and functions run on the server again, its form and module loaded. Its
// tables stay on the server and out of the project folder (a table file cannot be imported into
// a server project).
TEST_F(UnattendedBuildTest, RebuildsAServerProject) {
  DialogEnvironment env(11);
  env.NewServerProject();
  env.Settings().SetValidObjects(0xFFFF & ~(1 << tavro::okTable));
  const auto server = env.App().CurrentProject()->Connection();
  server->Execute("CREATE TABLE dbo.Items ([ID] int, [Name] nvarchar(50))");
  server->Execute("CREATE VIEW dbo.vItems\rAS\rSELECT ID, Name FROM dbo.Items");
  server->Execute(
      "CREATE PROCEDURE dbo.pItems @id int\rAS\rSELECT Name FROM dbo.Items WHERE ID = @id");
  server->Execute(
      "CREATE FUNCTION dbo.fTwice (@x int) RETURNS int\rAS\rBEGIN\r  RETURN 2 * @x\rEND");
  env.Load(host::acForm, "frmItems", dialogtest::kFormText);
  env.Load(host::acModule, "basTools", dialogtest::ModuleText("basTools"));
  project_ = env.Project();
  Export(env, project_, 5);
  // The build has to make them again.
  for (const char* drop :
       {"DROP VIEW dbo.vItems", "DROP PROCEDURE dbo.pItems", "DROP FUNCTION dbo.fTwice"}) {
    server->Execute(drop);
  }
  env.App().CloseCurrentDatabase();
  target_ = tavro::ChangeFileExt(target_.string(), ".adp");
  WriteTargetSettings(env);
  setenv("APPDATA", (Temp() / "appdata").c_str(), 1);

  const ProgramRun run = RunBuild("TAVRO#" + target_.string());
  const std::string log = AddinLog(Temp() / "appdata");
  EXPECT_EQ(run.exitCode, 0) << run.err << log;
  EXPECT_EQ(log.find("[ERR]"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(target_)) << log;

  env.App().OpenCurrentDatabase(target_.string());
  env.Settings().SetValidObjects(0xFFFF & ~(1 << tavro::okTable));
  const fs::path again = Temp() / "again";
  Export(env, again, 5);
  const auto original = FolderContents(project_);
  const auto rebuilt = FolderContents(again);
  for (const auto& [name, bytes] : original) {
    const auto other = rebuilt.find(name);
    ASSERT_NE(other, rebuilt.end()) << name << " is missing from the rebuilt project";
    EXPECT_EQ(other->second, bytes) << name;
  }
  std::vector<std::string> names;
  for (const auto& [name, bytes] : rebuilt) names.push_back(name);
  EXPECT_EQ(rebuilt.size(), original.size()) << testing::PrintToString(names);
  env.App().CloseCurrentDatabase();
}

TEST_F(UnattendedBuildTest, AFailedBuildLeavesNothingHalfBuiltAndFailsTheHost) {
  DialogEnvironment env(11);
  ExportSourceDatabase(env);
  // A form file the host cannot read: the build fails half-way, after the tables.
  fs::path broken;
  for (const auto& entry : fs::recursive_directory_iterator(project_)) {
    const std::string name = entry.path().filename().string();
    const auto at = name.find("frmMain");
    if (at == std::string::npos) continue;
    broken = entry.path().parent_path() / (name.substr(0, at) + "frmBroken" + name.substr(at + 7));
  }
  ASSERT_FALSE(broken.empty());
  testsupport::WriteBytes(broken, "this is no form\r\n");
  testsupport::WriteBytes(target_, "the previous build");
  setenv("APPDATA", (Temp() / "appdata").c_str(), 1);

  const ProgramRun run = RunBuild("TAVRO#" + target_.string());
  const std::string log = AddinLog(Temp() / "appdata");
  EXPECT_EQ(run.exitCode, 1) << run.err << log;
  // The log is in the ANSI code page: the name's letters beyond ASCII are not compared here.
  const auto failure = log.find("[ERR] Auto-Build '");
  ASSERT_NE(failure, std::string::npos) << log;
  EXPECT_NE(log.find("': 1 of ", failure), std::string::npos) << log;
  EXPECT_NE(log.find("frmBroken"), std::string::npos) << log;
  EXPECT_EQ(UiLog(), "");
  ASSERT_TRUE(fs::exists(target_));
  EXPECT_EQ(testsupport::ReadBytes(target_), "the previous build");
  EXPECT_FALSE(fs::exists(target_.string() + ".tavro-build-backup"));
}

TEST_F(UnattendedBuildTest, AnUnknownKindIsLoggedAndFailsTheHost) {
  const fs::path odd = Temp() / "app.txt";
  testsupport::WriteBytes(tavro::ChangeFileExt(odd.string(), ".tavro"), "\r\n");
  const ProgramRun run = RunBuild("TAVRO#" + odd.string());
  const std::string log = AddinLog(Temp() / "appdata");
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(log.find("The project-type could not properly be determined."), std::string::npos)
      << log;
  EXPECT_FALSE(fs::exists(odd));
}

TEST_F(UnattendedBuildTest, WithoutItsSettingsFileNothingIsBuilt) {
  const ProgramRun run = RunBuild("TAVRO#" + target_.string());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_FALSE(fs::exists(target_));
}

}  // namespace
}  // namespace addintest
