// The stand-in's ribbon: the test add-in's XML placed among the host's tabs, the Office menu and
// the backstage; callbacks by name, their answers kept until invalidated; clicks; the checks of
// the XML with their lines.
#include <gtest/gtest.h>

#include "platform/com/Module.h"
#include "standins/access/ui/Host.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace standin {
namespace {

namespace office = host::office;
using testsupport::EnvGuard;
using testsupport::TempDir;

// Searches depth first and checks each item before its children, so the first match in document
// order wins at any nesting depth; it returns nullptr only when no item anywhere carries the id.
const RibbonItem* FindItem(const std::vector<RibbonItem>& items, const std::string& id) {
  for (const auto& item : items) {
    if (item.id == id) return &item;
    if (const auto* found = FindItem(item.children, id)) return found;
  }
  return nullptr;
}

// Lists only the ids of the given level, in order, without descending into children, so comparing
// it with a vector checks both membership and order of tabs or groups.
std::vector<std::string> Ids(const std::vector<RibbonItem>& items) {
  std::vector<std::string> ids;
  for (const auto& item : items) ids.push_back(item.id);
  return ids;
}

// The fixture is parameterised by the host version (12 or 14, from the instantiation below), and
// members are built in declaration order: dir_ must come before registryEnv_, whose value is
// derived from the temporary folder.
class RibbonAddInTest : public ::testing::TestWithParam<int> {
 protected:
  // The registry variable points the host at a registry inside the temporary folder, and the
  // ribbon XML variable is removed so that no value from the outer environment reaches the run;
  // both are restored when the fixture goes away.
  RibbonAddInTest()
      : registryEnv_("TAVRO_REGISTRY_DIR", (dir_ / "registry").string()),
        xmlEnv_("STANDIN_TEST_RIBBON_XML", std::nullopt) {
    // The test add-in is registered before the host starts; EXPECT rather than ASSERT, so a failed
    // registration is reported but the constructor still completes.
    com::Module module(STANDIN_TEST_ADDIN);
    EXPECT_EQ(module.RegisterServer(), com::S_OK);
    host_ = std::make_unique<StandinHost>(
        HostOptions{GetParam(), HostLanguage::English, {}, dir_ / "registry", {}});
    host_->Start();
    // The add-in's own dispatch object, reached through the host's COMAddIns collection; Calls and
    // LabelCalls read the add-in's log through it.
    addIn_ = host_->App()->COMAddIns()->Item("StandinTest.AddIn")->Object();
  }
  // The add-in's log of calls as one string, one entry per line, which the tests search with find.
  std::string Calls() { return com::GetProperty(*addIn_, "Calls").toString(); }
  // How many times the add-in's GetLabel callback has answered for the given control id.
  int LabelCalls(const std::string& id) {
    return com::CallMethod(*addIn_, "LabelCalls", {com::Variant(id)}).toInt32();
  }

  TempDir dir_;
  EnvGuard registryEnv_;
  EnvGuard xmlEnv_;
  std::unique_ptr<StandinHost> host_;
  com::ComPtr<com::IDispatch> addIn_;
};

TEST_P(RibbonAddInTest, PlacesTheAddInsTabsGroupsAndMenus) {
  // The whole sequence is searched as one substring, so these calls must appear adjacent and in
  // this order, though other entries may come before or after it.
  EXPECT_NE(Calls().find("OnConnection 1\nGetCustomUI Microsoft.Access.Database\nOnRibbonLoad\n"
                         "OnAddInsUpdate\nOnStartupComplete\n"),
            std::string::npos)
      << Calls();
  EXPECT_TRUE(host_->Ribbon().Issues().empty());
  const RibbonView view = host_->Ribbon().View();
  // The host's four tabs keep their order and the add-in's tab is appended after them.
  EXPECT_EQ(Ids(view.tabs),
            (std::vector<std::string>{"TabHomeAccess", "TabCreate", "TabExternalData",
                                      "TabDatabaseTools", "TabTest"}));
  const RibbonItem* tools = FindItem(view.tabs, "TabDatabaseTools");
  // The add-in's group sits inside the host's tab, directly before the host's own
  // GroupDatabaseTools.
  EXPECT_EQ(Ids(tools->children),
            (std::vector<std::string>{"GroupMacro", "GroupShowHide", "GroupAnalyze",
                                      "GroupTestTools", "GroupDatabaseTools"}));
  // ASSERT because the item is dereferenced below.
  const RibbonItem* hello = FindItem(view.tabs, "TestButtonHello");
  ASSERT_NE(hello, nullptr);
  EXPECT_EQ(hello->label, "Label TestButtonHello");
  EXPECT_EQ(hello->supertip, "Label TestButtonHello");
  EXPECT_EQ(hello->size, "large");
  EXPECT_EQ(hello->imageMso, "ImportTextFile");
  // The result is dereferenced without a check: a missing control ends the test with a crash
  // rather than a failure.
  EXPECT_FALSE(FindItem(view.tabs, "TestButtonImage")->image.isNull());  // through loadImage
  EXPECT_EQ(FindItem(view.tabs, "TestMenuSeparator")->label, "Group");
  // Version 12 places the add-in's entries in the Office menu and has no backstage; version 14 has
  // a backstage and an empty Office menu.
  if (GetParam() == 12) {
    EXPECT_TRUE(view.backstage.empty());
    ASSERT_NE(FindItem(view.officeMenu, "TestMenuButton"), nullptr);
    EXPECT_EQ(FindItem(view.officeMenu, "TestMenuButton")->label, "Label TestMenuButton");
  } else {
    EXPECT_TRUE(view.officeMenu.empty());
    const auto ids = Ids(view.backstage);
    const auto at = std::find(ids.begin(), ids.end(), "TestBackstage");
    ASSERT_NE(at, ids.end());
    // The add-in's backstage item is placed directly before the host's ApplicationOptionsDialog.
    EXPECT_EQ(*std::next(at), "ApplicationOptionsDialog");
    EXPECT_EQ(FindItem(view.backstage, "TestBackLabel")->label, "Label TestBackLabel");
  }
}

TEST_P(RibbonAddInTest, KeepsAnswersUntilTheAddInInvalidates) {
  auto& ribbon = host_->Ribbon();
  // Two views in a row: the label count of 2 below shows the second view was answered from kept
  // answers.
  ribbon.View();
  ribbon.View();
  // Its label and its supertip both come from GetLabel: asked once each.
  EXPECT_EQ(LabelCalls("TestButtonHello"), 2);
  // The first and last occurrences coincide, so the image was loaded no more than once across both
  // views.
  EXPECT_EQ(Calls().find("LoadImage testface"), Calls().rfind("LoadImage testface"));
  // These change only what the add-in would answer; the ribbon keeps its old answers until an
  // invalidation.
  com::CallMethod(*addIn_, "SetLabel", {com::Variant("TestButtonHello"), com::Variant("Neu")});
  com::CallMethod(*addIn_, "SetLabel", {com::Variant("TestMenuItem"), com::Variant("Item neu")});
  EXPECT_EQ(FindItem(ribbon.View().tabs, "TestButtonHello")->label, "Label TestButtonHello");
  // One control: only its answers are asked again.
  EXPECT_EQ(com::CallMethod(*addIn_, "Invalidate", {com::Variant("TestMenuItem")}).toInt32(),
            com::S_OK);
  // Only TestMenuItem was invalidated, so only its label is new.
  auto view = ribbon.View();
  EXPECT_EQ(FindItem(view.tabs, "TestMenuItem")->label, "Item neu");
  EXPECT_EQ(FindItem(view.tabs, "TestButtonHello")->label, "Label TestButtonHello");
  // An id that is not on the ribbon is refused with E_INVALIDARG.
  EXPECT_EQ(com::CallMethod(*addIn_, "Invalidate", {com::Variant("NoSuchControl")}).toInt32(),
            com::E_INVALIDARG);
  // The whole ribbon.
  const auto revision = ribbon.Revision();
  // Invalidate without an id drops every kept answer and raises the ribbon's revision.
  com::CallMethod(*addIn_, "Invalidate");
  EXPECT_GT(ribbon.Revision(), revision);
  EXPECT_EQ(FindItem(ribbon.View().tabs, "TestButtonHello")->label, "Neu");
  // The count is 2 from the first view (label and supertip) plus 2 after the full invalidation;
  // the single-control invalidation added none.
  EXPECT_EQ(LabelCalls("TestButtonHello"), 4);
}

TEST_P(RibbonAddInTest, AClickRunsOnActionAndTheUpdateEvent) {
  auto& ribbon = host_->Ribbon();
  // A baseline is taken because updates may already have been counted during start-up; only the
  // increase from one click is checked.
  const int updates = com::GetProperty(*addIn_, "UpdateCount").toInt32();
  ribbon.Click("TestButtonHello");
  EXPECT_NE(Calls().find("OnAction TestButtonHello"), std::string::npos);
  EXPECT_EQ(com::GetProperty(*addIn_, "UpdateCount").toInt32(), updates + 1);
  // A button in the add-in's group on the host's database tools tab is clickable too.
  ribbon.Click("TestToolsButton");
  EXPECT_NE(Calls().find("OnAction TestToolsButton"), std::string::npos);
  com::CallMethod(*addIn_, "SetEnabled", {com::Variant("TestButtonHello"), com::Variant(false)});
  // The disabled state is read only after invalidation, as for labels.
  com::CallMethod(*addIn_, "Invalidate");
  EXPECT_FALSE(FindItem(ribbon.View().tabs, "TestButtonHello")->enabled);
  // A click on a disabled control, an unknown id or a control without an action throws instead of
  // reaching the add-in.
  EXPECT_THROW(ribbon.Click("TestButtonHello"), std::runtime_error);
  EXPECT_THROW(ribbon.Click("NoSuchControl"), std::runtime_error);
  EXPECT_THROW(ribbon.Click("TestMenu"), std::runtime_error);  // a menu has no action
}

INSTANTIATE_TEST_SUITE_P(Versions, RibbonAddInTest, ::testing::Values(12, 14));

// A second add-in is written into the file-backed registry under the host's Access add-ins key,
// next to the registered test add-in.
TEST(RibbonFaultTest, AnAddInThatFailsAfterConnectingLeavesNothingOnTheRibbon) {
  TempDir dir;
  EnvGuard registryEnv("TAVRO_REGISTRY_DIR", (dir / "registry").string());
  EnvGuard xmlEnv("STANDIN_TEST_RIBBON_XML", std::nullopt);
  com::Module module(STANDIN_TEST_ADDIN);
  ASSERT_EQ(module.RegisterServer(), com::S_OK);
  platform::Registry registry(dir / "registry");
  auto key = registry.CreateKey(platform::Hive::CurrentUser,
                                std::string(host::kAccessAddInsKey) + "\\StandinTest.StartupFails");
  key->WriteString("FriendlyName", "Failing");
  key->WriteDword("LoadBehavior", 3);
  StandinHost host({14, HostLanguage::English, {}, dir / "registry", {}});
  host.Start();
  // Exactly one message is reported by the host during start-up.
  ASSERT_EQ(host.Messages().size(), 1u);
  const auto tabs = Ids(host.Ribbon().View().tabs);
  // TabTest appears once: nothing is added for the failing add-in, and the working add-in's tab is
  // not duplicated.
  EXPECT_EQ(std::count(tabs.begin(), tabs.end(), "TabTest"), 1);  // the working add-in's only
}

// --- the checks ---

// Callbacks of an add-in: GetLabel answers, GetRaises fails.
class Callbacks final : public com::DispatchImpl<com::IDispatch> {
 public:
  // Members are registered under the names that the XML's getLabel attributes refer to; GetRaises
  // throws, which is how the CallbackRaises case reaches a failing callback.
  Callbacks() {
    AddMember({.name = "GetLabel", .params = {"control"}, .method = [](const com::DispatchArgs&) {
                 return com::Variant("label");
               }});
    AddMember({.name = "GetRaises",
               .params = {"control"},
               .method = [](const com::DispatchArgs&) -> com::Variant {
                 throw std::runtime_error("broken");
               }});
  }
};

// line is 1-based in the XML text, or 0 for a failure raised by a callback at run time rather than
// by a place in the XML; message is matched as a substring.
struct CheckCase {
  std::string name;
  int version;
  std::string xml;
  int line;                // of the first issue
  std::string message;     // part of it
  std::string stillShown;  // a control id that loads all the same ("" for none)
};

class RibbonCheckTest : public ::testing::TestWithParam<CheckCase> {};

std::string CustomUi(const char* ns, const std::string& inner) {
  return std::string("<customUI xmlns=\"") + ns + "\">\n<ribbon>\n<tabs>\n" + inner +
         "</tabs>\n</ribbon>\n</customUI>\n";
}

// The ribbon host is driven directly without a StandinHost; the view is built before the issues
// are read, so the list also covers whatever building the view reports.
TEST_P(RibbonCheckTest, ReportsWithTheLineAndLoadsTheRest) {
  const auto& c = GetParam();
  RibbonHost ribbon(c.version, HostLanguage::English, nullptr);
  ribbon.LoadXml("Test", c.xml, com::ComPtr<com::IDispatch>(com::MakeObject<Callbacks>().get()));
  const RibbonView view = ribbon.View();
  const auto issues = ribbon.Issues();
  // ASSERT because front() is read below.
  ASSERT_FALSE(issues.empty());
  EXPECT_EQ(issues.front().addIn, "Test");
  EXPECT_EQ(issues.front().line, c.line) << issues.front().message;
  EXPECT_NE(issues.front().message.find(c.message), std::string::npos) << issues.front().message;
  if (c.stillShown.empty()) {
    // Four tabs mean that nothing of the add-in was loaded.
    EXPECT_EQ(view.tabs.size(), 4u);  // the host's own only
  } else {
    EXPECT_NE(FindItem(view.tabs, c.stillShown), nullptr);
  }
}

const std::string kGood = "<tab id=\"T\" label=\"T\">\n<group id=\"G\" label=\"G\">\n";

INSTANTIATE_TEST_SUITE_P(
    Checks, RibbonCheckTest,
    ::testing::Values(
        CheckCase{"Malformed", 14,
                  CustomUi(office::kCustomUiNamespace2009,
                           kGood + "<button id=\"B\" label=\"x\">\n</group></tab>\n"),
                  7, "not well-formed", ""},
        CheckCase{"NamespaceOfALaterVersion", 12,
                  CustomUi(office::kCustomUiNamespace2009,
                           kGood + "<button id=\"B\" label=\"x\"/>\n</group></tab>\n"),
                  1, "custom UI namespace this version reads", ""},
        CheckCase{"UnknownElement", 14,
                  CustomUi(office::kCustomUiNamespace2009,
                           kGood + "<button id=\"B\" label=\"x\"/>\n<knob id=\"K\"/>\n"
                                   "</group></tab>\n"),
                  7, "The element 'knob' is unexpected", "B"},
        CheckCase{
            "UnknownAttribute", 12,
            CustomUi(office::kCustomUiNamespace2006,
                     kGood + "<button id=\"B\" colour=\"red\" label=\"x\"/>\n</group></tab>\n"),
            6, "The 'colour' attribute is not declared", "B"},
        CheckCase{"UnknownCallback", 14,
                  CustomUi(office::kCustomUiNamespace2009,
                           kGood + "<button id=\"B\" getLabel=\"GetLable\"/>\n</group></tab>\n"),
                  6, "Unknown callback name 'GetLable'", "B"},
        CheckCase{"OfficeMenuIn2009", 14,
                  "<customUI xmlns=\"" + std::string(office::kCustomUiNamespace2009) +
                      "\">\n<ribbon>\n<officeMenu/>\n<tabs>\n" + kGood +
                      "<button id=\"B\" label=\"x\"/>\n</group></tab>\n</tabs>\n</ribbon>\n"
                      "</customUI>\n",
                  3, "The element 'officeMenu' is unexpected", "B"},
        CheckCase{"CallbackRaises", 14,
                  CustomUi(office::kCustomUiNamespace2009,
                           kGood + "<button id=\"B\" getLabel=\"GetRaises\"/>\n"
                                   "<button id=\"C\" getLabel=\"GetLabel\"/>\n</group></tab>\n"),
                  0, "The callback 'GetRaises' of 'B' failed", "C"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace standin
