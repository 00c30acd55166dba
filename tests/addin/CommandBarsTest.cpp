// The add-in's main menu and Database toolbar in the hosts without a ribbon, read and clicked
// through the host's command bars as the user meets them, and the update rules of every control
// over the user's situations.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "AddinFixture.h"
#include "addin/host/Office.h"
#include "addin/uCommandBars.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using host::office::CommandBarButton;
using host::office::CommandBarControl;
using host::office::CommandBarPopup;

std::vector<std::shared_ptr<CommandBarControl>> ControlsOf(
    const std::shared_ptr<host::office::CommandBarControls>& controls) {
  std::vector<std::shared_ptr<CommandBarControl>> result;
  for (int i = 1; i <= controls->Count(); ++i) result.push_back(controls->Item(i));
  return result;
}

// The add-in's controls (those with a CommandId in their help context) in bar order.
std::vector<int> CommandIds(const std::vector<std::shared_ptr<CommandBarControl>>& controls) {
  std::vector<int> ids;
  for (const auto& control : controls) {
    if (!control->BuiltIn()) ids.push_back(control->HelpContextId());
  }
  return ids;
}

class CommandBarsTest : public ConnectedAddinTest, public ::testing::WithParamInterface<int> {
 protected:
  std::shared_ptr<CommandBarControl> At(const std::string& path) {
    return Host().Bars().ControlAt(path);
  }
};

TEST_P(CommandBarsTest, MainMenuAndToolbarCarryTheCommands) {
  RegisterTortoiseProc();
  StartHost(GetParam());
  // The German host's "E&xtras" menu.
  const auto menu = At("Menu Bar/Extras/TAVRO-SVN");
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->BeginGroup());
  const auto entries = ControlsOf(dynamic_cast<CommandBarPopup&>(*menu).Controls());
  EXPECT_EQ(CommandIds(entries), (std::vector<int>{0, 1, 24, 2, 20, 3, 23, 27, 4}));
  std::set<std::string> tags;
  for (const auto& entry : entries) {
    EXPECT_TRUE(entry->Temporary());
    if (entry->Type() != host::office::msoControlButton) continue;
    EXPECT_EQ(entry->Parameter(), "MainMenu") << entry->Caption();
    tags.insert(entry->Tag());
    const auto& button = dynamic_cast<CommandBarButton&>(*entry);
    EXPECT_EQ(button.Style(), host::office::msoButtonIconAndCaption);
    // The face from the icon list, through the clipboard (version 9) or as picture and mask.
    EXPECT_EQ(button.Picture().size(), QSize(16, 16)) << entry->Caption();
  }
  EXPECT_EQ(tags.size(), 8u) << "every main-menu entry has a tag of its own";
  const auto tortoise = At("Menu Bar/Extras/TAVRO-SVN/TortoiseSVN");
  ASSERT_TRUE(tortoise);
  EXPECT_EQ(CommandIds(ControlsOf(dynamic_cast<CommandBarPopup&>(*tortoise).Controls())),
            (std::vector<int>{12, 13, 9, 10, 21, 15, 11, 22, 16, 17, 18, 19}));

  const auto toolbar = ControlsOf(Host().Bars().Item("Database")->Controls());
  EXPECT_EQ(CommandIds(toolbar), (std::vector<int>{0, 1, 24, 2, 20, 3, 23, 27, 4}));
  for (const auto& control : toolbar) {
    if (control->BuiltIn()) continue;
    EXPECT_FALSE(control->TooltipText().empty()) << control->Caption();
    EXPECT_EQ(control->Tag().rfind("TAVRO_", 0), 0u) << control->Tag();
    if (const auto* button = dynamic_cast<CommandBarButton*>(control.get())) {
      EXPECT_EQ(button->Style(), host::office::msoButtonIcon);
      // Transparent where the picture has the list's colour: the mask is white there.
      EXPECT_EQ(button->Mask().isNull(), GetParam() <= 10) << control->Caption();
    }
  }

  // A click on the toolbar's TortoiseSVN "About" runs TortoiseSVN.
  const auto popup = std::find_if(toolbar.begin(), toolbar.end(),
                                  [](const auto& c) { return c->HelpContextId() == 27; });
  ASSERT_NE(popup, toolbar.end());
  const auto about = ControlsOf(dynamic_cast<CommandBarPopup&>(**popup).Controls()).back();
  EXPECT_EQ(about->HelpContextId(), 19);
  Host().Bars().Click(about);
  const auto runs = WaitForTortoiseRuns(1);
  ASSERT_EQ(runs.size(), 1u) << TortoiseLogText();
  EXPECT_EQ(runs[0].rfind("/command:about", 0), 0u) << runs[0];
}

INSTANTIATE_TEST_SUITE_P(Versions, CommandBarsTest, ::testing::Values(9, 11));

TEST_F(ConnectedAddinTest, NoMainMenuOrToolbarWithTheRibbon) {
  StartHost(12);
  EXPECT_FALSE(Host().Bars().ControlAt("Menu Bar/Extras/TAVRO-SVN"));
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// The update rules as the host shows them after its update event, over the user's situations:
// version 11 (main menu, Database toolbar, the database window's context menus).
struct RuleCase {
  const char* name;
  bool tortoise = true;
  bool database = true;
  bool workingCopy = false;
  std::vector<std::pair<std::string, std::string>> settings;
  // The selected object (type, name); none when the type is -1.
  int selectedType = -1;
  // "<place> <CommandId>" -> "enabled|disabled visible|hidden"; places: menu, toolbar, svn (the
  // toolbar's TortoiseSVN popup), table (the table/query context menu), tsvn (its TortoiseSVN
  // popup).
  std::vector<std::pair<std::string, std::string>> expected;
};

class UpdateRulesTest : public ConnectedAddinTest, public ::testing::WithParamInterface<RuleCase> {
 protected:
  std::shared_ptr<CommandBarControl> Find(const std::string& place, int id) {
    std::shared_ptr<host::office::CommandBarControls> controls;
    const auto popupOf = [&](const std::shared_ptr<host::office::CommandBarControls>& parent,
                             int popupId) -> std::shared_ptr<host::office::CommandBarControls> {
      for (const auto& c : ControlsOf(parent)) {
        if (!c->BuiltIn() && c->HelpContextId() == popupId) {
          return dynamic_cast<CommandBarPopup&>(*c).Controls();
        }
      }
      return nullptr;
    };
    if (place == "menu") {
      controls =
          dynamic_cast<CommandBarPopup&>(*Host().Bars().ControlAt("Menu Bar/Extras/TAVRO-SVN"))
              .Controls();
    } else if (place == "toolbar" || place == "svn") {
      controls = Host().Bars().Item("Database")->Controls();
      if (place == "svn") controls = popupOf(controls, 27);
    } else {
      controls = Host().Bars().Item("Database Table/Query")->Controls();
      if (place == "tsvn") controls = popupOf(controls, 36);
    }
    if (!controls) return nullptr;
    for (const auto& c : ControlsOf(controls)) {
      if (!c->BuiltIn() && c->HelpContextId() == id) return c;
    }
    return nullptr;
  }
};

TEST_P(UpdateRulesTest, ControlsFollowTheRules) {
  const RuleCase& c = GetParam();
  const fs::path project = PrepareProject(c.tortoise, c.workingCopy, c.settings);
  StartHost(11);
  if (c.database) {
    OpenDatabaseWithProject("Kunden.mdb", project);
    App()->CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
    App()->CurrentDb()->Execute("CREATE TABLE Basis (Id LONG)");
    if (c.selectedType == host::acTable) App()->SelectObject(host::acTable, "Kunden");
  }
  for (const auto& [where, state] : c.expected) {
    const auto space = where.find(' ');
    const auto control = Find(where.substr(0, space), std::stoi(where.substr(space + 1)));
    ASSERT_TRUE(control) << where;
    EXPECT_EQ(std::string(control->Enabled() ? "enabled" : "disabled") +
                  (control->Visible() ? " visible" : " hidden"),
              state)
        << where;
  }
  if (c.database) {
    // The open-folder button's tooltip names the project folder only while a database is open.
    EXPECT_NE(Find("toolbar", 3)->TooltipText().find("\r[" + project.string()), std::string::npos)
        << Find("toolbar", 3)->TooltipText();
  } else {
    EXPECT_EQ(Find("toolbar", 3)->TooltipText().find('['), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, UpdateRulesTest,
    ::testing::Values(
        RuleCase{.name = "NoDatabase",
                 .database = false,
                 .expected = {{"toolbar 0", "disabled visible"},
                              {"toolbar 3", "disabled visible"},
                              {"toolbar 20", "enabled visible"},
                              {"toolbar 24", "disabled visible"},
                              {"svn 12", "disabled visible"},
                              {"svn 18", "enabled visible"},
                              {"menu 4", "enabled visible"},
                              {"table 5", "disabled hidden"}}},
        RuleCase{.name = "NotAWorkingCopy",
                 .expected = {{"toolbar 0", "enabled visible"},
                              {"toolbar 1", "enabled visible"},
                              {"toolbar 2", "enabled visible"},
                              {"toolbar 24", "enabled visible"},
                              {"menu 0", "enabled visible"},
                              {"svn 12", "disabled visible"},
                              {"svn 17", "disabled visible"}}},
        RuleCase{.name = "WorkingCopy",
                 .workingCopy = true,
                 .expected = {{"svn 9", "enabled visible"},
                              {"svn 10", "enabled visible"},
                              {"svn 11", "enabled visible"},
                              {"svn 12", "enabled visible"},
                              {"svn 13", "enabled visible"},
                              {"svn 15", "enabled visible"},
                              {"svn 16", "enabled visible"},
                              {"svn 21", "enabled visible"},
                              {"svn 22", "enabled visible"}}},
        RuleCase{.name = "TortoiseMissing",
                 .tortoise = false,
                 .workingCopy = true,
                 .expected = {{"toolbar 27", "disabled hidden"},
                              {"toolbar 24", "disabled visible"},
                              {"toolbar 0", "enabled visible"}}},
        // The toolbar and the context entries disappear, the main menu stays.
        RuleCase{.name = "ShowButtonsOff",
                 .settings = {{"ShowButtons", "False"}},
                 .selectedType = host::acTable,
                 .expected = {{"toolbar 0", "enabled hidden"},
                              {"menu 0", "enabled visible"},
                              {"table 6", "enabled hidden"}}},
        // A selected table: its entries, the statement popup, not the query's plain button.
        RuleCase{.name = "TableSelected",
                 .workingCopy = true,
                 .selectedType = host::acTable,
                 .expected = {{"table 5", "enabled visible"},
                              {"table 6", "enabled visible"},
                              {"table 7", "enabled visible"},
                              {"table 8", "disabled hidden"},
                              {"table 36", "enabled visible"},
                              {"tsvn 12", "enabled visible"}}},
        // A kind switched off in the settings hides the entries of the selection.
        RuleCase{.name = "KindDisabled",
                 .settings = {{"ValidObjects", "65534"}},
                 .selectedType = host::acTable,
                 .expected = {{"table 5", "enabled hidden"}, {"table 36", "disabled hidden"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// A sink offered to a source without its event says which sink failed and why.
TEST_F(ConnectedAddinTest, SinkOnTheWrongSourceNamesTheFailure) {
  StartHost(11);
  host::office::FindControlOptions find;
  find.tag = "TAVRO_OpenFolder";
  const auto control = Host().Bars().Item("Database")->FindControl(find);
  ASSERT_TRUE(control);
  auto& button = dynamic_cast<host::office::CommandBarButton&>(*control);
  tavro::TOfficeCommandBarsEvents events;
  try {
    events.Connect(*button.Events());
    FAIL() << "connected to a button's click events";
  } catch (const com::ComError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Unable to connect TOfficeEBaseSink.\r", 0), 0u)
        << e.what();
  }
  EXPECT_FALSE(events.Connected());
}

}  // namespace
}  // namespace addintest
