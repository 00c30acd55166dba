/*
 * Carries out the add-in's commands: multi-object import, export and delete through the
 * import/export dialog, TortoiseSVN commands on the project folder, single-object actions on the
 * selection, the settings dialog and copying SQL to the clipboard. Single-object handlers start
 * from SelectedObject, which prefers ObjectOverride over the host's selection, and most end in
 * ShowActionResult for the sound and the optional window. TortoiseSVN steps share the Runner,
 * whose Path or SinglePath is set just before a command, so a command without its own setup acts
 * on whatever was set last. RunRibbonCommand finds a handler and runs it through RunTrapped, which
 * turns a thrown std::exception into a log line and an error box.
 */
#include "addin/uEventHandlers.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "addin/host/Ribbon.h"
#include "addin/uAutoBuild.h"
#include "addin/uCommandCatalogue.h"
#include "addin/uDlgBusy.h"
#include "addin/uDlgContextInfo.h"
#include "addin/uTavro.h"
#include "dialogs/uDlgSettings.h"
#include "engine/uObjectIO.h"
#include "engine/uSqlStatements.h"
#include "engine/uTableFormat.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uServices.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/process/Process.h"
#include "platform/process/Shell.h"
#include "platform/ui/Ui.h"
#include "vcs/uDlgWizard.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Title of every message box this file shows.
constexpr const char* kCaption = "TAVRO";
// The test framework's type library: a database that references it has unit tests.
constexpr std::string_view kTestFrameworkGuid = "{4D92B0E4-E59B-4DD5-8B52-B1AEF82B8941}";
constexpr std::string_view kTestsFailed = "Tests fehlgeschlagen!";

// MB_ICONASTERISK and MB_ICONHAND.
void PlaySuccess() {
  UserInterface().PlaySound(platform::Sound::Success);
}
void PlayFailure() {
  UserInterface().PlaySound(platform::Sound::Failure);
}

// The project folder, given to the runner as the folder its commands act on.
std::string SetRunnerPathToProjectFolder() {
  // Sets the shared runner's Path, which later commands with no path of their own also use.
  TTortoiseSVN& runner = Runner();
  runner.Path = Settings().GetProjectFolder();
  return runner.Path;
}

// Points the runner at the project folder first, so the command never acts on a single file left
// in SinglePath or an older Path.
void RunOnProjectFolder(int command) {
  SetRunnerPathToProjectFolder();
  Runner().RunTortoiseCommand(command);
}

// The object selected in the database window or navigation pane.
struct TSelectedObject {
  // Starts as acDefault, the value SelectedObject leaves when the host reports no selection;
  // Usable is then false.
  int Type = host::acDefault;
  std::string Name;
  // A type the add-in has a kind and a file for (tables to functions).
  bool Usable() const { return Type >= host::acTable && Type <= host::acFunction; }
  // The kind is the host type itself, so a type such as acTable is passed straight to the
  // kind-based helpers.
  int Kind() const { return Type; }
};

TSelectedObject SelectedObject() {
  TSelectedObject selected;
  // An override wins outright, so the host's selection is not read at all while one is set.
  if (const auto& handlers = Globals().EventHandlers; handlers && handlers->ObjectOverride) {
    selected.Type = handlers->ObjectOverride->first;
    selected.Name = handlers->ObjectOverride->second;
    return selected;
  }
  host::Application& app = Host();
  selected.Type = app.CurrentObjectType();
  // The name is only asked for when there is a selection; with acDefault it stays empty.
  if (selected.Type != host::acDefault) selected.Name = app.CurrentObjectName();
  return selected;
}

// The object's file in the project folder.
fs::path ObjectFile(const TSelectedObject& object) {
  // Takes no account of an external file; ExternalOrObjectFile does.
  return StandardObjectFile(object.Kind(), object.Name);
}

// The external file when the object has one, else its file in the project folder.
fs::path ExternalOrObjectFile(const TSelectedObject& object) {
  const std::string external = ExternalFileOf(object.Kind(), object.Name);
  // For example, with no external file recorded the result is the standard file in the project
  // folder.
  return external.empty() ? ObjectFile(object) : fs::path(external);
}

bool PathExists(const fs::path& path) {
  // The error_code overload turns a failing check into false instead of an exception, and an empty
  // path counts as missing.
  std::error_code ec;
  return !path.empty() && fs::exists(path, ec);
}

void RefreshDefinitions(int kind) {
  // Only Jet projects with an open database are refreshed; every kind other than table or query is
  // ignored.
  if (!IsJetProject()) return;
  const auto db = Host().CurrentDb();
  if (!db) return;
  if (kind == okTable) db->TableDefs()->Refresh();
  if (kind == okQuery) db->QueryDefs()->Refresh();
}

void LogImported(const TSelectedObject& object, const std::string& file) {
  Log(GetTextFmt(618, Globals().KindNameSingular[object.Kind()], object.Name, file));
}

// Imports the selected object from its file after TortoiseSVN brought the file up to date; the
// common end of update, revision and revert.
void ImportAfterTortoise(const TSelectedObject& object, const fs::path& file) {
  // The import runs whether or not TortoiseSVN ran before it, and whether or not the file exists.
  if (ImportObject(object.Kind(), object.Name)) {
    ShowActionResult(false);
    LogImported(object, file.string());
  } else {
    ShowActionResult(true);
  }
}

// Shared by update and update-to-revision; only the command differs.
void UpdateSingleObject(int tortoiseCommand) {
  const TSelectedObject object = SelectedObject();
  if (!object.Usable()) return;
  const fs::path file = ObjectFile(object);
  // TortoiseSVN only runs when the file exists and the project folder is a working copy; otherwise
  // the object is re-imported from whatever is there.
  if (PathExists(file)) {
    TTortoiseSVN& runner = Runner();
    runner.SinglePath = file.string();
    if (runner.IsWorkingCopy(Settings().GetProjectFolder())) {
      runner.RunTortoiseCommand(tortoiseCommand);
    }
  }
  ImportAfterTortoise(object, file);
}

// Whether TortoiseSVN can act on files of the project folder: it was found and the folder is a
// working copy. Where it cannot, the commands skip its step and go on.
bool TortoiseCanWork() {
  TTortoiseSVN& runner = Runner();
  return runner.IsAvailable() && runner.IsWorkingCopy(Settings().GetProjectFolder());
}

// Runs TortoiseSVN's remove on one file and waits.
void RemoveUnderVersionControl(const fs::path& file) {
  TTortoiseSVN& runner = Runner();
  runner.SinglePath = file.string();
  // Uses SinglePath, so it changes the runner's state for any later single-file command.
  runner.RunTortoiseCommand(tcRemoveFile);
}

void ClearExternalObjectFile(const TSelectedObject& object) {
  const auto project = Host().CurrentProject();
  if (!project) return;
  const auto properties = project->Properties();
  const std::string name = ExternalPropertyName(object.Kind(), object.Name);
  // Removes the property that records the external file, so the object no longer points at it;
  // nothing happens when it is absent.
  if (properties->Contains(name)) properties->Remove(name);
}

std::set<fs::path> FolderEntries(const fs::path& folder) {
  std::set<fs::path> entries;
  // Lists one level without recursion; the throwing overload lets a folder that cannot be read end
  // the caller's step with an exception.
  for (const auto& entry : fs::directory_iterator(folder)) entries.insert(entry.path());
  return entries;
}

std::optional<TSqlStatement> StatementOfCode(int code) {
  // Maps the ribbon's statement codes to statements: 7 (the plain entry) and 29 both give Create,
  // 30 to 35 give Alter, Drop, Select, Insert, Update and Delete; any other code gives nothing.
  // For example, CopySql(33) copies an INSERT.
  switch (code) {
    case 7:
    case 29:
      return TSqlStatement::Create;
    case 30:
      return TSqlStatement::Alter;
    case 31:
      return TSqlStatement::Drop;
    case 32:
      return TSqlStatement::Select;
    case 33:
      return TSqlStatement::Insert;
    case 34:
      return TSqlStatement::Update;
    case 35:
      return TSqlStatement::Delete;
    default:
      return std::nullopt;
  }
}

void CopyToClipboard(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

// Whether the open database's VBA project references the test framework.
bool ReferencesTestFramework() {
  const auto vbe = Host().VBE();
  const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
  if (!project) return false;
  const auto references = project->References();
  // The references collection is indexed from 1; the GUID is compared as an exact string.
  for (int i = 1; i <= references->Count(); ++i) {
    if (references->Item(i)->GUID() == kTestFrameworkGuid) return true;
  }
  return false;
}

// The number of failed unit tests, when the commit has to look at them.
int FailedTestsBeforeCommit() {
  // Warn level 0 turns the check off; without a reference to the framework there is nothing to run
  // and 0 is reported.
  if (Settings().PruvitWarnLevel == 0 || !ReferencesTestFramework()) return 0;
  const auto suite = Host().CreateTestSuite();
  if (!suite) return 0;
  // Runs every test of the suite now, so a commit waits for the whole test run.
  return suite->RunAll(Host()).failed;
}

// What the import/export dialog reports when it closes with OK.
struct TDialogOutcome {
  bool HadErrors = false;
};

enum class TDialogMode { Import, Export, Delete };

// The import/export dialog in the given mode; nothing when it was cancelled.
std::optional<TDialogOutcome> RunObjectDialog(TDialogMode mode) {
  // Indexed by the enum's value, so the array's order must match TDialogMode: Import 0, Export 1,
  // Delete 2.
  static constexpr std::array<TImExportMode, 3> kModes{imImport, imExport, imDelete};
  const TImExportOutcome outcome =
      ShowImExportDialog(kModes[static_cast<int>(mode)], false, nullptr, PropertiesHooks());
  // A cancelled dialog gives nothing, and each caller then returns without any message.
  if (!outcome.Accepted) return std::nullopt;
  // For example, 2 failed objects give HadErrors true; 0 gives false.
  return TDialogOutcome{outcome.FailedObjectCount > 0};
}

// After a run with errors: the failure sound and, with logging on, the offer to open the log
// (`askText`), else the plain warning (`warnText`).
void ReportRunErrors(int askText, int warnText) {
  PlayFailure();
  platform::Ui& ui = UserInterface();
  if (Settings().Logging) {
    if (ui.ShowMessage(platform::MessageType::Warning, platform::MessageButtons::YesNo, kCaption,
                       GetText(askText)) == platform::DialogResult::Yes) {
      // The log is only shown when a log writer exists.
      if (const auto& log = Globals().LogWriter) log->ShowLog();
    }
  } else {
    ui.ShowWarning(kCaption, GetText(warnText));
  }
}

}  // namespace

// --- multi-object commands ---

void TEventHandlers::ImportObjects() {
  // With AutoUpdate the project folder is updated first, so the dialog imports the newest files;
  // the update is skipped when it is not a working copy.
  if (Settings().AutoUpdate) {
    TTortoiseSVN& runner = Runner();
    SetRunnerPathToProjectFolder();
    if (runner.IsWorkingCopy()) runner.RunTortoiseCommand(tcUpdateAndClose);
  }
  const auto outcome = RunObjectDialog(TDialogMode::Import);
  if (!outcome) return;
  // Ends with the error report; the definitions are not refreshed and no success is shown.
  if (outcome->HadErrors) return ReportRunErrors(611, 612);
  // Refreshes the table and query definitions only for kinds enabled in the settings.
  if (Settings().IsKindEnabled(TSettingsManager::KindBit(okTable))) RefreshDefinitions(okTable);
  if (Settings().IsKindEnabled(TSettingsManager::KindBit(okQuery))) RefreshDefinitions(okQuery);
  PlaySuccess();
  UserInterface().ShowInformation(kCaption, GetText(610));
}

void TEventHandlers::ExportObjects() {
  const auto outcome = RunObjectDialog(TDialogMode::Export);
  if (!outcome) return;
  if (outcome->HadErrors) return ReportRunErrors(608, 609);
  // Commits only after an export without errors, and only when the project folder is a working
  // copy.
  if (Settings().AutoCommit) {
    TTortoiseSVN& runner = Runner();
    SetRunnerPathToProjectFolder();
    if (runner.IsWorkingCopy()) runner.RunTortoiseCommand(tcCommit);
  }
  PlaySuccess();
  UserInterface().ShowInformation(kCaption, GetText(607));
}

void TEventHandlers::DeleteObjects() {
  const auto outcome = RunObjectDialog(TDialogMode::Delete);
  if (!outcome) return;
  if (outcome->HadErrors) return ReportRunErrors(614, 615);
  UserInterface().ShowInformation(kCaption, GetText(613));
}

void TEventHandlers::OpenFolder() {
  const std::string folder = Settings().GetProjectFolder();
  if (folder.empty()) {
    // Reaches the user as an error box when the command runs through RunTrapped.
    throw std::runtime_error("No project folder is set for the open database");
  }
  platform::OpenWithDesktop(folder);
}

void TEventHandlers::EditSettings() {
  TSettingsHooks hooks;
  // The hooks give the dialog access to busy steps, tests, version data and the updater without
  // depending on this file.
  hooks.RunBusyStep = [](int step) { return RunBusyStep(step); };
  hooks.RunTests = [] { return RunBusyTests(); };
  if (Settings().VersionCheck) {
    TVersionInfo info;
    // Version data is only read when the version check is on, and is left out when reading it
    // fails.
    if (ReadVersionInfo(info)) hooks.VersionInfo = info;
  }
  hooks.StartUpdater = [] {
    // The updater beside the add-in, given the host's process id to wait for.
    const fs::path folder = Globals().ModuleFile.parent_path();
    platform::StartDetached(
        {folder / "tavro_updater", {std::to_string(Host().ProcessId())}, folder});
    // Reports success as soon as the start has been requested.
    return true;
  };
  bool accepted = false;
  bool updaterStarted = false;
  // Used only if the dialog never reports its own value; an exception rethrows before it is
  // needed.
  int startLanguage = Settings().Language;
  // Clears Active while the modal dialog is open, so the command-bar update pauses; both paths
  // below set it back, the catch before rethrowing.
  Active = false;
  try {
    TDlgSettings dialog(std::move(hooks));
    accepted = dialog.exec() == QDialog::Accepted;
    startLanguage = dialog.LanguageAtOpen();
    updaterStarted = dialog.UpdateRequested();
  } catch (...) {
    Active = true;
    throw;
  }
  Active = true;
  // Runs after Active is back, so refreshing the controls and the ribbon is not skipped.
  AfterSettingsDialog(accepted, startLanguage, updaterStarted);
}

void TEventHandlers::AfterSettingsDialog(bool accepted, int startLanguage, bool updaterStarted) {
  TSettingsManager& settings = Settings();
  if (accepted) {
    settings.SaveSettings();
    Log(GetText(660));
    static constexpr std::array<std::string_view, 6> kToolbarCommands{
        "TAVRO_ImportObjects", "TAVRO_ExportObjects", "TAVRO_DeleteObjects",
        "TAVRO_OpenFolder",    "TAVRO_EditSettings",  "TAVRO_Tortoise"};
    // Only controls whose tag is one of the six toolbar commands are shown or hidden; every other
    // control keeps its visibility.
    for (const auto& control : Globals().ControlList) {
      const std::string tag = control->Tag();
      if (std::find(kToolbarCommands.begin(), kToolbarCommands.end(), tag) !=
          kToolbarCommands.end()) {
        control->SetVisible(settings.ShowButtons);
      }
    }
    if (TTavro* addIn = Globals().AddInInstance) addIn->UpdateCommandBarControls();
    if (const auto& ribbon = Globals().RibbonUI) ribbon->Invalidate();
  } else {
    // Cancel puts back the language the dialog reported at its opening.
    settings.Language = startLanguage;
  }
  if (updaterStarted) {
    // The updater was given this process's id to wait for; the quit still lets the user answer the
    // host's prompt.
    if (const auto doCmd = Host().DoCmd()) doCmd->Quit(host::acQuitPrompt);
  }
}

void TEventHandlers::CreateProject() {
  tavro::CreateProject();
}

void TEventHandlers::RepositoryWizard() {
  // Same Active handling as EditSettings: cleared while the modal wizard is open, restored on
  // return and on exception.
  Active = false;
  try {
    TDlgWizard wizard;
    wizard.exec();
  } catch (...) {
    Active = true;
    throw;
  }
  Active = true;
}

void TEventHandlers::AddDatabase() {
  // Repository and working copy only: the user exports and commits afterwards.
  tavro::AddDatabase();
}

// --- TortoiseSVN on the project folder ---

void TEventHandlers::SvnUpdate() {
  RunOnProjectFolder(tcUpdateAndClose);
}

void TEventHandlers::SvnCommit() {
  // Tests run before the commit dialog; at warn level 2 or more a failure stops the commit, below
  // that a warning is shown and the commit goes ahead.
  const int failed = FailedTestsBeforeCommit();
  if (failed > 0) {
    if (Settings().PruvitWarnLevel >= 2) {
      UserInterface().ShowError(kCaption, std::string(kTestsFailed));
      return;
    }
    UserInterface().ShowWarning(kCaption, std::string(kTestsFailed));
  }
  RunOnProjectFolder(tcCommit);
}

void TEventHandlers::SvnLog() {
  RunOnProjectFolder(tcLog);
}
void TEventHandlers::SvnChanges() {
  RunOnProjectFolder(tcCheckForModifications);
}
void TEventHandlers::SvnRevision() {
  RunOnProjectFolder(tcUpdateToRevision);
}
void TEventHandlers::SvnRevert() {
  RunOnProjectFolder(tcRevert);
}
void TEventHandlers::SvnAdd() {
  RunOnProjectFolder(tcAdd);
}
void TEventHandlers::SvnCleanup() {
  RunOnProjectFolder(tcCleanup);
}
void TEventHandlers::SvnBrowse() {
  RunOnProjectFolder(tcRepositoryBrowser);
}
// The three below act on the path last given to the runner (normally the project folder).
void TEventHandlers::SvnProperties() {
  Runner().RunTortoiseCommand(tcProperties);
}
void TEventHandlers::SvnSettings() {
  Runner().RunTortoiseCommand(tcSettings);
}
void TEventHandlers::SvnAbout() {
  Runner().RunTortoiseCommand(tcAbout);
}

// --- the selected object ---

void TEventHandlers::ExportCurrentObject() {
  const TSelectedObject object = SelectedObject();
  // Text 109 is shown when the selection is no object the add-in handles.
  if (!object.Usable()) return ShowActionResult(true, GetText(109));
  bool exported = false;
  {
    // The hourglass lives only inside this block, so it is gone before the feedback appears.
    const auto hourglass = UserInterface().ShowHourglass();
    exported = ExportObject(object.Kind(), object.Name);
  }
  ShowActionResult(!exported);
}

void TEventHandlers::ImportCurrentObject() {
  const TSelectedObject object = SelectedObject();
  if (!object.Usable()) return ShowActionResult(true, GetText(109));
  const std::string external = ExternalFileOf(object.Kind(), object.Name);
  // Definitions are refreshed and the import logged only after a successful import.
  if (!ImportObject(object.Kind(), object.Name, external)) return ShowActionResult(true);
  ShowActionResult(false);
  RefreshDefinitions(object.Kind());
  LogImported(object, external);
}

void TEventHandlers::CommitCurrentObject() {
  const TSelectedObject object = SelectedObject();
  // Unlike export and import, an unusable selection returns without any feedback.
  if (!object.Usable()) return;
  bool exported = false;
  {
    const auto hourglass = UserInterface().ShowHourglass();
    exported = ExportObject(object.Kind(), object.Name);
  }
  if (!exported) return ShowActionResult(true);
  ShowActionResult(false);
  TTortoiseSVN& runner = Runner();
  SetRunnerPathToProjectFolder();
  // Commits the whole project folder, not just the object's file.
  if (runner.IsWorkingCopy()) runner.RunTortoiseCommand(tcCommit);
}

void TEventHandlers::UpdateCurrentObject() {
  UpdateSingleObject(tcUpdateFile);
}

void TEventHandlers::RevisionCurrentObject() {
  UpdateSingleObject(tcUpdateFileToRevision);
}

void TEventHandlers::RevertCurrentObject() {
  const TSelectedObject object = SelectedObject();
  if (!object.Usable()) return;
  TTortoiseSVN& runner = Runner();
  SetRunnerPathToProjectFolder();
  // Reverts the project folder, not the single file, then imports the object from its file.
  if (runner.IsWorkingCopy()) runner.RunTortoiseCommand(tcRevertAndWait);
  ImportAfterTortoise(object, ObjectFile(object));
}

void TEventHandlers::DeleteCurrentObject() {
  const TSelectedObject object = SelectedObject();
  if (!object.Usable()) return ShowActionResult(true, GetText(109));
  // The hourglass stays up for the whole deletion, including the TortoiseSVN steps.
  const auto hourglass = UserInterface().ShowHourglass();
  const std::string external = ExternalFileOf(object.Kind(), object.Name);
  const fs::path file = external.empty() ? ObjectFile(object) : fs::path(external);
  try {
    // The object is deleted from the database first; when that fails, no file or property has been
    // touched.
    Host().DoCmd()->DeleteObject(static_cast<host::AcObjectType>(object.Type), object.Name);
  } catch (const std::exception& e) {
    // The object is still there; the user learns why.
    Log("[ERR] " + object.Name + ": " + e.what());
    return ShowActionResult(true, e.what());
  }
  try {
    if (!external.empty()) ClearExternalObjectFile(object);
    // Without TortoiseSVN or a working copy the object is gone but its files remain.
    if (!TortoiseCanWork()) return;  // the files stay as they are
    if (PathExists(file)) RemoveUnderVersionControl(file);
    for (const char* ext : {".description", ".dat"}) {
      const fs::path side = ChangeFileExt(file.string(), ext);
      if (!PathExists(side)) continue;
      // A side file that cannot be removed is only logged, so the other side file is still tried.
      try {
        RemoveUnderVersionControl(side);
      } catch (const std::exception& e) {
        Log("[WRN] " + side.string() + ": " + e.what());
      }
    }
  } catch (const std::exception& e) {
    // Any other failure after the deletion is shown as an error; the object is already gone.
    UserInterface().ShowError(kCaption, e.what());
  }
}

void TEventHandlers::RenameCurrentObject() {
  const TSelectedObject object = SelectedObject();
  if (!object.Usable()) return;
  const fs::path file = ExternalOrObjectFile(object);
  std::string newName;
  if (PathExists(file) && TortoiseCanWork()) {
    TTortoiseSVN& runner = Runner();
    runner.SinglePath = file.string();
    const fs::path folder = file.parent_path();
    // Snapshots the folder before the rename, so the file that appears afterwards gives the new
    // name.
    const std::set<fs::path> before = FolderEntries(folder);
    runner.RunTortoiseCommand(tcRenameFile);
    for (const fs::path& entry : FolderEntries(folder)) {
      // Takes the first new entry in path order; with none, newName stays empty and nothing is
      // renamed.
      if (!before.contains(entry)) {
        newName = ObjectNameFromFile(entry.filename().string());
        break;
      }
    }
  } else {
    // Without a versioned file the user types the new name; cancelling leaves newName empty.
    const auto entered =
        UserInterface().InputBox(GetText(802), GetTextFmt(803, object.Name), object.Name);
    if (entered) newName = *entered;
  }
  // An empty name or the same name leaves the object as it is.
  if (newName.empty() || newName == object.Name) return;
  Host().DoCmd()->Rename(newName, static_cast<host::AcObjectType>(object.Type), object.Name);
}

void TEventHandlers::CopySql(int statementCode) {
  const TSelectedObject object = SelectedObject();
  platform::Ui& ui = UserInterface();
  // A table must exist in the database; a statement code with no matching statement leaves the
  // text empty and only the failure sound plays.
  if (object.Type == host::acTable && !object.Name.empty() && TableExists(object.Name)) {
    std::string statement;
    const auto kind = StatementOfCode(statementCode);
    if (kind) {
      const auto table = Host().CurrentDb()->TableDefs()->Item(object.Name);
      statement = SqlStatementText(*kind, *table);
    }
    if (statement.empty()) {
      PlayFailure();
    } else {
      CopyToClipboard(statement);
      PlaySuccess();
      // Reached only with a non-empty statement, which implies a statement kind was found.
      ui.ShowInformation(kCaption, GetTextFmt(616, SqlStatementKeyword(*kind)));
    }
  }
  // For a query the statement code is ignored and its stored SQL is copied as it is.
  if (object.Type == host::acQuery && !object.Name.empty()) {
    const std::string sql = Host().CurrentDb()->QueryDefs()->Item(object.Name)->SQL();
    if (sql.empty()) {
      PlayFailure();
    } else {
      CopyToClipboard(sql);
      PlaySuccess();
      ui.ShowInformation(kCaption, GetText(617));
    }
  }
}

// --- dispatch ---

void TEventHandlers::RunRibbonCommand(std::string_view ribbonId) {
  const TCommand* command = FindCommandByRibbonId(ribbonId);
  // A catalogue entry without a handler is treated like an unknown id.
  if (command == nullptr || command->Handler == nullptr) {
    UserInterface().ShowWarning(kCaption, GetTextFmt(667, ribbonId));
    return;
  }
  RunTrapped(*this, command->Handler);
}

bool RunTrapped(TEventHandlers& handlers, void (TEventHandlers::*handler)()) {
  try {
    (handlers.*handler)();
    return true;
  } catch (const std::exception& e) {
    Log(std::string("[ERR] ") + e.what());
    // Without a user interface object the error is only logged.
    if (const auto& ui = Globals().Ui) ui->ShowError(kCaption, e.what());
    return false;
  }
}

void ShowActionResult(bool failed, const std::string& message) {
  platform::Ui& ui = UserInterface();
  if (failed) {
    ui.PlaySound(platform::Sound::Failure);
  } else {
    ui.PlaySound(platform::Sound::Success);
  }
  if (Settings().WarnOptical) {
    // For example, a failure without a message shows text 68, a success text 67.
    const std::string text = message.empty() ? GetText(failed ? 68 : 67) : message;
    TDlgContextInfo::ShowFor(failed, text);
  }
}

}  // namespace tavro
