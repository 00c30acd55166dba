// The SQL entries of the context menus: statements of the selected table and the SQL of the
// selected query go to the clipboard.
#include <QClipboard>
#include <QGuiApplication>

#include <filesystem>
#include <string>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/BuiltinBars.h"
#include "standins/access/ui/Host.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

// Fixture that opens a database with one table, Kunden, and one query, clicks the add-in's entries
// in the navigation context menus, and reads what the entries left on the clipboard.
class CopySqlTest : public ConnectedAddinTest {
 protected:
  void Open(int version) {
    fs::create_directories(Temp() / "project");
    StartHost(version);
    // The file kind follows the version. For example, 11 opens Kunden.mdb, while 12 and 14 open
    // Kunden.accdb.
    OpenDatabaseWithProject(version >= 12 ? "Kunden.accdb" : "Kunden.mdb", Temp() / "project");
    App()->CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG, Name TEXT (50))");
    App()->CurrentDb()->CreateQueryDef("Alle Kunden", "SELECT * FROM Kunden");
    // Seeds the clipboard with "-" so that a value left by an earlier test cannot satisfy the
    // checks. An entry that copies nothing leaves "-", and the expectations fail.
    QGuiApplication::clipboard()->setText("-");
  }

  // Clicks the add-in's entry `tag` in the object's context menu (popups searched too).
  void ClickFor(host::AcObjectType type, const std::string& name, const std::string& tag,
                int version) {
    // The entries act on the selected object, so the selection must come before the click.
    App()->SelectObject(type, name);
    // The menu's name depends on both the object type and the host version.
    const std::string menu = standin::ContextMenuOfType(type, version);
    host::office::FindControlOptions find;
    find.tag = tag;
    // Searches submenus as well, because the table entries sit inside a popup of the menu.
    find.recursive = true;
    const auto control = Host().Bars().Item(menu)->FindControl(find);
    // A failed assertion here returns only from this helper. The test then goes on with the
    // clipboard still holding "-".
    ASSERT_TRUE(control) << tag << " in " << menu;
    Host().Bars().Click(control);
  }

  static std::string Clipboard() { return QGuiApplication::clipboard()->text().toStdString(); }
};

struct StatementCase {
  const char* entry;
  const char* keyword;
};

class TableStatementTest : public CopySqlTest,
                           public ::testing::WithParamInterface<StatementCase> {};

TEST_P(TableStatementTest, CopiesTheStatementOfTheSelectedTable) {
  const StatementCase& c = GetParam();
  // Scripts the OK answer for the confirmation box. Its text carries the quoted keyword.
  UiScript({std::string("message Ok '") + c.keyword + "'"});
  Open(12);
  // The tag has the form "<entry>@<menu>/CopyTableSQL", for example
  // "CopyTableSQL_CREATE@Navigation Pane List Pop-up/CopyTableSQL".
  ClickFor(host::acTable, "Kunden",
           std::string(c.entry) + "@Navigation Pane List Pop-up/CopyTableSQL", 12);
  // rfind with start position 0 only matches at the very beginning, so this is a starts-with test
  // on the keyword.
  EXPECT_EQ(Clipboard().rfind(c.keyword, 0), 0u) << Clipboard();
  EXPECT_NE(Clipboard().find("Kunden"), std::string::npos) << Clipboard();
  EXPECT_NE(UiLog().find(std::string("Das '") + c.keyword +
                         "'-Statement wurde in die Zwischenablage kopiert!"),
            std::string::npos)
      << UiLog();
  // Besides the message, the success sound must appear in the UI log.
  EXPECT_NE(UiLog().find("sound Success"), std::string::npos);
}

// The name generator drops the 13 characters of "CopyTableSQL_". For example,
// "CopyTableSQL_DELETE" names the case "DELETE".
INSTANTIATE_TEST_SUITE_P(Statements, TableStatementTest,
                         ::testing::Values(StatementCase{"CopyTableSQL_CREATE", "CREATE TABLE"},
                                           StatementCase{"CopyTableSQL_ALTER", "ALTER TABLE"},
                                           StatementCase{"CopyTableSQL_DROP", "DROP TABLE"},
                                           StatementCase{"CopyTableSQL_SELECT", "SELECT"},
                                           StatementCase{"CopyTableSQL_INSERT", "INSERT"},
                                           StatementCase{"CopyTableSQL_UPDATE", "UPDATE"},
                                           StatementCase{"CopyTableSQL_DELETE", "DELETE"}),
                         [](const auto& info) { return std::string(info.param.entry).substr(13); });

// The query's SQL: the plain button 8 before the navigation pane, button 7 in it.
class QuerySqlTest : public CopySqlTest, public ::testing::WithParamInterface<int> {};

TEST_P(QuerySqlTest, CopiesTheSqlOfTheSelectedQuery) {
  const int version = GetParam();
  UiScript({"message Ok SQL-Statement der Abfrage"});
  Open(version);
  const std::string menu = standin::ContextMenuOfType(host::acQuery, version);
  // A query's tag has no entry prefix, only "CopyTableSQL@" followed by the version's menu name.
  ClickFor(host::acQuery, "Alle Kunden", "CopyTableSQL@" + menu, version);
  // Exact equality: the clipboard must hold the SQL that the fixture passed to CreateQueryDef,
  // with nothing added.
  EXPECT_EQ(Clipboard(), "SELECT * FROM Kunden");
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

// Version 11 takes the .mdb path; 12 and 14 take the .accdb path.
INSTANTIATE_TEST_SUITE_P(Versions, QuerySqlTest, ::testing::Values(11, 12, 14));

}  // namespace
}  // namespace addintest
