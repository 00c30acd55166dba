#pragma once
// A fresh add-in state over the Access stand-in for the dialog tests: a database of the chosen
// host version, a project folder, English texts, a log the tests read, the scripted user
// interface, and helpers that drive the import/export dialog as a user does.
#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/uDMTavro.h"
#include "dialogs/uDlgImExport.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/text/TextFile.h"
#include "standins/access/app/Application.h"
#include "support/ScriptedUiForTests.h"
#include "support/TempDir.h"

namespace dialogtest {

namespace fs = std::filesystem;

// The engine's environment (host, settings, English texts, the log) plus the scripted user
// interface, and databases of any name.
class DialogEnvironment : public enginetest::ObjectIOEnvironment {
 public:
  explicit DialogEnvironment(int version = 11)
      : ObjectIOEnvironment(version), ui_(std::make_shared<testsupport::TestUi>()) {
    tavro::Globals().Ui = ui_;
  }

  // A new file database (".mdb" below version 12, ".accdb" from 12 on) whose settings enable
  // every kind.
  fs::path NewDatabase(const std::string& stem = "db") {
    const std::string ext = App().Version() >= 12 ? ".accdb" : ".mdb";
    const fs::path file = Temp() / (stem + ext);
    App().NewCurrentDatabase(file.string());
    Settings().SetValidObjects(0xFFFF);
    return file;
  }

  testsupport::TestUi& Ui() { return *ui_; }

 private:
  std::shared_ptr<testsupport::TestUi> ui_;
};

using enginetest::kFormText;
using enginetest::ModuleText;
using enginetest::QueryText;

// The folder for screenshots of the dialogs, below the build folder.
inline fs::path ScreenshotFolder() {
  const char* binary = std::getenv("TAVRO_BINARY_DIR");
  fs::path folder = fs::path(binary ? binary : TAVRO_BINARY_DIR) / "test-output" / "dialogs";
  fs::create_directories(folder);
  return folder;
}

inline void Screenshot(QWidget& window, const std::string& name) {
  QApplication::processEvents();
  const fs::path file = ScreenshotFolder() / (name + ".png");
  EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()))) << file;
}

// Drives an open import/export dialog by its widgets.
class DialogDriver {
 public:
  explicit DialogDriver(tavro::TDlgImExport& dialog) : dialog_(dialog) {}

  // Shows the dialog and lets its first activation fill the lists.
  void Open() {
    dialog_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
    // The first activation runs from the event loop right after the window is shown.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
  }

  QTabWidget* Pages() const { return dialog_.findChild<QTabWidget*>("pcObjects"); }
  QPushButton* Button(const char* name) const { return dialog_.findChild<QPushButton*>(name); }
  QTableView* Grid(int page) const { return Pages()->widget(page)->findChild<QTableView*>(); }

  // Chooses a page by clicking its tab.
  void ShowPage(int page) {
    QTabBar* bar = Pages()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(page).center());
  }

  // Clicks the row showing `name` on a page; false when the page has no such row.
  bool ClickRow(int page, const std::string& name) {
    ShowPage(page);
    QTableView* grid = Grid(page);
    QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      if (index.data().toString().toStdString() != name) continue;
      grid->scrollTo(index);
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
      return true;
    }
    return false;
  }

  // The names a page lists, in the grid's order.
  std::vector<std::string> Names(int page) const {
    std::vector<std::string> names;
    QAbstractItemModel* model = Grid(page)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      names.push_back(model->index(row, 0).data().toString().toStdString());
    }
    return names;
  }
  // The names whose rows are checked on a page.
  std::vector<std::string> Checked(int page) const {
    std::vector<std::string> names;
    QAbstractItemModel* model = Grid(page)->model();
    for (int row = 0; row < model->rowCount(); ++row) {
      const QModelIndex index = model->index(row, 0);
      if (index.data(Qt::CheckStateRole).toInt() == Qt::Checked) {
        names.push_back(index.data().toString().toStdString());
      }
    }
    return names;
  }

  void Key(int key) { QTest::keyClick(&dialog_, static_cast<Qt::Key>(key), Qt::ControlModifier); }
  void ClickOK() { QTest::mouseClick(Button("btnOK"), Qt::LeftButton); }

 private:
  tavro::TDlgImExport& dialog_;
};

}  // namespace dialogtest
