/*
 * Tests launching and waiting for processes through small /bin/sh scripts. RunAndWait returns the
 * child's exit code, StartDetached returns a pid at once, and WaitForProcessEnd waits for any pid
 * with an optional timeout. Both waits keep Qt events flowing, as zero-delay timers that must have
 * fired show. Start failures throw ProcessError naming the program or folder, and several checks
 * use waitpid to prove no child of the test process is left over.
 */
#include "platform/process/Process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTimer>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using platform::ProcessError;
using platform::ProcessStart;
using testsupport::ReadBytes;
using testsupport::TempDir;

// With "sh -c", the first argument after the script becomes $0 and the rest $1 onward, so the
// scripts here use "$0" as an output file.
ProcessStart Shell(const std::string& script, std::vector<std::string> more = {}) {
  ProcessStart start{"/bin/sh", {"-c", script}, {}};
  start.arguments.insert(start.arguments.end(), more.begin(), more.end());
  return start;
}

// Waits up to five seconds for a file that another process writes.
bool WaitForFile(const std::filesystem::path& file) {
  // 500 tries of 10 ms make the five seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i) std::this_thread::sleep_for(10ms);
  return std::filesystem::exists(file);
}

TEST(RunAndWait, ReturnsTheExitCodeOfTheChild) {
  EXPECT_EQ(platform::RunAndWait(Shell("exit 3")), 3);
  EXPECT_EQ(platform::RunAndWait(Shell("exit 0")), 0);
  // A child ended by a signal reports 128 plus the signal number.
  EXPECT_EQ(platform::RunAndWait(Shell("kill -TERM $$")), 128 + SIGTERM);
  // The child is reaped: no child of ours is left.
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(RunAndWait, PassesArgumentsExactlyAndRunsInTheWorkingFolder) {
  TempDir dir;
  const std::filesystem::path out = dir / "args";
  // Each argument must arrive unchanged, with no quoting, globbing or variable expansion, because
  // printf receives them as separate words.
  const std::vector<std::string> arguments = {
      "two words", "\"quoted\"", "", "back\\slash\\", "$HOME", "*", "it's", "ü€", " lead"};
  // printf '%s\n' puts every argument on its own line; pwd tells the working folder.
  ProcessStart start = Shell("pwd > \"$0\"; printf '[%s]\\n' \"$@\" >> \"$0\"", {out.string()});
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.workingFolder = dir.path();
  ASSERT_EQ(platform::RunAndWait(start), 0);

  std::string expected = std::filesystem::canonical(dir.path()).string() + "\n";
  for (const std::string& argument : arguments) expected += "[" + argument + "]\n";
  EXPECT_EQ(ReadBytes(out), expected);
}

TEST(RunAndWait, KeepsTheQtEventLoopRunningWhileWaiting) {
  bool fired = false;
  // The timer can only fire if events are processed during the wait.
  QTimer::singleShot(0, [&] { fired = true; });
  EXPECT_EQ(platform::RunAndWait(Shell("sleep 0.2")), 0);
  EXPECT_TRUE(fired);
}

TEST(StartProcesses, AMissingProgramOrFolderIsAnErrorNamingIt) {
  TempDir dir;
  const auto expectError = [](const ProcessStart& start, const std::string& part) {
    try {
      platform::RunAndWait(start);
      ADD_FAILURE() << "RunAndWait started " << start.program;
    } catch (const ProcessError& error) {
      EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
    try {
      platform::StartDetached(start);
      ADD_FAILURE() << "StartDetached started " << start.program;
    } catch (const ProcessError& error) {
      EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
  };
  expectError({dir / "no-such-program", {}, {}}, (dir / "no-such-program").string());
  expectError({"tavro-no-such-program-in-path", {}, {}}, "tavro-no-such-program-in-path");
  expectError({"/bin/sh", {"-c", "true"}, dir / "missing"}, (dir / "missing").string());
  // A file that is not executable.
  testsupport::WriteBytes(dir / "plain.txt", "text");
  expectError({dir / "plain.txt", {}, {}}, "plain.txt");
}

TEST(StartDetached, RunsWithoutWaitingAndLeavesNoZombie) {
  TempDir dir;
  const auto started = std::chrono::steady_clock::now();
  // The script writes to a temporary name and renames it, so the file appears only with its full
  // content; $$ is the shell's pid, which must equal what StartDetached returned.
  const pid_t pid = platform::StartDetached(
      Shell("sleep 0.3; echo $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0\"", {(dir / "done").string()}));
  // StartDetached must return well before the 0.3 s sleep ends.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 250ms);
  EXPECT_FALSE(std::filesystem::exists(dir / "done"));
  ASSERT_TRUE(WaitForFile(dir / "done"));
  EXPECT_EQ(ReadBytes(dir / "done"), std::to_string(pid) + "\n");
  // It is nobody's child of ours, so it can never linger as our zombie.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
}

TEST(WaitForProcessEnd, WaitsForAProcessThatIsNotOurChild) {
  const pid_t pid = platform::StartDetached(Shell("sleep 0.3"));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::WaitForProcessEnd(pid, 10s));
  const auto waited = std::chrono::steady_clock::now() - started;
  // The lower bound sits below the 0.3 s sleep to leave room for timing jitter.
  EXPECT_GT(waited, 150ms);
  EXPECT_LT(waited, 5s);
  // The pid has gone: a second wait ends at once.
  const auto again = std::chrono::steady_clock::now();
  EXPECT_TRUE(platform::WaitForProcessEnd(pid));
  EXPECT_LT(std::chrono::steady_clock::now() - again, 100ms);
}

TEST(WaitForProcessEnd, GivesUpAfterTheTimeoutAndPumpsEvents) {
  const pid_t pid = platform::StartDetached(Shell("sleep 10"));
  bool fired = false;
  QTimer::singleShot(0, [&] { fired = true; });
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::WaitForProcessEnd(pid, 100ms));
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 2s);
  EXPECT_TRUE(fired);
  ::kill(pid, SIGKILL);
  EXPECT_TRUE(platform::WaitForProcessEnd(pid, 5s));
  // Pid 0 is rejected with ProcessError.
  EXPECT_THROW(platform::WaitForProcessEnd(0), ProcessError);
}

TEST(WaitForProcessEnd, EndsForOurOwnChildWhenItExits) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::usleep(100'000);
    ::_exit(0);
  }
  EXPECT_TRUE(platform::WaitForProcessEnd(child, 5s));
  // WaitForProcessEnd leaves its own child unreaped, so waitpid still collects it here.
  EXPECT_EQ(::waitpid(child, nullptr, 0), child);
}

}  // namespace
