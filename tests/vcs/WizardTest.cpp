// The repository wizard as a user works it: pages walked with the buttons, fields typed, message
// boxes answered by the scripted user interface and TortoiseSVN's questions by the headless
// stand-in; a local repository and a server repository with a user and password, folders with
// blanks, letters beyond ASCII and "@"; bad input (refused password, a URL that is none, a folder
// that is a working copy of another repository) leaves nothing half-made behind.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>
#include <cstdlib>

#include <filesystem>
#include <memory>
#include <string>

#include "VcsFixture.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/text/TextFile.h"
#include "standins/access/app/Application.h"
#include "support/DesktopOpenRecorder.h"
#include "support/Screenshot.h"
#include "support/ScriptedUiForTests.h"
#include "support/TempDir.h"
#include "vcs/uDlgWizard.h"
#include "vcs/uSvnWizard.h"

namespace fs = std::filesystem;
using platform::DialogResult;
using tavro::TDlgWizard;
using vcstest::SvnItem;
using vcstest::VcsTest;

namespace {

// Drives an open wizard by its widgets.
class WizardDriver {
 public:
  // Showing the wizard and waiting until its window is exposed lets the later mouse clicks and key
  // presses reach a mapped window; a failed wait is only recorded and does not end the test.
  explicit WizardDriver(TDlgWizard& wizard) : wizard_(wizard) {
    wizard_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&wizard_));
  }
  template <class W>
  W* Find(const char* name) const {
    // Searches all descendants of the wizard by object name; when none matches, a failure naming
    // the widget is recorded and null is returned to the caller.
    W* widget = wizard_.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void Click(const char* name) {
    auto* button = Find<QAbstractButton>(name);
    // An ASSERT inside a void helper returns from this helper only, so the test goes on after a
    // hidden or disabled button has been reported.
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << name;
    // The click lands 8 pixels in from the left edge at mid height, which stays inside the button
    // whether it is a push button, a check box or a radio button.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  // Fills a line edit the way a user would: select all, delete, then type key by key so the
  // wizard's change handlers see each edit.
  void Type(const char* name, const fs::path& text) {
    auto* edit = Find<QLineEdit>(name);
    ASSERT_TRUE(edit->isVisible() && edit->isEnabled()) << name;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromStdString(text.string()));
    // Tab moves the focus away, so handlers that run when editing finishes fire; the check after
    // typing the project folder with a trailing "/" depends on this.
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  // Reads a line edit's current text, as the wizard shows it after its own handlers ran.
  std::string Field(const char* name) const { return Find<QLineEdit>(name)->text().toStdString(); }
  // The page shown, 1-based as the wizard counts its steps.
  int Page() const { return Find<QStackedWidget>("pcSteps")->currentIndex() + 1; }
  // Stores a picture of the whole wizard under the "vcs" group with the given name.
  void Screenshot(const std::string& name) { testsupport::Screenshot(wizard_, "vcs", name); }

 private:
  TDlgWizard& wizard_;
};

class WizardTest : public VcsTest {
 protected:
  void SetUp() override {
    // The program that stands for TortoiseProc is registered first, so that every run the wizard
    // starts goes through it and can be counted in the log.
    RegisterTortoiseProc(vcstest::TortoiseProcProgram().string());
    globals_->AccessVersion = 11;
    // Each test gets its own application with no options, and it is made the global one before the
    // wizard is built, because the wizard reads the current database from it.
    app_ = standin::StandinApplication::Create({});
    globals_->Application = app_;
    // Message boxes, file and folder dialogs go to the scripted interface, which answers them from
    // the expectations each test sets before the click that raises them.
    globals_->Ui = ui_;
    globals_->TortoiseSVN = std::make_shared<tavro::TTortoiseSVN>();
    // A fatal failure in SetUp means the test body is not run, so no test drives the wizard
    // without a usable runner.
    ASSERT_TRUE(globals_->TortoiseSVN->IsAvailable());
    Settings().Language = 2000;
    // The settings file is written before each test; the default project folder on page 1 is read
    // from the folder of this configuration file.
    Settings().WriteDefaultConfiguration();
    // The checkout dialog asks for the revision.
    Answer("REVISION", "HEAD");
  }
  void TearDown() override {
    // Some tests never open a database, so it is closed only when one is open.
    if (app_->CurrentFile()) app_->CloseCurrentDatabase();
  }

  tavro::TSettingsManager& Settings() { return *globals_->SettingsManager; }
  testsupport::TestUi& Ui() { return *ui_; }

  // The parent folders are made first, and the path is returned so that a test can open the
  // database and keep its name in one line.
  fs::path OpenDatabase(const fs::path& file) {
    fs::create_directories(file.parent_path());
    app_->NewCurrentDatabase(file.string());
    return file;
  }
  // The first line of a database's settings file: its project folder.
  static std::string ProjectFolderOf(const fs::path& database) {
    // The settings file shares the database's folder and stem and has the extension ".tavro"; an
    // empty string comes back when no lines are read.
    fs::path file = database;
    file.replace_extension(".tavro");
    const auto lines = platform::ReadTextLines(file);
    return lines.empty() ? std::string() : lines.front();
  }
  static std::string RepositoryUuid(const fs::path& repository) {
    // svnlook prints the UUID followed by a line break; the trailing line breaks are removed so
    // the value compares equal to what svn info reports for the working copy.
    std::string uuid = vcstest::RunProgram("svnlook", {"uuid", repository.string()}).out;
    while (!uuid.empty() && uuid.back() == '\n') uuid.pop_back();
    return uuid;
  }

  std::shared_ptr<standin::StandinApplication> app_;
  // Each fixture instance makes its own scripted interface, so expectations and recorded calls
  // never carry over from one test to the next.
  std::shared_ptr<testsupport::TestUi> ui_ = std::make_shared<testsupport::TestUi>();
};

// --- a new local repository -------------------------------------------------------------------

struct FolderCase {
  // Becomes the suffix of the test's name and of its screenshots.
  const char* name;
  const char* folder;  // below the temporary folder: database, project folder and repository
};

class LocalRepositoryWizard : public WizardTest,
                              public ::testing::WithParamInterface<FolderCase> {};

// Walks all four pages with the local repository option. The database, the project folder and a
// repository path with a blank and "@" all lie below the case's folder.
TEST_P(LocalRepositoryWizard, SetsTheOpenDatabaseUnderVersionControl) {
  const fs::path base = Temp() / GetParam().folder;
  const fs::path database = OpenDatabase(base / "orders.mdb");
  const fs::path project = base / "Quellen";
  const fs::path repository = base / "Repos @ 1";
  const std::string shot = std::string("wizard-local-") + GetParam().name;

  TDlgWizard wizard;
  WizardDriver d(wizard);
  EXPECT_EQ(d.Page(), 1);
  // With the open database in use, the name field shows the open database's name and cannot be
  // edited.
  EXPECT_TRUE(d.Find<QAbstractButton>("chkUseCurrentDb")->isChecked());
  EXPECT_FALSE(d.Find<QLineEdit>("edtDatabaseName")->isEnabled());
  EXPECT_EQ(d.Field("edtDatabaseName"), tavro::CurrentDatabaseName());
  // The default project folder is the configuration file's folder, then "Source", then the
  // database's stem, here "orders".
  EXPECT_EQ(fs::path(d.Field("edtProjectDir")),
            Settings().ConfigFile.parent_path() / "Source" / "orders");
  EXPECT_FALSE(d.Find<QAbstractButton>("btnPrevious")->isEnabled());
  EXPECT_EQ(d.Find<QLabel>("pbTop")->text().toStdString(), "Step 1");
  d.Screenshot(shot + "-1");

  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 2);
  // A trailing "/" is typed on purpose; once Tab ends the edit, the field shows the folder without
  // it.
  d.Type("edtProjectDir", project.string() + "/");
  EXPECT_EQ(d.Field("edtProjectDir"), project.string()) << "one trailing separator goes";
  d.Screenshot(shot + "-2");
  // The project folder does not exist yet, so no question about a non-empty folder is raised.
  d.Click("btnNext");  // a folder that does not exist yet: no question
  ASSERT_EQ(d.Page(), 3);
  EXPECT_TRUE(d.Find<QAbstractButton>("rbLocalRepository")->isChecked());
  d.Type("edtRepository", repository);
  d.Screenshot(shot + "-3");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 4);
  // The caption of the next button becomes "&Finish" on the last page.
  EXPECT_EQ(d.Find<QAbstractButton>("btnNext")->text().toStdString(), "&Finish");
  EXPECT_FALSE(d.Find<QWidget>("chkOpenNewDatabase")->isVisible()) << "the open database is used";
  d.Screenshot(shot + "-4");

  // The expected message is set up before the click that raises it; the scripted interface answers
  // it with Ok.
  Ui().ExpectMessage(DialogResult::Ok, "was successfully set under version-control!");
  d.Click("btnNext");
  EXPECT_EQ(wizard.result(), QDialog::Accepted);

  // Success is checked on disk: the project folder holds a working copy of the new repository, at
  // revision 0 because nothing has been committed yet.
  ASSERT_TRUE(fs::exists(project / ".svn")) << TortoiseLogText();
  EXPECT_EQ(SvnItem("repos-uuid", project), RepositoryUuid(repository));
  EXPECT_EQ(SvnItem("revision", project), "0");
  // The settings file and the settings store the project folder with one trailing "/", while the
  // runner's Path has none.
  EXPECT_EQ(ProjectFolderOf(database), project.string() + "/");
  EXPECT_EQ(Settings().ProjectFolder, project.string() + "/");
  EXPECT_EQ(globals_->TortoiseSVN->Path, project.string());
  // (The log is written in the ANSI code page: the folder's letters beyond ASCII differ.)
  EXPECT_NE(AddinLogText().find("orders.mdb' was successfully set under version-control!"),
            std::string::npos)
      << AddinLogText();
}

// The second case's folder holds blanks, escaped bytes beyond ASCII and "@"; each case's name
// becomes the test name's suffix.
INSTANTIATE_TEST_SUITE_P(Folders, LocalRepositoryWizard,
                         ::testing::Values(FolderCase{"plain", "plain"},
                                           FolderCase{"awkward", "Ordner mit \xC3\x9C @ 2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- an existing repository: on a server with a user and password, or a file:// URL -----------

struct ServerCase {
  const char* name;
  const char* url;  // empty: the server's own URL; "file": the file:// URL of a local repository
  const char* password;
  // Whether the wizard's final message reports success or errors, and which state is checked
  // afterwards.
  bool succeeds;
};

class ServerRepositoryWizard : public WizardTest,
                               public ::testing::WithParamInterface<ServerCase> {};

// Each case runs against a fresh svnserve on the fixture's repository. The URL, user and password
// go to TortoiseSVN's questions, and the wizard itself never asks for them.
TEST_P(ServerRepositoryWizard, ChecksOutTheUrlTortoiseSvnAsksForOrLeavesNothingBehind) {
  const ServerCase& param = GetParam();
  vcstest::SvnServer server(repository_);
  ASSERT_TRUE(server.Running()) << "svnserve did not start on port " << server.Port();
  const fs::path database = OpenDatabase(Temp() / "shop" / "shop.mdb");
  const fs::path project = Temp() / "shop" / "Quellen @ \xC3\x9C";
  const std::string url = std::string(param.url) == "file" ? repositoryUrl_
                          : *param.url                     ? std::string(param.url)
                                                           : server.Url();
  // The answers are registered under their question keys before the wizard runs, because the
  // questions come from the TortoiseSVN run started on Finish.
  Answer("URL", url);
  Answer("USERNAME", "anna");
  Answer("PASSWORD", param.password);

  TDlgWizard wizard;
  WizardDriver d(wizard);
  d.Click("btnNext");
  d.Type("edtProjectDir", project);
  d.Click("btnNext");
  // With an external repository the path field is disabled, since the URL is taken from the
  // answers to TortoiseSVN's questions.
  d.Click("rbExternalRepository");
  EXPECT_FALSE(d.Find<QLineEdit>("edtRepository")->isEnabled());
  // Only the passing cases take this screenshot, so the picture shows the page of a successful
  // run.
  if (param.succeeds) d.Screenshot("wizard-server-3");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 4);
  Ui().ExpectMessage(DialogResult::Ok, param.succeeds ? "successfully" : "Because of errors");
  d.Click("btnNext");
  // The dialog closes as accepted even when the checkout fails; the failure shows only in the
  // message and in the state checked below.
  EXPECT_EQ(wizard.result(), QDialog::Accepted);

  if (param.succeeds) {
    EXPECT_EQ(SvnItem("url", project), url) << TortoiseLogText();
    EXPECT_EQ(ProjectFolderOf(database), project.string() + "/");
  } else {
    // The folder the wizard made for the working copy and the settings file are gone again.
    EXPECT_FALSE(fs::exists(project)) << TortoiseLogText();
    // A copy is made because replace_extension changes the path it is called on.
    fs::path settingsFile = database;
    EXPECT_FALSE(fs::exists(settingsFile.replace_extension(".tavro")));
    EXPECT_EQ(Settings().ProjectFolder, "");
    EXPECT_NE(AddinLogText().find("[ERR] Because of errors"), std::string::npos);
  }
  // The word searched for is part of the password in two cases; whether the run passes or fails,
  // no log line may carry it.
  EXPECT_EQ(TortoiseLogText().find("geheim"), std::string::npos) << "no password in the log";
}

// Two cases that check out and two that fail: a refused password and a URL that is no URL.
INSTANTIATE_TEST_SUITE_P(Urls, ServerRepositoryWizard,
                         ::testing::Values(ServerCase{"UserAndPassword", "", "geheim 1", true},
                                           ServerCase{"ExistingFileUrl", "file", "", true},
                                           ServerCase{"RefusedPassword", "", "falsch", false},
                                           ServerCase{"NotAUrl", "kein Server/repo", "geheim 1",
                                                      false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- bad input and the page questions ------------------------------------------------------------

TEST_F(WizardTest, AFolderThatIsAWorkingCopyOfAnotherRepositoryIsRefusedBeforeAnythingChanges) {
  const fs::path database = OpenDatabase(Temp() / "db" / "orders.mdb");
  // The project folder already is a working copy of the fixture's repository before the wizard
  // starts.
  const fs::path project = CheckOutWithSvn(repositoryUrl_, Temp() / "db" / "src");
  const fs::path newRepository = Temp() / "db" / "new repository";

  TDlgWizard wizard;
  WizardDriver d(wizard);
  d.Click("btnNext");
  d.Type("edtProjectDir", project);
  // Both answers are for the Next click on page 2: Yes to the non-empty folder, then Ok to the
  // note about the working copy.
  Ui().ExpectMessage(DialogResult::Yes, "The selected directory is not empty!");
  Ui().ExpectMessage(DialogResult::Ok, "please check the value for the working copy");
  d.Click("btnNext");
  d.Type("edtRepository", newRepository);
  d.Click("btnNext");
  // The refusal comes on Finish, before any repository is created or any TortoiseSVN run is
  // started.
  Ui().ExpectMessage(DialogResult::Ok, "is already a working copy of");
  d.Click("btnNext");
  d.Screenshot("wizard-refused");

  // After the refusal the wizard stays on page 4; no new repository, no settings file and no
  // finished run exist, and the working copy still points to its own repository.
  EXPECT_TRUE(wizard.isVisible()) << "the wizard stays open for another folder";
  EXPECT_EQ(d.Page(), 4);
  EXPECT_FALSE(fs::exists(newRepository));
  fs::path settingsFile = database;
  EXPECT_FALSE(fs::exists(settingsFile.replace_extension(".tavro")));
  EXPECT_EQ(SvnItem("url", project), repositoryUrl_);
  EXPECT_EQ(FinishedTortoiseRuns(), 0);
  // Cancel closes the wizard as rejected.
  d.Click("btnCancel");
  EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST_F(WizardTest, PageQuestionsGuardFullFoldersAndCancelRemovesTheFoldersMadeForBrowsing) {
  OpenDatabase(Temp() / "db" / "orders.mdb");
  const fs::path project = Temp() / "db" / "full";
  // A file in the project folder makes it non-empty, so Next on page 2 raises the question.
  fs::create_directories(project);
  testsupport::WriteBytes(project / "Modul1.bas", "Attribute VB_Name = \"Modul1\"\r\n");
  // A folder with a file and a nested sub-folder, used to check that deletion reaches all depths
  // of its contents.
  const fs::path old = Temp() / "db" / "old";
  fs::create_directories(old / "sub");
  testsupport::WriteBytes(old / "notes.txt", "x");
  testsupport::WriteBytes(old / "sub" / "deeper.txt", "y");
  // A sibling file outside the folder to be emptied shows that deletion stays inside that folder.
  testsupport::WriteBytes(Temp() / "db" / "keep.txt", "outside");
  // Two levels that do not exist yet, so browsing has to create both.
  const fs::path browsed = Temp() / "db" / "new" / "deep";

  TDlgWizard wizard;
  WizardDriver d(wizard);
  d.Click("btnNext");
  d.Type("edtProjectDir", project);
  // No keeps the wizard on page 2; the next answers, Yes and then Ok, let it go on to page 3.
  Ui().ExpectMessage(DialogResult::No, "Should the working copy really be created in");
  d.Click("btnNext");
  EXPECT_EQ(d.Page(), 2) << "No stays on the page";
  Ui().ExpectMessage(DialogResult::Yes, "Should the working copy really be created in");
  Ui().ExpectMessage(DialogResult::Ok, "please check the value for the working copy");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 3);

  // Browsing from a folder that does not exist makes it, so that the browser can show it.
  d.Type("edtRepository", browsed);
  // No folder is chosen in the browser, so the dialog is cancelled after the wizard has created
  // the folder.
  Ui().ExpectFolder(std::nullopt, "Set repository");
  d.Click("btnRepository");
  // The folder exists even though browsing was cancelled, and the field keeps the typed path.
  EXPECT_TRUE(fs::is_directory(browsed));
  EXPECT_EQ(d.Field("edtRepository"), browsed.string()) << "cancelled: the field stays";

  d.Type("edtRepository", old);
  // The question about deleting the repository folder's contents is answered No first, so the
  // wizard stays on page 3 and the contents remain.
  Ui().ExpectMessage(DialogResult::No, "be deleted now?");
  d.Click("btnNext");
  EXPECT_EQ(d.Page(), 3);
  EXPECT_TRUE(fs::exists(old / "notes.txt"));
  Ui().ExpectMessage(DialogResult::Yes, "be deleted now?");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 4);
  // Yes empties the folder but keeps the folder itself, and leaves everything outside it alone.
  EXPECT_TRUE(fs::is_directory(old));
  EXPECT_TRUE(fs::is_empty(old)) << "its own entries, sub-folders included, are gone";
  EXPECT_TRUE(fs::exists(Temp() / "db" / "keep.txt")) << "nothing outside it";

  // Going back from the last page restores the "&Next" caption and the step label.
  d.Click("btnPrevious");
  EXPECT_EQ(d.Page(), 3);
  EXPECT_EQ(d.Find<QAbstractButton>("btnNext")->text().toStdString(), "&Next");
  EXPECT_EQ(d.Find<QLabel>("pbTop")->text().toStdString(), "Step 3");

  // Cancel removes both levels made for browsing, while the folders the user chose stay as they
  // were.
  d.Click("btnCancel");
  EXPECT_EQ(wizard.result(), QDialog::Rejected);
  EXPECT_FALSE(fs::exists(Temp() / "db" / "new")) << "the folders made for browsing are gone";
  EXPECT_TRUE(fs::exists(project / "Modul1.bas"));
  EXPECT_TRUE(fs::exists(old));
}

TEST_F(WizardTest, ANewDatabaseWithoutRepositoryGetsItsSettingsAndThePreviousOneIsOpenedAgain) {
  const fs::path previous = OpenDatabase(Temp() / "db" / "orders.mdb");
  const fs::path created = Temp() / "neu \xC3\xA4" / "Kunden.mdb";
  fs::create_directories(created.parent_path());

  TDlgWizard wizard;
  WizardDriver d(wizard);
  // Clearing the check box enables the name field and the browse button for another database.
  d.Click("chkUseCurrentDb");
  ASSERT_TRUE(d.Find<QLineEdit>("edtDatabaseName")->isEnabled());
  // The save dialog is answered with the new database's path, and the recorded call shows the
  // filter and extension the wizard asked for.
  Ui().ExpectSaveFile(created, "Select Database");
  d.Click("btnDatabaseName");
  EXPECT_EQ(Ui().calls().back().filter, tavro::GetText(601));
  EXPECT_EQ(Ui().calls().back().defaultExtension, "mdb");
  EXPECT_EQ(d.Field("edtDatabaseName"), created.string());
  // Both defaults follow the chosen database: "Source" and "Repository" next to it.
  EXPECT_EQ(fs::path(d.Field("edtProjectDir")), created.parent_path() / "Source");
  EXPECT_EQ(fs::path(d.Field("edtRepository")), created.parent_path() / "Repository");
  // Pages 2 and 3 keep their defaults, except that no repository is chosen.
  d.Click("btnNext");
  d.Click("btnNext");
  d.Click("rbNoRepository");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 4);
  // The check box for opening the new database shows only when a database other than the open one
  // is used; it starts unchecked.
  EXPECT_TRUE(d.Find<QWidget>("chkOpenNewDatabase")->isVisible());
  EXPECT_FALSE(d.Find<QAbstractButton>("chkOpenNewDatabase")->isChecked());
  d.Screenshot("wizard-new-database-4");
  d.Click("btnNext");  // no repository, none made: no result message
  EXPECT_EQ(wizard.result(), QDialog::Accepted);

  // The wizard creates the database, writes its settings file and makes the project folder, makes
  // no repository, and the previous database is current again.
  EXPECT_TRUE(fs::exists(created));
  EXPECT_EQ(ProjectFolderOf(created), (created.parent_path() / "Source").string() + "/");
  EXPECT_TRUE(fs::is_directory(created.parent_path() / "Source"));
  EXPECT_FALSE(fs::exists(created.parent_path() / "Repository"));
  EXPECT_EQ(tavro::CurrentDatabaseName(), previous.string());
}

// A database file the wizard cannot open: one that is no database, one that another program
// holds exclusively.
class UnusableDatabaseWizard : public WizardTest,
                               public ::testing::WithParamInterface<const char*> {};

TEST_P(UnusableDatabaseWizard, IsReportedAndThePreviousDatabaseIsOpenAgain) {
  const std::string problem = GetParam();
  const fs::path previous = OpenDatabase(Temp() / "db" / "orders.mdb");
  const fs::path database = Temp() / "neu" / "Kunden.mdb";
  fs::create_directories(database.parent_path());
  std::shared_ptr<standin::StandinApplication> otherHost;
  // Either a file that is no database, or a real database that a second application creates,
  // closes and then opens again with its second argument true.
  if (problem == "NoDatabase") {
    testsupport::WriteBytes(database, "no database at all");
  } else {
    otherHost = standin::StandinApplication::Create({});
    otherHost->NewCurrentDatabase(database.string());
    otherHost->CloseCurrentDatabase();
    otherHost->OpenCurrentDatabase(database.string(), true);
  }
  // The file's bytes are saved so the end of the test can show the wizard left the file untouched.
  const std::string before = testsupport::ReadBytes(database);

  TDlgWizard wizard;
  WizardDriver d(wizard);
  d.Click("chkUseCurrentDb");
  // Typing a database name and pressing Tab moves the default project folder to the database's own
  // folder.
  d.Type("edtDatabaseName", database);
  EXPECT_EQ(fs::path(d.Field("edtProjectDir")), database.parent_path() / "Source");
  // Three clicks reach page 4 with the defaults of pages 2 and 3.
  d.Click("btnNext");
  d.Click("btnNext");
  d.Click("btnNext");
  ASSERT_EQ(d.Page(), 4);
  // The error message names the database file.
  Ui().ExpectMessage(DialogResult::Ok, database.string());
  d.Click("btnNext");

  // A failed open leaves the previous database current, and no folder, settings file or change to
  // the file remains.
  EXPECT_EQ(tavro::CurrentDatabaseName(), previous.string());
  EXPECT_FALSE(fs::exists(database.parent_path() / "Source"));
  EXPECT_FALSE(fs::exists(database.parent_path() / "Repository"));
  EXPECT_FALSE(fs::exists(Temp() / "neu" / "Kunden.tavro"));
  EXPECT_EQ(testsupport::ReadBytes(database), before) << "the file is left as it was";
  EXPECT_NE(AddinLogText().find("[ERR]"), std::string::npos);
  // The second application lets go of the database only after all checks.
  if (otherHost) otherHost->CloseCurrentDatabase();
}

INSTANTIATE_TEST_SUITE_P(Files, UnusableDatabaseWizard, ::testing::Values("NoDatabase", "Locked"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(WizardTest, F1OpensTheWizardsHelpTopic) {
  // Opening a document goes to the recorder, which keeps the path of what would have been opened.
  const testsupport::DesktopOpenRecorder desktop(Temp());
  OpenDatabase(Temp() / "db" / "orders.mdb");
  TDlgWizard wizard;
  WizardDriver d(wizard);
  // F1 is sent to the dialog itself, not to a child widget.
  QTest::keyClick(&wizard, Qt::Key_F1);
  EXPECT_EQ(fs::path(desktop.WaitForOpened()).filename(), "wizard.html");
  d.Click("btnCancel");
}

// The one-click set-up with both default folders present asks once, naming both; No changes
// nothing.
TEST_F(WizardTest, AddDatabaseAsksOnceAboutExistingFoldersAndNoChangesNothing) {
  OpenDatabase(Temp() / "db" / "orders.mdb");
  // The default folders the one-click set-up would use for the open database; both are created
  // empty to raise the question.
  const tavro::TAddDatabaseFolders folders = tavro::AddDatabaseFolders();
  fs::create_directories(folders.Source);
  fs::create_directories(folders.Repository);
  Ui().ExpectMessage(DialogResult::No, "The folders for repository and source already exist:");
  EXPECT_FALSE(tavro::AddDatabase());
  // Exactly one interface call, and its text names both folders.
  ASSERT_EQ(Ui().calls().size(), 1u);
  EXPECT_NE(Ui().calls()[0].text.find(folders.Source.string()), std::string::npos);
  EXPECT_NE(Ui().calls()[0].text.find(folders.Repository.string()), std::string::npos);
  // Answering No leaves both folders empty and starts no TortoiseSVN run.
  EXPECT_TRUE(fs::is_empty(folders.Source));
  EXPECT_TRUE(fs::is_empty(folders.Repository));
  EXPECT_EQ(FinishedTortoiseRuns(), 0);
}

// A repository that cannot be made ends the one-click set-up there: the user is told, and no
// checkout of the missing repository is tried.
TEST_F(WizardTest, AddDatabaseStopsWhenTheRepositoryCannotBeMade) {
  OpenDatabase(Temp() / "db" / "orders.mdb");
  const fs::path tools = Temp() / "broken-tools";
  fs::create_directories(tools);
  // A script named svnadmin that prints an error and exits with status 1.
  testsupport::WriteBytes(tools / "svnadmin",
                          "#!/bin/sh\necho 'svnadmin: E200030: the disk is full' >&2\nexit 1\n");
  // owner_all sets owner read, write and execute, so the shell can run the script.
  fs::permissions(tools / "svnadmin", fs::perms::owner_all);
  const char* path = std::getenv("PATH");
  // The broken tools come first in PATH; the guard restores PATH at the end of the scope, with a
  // fallback when PATH is unset.
  const testsupport::EnvGuard brokenPath("PATH",
                                         tools.string() + ":" + (path ? path : "/usr/bin:/bin"));
  Ui().ExpectMessage(DialogResult::Ok, "could not be put under version control");
  EXPECT_FALSE(tavro::AddDatabase());
  // The one run that fails, creating the repository, is waited for, and the log must hold no
  // checkout.
  WaitForTortoiseRuns(1);
  EXPECT_EQ(FinishedTortoiseRuns(), 1) << TortoiseLogText();
  EXPECT_EQ(TortoiseLogText().find("checkout"), std::string::npos) << TortoiseLogText();
  EXPECT_NE(AddinLogText().find("[ERR]"), std::string::npos) << AddinLogText();
}

}  // namespace
