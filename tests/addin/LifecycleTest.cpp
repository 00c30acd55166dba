// The connection lifecycle as the host drives it: what connection, start-up completion and
// disconnection do around the database and the registry.
#include <filesystem>
#include <string>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using platform::Hive;

using LifecycleTest = ConnectedAddinTest;

std::shared_ptr<standin::StandinApplication> EmptyHost(int version) {
  standin::ApplicationOptions options;
  options.version = version;
  return standin::StandinApplication::Create(options);
}

TEST_F(LifecycleTest, ConnectionDeletesTheUpdatesLeftoverAndStartsTheLog) {
  WriteConfiguration({{"Logging", "True"}, {"Language", "2000"}});
  const fs::path leftover = ModuleFile().parent_path() / "tavro_svn.upd";
  testsupport::WriteBytes(leftover, "old");
  const auto tavro = Create("tavro_svn.TAVRO");
  Connect(*tavro, EmptyHost(11));
  EXPECT_FALSE(fs::exists(leftover));
  const fs::path log = Temp() / "appdata" / "TAVRO" / "tavro_svn.log";
  ASSERT_TRUE(fs::exists(log));
  EXPECT_NE(testsupport::ReadBytes(log).find("Session started!"), std::string::npos);
  Disconnect(*tavro);
}

TEST_F(LifecycleTest, DisconnectionClearsTheHostsCommandBarRecordsByCaseSensitivePrefix) {
  const std::string key = "Software\\Microsoft\\Office\\12.0\\Access\\Settings\\CommandBars";
  const auto values = Registry().CreateKey(Hive::CurrentUser, key);
  for (const char* name :
       {"AGCB1", "ACBUntermenü1", "acbuntermenü2", "ACBCustom Popup 7", "ACBCustom", "Other"}) {
    values->WriteString(name, "x");
  }
  const auto tavro = Create("tavro_svn.TAVRO");
  Connect(*tavro, EmptyHost(12));
  EXPECT_EQ(Registry().OpenKey(Hive::CurrentUser, key)->ValueNames().size(), 6u);
  Disconnect(*tavro);
  EXPECT_EQ(Registry().OpenKey(Hive::CurrentUser, key)->ValueNames(),
            (std::vector<std::string>{"acbuntermenü2", "ACBCustom", "Other"}));
}

TEST_F(LifecycleTest, ClearRegistryOffKeepsTheRecords) {
  WriteConfiguration({{"ClearRegistry", "False"}});
  const std::string key = "Software\\Microsoft\\Office\\11.0\\Access\\Settings\\CommandBars";
  Registry().CreateKey(Hive::CurrentUser, key)->WriteString("AGCB1", "x");
  const auto tavro = Create("tavro_svn.TAVRO");
  Connect(*tavro, EmptyHost(11));
  Disconnect(*tavro);
  EXPECT_TRUE(Registry().OpenKey(Hive::CurrentUser, key)->ValueExists("AGCB1"));
}

// With OpenLastDB the last database (the host's "MRU1") is opened at start-up, exclusively, but
// only by hosts before the ribbon; ApplicationMaximize maximises every host.
class StartupTest : public ConnectedAddinTest, public ::testing::WithParamInterface<int> {};

TEST_P(StartupTest, LastDatabaseReopenedBelowVersion12) {
  const int version = GetParam();
  const fs::path last = Temp() / "Letzte.mdb";
  EmptyHost(11)->NewCurrentDatabase(last.string());
  Registry()
      .CreateKey(Hive::CurrentUser,
                 "Software\\Microsoft\\Office\\" + std::to_string(version) + ".0\\Access\\Settings")
      ->WriteString("MRU1", last.string());
  WriteConfiguration({{"OpenLastDB", "True"}, {"ApplicationMaximize", "True"}});
  const auto app = EmptyHost(version);
  const auto tavro = Create("tavro_svn.TAVRO");
  Connect(*tavro, app);
  EXPECT_TRUE(app->Maximized());
  if (version < 12) {
    ASSERT_TRUE(app->CurrentFile());
    EXPECT_EQ(app->CurrentProject()->FullName(), last.string());
  } else {
    EXPECT_FALSE(app->CurrentFile());
  }
  Disconnect(*tavro);
}

INSTANTIATE_TEST_SUITE_P(Versions, StartupTest, ::testing::Values(9, 11, 12, 14));

TEST_F(LifecycleTest, MissingLastDatabaseOpensNothing) {
  Registry()
      .CreateKey(Hive::CurrentUser, "Software\\Microsoft\\Office\\11.0\\Access\\Settings")
      ->WriteString("MRU1", (Temp() / "weg.mdb").string());
  WriteConfiguration({{"OpenLastDB", "True"}});
  const auto app = EmptyHost(11);
  const auto tavro = Create("tavro_svn.TAVRO");
  Connect(*tavro, app);
  EXPECT_FALSE(app->CurrentFile());
  Disconnect(*tavro);
}

}  // namespace
}  // namespace addintest
