// The add-in's ribbon as the host shows it: the definition loaded without a reported problem in
// both schemas and both layouts, its texts, and the enabled and visible states over the states a
// user meets (no database, a database without a working copy, a working copy, TortoiseSVN
// missing, buttons or TortoiseSVN switched off in the settings).
#include <QImage>
#include <QPushButton>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "AddinFixture.h"
#include "addin/host/Picture.h"
#include "standins/access/ui/Host.h"
#include "support/ModalWindow.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

// Each control of the dump: "element id" -> "label | enabled | visible".
std::map<std::string, std::string> ParseDump(const std::string& dump) {
  std::map<std::string, std::string> controls;
  std::istringstream lines(dump);
  std::string line;
  while (std::getline(lines, line)) {
    const auto start = line.find_first_not_of(' ');
    const auto bar = line.find(" | ");
    if (start == std::string::npos || bar == std::string::npos) continue;
    const std::string head = line.substr(start, bar - start);
    controls[head.substr(head.find(' ') + 1)] = line.substr(bar + 3);
  }
  return controls;
}

class RibbonTest : public ConnectedAddinTest {
 protected:
  std::string Issues() {
    std::string text;
    for (const auto& issue : Host().Ribbon().Issues()) {
      text += issue.addIn + ":" + std::to_string(issue.line) + ": " + issue.message + "\n";
    }
    return text;
  }
  // "enabled | visible" of a control the ribbon shows ("" when it has none of that id).
  std::string StateOf(const std::string& id) {
    const auto controls = ParseDump(Host().Ribbon().Dump());
    const auto it = controls.find(id);
    if (it == controls.end()) return "";
    return it->second.substr(it->second.find(" | ") + 3);
  }
  std::string Dump() { return Host().Ribbon().Dump(); }
};

// Both schemas and both layouts load without a problem; the group and the Office menu or
// backstage tab stand where the definition puts them.
struct LayoutCase {
  int version;
  bool ownRibbon;
};

class RibbonLayoutTest : public RibbonTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(RibbonLayoutTest, LoadsWithoutProblemsAndPlacesTheGroup) {
  WriteConfiguration({{"OwnRibbon", GetParam().ownRibbon ? "True" : "False"}});
  StartHost(GetParam().version);
  EXPECT_EQ(Issues(), "");
  const std::string dump = Dump();
  const auto group = dump.find("group GroupTavro | TAVRO-SVN");
  ASSERT_NE(group, std::string::npos) << dump;
  const auto ownTab = dump.find("tab TabTavroSvn");
  if (GetParam().ownRibbon) {
    ASSERT_NE(ownTab, std::string::npos);
    EXPECT_LT(ownTab, group);
  } else {
    EXPECT_EQ(ownTab, std::string::npos) << dump;
    // On the database tools tab, before the host's own group there.
    const auto tools = dump.find("tab TabDatabaseTools");
    ASSERT_NE(tools, std::string::npos);
    EXPECT_LT(tools, group);
    EXPECT_LT(group, dump.find("group GroupDatabaseTools"));
  }
  // The Office menu (2007) or backstage tab (2010) offers create, wizard and settings.
  const std::string place = GetParam().version >= 14 ? "backstage\n" : "officeMenu\n";
  const auto menu = dump.find(place);
  ASSERT_NE(menu, std::string::npos) << dump;
  for (const char* id : {"TAVROMenuCreate", "TAVROMenuWizard", "TAVROMenuSettings"}) {
    EXPECT_GT(dump.find(std::string(id) + " | "), menu) << id;
  }
  EXPECT_NE(dump.find("TAVROMenuCreate | Projekt neu erzeugen..."), std::string::npos) << dump;
}

INSTANTIATE_TEST_SUITE_P(Versions, RibbonLayoutTest,
                         ::testing::Values(LayoutCase{12, true}, LayoutCase{12, false},
                                           LayoutCase{14, true}, LayoutCase{14, false}));

// Enabled and visible states through what the host shows, over the user's situations.
struct StateCase {
  const char* name;
  bool tortoise;     // TortoiseProc installed
  bool database;     // a database is open
  bool workingCopy;  // its project folder is a working copy
  std::vector<std::pair<std::string, std::string>> settings;
  std::map<std::string, std::string> expected;  // id -> "enabled | visible"
};

class RibbonStateTest : public RibbonTest, public ::testing::WithParamInterface<StateCase> {};

TEST_P(RibbonStateTest, ShowsTheRulesState) {
  const StateCase& c = GetParam();
  const fs::path project = PrepareProject(c.tortoise, c.workingCopy, c.settings);
  StartHost(14);
  // Opening the database fires the host's update event, which invalidates the ribbon.
  if (c.database) OpenDatabaseWithProject("Kunden.accdb", project);
  for (const auto& [id, state] : c.expected) EXPECT_EQ(StateOf(id), state) << id << "\n" << Dump();
}

const std::string kOn = "enabled | visible";
const std::string kOff = "disabled | visible";
const std::string kHidden = "enabled | hidden";

INSTANTIATE_TEST_SUITE_P(
    States, RibbonStateTest,
    ::testing::Values(StateCase{"NoDatabase",
                                true,
                                false,
                                false,
                                {},
                                {{"TabTavroSvn", kHidden},
                                 {"TAVROMenu", kOn},
                                 {"TAVROButtonImport", kOff},
                                 {"TAVROAddDatabase", kOff},
                                 {"TAVROButtonCreate", kOn},
                                 {"TAVROButtonTortoise", kOn},
                                 {"TAVROButtonSVNUpdate", kOff},
                                 {"TAVROButtonSVNProps", kOn}}},
                      StateCase{"NotAWorkingCopy",
                                true,
                                true,
                                false,
                                {},
                                {{"TabTavroSvn", kOn},
                                 {"TAVROMenu", kHidden},
                                 {"TAVROButtonImport", kOn},
                                 {"TAVROButtonExport", kOn},
                                 {"TAVROButtonDelete", kOn},
                                 {"TAVROButtonFolder", kOn},
                                 {"TAVROAddDatabase", kOn},
                                 {"TAVROButtonSVNCommit", kOff},
                                 {"TAVROButtonSVNBrowse", kOff},
                                 {"TAVROButtonSVNProps", kOn},
                                 {"TAVROButtonSVNSetup", kOn},
                                 {"TAVROButtonSVNAbout", kOn}}},
                      StateCase{"WorkingCopy",
                                true,
                                true,
                                true,
                                {},
                                {{"TAVROButtonSVNUpdate", kOn},
                                 {"TAVROButtonSVNCommit", kOn},
                                 {"TAVROButtonSVNShowLog", kOn},
                                 {"TAVROButtonSVNChanges", kOn},
                                 {"TAVROButtonSVNRevision", kOn},
                                 {"TAVROButtonSVNRevert", kOn},
                                 {"TAVROButtonSVNAdd", kOn},
                                 {"TAVROButtonSVNCleanup", kOn},
                                 {"TAVROButtonSVNBrowse", kOn}}},
                      // Disabled, not hidden, without TortoiseProc.
                      StateCase{"TortoiseMissing",
                                false,
                                true,
                                true,
                                {},
                                {{"TAVROButtonTortoise", kOff},
                                 {"TAVROAddDatabase", kOff},
                                 {"TAVROButtonSVNUpdate", kOff},
                                 {"TAVROButtonImport", kOn}}},
                      StateCase{"ShowButtonsOff",
                                true,
                                true,
                                true,
                                {{"ShowButtons", "False"}},
                                {{"TabTavroSvn", kHidden}, {"GroupTavro", kHidden}}},
                      StateCase{"EnableTortoiseOff",
                                true,
                                true,
                                true,
                                {{"EnableTortoise", "False"}},
                                {{"TAVROButtonTortoise", kHidden}, {"TAVROButtonImport", kOn}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The callbacks by name as the host calls them: "???" for an id without a text, an empty
// screentip, the module's pictures by command name and nothing for another name.
TEST_F(RibbonTest, CallbacksAnswerUnknownIdsAndImages) {
  StartHost(12);
  const auto ask = [this](const char* callback, const std::string& id) {
    const auto control = com::MakeObject<RibbonControlObject>(id);
    return com::CallMethod(*AddIn(), callback,
                           {com::Variant(com::ComPtr<com::IDispatch>(control.get()))});
  };
  EXPECT_EQ(ask("_OnGetLabel", "NoSuchControl").toString(), "???");
  EXPECT_EQ(ask("_OnGetSupertip", "TAVROButtonSVNUpdate").toString(), "???");
  EXPECT_EQ(ask("_OnGetDescription", "TAVROButtonSVNAbout").toString(), "Info über TortoiseSVN");
  EXPECT_EQ(ask("_OnGetScreentip", "TAVROButtonImport").toString(), "");
  EXPECT_TRUE(ask("_OnGetEnabled", "NoSuchControl").toBool());
  EXPECT_TRUE(ask("_OnGetVisible", "NoSuchControl").toBool());

  const QImage image = host::ImageOf(
      com::CallMethod(*AddIn(), "_DoLoadImage", {com::Variant("TAVRO_ImportObjects")}));
  EXPECT_EQ(image.size(), QSize(16, 16));
  EXPECT_TRUE(
      com::CallMethod(*AddIn(), "_DoLoadImage", {com::Variant("ImportTextFile")}).isEmpty());
}

// A click on the ribbon reaches the command's handler through the host.
TEST_F(RibbonTest, ClickRunsTheCommand) {
  StartHost(14);
  testsupport::ModalWindow wizard("TDlgWizard", [](QWidget& window) {
    QTest::mouseClick(window.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  Host().Ribbon().Click("TAVROMenuWizard");
  EXPECT_TRUE(wizard.Worked());
}

}  // namespace
}  // namespace addintest
