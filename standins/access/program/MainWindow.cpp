/*
 * Shows the open database's objects in a tree with one group per object kind, and gives a File
 * menu to create, open or close a database and to quit. The constructor builds the tree and menu
 * and hands the application callbacks for the native window handle and the frame rectangle. It
 * also registers Refresh as a change listener, so the application drives each rebuild. Refresh
 * clears the tree and fills it again, selecting the application's current object. While it runs,
 * the refreshing_ flag stops OnSelectionChanged from passing those selection changes back to the
 * application as SelectObject calls.
 */
#include "standins/access/program/MainWindow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTreeWidget>

#include "standins/access/app/Script.h"

namespace standin {
namespace {

// Only object items carry these roles; group nodes have none, which is how OnSelectionChanged
// tells the two apart.
constexpr int kTypeRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;

struct Group {
  int type;
  const char* caption;
};

// The groups appear in the tree in this order.
constexpr Group kGroups[] = {
    {host::acTable, "Tables"},         {host::acQuery, "Queries"}, {host::acForm, "Forms"},
    {host::acReport, "Reports"},       {host::acMacro, "Macros"},  {host::acModule, "Modules"},
    {host::acDataAccessPage, "Pages"},
};

// Tables and queries come from CurrentData, the other kinds from CurrentProject; any type not
// listed, including acDataAccessPage, falls to the pages list.
std::shared_ptr<host::AllObjects> ListOf(StandinApplication& app, int type) {
  switch (type) {
    case host::acTable:
      return app.CurrentData()->AllTables();
    case host::acQuery:
      return app.CurrentData()->AllQueries();
    case host::acForm:
      return app.CurrentProject()->AllForms();
    case host::acReport:
      return app.CurrentProject()->AllReports();
    case host::acMacro:
      return app.CurrentProject()->AllMacros();
    case host::acModule:
      return app.CurrentProject()->AllModules();
    default:
      return app.CurrentProject()->AllDataAccessPages();
  }
}

}  // namespace

MainWindow::MainWindow(std::shared_ptr<StandinApplication> app, QWidget* parent)
    : QMainWindow(parent), app_(std::move(app)) {
  setObjectName("mainWindow");
  resize(900, 600);
  navigation_ = new QTreeWidget(this);
  navigation_->setObjectName("navigationPane");
  navigation_->setHeaderLabels({tr("Object"), tr("Modified")});
  navigation_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  setCentralWidget(navigation_);

  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->setObjectName("menuFile");
  file->addAction(tr("&New database..."), this, &MainWindow::OnNew);
  file->addAction(tr("&Open..."), this, &MainWindow::OnOpen);
  file->addAction(tr("&Close"), this, [this] {
    try {
      app_->CloseCurrentDatabase();
    } catch (const std::exception& error) {
      ShowError(error);
    }
  });
  file->addSeparator();
  file->addAction(tr("E&xit"), this, [this] { app_->Quit(); });

  connect(navigation_, &QTreeWidget::itemSelectionChanged, this, &MainWindow::OnSelectionChanged);
  // QRect::right() is left + width - 1, so one is added to give exclusive edges: left 10 and width
  // 100 give right() 109, stored as 110.
  app_->SetMainWindow([this] { return static_cast<std::intptr_t>(winId()); },
                      [this]() -> std::optional<host::Rect> {
                        const QRect r = frameGeometry();
                        return host::Rect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
                      });
  app_->AddChangeListener([this] { Refresh(); });
  Refresh();
}

void MainWindow::Refresh() {
  // clear() and setSelected below both fire itemSelectionChanged; the flag keeps those from
  // reselecting objects in the application.
  refreshing_ = true;
  navigation_->clear();
  auto file = app_->CurrentFile();
  setWindowTitle(file ? QString::fromStdString(file->path().filename().string()) +
                            " - Access stand-in " + QString::fromStdString(app_->VersionText())
                      : "Access stand-in " + QString::fromStdString(app_->VersionText()));
  if (file) {
    for (const Group& group : kGroups) {
      // In an ADP project the Tables and Queries groups are left out.
      if (app_->ProjectType() == host::acADP &&
          (group.type == host::acTable || group.type == host::acQuery)) {
        continue;
      }
      auto* node = new QTreeWidgetItem(navigation_, {tr(group.caption)});
      // If a list fails, the error goes to the status bar, and the group node stays with the items
      // added before the failure.
      try {
        auto list = ListOf(*app_, group.type);
        for (int i = 0; i < list->Count(); ++i) {
          auto object = list->Item(i);
          const std::string name = object->Name();
          // Names starting with "MSys" or "~" are hidden; the prefix test is case-sensitive.
          if (name.rfind("MSys", 0) == 0 || name.rfind('~', 0) == 0) continue;
          const auto p = object->DateModified().ToParts();
          auto* item = new QTreeWidgetItem(
              node,
              {QString::fromStdString(name), QString::asprintf("%04d-%02d-%02d %02d:%02d", p.year,
                                                               p.month, p.day, p.hour, p.minute)});
          item->setData(0, kTypeRole, group.type);
          item->setData(0, kNameRole, QString::fromStdString(name));
          // The application's current object is selected again, so the selection survives the
          // rebuild.
          if (app_->CurrentObjectType() == group.type && app_->CurrentObjectName() == name) {
            item->setSelected(true);
          }
        }
      } catch (const std::exception& error) {
        statusBar()->showMessage(QString::fromStdString(error.what()));
      }
      node->setExpanded(true);
    }
  }
  refreshing_ = false;
}

void MainWindow::OnSelectionChanged() {
  if (refreshing_) return;
  const auto items = navigation_->selectedItems();
  // Only the first selected item counts, and a group node is ignored.
  if (items.isEmpty() || !items.front()->data(0, kTypeRole).isValid()) return;
  try {
    app_->SelectObject(static_cast<host::AcObjectType>(items.front()->data(0, kTypeRole).toInt()),
                       items.front()->data(0, kNameRole).toString().toStdString());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void MainWindow::OnOpen() {
  const QString file = QFileDialog::getOpenFileName(
      this, tr("Open database"), {}, tr("Databases (*.mdb *.accdb *.mde *.accde *.adp *.ade)"));
  if (file.isEmpty()) return;
  try {
    // The current database is closed first; if closing throws, the open is not tried, and if the
    // open fails no database is left open.
    app_->CloseCurrentDatabase();
    app_->OpenCurrentDatabase(file.toStdString());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void MainWindow::OnNew() {
  const QString file =
      QFileDialog::getSaveFileName(this, tr("New database"), {}, tr("Databases (*.mdb *.accdb)"));
  if (file.isEmpty()) return;
  try {
    app_->CloseCurrentDatabase();
    // The save dialog only chooses the path; NewCurrentDatabase creates the file.
    app_->NewCurrentDatabase(file.toStdString());
  } catch (const std::exception& error) {
    ShowError(error);
  }
}

void MainWindow::ShowError(const std::exception& error) {
  // The window title is used as the message box caption.
  QMessageBox::critical(this, windowTitle(), QString::fromStdString(error.what()));
}

}  // namespace standin
