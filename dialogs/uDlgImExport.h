#pragma once
// The import/export/delete dialog: one page per object kind with the lists of the data module,
// the selection presets and build configurations, and the run that hands every chosen object
// to the engine (export, import, delete, or import into a new database).
#include <QDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/uObjectLists.h"

class QTableView;
class QSortFilterProxyModel;
namespace Ui {
class TDlgImExport;
}

namespace tavro {

enum TImExportMode : int { imImport = 0, imExport = 1, imDelete = 2, imCreate = 3 };

// How a run of the dialog ended.
struct TImExportOutcome {
  bool Accepted = false;      // the run ended normally (also when objects failed)
  int ProcessedCount = 0;     // objects handed to the engine
  int FailedObjectCount = 0;  // of those, the ones that failed
};

// The hooks through which the dialog reaches the database properties format: the writer
// collects rows and writes the file when given a path; the reader applies one row to the open
// database. Unset hooks make the properties rows fail (counted and logged).
struct TPropertiesHooks {
  TPropertiesFileReader ReadFile;
  std::function<bool(const TPropRow&, const std::filesystem::path& file)> WriteRow;
  std::function<bool(const TPropRow&)> ApplyRow;
};

class TDlgImExport : public QDialog, private IListProgress {
  Q_OBJECT
 public:
  TDlgImExport(int mode, bool unattended, TPropertiesHooks hooks = {}, QWidget* parent = nullptr);
  ~TDlgImExport() override;

  int Mode() const { return mode_; }
  int FailedObjectCount() const { return failedObjectCount_; }
  int ProcessedCount() const { return processed_; }
  bool Processing() const { return processing_; }
  // The comma list of the sixteen kind folder words.
  const std::string& FolderWords() const { return folderWords_; }

  // Event handlers bound to the form.
  void FormActivate();
  void OnExecuteAction();
  void OnCancelProcess();
  void ChangeProjectPath();
  void OnPageChange();
  void OnExportConfig();
  void OnLoadConfig(bool forced);
  void OnDeleteConfig();
  void FormHelp();
  // A double-click on a row: the object inspector (export and delete modes) or, on the
  // properties page, the property editor.
  void OnShowInspector(int page, int row);
  void gridViewPropsDblClick(int row);
  // Closing the window while a run is in progress asks to cancel it instead.
  void reject() override;

  // The table, page grid and sort model of a page (0-15); nullptr outside.
  TMemTable* PageTable(int page);
  QTableView* PageGrid(int page);
  // Rows of a page's table in the grid's order.
  std::vector<int> RowsInGridOrder(int page) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // IListProgress
  void ListingStarted(int kind, const std::string& caption) override;
  void ProgressMaximum(int maximum) override;
  void ProgressStep() override;
  void ListingEnded(int kind) override;

  void Prepare();
  void SetUpPages();
  bool PageUsable(int page) const;
  void FillLists();
  void Preselect();
  void UpdateCounters();
  void UpdateTabCaption(int page);
  std::string KindCaption(int page) const;
  void SetStatus(const QIcon& icon, const std::string& text);
  void CheckKeys(QKeyEvent* event);
  void ForEachUsablePage(const std::function<void(int page, TMemTable&)>& action);
  bool SelectFromConfig(const class TImportConfig& config);

  // The run, in its steps.
  void RunBefore();
  void RunPage(int page);
  void ProcessRow(int page, TMemTable& table, int row, bool lastOfPage);
  void ImportReferences();
  void RunAfter();
  void RunUserMethod(const std::string& method);
  void Compile(int command);

  std::unique_ptr<Ui::TDlgImExport> ui_;
  std::shared_ptr<TDMTavro> dm_;
  std::unique_ptr<TObjectLists> lists_;
  std::vector<QSortFilterProxyModel*> sorters_;  // owned by the dialog (Qt parent)
  TPropertiesHooks hooks_;
  int mode_;
  bool unattended_;
  bool filled_ = false;
  bool processing_ = false;
  bool cancelRequested_ = false;
  int processed_ = 0;
  int failedObjectCount_ = 0;
  std::vector<std::string> externalMarks_;
  std::string folderWords_;
  std::filesystem::path propertiesFile_;
};

// Opens the dialog in a mode, modally, and returns how it ended. Unattended, the dialog selects
// by the build configuration, runs by itself and closes.
TImExportOutcome ShowImExportDialog(TImExportMode mode, bool unattended = false,
                                    QWidget* parent = nullptr, TPropertiesHooks hooks = {});

}  // namespace tavro
