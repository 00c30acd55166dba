/*
 * Tests a file-based registry of window titles. Each WindowAnnouncement writes a '.window' file
 * holding its process id and title into the folder named by an environment variable, and
 * ListAnnouncedWindows reads these files back. CloseWindowByTitle asks a matching window to close
 * by writing a '.close' file beside its announcement, and waits until the announcement is gone or
 * the timeout passes. Announcements of ended processes are dropped, windows listed before a wait
 * began are left alone, and the last test closes a confirmation shown by a separate program.
 */
#include "platform/window/WindowTitles.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::AnnouncedWindow;
using platform::CloseWindowByTitle;
using platform::ListAnnouncedWindows;
using platform::WindowAnnouncement;

namespace {

// Every test announces into its own folder.
class WindowTitles : public testing::Test {
 protected:
  // Set before the test body, so every announcement and lookup in it uses this folder.
  void SetUp() override { setenv("TAVRO_WINDOW_DIR", folder_.path().c_str(), 1); }
  void TearDown() override { unsetenv("TAVRO_WINDOW_DIR"); }

  // Sorted because the order of the listing is not part of what the tests check.
  static std::vector<std::string> Titles() {
    std::vector<std::string> titles;
    for (const AnnouncedWindow& window : ListAnnouncedWindows()) titles.push_back(window.title);
    std::sort(titles.begin(), titles.end());
    return titles;
  }

  // A process id that belonged to a process which has ended.
  static pid_t EndedProcessId() {
    // Forks a child that exits at once and reaps it, so the returned id belongs to no running
    // process unless the system reuses it.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
  }

  testsupport::TempDir folder_;
};

TEST_F(WindowTitles, AnnouncementLivesAsLongAsItsObject) {
  // Titles with backslashes, quotes, spaces and non-ASCII letters must come back unchanged.
  auto first = std::make_unique<WindowAnnouncement>("TortoiseSVN", [] {});
  {
    const WindowAnnouncement second("Commit - C:\\a b \"c\" ä", [] {});
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Commit - C:\\a b \"c\" ä", "TortoiseSVN"}));
  }
  EXPECT_EQ(Titles(), std::vector<std::string>{"TortoiseSVN"});
  first->SetTitle("Renamed");
  EXPECT_EQ(Titles(), std::vector<std::string>{"Renamed"});
  first.reset();
  EXPECT_TRUE(Titles().empty());
  // Destroying the last announcement leaves no file behind.
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(WindowTitles, ClosesOnlyTheWindowWithExactlyThatTitle) {
  std::unique_ptr<WindowAnnouncement> target;
  // The close callback destroys the announcement; once it is gone, CloseWindowByTitle returns
  // true.
  target = std::make_unique<WindowAnnouncement>("TortoiseSVN", [&] { target.reset(); });
  bool otherAsked = false;
  const WindowAnnouncement longer("TortoiseSVN - Log", [&] { otherAsked = true; });
  const WindowAnnouncement lower("tortoisesvn", [&] { otherAsked = true; });

  // Matching is exact and case-sensitive: neither the longer title nor the lower-case one is asked
  // to close.
  EXPECT_TRUE(CloseWindowByTitle("TortoiseSVN", 5s));
  EXPECT_EQ(target, nullptr);
  EXPECT_FALSE(otherAsked);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"TortoiseSVN - Log", "tortoisesvn"}));
}

// A window of the same title that was open before the wait began neither ends the wait nor
// is asked to close; the one that appears later is closed.
TEST_F(WindowTitles, WindowsOpenBeforeAreLeftAlone) {
  int olderAsked = 0;
  const WindowAnnouncement older("TortoiseSVN", [&] { ++olderAsked; });
  // A snapshot of the windows open now; passed to CloseWindowByTitle, it excludes them from the
  // wait.
  const std::vector<AnnouncedWindow> before = ListAnnouncedWindows();
  ASSERT_EQ(before.size(), 1u);

  // With only the older window present, the wait times out and no close request is written for it.
  EXPECT_FALSE(CloseWindowByTitle("TortoiseSVN", 300ms, before));
  EXPECT_FALSE(fs::exists(fs::path(before.front().file).replace_extension(".close")));

  std::unique_ptr<WindowAnnouncement> newer;
  // The newer window appears 100 ms into the wait; the timer fires because CloseWindowByTitle
  // keeps events running while it waits.
  QTimer::singleShot(100ms, [&] {
    newer = std::make_unique<WindowAnnouncement>("TortoiseSVN", [&] { newer.reset(); });
  });
  EXPECT_TRUE(CloseWindowByTitle("TortoiseSVN", 5s, before));
  EXPECT_EQ(newer, nullptr);
  // Delivers events still pending, so a stray request to the older window would be handled before
  // it is counted.
  QCoreApplication::processEvents();
  EXPECT_EQ(olderAsked, 0);
  EXPECT_EQ(Titles(), std::vector<std::string>{"TortoiseSVN"});

  // Without the list the older window is the one asked.
  EXPECT_FALSE(CloseWindowByTitle("TortoiseSVN", 300ms));
  // The older window was asked once but does not close, so the call still times out.
  EXPECT_EQ(olderAsked, 1);
}

TEST_F(WindowTitles, WidgetIsAnnouncedWhileVisibleAndClosedByItsTitle) {
  QWidget window;
  window.setWindowTitle("Probe");
  // Announcing a widget ties its announcement to its visibility and title; nothing is written
  // while it is hidden.
  platform::AnnounceWindow(&window);
  platform::AnnounceWindow(&window);  // a second call changes nothing
  EXPECT_TRUE(Titles().empty());

  window.show();
  EXPECT_EQ(Titles(), std::vector<std::string>{"Probe"});
  window.setWindowTitle("TortoiseSVN");
  EXPECT_EQ(Titles(), std::vector<std::string>{"TortoiseSVN"});
  window.hide();
  EXPECT_TRUE(Titles().empty());

  window.show();
  // A close request hides the widget and removes its announcement.
  EXPECT_TRUE(CloseWindowByTitle("TortoiseSVN", 5s));
  EXPECT_FALSE(window.isVisible());
  EXPECT_TRUE(Titles().empty());
}

TEST_F(WindowTitles, GivesUpAfterTheTimeoutWhenNoWindowAppears) {
  const WindowAnnouncement other("Something else", [] {});
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(CloseWindowByTitle("TortoiseSVN", 400ms));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  // The wait lasts at least the full timeout and does not overshoot by much.
  EXPECT_GE(elapsed, 400ms);
  EXPECT_LT(elapsed, 2s);
}

TEST_F(WindowTitles, AnnouncementsOfEndedProcessesAreIgnoredAndRemoved) {
  const fs::path stale = folder_ / "stale.window";
  testsupport::WriteBytes(stale, std::to_string(EndedProcessId()) + "\nTortoiseSVN");
  // A file whose first line is not a process id is not listed either.
  testsupport::WriteBytes(folder_ / "garbage.window", "not a process id\nTortoiseSVN");

  EXPECT_TRUE(Titles().empty());
  // Listing removes the announcement of a process that has ended.
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_FALSE(CloseWindowByTitle("TortoiseSVN", 200ms));
}

TEST_F(WindowTitles, UnansweredCloseRequestIsWithdrawnAtTheTimeout) {
  // Announced by a running process (this one) that never looks at its requests.
  testsupport::WriteBytes(folder_ / "deaf.window", std::to_string(getpid()) + "\nTortoiseSVN");
  // The process is alive but never answers, so the wait times out.
  EXPECT_FALSE(CloseWindowByTitle("TortoiseSVN", 300ms));
  // The close request is deleted again at the timeout, while the announcement stays.
  EXPECT_FALSE(fs::exists(folder_ / "deaf.close"));
  EXPECT_EQ(Titles(), std::vector<std::string>{"TortoiseSVN"});
}

// The confirmation after creating a repository, shown by TortoiseProc as a real window
// (offscreen) or, without windows, only announced: closed by its title from this process.
class RepositoryConfirmation : public WindowTitles, public testing::WithParamInterface<bool> {};

// Runs the separately built program with its repository-creation command; the confirmation it
// shows must be closed from here within 10 s.
TEST_P(RepositoryConfirmation, IsClosedByItsTitleFromAnotherProcess) {
  const bool headless = GetParam();
  const QString program = TAVRO_BINARY_DIR "/standins/tortoiseproc/TortoiseProc";
  // Skipped rather than failed when the program is not built.
  if (!QFile::exists(program)) GTEST_SKIP() << "TortoiseProc is not built";
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.remove("TORTOISEPROC_ANSWERS");
  environment.insert("TORTOISEPROC_HEADLESS", headless ? "1" : "0");
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("TORTOISEPROC_LOG", QString::fromStdString((folder_ / "run.log").string()));
  environment.insert("TORTOISEPROC_CONFIRMTIMEOUT", "60000");
  process.setProcessEnvironment(environment);
  // The repository path has a space and a non-ASCII letter, and is passed with a trailing slash.
  const fs::path repository = folder_ / "repo ä";
  process.start(program, {"/command:repocreate", "/notempfile", "/closeonend:1",
                          QString::fromStdString("/path:" + repository.string() + "/")});
  ASSERT_TRUE(process.waitForStarted());

  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(CloseWindowByTitle("TortoiseSVN", 10s));
  ASSERT_TRUE(process.waitForFinished(10000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  // The 'db' folder shows that the repository was actually created.
  EXPECT_TRUE(fs::is_directory(repository / "db"));
  if (headless) {
    // Without a window, this log line is the evidence that the announcement was closed by request.
    EXPECT_NE(testsupport::ReadBytes(folder_ / "run.log").find("TortoiseSVN: closed by request"),
              std::string::npos);
  }
  EXPECT_TRUE(Titles().empty());
}

// Instantiates the suite twice, naming each run after its parameter.
INSTANTIATE_TEST_SUITE_P(HeadlessAndWindowed, RepositoryConfirmation, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Headless" : "Windowed";
                         });

}  // namespace
