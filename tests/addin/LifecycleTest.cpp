// The connection lifecycle as the host drives it: what connection, start-up completion and
// disconnection do around the database and the registry.
#include <filesystem>
#include <string>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"
#include "support/DesktopOpenRecorder.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using platform::Hive;

using LifecycleTest = ConnectedAddinTest;

TEST_F(LifecycleTest, ConnectionDeletesTheUpdatesLeftoverAndStartsTheLog) {
  WriteConfiguration({{"Logging", "True"}, {"Language", "2000"}});
  const fs::path leftover = ModuleFile().parent_path() / "tavro_svn.upd";
  testsupport::WriteBytes(leftover, "old");
  StartHost(11);
  EXPECT_FALSE(fs::exists(leftover));
  const fs::path log = Temp() / "appdata" / "TAVRO" / "tavro_svn.log";
  ASSERT_TRUE(fs::exists(log));
  EXPECT_NE(testsupport::ReadBytes(log).find("Session started!"), std::string::npos);
}

TEST_F(LifecycleTest, DisconnectionClearsTheHostsCommandBarRecordsByCaseSensitivePrefix) {
  const std::string key = "Software\\Microsoft\\Office\\12.0\\Access\\Settings\\CommandBars";
  const auto values = Registry().CreateKey(Hive::CurrentUser, key);
  for (const char* name :
       {"AGCB1", "ACBUntermenü1", "acbuntermenü2", "ACBCustom Popup 7", "ACBCustom", "Other"}) {
    values->WriteString(name, "x");
  }
  StartHost(12);
  // The host remembers the add-in's context popups as records of its own.
  const auto before = Registry().OpenKey(Hive::CurrentUser, key)->ValueNames();
  EXPECT_GT(before.size(), 6u);
  CloseHost();
  EXPECT_EQ(Registry().OpenKey(Hive::CurrentUser, key)->ValueNames(),
            (std::vector<std::string>{"acbuntermenü2", "ACBCustom", "Other"}));
}

TEST_F(LifecycleTest, ClearRegistryOffKeepsTheRecords) {
  WriteConfiguration({{"ClearRegistry", "False"}});
  const std::string key = "Software\\Microsoft\\Office\\11.0\\Access\\Settings\\CommandBars";
  Registry().CreateKey(Hive::CurrentUser, key)->WriteString("AGCB1", "x");
  StartHost(11);
  CloseHost();
  EXPECT_TRUE(Registry().OpenKey(Hive::CurrentUser, key)->ValueExists("AGCB1"));
}

// With OpenLastDB the last database (the host's "MRU1") is opened at start-up, exclusively, but
// only by hosts before the ribbon; ApplicationMaximize maximises every host.
class StartupTest : public ConnectedAddinTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartupTest, LastDatabaseReopenedBelowVersion12) {
  const int version = GetParam();
  const fs::path last = Temp() / "Letzte.mdb";
  {
    standin::ApplicationOptions options;
    standin::StandinApplication::Create(options)->NewCurrentDatabase(last.string());
  }
  Registry()
      .CreateKey(Hive::CurrentUser,
                 "Software\\Microsoft\\Office\\" + std::to_string(version) + ".0\\Access\\Settings")
      ->WriteString("MRU1", last.string());
  WriteConfiguration({{"OpenLastDB", "True"}, {"ApplicationMaximize", "True"}});
  StartHost(version);
  const auto app = App();
  EXPECT_TRUE(app->Maximized());
  if (version < 12) {
    ASSERT_TRUE(app->CurrentFile());
    EXPECT_EQ(app->CurrentProject()->FullName(), last.string());
  } else {
    EXPECT_FALSE(app->CurrentFile());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, StartupTest, ::testing::Values(9, 11, 12, 14));

TEST_F(LifecycleTest, MissingLastDatabaseOpensNothing) {
  Registry()
      .CreateKey(Hive::CurrentUser, "Software\\Microsoft\\Office\\11.0\\Access\\Settings")
      ->WriteString("MRU1", (Temp() / "weg.mdb").string());
  WriteConfiguration({{"OpenLastDB", "True"}});
  StartHost(11);
  EXPECT_FALSE(App()->CurrentFile());
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

std::string AutoCorrect(standin::StandinApplication& app) {
  const auto property = app.CurrentDb()->Properties()->Find("Track Name AutoCorrect Info");
  return property ? property->Value().toString() : "<none>";
}

// The add-in notices a newly opened database in the host's update event: it sets "Track Name
// AutoCorrect Info" from DisableCorrection and reloads the database's settings - once per
// database, not on every selection.
TEST_F(LifecycleTest, ADatabaseChangeIsNoticedOnceInTheUpdateEvent) {
  RegisterTortoiseProc();
  WriteConfiguration({{"DisableCorrection", "True"}});
  fs::create_directories(Temp() / "eins");
  fs::create_directories(Temp() / "zwei");
  StartHost(12);
  OpenDatabaseWithProject("Eins.accdb", Temp() / "eins");
  EXPECT_EQ(AutoCorrect(*App()), "False");

  // Changed behind the add-in's back: selections in the same database leave it alone.
  App()
      ->CurrentDb()
      ->Properties()
      ->Find("Track Name AutoCorrect Info")
      ->SetValue(com::Variant("True"));
  App()->CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
  App()->CurrentDb()->Execute("CREATE TABLE Lieferanten (Id LONG)");
  App()->SelectObject(host::acTable, "Kunden");
  App()->SelectObject(host::acTable, "Lieferanten");
  EXPECT_EQ(AutoCorrect(*App()), "True");

  // Another database: set again, and its own settings are in force.
  OpenDatabaseWithProject("Zwei.accdb", Temp() / "zwei");
  EXPECT_EQ(AutoCorrect(*App()), "False");
  const testsupport::DesktopOpenRecorder opener(Temp());
  RibbonClick("TAVROButtonFolder");
  EXPECT_NE(opener.WaitForOpened().find("zwei"), std::string::npos);
}

// Tables that an import killed half-way left behind are cleared when their database opens
// again (also the same database, closed and opened), each with a warning in the log.
TEST_F(LifecycleTest, LeftoversOfAnInterruptedImportAreClearedWhenTheDatabaseOpens) {
  WriteConfiguration({{"Logging", "True"}});
  fs::create_directories(Temp() / "drei");
  StartHost(12);
  const fs::path file = OpenDatabaseWithProject("Drei.accdb", Temp() / "drei");
  for (const char* statement :
       {"CREATE TABLE Kunden (Id LONG)", "CREATE TABLE [~new1_Kunden] (Id LONG)",
        "CREATE TABLE [~old1_Orte] (Id LONG)", "INSERT INTO [~old1_Orte] (Id) VALUES (5)",
        "CREATE TABLE [~Notizen] (Id LONG)"}) {
    App()->CurrentDb()->Execute(statement);
  }
  App()->CloseCurrentDatabase();
  App()->OpenCurrentDatabase(file.string());

  const auto tables = App()->CurrentDb()->TableDefs();
  EXPECT_TRUE(tables->Find("Kunden"));
  EXPECT_FALSE(tables->Find("~new1_Kunden"));
  EXPECT_FALSE(tables->Find("~old1_Orte"));
  EXPECT_TRUE(tables->Find("~Notizen"));  // not an import's
  ASSERT_TRUE(tables->Find("Orte"));
  const auto rows = App()->CurrentDb()->OpenRecordset("SELECT Id FROM Orte");
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Value("Id").toInt32(), 5);
  const std::string log = testsupport::ReadBytes(Temp() / "appdata" / "TAVRO" / "tavro_svn.log");
  EXPECT_NE(log.find("Removing the table '~new1_Kunden' of an interrupted import"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Restoring the table 'Orte' from '~old1_Orte'"), std::string::npos) << log;
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// A configuration that cannot be read: the host sees the add-in connected, the user sees why
// its services are missing, and the host goes on.
TEST_F(LifecycleTest, AnUnreadableConfigurationIsReportedAndTheHostGoesOn) {
  fs::create_directories(Temp() / "appdata" / "TAVRO");
  testsupport::WriteBytes(Temp() / "appdata" / "TAVRO" / "tavro_svn.cfg", "<TAVRO><Settings>");
  UiScript({"message Ok tavro_svn.cfg"});
  StartHost(12);  // no message of the host: the add-in connected
  EXPECT_NE(UiLog().find("message box (error, OK)"), std::string::npos) << UiLog();
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
  fs::create_directories(Temp() / "project");
  EXPECT_NO_THROW(OpenDatabaseWithProject("Kunden.accdb", Temp() / "project"));
  EXPECT_TRUE(App()->COMAddIns()->Item("tavro_svn.TAVRO")->Connect());
}

}  // namespace
}  // namespace addintest
