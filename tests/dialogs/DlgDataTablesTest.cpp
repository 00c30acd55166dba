// The choice of data tables: which tables are listed, what starts checked, and what OK returns.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include "dialogs/DialogFixture.h"
#include "dialogs/uDlgDataTables.h"

namespace dialogtest {
namespace {

using tavro::TDlgDataTables;

// Fixture: a separate "source" database gets table Remote and is closed; a fresh current database
// then gets Customers with two rows, Empty, Orders and Linked, which is attached to Remote in the
// source file. The expected grid lists put these in name order, not in the order they were
// created.
class DlgDataTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The source path is kept for the connect string that Linked is given below.
    const fs::path source = env_.NewDatabase("source");
    env_.App().CurrentDb()->Execute("CREATE TABLE Remote (ID LONG)");
    env_.App().CloseCurrentDatabase();
    env_.NewDatabase();
    auto db = env_.App().CurrentDb();
    db->Execute("CREATE TABLE Customers (ID LONG)");
    db->Execute("INSERT INTO Customers (ID) VALUES (1)");
    db->Execute("INSERT INTO Customers (ID) VALUES (2)");
    db->Execute("CREATE TABLE Empty (ID LONG)");
    db->Execute("CREATE TABLE Orders (ID LONG)");
    // Linked is the only table with a connect string, so it is the one row whose listing depends
    // on the dialog's constructor flags.
    db->TableDefs()->Append(
        db->CreateTableDef("Linked", 0, "Remote", "MS Access;DATABASE=" + source.string()));
  }

  // Reads one grid column from top to bottom so that a whole column can be compared as one vector.
  // For colSelected, each check state becomes "x" or "-" (e.g. {"x","-","x"}); any other column
  // gives the item's text. Every cell of the column must hold an item.
  static std::vector<std::string> Rows(TDlgDataTables& dialog, int column) {
    auto* grid = dialog.findChild<QTableWidget*>("viewTables");
    std::vector<std::string> texts;
    for (int row = 0; row < grid->rowCount(); ++row) {
      QTableWidgetItem* item = grid->item(row, column);
      texts.push_back(column == TDlgDataTables::colSelected
                          ? (item->checkState() == Qt::Checked ? "x" : "-")
                          : item->text().toStdString());
    }
    return texts;
  }

  // Built with the same constructor argument that the host-version tests in the settings file
  // vary.
  DialogEnvironment env_{11};
};

// With the setting "*", every table is listed, Linked included, and starts checked. The grid is
// disabled while chkAllTables is checked. Selecting none from the menu does not change what OK
// returns.
TEST_F(DlgDataTablesTest, AllTablesStayAllWhateverTheRowsSay) {
  env_.Settings().SetDataTables("*");
  TDlgDataTables dialog(true, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colTable),
            (std::vector<std::string>{"Customers", "Empty", "Linked", "Orders"}));
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colSelected),
            (std::vector<std::string>{"x", "x", "x", "x"}));
  // Only Customers holds rows; every other record cell is empty text, not "0".
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colRecords), (std::vector<std::string>{"2", "", "", ""}));
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colConnect),
            (std::vector<std::string>{"0", "0", "16", "0"}));
  auto* all = dialog.findChild<QCheckBox*>("chkAllTables");
  EXPECT_TRUE(all->isChecked());
  EXPECT_FALSE(dialog.findChild<QTableWidget*>("viewTables")->isEnabled());
  Screenshot(dialog, "datatables");
  dialog.findChild<QAction*>("mniSelectNone")->trigger();
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.DataTablesText(), "*");
}

// With the setting "Orders" and linked export off, three rows appear without Linked. Only Orders
// starts checked, and the grid is enabled because "All tables" is not in effect.
TEST_F(DlgDataTablesTest, ChosenTablesComeBackAsACommaListInGridOrder) {
  env_.Settings().SetDataTables("Orders");
  TDlgDataTables dialog(false, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colSelected), (std::vector<std::string>{"-", "-", "x"}));
  auto* grid = dialog.findChild<QTableWidget*>("viewTables");
  EXPECT_TRUE(grid->isEnabled());
  // The user checks the first table's box.
  const QRect cell = grid->visualItemRect(grid->item(0, TDlgDataTables::colSelected));
  // A click on the cell's centre toggles its box; Rows then reads the new state back.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(Rows(dialog, TDlgDataTables::colSelected), (std::vector<std::string>{"x", "-", "x"}));
  QTest::mouseClick(dialog.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  // Customers was clicked after Orders was already checked, yet it comes first, so the list
  // follows row order and not click order.
  EXPECT_EQ(dialog.DataTablesText(), "Customers,Orders");
}

struct LinkedCase {
  bool exportLinked;
  bool structureOnly;
  bool listed;
};

class DataTablesLinkedTest : public DlgDataTablesTest,
                             public ::testing::WithParamInterface<LinkedCase> {};

// Linked is listed only when linked data is exported and not just the structure. The dialog is
// never shown here, so its rows must exist once it is constructed.
TEST_P(DataTablesLinkedTest, ALinkedTableNeedsLinkedDataToBeExported) {
  const LinkedCase c = GetParam();
  TDlgDataTables dialog(c.exportLinked, c.structureOnly);
  const std::vector<std::string> tables = Rows(dialog, TDlgDataTables::colTable);
  EXPECT_EQ(std::count(tables.begin(), tables.end(), "Linked"), c.listed ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, DataTablesLinkedTest,
                         ::testing::Values(LinkedCase{false, false, false},
                                           LinkedCase{true, true, false},
                                           LinkedCase{true, false, true}));

// Uses its own environment, because the fixture's SetUp would create tables; with none at all,
// lblNoTables must be visible.
TEST(DlgDataTablesEmpty, AnEmptyDatabaseSaysSo) {
  DialogEnvironment env(11);
  env.NewDatabase();
  TDlgDataTables dialog(true, false);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  auto* none = dialog.findChild<QLabel*>("lblNoTables");
  EXPECT_TRUE(none->isVisible());
  EXPECT_EQ(none->text().toStdString(), "<no tables found>");
}

}  // namespace
}  // namespace dialogtest
