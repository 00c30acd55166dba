// A user's day by mouse: the add-in as built, registered with regsvr32 and loaded by the Access
// stand-in's window in the offscreen platform, with a project folder that is a Subversion
// working copy. The user clicks the ribbon (versions 12 and 14) and the context menu of an
// object in every version; the files, the working copy and the desktop's "open" are checked
// after. Each window is kept as a picture (the guide's pictures come from these).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/Registry.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/BuiltinBars.h"
#include "standins/access/ui/Host.h"
#include "standins/access/window/HostWindow.h"
#include "support/CapturedRun.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using testsupport::EnvGuard;

const fs::path kBuild = TAVRO_BINARY_DIR;

constexpr const char* kModuleText =
    "Attribute VB_Name = \"basStart\"\r\nOption Compare Database\r\nOption Explicit\r\n\r\n"
    "Public Sub Main()\r\n    DoCmd.OpenForm \"frmCustomers\"\r\nEnd Sub\r\n";

fs::path Picture(const std::string& name) {
  const fs::path folder = kBuild / "test-output" / "e2e";
  fs::create_directories(folder);
  return folder / name;
}

void Save(QWidget& widget, const std::string& name) {
  QApplication::processEvents();
  ASSERT_TRUE(widget.grab().save(QString::fromStdString(Picture(name).string()), "PNG")) << name;
}

QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text) {
  const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

QMenu* OpenMenu(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible() && menu->objectName() == name) return menu;
  }
  return nullptr;
}

// The dialog of that object name while it is on screen.
QDialog* ShownDialog(const QString& name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->isVisible() && widget->objectName() == name) return qobject_cast<QDialog*>(widget);
  }
  return nullptr;
}

// Clicks the tab of `page` in the tab widget as the user does.
void ClickTab(QTabWidget& tabs, const char* page) {
  const int index = tabs.indexOf(tabs.findChild<QWidget*>(page));
  ASSERT_GE(index, 0) << page;
  QTest::mouseClick(tabs.tabBar(), Qt::LeftButton, {}, tabs.tabBar()->tabRect(index).center());
  ASSERT_EQ(tabs.currentIndex(), index) << page;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class UserDayWindowTest : public ::testing::TestWithParam<int> {
 protected:
  UserDayWindowTest()
      : registry_("TAVRO_REGISTRY_DIR", (tmp_.path() / "registry").string()),
        appData_("APPDATA", (tmp_.path() / "appdata").string()),
        ui_("TAVRO_UI_SCRIPT", (tmp_.path() / "answers.txt").string()),
        open_("TAVRO_OPEN_COMMAND", (tmp_.path() / "open-recorder").string()),
        headless_("TORTOISEPROC_HEADLESS", "1"),
        tortoiseLog_("TORTOISEPROC_LOG", (tmp_.path() / "TortoiseProc.log").string()),
        message_("TORTOISEPROC_MESSAGE", "basStart from its context menu"),
        // The user ticks the new file in the commit dialog.
        files_("TORTOISEPROC_FILES", "all") {}

  void SetUp() override {
    testsupport::WriteBytes(tmp_.path() / "answers.txt", "");
    // The desktop's "open" records what it was given.
    testsupport::WriteBytes(
        tmp_.path() / "open-recorder",
        "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"" + (tmp_.path() / "opened.txt").string() + "\"\n");
    fs::permissions(tmp_.path() / "open-recorder", fs::perms::owner_all);
    fs::create_directories(tmp_.path() / "appdata" / "TAVRO");
    testsupport::WriteBytes(
        tmp_.path() / "appdata" / "TAVRO" / "tavro_svn.cfg",
        "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<TAVRO>\n<Settings>\n"
        "<Language value=\"2000\"/>\n<VersionCheck value=\"False\"/>\n</Settings>\n</TAVRO>\n");

    // As the user installs it: regsvr32 on the module, TortoiseProc registering itself.
    const auto registered = Run(kBuild / "standins" / "regsvr32" / "regsvr32",
                                {(kBuild / "addin" / "module" / "tavro_svn.so").string()});
    ASSERT_EQ(registered.exitCode, 0) << registered.out << registered.err;
    const auto tortoise = Run(TortoiseProc(), {"--register"});
    ASSERT_EQ(tortoise.exitCode, 0) << tortoise.out << tortoise.err;

    // The project folder: a working copy of a new repository, named beside the database.
    project_ = tmp_.path() / "project";
    ASSERT_EQ(Run("svnadmin", {"create", (tmp_.path() / "repository").string()}).exitCode, 0);
    Svn({"checkout", "file://" + (tmp_.path() / "repository").string(), project_.string()});
    const fs::path database = tmp_.path() / (Version() >= 12 ? "Orders.accdb" : "Orders.mdb");
    testsupport::WriteBytes(fs::path(database).replace_extension(".tavro"),
                            project_.string() + "\r\n");

    host_ = std::make_unique<standin::StandinHost>(standin::HostOptions{
        Version(), standin::HostLanguage::English, {}, tmp_.path() / "registry", {}});
    window_ = std::make_unique<standin::HostWindow>(*host_);
    host_->Start();
    auto& app = *host_->App();
    app.NewCurrentDatabase(database.string());
    app.CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    testsupport::WriteBytes(tmp_.path() / "basStart.bas", kModuleText);
    app.LoadFromText(host::acModule, "basStart", (tmp_.path() / "basStart.bas").string());
    app.RefreshDatabaseWindow();
    window_->resize(1000, 640);
    window_->show();
    window_->Refresh();
    QApplication::processEvents();
  }

  void TearDown() override {
    window_.reset();
    if (host_) host_->Close();
    const std::string dialogs = ReadFile(tmp_.path() / "answers.txt.log");
    EXPECT_EQ(dialogs.find("unexpected"), std::string::npos) << dialogs;
  }

  int Version() const { return GetParam(); }
  std::string V() const { return "v" + std::to_string(Version()); }
  static fs::path TortoiseProc() { return kBuild / "standins" / "tortoiseproc" / "TortoiseProc"; }

  testsupport::CapturedRun Run(const fs::path& program, const std::vector<std::string>& args) {
    return testsupport::RunCaptured(program, args, tmp_.path());
  }
  std::string Svn(const std::vector<std::string>& args) {
    const auto run = Run("svn", args);
    EXPECT_EQ(run.exitCode, 0) << "svn " << args.front() << ": " << run.err;
    return run.out;
  }

  // How many runs TortoiseProc has finished (its own registration included).
  int FinishedTortoiseRuns() const {
    const std::string log = ReadFile(tmp_.path() / "TortoiseProc.log");
    int finished = 0;
    for (std::size_t at = 0; (at = log.find("] done: exit code", at)) != std::string::npos; ++at) {
      ++finished;
    }
    return finished;
  }

  // Waits (generously) until TortoiseProc has finished `runs` runs in all; its log.
  std::string WaitForTortoise(int runs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (FinishedTortoiseRuns() < runs && std::chrono::steady_clock::now() < deadline) {
      QApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ReadFile(tmp_.path() / "TortoiseProc.log");
  }

  // Waits (generously) for the desktop's "open" and gives what it was handed: a whole line,
  // as the recorder may have made its file and not yet written to it.
  std::string Opened() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    std::string opened;
    while (std::chrono::steady_clock::now() < deadline) {
      opened = ReadFile(tmp_.path() / "opened.txt");
      if (!opened.empty() && opened.back() == '\n') break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return opened;
  }

  // A left click on the object in the navigation pane, then the right click's context menu.
  QMenu* ContextMenuOf(const QString& object) {
    auto* pane = window_->findChild<QTreeWidget*>("navigationPane");
    if (pane == nullptr) return nullptr;
    QTreeWidgetItem* item = ItemNamed(*pane, object);
    if (item == nullptr) return nullptr;
    QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->visualItemRect(item).center());
    QApplication::processEvents();  // the window draws the selection anew
    pane = window_->findChild<QTreeWidget*>("navigationPane");
    item = ItemNamed(*pane, object);
    const QPoint at = pane->visualItemRect(item).center();
    QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, at);
    // The offscreen platform sends no context-menu event for a right click.
    emit pane->customContextMenuRequested(at);
    return OpenMenu("contextMenu");
  }

  testsupport::TempDir tmp_;
  EnvGuard registry_, appData_, ui_, open_, headless_, tortoiseLog_, message_, files_;
  fs::path project_;
  std::unique_ptr<standin::StandinHost> host_;
  std::unique_ptr<standin::HostWindow> window_;
};

// The context menu of a selected module: "Export" writes its file into the project folder;
// "TortoiseSVN" > "Commit" exports it and commits the project folder through TortoiseSVN.
TEST_P(UserDayWindowTest, ContextMenuExportsAndCommitsTheSelectedObject) {
  const std::string menuName = standin::ContextMenuOfType(host::acModule, Version());
  QMenu* menu = ContextMenuOf("basStart");
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(host_->App()->CurrentObjectName(), "basStart");
  Save(*menu, "context-menu-" + V() + ".png");
  auto* exportEntry =
      menu->findChild<QAction*>(QString::fromStdString("cb:ExportTable@" + menuName));
  ASSERT_NE(exportEntry, nullptr);
  EXPECT_EQ(exportEntry->text().toStdString(), "Export");
  ASSERT_TRUE(exportEntry->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportEntry).center());
  QApplication::processEvents();

  const fs::path file = project_ / "M_basStart.def";
  ASSERT_TRUE(fs::exists(file)) << ReadFile(tmp_.path() / "answers.txt.log");
  EXPECT_NE(ReadFile(file).find("Public Sub Main()"), std::string::npos);
  EXPECT_NE(Svn({"status", project_.string()}).find("M_basStart.def"), std::string::npos);

  menu = ContextMenuOf("basStart");
  ASSERT_NE(menu, nullptr);
  auto* tortoise = menu->findChild<QMenu*>(QString::fromStdString("cb:TortoiseSub@" + menuName));
  ASSERT_NE(tortoise, nullptr);
  auto* commit = tortoise->findChild<QAction*>(
      QString::fromStdString("cb:CommitSingle@" + menuName + "/TortoiseSub"));
  ASSERT_NE(commit, nullptr);
  ASSERT_TRUE(commit->isEnabled());
  tortoise->popup(menu->mapToGlobal(menu->actionGeometry(tortoise->menuAction()).topRight()));
  QApplication::processEvents();
  Save(*tortoise, "context-tortoise-" + V() + ".png");
  const int runsBefore = FinishedTortoiseRuns();
  QTest::mouseClick(tortoise, Qt::LeftButton, {}, tortoise->actionGeometry(commit).center());
  const std::string log = WaitForTortoise(runsBefore + 1);
  EXPECT_NE(log.find("done: exit code 0"), std::string::npos) << log;
  EXPECT_NE(Svn({"log", "file://" + (tmp_.path() / "repository").string()})
                .find("basStart from its context menu"),
            std::string::npos);
  EXPECT_EQ(Svn({"status", project_.string()}), "");
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDayWindowTest, ::testing::Values(9, 11, 12, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

class UserDayRibbonTest : public UserDayWindowTest {};

// The add-in's ribbon group as the user sees it; "Open folder" hands the project folder to the
// desktop.
TEST_P(UserDayRibbonTest, RibbonShowsTheAddInAndOpensTheProjectFolder) {
  auto* ribbon = window_->findChild<QTabWidget*>("ribbon");
  ASSERT_NE(ribbon, nullptr);
  auto* group = ribbon->findChild<QGroupBox*>("GroupTavro");
  ASSERT_NE(group, nullptr);
  for (int i = 0; i < ribbon->count(); ++i) {
    if (ribbon->widget(i)->isAncestorOf(group)) ribbon->setCurrentIndex(i);
  }
  QApplication::processEvents();
  Save(*window_, "ribbon-" + V() + ".png");

  ribbon = window_->findChild<QTabWidget*>("ribbon");
  auto* folder = ribbon->findChild<QToolButton*>("TAVROButtonFolder");
  ASSERT_NE(folder, nullptr);
  ASSERT_TRUE(folder->isEnabled());
  QTest::mouseClick(folder, Qt::LeftButton);
  EXPECT_NE(Opened().find(project_.string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDayRibbonTest, ::testing::Values(12, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class UserDayMenuTest : public UserDayWindowTest {};

// Without a ribbon the add-in's commands are in Tools > TAVRO-SVN: "Open Folder..." hands the
// project folder to the desktop.
TEST_P(UserDayMenuTest, ToolsMenuOpensTheProjectFolder) {
  auto* tools = window_->menuBar()->findChild<QMenu*>("cb:Tools");
  ASSERT_NE(tools, nullptr);
  tools->popup(window_->mapToGlobal(QPoint(40, 20)));
  QApplication::processEvents();
  auto* popup = tools->findChild<QMenu*>("cb:TAVRO-SVN");
  ASSERT_NE(popup, nullptr);
  popup->popup(tools->mapToGlobal(tools->actionGeometry(popup->menuAction()).topRight()));
  QApplication::processEvents();
  Save(*window_, "window-" + V() + ".png");
  Save(*popup, "menu-" + V() + ".png");
  QAction* open = nullptr;
  for (QAction* action : popup->actions()) {
    if (action->text() == "Open Folder...") open = action;
  }
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(open->isEnabled());
  QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(open).center());
  EXPECT_NE(Opened().find(project_.string()), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDayMenuTest, ::testing::Values(9, 11),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class UserDaySettingsTest : public UserDayWindowTest {};

// The ribbon's "Settings": the user picks the folder style and the tables' data, confirms with
// OK, and the next export of a table follows: Tables/Customers.def, with the records.
TEST_P(UserDaySettingsTest, SettingsDialogChangesTheNamingStyleAndTheExportFollows) {
  host_->App()->CurrentDb()->Execute("INSERT INTO Customers (ID, Name) VALUES (1, 'Anna Berg')");
  bool handled = false;
  QTimer watcher;  // the dialog is modal: it is handled from the event loop it runs
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    QDialog* dialog = ShownDialog("TDlgSettings");
    if (dialog == nullptr) return;
    watcher.stop();
    handled = true;
    auto* pages = dialog->findChild<QTabWidget*>("pcOptionPages");
    ASSERT_NE(pages, nullptr);
    ClickTab(*pages, "tsOptions");
    auto* folderStyle = dialog->findChild<QRadioButton*>("grpNamingPrefs_2");
    ASSERT_NE(folderStyle, nullptr);
    QTest::mouseClick(folderStyle, Qt::LeftButton, {}, QPoint(8, folderStyle->height() / 2));
    EXPECT_TRUE(folderStyle->isChecked());
    Save(*dialog, "settings-options.png");
    ClickTab(*pages, "tsTableOptions");
    auto* data = dialog->findChild<QCheckBox*>("chkExportData");
    ASSERT_NE(data, nullptr);
    // On its box: the check box is as wide as the page, its text is not.
    if (!data->isChecked())
      QTest::mouseClick(data, Qt::LeftButton, {}, QPoint(8, data->height() / 2));
    EXPECT_TRUE(data->isChecked());
    Save(*dialog, "settings-tables.png");
    QTest::mouseClick(dialog->findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  });
  watcher.start();

  auto* ribbon = window_->findChild<QTabWidget*>("ribbon");
  ASSERT_NE(ribbon, nullptr);
  for (int i = 0; i < ribbon->count(); ++i) {
    if (ribbon->widget(i)->findChild<QToolButton*>("TAVROButtonSettings"))
      ribbon->setCurrentIndex(i);
  }
  auto* settings = ribbon->findChild<QToolButton*>("TAVROButtonSettings");
  ASSERT_NE(settings, nullptr);
  QTest::mouseClick(settings, Qt::LeftButton);
  QApplication::processEvents();
  ASSERT_TRUE(handled) << "the settings dialog did not open";

  const std::string menuName = standin::ContextMenuOfType(host::acTable, Version());
  QMenu* menu = ContextMenuOf("Customers");
  ASSERT_NE(menu, nullptr);
  auto* exportEntry =
      menu->findChild<QAction*>(QString::fromStdString("cb:ExportTable@" + menuName));
  ASSERT_NE(exportEntry, nullptr);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportEntry).center());
  QApplication::processEvents();
  const fs::path file = project_ / "Tables" / "Customers.def";
  ASSERT_TRUE(fs::exists(file)) << ReadFile(tmp_.path() / "answers.txt.log");
  EXPECT_FALSE(fs::exists(project_ / "T_Customers.def"));
  std::string data = ReadFile(file);
  if (fs::exists(project_ / "Tables" / "Customers.dat")) {
    data += ReadFile(project_ / "Tables" / "Customers.dat");
  }
  EXPECT_NE(data.find("Anna Berg"), std::string::npos) << data;
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDaySettingsTest, ::testing::Values(12),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class UserDayVbeTest : public UserDayWindowTest {};

// The VBA editor: the add-in's popup in its menu bar, and "Export" in the project window's
// context menu writes the selected module's file.
TEST_P(UserDayVbeTest, ProjectWindowExportsTheSelectedModule) {
  QMainWindow* vbe = window_->ShowVbe();
  ASSERT_NE(vbe, nullptr);
  EXPECT_NE(vbe->menuBar()->findChild<QMenu*>("cb:TAVRO-SVN"), nullptr);
  auto* project = vbe->findChild<QTreeWidget*>("projectWindow");
  ASSERT_NE(project, nullptr);
  QTreeWidgetItem* module = ItemNamed(*project, "basStart");
  ASSERT_NE(module, nullptr);
  const QRect rect = project->visualItemRect(module);
  QTest::mouseClick(project->viewport(), Qt::LeftButton, {}, rect.center());
  ASSERT_EQ(host_->App()->SelectedComponentName(), "basStart");
  QApplication::processEvents();
  Save(*vbe, "vbe-" + V() + ".png");
  emit project->customContextMenuRequested(rect.center());
  QMenu* menu = OpenMenu("projectMenu");
  ASSERT_NE(menu, nullptr);
  Save(*menu, "vbe-project-menu-" + V() + ".png");
  auto* exportEntry = menu->findChild<QAction*>("cb:VBExport");
  ASSERT_NE(exportEntry, nullptr);
  ASSERT_TRUE(exportEntry->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportEntry).center());
  QApplication::processEvents();
  const fs::path file = project_ / "M_basStart.def";
  ASSERT_TRUE(fs::exists(file)) << ReadFile(tmp_.path() / "answers.txt.log");
  EXPECT_NE(ReadFile(file).find("Public Sub Main()"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDayVbeTest, ::testing::Values(11, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e

namespace e2e {
namespace {

class UserDayImExportDialogTest : public UserDayWindowTest {
 protected:
  // Clicks the row of the grid that shows `name` (a click checks or unchecks a row).
  static void ClickRow(QTableView& grid, const QString& name) {
    const QAbstractItemModel* model = grid.model();
    ASSERT_NE(model, nullptr);
    for (int row = 0; row < model->rowCount(); ++row) {
      for (int column = 0; column < model->columnCount(); ++column) {
        const QModelIndex index = model->index(row, column);
        if (model->data(index).toString() != name) continue;
        grid.scrollTo(index);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(index).center());
        return;
      }
    }
    FAIL() << "no row " << name.toStdString() << " in " << grid.objectName().toStdString();
  }

  // The add-in's button of a command as the user sees it: on the ribbon (versions 12 and 14,
  // by its id) or on the Database toolbar (9 and 11, by the command's name).
  QToolButton* CommandButton(const char* ribbonId, const char* command) {
    if (Version() >= 12) {
      auto* ribbon = window_->findChild<QTabWidget*>("ribbon");
      if (ribbon == nullptr) return nullptr;
      for (int i = 0; i < ribbon->count(); ++i) {
        if (ribbon->widget(i)->findChild<QToolButton*>(ribbonId)) ribbon->setCurrentIndex(i);
      }
      QApplication::processEvents();
      return window_->findChild<QToolButton*>(ribbonId);
    }
    auto* toolbar = window_->findChild<QToolBar*>("bar:Database");
    return toolbar == nullptr ? nullptr
                              : toolbar->findChild<QToolButton*>(QString("cb:") + command);
  }

  // Clicks the command's button, waits for the import/export dialog it opens to list its
  // modules, and hands the dialog and its page control to `handle` (the dialog is modal: it is
  // handled from the event loop it runs). `picture` names the window's picture taken first.
  void ClickIntoDialog(const char* ribbonId, const char* command, const std::string& picture,
                       const std::function<void(QDialog&, QTabWidget&)>& handle) {
    bool handled = false;
    QPointer<QToolButton> clicked;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
      QDialog* dialog = ShownDialog("TDlgImExport");
      auto* modules = dialog ? dialog->findChild<QTableView*>("gridModules") : nullptr;
      if (modules == nullptr || modules->model()->rowCount() == 0) return;  // still filling
      watcher.stop();
      handled = true;
      auto* pages = dialog->findChild<QTabWidget*>("pcObjects");
      ASSERT_NE(pages, nullptr);
      handle(*dialog, *pages);
      // The click that opened the dialog is still being handled: the window must not have
      // deleted its button while the dialog's work changed the database.
      EXPECT_FALSE(clicked.isNull()) << "the window deleted the button whose click is running";
    });
    QToolButton* button = CommandButton(ribbonId, command);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    ASSERT_TRUE(button->isEnabled());
    Save(*window_, picture);
    button = CommandButton(ribbonId, command);  // the window may have drawn its bars anew
    ASSERT_NE(button, nullptr);
    clicked = button;
    watcher.start();
    QTest::mouseClick(button, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(handled) << "the dialog did not open";
  }

  static void ClickOk(QDialog& dialog, const std::string& picture) {
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(ok->isEnabled());
    Save(dialog, picture);
    QTest::mouseClick(ok, Qt::LeftButton);
  }
};

// The export dialog opened by mouse: the user ticks a module and a table by clicking their rows,
// confirms with OK, and exactly their files are written into the project folder.
TEST_P(UserDayImExportDialogTest, ExportDialogWritesTheObjectsClickedInIt) {
  host_->App()->CurrentDb()->Execute("CREATE TABLE Orders (ID LONG)");
  host_->App()->RefreshDatabaseWindow();
  testsupport::WriteBytes(tmp_.path() / "answers.txt", "message Ok Export finished\n");
  const std::string shot = "export-dialog-" + V() + ".png";
  ClickIntoDialog("TAVROButtonExport", "TAVRO_ExportObjects", "window-export-" + V() + ".png",
                  [shot](QDialog& dialog, QTabWidget& pages) {
                    ClickTab(pages, "tsModules");
                    ClickRow(*dialog.findChild<QTableView*>("gridModules"), "basStart");
                    ClickTab(pages, "tsTables");
                    ClickRow(*dialog.findChild<QTableView*>("gridTables"), "Customers");
                    ClickOk(dialog, shot);
                  });

  EXPECT_NE(ReadFile(project_ / "M_basStart.def").find("Public Sub Main()"), std::string::npos);
  EXPECT_NE(ReadFile(project_ / "T_Customers.def").find("<TableDef name=\"Customers\""),
            std::string::npos);
  EXPECT_FALSE(fs::exists(project_ / "T_Orders.def")) << "a table nobody ticked was exported";
  EXPECT_NE(ReadFile(tmp_.path() / "answers.txt.log").find("Export finished"), std::string::npos);
}

// The import dialog opened by mouse lists the project folder's files: the user ticks the
// module whose file changed (as an update brings it), and the database takes the new text; the
// module nobody ticked stays as it was.
TEST_P(UserDayImExportDialogTest, ImportDialogReadsTheFileClickedInIt) {
  testsupport::WriteBytes(
      project_ / "M_basStart.def",
      std::string(kModuleText) + "\r\nPublic Sub FromTheFolder()\r\nEnd Sub\r\n");
  testsupport::WriteBytes(project_ / "M_basOther.def",
                          "Attribute VB_Name = \"basOther\"\r\nOption Compare Database\r\n");
  testsupport::WriteBytes(tmp_.path() / "answers.txt", "message Ok Import finished\n");
  const std::string shot = "import-dialog-" + V() + ".png";
  ClickIntoDialog("TAVROButtonImport", "TAVRO_ImportObjects", "window-import-" + V() + ".png",
                  [shot](QDialog& dialog, QTabWidget& pages) {
                    ClickTab(pages, "tsModules");
                    ClickRow(*dialog.findChild<QTableView*>("gridModules"), "basStart");
                    ClickOk(dialog, shot);
                  });

  const auto text = host_->App()->DesignObjectText(standin::DesignKind::Module, "basStart");
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("Public Sub FromTheFolder()"), std::string::npos) << *text;
  EXPECT_FALSE(host_->App()->DesignObjectText(standin::DesignKind::Module, "basOther"))
      << "a module nobody ticked was imported";
  EXPECT_NE(ReadFile(tmp_.path() / "answers.txt.log").find("Import finished"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Versions, UserDayImExportDialogTest, ::testing::Values(9, 11, 12, 14),
                         [](const auto& info) { return "Access" + std::to_string(info.param); });

}  // namespace
}  // namespace e2e
