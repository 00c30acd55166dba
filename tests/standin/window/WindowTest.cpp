// The stand-in's window in the offscreen platform with the test add-in loaded, for the versions
// that differ in what the user sees: the database window with menus and toolbars (9, 11), the
// ribbon with the Office menu (12) or the backstage (14). Widgets are found by object name and
// clicked with the mouse; each window is kept as a picture under the build folder.
#include <gtest/gtest.h>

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

#include "platform/com/Module.h"
#include "standins/access/window/HostWindow.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace standin {
namespace {

using testsupport::EnvGuard;
using testsupport::TempDir;

std::filesystem::path Artefact(const std::string& name) {
  const auto folder = std::filesystem::path(TAVRO_BINARY_DIR) / "test-output" / "standin";
  std::filesystem::create_directories(folder);
  return folder / name;
}

void Save(QWidget& widget, const std::string& name) {
  QApplication::processEvents();
  const QPixmap picture = widget.grab();
  ASSERT_TRUE(picture.save(QString::fromStdString(Artefact(name).string()), "PNG"));
}

QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text) {
  const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.front();
}

// The open popup menu of that object name.
QMenu* OpenMenu(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* menu = qobject_cast<QMenu*>(widget);
    if (menu && menu->isVisible() && menu->objectName() == name) return menu;
  }
  return nullptr;
}

void ClickAction(QMenu& menu, const QString& objectName) {
  QAction* action = menu.findChild<QAction*>(objectName);
  ASSERT_NE(action, nullptr) << objectName.toStdString();
  ASSERT_TRUE(action->isEnabled());
  QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
}

class WindowTest : public ::testing::TestWithParam<int> {
 protected:
  WindowTest()
      : registry_("TAVRO_REGISTRY_DIR", (dir_ / "registry").string()),
        xml_("STANDIN_TEST_RIBBON_XML", std::nullopt) {
    com::Module module(STANDIN_TEST_ADDIN);
    EXPECT_EQ(module.RegisterServer(), com::S_OK);
    host_ = std::make_unique<StandinHost>(
        HostOptions{GetParam(), HostLanguage::English, {}, dir_ / "registry", {}});
    window_ = std::make_unique<HostWindow>(*host_);
    host_->Start();
    auto& app = *host_->App();
    app.NewCurrentDatabase((dir_ / (GetParam() >= 12 ? "db.accdb" : "db.mdb")).string());
    app.CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
    app.CurrentDb()->CreateQueryDef("Alle Kunden", "SELECT * FROM Kunden");
    testsupport::WriteBytes(dir_ / "Utils.bas",
                            "Attribute VB_Name = \"Utils\"\r\nOption Compare Database\r\n\r\n"
                            "Public Sub Hello()\r\nEnd Sub\r\n");
    app.LoadFromText(host::acModule, "Utils", (dir_ / "Utils.bas").string());
    app.RefreshDatabaseWindow();
    window_->show();
    window_->Refresh();
    QApplication::processEvents();
  }
  ~WindowTest() override {
    window_.reset();
    host_->Close();
  }
  std::string Calls() {
    auto object = host_->App()->COMAddIns()->Item("StandinTest.AddIn")->Object();
    return com::GetProperty(*object, "Calls").toString();
  }

  TempDir dir_;
  EnvGuard registry_;
  EnvGuard xml_;
  std::unique_ptr<StandinHost> host_;
  std::unique_ptr<HostWindow> window_;
};

TEST_P(WindowTest, ShowsWhatTheAddInAddsAndItWorksWithTheMouse) {
  const int version = GetParam();
  auto* pane = window_->findChild<QTreeWidget*>("navigationPane");
  ASSERT_NE(pane, nullptr);
  // Selecting in the navigation pane is the host's selection.
  QTreeWidgetItem* table = ItemNamed(*pane, "Kunden");
  ASSERT_NE(table, nullptr);
  const QRect rect = pane->visualItemRect(table);
  QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, rect.center());
  EXPECT_EQ(host_->App()->CurrentObjectType(), host::acTable);
  EXPECT_EQ(host_->App()->CurrentObjectName(), "Kunden");
  QApplication::processEvents();  // the window draws the change: widgets are made anew

  if (version >= 12) {
    auto* ribbon = window_->findChild<QTabWidget*>("ribbon");
    ASSERT_NE(ribbon, nullptr);
    QWidget* tab = ribbon->findChild<QWidget*>("TabTest");
    ASSERT_NE(tab, nullptr);
    ribbon->setCurrentWidget(tab);
    auto* hello = ribbon->findChild<QToolButton*>("TestButtonHello");
    ASSERT_NE(hello, nullptr);
    EXPECT_EQ(hello->text(), "Label TestButtonHello");
    Save(*window_, "window-v" + std::to_string(version) + ".png");
    hello = ribbon->findChild<QToolButton*>("TestButtonHello");
    QTest::mouseClick(hello, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_NE(Calls().find("OnAction TestButtonHello"), std::string::npos);
    // The add-in's group sits on the host's database tools tab before its own group.
    ribbon = window_->findChild<QTabWidget*>("ribbon");
    auto* tools = ribbon->findChild<QWidget*>("TabDatabaseTools");
    ASSERT_NE(tools, nullptr);
    auto* own = tools->findChild<QGroupBox*>("GroupTestTools");
    auto* host = tools->findChild<QGroupBox*>("GroupDatabaseTools");
    ASSERT_TRUE(own && host);
    ribbon->setCurrentWidget(tools);
    QApplication::processEvents();
    EXPECT_LT(own->x(), host->x());
    if (version >= 14) {
      EXPECT_NE(ribbon->findChild<QWidget*>("backstage")->findChild<QGroupBox*>("TestBackstage"),
                nullptr);
    } else {
      auto* office = ribbon->findChild<QToolButton*>("officeButton");
      ASSERT_NE(office, nullptr);
      ASSERT_NE(office->menu()->findChild<QAction*>("TestMenuButton"), nullptr);
    }
  } else {
    // The add-in's popup in the Tools menu and its button on the Database toolbar.
    auto* toolsMenu = window_->menuBar()->findChild<QMenu*>("cb:Tools");
    ASSERT_NE(toolsMenu, nullptr);
    auto* popup = toolsMenu->findChild<QMenu*>("cb:Test Add-in");
    ASSERT_NE(popup, nullptr);
    ASSERT_NE(popup->findChild<QAction*>("cb:TestAddIn.Hello"), nullptr);
    auto* database = window_->findChild<QToolBar*>("bar:Database");
    ASSERT_NE(database, nullptr);
    auto* button = database->findChild<QToolButton*>("cb:TestAddIn.Toolbar");
    ASSERT_NE(button, nullptr);
    // The window drew its bars anew after it showed (Refresh above): they show all the same.
    EXPECT_TRUE(button->isVisible());
    Save(*window_, "window-v" + std::to_string(version) + ".png");
    button = window_->findChild<QToolBar*>("bar:Database")
                 ->findChild<QToolButton*>("cb:TestAddIn.Toolbar");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_NE(Calls().find("Click Test Toolbar Button by Test Toolbar Button"), std::string::npos);
  }

  // The right click opens the context menu of the selected kind, with the add-in's entry (the
  // offscreen platform sends no context-menu event for a right click: the pane's request is
  // raised as the click would).
  QApplication::processEvents();
  const QRect again = pane->visualItemRect(ItemNamed(*pane, "Kunden"));
  QTest::mouseClick(pane->viewport(), Qt::RightButton, {}, again.center());
  emit pane->customContextMenuRequested(again.center());
  QMenu* menu = OpenMenu("contextMenu");
  ASSERT_NE(menu, nullptr);
  Save(*menu, "context-v" + std::to_string(version) + ".png");
  ClickAction(*menu, "cb:TestAddIn.Context");
  EXPECT_NE(Calls().find("Click Test &Entry by Test &Entry"), std::string::npos);

  // The VBA editor with its bars and the add-in's entry in the project window's menu.
  QMainWindow* vbe = window_->ShowVbe();
  ASSERT_NE(vbe, nullptr);
  EXPECT_NE(vbe->menuBar()->findChild<QMenu*>("cb:Tools"), nullptr);
  EXPECT_NE(vbe->findChild<QToolBar*>("bar:Standard"), nullptr);
  auto* project = vbe->findChild<QTreeWidget*>("projectWindow");
  ASSERT_NE(project, nullptr);
  QTreeWidgetItem* module = ItemNamed(*project, "Utils");
  ASSERT_NE(module, nullptr);
  const QRect moduleRect = project->visualItemRect(module);
  QTest::mouseClick(project->viewport(), Qt::LeftButton, {}, moduleRect.center());
  EXPECT_EQ(host_->App()->SelectedComponentName(), "Utils");
  QApplication::processEvents();
  Save(*vbe, "vbe-v" + std::to_string(version) + ".png");
  emit project->customContextMenuRequested(moduleRect.center());
  QMenu* projectMenu = OpenMenu("projectMenu");
  ASSERT_NE(projectMenu, nullptr);
  EXPECT_NE(projectMenu->findChild<QAction*>("cb:TestAddIn.Editor"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, WindowTest, ::testing::Values(9, 11, 12, 14));

}  // namespace
}  // namespace standin
