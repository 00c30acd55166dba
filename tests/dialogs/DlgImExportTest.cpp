// The import/export/delete dialog driven as a user drives it: pages, clicks, shortcut keys,
// OK and Cancel, with the results checked in the project folder, the database and the log.
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>

#include "dialogs/DialogFixture.h"
#include "engine/uObjectIO.h"
#include "foundation/uImportConfig.h"
#include "foundation/uObjectKinds.h"

namespace dialogtest {
namespace {

using platform::DialogResult;
using tavro::TDlgImExport;

// Fixture: a new database with table Customers, two forms, one module and one query, loaded
// through the environment. dbFile_ keeps the database path.
class DlgImExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dbFile_ = env_.NewDatabase();
    auto db = env_.App().CurrentDb();
    db->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    env_.Load(host::acForm, "frmMain", kFormText);
    env_.Load(host::acForm, "frmOrders", kFormText);
    env_.Load(host::acModule, "basTools", ModuleText("basTools"));
    env_.Load(host::acQuery, "qryCustomers", QueryText("SELECT * FROM Customers;"));
    // Only the kinds these tests look at; the properties need their format.
    env_.Settings().SetValidObjects(0x003F);
  }

  // Where an exported object's file is expected: the project folder joined with the file name
  // built from the kind's letter and the object name. The tests check fs::exists on this path.
  fs::path ProjectFile(int kind, const std::string& name) const {
    return env_.Project() / tavro::ObjectFileName(tavro::KindLetter(kind), name);
  }

  DialogEnvironment env_{11};
  fs::path dbFile_;
};

// Nothing is checked when the dialog opens, so OK starts disabled. After frmMain and basTools are
// clicked, the Forms tab shows its checked count "(1)". OK then writes only those two files,
// counts 2 processed and 0 failed, logs the start and summary lines once each, and leaves the
// host's echo on.
TEST_F(DlgImExportTest, ExportWritesTheClickedObjectsAndLogsTheRun) {
  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();

  std::vector<std::string> forms = driver.Names(tavro::okForm);
  // Sorted so that the test does not depend on the order in which the page lists the forms.
  std::sort(forms.begin(), forms.end());
  EXPECT_EQ(forms, (std::vector<std::string>{"frmMain", "frmOrders"}));
  EXPECT_FALSE(driver.Button("btnOK")->isEnabled()) << "nothing selected yet";
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmMain"));
  ASSERT_TRUE(driver.ClickRow(tavro::okModule, "basTools"));
  EXPECT_TRUE(driver.Button("btnOK")->isEnabled());
  EXPECT_EQ(driver.Pages()->tabText(tavro::okForm).toStdString(), "Forms (1)");
  EXPECT_EQ(dialog.findChild<QToolButton*>("spStatus")->text().toStdString(), "1 / 1");
  Screenshot(dialog, "export");

  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ProcessedCount(), 2);
  EXPECT_EQ(dialog.FailedObjectCount(), 0);
  EXPECT_TRUE(fs::exists(ProjectFile(tavro::okForm, "frmMain")));
  EXPECT_TRUE(fs::exists(ProjectFile(tavro::okModule, "basTools")));
  EXPECT_FALSE(fs::exists(ProjectFile(tavro::okForm, "frmOrders")));
  EXPECT_EQ(env_.CountLog("<--[ Export started: "), 1);
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects exported! ]-->"), 1);
  EXPECT_TRUE(env_.App().EchoOn());
}

// In delete mode the Properties page is hidden. Only the two checked objects are removed, frmMain
// survives, and the summary line counts 2.
TEST_F(DlgImExportTest, DeleteRemovesTheSelectedObjectsOnly) {
  TDlgImExport dialog(tavro::imDelete, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_FALSE(driver.Pages()->isTabVisible(tavro::okProperties));
  ASSERT_TRUE(driver.ClickRow(tavro::okQuery, "qryCustomers"));
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmOrders"));
  Screenshot(dialog, "delete");
  driver.ClickOK();

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(tavro::ObjectExists(tavro::okQuery, "qryCustomers"));
  EXPECT_FALSE(tavro::ObjectExists(tavro::okForm, "frmOrders"));
  EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, "frmMain"));
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects deleted! ]-->"), 1);
}

// SelectObjects = 1 opens the export with every row already checked (both forms, without a click).
// After two objects are deleted, the setting goes back to 0, so the import starts with nothing
// checked and the two clicks choose exactly frmMain and basTools. The module page lists only files
// found in the project folder.
TEST_F(DlgImExportTest, ImportReadsTheFilesOfTheProjectFolder) {
  // Export everything with the all-rows preset, then change the project and import it back.
  env_.Settings().SelectObjects = 1;
  {
    TDlgImExport dialog(tavro::imExport, false);
    DialogDriver driver(dialog);
    driver.Open();
    EXPECT_EQ(driver.Checked(tavro::okForm).size(), 2u);
    driver.ClickOK();
    ASSERT_EQ(dialog.FailedObjectCount(), 0);
  }
  env_.App().DoCmd()->DeleteObject(host::acForm, "frmMain");
  env_.App().DoCmd()->DeleteObject(host::acModule, "basTools");
  env_.Settings().SelectObjects = 0;

  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_EQ(driver.Names(tavro::okModule), std::vector<std::string>{"basTools"});
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmMain"));
  ASSERT_TRUE(driver.ClickRow(tavro::okModule, "basTools"));
  Screenshot(dialog, "import");
  driver.ClickOK();

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FailedObjectCount(), 0);
  EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, "frmMain"));
  EXPECT_TRUE(tavro::ObjectExists(tavro::okModule, "basTools"));
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects imported! ]-->"), 1);
}

// Trace: L checks the 2 forms. M inverts every page, giving 0 forms and 1 module. N inverts the
// form page back to 2. U clears all pages and disables OK. A checks all rows, the table page
// included.
TEST_F(DlgImExportTest, ShortcutKeysSelectInvertAndClear) {
  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  driver.ShowPage(tavro::okForm);
  driver.Key(Qt::Key_L);  // the active page
  EXPECT_EQ(driver.Checked(tavro::okForm).size(), 2u);
  EXPECT_TRUE(driver.Checked(tavro::okModule).empty());
  driver.Key(Qt::Key_M);  // invert everywhere
  EXPECT_TRUE(driver.Checked(tavro::okForm).empty());
  EXPECT_EQ(driver.Checked(tavro::okModule).size(), 1u);
  driver.Key(Qt::Key_N);  // invert the active page
  EXPECT_EQ(driver.Checked(tavro::okForm).size(), 2u);
  driver.Key(Qt::Key_U);
  EXPECT_TRUE(driver.Checked(tavro::okForm).empty());
  EXPECT_TRUE(driver.Checked(tavro::okModule).empty());
  EXPECT_FALSE(driver.Button("btnOK")->isEnabled());
  driver.Key(Qt::Key_A);
  EXPECT_EQ(driver.Checked(tavro::okTable), std::vector<std::string>{"Customers"});
  EXPECT_TRUE(driver.Button("btnOK")->isEnabled());
}

// Every object fails: the run still ends with OK and counts them all.
TEST_F(DlgImExportTest, ARunWhoseObjectsAllFailStillEndsWithOK) {
  // The folder is placed under a path named db.mdb in the temp folder, where this test expects
  // every write to fail.
  env_.Settings().ProjectFolder = (env_.Temp() / "db.mdb" / "no-folder").string() + "/";
  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmMain"));
  ASSERT_TRUE(driver.ClickRow(tavro::okModule, "basTools"));
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ProcessedCount(), 2);
  // ProcessedCount counts objects attempted and FailedObjectCount those that failed; the summary
  // line still reports both as exported.
  EXPECT_EQ(dialog.FailedObjectCount(), 2);
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects exported! ]-->"), 1);
}

// Cancel during an export: confirmed after the first object, the files written so far stay.
TEST_F(DlgImExportTest, CancelDuringAnExportKeepsTheFilesWritten) {
  // A checks every row, so the run has more than one object; the cancel confirmation is queued
  // before the click that raises it.
  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  driver.ShowPage(tavro::okForm);
  driver.Key(Qt::Key_A);
  env_.Ui().ExpectMessage(DialogResult::Yes, "Cancel current process?");
  // The click lands while the run lets the user interface breathe after its first object.
  QTimer::singleShot(0, driver.Button("btnCancel"),
                     [&] { QTest::mouseClick(driver.Button("btnCancel"), Qt::LeftButton); });
  // The timer's context object is the cancel button, so its click runs only if the button still
  // exists and only once the run processes events.
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.ProcessedCount(), 1);
  // The table's file was written before the cancel, and the form's file never was. No summary line
  // is logged, and the result is Rejected.
  EXPECT_TRUE(fs::exists(ProjectFile(tavro::okTable, "Customers")));
  EXPECT_FALSE(fs::exists(ProjectFile(tavro::okForm, "frmMain")));
  EXPECT_TRUE(env_.App().EchoOn());
  EXPECT_EQ(env_.CountLog("Objects exported!"), 0);
}

// With the project locked, the warning is answered with OK. The run still ends Accepted, but the
// module's file is not written.
TEST_F(DlgImExportTest, ALockedProjectIsWarnedAboutOnExport) {
  env_.App().LockProject("secret");
  env_.Ui().ExpectMessage(DialogResult::Ok, "protected with a password");
  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  ASSERT_TRUE(driver.ClickRow(tavro::okModule, "basTools"));
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(fs::exists(ProjectFile(tavro::okModule, "basTools")));
}

// One import configuration: the RunOnDialog and ImportAsk settings, the answer given to the
// prompt, and whether basHooks.AfterImport must be called once.
struct MethodCase {
  bool runOnDialog;
  bool ask;
  DialogResult answer;
  bool expectRun;
};

class ImportMethodTest : public DlgImExportTest,
                         public ::testing::WithParamInterface<MethodCase> {};

// The method after import: not without RunOnDialog; with the ask option only after Yes.
TEST_P(ImportMethodTest, RunsTheMethodAfterImportAsConfigured) {
  const MethodCase c = GetParam();
  // The public Sub in basHooks is what ImportMethod names, and exporting frmMain first gives the
  // import page a file to list.
  env_.Load(host::acModule, "basHooks",
            "Attribute VB_Name = \"basHooks\"\nOption Compare Database\n\nPublic Sub "
            "AfterImport()\nEnd Sub\n");
  ASSERT_TRUE(tavro::ExportObject(tavro::okForm, "frmMain"));
  env_.Settings().ImportMethod = "AfterImport";
  env_.Settings().RunOnDialog = c.runOnDialog;
  env_.Settings().ImportAsk = c.ask;
  // The prompt is queued only in the cases where it is asked; the other cases queue no message.
  if (c.runOnDialog && c.ask) env_.Ui().ExpectMessage(c.answer, "run after import");

  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmMain"));
  driver.ClickOK();
  const std::vector<std::string> calls = env_.App().RunCalls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "basHooks.AfterImport"), c.expectRun ? 1 : 0);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Trace: RunOnDialog off means no call. On without ask, it runs. Ask answered No means no call.
// Ask answered Yes, it runs. The dialog ends Accepted in all four cases.
INSTANTIATE_TEST_SUITE_P(Cases, ImportMethodTest,
                         ::testing::Values(MethodCase{false, false, DialogResult::Yes, false},
                                           MethodCase{true, false, DialogResult::Yes, true},
                                           MethodCase{true, true, DialogResult::No, false},
                                           MethodCase{true, true, DialogResult::Yes, true}));

}  // namespace
}  // namespace dialogtest
