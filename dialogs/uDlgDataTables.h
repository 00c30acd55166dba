#pragma once
// The choice of the tables whose data is exported: every table of the open database (linked
// ones only when the owner exports linked tables with their data) with its description and
// record count, checked when the DataTables setting names it or is "*".
#include <QDialog>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Ui {
class TDlgDataTables;
}
class QMenu;

namespace tavro {

class TDlgDataTables : public QDialog {
  Q_OBJECT
 public:
  // Column indexes of the grid viewTables.
  enum Column : int {
    colSelected = 0,
    colTable = 1,
    colDescription = 2,
    colRecords = 3,
    colConnect = 4
  };

  // exportLinked and structureOnly: the owner's check boxes for linked tables and for tables
  // without data; linked tables are listed only when the first is on and the second off.
  TDlgDataTables(bool exportLinked, bool structureOnly, QWidget* parent = nullptr);
  ~TDlgDataTables() override;

  // "*" when all tables are chosen, else the chosen names as comma text in grid order (after OK).
  std::string DataTablesText() const;

  void btnOKClick();
  void chkAllTablesClick();
  void mniSelectAllClick();
  void mniSelectNoneClick();

 private:
  void FillTables(bool listLinked);
  void SetAllRows(bool selected);

  std::unique_ptr<Ui::TDlgDataTables> ui_;
  QMenu* mnuTableSelectPopup_ = nullptr;  // owned by the dialog (Qt parent)
  std::vector<std::string> selected_;
};

// Opens the dialog modally; the new DataTables text after OK, nothing after Cancel.
std::optional<std::string> ChooseDataTables(bool exportLinked, bool structureOnly,
                                            QWidget* parent = nullptr);

}  // namespace tavro
