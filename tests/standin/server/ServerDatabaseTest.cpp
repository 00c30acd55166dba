// The stand-in SQL Server of server projects, driven with the statements the add-in runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "addin/host/HostError.h"
#include "standins/access/data/ServerDatabase.h"
#include "support/TempDir.h"

namespace {

class ServerDatabaseTest : public ::testing::Test {
 protected:
  // SetUp sets the variable again; TearDown removes it so that later tests do not inherit it.
  void SetUp() override { setenv("TAVRO_SQLSERVER_DIR", dir.path().c_str(), 1); }
  void TearDown() override { unsetenv("TAVRO_SQLSERVER_DIR"); }

  // Reads the stored text rows of one object, chosen by name and a list of quoted type codes, in
  // colid order; an object that does not exist gives an empty vector.
  std::vector<std::string> Text(const std::string& name, const std::string& types) {
    auto rs = connection->OpenRecordset(
        "SELECT c.colid as ROWNUM, c.text FROM sys.objects o INNER JOIN syscomments c ON "
        "o.object_id = c.id WHERE (o.name = '" +
        name + "') AND (o.type IN (" + types + ")) ORDER BY c.colid");
    std::vector<std::string> rows;
    for (; !rs->Eof(); rs->MoveNext()) rows.push_back(rs->Value("text").toString());
    return rows;
  }
  // True when sys.objects has an object of that name and one of the listed types.
  bool Exists(const std::string& name, const std::string& types) {
    auto rs = connection->OpenRecordset("SELECT object_id FROM sys.objects WHERE ([name] = '" +
                                        name + "') AND ([type] IN (" + types + "))");
    return !rs->Eof();
  }

  testsupport::TempDir dir;
  const std::string connectionString =
      "Provider=SQLOLEDB.1;Integrated Security=SSPI;Data Source=(local)\\SQLEXPRESS;Initial "
      "Catalog=Shop";
  // The connection opens while the fixture is being constructed, before SetUp runs, so the
  // directory must be named here; dir is declared earlier, so its path already exists.
  std::shared_ptr<host::ado::Connection> connection = [this] {
    setenv("TAVRO_SQLSERVER_DIR", dir.path().c_str(), 1);
    return standin::OpenServerConnection(connectionString);
  }();
};

TEST_F(ServerDatabaseTest, ViewIsCreatedListedExportedAsTextAndDropped) {
  connection->Execute("CREATE TABLE dbo.Items ([ID] int, [Name] nvarchar(50))");
  connection->Execute("INSERT INTO dbo.Items (ID, Name) VALUES (1, N'Tea')");
  // The statement starts with a carriage return, and the stored text checked below lacks it.
  const std::string view = "\rCREATE VIEW dbo.vItems\rAS\rSELECT ID, Name FROM dbo.Items";
  // The test expects a positive result from Execute for each CREATE and DROP statement.
  EXPECT_GT(connection->Execute(view), 0);
  EXPECT_TRUE(Exists("vItems", "'V'"));
  EXPECT_FALSE(Exists("vItems", "'P'"));
  EXPECT_TRUE(Exists("Items", "'U'"));
  EXPECT_EQ(Text("vItems", "'V'"),
            std::vector<std::string>{"CREATE VIEW dbo.vItems\rAS\rSELECT ID, Name FROM dbo.Items"});
  auto rows = connection->OpenRecordset("SELECT Name FROM vItems");
  ASSERT_FALSE(rows->Eof());
  EXPECT_EQ(rows->Value("Name").toString(), "Tea");

  // Creating the same view a second time must raise a HostError.
  EXPECT_THROW(connection->Execute(view), host::HostError);  // exists already
  EXPECT_GT(connection->Execute("DROP VIEW dbo.vItems"), 0);
  EXPECT_FALSE(Exists("vItems", "'V'"));
  EXPECT_TRUE(Text("vItems", "'V'").empty());
  // Once the view is dropped, dropping it again must raise a HostError as well.
  EXPECT_THROW(connection->Execute("DROP VIEW dbo.vItems"), host::HostError);
}

TEST_F(ServerDatabaseTest, LongTextIsSplitIntoRowsOfFourThousandCharacters) {
  std::string body = "CREATE PROCEDURE dbo.pLong AS\rSELECT '";
  // Pads the body with 'x' and a closing quote so that it is exactly 9000 characters long.
  body += std::string(9000 - body.size() - 1, 'x') + "'";
  ASSERT_EQ(body.size(), 9000u);
  connection->Execute(body);
  const auto rows = Text("pLong", "'P'");
  // 9000 characters are stored as 4000 + 4000 + 1000, and joining the rows gives back the
  // statement.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].size(), 4000u);
  EXPECT_EQ(rows[1].size(), 4000u);
  EXPECT_EQ(rows[0] + rows[1] + rows[2], body);
  // ALTER replaces all three rows with one row of the new text.
  connection->Execute("ALTER PROCEDURE dbo.pLong AS SELECT 1");
  EXPECT_EQ(Text("pLong", "'P'"),
            std::vector<std::string>{"ALTER PROCEDURE dbo.pLong AS SELECT 1"});
}

// The type code follows what a function returns: a scalar gives FN, RETURNS TABLE AS RETURN gives
// IF, and a declared table variable gives TF.
TEST_F(ServerDatabaseTest, FunctionsAreTypedByWhatTheyReturn) {
  connection->Execute("CREATE FUNCTION dbo.fScalar (@x int) RETURNS int AS BEGIN RETURN @x END");
  connection->Execute("CREATE FUNCTION dbo.fInline () RETURNS TABLE AS RETURN (SELECT 1 AS a)");
  connection->Execute("CREATE FUNCTION dbo.fMulti () RETURNS @t TABLE (a int) AS BEGIN RETURN END");
  EXPECT_TRUE(Exists("fScalar", "'FN'"));
  EXPECT_TRUE(Exists("fInline", "'IF'"));
  EXPECT_TRUE(Exists("fMulti", "'TF'"));
  // A list of several codes matches any one of them.
  EXPECT_TRUE(Exists("fMulti", "'IF','FN','TF'"));
  EXPECT_GT(connection->Execute("DROP FUNCTION fInline"), 0);
  EXPECT_FALSE(Exists("fInline", "'IF','FN','TF'"));
}

// Initial Catalog picks the database, so objects are shared only between connections that name the
// same catalog.
TEST_F(ServerDatabaseTest, ConnectionStringChoosesTheDatabaseFile) {
  connection->Execute("CREATE PROCEDURE dbo.p AS SELECT 1");
  // Another connection to the same catalog sees the procedure; another catalog does not.
  auto same = standin::OpenServerConnection(connectionString);
  EXPECT_FALSE(same->OpenRecordset("SELECT object_id FROM sys.objects WHERE name = 'p'")->Eof());
  auto other =
      standin::OpenServerConnection("Data Source=(local)\\SQLEXPRESS;Initial Catalog=Other");
  EXPECT_TRUE(other->OpenRecordset("SELECT object_id FROM sys.objects WHERE name = 'p'")->Eof());
  // A connection string without an Initial Catalog is refused.
  EXPECT_THROW(standin::OpenServerConnection("Provider=SQLOLEDB.1;Data Source=x"), host::HostError);
  unsetenv("TAVRO_SQLSERVER_DIR");
  // Without TAVRO_SQLSERVER_DIR no connection can be opened at all.
  EXPECT_THROW(standin::OpenServerConnection(connectionString), host::HostError);
}

// The recordset is a temporary and the Fields collection is released as well; the single field
// must still give its name and value.
TEST_F(ServerDatabaseTest, FieldsKeepTheirRecordSetWhenItIsReleased) {
  connection->Execute("CREATE TABLE Items ([ID] int, [Name] nvarchar(50))");
  connection->Execute("INSERT INTO Items (ID, Name) VALUES (7, N'Tea')");
  std::shared_ptr<host::Collection<host::ado::Field>> fields =
      connection->OpenRecordset("SELECT ID, Name FROM Items")->Fields();
  ASSERT_EQ(fields->Count(), 2);
  auto name = fields->Item(1);
  fields.reset();
  EXPECT_EQ(name->Name(), "Name");
  EXPECT_EQ(name->Value().toString(), "Tea");
}

}  // namespace
