// TortoiseProc run as a program, headless, against real file:// repositories.
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program's path is set at compile time by joining the TAVRO_BINARY_DIR macro with the
// literal. SetUp fails each test at once when no file is there.
const QString kProgram = TAVRO_BINARY_DIR "/standins/tortoiseproc/TortoiseProc";

// fromStdString reads the bytes as UTF-8, so names such as "Ärger ß 名" reach QProcess unchanged.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// exitCode stays -1 when the program could not be run or did not exit normally, so no check for 0,
// 1 or 2 can pass by accident.
struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

Outcome Start(const QString& program, const std::vector<std::string>& arguments,
              const QProcessEnvironment& environment) {
  QProcess process;
  process.setProcessEnvironment(environment);
  QStringList list;
  for (const std::string& argument : arguments) list << Q(argument);
  process.start(program, list);
  // The program gets 10 s to start and 120 s to finish. When either wait fails, a non-fatal
  // failure is recorded and the default Outcome is returned, so the rest of the test still runs.
  if (!process.waitForStarted(10000) || !process.waitForFinished(120000)) {
    ADD_FAILURE() << "cannot run " << program.toStdString();
    return {};
  }
  // Output and error output are read in one go after the process has ended. A crash is reported as
  // exit code -1.
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

class TortoiseProc : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QFile::exists(kProgram)) << kProgram.toStdString();
    repository_ = temp_ / "repo";
    ASSERT_EQ(Svnadmin({"create", repository_.string()}).exitCode, 0);
    url_ = "file://" + repository_.string();
  }

  // Every TORTOISEPROC_ variable inherited from the calling shell is dropped first, so only this
  // call's answers can answer dialogs. Windows, registry and log go to folders inside temp_. The
  // 200 ms confirm timeout is the value the repocreate test finds in the log. Answers are inserted
  // last with the prefix added, so {"MESSAGE", "m"} becomes TORTOISEPROC_MESSAGE=m and overrides a
  // fixed setting of the same name.
  QProcessEnvironment Environment(const std::map<std::string, std::string>& answers) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : environment.keys()) {
      if (key.startsWith("TORTOISEPROC_")) environment.remove(key);
    }
    environment.insert("TORTOISEPROC_HEADLESS", "1");
    environment.insert("TORTOISEPROC_LOG", Q(LogFile().string()));
    environment.insert("TAVRO_WINDOW_DIR", Q((temp_ / "windows").string()));
    environment.insert("TAVRO_REGISTRY_DIR", Q((temp_ / "registry").string()));
    environment.insert("TORTOISEPROC_CONFIRMTIMEOUT", "200");
    for (const auto& [key, value] : answers) environment.insert(Q("TORTOISEPROC_" + key), Q(value));
    return environment;
  }

  // Runs TortoiseProc with the given arguments and answers; the log of this run is in `log`.
  Outcome Tortoise(const std::vector<std::string>& arguments,
                   const std::map<std::string, std::string>& answers = {}) {
    // All runs of a test append to one log file. Its length before the run is kept so that only
    // the new part lands in `log`. With 120 bytes before and 300 after, `log` holds the last 180;
    // with no file before, it holds all of it.
    const std::string before = fs::exists(LogFile()) ? testsupport::ReadBytes(LogFile()) : "";
    Outcome run = Start(kProgram, arguments, Environment(answers));
    log = testsupport::ReadBytes(LogFile()).substr(before.size());
    return run;
  }

  // The arguments are taken by value, so prepending --non-interactive leaves the caller's list
  // alone. LC_ALL sets the locale of svn's output, which the literal comparisons of status lines
  // and messages rely on.
  static Outcome Svn(std::vector<std::string> arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LC_ALL", "C.UTF-8");
    arguments.insert(arguments.begin(), "--non-interactive");
    return Start("svn", arguments, environment);
  }
  static Outcome Svnadmin(const std::vector<std::string>& arguments) {
    return Start("svnadmin", arguments, QProcessEnvironment::systemEnvironment());
  }
  // A path as svn reads it (a final "@" when it holds one, see svn's peg revisions).
  static std::string Target(const fs::path& path) {
    const std::string text = path.string();
    // A path holding "@" gets one more "@" at its end, an empty peg revision, so svn reads the
    // whole text as the path. For example, "/t/wc@2024/a" becomes "/t/wc@2024/a@". Paths without
    // "@" pass unchanged.
    return text.find('@') == std::string::npos ? text : text + "@";
  }
  static std::string Item(const std::string& item, const fs::path& path) {
    // Trailing newlines and blanks are cut, so svn's "1\n" compares equal to "1".
    std::string text = Svn({"info", "--show-item", item, Target(path)}).out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
  }
  // An empty result means svn found nothing changed or unversioned below the path.
  static std::string Status(const fs::path& path) { return Svn({"status", Target(path)}).out; }

  // Every run of a test writes to this same file, hence the slicing in Tortoise.
  fs::path LogFile() const { return temp_ / "TortoiseProc.log"; }
  // Searches only the part written by the latest Tortoise call, not earlier runs of the same test.
  bool Logged(const std::string& text) const { return log.find(text) != std::string::npos; }

  // A checked-out working copy at `folder` (made with svn itself).
  fs::path WorkingCopy(const std::string& name = "wc") {
    // The checkout takes the repository's current state, which right after SetUp is the empty
    // revision 0. A failed checkout is only recorded, and the test goes on.
    const fs::path folder = temp_ / name;
    EXPECT_EQ(Svn({"checkout", url_, folder.string()}).exitCode, 0);
    return folder;
  }

  // A working copy holding the committed file "a.txt" ("one") at revision 1.
  fs::path WorkingCopyWithFile(const std::string& name = "wc") {
    // svn itself does the add and commit, so later checks of TortoiseProc start from a known
    // revision 1.
    const fs::path folder = WorkingCopy(name);
    testsupport::WriteBytes(folder / "a.txt", "one\n");
    EXPECT_EQ(Svn({"add", (folder / "a.txt").string()}).exitCode, 0);
    EXPECT_EQ(Svn({"commit", "-m", "first", folder.string()}).exitCode, 0);
    return folder;
  }

  static std::string PathArgument(const fs::path& path) { return "/path:" + path.string(); }
  // Builds a label for SCOPED_TRACE only: parts are joined with single blanks and are not quoted.
  static std::string JoinLine(const std::vector<std::string>& line) {
    std::string text;
    for (const std::string& part : line) text += (text.empty() ? "" : " ") + part;
    return text;
  }

  // Declared first so it is built before the members after it. SetUp and every helper place their
  // files inside it.
  testsupport::TempDir temp_;
  fs::path repository_;
  std::string url_;
  // Each Tortoise call sets this to that run's log lines. Runs through Start directly leave it
  // unchanged.
  std::string log;
};

// Nobody closes the confirmation in headless mode, so with /closeonend:1 the run ends after the
// 200 ms set in Environment. The path's trailing "/" must still create the repository there,
// checked by its "db" folder.
TEST_F(TortoiseProc, CreatesRepositoryAndEndsWhenNobodyClosesTheConfirmation) {
  const fs::path created = temp_ / "new repo";
  const Outcome run = Tortoise(
      {"/command:repocreate", "/notempfile", "/closeonend:1", "/path:" + created.string() + "/"});
  EXPECT_EQ(run.exitCode, 0) << log;
  EXPECT_TRUE(fs::is_directory(created / "db"));
  EXPECT_TRUE(Logged("TortoiseSVN: closed after waiting 200 ms")) << log;

  // svnadmin refuses a folder that already holds a repository: an error, no confirmation.
  EXPECT_EQ(Tortoise({"/command:repocreate", "/path:" + created.string()}).exitCode, 1);
  // A second create on the same folder fails with exit 1. svnadmin's message is passed into the
  // log, and no result window is reported.
  EXPECT_TRUE(Logged("error: Create repository: svnadmin:")) << log;
  EXPECT_FALSE(Logged("window: TortoiseSVN")) << log;
}

TEST_F(TortoiseProc, ChecksOutIntoFoldersWithBlanksQuotesAndNonAsciiNames) {
  // The names cover blanks, both kinds of quotes and non-ASCII letters. Each one is used as a
  // folder name, a file name and part of a commit message.
  for (const std::string name :
       {"plain", "with blanks", "quote \"q\" and 'single'", "Ärger ß 名"}) {
    SCOPED_TRACE(name);
    const fs::path target = temp_ / name;
    // As the runner sends it: file:/// plus the repository folder.
    const Outcome run = Tortoise({"/command:checkout", "/rev", PathArgument(target),
                                  "/url:file:///" + repository_.string(), "/closeonend:1"},
                                 {{"REVISION", "HEAD"}});
    EXPECT_EQ(run.exitCode, 0) << log;
    EXPECT_TRUE(fs::is_regular_file(target / ".svn" / "entries")) << log;

    // and a commit of a new file in it
    testsupport::WriteBytes(target / (name + ".txt"), "x\n");
    // With /closeonend:2 and MESSAGE answered, the new file named only by its path is added and
    // committed. An empty Status afterwards shows nothing is left unversioned.
    EXPECT_EQ(Tortoise({"/command:commit", PathArgument(target / (name + ".txt")), "/notempfile",
                        "/closeonend:2"},
                       {{"MESSAGE", "new " + name}})
                  .exitCode,
              0)
        << log;
    EXPECT_TRUE(Logged("Committed revision")) << log;
    EXPECT_EQ(Status(target), "");
  }
  // The non-ASCII commit message must arrive in the repository unchanged.
  EXPECT_NE(Svn({"log", url_}).out.find("new Ärger ß 名"), std::string::npos);
}

// Without /url the checkout must ask for the URL and, because of /rev, for the revision too. Both
// answers come from the environment.
TEST_F(TortoiseProc, CheckoutWithoutUrlAsksForIt) {
  const fs::path target = temp_ / "asked";
  EXPECT_EQ(Tortoise({"/command:checkout", "/rev", PathArgument(target), "/closeonend:1"},
                     {{"URL", url_}, {"REVISION", "HEAD"}})
                .exitCode,
            0)
      << log;
  EXPECT_TRUE(fs::exists(target / ".svn" / "entries"));

  // Cancelled on purpose: nothing is checked out, and that is no failure.
  const fs::path other = temp_ / "not asked";
  // CANCEL ends the dialog without any checkout, and the run still exits 0.
  EXPECT_EQ(Tortoise({"/command:checkout", "/rev", PathArgument(other), "/closeonend:1"},
                     {{"CANCEL", "yes"}})
                .exitCode,
            0);
  EXPECT_TRUE(Logged("checkout cancelled")) << log;
  EXPECT_FALSE(fs::exists(other / ".svn"));
}

// Without windows nobody can answer a dialog: an answer that was not prepared fails the run
// with a line naming the dialog and the answer, and nothing is done. Dialogs with a preset
// the user could accept as it stands (a commit message given on the command line) need none.
TEST_F(TortoiseProc, MissingAnswersFailTheRun) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "a.txt", "changed\n");
  // dialog is the name the error line must carry; key is the answer variable it must mention,
  // without its prefix.
  struct Case {
    std::vector<std::string> line;
    std::map<std::string, std::string> answers;
    std::string dialog, key;
  };
  // The third and fourth rows show that a known URL, from /url or from an answer, does not spare
  // the revision question that /rev asks. The last row answers FILES but not MESSAGE.
  const std::vector<Case> cases{
      {{"/command:rename", PathArgument(wc / "a.txt"), "/noquestion"}, {}, "Rename", "NEWNAME"},
      {{"/command:checkout", PathArgument(temp_ / "co")}, {}, "Checkout", "URL"},
      {{"/command:checkout", "/rev", PathArgument(temp_ / "co"), "/url:" + url_},
       {},
       "Checkout",
       "REVISION"},
      {{"/command:checkout", "/rev", PathArgument(temp_ / "co")},
       {{"URL", url_}},
       "Checkout",
       "REVISION"},
      {{"/command:update", "/rev", PathArgument(wc)}, {}, "Update to revision", "REVISION"},
      {{"/command:commit", PathArgument(wc)}, {{"FILES", "all"}}, "Commit", "MESSAGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(JoinLine(c.line));
    // Every row must end with exit 1 before any svn command that changes something runs. The four
    // checks below cover move, checkout, update and commit.
    EXPECT_EQ(Tortoise(c.line, c.answers).exitCode, 1) << log;
    EXPECT_TRUE(Logged("error: TortoiseProc: no answer for the dialog '" + c.dialog + "'")) << log;
    EXPECT_TRUE(Logged("TORTOISEPROC_" + c.key)) << log;
    EXPECT_FALSE(Logged("exec: svn --non-interactive move")) << log;
    EXPECT_FALSE(Logged("exec: svn --non-interactive checkout")) << log;
    EXPECT_FALSE(Logged("exec: svn --non-interactive update")) << log;
    EXPECT_FALSE(Logged("exec: svn --non-interactive commit")) << log;
  }
  // After all rows nothing has changed: a.txt kept its name, "co" was never made, and the
  // repository is still at revision 1.
  EXPECT_TRUE(fs::exists(wc / "a.txt"));
  EXPECT_FALSE(fs::exists(temp_ / "co"));
  EXPECT_EQ(Item("revision", url_), "1");

  // A message given on the command line is the dialog's preset and needs no answer.
  EXPECT_EQ(Tortoise({"/command:commit", PathArgument(wc), "/logmsg:preset"}).exitCode, 0) << log;
  // The preset message became revision 2 without any answer.
  EXPECT_NE(Svn({"log", "-r", "2", url_}).out.find("preset"), std::string::npos);
}

// Starting from the empty revision 0, the first commit yields revision 1.
TEST_F(TortoiseProc, CommitAddsTheChosenUnversionedItemsAndGivesRevisionOne) {
  const fs::path wc = WorkingCopy();
  testsupport::WriteBytes(wc / "a.txt", "a\n");
  testsupport::WriteBytes(wc / "b.txt", "b\n");
  fs::create_directories(wc / "new folder" / "deeper");
  testsupport::WriteBytes(wc / "new folder" / "deeper" / "c.txt", "c\n");

  // FILES separates items with "*". Naming only "new folder/deeper/c.txt" must bring its two
  // unversioned parent folders along. The C++ text "\\n" is a backslash followed by an "n", which
  // the stored message shows as a line break.
  const Outcome run = Tortoise(
      {"/command:commit", "/notempfile", PathArgument(wc)},
      {{"MESSAGE", "Erster Stand\\nzweite Zeile"}, {"FILES", "a.txt*new folder/deeper/c.txt"}});
  ASSERT_EQ(run.exitCode, 0) << log;
  EXPECT_TRUE(Logged("Committed revision 1.")) << log;
  // Without /closeonend the window is reported as staying open.
  EXPECT_TRUE(Logged("window: Commit, stays open")) << log;  // no /closeonend
  EXPECT_EQ(Item("last-changed-revision", wc / "a.txt"), "1");
  EXPECT_EQ(Item("last-changed-revision", wc / "new folder" / "deeper" / "c.txt"), "1");
  // b.txt was not named, so it stays unversioned and is reported as "?" plus seven blanks.
  EXPECT_EQ(Status(wc), "?       " + (wc / "b.txt").string() + "\n");
  EXPECT_NE(Svn({"log", "-r", "1", "--xml", url_}).out.find("Erster Stand\nzweite Zeile"),
            std::string::npos);
}

// With no FILES answer, the changed a.txt goes in but the unversioned stray.txt does not.
TEST_F(TortoiseProc, CommitTakesChangedItemsButLeavesUnversionedOnesUnlessNamed) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "a.txt", "changed\n");
  testsupport::WriteBytes(wc / "stray.txt", "stray\n");
  ASSERT_EQ(
      Tortoise({"/command:commit", "/notempfile", PathArgument(wc)}, {{"MESSAGE", "m"}}).exitCode,
      0)
      << log;
  EXPECT_EQ(Item("last-changed-revision", wc / "a.txt"), "2");
  EXPECT_EQ(Status(wc), "?       " + (wc / "stray.txt").string() + "\n");

  // Nothing changed any more: nothing to commit, no new revision.
  fs::remove(wc / "stray.txt");
  // This commit has nothing to send and gets no answers at all. It still exits 0 and leaves the
  // repository at revision 2.
  EXPECT_EQ(Tortoise({"/command:commit", PathArgument(wc)}).exitCode, 0);
  EXPECT_TRUE(Logged("There is nothing to commit.")) << log;
  EXPECT_EQ(Item("revision", url_), "2");
}

TEST_F(TortoiseProc, UpdatesToHeadAndToTheAskedRevision) {
  // "second" is checked out after "first" committed revision 1. So it starts at revision 1 and
  // then falls behind revision 2.
  const fs::path first = WorkingCopyWithFile("first");
  const fs::path second = WorkingCopy("second");
  testsupport::WriteBytes(first / "a.txt", "two\n");
  ASSERT_EQ(Svn({"commit", "-m", "second", first.string()}).exitCode, 0);

  EXPECT_EQ(
      Tortoise({"/command:update", PathArgument(second), "/notempfile", "/closeonend:2"}).exitCode,
      0)
      << log;
  EXPECT_EQ(testsupport::ReadBytes(second / "a.txt"), "two\n");

  // /rev with REVISION 1 takes a single file back: its text returns to "one", and svn reports
  // revision 1 for it.
  EXPECT_EQ(Tortoise({"/command:update", "/rev", PathArgument(second / "a.txt"), "/notempfile",
                      "/closeonend:2"},
                     {{"REVISION", "1"}})
                .exitCode,
            0)
      << log;
  EXPECT_EQ(testsupport::ReadBytes(second / "a.txt"), "one\n");
  EXPECT_EQ(Item("revision", second / "a.txt"), "1");

  // An answer that is not a revision fails the run with exit 1 and a message naming the answer.
  EXPECT_EQ(
      Tortoise({"/command:update", "/rev", PathArgument(second)}, {{"REVISION", "x1"}}).exitCode,
      1);
  EXPECT_TRUE(Logged("'x1' is no revision")) << log;
}

TEST_F(TortoiseProc, RevertRestoresTheCommittedText) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "a.txt", "spoilt\n");
  EXPECT_EQ(
      Tortoise({"/command:revert", PathArgument(wc), "/notempfile", "/closeonend:2"}).exitCode, 0)
      << log;
  EXPECT_EQ(testsupport::ReadBytes(wc / "a.txt"), "one\n");
  EXPECT_EQ(Status(wc), "");
  // With /closeonend:2, a revert that ends without error is reported as closing by itself.
  EXPECT_TRUE(Logged("window: Revert, closes by itself")) << log;
}

TEST_F(TortoiseProc, RemoveSchedulesTheDeletionAndKeepsLocalChangesUnlessConfirmed) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "b.txt", "b\n");
  ASSERT_EQ(Svn({"add", (wc / "b.txt").string()}).exitCode, 0);
  ASSERT_EQ(Svn({"commit", "-m", "b", wc.string()}).exitCode, 0);

  // A file without local changes is scheduled for deletion and shows as "D" in svn status.
  EXPECT_EQ(
      Tortoise({"/command:remove", PathArgument(wc / "a.txt"), "/notempfile", "/closeonend:2"})
          .exitCode,
      0)
      << log;
  EXPECT_EQ(Status(wc / "a.txt"), "D       " + (wc / "a.txt").string() + "\n");

  testsupport::WriteBytes(wc / "b.txt", "precious\n");
  // A file with local changes is refused when CONFIRM is missing: exit 1, the text is kept, and
  // svn's error code is in the log.
  EXPECT_EQ(Tortoise({"/command:remove", PathArgument(wc / "b.txt")}).exitCode, 1);
  EXPECT_EQ(testsupport::ReadBytes(wc / "b.txt"), "precious\n");
  EXPECT_TRUE(Logged("E195006")) << log;

  // With CONFIRM set to yes, the same removal goes through and the file is gone from disk.
  EXPECT_EQ(
      Tortoise({"/command:remove", PathArgument(wc / "b.txt")}, {{"CONFIRM", "yes"}}).exitCode, 0)
      << log;
  EXPECT_FALSE(fs::exists(wc / "b.txt"));
}

TEST_F(TortoiseProc, RenamesWithTheAnsweredName) {
  const fs::path wc = WorkingCopyWithFile();
  // /noquestion skips the confirmation, so CONFIRM "no" has no effect here. "A  +" marks the new
  // name as added with history.
  EXPECT_EQ(Tortoise({"/command:rename", PathArgument(wc / "a.txt"), "/notempfile", "/closeonend:2",
                      "/noquestion"},
                     {{"NEWNAME", "neu ö.txt"}, {"CONFIRM", "no"}})
                .exitCode,
            0)
      << log;
  EXPECT_FALSE(fs::exists(wc / "a.txt"));
  EXPECT_EQ(testsupport::ReadBytes(wc / "neu ö.txt"), "one\n");
  EXPECT_EQ(Status(wc / "neu ö.txt").substr(0, 4), "A  +");

  // Without /noquestion the confirmation counts: "no" renames nothing.
  EXPECT_EQ(Tortoise({"/command:rename", PathArgument(wc / "neu ö.txt")},
                     {{"NEWNAME", "again.txt"}, {"CONFIRM", "no"}})
                .exitCode,
            0);
  // Without /noquestion the "no" is honoured, and exit code 0 shows that a refusal is not a
  // failure.
  EXPECT_TRUE(fs::exists(wc / "neu ö.txt"));
  EXPECT_FALSE(fs::exists(wc / "again.txt"));

  // A name with a folder in it is refused before svn runs.
  EXPECT_EQ(Tortoise({"/command:rename", PathArgument(wc / "neu ö.txt"), "/noquestion"},
                     {{"NEWNAME", "../escape.txt"}})
                .exitCode,
            1);
  // "../escape.txt" would leave the folder. The run exits 1, and nothing appears in temp_.
  EXPECT_FALSE(fs::exists(temp_ / "escape.txt"));
}

TEST_F(TortoiseProc, AddChoosesAmongUnversionedItems) {
  const fs::path wc = WorkingCopy();
  testsupport::WriteBytes(wc / "x.txt", "x\n");
  testsupport::WriteBytes(wc / "y.txt", "y\n");
  // Only y.txt is named, so only it is scheduled for addition and x.txt stays "?".
  EXPECT_EQ(
      Tortoise({"/command:add", "/notempfile", PathArgument(wc)}, {{"FILES", "y.txt"}}).exitCode, 0)
      << log;
  EXPECT_EQ(Status(wc),
            "?       " + (wc / "x.txt").string() + "\nA       " + (wc / "y.txt").string() + "\n");
}

TEST_F(TortoiseProc, SvnErrorsReachTheLogAndTheExitCode) {
  const fs::path plain = temp_ / "no working copy";
  fs::create_directories(plain);
  // The folder is not a working copy. svn's error reaches the log, the exit code is 1, and the
  // failed window stays open despite /closeonend:1.
  EXPECT_EQ(Tortoise({"/command:update", PathArgument(plain), "/closeonend:1"}).exitCode, 1);
  EXPECT_TRUE(Logged("error: svn: E155007")) << log;
  EXPECT_TRUE(Logged("window: Update (failed), stays open")) << log;

  // Commit reports svn's warning instead, with the same exit code 1.
  EXPECT_EQ(Tortoise({"/command:commit", PathArgument(plain)}).exitCode, 1);
  EXPECT_TRUE(Logged("error: Commit: svn: warning: W155007")) << log;

  // A checkout from a repository URL that does not exist fails with an svn error.
  EXPECT_EQ(Tortoise({"/command:checkout", PathArgument(temp_ / "wc"),
                      "/url:file://" + (temp_ / "missing").string()})
                .exitCode,
            1);
  EXPECT_TRUE(Logged("error: svn: E")) << log;
}

TEST_F(TortoiseProc, MissingSvnIsNamedInTheError) {
  const fs::path empty = temp_ / "empty bin";
  fs::create_directories(empty);
  // Start is called directly so PATH can be replaced after Environment, leaving only a folder
  // without svn. The log file is read whole, since this is the only TortoiseProc run in this test.
  QProcessEnvironment environment = Environment({});
  environment.insert("PATH", Q(empty.string()));
  const Outcome run = Start(kProgram, {"/command:update", PathArgument(temp_.path())}, environment);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(testsupport::ReadBytes(LogFile()).find("The program 'svn' was not found"),
            std::string::npos);
}

// The password reaches svn through its standard input, never on its command line (which any
// user can read in the process list) nor in the log.
TEST_F(TortoiseProc, PasswordGoesToSvnThroughStandardInput) {
  const fs::path bin = temp_ / "recording bin";
  fs::create_directories(bin);
  const fs::path fake = bin / "svn";
  // The script named svn writes each argument on its own line into RECORD_FOLDER/arguments and
  // copies its standard input into RECORD_FOLDER/input. It then fails, so TortoiseProc exits 1.
  testsupport::WriteBytes(fake,
                          "#!/bin/sh\n"
                          "printf '%s\\n' \"$@\" > \"$RECORD_FOLDER/arguments\"\n"
                          "cat > \"$RECORD_FOLDER/input\"\n"
                          "echo 'svn: E170013: recorded only' >&2\n"
                          "exit 1\n");
  // owner_all gives the owner read, write and execute rights, so the script can be run.
  fs::permissions(fake, fs::perms::owner_all);
  QProcessEnvironment environment = Environment({{"USERNAME", "anna"}, {"PASSWORD", "geheim 1"}});
  // The script's folder comes first in PATH, so it is found before any other svn.
  environment.insert("PATH", Q(bin.string() + ":/usr/bin:/bin"));
  environment.insert("RECORD_FOLDER", Q(temp_.path().string()));
  const Outcome run = Start(kProgram, {"/command:update", PathArgument(temp_ / "wc")}, environment);
  EXPECT_EQ(run.exitCode, 1) << run.err;

  const std::string arguments = testsupport::ReadBytes(temp_ / "arguments");
  // The password, which holds a blank, must not appear among the arguments. The username and
  // --password-from-stdin must appear, one right after the other.
  EXPECT_EQ(arguments.find("geheim"), std::string::npos) << arguments;
  EXPECT_NE(arguments.find("--username\nanna\n--password-from-stdin\n"), std::string::npos)
      << arguments;
  // The standard input must hold exactly the password followed by one newline.
  EXPECT_EQ(testsupport::ReadBytes(temp_ / "input"), "geheim 1\n");
  // The log must not hold the password either.
  EXPECT_EQ(testsupport::ReadBytes(LogFile()).find("geheim"), std::string::npos);
}

// Each row gives the level and whether the window must close by itself. The exit codes of these
// runs are not checked.
TEST_F(TortoiseProc, CloseOnEndFollowsTortoiseSvnsLevels) {
  const fs::path wc = WorkingCopyWithFile();
  const fs::path plain = temp_ / "plain";
  fs::create_directories(plain);
  struct Case {
    std::string command;
    fs::path path;
    std::string level;
    bool closes;
  };
  // Update closes at levels 1 to 3 and stays open at 0 and 4, while cleanup closes at 4. On the
  // plain folder the failing update stays open at 1 and 2.
  const std::vector<Case> cases{
      {"update", wc, "0", false},    {"update", wc, "1", true},     {"update", wc, "2", true},
      {"update", wc, "3", true},     {"update", wc, "4", false},    {"cleanup", wc, "4", true},
      {"update", plain, "1", false}, {"update", plain, "2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command + " /closeonend:" + c.level + " " + c.path.string());
    Tortoise({"/command:" + c.command, PathArgument(c.path), "/closeonend:" + c.level});
    EXPECT_TRUE(Logged(c.closes ? "closes by itself" : "stays open")) << log;
  }
  // Level 7 is refused like a bad command line, with exit code 2.
  EXPECT_EQ(Tortoise({"/command:update", PathArgument(wc), "/closeonend:7"}).exitCode, 2);
}

// "first" commits "theirs" while "second" holds a local "mine" in the same file, so the update of
// "second" ends in a conflict.
TEST_F(TortoiseProc, UpdateReportsConflictsAndKeepsTheWindowOpen) {
  const fs::path first = WorkingCopyWithFile("first");
  const fs::path second = WorkingCopy("second");
  testsupport::WriteBytes(first / "a.txt", "theirs\n");
  ASSERT_EQ(Svn({"commit", "-m", "theirs", first.string()}).exitCode, 0);
  testsupport::WriteBytes(second / "a.txt", "mine\n");
  // The conflict is not a failure: the exit code is 0. Even so, at /closeonend:2 the window stays
  // open, and svn marks the file "C".
  EXPECT_EQ(Tortoise({"/command:update", PathArgument(second), "/closeonend:2"}).exitCode, 0)
      << log;
  EXPECT_TRUE(Logged("(conflicts), stays open")) << log;
  EXPECT_EQ(Status(second / "a.txt").substr(0, 1), "C");
}

TEST_F(TortoiseProc, ShowsLogChangesBrowserAndProperties) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "a.txt", "changed\n");

  // Each viewer writes what it shows as lines starting with "show: ". These are the log's message,
  // the modified status line, and the browser's name and revision with a tab between them.
  EXPECT_EQ(Tortoise({"/command:log", "/notempfile", PathArgument(wc)}).exitCode, 0);
  EXPECT_TRUE(Logged("show: first")) << log;
  EXPECT_EQ(Tortoise({"/command:repostatus", "/notempfile", PathArgument(wc)}).exitCode, 0);
  EXPECT_TRUE(Logged("show: M       " + (wc / "a.txt").string())) << log;
  EXPECT_EQ(Tortoise({"/command:repobrowser", "/notempfile", PathArgument(wc)}).exitCode, 0);
  EXPECT_TRUE(Logged("show: a.txt\tr1")) << log;
  // The properties command sets the answered name and value, and svn propget then reads them back
  // with their non-ASCII letters.
  EXPECT_EQ(Tortoise({"/command:properties", "/notempfile", PathArgument(wc / "a.txt")},
                     {{"PROPNAME", "tavro:kind"}, {"PROPVALUE", "Formular ä"}})
                .exitCode,
            0)
      << log;
  EXPECT_TRUE(Logged("show: tavro:kind = Formular ä")) << log;
  EXPECT_EQ(Svn({"propget", "tavro:kind", (wc / "a.txt").string()}).out, "Formular ä\n");
  // settings and about need no path, and each must mention svn or Subversion.
  for (const std::string command : {"settings", "about"}) {
    EXPECT_EQ(Tortoise({"/command:" + command}).exitCode, 0);
    EXPECT_TRUE(Logged("svn") || Logged("Subversion")) << log;
  }
}

TEST_F(TortoiseProc, RefusesCommandLinesItCannotCarryOut) {
  // An unknown command, a missing path, two paths where one is allowed, and a word with no option
  // sign all end with exit 2 and an error line.
  const std::vector<std::vector<std::string>> lines{
      {"/command:frobnicate", "/path:/tmp"},
      {"/command:commit"},                         // no path
      {"/command:rename", "/path:/tmp/a*/tmp/b"},  // two paths for a one-path command
      {"commit"},                                  // no option at all
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.front());
    EXPECT_EQ(Tortoise(line).exitCode, 2);
    EXPECT_TRUE(Logged("error: TortoiseProc: ")) << log;
  }
  testsupport::WriteBytes(temp_ / "answers", "message=ok\nno equals sign here\n");
  EXPECT_EQ(Tortoise({"/command:about"}, {{"ANSWERS", (temp_ / "answers").string()}}).exitCode, 2);
  EXPECT_TRUE(Logged("line 2: expected key=value")) << log;
}

TEST_F(TortoiseProc, AnswersFileSuppliesTheDialogs) {
  const fs::path wc = WorkingCopy();
  testsupport::WriteBytes(wc / "a.txt", "a\n");
  // The file uses lower-case keys, a "#" comment line and blanks around "=", and it supplies both
  // the message and the file choice.
  testsupport::WriteBytes(temp_ / "answers",
                          "# commit answers\nmessage = from the file\nfiles=all\n");
  EXPECT_EQ(
      Tortoise({"/command:commit", PathArgument(wc)}, {{"ANSWERS", (temp_ / "answers").string()}})
          .exitCode,
      0)
      << log;
  EXPECT_NE(Svn({"log", url_}).out.find(" from the file"), std::string::npos);
}

// svn reads the text after an "@" as a peg revision: names holding one still work with every
// command, and a checkout lands in a folder of exactly the name asked for.
TEST_F(TortoiseProc, PathsHoldingAnAtSignWorkWithEveryCommand) {
  const fs::path wc = WorkingCopy("wc@2024");
  const fs::path object = wc / "Kunden@2024.frm";
  const fs::path renamed = wc / "Kunden@2025.frm";
  testsupport::WriteBytes(object, "one\n");
  // prepare runs before the step's run, and done checks the result after it. The lambdas capture
  // locals by reference, and those locals outlive the loop.
  struct Step {
    std::vector<std::string> line;
    std::map<std::string, std::string> answers;
    std::function<void()> prepare;
    std::function<bool()> done;
  };
  // The steps depend on their order: add, commit revision 1, set a property, revert a change,
  // commit revision 2, update back to 1 and forward again, show log and status, rename, then
  // remove.
  const std::vector<Step> steps{
      {{"/command:add", PathArgument(object)},
       {},
       [] {},
       [&] { return Status(wc).starts_with("A"); }},
      {{"/command:commit", PathArgument(object), "/logmsg:first"},
       {},
       [] {},
       [&] { return Item("revision", url_) == "1" && Status(wc).empty(); }},
      {{"/command:properties", PathArgument(object)},
       {{"PROPNAME", "tavro:kind"}, {"PROPVALUE", "form"}},
       [] {},
       [&] {
         // propget gets its own final "@" here, as Target would add it.
         return Svn({"propget", "tavro:kind", object.string() + "@"}).out == "form\n";
       }},
      {{"/command:revert", PathArgument(object)},
       {},
       [&] { testsupport::WriteBytes(object, "x\n"); },
       [&] { return testsupport::ReadBytes(object) == "one\n" && Status(wc).empty(); }},
      {{"/command:commit", PathArgument(wc), "/logmsg:second"},
       {},
       [&] { testsupport::WriteBytes(object, "two\n"); },
       [&] { return Item("revision", url_) == "2"; }},
      {{"/command:update", "/rev:1", PathArgument(object)},
       {},
       [] {},
       [&] { return testsupport::ReadBytes(object) == "one\n"; }},
      {{"/command:update", PathArgument(wc)},
       {},
       [] {},
       [&] { return testsupport::ReadBytes(object) == "two\n"; }},
      {{"/command:log", PathArgument(object)},
       {},
       [] {},
       [&] { return Logged("show: ") && Logged("second"); }},
      {{"/command:repostatus", PathArgument(object)},
       {},
       [] {},
       [&] { return Logged("No local modifications."); }},
      {{"/command:rename", PathArgument(object), "/noquestion"},
       {{"NEWNAME", renamed.filename().string()}},
       [] {},
       [&] { return fs::exists(renamed) && !fs::exists(object); }},
      {{"/command:remove", PathArgument(renamed)},
       {},
       [] {},
       [&] { return !fs::exists(renamed) && Status(wc).find("D ") != std::string::npos; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(JoinLine(step.line));
    step.prepare();
    // Each step must exit 0 and meet its check. The trace names the step, and the message adds the
    // working copy's status.
    EXPECT_EQ(Tortoise(step.line, step.answers).exitCode, 0) << log;
    EXPECT_TRUE(step.done()) << log << Status(wc);
  }

  // A repository folder with "@" in its URL, checked out into a folder with "@" in its name.
  ASSERT_EQ(Svn({"mkdir", "-m", "folder", url_ + "/Stand@2024@"}).exitCode, 0);
  // svn mkdir was given "Stand@2024@", so the repository folder is "Stand@2024".
  const fs::path target = temp_ / "co@5";
  // The /url names "Stand@2024" without a trailing "@". The working copy must be exactly "co@5",
  // with no extra "@" added to its name.
  EXPECT_EQ(Tortoise({"/command:checkout", PathArgument(target), "/url:" + url_ + "/Stand@2024"})
                .exitCode,
            0)
      << log;
  EXPECT_TRUE(fs::exists(target / ".svn" / "entries")) << log;
  EXPECT_FALSE(fs::exists(temp_ / "co@5@"));
}

// Options with "-" as with "/"; no command shows About; the revision forms of update, checkout
// and log; a commit message from a file; non-recursive update and commit.
TEST_F(TortoiseProc, CommandLineFormsOfTortoiseSvn) {
  const fs::path wc = WorkingCopyWithFile();
  fs::create_directories(wc / "sub");
  testsupport::WriteBytes(wc / "sub" / "b.txt", "b\n");
  ASSERT_EQ(Svn({"add", (wc / "sub").string()}).exitCode, 0);
  // Revision 2 adds sub/b.txt and revision 3 changes a.txt, so a.txt changed in revisions 1 and 3.
  ASSERT_EQ(Svn({"commit", "-m", "second", wc.string()}).exitCode, 0);  // r2
  testsupport::WriteBytes(wc / "a.txt", "three\n");
  ASSERT_EQ(Svn({"commit", "-m", "third", wc.string()}).exitCode, 0);  // r3

  // No arguments at all show the About text, and so does "-command:about".
  EXPECT_EQ(Tortoise({}).exitCode, 0) << log;
  EXPECT_TRUE(Logged("About TortoiseProc")) << log;
  EXPECT_EQ(Tortoise({"-command:about"}).exitCode, 0) << log;
  EXPECT_TRUE(Logged("About TortoiseProc")) << log;

  // update /rev:PREV goes one change back; -rev works the same.
  EXPECT_EQ(Tortoise({"-command:update", "-path:" + (wc / "a.txt").string(), "/rev:PREV"}).exitCode,
            0)
      << log;
  // Going one change back from a.txt at revision 3 gives its earlier text "one".
  EXPECT_EQ(testsupport::ReadBytes(wc / "a.txt"), "one\n");

  // checkout takes /revision:N.
  const fs::path old = temp_ / "old";
  EXPECT_EQ(
      Tortoise({"/command:checkout", PathArgument(old), "/url:" + url_, "/revision:1"}).exitCode, 0)
      << log;
  EXPECT_EQ(Item("revision", old), "1");
  // Revision 1 comes before "sub" was added, so the old checkout lacks it.
  EXPECT_FALSE(fs::exists(old / "sub"));
  // Checkout takes only /revision; /rev with a value is refused with exit 2.
  EXPECT_EQ(
      Tortoise({"/command:checkout", PathArgument(temp_ / "x"), "/url:" + url_, "/rev:1"}).exitCode,
      2);

  // log from /startrev down to /endrev.
  EXPECT_EQ(Tortoise({"/command:log", PathArgument(wc), "/startrev:2", "/endrev:2"}).exitCode, 0);
  // Only revision 2 lies between /startrev:2 and /endrev:2, so only its message "second" may show.
  EXPECT_TRUE(Logged("second")) << log;
  EXPECT_FALSE(Logged("third")) << log;
  EXPECT_FALSE(Logged("first")) << log;

  // A bare /closeonend is level 0: the window stays open.
  EXPECT_EQ(Tortoise({"/command:update", PathArgument(wc), "/closeonend"}).exitCode, 0);
  EXPECT_TRUE(Logged("stays open")) << log;

  // /nonrecursive: an update leaves subfolders alone, a commit takes the folder's own files.
  const fs::path other = WorkingCopy("other");
  // "other" is held at revision 2 to test the non-recursive update later.
  ASSERT_EQ(Svn({"update", "-r", "2", other.string()}).exitCode, 0);
  testsupport::WriteBytes(wc / "a.txt", "four\n");
  testsupport::WriteBytes(wc / "sub" / "b.txt", "b changed\n");
  testsupport::WriteBytes(temp_ / "message.txt",
                          "\xEF\xBB\xBF"
                          "from a file\nsecond line");
  // Both /logmsg and /logmsgfile are given, and the file's text becomes the message. The three
  // bytes before that text must not reach the repository. /nonrecursive leaves sub/b.txt out, so
  // revision 4 holds only a.txt.
  EXPECT_EQ(Tortoise({"/command:commit", PathArgument(wc), "/nonrecursive", "/logmsg:ignored",
                      "/logmsgfile:" + (temp_ / "message.txt").string()},
                     {{"FILES", "all"}})
                .exitCode,
            0)
      << log;
  EXPECT_EQ(Item("last-changed-revision", wc / "a.txt"), "4");
  EXPECT_EQ(Status(wc), "M       " + (wc / "sub" / "b.txt").string() + "\n");
  // The /logmsg text "ignored" must not be in revision 4's message.
  EXPECT_EQ(Svn({"log", "-r", "4", "--xml", url_}).out.find("ignored"), std::string::npos);
  EXPECT_NE(Svn({"log", "-r", "4", "--xml", url_}).out.find("<msg>from a file\nsecond line</msg>"),
            std::string::npos);
  // Revision 5 holds sub/b.txt only.
  ASSERT_EQ(Svn({"commit", "-m", "five", wc.string()}).exitCode, 0);  // r5: sub/b.txt
  // A non-recursive update of "other" from revision 2 brings a.txt to "four". It leaves sub/b.txt
  // at "b" despite revision 5.
  EXPECT_EQ(Tortoise({"/command:update", PathArgument(other), "/nonrecursive"}).exitCode, 0) << log;
  EXPECT_EQ(testsupport::ReadBytes(other / "a.txt"), "four\n");
  EXPECT_EQ(testsupport::ReadBytes(other / "sub" / "b.txt"), "b\n");
  testsupport::WriteBytes(wc / "a.txt", "six\n");
  // A /logmsgfile that does not exist fails the commit with exit 1.
  EXPECT_EQ(Tortoise({"/command:commit", PathArgument(wc),
                      "/logmsgfile:" + (temp_ / "missing.txt").string()},
                     {{"FILES", "all"}})
                .exitCode,
            1);
}

TEST_F(TortoiseProc, RegisterWritesProcPath) {
  // --register writes into the hive files under TAVRO_REGISTRY_DIR. Their texts are joined, so the
  // checks need not know which file holds the key.
  const Outcome run = Tortoise({"--register"});
  ASSERT_EQ(run.exitCode, 0) << log << run.err;
  std::string hives;
  for (const auto& file : fs::directory_iterator(temp_ / "registry")) {
    hives += testsupport::ReadBytes(file.path());
  }
  EXPECT_NE(hives.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\TortoiseSVN]"), std::string::npos) << hives;
  // The ProcPath value must begin with the program's own path.
  EXPECT_NE(hives.find("\"ProcPath\"=\"" + fs::path(kProgram.toStdString()).string()),
            std::string::npos)
      << hives;

  // A machine hive that may not be changed: a clear error, not a silent success.
  testsupport::WriteBytes(temp_ / "registry" / "HKEY_LOCAL_MACHINE.reg.readonly", "");
  // With an empty "HKEY_LOCAL_MACHINE.reg.readonly" file placed beside the hives, registering must
  // fail with exit 1 and a log line that names the key.
  EXPECT_EQ(Tortoise({"--register"}).exitCode, 1);
  EXPECT_TRUE(Logged("error: TortoiseProc: cannot write HKEY_LOCAL_MACHINE\\SOFTWARE\\TortoiseSVN"))
      << log;
}

}  // namespace
