// Server projects: the project file keeps the design objects, the stand-in server the views,
// procedures and functions.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Fixtures.h"
#include "addin/host/HostError.h"
#include "standins/access/app/Application.h"
#include "support/TempDir.h"

namespace standin {
namespace {

using testsupport::TempDir;

class ServerProject : public ::testing::Test {
 protected:
  void SetUp() override { setenv("TAVRO_SQLSERVER_DIR", (dir / "server").c_str(), 1); }
  void TearDown() override { unsetenv("TAVRO_SQLSERVER_DIR"); }
  TempDir dir;
};

TEST_F(ServerProject, ConnectsListsServerObjectsAndKeepsFormsInTheProject) {
  const std::string connection =
      "PROVIDER=SQLOLEDB.1;INTEGRATED SECURITY=SSPI;DATA SOURCE=localhost;INITIAL CATALOG=Sales";
  const std::string file = (dir / "sales.adp").string();
  auto app = StandinApplication::Create({11, {}, nullptr});
  app->NewAccessProject(file, connection);
  auto project = app->CurrentProject();
  EXPECT_EQ(project->ProjectType(), host::acADP);
  EXPECT_TRUE(project->IsConnected());
  EXPECT_EQ(project->BaseConnectionString(), connection);
  EXPECT_FALSE(app->CurrentDb()) << "a server project has no DAO database";

  project->Connection()->Execute("CREATE VIEW vwCustomers AS SELECT 1 AS ID");
  auto views = app->CurrentData()->AllViews();
  ASSERT_EQ(views->Count(), 1);
  EXPECT_EQ(views->Item(0)->Name(), "vwCustomers");
  EXPECT_EQ(app->CurrentData()->AllStoredProcedures()->Count(), 0);

  const auto text = dir / "form.txt";
  testsupport::WriteBytes(text, fixtures::kForm);
  app->LoadFromText(host::acForm, "frmCustomers", text.string());
  app->DoCmd()->DeleteObject(host::acServerView, "vwCustomers");
  EXPECT_EQ(app->CurrentData()->AllViews()->Count(), 0);

  // Reopened, the project knows its server again and still holds its form.
  app->CloseCurrentDatabase();
  app->OpenCurrentDatabase(file);
  EXPECT_EQ(app->CurrentProject()->ProjectType(), host::acADP);
  EXPECT_EQ(app->CurrentProject()->BaseConnectionString(), connection);
  EXPECT_TRUE(app->CurrentProject()->AllForms()->Find("frmCustomers"));
}

}  // namespace
}  // namespace standin
