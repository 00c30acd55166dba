// Server projects: the project file keeps the design objects, the stand-in server the views,
// procedures and functions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "addin/host/HostError.h"
#include "standins/access/app/Application.h"
#include "support/TempDir.h"

namespace standin {
namespace {

using testsupport::TempDir;

// SetUp points TAVRO_SQLSERVER_DIR at a folder inside the temporary directory, overwriting any
// value. TearDown unsets it again so later tests do not find a server.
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
  // A server project answers CurrentDb with an empty pointer.
  EXPECT_FALSE(app->CurrentDb()) << "a server project has no DAO database";

  // The view is made on the server through the project's own connection, and AllViews then finds
  // it.
  project->Connection()->Execute("CREATE VIEW vwCustomers AS SELECT 1 AS ID");
  auto views = app->CurrentData()->AllViews();
  ASSERT_EQ(views->Count(), 1);
  EXPECT_EQ(views->Item(0)->Name(), "vwCustomers");
  EXPECT_EQ(app->CurrentData()->AllStoredProcedures()->Count(), 0);

  const auto text = dir / "form.txt";
  testsupport::WriteBytes(text, fixtures::kForm);
  app->LoadFromText(host::acForm, "frmCustomers", text.string());
  // Deleting a server view through DoCmd removes it from the server's list as well.
  app->DoCmd()->DeleteObject(host::acServerView, "vwCustomers");
  EXPECT_EQ(app->CurrentData()->AllViews()->Count(), 0);

  // Reopened, the project knows its server again and still holds its form.
  app->CloseCurrentDatabase();
  // Reopening the file restores the connection string and the form, both of which are kept in the
  // project file.
  app->OpenCurrentDatabase(file);
  EXPECT_EQ(app->CurrentProject()->ProjectType(), host::acADP);
  EXPECT_EQ(app->CurrentProject()->BaseConnectionString(), connection);
  EXPECT_TRUE(app->CurrentProject()->AllForms()->Find("frmCustomers"));
}

// The text a server object is stored under, read back from the server's catalog.
std::string ServerText(host::ado::Connection& server, const std::string& name) {
  auto rows = server.OpenRecordset(
      "SELECT c.text FROM syscomments c JOIN sys.objects o ON c.id = o.object_id WHERE o.name = "
      "'" +
      name + "' ORDER BY c.colid");
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) text += rows->Value("text").toString();
  return text;
}

// AllObjects lists are indexed from 0.
std::vector<std::string> Names(const std::shared_ptr<host::AllObjects>& list) {
  std::vector<std::string> names;
  for (int i = 0; i < list->Count(); ++i) names.push_back(list->Item(i)->Name());
  return names;
}

TEST_F(ServerProject, RenamesViewsProceduresAndFunctionsOnTheServer) {
  auto app = StandinApplication::Create({11, {}, nullptr});
  app->NewAccessProject((dir / "rename.adp").string(),
                        "PROVIDER=SQLOLEDB.1;DATA SOURCE=localhost;INITIAL CATALOG=Rename");
  auto server = app->CurrentProject()->Connection();
  server->Execute("CREATE VIEW [dbo].[vw Old] AS SELECT 1 AS ID");
  server->Execute("CREATE PROCEDURE spOld AS SELECT 2");
  server->Execute("ALTER PROCEDURE spOld AS SELECT 3");
  server->Execute("CREATE FUNCTION dbo.fnOld() RETURNS int AS BEGIN RETURN 4 END");
  server->Execute("CREATE VIEW vwTaken AS SELECT 5 AS ID");

  struct Case {
    host::AcObjectType type;
    std::string oldName, newName, text;
  };
  // The stored text is rewritten with the new name in brackets, keeping any schema prefix as it
  // was written. The procedure keeps the ALTER body, SELECT 3. The last case only changes the
  // letter case of a name.
  const Case cases[] = {
      {host::acServerView, "vw Old", "vw Neu", "CREATE VIEW [dbo].[vw Neu] AS SELECT 1 AS ID"},
      {host::acStoredProcedure, "spOld", "spNew", "CREATE PROCEDURE [spNew] AS SELECT 3"},
      {host::acFunction, "fnOld", "fnNew",
       "CREATE FUNCTION dbo.[fnNew]() RETURNS int AS BEGIN RETURN 4 END"},
      {host::acStoredProcedure, "spNew", "SPNEW", "CREATE PROCEDURE [SPNEW] AS SELECT 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.oldName + " -> " + c.newName);
    app->DoCmd()->Rename(c.newName, c.type, c.oldName);
    EXPECT_EQ(ServerText(*server, c.newName), c.text);
  }
  EXPECT_EQ(Names(app->CurrentData()->AllViews()), (std::vector<std::string>{"vw Neu", "vwTaken"}));
  EXPECT_EQ(Names(app->CurrentData()->AllStoredProcedures()), std::vector<std::string>{"SPNEW"});
  EXPECT_EQ(Names(app->CurrentData()->AllFunctions()), std::vector<std::string>{"fnNew"});

  // A taken name fails on the server and keeps the old object; a name of another kind, or
  // none, is not found.
  try {
    app->DoCmd()->Rename("vwTaken", host::acServerView, "vw Neu");
    ADD_FAILURE() << "renamed onto an existing view";
  } catch (const host::HostError& error) {
    // The server's refusal reaches the caller as kServerError, and the view list below shows that
    // the old view is still there.
    EXPECT_EQ(error.Number(), host::errors::kServerError);
  }
  EXPECT_EQ(Names(app->CurrentData()->AllViews()), (std::vector<std::string>{"vw Neu", "vwTaken"}));
  // SPNEW exists only as a procedure, so asking for it as a function fails like a name that does
  // not exist.
  for (const auto& [type, name] : {std::pair{host::acFunction, std::string("SPNEW")},
                                   std::pair{host::acServerView, std::string("vwNone")}}) {
    try {
      app->DoCmd()->Rename("vwOther", type, name);
      ADD_FAILURE() << "renamed " << name;
    } catch (const host::HostError& error) {
      // A missing object gives 7874, the same number as the script's delete of a missing form.
      EXPECT_EQ(error.Number(), 7874) << error.what();
    }
  }

  // Deleting brackets the name, so a name with a space reaches the server whole.
  app->DoCmd()->DeleteObject(host::acServerView, "vw Neu");
  // The view named "vw Neu", which contains a space, is gone, so it reached the server as one
  // name.
  EXPECT_EQ(Names(app->CurrentData()->AllViews()), std::vector<std::string>{"vwTaken"});
}

}  // namespace
}  // namespace standin
