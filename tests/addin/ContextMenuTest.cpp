// The add-in's entries in the host's context menus, clicked as the user clicks them: on the
// object selected in the navigation pane, with the files and the working copy checked after.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <string>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/BuiltinBars.h"
#include "standins/access/ui/Host.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModuleText =
    "Attribute VB_Name = \"basTools\"\r\nOption Compare Database\r\n\r\n"
    "Public Sub Hello()\r\nEnd Sub\r\n";

class ContextMenuTest : public ConnectedAddinTest {
 protected:
  void SetUp() override {
    ConnectedAddinTest::SetUp();
    RegisterTortoiseProc();
    project_ = Temp() / "project";
    MakeWorkingCopy(project_);
    StartHost(12);
    OpenDatabaseWithProject("Kunden.accdb", project_);
  }

  void LoadModule(const std::string& name, const std::string& text) {
    const fs::path file = Temp() / (name + ".bas");
    testsupport::WriteBytes(file, text);
    App()->LoadFromText(host::acModule, name, file.string());
  }

  // Clicks the add-in's entry (its entry name; the host's own entries may have the same
  // caption) in the context menu of the object.
  void ClickFor(host::AcObjectType type, const std::string& name, const std::string& entry,
                const std::string& caption) {
    App()->SelectObject(type, name);
    const std::string menu = standin::ContextMenuOfType(type, 12);
    host::office::FindControlOptions find;
    find.tag = entry + "@" + menu;
    const auto control = Host().Bars().Item(menu)->FindControl(find);
    ASSERT_TRUE(control) << *find.tag;
    EXPECT_EQ(control->Caption(), caption);
    Host().Bars().Click(control);
  }

  bool ModuleExists(const std::string& name) {
    return App()->CurrentProject()->AllModules()->Contains(name);
  }

  fs::path project_;
};

TEST_F(ContextMenuTest, ExportImportRenameAndDeleteTheSelectedObject) {
  LoadModule("basTools", kModuleText);
  const fs::path file = project_ / "M_basTools.def";

  ClickFor(host::acModule, "basTools", "ExportTable", "Exportieren");
  ASSERT_TRUE(fs::exists(file)) << UiLog();
  EXPECT_NE(testsupport::ReadBytes(file).find("Public Sub Hello()"), std::string::npos);
  EXPECT_NE(UiLog().find("sound Success"), std::string::npos) << UiLog();
  Svn({"add", file.string()});
  Svn({"commit", "-m", "module", project_.string()});

  // A change in the file comes into the database with the import.
  testsupport::WriteBytes(file, std::string(kModuleText) + "\r\nPublic Sub Added()\r\nEnd Sub\r\n");
  ClickFor(host::acModule, "basTools", "ImportTable", "Importieren");
  EXPECT_NE(App()->DesignObjectText(standin::DesignKind::Module, "basTools")->find("Added"),
            std::string::npos);

  // Renamed through TortoiseSVN's rename of the file: the object takes the file's new name.
  const testsupport::EnvGuard newName("TORTOISEPROC_NEWNAME", "M_basNeu.def");
  ClickFor(host::acModule, "basTools", "RenameTable", "Umbenennen...");
  EXPECT_TRUE(fs::exists(project_ / "M_basNeu.def")) << TortoiseLogText();
  EXPECT_TRUE(ModuleExists("basNeu"));
  EXPECT_FALSE(ModuleExists("basTools"));

  // Deleted: the object and, through TortoiseSVN, its file and side files (committed first:
  // TortoiseSVN would ask before removing local modifications).
  for (const char* side : {"M_basNeu.description", "M_basNeu.dat"}) {
    testsupport::WriteBytes(project_ / side, "side file\r\n");
    Svn({"add", (project_ / side).string()});
  }
  Svn({"commit", "-m", "renamed", project_.string()});
  ClickFor(host::acModule, "basNeu", "DeleteTable", "Löschen");
  EXPECT_FALSE(ModuleExists("basNeu"));
  EXPECT_FALSE(fs::exists(project_ / "M_basNeu.def")) << TortoiseLogText();
  EXPECT_FALSE(fs::exists(project_ / "M_basNeu.description"));
  EXPECT_FALSE(fs::exists(project_ / "M_basNeu.dat"));
  EXPECT_NE(Svn({"status", project_.string()}).find("M_basNeu.def"), std::string::npos);
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

TEST_F(ContextMenuTest, RenameWithoutAFileAsksForTheNewName) {
  LoadModule("basTools", kModuleText);
  UiScript({"input basTools", "input basAlt"});
  ClickFor(host::acModule, "basTools", "RenameTable",
           "Umbenennen...");  // unchanged: nothing happens
  EXPECT_TRUE(ModuleExists("basTools"));
  ClickFor(host::acModule, "basTools", "RenameTable", "Umbenennen...");
  EXPECT_TRUE(ModuleExists("basAlt")) << UiLog();
  EXPECT_FALSE(ModuleExists("basTools"));
  EXPECT_NE(UiLog().find("Geben Sie den neuen Namen für 'basTools' ein:"), std::string::npos)
      << UiLog();
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// The TortoiseSVN popup of the context menu acts on the selected object: commit exports it and
// opens the commit of the project folder; update brings its file up to date and imports it.
TEST_F(ContextMenuTest, TortoisePopupCommitsAndUpdatesTheSelectedObject) {
  LoadModule("basTools", kModuleText);
  const std::string popup = "@Navigation Pane object Pop-up/TortoiseSub";
  const auto click = [&](const std::string& entry) {
    App()->SelectObject(host::acModule, "basTools");
    host::office::FindControlOptions find;
    find.tag = entry + popup;
    find.recursive = true;
    const auto control = Host().Bars().Item("Navigation Pane object Pop-up")->FindControl(find);
    ASSERT_TRUE(control) << *find.tag;
    Host().Bars().Click(control);
  };
  const testsupport::EnvGuard message("TORTOISEPROC_MESSAGE", "basTools");
  click("CommitSingle");
  auto runs = WaitForTortoiseRuns(1);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].rfind("/command:commit ", 0), 0u) << runs[0];
  EXPECT_NE(runs[0].find("/path:" + project_.string()), std::string::npos) << runs[0];
  const fs::path file = project_ / "M_basTools.def";
  EXPECT_TRUE(fs::exists(file));

  // (Whatever the commit dialog did with the new file, it is in the repository now.)
  Svn({"add", "--force", file.string()});
  Svn({"commit", "-m", "module", project_.string()});

  // Another working copy commits a change of the file; the update brings it into the database.
  const fs::path other = Temp() / "other";
  Svn({"checkout", "file://" + (Temp() / "repo-project").string(), other.string()});
  ASSERT_TRUE(fs::exists(other / "M_basTools.def")) << TortoiseLogText();
  testsupport::WriteBytes(
      other / "M_basTools.def",
      std::string(kModuleText) + "\r\nPublic Sub FromElsewhere()\r\nEnd Sub\r\n");
  Svn({"commit", "-m", "elsewhere", other.string()});
  click("UpdateSingle");
  runs = WaitForTortoiseRuns(2);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].rfind("/command:update ", 0), 0u) << runs[1];
  EXPECT_NE(runs[1].find("/path:" + file.string()), std::string::npos) << runs[1];
  EXPECT_NE(App()->DesignObjectText(standin::DesignKind::Module, "basTools")->find("FromElsewhere"),
            std::string::npos);
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// With WarnOptical the result of an entry shows in the result window for a second.
TEST_F(ContextMenuTest, TheResultWindowShowsTheOutcomeOfAnEntry) {
  WriteConfiguration({{"WarnOptical", "True"}});
  OpenDatabaseWithProject("Zwei.accdb", project_);  // a database change reloads the settings
  LoadModule("basTools", kModuleText);
  std::string shown;
  QTimer::singleShot(300, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->objectName() != "TDlgContextInfo" || !widget->isVisible()) continue;
      shown = widget->findChild<QLabel*>("lblInfo")->text().toStdString();
      const fs::path shots = fs::path(TAVRO_BINARY_DIR) / "test-output" / "addin";
      fs::create_directories(shots);
      widget->grab().save(QString::fromStdString((shots / "ContextMenu_Export.png").string()));
    }
  });
  ClickFor(host::acModule, "basTools", "ExportTable", "Exportieren");
  EXPECT_EQ(shown, "Die Aktion wurde erfolgreich abgeschlossen!");
  EXPECT_TRUE(fs::exists(project_ / "M_basTools.def"));
}

}  // namespace
}  // namespace addintest

namespace addintest {
namespace {

// Without TortoiseSVN (or outside a working copy) the entries skip its step: delete removes the
// object and leaves its file alone, rename asks for the name.
TEST_F(ConnectedAddinTest, WithoutTortoiseSvnTheEntriesSkipItsStep) {
  const fs::path project = Temp() / "plain";
  fs::create_directories(project);
  StartHost(12);
  OpenDatabaseWithProject("Kunden.accdb", project);
  const fs::path source = Temp() / "basTools.bas";
  testsupport::WriteBytes(source, kModuleText);
  App()->LoadFromText(host::acModule, "basTools", source.string());
  const auto click = [&](const std::string& entry) {
    App()->SelectObject(host::acModule, "basTools");
    host::office::FindControlOptions find;
    find.tag = entry + "@Navigation Pane object Pop-up";
    Host().Bars().Click(Host().Bars().Item("Navigation Pane object Pop-up")->FindControl(find));
  };
  click("ExportTable");
  ASSERT_TRUE(fs::exists(project / "M_basTools.def"));
  UiScript({"input basTools"});  // rename: the same name, so nothing changes
  click("RenameTable");
  click("DeleteTable");
  EXPECT_FALSE(App()->CurrentProject()->AllModules()->Contains("basTools"));
  EXPECT_TRUE(fs::exists(project / "M_basTools.def"));
  EXPECT_EQ(UiLog().find("unexpected"), std::string::npos) << UiLog();
  EXPECT_EQ(UiLog().find("error"), std::string::npos) << UiLog();
}

}  // namespace
}  // namespace addintest
