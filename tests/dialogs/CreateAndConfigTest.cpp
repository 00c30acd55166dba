// Create mode, the unattended build and build configurations: the dialog filled from a project
// folder into a new database, cancelled (the new database goes), run by itself by the build
// file, and the selection saved, loaded and deleted through its shortcut keys.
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

// A project folder exported from a source database: two forms, two modules, one query.
class ProjectFolderTest : public ::testing::Test {
 protected:
  // Builds the shared starting point: a source database with one table, two forms and two modules,
  // each exported to the project folder and asserted by name, then an empty current target
  // database. SetValidObjects must come after NewDatabase, because NewDatabase resets the valid
  // kinds to 0xFFFF and would overwrite this value.
  void SetUp() override {
    env_.NewDatabase("source");
    env_.App().CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    env_.Load(host::acForm, "frmMain", kFormText);
    env_.Load(host::acForm, "frmOrders", kFormText);
    env_.Load(host::acModule, "basTools", ModuleText("basTools"));
    env_.Load(host::acModule, "basMath", ModuleText("basMath"));
    for (const auto& [kind, name] : kObjects) ASSERT_TRUE(tavro::ExportObject(kind, name)) << name;
    // The source is closed before the target is created, so every test runs against the empty
    // target; target_ keeps its path so the cancel test can check that the file is gone.
    env_.App().CloseCurrentDatabase();
    target_ = env_.NewDatabase("target");
    env_.Settings().SetValidObjects(0x003F);
  }

  // These five objects are the set that ObjectsInDatabase counts, so a count of 5 means every
  // exported object was built into the target.
  static constexpr std::pair<int, const char*> kObjects[] = {{tavro::okTable, "Customers"},
                                                             {tavro::okForm, "frmMain"},
                                                             {tavro::okForm, "frmOrders"},
                                                             {tavro::okModule, "basTools"},
                                                             {tavro::okModule, "basMath"}};

  // Returns 0 to 5 by checking each kObjects entry by kind and name in the current database.
  int ObjectsInDatabase() const {
    int count = 0;
    for (const auto& [kind, name] : kObjects) count += tavro::ObjectExists(kind, name) ? 1 : 0;
    return count;
  }

  DialogEnvironment env_{11};
  fs::path target_;
};

// One table, two forms and two modules were exported, so after OK all five must exist in the
// target and none may fail.
TEST_F(ProjectFolderTest, CreateModeBuildsTheDatabaseFromTheFolder) {
  env_.Settings().SelectObjects = 1;
  TDlgImExport dialog(tavro::imCreate, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_TRUE(dialog.findChild<QLineEdit*>("edtProjectPath")->isVisible());
  EXPECT_EQ(driver.Checked(tavro::okModule).size(), 2u);
  Screenshot(dialog, "create");
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FailedObjectCount(), 0);
  EXPECT_EQ(ObjectsInDatabase(), 5);
}

TEST_F(ProjectFolderTest, CancellingACreateRunDeletesTheNewDatabase) {
  env_.Settings().SelectObjects = 1;
  TDlgImExport dialog(tavro::imCreate, false);
  DialogDriver driver(dialog);
  driver.Open();
  // The answer must be scripted before the run starts, because the confirmation is raised while
  // the run is still in progress.
  env_.Ui().ExpectMessage(DialogResult::Yes, "Cancel current process?");
  // The zero-delay timer queues the Cancel click so that it fires from the event loop after
  // ClickOK has started the run. Answering Yes then rejects the dialog, deletes the new target
  // file and leaves no current database.
  QTimer::singleShot(0, &dialog,
                     [&] { QTest::mouseClick(driver.Button("btnCancel"), Qt::LeftButton); });
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(fs::exists(target_));
  EXPECT_EQ(env_.App().CurrentFile(), nullptr);
}

// Only basMath is copied, so the new folder shows one module where the project folder showed two,
// and it has no forms.
TEST_F(ProjectFolderTest, ChangingTheProjectFolderListsTheNewFolder) {
  const fs::path other = env_.Temp() / "other";
  fs::create_directories(other);
  fs::copy_file(env_.Project() / "M_basMath.def", other / "M_basMath.def");
  TDlgImExport dialog(tavro::imCreate, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_EQ(driver.Names(tavro::okModule).size(), 2u);
  // Scripts the folder picker to return `other` when the path button opens it. The chosen path is
  // stored in the settings and shown in the edit box with a trailing "/".
  env_.Ui().ExpectFolder(other, "Search folder...");
  QTest::mouseClick(dialog.findChild<QToolButton*>("btnProjectPath"), Qt::LeftButton);
  EXPECT_EQ(driver.Names(tavro::okModule), std::vector<std::string>{"basMath"});
  EXPECT_FALSE(driver.Pages()->isTabEnabled(tavro::okForm)) << "no forms in the new folder";
  EXPECT_EQ(env_.Settings().ProjectFolder, other.string() + "/");
  EXPECT_EQ(dialog.findChild<QLineEdit*>("edtProjectPath")->text().toStdString(),
            other.string() + "/");
}

// The true argument runs the dialog unattended. It imports only the two objects the build file
// lists, so the table and the other form and module stay absent and the count is 2.
TEST_F(ProjectFolderTest, AnUnattendedBuildImportsWhatTheBuildFileLists) {
  tavro::TImportConfig config;
  config.AddObject(tavro::okForm, "frmOrders");
  config.AddObject(tavro::okModule, "basMath");
  ASSERT_TRUE(config.SaveBuildFile());
  const tavro::TImExportOutcome outcome = tavro::ShowImExportDialog(tavro::imCreate, true);
  EXPECT_TRUE(outcome.Accepted);
  EXPECT_EQ(outcome.ProcessedCount, 2);
  EXPECT_TRUE(tavro::ObjectExists(tavro::okForm, "frmOrders"));
  EXPECT_TRUE(tavro::ObjectExists(tavro::okModule, "basMath"));
  EXPECT_EQ(ObjectsInDatabase(), 2);
}

// Without a usable build file an unattended build takes every object.
TEST_F(ProjectFolderTest, AnUnattendedBuildWithoutAUsableBuildFileImportsEverything) {
  // The first pass has no build file and the second writes a broken one. Each pass first deletes
  // whatever the previous pass imported, so the count of 5 is reached afresh each time.
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged build file" : "no build file");
    // The XML elements are never closed, which makes the file unreadable as a build file.
    if (damaged) testsupport::WriteBytes(tavro::CurrentBuildFile(), "<TAVRO><Imports>");
    for (const auto& [kind, name] : kObjects) {
      if (tavro::ObjectExists(kind, name)) {
        ASSERT_TRUE(tavro::DeleteObject(kind, name));
      }
    }
    const tavro::TImExportOutcome outcome = tavro::ShowImExportDialog(tavro::imCreate, true);
    EXPECT_TRUE(outcome.Accepted);
    EXPECT_EQ(outcome.FailedObjectCount, 0);
    EXPECT_EQ(ObjectsInDatabase(), 5);
  }
}

// Each Key call sends Ctrl plus the letter. Ctrl+S saves the checked rows as the build file,
// Ctrl+W reloads it and Ctrl+X deletes it.
TEST_F(ProjectFolderTest, TheSelectionIsSavedLoadedAndDeletedByItsKeys) {
  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmMain"));
  ASSERT_TRUE(driver.ClickRow(tavro::okModule, "basTools"));
  env_.Ui().ExpectMessage(DialogResult::Ok, "has been saved");
  driver.Key(Qt::Key_S);
  ASSERT_TRUE(fs::exists(tavro::CurrentBuildFile()));
  tavro::TImportConfig saved;
  ASSERT_TRUE(saved.LoadBuildFile());
  EXPECT_TRUE(saved.ContainsObject(tavro::okForm, "frmMain"));
  EXPECT_FALSE(saved.ContainsObject(tavro::okForm, "frmOrders"));

  // Ctrl+U and the extra click on frmOrders change the selection, so the reload by Ctrl+W can be
  // seen restoring exactly frmMain and basTools.
  driver.Key(Qt::Key_U);
  ASSERT_TRUE(driver.ClickRow(tavro::okForm, "frmOrders"));
  env_.Ui().ExpectMessage(DialogResult::Yes, "Load saved import configuration?");
  driver.Key(Qt::Key_W);
  EXPECT_EQ(driver.Checked(tavro::okForm), std::vector<std::string>{"frmMain"});
  EXPECT_EQ(driver.Checked(tavro::okModule), std::vector<std::string>{"basTools"});

  env_.Ui().ExpectMessage(DialogResult::Yes, "Should the saved import configuration be deleted?");
  driver.Key(Qt::Key_X);
  EXPECT_FALSE(fs::exists(tavro::CurrentBuildFile()));
  // With the file already deleted, a second Ctrl+X only reports that no configuration is saved.
  env_.Ui().ExpectMessage(DialogResult::Ok, "There is no import configuration saved!");
  driver.Key(Qt::Key_X);
}

// The build file exists before the dialog opens, so the Yes answer applies it at once: only
// basMath is checked, no form is, and OK is enabled.
TEST_F(ProjectFolderTest, AFoundBuildFileIsOfferedWhenTheDialogOpens) {
  tavro::TImportConfig config;
  config.AddObject(tavro::okModule, "basMath");
  ASSERT_TRUE(config.SaveBuildFile());
  env_.Ui().ExpectMessage(DialogResult::Yes, "A saved import configuration file was found.");
  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_EQ(driver.Checked(tavro::okModule), std::vector<std::string>{"basMath"});
  EXPECT_TRUE(driver.Checked(tavro::okForm).empty());
  EXPECT_TRUE(driver.Button("btnOK")->isEnabled());
}

}  // namespace
}  // namespace dialogtest

namespace dialogtest {
namespace {

// Import from a folder with an additional folder, a disabled kind and all kinds on one page:
// external rows are grey italics, the disabled kind has no page, the first page says "Objects".
TEST_F(ProjectFolderTest, ExternalRowsDisabledKindsAndAllInOne) {
  // Moving basMath into "shared", which is listed as an additional folder, makes it the one row
  // that comes from outside the project folder.
  fs::create_directories(env_.Project() / "shared");
  fs::rename(env_.Project() / "M_basMath.def", env_.Project() / "shared" / "M_basMath.def");
  env_.Settings().AdditionalFolders = {"shared"};
  // Clears the form kind's bit, so the forms page is hidden instead of shown.
  env_.Settings().SetValidObjects(0x0027 & ~(1 << tavro::okForm));
  env_.Settings().AllInOne = true;
  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  Screenshot(dialog, "import-allinone");
  EXPECT_FALSE(driver.Pages()->isTabVisible(tavro::okForm));
  EXPECT_EQ(driver.Pages()->tabText(tavro::okTable).toStdString(), "Objects");
  std::vector<std::string> names = driver.Names(tavro::okTable);
  std::sort(names.begin(), names.end());
  // The names are sorted first because only the content of the all-in-one page is checked here,
  // not its order.
  EXPECT_EQ(names, (std::vector<std::string>{"Customers", "basMath", "basTools"}));
  QAbstractItemModel* model = driver.Grid(tavro::okTable)->model();
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    // For each row, italics and the (128,128,128) text colour must both be present for basMath and
    // absent for every other row.
    const bool external = index.data().toString() == "basMath";
    EXPECT_EQ(index.data(Qt::FontRole).value<QFont>().italic(), external) << row;
    EXPECT_EQ(index.data(Qt::ForegroundRole).value<QBrush>().color() == QColor(128, 128, 128),
              external)
        << row;
  }
  // After Ctrl+A and OK, basMath is imported and records its file in the shared folder as its
  // external source.
  driver.Key(Qt::Key_A);
  driver.ClickOK();
  EXPECT_EQ(dialog.FailedObjectCount(), 0);
  EXPECT_TRUE(tavro::ObjectExists(tavro::okModule, "basMath"));
  EXPECT_EQ(tavro::ExternalFileOf(tavro::okModule, "basMath"),
            (env_.Project() / "shared" / "M_basMath.def").string());
}

}  // namespace
}  // namespace dialogtest
