// Commands of the catalogue run as the ribbon runs them: a click on a control id, the messages
// answered from a script, TortoiseSVN's stand-in recording its command lines.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"
#include "support/DesktopOpenRecorder.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

// Fixture for commands run on a working copy. workingCopy_ is set only by ConnectToWorkingCopy, so
// a test calls it before reading the folder.
class CommandTest : public ConnectedAddinTest {
 protected:
  // The add-in connected to a database whose project folder is a working copy.
  void ConnectToWorkingCopy() {
    RegisterTortoiseProc();
    workingCopy_ = Temp() / "project";
    MakeWorkingCopy(workingCopy_);
    StartHost();
    // The commands act on the open database's project folder, so the working copy becomes that
    // folder here.
    OpenDatabaseWithProject("Kunden.accdb", workingCopy_);
  }

  fs::path workingCopy_;
};

class UnknownRibbonIdTest : public CommandTest,
                            public ::testing::WithParamInterface<const char*> {};

TEST_P(UnknownRibbonIdTest, ShowsTheWarningWithTheId) {
  const std::string id = GetParam();
  // The answer is queued before the click so that the warning box raised by the unknown id gets
  // its OK.
  UiScript({"message Ok " + id});
  ConnectToWorkingCopy();
  RibbonClick(id);
  EXPECT_NE(UiLog().find("message box (warning, OK) \"TAVRO\": \"Funktion für '" + id +
                         "' nicht implementiert!\""),
            std::string::npos)
      << UiLog();
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

// Ids compare case-sensitively; a menu has no command of its own.
INSTANTIATE_TEST_SUITE_P(Ids, UnknownRibbonIdTest,
                         ::testing::Values("TAVROButtonNothing", "tavrobuttonsvnupdate",
                                           "TAVROButtonTortoise"));

struct TortoiseCase {
  const char* ribbonId;
  const char* commandLine;  // how the run's line starts
};

class TortoiseCommandTest : public CommandTest,
                            public ::testing::WithParamInterface<TortoiseCase> {};

TEST_P(TortoiseCommandTest, RunsTheCommandOnTheProjectFolder) {
  ConnectToWorkingCopy();
  RibbonClick(GetParam().ribbonId);
  const auto runs = WaitForTortoiseRuns(1);
  ASSERT_EQ(runs.size(), 1u) << TortoiseLogText();
  // rfind(prefix, 0) == 0 holds only when the recorded line starts with the command. For example,
  // "/command:update ..." matches "/command:update".
  EXPECT_EQ(runs[0].rfind(GetParam().commandLine, 0), 0u) << runs[0];
  // The working-copy path must appear somewhere in the same line, so the command ran on the
  // project folder.
  EXPECT_NE(runs[0].find(workingCopy_.string()), std::string::npos) << runs[0];
}

INSTANTIATE_TEST_SUITE_P(
    Commands, TortoiseCommandTest,
    ::testing::Values(TortoiseCase{"TAVROButtonSVNUpdate", "/command:update"},
                      TortoiseCase{"TAVROButtonSVNShowLog", "/command:log"},
                      TortoiseCase{"TAVROButtonSVNCleanup", "/command:cleanup"},
                      TortoiseCase{"TAVROButtonSVNChanges", "/command:repostatus"}),
    [](const auto& info) { return std::string(info.param.ribbonId); });

TEST_F(CommandTest, OpenFolderHandsTheProjectFolderToTheDesktop) {
  const testsupport::DesktopOpenRecorder opener(Temp());
  ConnectToWorkingCopy();
  RibbonClick("TAVROButtonFolder");
  const std::string opened = opener.WaitForOpened();
  // The opened string may carry more after the folder. Only its first workingCopy_.string().size()
  // characters are compared, as a path.
  EXPECT_EQ(fs::path(opened.substr(0, workingCopy_.string().size())), workingCopy_) << opened;
}

// The unit-test gate of the commit: level 0 ignores failing tests, level 1 warns and commits,
// level 2 refuses.
struct GateCase {
  const char* name;
  int level;
  const char* message;  // the dialog shown, empty for none
  bool commits;
};

class CommitGateTest : public CommandTest, public ::testing::WithParamInterface<GateCase> {};

// Class module text with an AccUnit test class whose single test calls Assert.Fail, so the commit
// sees a failing test.
constexpr const char* kFailingTestClass =
    "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\n"
    "Attribute VB_Name = \"CustomerTests\"\r\nOption Compare Database\r\n"
    "'AccUnit:TestClass\r\n\r\nPublic Sub TotalIsWrong()\r\n    Assert.Fail \"not yet\"\r\n"
    "End Sub\r\n";

TEST_P(CommitGateTest, FailingTestsAtTheLevel) {
  const GateCase& c = GetParam();
  // The level is written before the database opens, since opening a database reloads the settings.
  WriteConfiguration({{"PruvitWarnLevel", std::to_string(c.level)}});
  // An empty message means no dialog is expected, so no answer is scripted.
  if (*c.message) UiScript({std::string("message Ok ") + c.message});
  ConnectToWorkingCopy();
  const fs::path library = Temp() / "AccUnit.tlb";
  // A stub type library file carrying the test framework's GUID, referenced from the VBA project
  // below.
  testsupport::WriteBytes(
      library, std::string("[TypeLib]\nName=AccUnit\nGUID=") + standin::kTestFrameworkGuid + "\n");
  App()->VBE()->ActiveVBProject()->References()->AddFromFile(library.string());
  const fs::path classFile = Temp() / "CustomerTests.cls";
  testsupport::WriteBytes(classFile, kFailingTestClass);
  App()->LoadFromText(host::acModule, "CustomerTests", classFile.string());

  RibbonClick("TAVROButtonSVNCommit");
  if (*c.message) {
    EXPECT_NE(UiLog().find(c.message), std::string::npos) << UiLog();
  } else {
    // With no dialog expected, the UI log must stay empty.
    EXPECT_EQ(UiLog(), "");
  }
  if (c.commits) {
    const auto runs = WaitForTortoiseRuns(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].rfind("/command:commit", 0), 0u) << runs[0];
  } else {
    // Nothing is awaited when no commit is expected. The fixed 300 ms pause gives a late run time
    // to appear before the log is checked to be empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(TortoiseLogText(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, CommitGateTest,
    ::testing::Values(
        GateCase{"Off", 0, "", true},
        GateCase{"Warn", 1, "(warning, OK) \"TAVRO\": \"Tests fehlgeschlagen!\"", true},
        GateCase{"Block", 2, "(error, OK) \"TAVRO\": \"Tests fehlgeschlagen!\"", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace addintest
