// The access-standin program driven headless as a user: the test add-in loaded from the
// registry, its context entry, menu popup and ribbon used through the script commands.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>

#include "platform/com/Module.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using testsupport::EnvGuard;
using testsupport::TempDir;

struct Result {
  // The code stays -1 when the program could not be started or did not exit normally.
  int code = -1;
  std::string output;
};

// Runs the program with a script; standard output and error joined.
Result RunScript(const TempDir& dir, const std::string& options, const std::string& script) {
  // The script goes to a file in the test directory, and the command joins standard error into
  // standard output with 2>&1.
  testsupport::WriteBytes(dir / "script.txt", script);
  const std::string command = std::string(TAVRO_BINARY_DIR) +
                              "/standins/access/program/access-standin --headless " + options +
                              " --script '" + (dir / "script.txt").string() + "' 2>&1";
  Result result;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // Output is read in 4096-byte chunks until end of file, appending exactly the bytes each fread
  // returned.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) {
    result.output.append(buffer.data(), n);
  }
  const int status = ::pclose(pipe);
  // pclose gives a wait status. Only a normal exit yields its code; a signal leaves -1.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

class ProgramUiTest : public ::testing::Test {
 protected:
  // dir_ is declared first, so it exists before the guards that are built from its paths. The
  // module registers while TAVRO_REGISTRY_DIR points at the test registry, which the program later
  // reads.
  ProgramUiTest()
      : registry_("TAVRO_REGISTRY_DIR", (dir_ / "registry").string()),
        log_("STANDIN_TEST_ADDIN_LOG", (dir_ / "calls.log").string()) {
    com::Module module(STANDIN_TEST_ADDIN);
    EXPECT_EQ(module.RegisterServer(), com::S_OK);
  }
  TempDir dir_;
  EnvGuard registry_;
  EnvGuard log_;
};

TEST_F(ProgramUiTest, DrivesContextMenusAndMenusOfAGermanHost) {
  // The German host names the Tools menu "E&xtras". The last click-bar on "Menu Bar/&Tools" runs
  // under try, so its "no control" error is printed while the script still ends with code 0.
  const auto result = RunScript(dir_, "--access-version 11 --language de",
                                "new-database " + (dir_ / "db.mdb").string() +
                                    "\n"
                                    "create-table Kunden Id:long\n"
                                    "select table Kunden\n"
                                    "context-menu\n"
                                    "click-context \"Test Entry\"\n"
                                    "click-bar \"Menu Bar/E&xtras/Test Add-in/Say &Hello\"\n"
                                    "try click-bar \"Menu Bar/&Tools\"\n"
                                    "addins\n");
  EXPECT_EQ(result.code, 0) << result.output;
  // context-menu prints the bar's name and then one line per control, giving type, caption,
  // enabled, visible and a last field that here is TestAddIn.Context.
  EXPECT_NE(result.output.find("Database Table/Query\n"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("  button | Test &Entry | enabled | visible | TestAddIn.Context"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("no control 'Menu Bar/&Tools'"), std::string::npos);
  EXPECT_NE(result.output.find("StandinTest.AddIn | connected"), std::string::npos);
  // Both clicks reached the add-in, context entry first, in the order the script ran them.
  const std::string calls = testsupport::ReadBytes(dir_ / "calls.log");
  EXPECT_NE(calls.find("Click Test &Entry by Test &Entry\nClick Say &Hello by Say &Hello\n"),
            std::string::npos)
      << calls;
}

TEST_F(ProgramUiTest, DumpsAndClicksTheRibbon) {
  // The try prefix lets the click on TestMenuDisabled2, which the ribbon does not show, fail
  // without stopping the script, so the exit code stays 0.
  const auto result = RunScript(dir_, "--access-version 14",
                                "ribbon\n"
                                "click-ribbon TestButtonHello\n"
                                "try click-ribbon TestMenuDisabled2\n"
                                "ribbon-issues\n");
  EXPECT_EQ(result.code, 0) << result.output;
  EXPECT_NE(result.output.find("      button TestButtonHello | Label TestButtonHello | enabled | "
                               "visible\n"),
            std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("backstage\n"), std::string::npos);
  EXPECT_NE(result.output.find("the ribbon shows no control 'TestMenuDisabled2'"),
            std::string::npos);
  EXPECT_NE(testsupport::ReadBytes(dir_ / "calls.log").find("OnAction TestButtonHello"),
            std::string::npos);
}

// answer-window runs a user-interface command and fails when the window it waits for never
// opens (the ribbon button here opens none), so a script never goes on as if it had clicked.
TEST_F(ProgramUiTest, AnswerWindowFailsWhenTheWindowDoesNotOpen) {
  // The first answer-window line has no try. The ribbon button opens no window, and the run ends
  // with code 1.
  const auto result = RunScript(dir_, "--access-version 14",
                                "answer-window TDlgImExport btnOK click-ribbon TestButtonHello\n"
                                "try answer-window TDlgImExport btnOK list\n");
  EXPECT_EQ(result.code, 1) << result.output;
  EXPECT_NE(result.output.find("answer-window: the window 'TDlgImExport' did not open"),
            std::string::npos)
      << result.output;
  // The command itself ran.
  EXPECT_NE(testsupport::ReadBytes(dir_ / "calls.log").find("OnAction TestButtonHello"),
            std::string::npos);
  // A separate run: answer-window rejects 'list' because it is not a user-interface command.
  const auto other = RunScript(dir_, "--access-version 14", "answer-window TDlgX btnOK list\n");
  EXPECT_NE(other.output.find("answer-window runs a user-interface command, not 'list'"),
            std::string::npos)
      << other.output;
}

}  // namespace
