/*
 * Shows a modal list of the open database's tables, each with a check box, an icon, a description
 * and a record count, so the user can pick the tables whose data is exported. The constructor sets
 * the texts, wires the popup menu and buttons, fills the grid once, and then sets the "all tables"
 * box from the DataTables setting. OK copies the checked names, in grid order, into `selected_`.
 * `DataTablesText` then returns either "*" or those names joined by commas. `ChooseDataTables`
 * wraps the whole exchange and returns nothing after Cancel.
 */
#include "dialogs/uDlgDataTables.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>

#include "addin/host/Access.h"
#include "dialogs/uDMTavro.h"
#include "engine/uObjectIO.h"
#include "foundation/uGlobals.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "ui_dlgDataTables.h"

namespace tavro {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Only the first four characters are lowercased and tested, and `substr` takes shorter names
// whole. For example, "MSysObjects" gives "msys" and is skipped, and "~TMP1" matches the tilde
// test.
bool IsSystemTableName(const std::string& name) {
  std::string lower = name.substr(0, 4);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.rfind("msys", 0) == 0 || lower.rfind("~", 0) == 0 || lower.rfind("sys.", 0) == 0;
}

// The record count with thousands separators; nothing for an empty table.
std::string RecordText(int count) {
  // For example, 1234 becomes the locale's "1,234" through the `%.0n` format, while 0 or a
  // negative count gives empty text.
  if (count <= 0) return {};
  return platform::Format("%.0n", static_cast<double>(count));
}

}  // namespace

TDlgDataTables::TDlgDataTables(bool exportLinked, bool structureOnly, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgDataTables>()) {
  ui_->setupUi(this);
  ui_->pnlHeader->setText(Q(GetText(39)));
  ui_->chkAllTables->setText(Q(GetText(48)));
  ui_->btnOK->setText(Q(GetText(113)));
  ui_->btnCancel->setText(Q(GetText(114)));
  ui_->lblNoTables->setText(Q(GetText(49)));
  ui_->viewTables->setHorizontalHeaderLabels(
      {QString(), Q(GetText(104)), Q(GetText(105)), Q(GetText(106)), QString()});
  ui_->viewTables->setColumnHidden(colConnect, true);
  ui_->viewTables->horizontalHeader()->setSectionResizeMode(colSelected,
                                                            QHeaderView::ResizeToContents);
  ui_->viewTables->horizontalHeader()->setSectionResizeMode(colTable, QHeaderView::Stretch);
  ui_->viewTables->horizontalHeader()->setSectionResizeMode(colDescription, QHeaderView::Stretch);

  mnuTableSelectPopup_ = new QMenu(this);
  mnuTableSelectPopup_->setObjectName("mnuTableSelectPopup");
  QAction* all = mnuTableSelectPopup_->addAction(Q(GetText(111)));
  all->setObjectName("mniSelectAll");
  QAction* none = mnuTableSelectPopup_->addAction(Q(GetText(110)));
  none->setObjectName("mniSelectNone");
  connect(all, &QAction::triggered, this, &TDlgDataTables::mniSelectAllClick);
  connect(none, &QAction::triggered, this, &TDlgDataTables::mniSelectNoneClick);
  connect(ui_->viewTables, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    mnuTableSelectPopup_->popup(ui_->viewTables->viewport()->mapToGlobal(at));
  });
  connect(ui_->chkAllTables, &QCheckBox::toggled, this, &TDlgDataTables::chkAllTablesClick);
  connect(ui_->btnOK, &QPushButton::clicked, this, &TDlgDataTables::btnOKClick);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  // Linked tables are listed only when exportLinked is on and structureOnly is off.
  FillTables(exportLinked && !structureOnly);
  ui_->chkAllTables->setChecked(Globals().SettingsManager->GetDataTables() == "*");
  // Called directly because `setChecked` emits `toggled` only on a change, and the grid's enabled
  // state must match the box in either case.
  chkAllTablesClick();
}

TDlgDataTables::~TDlgDataTables() = default;

void TDlgDataTables::FillTables(bool listLinked) {
  TGlobals& g = Globals();
  const TSettingsManager& settings = *g.SettingsManager;
  const bool all = settings.GetDataTables() == "*";
  QTableWidget& grid = *ui_->viewTables;
  std::shared_ptr<host::AllObjects> tables;
  std::shared_ptr<host::dao::Database> db;
  // If the host refuses here, `tables` stays null, the count is 0, and the dialog shows only
  // lblNoTables.
  try {
    tables = g.Application->CurrentData()->AllTables();
    db = g.Application->CurrentDb();
  } catch (const std::exception&) {
    // Nothing to list.
  }
  const std::vector<QIcon>& icons = DataModule()->ilObjects();
  const int count = tables ? tables->Count() : 0;
  for (int i = 0; i < count; ++i) {
    try {
      const std::string name = tables->Item(i)->Name();
      if (IsSystemTableName(name)) continue;
      bool linked = false;
      try {
        // A table counts as linked when its TableDefs entry has a non-empty Connect string. A
        // missing `db` or any failure on this lookup counts the table as local.
        linked = db && !db->TableDefs()->Item(name)->Connect().empty();
      } catch (const std::exception&) {
        linked = false;
      }
      if (linked && !listLinked) continue;
      // The count runs before `insertRow`, so a table whose DCount throws is dropped by the outer
      // catch without leaving an empty row.
      const int records = g.Application->DCount("*", "[" + name + "]");
      const int row = grid.rowCount();
      grid.insertRow(row);
      auto* check = new QTableWidgetItem;
      check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      check->setCheckState(all || settings.IsDataTable(name) ? Qt::Checked : Qt::Unchecked);
      grid.setItem(row, colSelected, check);
      // Icon 16 marks a linked table and icon 0 a local one, and the hidden colConnect column
      // holds the same number.
      auto* table = new QTableWidgetItem(icons[linked ? 16 : 0], Q(name));
      grid.setItem(row, colTable, table);
      grid.setItem(row, colDescription, new QTableWidgetItem(Q(GetObjectDescription(0, name))));
      auto* recordItem = new QTableWidgetItem(Q(RecordText(records)));
      recordItem->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid.setItem(row, colRecords, recordItem);
      grid.setItem(row, colConnect, new QTableWidgetItem(QString::number(linked ? 16 : 0)));
    } catch (const std::exception&) {
      // A table the host refuses is left out.
    }
  }
  ui_->lblNoTables->setVisible(grid.rowCount() == 0);
}

void TDlgDataTables::chkAllTablesClick() {
  // While all tables are chosen, the grid is only disabled; its check states are kept for when the
  // box is cleared.
  ui_->viewTables->setEnabled(!ui_->chkAllTables->isChecked());
}

void TDlgDataTables::SetAllRows(bool selected) {
  for (int row = 0; row < ui_->viewTables->rowCount(); ++row) {
    // Every row has a colSelected item because FillTables sets one for each inserted row.
    ui_->viewTables->item(row, colSelected)->setCheckState(selected ? Qt::Checked : Qt::Unchecked);
  }
}

void TDlgDataTables::mniSelectAllClick() {
  SetAllRows(true);
}
void TDlgDataTables::mniSelectNoneClick() {
  SetAllRows(false);
}

void TDlgDataTables::btnOKClick() {
  // Cleared first so that a repeated OK does not add the names twice.
  selected_.clear();
  for (int row = 0; row < ui_->viewTables->rowCount(); ++row) {
    if (ui_->viewTables->item(row, colSelected)->checkState() == Qt::Checked) {
      selected_.push_back(ui_->viewTables->item(row, colTable)->text().toStdString());
    }
  }
  accept();
}

std::string TDlgDataTables::DataTablesText() const {
  // "*" takes priority over whatever rows are checked.
  if (ui_->chkAllTables->isChecked()) return "*";
  return DelimitedText(selected_, ',');
}

std::optional<std::string> ChooseDataTables(bool exportLinked, bool structureOnly,
                                            QWidget* parent) {
  TDlgDataTables dialog(exportLinked, structureOnly, parent);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.DataTablesText();
}

}  // namespace tavro
