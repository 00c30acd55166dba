#pragma once
// The stand-in's main window: a navigation pane that lists the open database's objects by
// kind. Selecting an item selects the object in the application (CurrentObjectType/Name).
#include <QMainWindow>
#include <memory>

#include "standins/access/app/Application.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace standin {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(std::shared_ptr<StandinApplication> app, QWidget* parent = nullptr);

  // Lists the objects again (after any change of the database).
  void Refresh();
  QTreeWidget* navigationPane() const { return navigation_; }

 private:
  void OnSelectionChanged();
  void OnOpen();
  void OnNew();
  void ShowError(const std::exception& error);

  std::shared_ptr<StandinApplication> app_;
  QTreeWidget* navigation_ = nullptr;
  bool refreshing_ = false;
};

}  // namespace standin
