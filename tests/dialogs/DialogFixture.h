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

class DialogEnvironment {
 public:
  explicit DialogEnvironment(int version = 11) {
    setenv("APPDATA", (temp_.path() / "appdata").c_str(), 1);
    fs::create_directories(temp_.path() / "appdata");
    globals_ = std::make_unique<tavro::TGlobalsScope>();
    tavro::TGlobals& g = **globals_;
    g.AccessVersion = version;
    standin::ApplicationOptions options;
    options.version = version;
    app_ = standin::StandinApplication::Create(options);
    g.Application = app_;
    ui_ = std::make_shared<testsupport::TestUi>();
    g.Ui = ui_;
    g.SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
    g.SettingsManager->Language = 2000;
    g.SettingsManager->ProjectFolder = Project().string() + "/";
    fs::create_directories(Project());
    g.LogWriter = std::make_unique<tavro::TLogWriter>(temp_.path() / "test.log");
    g.LogWriter->Enabled = true;
  }
  ~DialogEnvironment() {
    try {
      if (app_->CurrentFile()) app_->CloseCurrentDatabase();
    } catch (...) {
    }
  }
  DialogEnvironment(const DialogEnvironment&) = delete;
  DialogEnvironment& operator=(const DialogEnvironment&) = delete;

  // A new file database (".mdb" below version 12, ".accdb" from 12 on).
  fs::path NewDatabase(const std::string& stem = "db") {
    const std::string ext = app_->Version() >= 12 ? ".accdb" : ".mdb";
    const fs::path file = temp_.path() / (stem + ext);
    app_->NewCurrentDatabase(file.string());
    // A new database's settings enable every kind.
    Settings().SetValidObjects(0xFFFF);
    return file;
  }

  standin::StandinApplication& App() { return *app_; }
  tavro::TSettingsManager& Settings() { return *(*globals_)->SettingsManager; }
  testsupport::TestUi& Ui() { return *ui_; }
  fs::path Project() const { return temp_.path() / "project"; }
  fs::path Temp() const { return temp_.path(); }

  // Loads a design text as the host would read it (ANSI, CR LF).
  void Load(host::AcObjectType type, const std::string& name, const std::string& text) {
    const fs::path file = temp_.path() / "load.txt";
    platform::WriteTextFile(file, text);
    app_->LoadFromText(type, name, file.string());
    fs::remove(file);
  }

  // The entry texts of the log (what follows the time stamp).
  std::vector<std::string> LogEntries() const {
    std::vector<std::string> entries;
    const fs::path file = temp_.path() / "test.log";
    if (!fs::exists(file)) return entries;
    for (const std::string& line : platform::ReadTextLines(file)) {
      const auto mark = line.find(" \xC2\xB7 ");
      if (mark != std::string::npos) entries.push_back(line.substr(mark + 4));
    }
    return entries;
  }
  int CountLog(const std::string& part) const {
    int count = 0;
    for (const std::string& entry : LogEntries()) {
      if (entry.find(part) != std::string::npos) ++count;
    }
    return count;
  }

 private:
  testsupport::TempDir temp_;
  std::unique_ptr<tavro::TGlobalsScope> globals_;
  std::shared_ptr<standin::StandinApplication> app_;
  std::shared_ptr<testsupport::TestUi> ui_;
};

// Texts in the shape of the host's exports.
inline const std::string kFormText =
    "Version =20\nVersionRequired =20\nBegin Form\n    Width =5669\n    Begin\n"
    "        Begin Section\n            Height =2268\n            Name =\"Detail\"\n"
    "        End\n    End\nEnd\n";

inline std::string ModuleText(const std::string& name) {
  return "Attribute VB_Name = \"" + name +
         "\"\nOption Compare Database\nOption Explicit\n\nPublic Sub Greet()\nEnd Sub\n";
}

inline std::string QueryText(const std::string& sql) {
  return "Operation =1\nOption =0\ndbMemo \"SQL\" =\"" + sql +
         "\"\ndbMemo \"Connect\" =\"\"\ndbBoolean \"ReturnsRecords\" =\"-1\"\n"
         "dbInteger \"ODBCTimeout\" =\"60\"\nBegin\nEnd\n";
}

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
