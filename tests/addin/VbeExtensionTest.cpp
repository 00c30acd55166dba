// The add-in in the VBA editor: its menu in the editor's menu bar, its toolbar whose position
// survives a restart, and the project-window entries for the selected component, clicked as the
// user clicks them.
#include <filesystem>
#include <string>

#include "AddinFixture.h"
#include "addin/host/Office.h"
#include "standin/app/Fixtures.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using host::office::CommandBarControl;

constexpr const char* kStdModule =
    "Attribute VB_Name = \"basTools\"\r\nOption Compare Database\r\n\r\n"
    "Public Sub Hello()\r\nEnd Sub\r\n";
constexpr const char* kClassModule =
    "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\n"
    "Attribute VB_Name = \"Form_x\"\r\nAttribute VB_GlobalNameSpace = False\r\n"
    "Attribute VB_Creatable = False\r\nAttribute VB_PredeclaredId = False\r\n"
    "Attribute VB_Exposed = False\r\nOption Compare Database\r\n";

class VbeExtensionTest : public ConnectedAddinTest {
 protected:
  void Start() {
    RegisterTortoiseProc();
    project_ = Temp() / "project";
    MakeWorkingCopy(project_);
    StartHost(11);
    OpenDatabaseWithProject("Kunden.mdb", project_);
  }
  void LoadModule(const std::string& name, const std::string& text) {
    const fs::path file = Temp() / (name + ".bas");
    testsupport::WriteBytes(file, text);
    App()->LoadFromText(host::acModule, name, file.string());
  }
  std::shared_ptr<CommandBarControl> Entry(const std::string& caption) {
    return Host().VbeBars().ControlAt("Project Window/" + caption);
  }
  fs::path project_;
};

TEST_F(VbeExtensionTest, MenuToolbarAndProjectWindowEntries) {
  Start();
  // The German editor's menu bar and its "E&xtras" menu.
  EXPECT_TRUE(Host().VbeBars().ControlAt("Menüleiste/Extras/TAVRO-SVN") ||
              Host().VbeBars().ControlAt("Menu Bar/Tools/TAVRO-SVN"));
  const auto toolbar = Host().VbeBars().Find("TAVRO-SVN");
  ASSERT_TRUE(toolbar);
  EXPECT_TRUE(toolbar->Visible());
  EXPECT_GE(toolbar->Controls()->Count(), 9);

  LoadModule("basTools", kStdModule);
  App()->SelectVBComponent("basTools");
  const auto exportEntry = Entry("Exportieren");
  ASSERT_TRUE(exportEntry);
  EXPECT_TRUE(exportEntry->Visible());
  EXPECT_TRUE(exportEntry->Enabled());
  const auto tortoise = Entry("TortoiseSVN");
  ASSERT_TRUE(tortoise);
  EXPECT_TRUE(tortoise->Visible() && tortoise->Enabled());
  // The TortoiseSVN popup's entries follow the selection too.
  const auto update = Host().VbeBars().ControlAt("Project Window/TortoiseSVN/Update");
  ASSERT_TRUE(update);
  EXPECT_TRUE(update->Enabled());

  Host().VbeBars().Click(exportEntry);
  EXPECT_TRUE(fs::exists(project_ / "M_basTools.def")) << UiLog();

  // A class module named like a form's module is a module of that full name.
  LoadModule("Form_x", kClassModule);
  App()->SelectVBComponent("Form_x");
  Host().VbeBars().Click(Entry("Exportieren"));
  EXPECT_TRUE(fs::exists(project_ / "M_Form_x.def")) << UiLog();

  // A form's document module stands for the form: its export writes the form's file.
  const fs::path formText = Temp() / "Orders.txt";
  testsupport::WriteBytes(formText, standin::fixtures::kForm);
  App()->LoadFromText(host::acForm, "Orders", formText.string());
  App()->SelectVBComponent("Form_Orders");
  ASSERT_TRUE(Entry("Exportieren")->Visible());
  Host().VbeBars().Click(Entry("Exportieren"));
  EXPECT_TRUE(fs::exists(project_ / "F_Orders.def")) << UiLog();

  // Nothing selected that maps to an object: the entries are hidden.
  App()->SelectVBComponent("");
  EXPECT_FALSE(Entry("Exportieren")->Visible());
  EXPECT_FALSE(Entry("TortoiseSVN")->Visible());
}

TEST_F(VbeExtensionTest, ToolbarPositionSurvivesARestart) {
  Start();
  auto toolbar = Host().VbeBars().Find("TAVRO-SVN");
  ASSERT_TRUE(toolbar);
  toolbar->SetRowIndex(3);
  toolbar->SetTop(77);
  toolbar->SetLeft(123);
  CloseHost();
  const auto key =
      Registry().OpenKey(platform::Hive::CurrentUser, "Software\\Brevant-Labs\\TAVRO-SVN");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadDword("ToolbarLeft"), 123u);
  StartHost(11);
  toolbar = Host().VbeBars().Find("TAVRO-SVN");
  ASSERT_TRUE(toolbar);
  EXPECT_EQ(toolbar->Top(), 77);
  EXPECT_EQ(toolbar->Left(), 123);
}

TEST_F(VbeExtensionTest, NoToolbarWithShowButtonsOff) {
  WriteConfiguration({{"ShowButtons", "False"}});
  StartHost(11);
  EXPECT_FALSE(Host().VbeBars().Find("TAVRO-SVN"));
  CloseHost();
  EXPECT_FALSE(
      Registry().KeyExists(platform::Hive::CurrentUser, "Software\\Brevant-Labs\\TAVRO-SVN"));
}

}  // namespace
}  // namespace addintest
