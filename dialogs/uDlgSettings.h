#pragma once
// The settings dialog: every option of the configuration and of the open database's settings
// file on pages with the tabs on the left, facts about the host, the add-in and the working
// copy, and the actions around them (compile, show the log, start the updater, remove external
// object entries, run the unit tests).
#include <QDialog>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "addin/host/Access.h"
#include "update/uVersion.h"

class QAbstractButton;
class QGroupBox;
namespace Ui {
class TDlgSettings;
}

namespace tavro {

class TDMTavro;

// What the dialog asks of the layers above it. The caller pauses the command handlers while the
// dialog is open.
struct TSettingsHooks {
  // Runs a busy step (the compile button); true when it ran through.
  std::function<bool(int step)> RunBusyStep;
  // Runs the unit tests of the open database; their summary, nothing without a test suite.
  std::function<std::optional<host::TestSummary>()> RunTests;
  // What the update check reported, when it ran.
  std::optional<TVersionInfo> VersionInfo;
  // Starts the updater with the host's process id; true when it started.
  std::function<bool()> StartUpdater;
};

class TDlgSettings : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgSettings(TSettingsHooks hooks = {}, QWidget* parent = nullptr);
  ~TDlgSettings() override;

  bool DatabaseOpen() const { return databaseOpen_; }
  int LanguageAtOpen() const { return languageAtOpen_; }
  bool UpdateRequested() const { return updateRequested_; }
  bool UnitTestsAvailable() const { return unitTestsAvailable_; }

  // Published handlers.
  void OnSaveSettings();
  void OnTabChange();
  void OnChangeOptions();
  void OnCompileNow();
  void OnExportDataClick();
  void OnGetDirectoryName();
  void OnShowLog();
  void mniSelectAllClick();
  void mniSelectNoneClick();
  void DoUpdate();
  void OnChangeLanguage(int language);
  void OnCheckPathFormat();
  void OnChangedLinkedTablesState();
  void OnStructureOnlyChange();
  void OnAdvancedTables();
  void chkRunOnDialogClick();
  void chkUseProjectPathClick();
  void grpSelectPropertiesChange();
  void OnVersionInfoShow();
  void btnTestAccUnitClick();
  void OnDeleteExternals();
  // The context help of a control (the title bar's help button, then a click on the control):
  // the topic of the page it is on.
  void FormHelp(const QWidget* control);

  // The item `index` of a group of check boxes or radio buttons ("grpIntegrate", 3).
  QAbstractButton* GroupItem(const char* group, int index) const;

 protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void ApplyHostVersionRules();
  void FillControls();
  void FillInformation();
  void FillWorkingCopy(const std::string& folder);
  void FillExternals();
  void FillAdditionalFolders();
  void RefreshCompileState();
  void ApplyCaptions();
  bool GroupChecked(const char* group, int index) const;
  void SetGroupChecked(const char* group, int index, bool checked);
  int GroupIndex(const char* group) const;

  std::unique_ptr<Ui::TDlgSettings> ui_;
  TSettingsHooks hooks_;
  // The picture lists of the kinds and commands.
  std::shared_ptr<TDMTavro> dm_;
  bool databaseOpen_ = false;
  int languageAtOpen_ = 0;
  bool updateRequested_ = false;
  bool shown_ = false;
  bool unitTestsAvailable_ = false;
  bool externalsAvailable_ = false;
  bool restoringProjectPath_ = false;
};

}  // namespace tavro
