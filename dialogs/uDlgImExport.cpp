/*
 * Runs export, import, create or delete over the object lists of the data module. Each tab's grid
 * shows one TMemTable through a sort proxy, and the check states in those tables decide what a run
 * processes. On the first show, FormActivate is queued. It fills the lists through TObjectLists,
 * which reports its progress back to this dialog, then preselects rows, may load a build
 * configuration, and starts the run at once when unattended. OnExecuteAction calls RunBefore, then
 * processes each usable page in tab order with the checked rows in grid order, and finally calls
 * RunAfter. The flags `processing_` and `cancelRequested_` tie Cancel to the running loop.
 */
#include "dialogs/uDlgImExport.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QSortFilterProxyModel>
#include <QTimer>

#include <algorithm>
#include <optional>

#include "addin/host/Access.h"
#include "dialogs/uDlgObjectInspector.h"
#include "dialogs/uDlgPropertyEditor.h"
#include "dialogs/uFolderDialog.h"
#include "engine/uObjectIO.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uImportConfig.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/ui/Ui.h"
#include "ui_dlgImExport.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Indexes into ilIcons for the header picture, chosen by the mode clamped to 0-3.
constexpr int kHeaderIcons[] = {0, 1, 2, 19};
// ProgressStep repaints the bar directly only at every 64th step, for example at 64 and 128.
constexpr int kProgressRepaintRows = 64;

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

TSettingsManager& Settings() {
  return *Globals().SettingsManager;
}
host::Application& Host() {
  return *Globals().Application;
}
platform::Ui& UserInterface() {
  // Throws when no user interface is set in Globals, so every message box in the dialog fails
  // through this call.
  if (!Globals().Ui) throw std::runtime_error("No user interface is set");
  return *Globals().Ui;
}

// A sort model that compares the table's sort role; numbers as numbers.
class TGridSorter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;

 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const QVariant a = left.data(TMemTable::SortRole);
    const QVariant b = right.data(TMemTable::SortRole);
    // Values are compared as text when either side is a string; otherwise both are compared as
    // numbers. This way 9 sorts before 10, whereas as text "10" would come first.
    if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString) {
      return a.toString() < b.toString();
    }
    return a.toDouble() < b.toDouble();
  }
};

}  // namespace

TDlgImExport::TDlgImExport(int mode, bool unattended, TPropertiesHooks hooks, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TDlgImExport>()),
      dm_(DataModule()),
      hooks_(std::move(hooks)),
      mode_(mode),
      unattended_(unattended) {
  ui_->setupUi(this);
  // The dialog itself receives the listing callbacks (ListingStarted, ProgressMaximum,
  // ProgressStep, ListingEnded) while `lists_` fills the tables.
  lists_ = std::make_unique<TObjectLists>(*dm_, static_cast<IListProgress&>(*this));
  lists_->ReadPropertiesFile = hooks_.ReadFile;
  Prepare();
}

TDlgImExport::~TDlgImExport() {
  // The lists live only as long as the dialog shows them.
  for (int page = 0; page < kKindCount; ++page) {
    if (QTableView* grid = PageGrid(page)) grid->setModel(nullptr);
  }
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (TObjectTable* table = dm_->ObjectTable(kind)) table->SetExternalTest({});
  }
  dm_->CloseAllTables();
}

// --- construction ---

void TDlgImExport::Prepare() {
  // Builds the kind folder names as one comma-joined text, in kind order.
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (!folderWords_.empty()) folderWords_ += ",";
    folderWords_ += KindFolder(kind);
  }
  externalMarks_ = ReadExternalMarks();
  SetUpPages();

  TSettingsManager& settings = Settings();
  ui_->spDummy->setText(Q(settings.ProjectFolder));
  const bool create = mode_ == imCreate;
  ui_->lblProjectPath->setVisible(create);
  ui_->edtProjectPath->setVisible(create);
  ui_->btnProjectPath->setVisible(create);
  ui_->edtProjectPath->setText(Q(settings.ProjectFolder));
  ui_->lblProjectPath->setText(Q(GetText(457)));
  ui_->btnOK->setText(Q(GetText(204)));
  ui_->btnCancel->setText(Q(GetText(205)));
  // OK stays disabled until UpdateCounters finds at least one checked row.
  ui_->btnOK->setEnabled(false);

  // The mode is clamped to 0-3 to pick header texts 400-403 and 404-407.
  const int modeIndex = std::clamp(mode_, 0, 3);
  ui_->lblHeader->setText(Q(GetText(400 + modeIndex)));
  ui_->lblCreate->setText(Q(GetText(404 + modeIndex)));
  ui_->imgHeader->setPixmap(
      TDMTavro::IconAt(dm_->ilIcons(), kHeaderIcons[modeIndex]).pixmap(16, 16));
  ui_->psProgress->setVisible(false);

  // Which pages this project and mode have.
  const bool jet = IsJetProject();
  const int version = Globals().AccessVersion;
  // Each tab is shown according to the kind setting, the project type, the version and the mode.
  // Every tab starts disabled, and ListingEnded enables a tab only once its list has rows.
  for (int page = 0; page < kKindCount; ++page) {
    bool visible = settings.IsKindEnabled(TSettingsManager::KindBit(page));
    switch (page) {
      case okTable:
        // In all-in-one mode the tables page carries every kind, so it is shown even when tables
        // themselves are switched off.
        visible = visible || settings.AllInOne;
        break;
      case okQuery:
      case okRelation:
        visible = visible && jet;
        break;
      case okView:
      case okDiagram:
      case okProc:
        visible = visible && !jet;
        break;
      case okFunction:
        visible = visible && !jet && version >= 10;
        break;
      case okProperties:
        visible = visible && mode_ != imDelete;
        break;
      case okDataMacro:
        visible = visible && jet && version >= 13 && !settings.AllInOne && mode_ != imDelete;
        break;
      default:
        break;
    }
    ui_->pcObjects->setTabVisible(page, visible);
    ui_->pcObjects->setTabEnabled(page, false);
  }
  if (settings.AllInOne) {
    ui_->pcObjects->setTabText(okTable, Q(GetText(410)));
    ui_->pcObjects->setTabIcon(okTable, TDMTavro::IconAt(dm_->ilObjects(), 17));
    SetStatus(TDMTavro::IconAt(dm_->ilObjects(), 17), "0 / 0");
  }
  // The first visible tab becomes the current one.
  for (int page = 0; page < kKindCount; ++page) {
    if (ui_->pcObjects->isTabVisible(page)) {
      ui_->pcObjects->setCurrentIndex(page);
      break;
    }
  }

  connect(ui_->btnOK, &QPushButton::clicked, this, &TDlgImExport::OnExecuteAction);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &TDlgImExport::OnCancelProcess);
  connect(ui_->btnProjectPath, &QToolButton::clicked, this, &TDlgImExport::ChangeProjectPath);
  connect(ui_->pcObjects, &QTabWidget::currentChanged, this, [this] { OnPageChange(); });
}

void TDlgImExport::SetUpPages() {
  const bool allInOne = Settings().AllInOne;
  for (int page = 0; page < kKindCount; ++page) {
    TMemTable* table = PageTable(page);
    QTableView* grid = PageGrid(page);
    // Sorters are added in page order, so `sorters_[page]` belongs to that page; RowsInGridOrder
    // relies on this.
    auto* sorter = new TGridSorter(this);
    sorter->setSourceModel(table);
    sorters_.push_back(sorter);
    grid->setModel(sorter);
    grid->horizontalHeader()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { font-weight: bold; background-color: palette(window); }"));
    QPalette palette = grid->palette();
    palette.setColor(QPalette::AlternateBase, palette.color(QPalette::ToolTipBase));
    grid->setPalette(palette);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->verticalHeader()->setDefaultSectionSize(20);
    // The properties grid sorts by column 0 ascending, the bars grid (outside all-in-one) by
    // column 2 descending, and every other grid by column 3 descending.
    if (page == okProperties) {
      grid->sortByColumn(0, Qt::AscendingOrder);
    } else if (page == okBar && !allInOne) {
      grid->sortByColumn(2, Qt::DescendingOrder);
    } else {
      grid->sortByColumn(3, Qt::DescendingOrder);
    }
    ui_->pcObjects->setTabText(page, Q(KindCaption(page)));
    ui_->pcObjects->setTabIcon(page, TDMTavro::IconAt(dm_->ilObjects(), page));
    // A click on a row checks or unchecks it.
    connect(grid, &QTableView::clicked, this, [table, sorter](const QModelIndex& index) {
      // The clicked proxy row is mapped to the source row because the grid shows the rows sorted.
      const int row = sorter->mapToSource(index).row();
      table->SetChecked(row, !table->IsChecked(row));
    });
    connect(grid, &QTableView::doubleClicked, this, [this, page, sorter](const QModelIndex& index) {
      const int row = sorter->mapToSource(index).row();
      if (page == okProperties) {
        gridViewPropsDblClick(row);
      } else {
        OnShowInspector(page, row);
      }
    });
    // Every change of a check state refreshes the tab's "(n)" caption, the OK button and the
    // status counter.
    connect(table, &TMemTable::checkedChanged, this, [this, page] {
      UpdateTabCaption(page);
      UpdateCounters();
    });
    if (auto* objects = dynamic_cast<TObjectTable*>(table)) {
      objects->SetExternalTest([this](const std::string& name, int kind) {
        return IsExternal(externalMarks_, name, kind);
      });
    }
  }
}

TMemTable* TDlgImExport::PageTable(int page) {
  // ObjectTable gives null for kind 13, so callers check the result.
  if (page == okProperties) return &dm_->Props();
  return dm_->ObjectTable(page);
}

QTableView* TDlgImExport::PageGrid(int page) {
  if (page < 0 || page >= kKindCount) return nullptr;
  // The grid is the first QTableView found inside the tab's page widget.
  return ui_->pcObjects->widget(page)->findChild<QTableView*>();
}

std::vector<int> TDlgImExport::RowsInGridOrder(int page) const {
  std::vector<int> rows;
  if (page < 0 || page >= static_cast<int>(sorters_.size())) return rows;
  const QSortFilterProxyModel* sorter = sorters_[static_cast<std::size_t>(page)];
  const int count = sorter->rowCount();
  rows.reserve(static_cast<std::size_t>(count));
  // Row i of the proxy is mapped back to its source row, giving the source rows in displayed
  // order.
  for (int i = 0; i < count; ++i) rows.push_back(sorter->mapToSource(sorter->index(i, 0)).row());
  return rows;
}

// A page is enabled only after its listing produced rows, so an empty or hidden page is never
// processed.
bool TDlgImExport::PageUsable(int page) const {
  return ui_->pcObjects->isTabVisible(page) && ui_->pcObjects->isTabEnabled(page);
}

void TDlgImExport::ForEachUsablePage(const std::function<void(int, TMemTable&)>& action) {
  for (int page = 0; page < kKindCount; ++page) {
    if (!PageUsable(page)) continue;
    if (TMemTable* table = PageTable(page)) action(page, *table);
  }
}

std::string TDlgImExport::KindCaption(int page) const {
  // In all-in-one mode every page except properties shares text 410; otherwise a page uses text
  // 420 plus its index.
  if (Settings().AllInOne && page != okProperties) return GetText(410);
  return GetText(420 + page);
}

// --- list progress ---

void TDlgImExport::SetStatus(const QIcon& icon, const std::string& text) {
  ui_->spStatus->setIcon(icon);
  ui_->spStatus->setText(Q(text));
}

void TDlgImExport::ListingStarted(int kind, const std::string& caption) {
  // In all-in-one mode every kind except properties is listed into the tables page, so that page
  // is the one disabled here.
  const int page = Settings().AllInOne && kind != okProperties ? okTable : kind;
  ui_->pcObjects->setTabEnabled(page, false);
  SetStatus(TDMTavro::IconAt(dm_->ilObjects(), kind), GetTextFmt(442, caption));
  ui_->psProgress->setVisible(true);
  ui_->psProgress->setValue(0);
}

void TDlgImExport::ProgressMaximum(int maximum) {
  // The maximum is kept at 1 or more, because a QProgressBar whose minimum and maximum are both 0
  // shows a busy indicator.
  ui_->psProgress->setMaximum(std::max(maximum, 1));
  ui_->psProgress->setValue(0);
}

void TDlgImExport::ProgressStep() {
  // The value is clamped so that extra steps cannot pass the maximum.
  ui_->psProgress->setValue(std::min(ui_->psProgress->value() + 1, ui_->psProgress->maximum()));
  if (ui_->psProgress->value() % kProgressRepaintRows == 0 && isVisible()) {
    ui_->psProgress->repaint();
  }
}

void TDlgImExport::ListingEnded(int kind) {
  const int page = Settings().AllInOne && kind != okProperties ? okTable : kind;
  TMemTable* table = PageTable(page);
  const int rows = table ? table->rowCount() : 0;
  // This is the only place that enables a page, and it does so only when the list has rows.
  ui_->pcObjects->setTabEnabled(page, rows > 0);
  ui_->psProgress->setValue(0);
  SetStatus(ui_->spStatus->icon(), "0 / " + std::to_string(rows));
}

// --- counters ---

void TDlgImExport::UpdateTabCaption(int page) {
  TMemTable* table = PageTable(page);
  if (!table) return;
  const int checked = table->CheckedCount();
  const std::string caption = KindCaption(page);
  ui_->pcObjects->setTabText(
      page, Q(checked > 0 ? caption + " (" + std::to_string(checked) + ")" : caption));
}

void TDlgImExport::UpdateCounters() {
  int total = 0;
  for (int page = 0; page < kKindCount; ++page) {
    if (TMemTable* table = PageTable(page)) total += table->CheckedCount();
  }
  // During a run the button stays disabled, whatever the counts are.
  if (!processing_) ui_->btnOK->setEnabled(total > 0);
  const int page = ui_->pcObjects->currentIndex();
  TMemTable* table = PageTable(page);
  const std::string text =
      table ? std::to_string(table->CheckedCount()) + " / " + std::to_string(table->rowCount())
            : std::string("0 / 0");
  // In all-in-one mode the status uses icon 17 on every page except properties.
  const bool allInOne = Settings().AllInOne && page != okProperties;
  SetStatus(TDMTavro::IconAt(dm_->ilObjects(), allInOne ? 17 : page), text);
}

void TDlgImExport::OnPageChange() {
  UpdateCounters();
}

// --- activation ---

void TDlgImExport::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The fill is queued through a zero timer so the dialog is on screen first. `filled_` keeps a
  // later show from filling the lists again.
  if (!filled_) QTimer::singleShot(0, this, &TDlgImExport::FormActivate);
}

void TDlgImExport::FillLists() {
  TSettingsManager& settings = Settings();
  // Import and create list the files of the project folder instead of the database's objects.
  if (mode_ == imImport || mode_ == imCreate) {
    lists_->FillFromFolder(settings.GetProjectFolder());
    return;
  }
  const bool jet = IsJetProject();
  const int version = Globals().AccessVersion;
  const auto enabled = [&](int kind) {
    return settings.IsKindEnabled(TSettingsManager::KindBit(kind));
  };
  for (int kind = okTable; kind <= okModule; ++kind) {
    if (!enabled(kind)) continue;
    // Jet projects up to version 9 are read from the system tables; all other projects are read
    // from the host.
    if (jet && version <= 9) {
      lists_->FillFromSystemTable(kind, GetText(420 + kind));
    } else {
      lists_->FillFromHost(kind, GetText(420 + kind));
    }
  }
  if (enabled(okPage)) lists_->FillFromHost(okPage, GetText(426));
  for (int kind = okView; kind <= okProc; ++kind) {
    if (enabled(kind) && !jet) lists_->FillFromHost(kind, GetText(420 + kind));
  }
  if (enabled(okFunction) && !jet && version > 9) lists_->FillFromHost(okFunction, GetText(430));
  if (enabled(okRelation) && jet) lists_->FillFromSystemTable(okRelation, GetText(431));
  if (enabled(okBar)) lists_->FillCommandBars();
  if (enabled(okProperties) && mode_ != imDelete) lists_->FillProperties();
  if (enabled(okSpec)) lists_->FillSpecifications();
  if (enabled(okDataMacro) && mode_ == imExport) lists_->FillDataMacros();
}

void TDlgImExport::FormActivate() {
  if (filled_) return;
  // In create mode without a folder, the user is asked for one before anything is listed.
  if (mode_ == imCreate && ui_->edtProjectPath->text().isEmpty()) ChangeProjectPath();
  FillLists();
  ui_->psProgress->setVisible(false);
  OnPageChange();

  if (mode_ == imExport) {
    try {
      const auto vbe = Host().VBE();
      const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
      // Warns when the VBA project is locked, except in unattended runs. A failure while checking
      // is only logged.
      if (project && project->Protection() == host::vbe::vbext_pp_locked && !unattended_) {
        UserInterface().ShowWarning(windowTitle().toStdString(), GetText(116));
      }
    } catch (const std::exception& e) {
      LogOrTrace(e.what());
    }
  }
  Preselect();
  if (Settings().AllInOne) {
    // This rechecks the shared page once every kind is listed, because each kind's ListingStarted
    // disabled it.
    ui_->pcObjects->setTabEnabled(okTable, dm_->ObjectTable(okTable)->rowCount() > 0);
  }
  if ((mode_ == imImport || mode_ == imCreate) && !unattended_ && BuildFileExists()) {
    // The load is forced because the user has just confirmed here, so OnLoadConfig skips its own
    // question.
    if (UserInterface().Confirm(windowTitle().toStdString(), GetText(535))) OnLoadConfig(true);
  }
  filled_ = true;
  UpdateCounters();
  if (unattended_) {
    OnExecuteAction();
    // If the run ended in an error, it left the dialog open; the dialog is rejected here because
    // no one is there to close it.
    processing_ = false;
    // A run that ended by an error leaves the dialog open; unattended, nobody would close it.
    if (isVisible()) reject();
  }
}

bool TDlgImExport::SelectFromConfig(const TImportConfig& config) {
  // Only usable pages are touched. All their rows are unchecked first, then each row whose name
  // the configuration contains is checked. The function always returns true.
  ForEachUsablePage([&](int page, TMemTable& table) {
    table.BeginUpdate();
    table.SetAllChecked(false);
    for (int row = 0; row < table.rowCount(); ++row) {
      const std::string name = page == okProperties
                                   ? dm_->Props().Row(row).ObjectName
                                   : static_cast<TObjectTable&>(table).Row(row).ObjectName;
      if (config.ContainsObject(page, name)) table.SetChecked(row, true);
    }
    table.EndUpdate();
  });
  return true;
}

void TDlgImExport::Preselect() {
  if (mode_ == imDelete) return;
  TSettingsManager& settings = Settings();
  // An attended dialog with SelectObjects of 0 or less starts with nothing checked.
  if (settings.SelectObjects <= 0 && !unattended_) return;
  std::optional<TImportConfig> config;
  if (unattended_) {
    try {
      config.emplace();
      // A missing file or an empty document leaves `config` empty, and then every row is checked.
      if (!config->LoadBuildFile() || !config->HasDocument()) config.reset();
    } catch (const std::exception&) {
      config.reset();  // no configuration: everything is selected
    }
  }
  if (config) {
    SelectFromConfig(*config);
  } else if (settings.SelectObjects == 1 || unattended_) {
    ForEachUsablePage([](int, TMemTable& table) { table.SetAllChecked(true); });
  }
  // The "changed" preset adds its rows; an unattended build keeps to its configuration.
  if (unattended_) return;
  // The presets computed during listing only add checks; they never clear one.
  ForEachUsablePage([&](int page, TMemTable& table) {
    if (page == okProperties) return;
    auto& objects = static_cast<TObjectTable&>(table);
    table.BeginUpdate();
    for (int row = 0; row < objects.rowCount(); ++row) {
      if (objects.Row(row).Selected) table.SetChecked(row, true);
    }
    table.EndUpdate();
  });
}

// --- keys ---

void TDlgImExport::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    FormHelp();
    return;
  }
  // Ctrl shortcuts go to CheckKeys; any key it ignores falls through to QDialog's handling.
  if (event->modifiers() == Qt::ControlModifier) {
    CheckKeys(event);
    if (event->isAccepted()) return;
  }
  QDialog::keyPressEvent(event);
}

void TDlgImExport::CheckKeys(QKeyEvent* event) {
  const int active = ui_->pcObjects->currentIndex();
  const bool configs = mode_ == imImport || mode_ == imCreate;
  const auto onActive = [&](const std::function<void(TMemTable&)>& action) {
    if (TMemTable* table = PageTable(active); table && PageUsable(active)) action(*table);
  };
  // Ctrl+A checks all pages and Ctrl+L the active page; Ctrl+M inverts all pages and Ctrl+N the
  // active page; Ctrl+U unchecks all pages. Ctrl+S, W and X save, load and delete the build
  // configuration, but only in import and create; in other modes they are accepted and do nothing.
  switch (event->key()) {
    case Qt::Key_A:
      ForEachUsablePage([](int, TMemTable& t) { t.SetAllChecked(true); });
      break;
    case Qt::Key_L:
      onActive([](TMemTable& t) { t.SetAllChecked(true); });
      break;
    case Qt::Key_M:
      ForEachUsablePage([](int, TMemTable& t) { t.InvertChecked(); });
      break;
    case Qt::Key_N:
      onActive([](TMemTable& t) { t.InvertChecked(); });
      break;
    case Qt::Key_U:
      ForEachUsablePage([](int, TMemTable& t) { t.SetAllChecked(false); });
      break;
    case Qt::Key_S:
      if (configs) OnExportConfig();
      break;
    case Qt::Key_W:
      if (configs) OnLoadConfig(false);
      break;
    case Qt::Key_X:
      if (configs) OnDeleteConfig();
      break;
    default:
      event->ignore();
      return;
  }
  event->accept();
}

// --- build configurations ---

void TDlgImExport::OnExportConfig() {
  bool saved = false;
  try {
    TImportConfig config;
    ForEachUsablePage([&](int page, TMemTable& table) {
      // Names are added in grid order, so the saved configuration follows the displayed order.
      for (const int row : RowsInGridOrder(page)) {
        if (!table.IsChecked(row)) continue;
        config.AddObject(page, page == okProperties
                                   ? dm_->Props().Row(row).ObjectName
                                   : static_cast<TObjectTable&>(table).Row(row).ObjectName);
      }
    });
    // A throw anywhere above leaves `saved` false, and the user gets the error text.
    saved = config.SaveBuildFile();
  } catch (const std::exception& e) {
    LogOrTrace(e.what());
  }
  const std::string caption = windowTitle().toStdString();
  if (saved) {
    UserInterface().ShowInformation(caption, GetText(530));
  } else {
    UserInterface().ShowError(caption, GetText(531));
  }
}

void TDlgImExport::OnLoadConfig(bool forced) {
  const std::string caption = windowTitle().toStdString();
  try {
    if (!BuildFileExists()) UserInterface().ShowWarning(caption, GetText(533));
    // A forced load skips this confirmation.
    if (!forced && !UserInterface().Confirm(caption, GetText(534))) return;
    TImportConfig config;
    if (config.LoadBuildFile() && config.HasDocument()) SelectFromConfig(config);
  } catch (const std::exception& e) {
    UserInterface().ShowError(caption, e.what());
  }
}

void TDlgImExport::OnDeleteConfig() {
  const std::string caption = windowTitle().toStdString();
  try {
    if (!BuildFileExists()) {
      UserInterface().ShowWarning(caption, GetText(533));
      return;
    }
    if (!UserInterface().Confirm(caption, GetText(532))) return;
    std::error_code error;
    // The file counts as removed only when `remove` returns true and sets no error code. The sound
    // and the status text both report the result.
    const bool removed = fs::remove(CurrentBuildFile(), error) && !error;
    UserInterface().PlaySound(removed ? platform::Sound::Success : platform::Sound::Failure);
    ui_->spDummy->setText(Q(GetText(removed ? 67 : 68)));
  } catch (const std::exception& e) {
    UserInterface().ShowError(caption, e.what());
  }
}

// --- project folder ---

void TDlgImExport::ChangeProjectPath() {
  TFolderDialog browser;
  browser.Title = GetText(408);
  browser.Caption = GetText(409);
  browser.Options = {TFolderOption::doUseNewStyle};
  std::string start = ui_->edtProjectPath->text().toStdString();
  if (start.empty() && IsDatabaseOpen()) {
    try {
      start = Host().CurrentProject()->Path();
    } catch (const std::exception&) {
    }
  }
  browser.Directory = start;
  // Nothing changes when the user cancels or picks the folder already shown.
  if (!browser.Execute() || browser.Directory == ui_->edtProjectPath->text().toStdString()) {
    return;
  }
  ui_->edtProjectPath->setText(Q(browser.Directory));
  Settings().ProjectFolder = browser.Directory;
  ui_->spDummy->setText(Q(browser.Directory));
  // If the lists are already filled, all tables are closed and FormActivate refills them from the
  // new folder.
  if (!filled_) return;  // the first activation lists the folder
  filled_ = false;
  dm_->CloseAllTables();
  ui_->psProgress->setVisible(true);
  FormActivate();
  if (QTableView* grid = PageGrid(ui_->pcObjects->currentIndex())) grid->setFocus();
}

void TDlgImExport::OnShowInspector(int page, int row) {
  // Only the database's own objects can be inspected.
  if (mode_ != imExport && mode_ != imDelete) return;
  // Rows outside the table's range are ignored.
  const TObjectTable* table = dm_->ObjectTable(page);
  if (!table || row < 0 || row >= table->rowCount()) return;
  const TObjectRow& object = table->Row(row);
  TDlgObjectInspector inspector(object.ObjectType, object.ObjectName, this);
  inspector.exec();
}

void TDlgImExport::gridViewPropsDblClick(int row) {
  if (row < 0 || row >= dm_->Props().rowCount()) return;
  TDlgPropertyEditor editor(dm_->Props(), row, false, this);
  editor.exec();
}

void TDlgImExport::FormHelp() {
  ShowHelpTopic(600 + 100 * std::clamp(mode_, 0, 3));
}

// --- the run ---

void TDlgImExport::reject() {
  // Escape or closing the window during a run becomes a cancel request instead of closing the
  // dialog.
  if (processing_) {
    OnCancelProcess();
    return;
  }
  QDialog::reject();
}

void TDlgImExport::OnCancelProcess() {
  if (!processing_) {
    QDialog::reject();
    return;
  }
  // Cancelling asks for confirmation first. The flag set below is checked between rows and between
  // pages, so the current row still finishes.
  if (!UserInterface().Confirm(windowTitle().toStdString(), GetText(445))) return;
  if (mode_ == imCreate) {
    // A half-built database is of no use: close it and remove its file.
    try {
      const std::string file = Host().CurrentProject()->FullName();
      Host().CloseCurrentDatabase();
      std::error_code error;
      if (!file.empty() && fs::exists(file, error)) fs::remove(file, error);
      if (error) LogOrTrace("[ERR] " + file + ": " + error.message());
    } catch (const std::exception& e) {
      LogOrTrace(std::string("[ERR] ") + e.what());
    }
  }
  cancelRequested_ = true;
}

void TDlgImExport::RunUserMethod(const std::string& method) {
  try {
    Host().Run(method);
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] " + method + ": " + e.what());
  }
}

void TDlgImExport::Compile(int command) {
  try {
    Host().DoCmd()->RunCommand(command);
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] ") + e.what());
  }
}

void TDlgImExport::RunBefore() {
  TSettingsManager& settings = Settings();
  host::Application& app = Host();
  const auto project = app.CurrentProject();
  // The start log uses text 471 for export, 472 for delete, and 470 for import or create.
  const int startText = mode_ == imExport ? 471 : mode_ == imDelete ? 472 : 470;
  LogOrTrace(GetTextFmt(startText, project->Path(), project->Name()));
  if (mode_ == imExport) {
    // Before an export, the modules are compiled when ForceCompile is set and the project is not
    // compiled. The export method runs, after a question when ExportAsk is set.
    if (settings.ForceCompile && !app.IsCompiled()) Compile(host::acCmdCompileAndSaveAllModules);
    if (!settings.ExportMethod.empty() &&
        (!settings.ExportAsk ||
         UserInterface().Confirm(windowTitle().toStdString(), GetText(126)))) {
      RunUserMethod(settings.ExportMethod);
    }
  }
}

void TDlgImExport::OnExecuteAction() {
  // Guards against a second run, for example a click while an unattended run is going.
  if (processing_) return;
  ui_->btnOK->setEnabled(false);
  processing_ = true;
  cancelRequested_ = false;
  try {
    RunBefore();
    processed_ = 0;
    failedObjectCount_ = 0;
    ui_->psProgress->setVisible(true);
    // Screen updates stay off for the run. The cancel path, the error path and RunAfter each turn
    // them back on.
    Host().Echo(false);
    // Pages run in tab index order, and a cancel stops before the next page.
    for (int page = 0; page < kKindCount && !cancelRequested_; ++page) {
      if (PageUsable(page)) RunPage(page);
    }
    if (cancelRequested_) {
      processing_ = false;
      try {
        Host().Echo(true);
      } catch (const std::exception&) {
      }
      QDialog::reject();
      return;
    }
    RunAfter();
  } catch (const std::exception& e) {
    // A fault outside the single objects ends the run; the dialog stays open with its lists.
    LogOrTrace(e.what());
    processing_ = false;
    try {
      Host().Echo(true);
    } catch (const std::exception&) {
    }
    UserInterface().ShowError(windowTitle().toStdString(), e.what());
    UpdateCounters();
    return;
  }
  processing_ = false;
  accept();
}

void TDlgImExport::RunPage(int page) {
  TMemTable* table = PageTable(page);
  if (!table) return;
  SetStatus(TDMTavro::IconAt(dm_->ilObjects(), page), KindCaption(page));
  if (page == okProperties) {
    // A properties run starts a fresh, open list of references and sets the properties file in the
    // project folder.
    dm_->References.clear();
    dm_->ReferencesOpen = true;
    propertiesFile_ =
        fs::path(Settings().ProjectFolder) / ObjectFileName(KindLetter(okProperties), "Properties");
  }
  std::vector<int> rows;
  // Only checked rows are processed, in displayed order.
  for (const int row : RowsInGridOrder(page)) {
    if (table->IsChecked(row)) rows.push_back(row);
  }
  ui_->psProgress->setMaximum(std::max(1, static_cast<int>(rows.size())));
  ui_->psProgress->setValue(0);
  for (std::size_t i = 0; i < rows.size() && !cancelRequested_; ++i) {
    ++processed_;
    ui_->psProgress->setValue(static_cast<int>(i) + 1);
    // Only the page's last row passes `lastOfPage`, so the write hook receives the properties file
    // path only then; every other row gets an empty path.
    ProcessRow(page, *table, rows[i], i + 1 == rows.size());
    // Processing events lets a click on Cancel register between rows.
    QCoreApplication::processEvents();
  }
  // A cancelled page keeps its caption, and its references are not imported.
  if (cancelRequested_) return;
  if (page == okProperties && (mode_ == imImport || mode_ == imCreate)) ImportReferences();
  // Resetting the caption drops the "(n)" count of checked rows.
  ui_->pcObjects->setTabText(page, Q(KindCaption(page)));
  repaint();
}

void TDlgImExport::ProcessRow(int page, TMemTable& table, int row, bool lastOfPage) {
  const bool allInOne = Settings().AllInOne;
  if (page == okProperties) {
    const TPropRow& prop = dm_->Props().Row(row);
    ui_->spDummy->setText(Q(prop.ObjectName));
    bool done = false;
    if (mode_ == imExport) {
      SetStatus(ui_->spStatus->icon(),
                allInOne ? GetText(447) : GetTextFmt(448, KindCaption(page)));
      // A missing hook counts the row as failed.
      done = hooks_.WriteRow && hooks_.WriteRow(prop, lastOfPage ? propertiesFile_ : fs::path());
    } else if (mode_ == imImport || mode_ == imCreate) {
      SetStatus(ui_->spStatus->icon(),
                allInOne ? GetText(449) : GetTextFmt(450, KindCaption(page)));
      if (prop.ObjectName.empty()) LogOrTrace(GetTextFmt(136, GetText(20 + okProperties)));
      // Rows with image index 6 are collected as references, using PropertyType as the position
      // and PropertyValue as the path.
      if (prop.ImageIndex == 6) {
        dm_->References.push_back({prop.PropertyType, prop.PropertyValue, false});
      }
      done = hooks_.ApplyRow && hooks_.ApplyRow(prop);
    }
    if (!done) ++failedObjectCount_;
    return;
  }

  const TObjectRow& object = static_cast<TObjectTable&>(table).Row(row);
  const int kind = object.ObjectType;
  bool done = false;
  switch (mode_) {
    case imExport:
      SetStatus(ui_->spStatus->icon(),
                allInOne ? GetText(447) : GetTextFmt(448, KindCaption(page)));
      ui_->spDummy->setText(Q(object.ObjectName));
      // Only specifications pass their SpecID.
      done = ExportObject(kind, object.ObjectName, kind == okSpec ? object.SpecID : 0);
      break;
    case imDelete:
      SetStatus(ui_->spStatus->icon(),
                allInOne ? GetText(451) : GetTextFmt(452, KindCaption(page)));
      ui_->spDummy->setText(Q(object.ObjectName));
      done = DeleteObject(kind, object.ObjectName);
      break;
    default: {
      SetStatus(ui_->spStatus->icon(),
                allInOne ? GetText(449) : GetTextFmt(450, KindCaption(page)));
      // The import name comes from the file name. An empty name is counted as a failure here and
      // ImportObject is still called; the return below keeps that row from being counted a second
      // time.
      const std::string name = ObjectNameFromFile(object.InternalName);
      ui_->spDummy->setText(Q(name));
      if (name.empty()) {
        ++failedObjectCount_;
        LogOrTrace(GetTextFmt(136, GetText(20 + kind)));
      }
      done = ImportObject(kind, name, object.External);
      if (name.empty()) return;  // counted once
      break;
    }
  }
  if (!done) ++failedObjectCount_;
}

void TDlgImExport::ImportReferences() {
  if (!dm_->ReferencesOpen || dm_->References.empty()) return;
  std::vector<TReferenceRow> references = dm_->References;
  // A stable sort keeps equal positions in the order they were collected; for example, positions
  // 3, 1, 3 become 1, 3, 3 with the two 3s unchanged.
  std::stable_sort(
      references.begin(), references.end(),
      [](const TReferenceRow& a, const TReferenceRow& b) { return a.Position < b.Position; });
  const auto vbe = Host().VBE();
  const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
  for (const TReferenceRow& reference : references) {
    if (!fs::exists(reference.FullPath)) {
      // A missing file throws out of RunPage, which ends the run in OnExecuteAction's catch and
      // leaves the dialog open.
      throw std::runtime_error(GetTextFmt(108, reference.FullPath));
    }
    // Without a VBA project, the files are still checked for existence but none is added.
    if (!project) continue;
    try {
      project->References()->AddFromFile(reference.FullPath);
    } catch (const std::exception& e) {
      // Already referenced, or not a library: the log says which.
      LogOrTrace("[ERR] " + reference.FullPath + ": " + e.what());
    }
  }
}

void TDlgImExport::RunAfter() {
  TSettingsManager& settings = Settings();
  host::Application& app = Host();
  if (processed_ > 0) {
    // The summary uses text 454 for export, 455 for delete, and 453 for import or create, and it
    // is logged only when rows were processed.
    const int summary = mode_ == imExport ? 454 : mode_ == imDelete ? 455 : 453;
    LogOrTrace(GetTextFmt(summary, processed_));
  }
  ui_->psProgress->setValue(0);
  ui_->spDummy->clear();
  UpdateCounters();
  // Create runs the import method without asking when RunOnBuild is set. Import runs it when
  // RunOnDialog is set, asking first if ImportAsk is set.
  if (mode_ == imCreate && !settings.ImportMethod.empty() && settings.RunOnBuild) {
    RunUserMethod(settings.ImportMethod);
  }
  if (mode_ == imImport && !settings.ImportMethod.empty() && settings.RunOnDialog) {
    if (!settings.ImportAsk || UserInterface().Confirm(windowTitle().toStdString(), GetText(127))) {
      RunUserMethod(settings.ImportMethod);
    }
    try {
      app.RefreshDatabaseWindow();
    } catch (const std::exception&) {
    }
  }
  // Import and create compile the modules when ForceCompile is set and the project is not
  // compiled.
  if ((mode_ == imImport || mode_ == imCreate) && settings.ForceCompile && !app.IsCompiled()) {
    Compile(host::acCmdCompileAllModules);
  }
  // The reference list is closed, and screen updates are turned back on to end the run.
  dm_->References.clear();
  dm_->ReferencesOpen = false;
  app.Echo(true);
}

TImExportOutcome ShowImExportDialog(TImExportMode mode, bool unattended, QWidget* parent,
                                    TPropertiesHooks hooks) {
  TDlgImExport dialog(mode, unattended, std::move(hooks), parent);
  const int result = dialog.exec();
  // The outcome holds whether the dialog was accepted, plus the processed and failed counts; a
  // cancelled run returns not accepted but keeps its counts.
  return {result == QDialog::Accepted, dialog.ProcessedCount(), dialog.FailedObjectCount()};
}

}  // namespace tavro
