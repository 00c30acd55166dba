// The runner driving the TortoiseSVN stand-in (headless) on real file:// repositories:
// checkout, add and commit, the single-file commands that wait, the quiet repository creation.
#include <gtest/gtest.h>
#include <QTimer>

#include <chrono>
#include <thread>
#include <vector>

#include "VcsFixture.h"
#include "platform/window/WindowTitles.h"
#include "support/TempDir.h"
#include "vcs/uSvnWizard.h"

namespace fs = std::filesystem;
using namespace tavro;
using vcstest::Svn;
using vcstest::SvnItem;
using vcstest::VcsTest;
using Clock = std::chrono::steady_clock;

namespace {

class TortoiseRunner : public VcsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(vcstest::TortoiseProcProgram()))
        << vcstest::TortoiseProcProgram() << " is built with the target TortoiseProc";
    RegisterTortoiseProc(vcstest::TortoiseProcProgram().string());
    runner_ = std::make_unique<TTortoiseSVN>();
    ASSERT_EQ(runner_->ProcPath, vcstest::TortoiseProcProgram().string());
    // The checkout dialog asks for the revision too (the runner's checkout passes /rev).
    Answer("REVISION", "HEAD");
  }

  // A working copy holding a.txt and b.txt at revision 1, checked out by svn itself.
  fs::path CommittedWorkingCopy(const std::string& name) {
    // Prepared with svn rather than the runner, so runner tests start from a known revision 1.
    const fs::path wc = CheckOutWithSvn(repositoryUrl_, Temp() / name);
    testsupport::WriteBytes(wc / "a.txt", "one\n");
    testsupport::WriteBytes(wc / "b.txt", "bee\n");
    Svn({"add", (wc / "a.txt").string(), (wc / "b.txt").string()});
    Svn({"commit", "-m", "first", wc.string()});
    return wc;
  }

  std::unique_ptr<TTortoiseSVN> runner_;
};

TEST_F(TortoiseRunner, CheckoutThenAddAndCommitGiveRevisionOne) {
  const fs::path wc = Temp() / "wc";
  // The checkout passes true as its last argument and runs to its end; that is one finished run.
  ASSERT_TRUE(runner_->Checkout(wc.string() + "/", repositoryUrl_, true)) << TortoiseLogText();
  EXPECT_TRUE(fs::is_regular_file(wc / ".svn" / "entries"));
  EXPECT_TRUE(runner_->IsWorkingCopy(wc.string()));

  testsupport::WriteBytes(wc / "a.txt", "one\n");
  testsupport::WriteBytes(wc / "b.txt", "two\n");
  runner_->Path = wc.string() + "/";
  // tcAdd returns before TortoiseProc ends. Waiting for 2 runs in total (the checkout and the add)
  // is what makes the status check reliable.
  runner_->RunTortoiseCommand(tcAdd);  // does not wait
  WaitForTortoiseRuns(2);
  EXPECT_EQ(Svn({"status", wc.string()}),
            "A       " + (wc / "a.txt").string() + "\nA       " + (wc / "b.txt").string() + "\n");

  Answer("MESSAGE", "first objects");
  runner_->RunTortoiseCommand(tcCommit);
  // The commit is the third run in the log.
  WaitForTortoiseRuns(3);
  TTortoiseEntry entry;
  ASSERT_TRUE(runner_->GetEntry(entry));
  EXPECT_EQ(entry.revision, 1);
  EXPECT_EQ(entry.url, repositoryUrl_);
  EXPECT_FALSE(entry.modified);
  // The quiet log prints a line starting "r1 |" only once revision 1 exists.
  EXPECT_EQ(Svn({"log", "-q", "-r", "1", repositoryUrl_}).find("r1 |") != std::string::npos, true);
}

TEST_F(TortoiseRunner, CheckoutWithoutUrlLetsTortoiseSvnAsk) {
  Answer("URL", repositoryUrl_);
  const fs::path wc = Temp() / "asked";
  EXPECT_TRUE(runner_->Checkout(wc.string(), "", false)) << TortoiseLogText();
  EXPECT_NE(TortoiseLogText().find("URL to check out into"), std::string::npos);
  EXPECT_EQ(SvnItem("url", wc), repositoryUrl_);
}

TEST_F(TortoiseRunner, CheckoutThatFailsGivesFalse) {
  // Appending "-missing" to the URL names no repository, so the checkout fails, returns false and
  // leaves a warning in the add-in log.
  EXPECT_FALSE(runner_->Checkout((Temp() / "wc").string(), repositoryUrl_ + "-missing", true));
  EXPECT_NE(AddinLogText().find("[WRN] TortoiseSVN ended with exit code"), std::string::npos)
      << AddinLogText();
}

// Another working copy commits revision 2, changing a.txt. Because single-file commands wait, each
// result is checked right after its call with no WaitForTortoiseRuns.
TEST_F(TortoiseRunner, SingleFileCommandsAreDoneWhenTheCallReturns) {
  const fs::path wc = CommittedWorkingCopy("wc");
  const fs::path other = CheckOutWithSvn(repositoryUrl_, Temp() / "other");
  testsupport::WriteBytes(other / "a.txt", "changed elsewhere\n");
  Svn({"commit", "-m", "second", other.string()});

  runner_->SinglePath = (wc / "a.txt").string();
  bool eventsFlowed = false;
  // A zero-delay timer fires only if events are processed, so eventsFlowed shows that the runner's
  // wait kept the event loop going.
  QTimer::singleShot(0, [&] { eventsFlowed = true; });
  runner_->RunTortoiseCommand(tcUpdateFile);
  EXPECT_EQ(testsupport::ReadBytes(wc / "a.txt"), "changed elsewhere\n");
  EXPECT_TRUE(eventsFlowed) << "the host's events are processed while the runner waits";

  Answer("NEWNAME", "c.txt");
  runner_->SinglePath = (wc / "b.txt").string();
  runner_->RunTortoiseCommand(tcRenameFile);
  EXPECT_FALSE(fs::exists(wc / "b.txt"));
  EXPECT_EQ(testsupport::ReadBytes(wc / "c.txt"), "bee\n");

  runner_->SinglePath = (wc / "a.txt").string();
  runner_->RunTortoiseCommand(tcRemoveFile);
  EXPECT_FALSE(fs::exists(wc / "a.txt"));
  // The rename appears as b.txt deleted and c.txt added with history ("A  +"); the removal appears
  // as a.txt deleted.
  const std::string status = Svn({"status", wc.string()});
  for (const std::string& line :
       {"D       " + (wc / "a.txt").string() + "\n", "D       " + (wc / "b.txt").string() + "\n",
        "A  +    " + (wc / "c.txt").string() + "\n"}) {
    EXPECT_NE(status.find(line), std::string::npos) << line << "missing in\n" << status;
  }
  EXPECT_EQ(FinishedTortoiseRuns(), 3) << "each call waited for its run";
}

// Blanks, quotes and non-ASCII letters appear in the folder, the file name and the commit message,
// testing quoting end to end.
TEST_F(TortoiseRunner, PathsWithBlanksQuotesAndLettersBeyondAscii) {
  const fs::path wc = Temp() / "Mes \"Projets\" été" / "Daten Ü";
  fs::create_directories(wc.parent_path());
  ASSERT_TRUE(runner_->Checkout(wc.string() + "/", repositoryUrl_, true)) << TortoiseLogText();

  const fs::path file = wc / "Formular \"Haupt\" – Größe.txt";
  testsupport::WriteBytes(file, "x\n");
  Answer("MESSAGE", "Erste Fassung: \"Größe\"");
  runner_->SinglePath = file.string();
  runner_->RunTortoiseCommand(tcCommitFile);

  TTortoiseEntry entry;
  ASSERT_TRUE(runner_->GetEntry(entry, wc.string())) << TortoiseLogText();
  EXPECT_EQ(entry.revision, 1) << TortoiseLogText();
  EXPECT_EQ(SvnItem("revision", file), "1");
  EXPECT_NE(Svn({"log", repositoryUrl_}).find("Erste Fassung: \"Größe\""), std::string::npos);
}

TEST_F(TortoiseRunner, QuietRepositoryCreationClosesTheConfirmation) {
  // Left alone, the stand-in's confirmation would stay a minute.
  Answer("CONFIRMTIMEOUT", "60000");
  const fs::path folder = Temp() / "new repos" / "Dépôt \"1\"";
  fs::create_directories(folder);
  const auto started = Clock::now();
  EXPECT_TRUE(runner_->CreateRepositoryQuiet(folder.string() + "/")) << TortoiseLogText();
  // Returning within 10 s and ending within 30 s, both well under 60 s, is possible only if the
  // quiet creation closed the confirmation itself.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
  EXPECT_TRUE(fs::is_directory(folder / "db"));
  WaitForTortoiseRuns(1);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(30))
      << "TortoiseProc ended because its confirmation was closed";
  // A youngest revision of 0 means a freshly created, empty repository.
  EXPECT_EQ(vcstest::RunProgram("svnlook", {"youngest", folder.string()}).out, "0\n");
}

TEST_F(TortoiseRunner, RepositoryCreationDoesNotWaitForTheUser) {
  Answer("CONFIRMTIMEOUT", "60000");
  const fs::path folder = Temp() / "repo2";
  const auto started = Clock::now();
  runner_->CreateRepository(folder.string() + "/");
  // Returning within 2 s while the confirmation stays open shows the call does not wait. Zero
  // finished runs confirms TortoiseProc is still running.
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(2));
  // TortoiseProc is still showing its confirmation; closing it ends the run.
  EXPECT_EQ(FinishedTortoiseRuns(), 0);
  EXPECT_TRUE(platform::CloseWindowByTitle("TortoiseSVN", std::chrono::seconds(10)));
  WaitForTortoiseRuns(1);
  EXPECT_TRUE(fs::is_directory(folder / "db"));
}

// A confirmation left open by an earlier CreateRepository is not taken for the quiet one's:
// the quiet creation closes its own and leaves the older one open.
TEST_F(TortoiseRunner, QuietRepositoryCreationClosesItsOwnConfirmationNotAnOlderOne) {
  Answer("CONFIRMTIMEOUT", "60000");
  // The owners of the open "TortoiseSVN" windows.
  const auto confirmations = [] {
    std::vector<pid_t> owners;
    for (const platform::AnnouncedWindow& window : platform::ListAnnouncedWindows()) {
      if (window.title == "TortoiseSVN") owners.push_back(window.pid);
    }
    return owners;
  };
  // Polls every 20 ms, for up to 30 s, until the first creation's confirmation window is
  // announced.
  runner_->CreateRepository((Temp() / "first").string());
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (confirmations().empty()) {
    ASSERT_LT(Clock::now(), deadline) << TortoiseLogText();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const std::vector<pid_t> first = confirmations();
  ASSERT_EQ(first.size(), 1u);

  const fs::path second = Temp() / "second";
  // Afterwards the list of owners must still equal the earlier one. That means the second
  // creation's own window was closed, and the single finished run is the second one.
  EXPECT_TRUE(runner_->CreateRepositoryQuiet(second.string())) << TortoiseLogText();
  EXPECT_TRUE(fs::is_directory(second / "db"));
  WaitForTortoiseRuns(1);
  EXPECT_EQ(confirmations(), first) << "the first confirmation is the one still open";
  EXPECT_EQ(FinishedTortoiseRuns(), 1);

  // Closes the remaining window so the first run also ends and both runs are counted.
  EXPECT_TRUE(platform::CloseWindowByTitle("TortoiseSVN", std::chrono::seconds(10)));
  WaitForTortoiseRuns(2);
}

TEST_F(TortoiseRunner, QuietRepositoryCreationGivesUpWhenNoConfirmationComes) {
  // /bin/true ends at once and never shows a confirmation. The bounds of 9.5 s and 15 s show the
  // quiet creation waits about ten seconds before returning false.
  TTortoiseSVN silent("/bin/true");
  const auto started = Clock::now();
  EXPECT_FALSE(silent.CreateRepositoryQuiet((Temp() / "never").string()));
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(9500));
  EXPECT_LT(waited, std::chrono::seconds(15));
}

}  // namespace
