// The add-in in the host's window as the user sees it, in the offscreen platform: its menu and
// toolbar (versions 9 and 11) or its ribbon tab with the Office menu or backstage (12, 14), its
// context-menu entries and its entries in the VBA editor, found by object name and clicked with
// the mouse. Each window is kept as a picture under the build folder's test output.
#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <filesystem>

#include "AddinFixture.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"
#include "standins/access/window/HostWindow.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;

void Save(QWidget& widget, const std::string& name) {
  const auto folder = fs::path(TAVRO_BINARY_DIR) / "test-output" / "addin";
  fs::create_directories(folder);
  QApplication::processEvents();
  ASSERT_TRUE(widget.grab().save(QString::fromStdString((folder / name).string()), "PNG"));
}

QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text) {
  const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The files in the folder, the working copy's administrative folder left out.
std::size_t FileCount(const fs::path& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) ++count;
  }
  return count;
}

QMenu* OpenMenu(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible() && menu->objectName() == name) return menu;
  }
  return nullptr;
}

class AddinWindowTest : public ConnectedAddinTest, public ::testing::WithParamInterface<int> {
 protected:
  void TearDown() override {
    window_.reset();
    ConnectedAddinTest::TearDown();
  }
  std::unique_ptr<standin::HostWindow> window_;
};

TEST_P(AddinWindowTest, ShowsTheAddInsCommands) {
  const int version = GetParam();
  RegisterTortoiseProc();
  const fs::path project = Temp() / "project";
  MakeWorkingCopy(project);
  standin::HostOptions options;
  options.version = version;
  options.language = standin::HostLanguage::German;
  options.registryFolder = Temp() / "registry";
  host_ = std::make_unique<standin::StandinHost>(options);
  window_ = std::make_unique<standin::HostWindow>(*host_);
  host_->Start();
  OpenDatabaseWithProject(version >= 12 ? "Kunden.accdb" : "Kunden.mdb", project);
  App()->CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
  App()->RefreshDatabaseWindow();
  window_->show();
  window_->Refresh();
  QApplication::processEvents();

  auto* pane = window_->findChild<QTreeWidget*>("navigationPane");
  ASSERT_NE(pane, nullptr);
  QTreeWidgetItem* table = ItemNamed(*pane, "Kunden");
  ASSERT_NE(table, nullptr);
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, pane->visualItemRect(table).center());
  QApplication::processEvents();
  const std::string suffix = "-v" + std::to_string(version) + ".png";

  if (version >= 12) {
    auto* ribbon = window_->findChild<QTabWidget*>("ribbon");
    ASSERT_NE(ribbon, nullptr);
    QWidget* tab = ribbon->findChild<QWidget*>("TabTavroSvn");
    ASSERT_NE(tab, nullptr);
    ribbon->setCurrentWidget(tab);
    auto* exportButton = tab->findChild<QToolButton*>("TAVROButtonExport");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_EQ(exportButton->text(), "Exportieren");
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_NE(tab->findChild<QToolButton*>("TAVROButtonTortoise"), nullptr);
    Save(*window_, "ribbon" + suffix);
  } else {
    auto* toolsMenu = window_->menuBar()->findChild<QMenu*>("cb:Extras");
    ASSERT_NE(toolsMenu, nullptr);
    EXPECT_NE(toolsMenu->findChild<QMenu*>("cb:TAVRO-SVN"), nullptr);
    auto* database = window_->findChild<QToolBar*>("bar:Database");
    ASSERT_NE(database, nullptr);
    auto* exportButton = database->findChild<QToolButton*>("cb:TAVRO_ExportObjects");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_TRUE(exportButton->isEnabled());
    EXPECT_FALSE(exportButton->icon().isNull());
    Save(*window_, "menus" + suffix);
  }

  // The context menu of the selected table with the add-in's entries.
  const QRect again = pane->visualItemRect(ItemNamed(*pane, "Kunden"));
  emit pane->customContextMenuRequested(again.center());
  QMenu* menu = OpenMenu("contextMenu");
  ASSERT_NE(menu, nullptr);
  Save(*menu, "context" + suffix);
  QAction* exportEntry = nullptr;
  for (QAction* action : menu->findChildren<QAction*>()) {
    if (action->objectName().startsWith("cb:ExportTable@")) exportEntry = action;
  }
  ASSERT_NE(exportEntry, nullptr);
  ASSERT_TRUE(exportEntry->isEnabled());
  const std::size_t filesBefore = FileCount(project);
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(exportEntry).center());
  QApplication::processEvents();
  // The table's definition file came into the project folder.
  EXPECT_GT(FileCount(project), filesBefore) << UiLog();

  // The VBA editor with the add-in's toolbar.
  QMainWindow* vbe = window_->ShowVbe();
  ASSERT_NE(vbe, nullptr);
  EXPECT_NE(vbe->findChild<QToolBar*>("bar:TAVRO-SVN"), nullptr);
  Save(*vbe, "vbe" + suffix);
}

INSTANTIATE_TEST_SUITE_P(Versions, AddinWindowTest, ::testing::Values(9, 11, 12, 14));

}  // namespace
}  // namespace addintest
