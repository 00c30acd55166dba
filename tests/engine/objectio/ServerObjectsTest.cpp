// Views, stored procedures and functions of a server project: written from the catalogue, read
// back by running their text, with the old object kept when the new text fails.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"

namespace enginetest {
namespace {

std::string StoredText(host::ado::Connection& server, const std::string& name) {
  auto rows = server.OpenRecordset(
      "SELECT c.colid as ROWNUM, c.text FROM sys.objects o INNER JOIN syscomments c ON "
      "o.object_id = c.id WHERE (o.name = '" +
      name + "') ORDER BY c.colid");
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) text += rows->Value("text").toString();
  return text;
}

class ServerObjectsTest : public ::testing::TestWithParam<int> {
 protected:
  ServerObjectsTest() : env_(GetParam()) {
    env_.NewServerProject();
    server_ = env_.App().CurrentProject()->Connection();
    server_->Execute("CREATE TABLE dbo.Items ([ID] int, [Name] nvarchar(50))");
  }
  ObjectIOEnvironment env_;
  std::shared_ptr<host::ado::Connection> server_;
};

struct ServerCase {
  int kind;
  const char* name;
  std::string text;
};

const std::vector<ServerCase>& ServerCases() {
  static const std::vector<ServerCase> cases = {
      {tavro::okView, "vItems", "CREATE VIEW dbo.vItems\rAS\rSELECT ID, Name FROM dbo.Items"},
      {tavro::okProc, "pItems",
       "CREATE PROCEDURE dbo.pItems @id int\rAS\rSELECT Name FROM dbo.Items WHERE ID = @id"},
      {tavro::okFunction, "fTwice",
       "CREATE FUNCTION dbo.fTwice (@x int) RETURNS int\rAS\rBEGIN\r  RETURN 2 * @x\rEND"},
  };
  return cases;
}

// Export, delete, import: the server keeps the same text; the file holds it with CR LF after
// it, and a second export writes the same bytes.
TEST_P(ServerObjectsTest, EveryServerKindMakesTheRoundTrip) {
  for (const ServerCase& c : ServerCases()) {
    SCOPED_TRACE(c.name);
    server_->Execute(c.text);
    ASSERT_TRUE(tavro::ServerObjectExists(c.kind, c.name));
    ASSERT_TRUE(tavro::ExportObject(c.kind, c.name));
    const fs::path file = tavro::StandardObjectFile(c.kind, c.name);
    const std::string exported = testsupport::ReadBytes(file);
    EXPECT_EQ(exported, c.text + "\r\n");

    ASSERT_TRUE(tavro::DeleteObject(c.kind, c.name));
    EXPECT_FALSE(tavro::ServerObjectExists(c.kind, c.name));
    ASSERT_TRUE(tavro::ImportObject(c.kind, c.name)) << ::testing::PrintToString(env_.LogEntries());
    EXPECT_EQ(StoredText(*server_, c.name), c.text);
    EXPECT_TRUE(tavro::ObjectExists(c.kind, c.name));

    ASSERT_TRUE(tavro::ExportObject(c.kind, c.name));
    EXPECT_EQ(testsupport::ReadBytes(file), exported);
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, ServerObjectsTest, ::testing::Values(11, 12, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

class ServerObjectTest : public ::testing::Test {
 protected:
  ServerObjectTest() : env_(12) {
    env_.NewServerProject();
    server_ = env_.App().CurrentProject()->Connection();
    server_->Execute("CREATE TABLE dbo.Items ([ID] int, [Name] nvarchar(50))");
    server_->Execute("CREATE VIEW dbo.vItems AS SELECT ID FROM dbo.Items");
  }
  fs::path ViewFile() { return tavro::StandardObjectFile(tavro::okView, "vItems"); }
  ObjectIOEnvironment env_;
  std::shared_ptr<host::ado::Connection> server_;
};

// The file's lines become one statement, each line after a CR; the view of that name is
// replaced. The schema of a file name "dbo.vItems" does not change the object.
TEST_F(ServerObjectTest, ExistingViewIsReplacedByTheFilesLines) {
  fs::create_directories(ViewFile().parent_path());
  platform::WriteTextFile(ViewFile(),
                          "CREATE VIEW dbo.vItems\nAS\nSELECT ID, Name FROM dbo.Items\n");
  ASSERT_TRUE(tavro::ImportObject(tavro::okView, "vItems"));
  EXPECT_EQ(StoredText(*server_, "vItems"),
            "CREATE VIEW dbo.vItems\rAS\rSELECT ID, Name FROM dbo.Items");
  // Server objects are imported without the design objects' "<- Import" line.
  EXPECT_EQ(env_.CountLog("<- Import: "), 0);

  const fs::path withSchema = tavro::StandardObjectFile(tavro::okView, "dbo.vItems");
  platform::WriteTextFile(withSchema, "CREATE VIEW dbo.vItems AS SELECT Name FROM dbo.Items\n");
  ASSERT_TRUE(tavro::ImportObject(tavro::okView, "dbo.vItems"));
  EXPECT_EQ(StoredText(*server_, "vItems"), "CREATE VIEW dbo.vItems AS SELECT Name FROM dbo.Items");
}

// A text the server refuses leaves the old view in place, with one log line naming the file.
TEST_F(ServerObjectTest, FailedTextKeepsTheOldObject) {
  const std::string before = StoredText(*server_, "vItems");
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"not SQL", "this is no statement\n"},
      {"another object's text", "CREATE VIEW dbo.vOther AS SELECT ID FROM dbo.Items\n"},
      {"empty file", ""},
  };
  fs::create_directories(ViewFile().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::WriteTextFile(ViewFile(), c.text);
    env_.ClearLog();
    EXPECT_FALSE(tavro::ImportObject(tavro::okView, "vItems"));
    EXPECT_EQ(StoredText(*server_, "vItems"), before);
    const auto entries = env_.LogEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].find(ViewFile().string()), std::string::npos) << entries[0];
  }
}

// A text longer than one catalogue row comes back whole, without line breaks at the row
// borders.
TEST_F(ServerObjectTest, LongTextsAreJoinedWithoutBreaks) {
  std::string body = "CREATE PROCEDURE dbo.pLong AS\rSELECT '";
  body += std::string(9000, 'x') + "'";
  server_->Execute(body);
  ASSERT_TRUE(tavro::ExportObject(tavro::okProc, "pLong"));
  ASSERT_TRUE(tavro::DeleteObject(tavro::okProc, "pLong"));
  ASSERT_TRUE(tavro::ImportObject(tavro::okProc, "pLong"));
  EXPECT_EQ(StoredText(*server_, "pLong"), body);
}

// An object the server has no text for is written as an empty file and reported as failed;
// names are quoted in the catalogue query.
TEST_F(ServerObjectTest, ObjectWithoutTextWritesAnEmptyFile) {
  EXPECT_FALSE(tavro::ExportObject(tavro::okProc, "pNone"));
  const fs::path file = tavro::StandardObjectFile(tavro::okProc, "pNone");
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::file_size(file), 0u);
  EXPECT_EQ(env_.CountLog("[ERR] Error saving object 'pNone'"), 1);
  EXPECT_FALSE(tavro::ServerObjectExists(tavro::okView, "x') OR ('1'='1"));
  EXPECT_TRUE(tavro::GetObjectDescription(tavro::okView, "vItems").empty());
  EXPECT_NE(tavro::GetObjectDate(tavro::okView, "dbo.vItems", 1).days, 0.0);
}

}  // namespace
}  // namespace enginetest
