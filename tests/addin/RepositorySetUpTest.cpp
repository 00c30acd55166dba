// Commands of the add-in in the host that open its windows, worked as a user works them:
// "Add database" makes the repository and the working copy, the export dialog writes every object
// into it, "Commit" makes the first revision; the wizard command opens the wizard; the settings
// dialog's update button starts the updater beside the add-in and closes the host.
#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "AddinFixture.h"
#include "addin/SampleDatabase.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"
#include "support/ModalWindow.h"
#include "support/Screenshot.h"
#include "update/LoopbackHttpServer.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

using testsupport::ModalWindow;

// Screenshots of this file are filed under "addin".
void Screenshot(QWidget& window, const std::string& name) {
  testsupport::Screenshot(window, "addin", name);
}

// Finds a push button by its object name and clicks it with the left mouse button as a user would.
// A missing button fails the check and skips the click.
void Click(QWidget& window, const char* button) {
  auto* found = window.findChild<QPushButton*>(button);
  ASSERT_NE(found, nullptr) << button;
  QTest::mouseClick(found, Qt::LeftButton);
}

// The paths below `folder` of its files, without Subversion's administrative folder.
std::set<std::string> FilesBelow(const fs::path& folder) {
  // Relative paths with forward slashes (generic_string), sorted and unique in a set, so the
  // result compares directly with paths read from svnlook.
  std::set<std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator();
       ++it) {
    if (it->path().filename() == ".svn") {
      // Skips the contents of .svn. The folder itself is not a regular file, so it never enters
      // the set.
      it.disable_recursion_pending();
    } else if (it->is_regular_file()) {
      files.insert(fs::relative(it->path(), folder).generic_string());
    }
  }
  return files;
}

class RepositorySetUpTest : public ConnectedAddinTest {
 protected:
  // Every test here registers TortoiseProc and writes a configuration with logging and data export
  // on.
  void SetUp() override {
    ConnectedAddinTest::SetUp();
    RegisterTortoiseProc();
    WriteConfiguration({{"Logging", "True"},
                        {"ExportData", "True"},
                        {"ValidObjects", "65535"},
                        {"Language", "2000"}});
  }
};

TEST_F(RepositorySetUpTest, AddDatabaseThenExportAndCommitMakeACleanFirstRevision) {
  // These variables hold for the test's duration and steer the registered TortoiseProc. The
  // message returns below through svnlook log.
  const testsupport::EnvGuard revision("TORTOISEPROC_REVISION", "HEAD");
  const testsupport::EnvGuard files("TORTOISEPROC_FILES", "all");
  const testsupport::EnvGuard message("TORTOISEPROC_MESSAGE", "Erste Fassung");
  StartHost(11);
  // The project path contains a space, a UTF-8 encoded Ü and an @. This is why the status call
  // appends "@": a trailing @ keeps Subversion from reading the path's @ as a peg revision.
  const fs::path project = Temp() / "Quellen mit \xC3\x9C @ 1";
  OpenDatabaseWithProject("Kunden.mdb", project);
  // Every table's data is exported too.
  testsupport::WriteBytes(Temp() / "Kunden.tavro", project.string() + "\r\n\r\n*\r\n");
  FillSampleDatabase(*App(), Temp());
  const fs::path repository = Temp() / "appdata" / "TAVRO" / "Repositories" / "Kunden";

  // The script must be in place before the click, because the message box appears while the
  // command runs.
  UiScript({"message Ok was successfully set under version-control"});
  RibbonClick("TAVROAddDatabase");
  ASSERT_TRUE(fs::exists(repository / "db")) << TortoiseLogText() << UiLog();
  ASSERT_TRUE(fs::exists(project / ".svn")) << TortoiseLogText() << UiLog();
  // Setting up only creates the repository and the working copy; exporting is left to the next
  // command.
  EXPECT_TRUE(FilesBelow(project).empty()) << "the set-up exports nothing";

  // The export dialog: every object chosen (Ctrl+A), then OK.
  UiScript({"message Ok Export finished successfully!"});
  // Registered before the click that opens the modal dialog. The callback works the dialog, and
  // Worked reports whether it ran.
  ModalWindow exportDialog("TDlgImExport", [](QWidget& dialog) {
    QTest::keyClick(&dialog, Qt::Key_A, Qt::ControlModifier);
    Screenshot(dialog, "add-database-export");
    Click(dialog, "btnOK");
  });
  RibbonClick("TAVROButtonExport");
  ASSERT_TRUE(exportDialog.Worked());
  const std::set<std::string> exported = FilesBelow(project);
  // The sample database yields at least nine exported files.
  EXPECT_GE(exported.size(), 9u) << testing::PrintToString(exported);

  RibbonClick("TAVROButtonSVNCommit");
  // One run each for the repository, the checkout and the commit, in that order.
  WaitForTortoiseRuns(3);  // repository, checkout, commit

  // One revision holding every exported file, and nothing left to commit.
  const auto look = [&](const std::string& what) {
    // svnlook reads the repository directly, independent of the add-in and of the working copy.
    return testsupport::RunCaptured("svnlook", {what, repository.string()}, Temp()).out;
  };
  EXPECT_EQ(look("youngest"), "1\n") << TortoiseLogText();
  EXPECT_EQ(look("log"), "Erste Fassung\n");
  std::set<std::string> committed;
  std::istringstream changed(look("changed"));
  for (std::string line; std::getline(changed, line);) {
    // Each changed line is "A   " followed by a path, so substr(4) gives the path. Lines ending in
    // "/" are folders and are left out of the comparison.
    EXPECT_EQ(line.substr(0, 4), "A   ") << line;
    if (line.back() != '/') committed.insert(line.substr(4));
  }
  EXPECT_EQ(committed, exported);
  // An empty status output means that every exported file was committed and nothing is modified or
  // unversioned.
  EXPECT_EQ(Svn({"status", project.string() + "@"}), "") << "a clean working copy";
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

TEST_F(RepositorySetUpTest, TheWizardCommandOpensTheWizardAndCancellingChangesNothing) {
  StartHost(12);
  const fs::path project = Temp() / "project";
  OpenDatabaseWithProject("Kunden.accdb", project);
  ModalWindow wizard("TDlgWizard", [](QWidget& window) {
    EXPECT_EQ(window.windowTitle().toStdString(), "Repository-Wizard...");
    Screenshot(window, "wizard-from-ribbon");
    Click(window, "btnCancel");
  });
  RibbonClick("TAVROButtonWizard");
  EXPECT_TRUE(wizard.Worked());
  EXPECT_FALSE(fs::exists(Temp() / "appdata" / "TAVRO" / "Repositories"));
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

// The add-in installed in a folder of its own with the updater beside it (a program that
// records its arguments), and an update server that offers a newer version.
TEST_F(RepositorySetUpTest, TheUpdateButtonStartsTheUpdaterWithTheHostsProcessAndClosesTheHost) {
  const fs::path installation = Temp() / "install";
  fs::create_directories(installation);
  // The module is copied into its own folder so that the updater can sit beside it.
  fs::copy_file(ModuleFile(), installation / "tavro_svn.so");
  const fs::path recorded = Temp() / "updater-arguments.txt";
  // The updater is a shell script that writes its arguments into a file. owner_all makes it
  // executable.
  testsupport::WriteBytes(installation / "tavro_updater",
                          "#!/bin/sh\necho \"$@\" > '" + recorded.string() + "'\n");
  fs::permissions(installation / "tavro_updater", fs::perms::owner_all);
  // Registers the copied module, so the host loads the add-in from the installation folder.
  ASSERT_EQ(testsupport::RunCaptured(Regsvr32Program(), {(installation / "tavro_svn.so").string()},
                                     Temp())
                .exitCode,
            0);
  testsupport::LoopbackHttpServer server;
  // The server offers a version document with one file, so the settings dialog offers an update.
  server.Set("/version.xml",
             {200, "<tavro current=\"99.0.0.1\"><updates><file url=\"" +
                       server.Url("/files/tavro_svn.so") + "\" size=\"10\"/></updates></tavro>"});
  // Points the add-in's version check at the loopback server.
  const testsupport::EnvGuard updateUrl("TAVRO_UPDATE_URL", server.BaseUrl());
  WriteConfiguration({{"VersionCheck", "True"}, {"Language", "2000"}});
  StartHost(11);
  OpenDatabaseWithProject("Kunden.mdb", Temp() / "project");

  // Answers Yes to the question whether the host must be terminated.
  UiScript({"message Yes Access must be terminated"});
  ModalWindow settings("TDlgSettings", [](QWidget& dialog) {
    auto* tabs = dialog.findChild<QTabWidget*>("pcOptionPages");
    ASSERT_NE(tabs, nullptr);
    QTabBar* bar = tabs->tabBar();
    // Clicks the centre of the information page's tab, so the page change goes through the tab
    // bar.
    const int page = tabs->indexOf(dialog.findChild<QWidget*>("tsInformation"));
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
    Screenshot(dialog, "settings-update-offered");
    Click(dialog, "btnUpdate");
  });
  RibbonClick("TAVROButtonSettings");
  ASSERT_TRUE(settings.Worked());

  // The updater runs as a separate process. The loop polls for its output for up to 250 × 20 ms =
  // 5 s.
  for (int i = 0; i < 250 && !fs::exists(recorded); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(recorded)) << UiLog();
  // The updater must receive exactly the test process's id, which is the host's process here; echo
  // adds the newline.
  EXPECT_EQ(testsupport::ReadBytes(recorded), std::to_string(::getpid()) + "\n");
  EXPECT_TRUE(App()->QuitRequested());
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

}  // namespace
}  // namespace addintest
