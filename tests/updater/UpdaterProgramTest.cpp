// The updater program end to end: a copy of tavro_updater in a folder with an installed add-in,
// a version document served on 127.0.0.1, the final message read from standard output.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"

namespace {

using namespace std::chrono_literals;
using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

const std::string kSuccess = "information: TAVRO-SVN wurde erfolgreich aktualisiert!";
const std::string kFailed = "error: Fehler: Das Update konnte nicht installiert werden!";
const std::string kNotFound = "error: Fehler: Das Update konnte nicht gefunden werden!";

struct RunResult {
  int exitCode = -1;
  std::string output;
};

class UpdaterProgramTest : public ::testing::Test {
 protected:
  TempDir root;
  // install and updater are built from root, so root must stay declared above them: members are
  // initialised in declaration order, and reordering would read an unconstructed TempDir.
  std::filesystem::path install = root / "addin";
  std::filesystem::path updater = install / "tavro_updater";
  LoopbackHttpServer server;
  // 50000 bytes plus ten more, 50010 in all, so a copy that stopped early or kept the 10-byte "old
  // module" differs in size as well as in content.
  const std::string newModule = std::string(50000, 'M') + "new module";
  const std::string newHelp = "<html>new help</html>";

  // Each test starts from a fresh root holding the add-in folder, a copy of the built updater
  // inside it, the old module and help, and a server already serving both new files; only the
  // version document varies between tests. Run passes no folder, yet files in install change, so
  // the updater works on the folder it is started from.
  void SetUp() override {
    std::filesystem::create_directories(install);
    // copy_file fails if the target exists; the fresh TempDir of each test keeps that from
    // happening.
    std::filesystem::copy_file(TAVRO_BINARY_DIR "/updater/tavro_updater", updater);
    WriteBytes(install / "tavro_svn.so", "old module");
    WriteBytes(install / "tavro_svn.html", "old help");
    server.Set("/files/tavro_svn.so", {200, newModule});
    server.Set("/files/tavro_svn.html", {200, newHelp});
  }

  // A version document listing the given files as (url, size) pairs.
  void ServeVersion(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string document = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<tavro current=\"9.0\">";
    document += "<updates>";
    // One file element per pair, in the given order; the server log in the first test shows the
    // files are fetched in this order.
    for (const auto& [url, size] : files) {
      document += "<file url=\"" + url + "\" size=\"" + size + "\"/>";
    }
    document += "</updates></tavro>";
    server.Set("/version.xml", {200, document});
  }
  // The sizes are the exact byte counts: 50010 for the module and 21 for "<html>new help</html>".
  void ServeBothFiles() {
    ServeVersion({{server.Url("/files/tavro_svn.so"), std::to_string(newModule.size())},
                  {server.Url("/files/tavro_svn.html"), std::to_string(newHelp.size())}});
  }

  // Runs the copied updater; `extra` adds environment variables.
  RunResult Run(const QStringList& arguments,
                const std::vector<std::pair<QString, QString>>& extra = {}) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The `extra` variables go in first, so the four inserts below win over them and over the
    // inherited environment.
    for (const auto& [name, value] : extra) environment.insert(name, value);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("TAVRO_UPDATER_HEADLESS", "1");
    environment.insert("TAVRO_UPDATE_URL", QString::fromStdString(server.BaseUrl()));
    environment.insert("APPDATA", QString::fromStdString((root / "appdata").string()));
    process.setProcessEnvironment(environment);
    // Separate channels keep standard error out of `output`, so tests can compare standard output
    // with the final message exactly.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QString::fromStdString(updater.string()), arguments);
    // On a timeout only this check fails; the test goes on with whatever output was read.
    EXPECT_TRUE(process.waitForFinished(60000)) << "the updater did not end";
    // -1 marks a process that crashed or was killed, so it never matches an expected exit code of
    // 0.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAllStandardOutput().toStdString()};
  }

  // The names in the add-in's folder (to see that nothing else was written there).
  std::set<std::string> InstalledNames() const {
    // Only the top level of the add-in folder is listed; a leftover temporary file or directory
    // shows up as an extra name.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(install)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // The exact set any run must leave: the two add-in files and the updater copy, nothing more.
  const std::set<std::string> kInstalled{"tavro_svn.html", "tavro_svn.so", "tavro_updater"};

  // Whether an installed file holds `expected` (without printing long contents).
  ::testing::AssertionResult HasContent(const std::string& name, const std::string& expected) {
    // On a mismatch only the size and the first 40 bytes are reported, since newModule alone is
    // 50010 bytes.
    const std::string actual = ReadBytes(install / name);
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << name << " holds " << actual.size() << " bytes beginning \"" << actual.substr(0, 40)
           << "\", not the expected " << expected.size() << " bytes";
  }

  // The state a refused or failed run must leave: both original contents and no new names.
  void ExpectOldFiles() {
    EXPECT_EQ(ReadBytes(install / "tavro_svn.so"), "old module");
    EXPECT_EQ(ReadBytes(install / "tavro_svn.html"), "old help");
    EXPECT_EQ(InstalledNames(), kInstalled);
  }
};

TEST_F(UpdaterProgramTest, WaitsForTheProcessThenReplacesBothFiles) {
  ServeBothFiles();
  QProcess host;
  const auto started = std::chrono::steady_clock::now();
  // The updater is handed the pid of a sleep that lives 1.5 s and must not contact the server
  // before it ends.
  host.start("sleep", {"1.5"});
  ASSERT_TRUE(host.waitForStarted());

  const RunResult result = Run({QString::number(host.processId())});
  // Reaps the sleep so it does not stay behind as a zombie of the test.
  host.waitForFinished();

  EXPECT_EQ(result.output, kSuccess + "\n");
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_TRUE(HasContent("tavro_svn.so", newModule));
  EXPECT_TRUE(HasContent("tavro_svn.html", newHelp));
  EXPECT_EQ(InstalledNames(), kInstalled);
  const auto firstRequest = server.FirstRequestTime();
  ASSERT_TRUE(firstRequest);
  // The bound sits a little under the 1.5 s of the sleep; `started` was taken before the sleep
  // began, so an updater that waited can only be later.
  EXPECT_GE(*firstRequest - started, 1400ms) << "the update began before the host ended";
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 3u);
  // rfind at position 0 is a starts-with test; the value of the query parameter is not checked.
  EXPECT_EQ(requests[0].rfind("/version.xml?param=", 0), 0u) << requests[0];
  EXPECT_EQ(requests[1], "/files/tavro_svn.so");
  EXPECT_EQ(requests[2], "/files/tavro_svn.html");
}

TEST_F(UpdaterProgramTest, AProcessThatDoesNotExistIsNotWaitedFor) {
  ServeBothFiles();
  // `true` exits at once and is reaped by waitForFinished, so its pid no longer names a running
  // process.
  QProcess ended;
  ended.start("true", {});
  ASSERT_TRUE(ended.waitForStarted());
  const qint64 pid = ended.processId();
  ASSERT_TRUE(ended.waitForFinished());

  // With process descriptors, and with the fallback for systems without them.
  for (const char* withoutPidFd : {"0", "1"}) {
    SCOPED_TRACE(std::string("TAVRO_WAIT_WITHOUT_PIDFD=") + withoutPidFd);
    const auto started = std::chrono::steady_clock::now();
    const RunResult result =
        Run({QString::number(pid)}, {{"TAVRO_WAIT_WITHOUT_PIDFD", withoutPidFd}});
    EXPECT_EQ(result.output, kSuccess + "\n");
    // Two seconds is far below the 60 s Run allows, so a wait that did not notice the missing
    // process fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the wait did not end at once";
    EXPECT_TRUE(HasContent("tavro_svn.so", newModule));
  }
}

TEST_F(UpdaterProgramTest, AProcessThatEndedButIsNotReapedYetIsNotWaitedFor) {
  ServeBothFiles();
  // A child of this test that has ended and is left unreaped: a zombie, which still answers
  // kill(pid, 0).
  const pid_t zombie = ::fork();
  ASSERT_GE(zombie, 0);
  // _exit skips the atexit handlers and stdio flushing the child inherited from the test program.
  if (zombie == 0) ::_exit(0);
  for (int i = 0; i < 200; ++i) {
    siginfo_t info{};
    // WNOWAIT observes the exit without reaping it, so the child stays a zombie; the loop gives up
    // after 200 tries of 10 ms, 2 s in all.
    if (::waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == zombie) {
      break;
    }
    std::this_thread::sleep_for(10ms);
  }

  for (const char* withoutPidFd : {"0", "1"}) {
    SCOPED_TRACE(std::string("TAVRO_WAIT_WITHOUT_PIDFD=") + withoutPidFd);
    const auto started = std::chrono::steady_clock::now();
    const RunResult result =
        Run({QString::number(zombie)}, {{"TAVRO_WAIT_WITHOUT_PIDFD", withoutPidFd}});
    EXPECT_EQ(result.output, kSuccess + "\n");
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s) << "the wait did not end at once";
  }
  int status = 0;
  // Reaps the zombie only after both runs, so it existed as a zombie throughout them.
  EXPECT_EQ(::waitpid(zombie, &status, 0), zombie);
}

TEST_F(UpdaterProgramTest, ATraversalNameRefusesTheWholePackage) {
  // An entry whose name is ".." makes the updater refuse the whole list before any download, so
  // even the valid module is not fetched.
  ServeVersion({{server.Url("/files/tavro_svn.so"), std::to_string(newModule.size())},
                {server.Url("/files/.."), "3"}});
  const RunResult result = Run({"999999999"});

  EXPECT_EQ(result.output.rfind(kFailed, 0), 0u) << result.output;
  EXPECT_NE(result.output.find("\"..\""), std::string::npos) << result.output;
  EXPECT_NE(result.exitCode, 0);
  ExpectOldFiles();
  // Nothing lands in root beside the add-in folder, such as a file written one level up through
  // "..".
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.path()), {}), 2)
      << "only the add-in folder and the configuration folder are beside it";
  EXPECT_EQ(server.Requests().size(), 1u) << "no file was fetched";
}

// The module is listed first and the help breaks off, yet the old module stays: no file is
// replaced until every file has been fetched.
TEST_F(UpdaterProgramTest, AServerThatBreaksOffKeepsTheOldFilesAndSaysWhy) {
  ServeBothFiles();
  server.Set("/files/tavro_svn.html", {200, newHelp, 5});
  const RunResult result = Run({"999999999"});

  EXPECT_EQ(result.output.rfind(kFailed, 0), 0u) << result.output;
  EXPECT_NE(result.output.find("tavro_svn.html"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("Es wurde keine Datei ersetzt."), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find(kSuccess), std::string::npos);
  EXPECT_NE(result.exitCode, 0);
  ExpectOldFiles();
}

// One fixture serves all three cases in turn, so ExpectOldFiles also shows that an earlier case
// left nothing behind.
TEST_F(UpdaterProgramTest, NoUpdateToFindIsReportedAsSuch) {
  struct Case {
    const char* name;
    HttpReply versionReply;
    const char* reason;
  };
  // The first case quotes its attribute with single quotes; an element without updates counts as
  // no update, not as an error.
  for (const Case& c : {Case{"no updates element", {200, "<tavro current='9.0'/>"}, "no update"},
                        Case{"no version document", {404, ""}, "404"},
                        Case{"empty reply", {200, ""}, "no update"}}) {
    server.Set("/version.xml", c.versionReply);
    const RunResult result = Run({"999999999"});
    EXPECT_EQ(result.output.rfind(kNotFound, 0), 0u) << c.name << ": " << result.output;
    EXPECT_NE(result.output.find(c.reason), std::string::npos) << c.name << ": " << result.output;
    EXPECT_NE(result.exitCode, 0) << c.name;
    ExpectOldFiles();
  }
}

TEST_F(UpdaterProgramTest, BadCommandLinesUpdateNothing) {
  ServeBothFiles();
  struct Case {
    QStringList arguments;
    std::string output;
  };
  // The shared end of the refusal message, after the quoted argument.
  const std::string invalid = " ist keine gültige Prozessnummer. Es wurde nichts aktualisiert.\n";
  for (const Case& c :
       {Case{{"abc"}, "error: Fehler: \"abc\"" + invalid},
        Case{{"12x"}, "error: Fehler: \"12x\"" + invalid},
        Case{{"0"}, "error: Fehler: \"0\"" + invalid},
        Case{{"-4"}, "error: Fehler: \"-4\"" + invalid}, Case{{}, ""}, Case{{"1", "2"}, ""}}) {
    const RunResult result = Run(c.arguments);
    EXPECT_EQ(result.output, c.output) << c.arguments.join(' ').toStdString();
  }
  // No command line in these cases led to a request.
  EXPECT_TRUE(server.Requests().empty());
  ExpectOldFiles();
}

// Without a display the updater does not abort in the window system: it checks its arguments
// first and then runs without a window, saying so.
TEST_F(UpdaterProgramTest, WithoutADisplayItRunsWithoutAWindow) {
  ServeBothFiles();
  const auto run = [&](const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removing the display variables and the headless switch leaves the updater to find out for
    // itself that no display is there.
    for (const char* name :
         {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "TAVRO_UPDATER_HEADLESS"}) {
      environment.remove(name);
    }
    environment.insert("TAVRO_UPDATE_URL", QString::fromStdString(server.BaseUrl()));
    environment.insert("APPDATA", QString::fromStdString((root / "appdata").string()));
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(updater.string()), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    struct {
      int exitCode;
      std::string out;
      std::string err;
    } result{process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
             process.readAllStandardOutput().toStdString(),
             process.readAllStandardError().toStdString()};
    return result;
  };
  // As in the headless runs, these command lines end silently, here with exit code 0.
  for (const QStringList& nothing : {QStringList{}, QStringList{"1", "2"}}) {
    const auto result = run(nothing);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
  }
  const auto invalid = run({"abc"});
  // A refused process number gives exit code 1.
  EXPECT_EQ(invalid.exitCode, 1) << invalid.err;
  EXPECT_EQ(invalid.out.rfind("error: Fehler: \"abc\"", 0), 0u) << invalid.out;
  EXPECT_TRUE(server.Requests().empty());

  const auto updated = run({"999999999"});
  EXPECT_EQ(updated.exitCode, 0) << updated.err;
  EXPECT_EQ(updated.out, kSuccess + "\n");
  // The no-display notice and the file names go to standard error, so standard output still holds
  // only the final message.
  EXPECT_NE(updated.err.find("no display"), std::string::npos) << updated.err;
  EXPECT_NE(updated.err.find("tavro_svn.so"), std::string::npos) << updated.err;
  EXPECT_TRUE(HasContent("tavro_svn.so", newModule));
}

}  // namespace
