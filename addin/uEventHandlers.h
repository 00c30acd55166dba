#pragma once
// The command handlers: one method per command of the catalogue (uCommandCatalogue.h). The
// ribbon, command-bar controls and the VBA editor's menus all end here. Handlers keep no state
// between calls; they talk to the user themselves and never report a result to their caller.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host::vbe {
class VBE;
}

namespace tavro {

class TEventHandlers {
 public:
  // True between the host's start-up completion and the beginning of its shutdown, and while no
  // modal dialog of the add-in is open; the command-bar update does nothing while it is false.
  bool Active = false;

  // --- multi-object commands (the import/export dialog) ---
  void ImportObjects();
  void ExportObjects();
  void DeleteObjects();
  void OpenFolder();
  void EditSettings();
  void CreateProject();
  void RepositoryWizard();
  void AddDatabase();

  // --- TortoiseSVN on the project folder ---
  void SvnUpdate();
  void SvnCommit();
  void SvnLog();
  void SvnChanges();
  void SvnRevision();
  void SvnRevert();
  void SvnAdd();
  void SvnCleanup();
  void SvnBrowse();
  void SvnProperties();
  void SvnSettings();
  void SvnAbout();

  // --- the object selected in the database window or navigation pane ---
  void ImportCurrentObject();
  void ExportCurrentObject();
  void DeleteCurrentObject();
  void RenameCurrentObject();
  void CommitCurrentObject();
  void UpdateCurrentObject();
  void RevisionCurrentObject();
  void RevertCurrentObject();

  // --- the component selected in the VBA editor (defined with the editor extension) ---
  // Each asks the editor for its selection and does nothing when it maps to no object.
  void VbExportComponent();
  void VbImportComponent();
  void VbCommitComponent();
  void VbRevertComponent();
  void VbUpdateComponent();
  void VbRevisionComponent();
  // The VBA editor, while its add-in object is connected.
  std::shared_ptr<host::vbe::VBE> Editor;
  // While set, the single-object commands act on this object (kind, name) instead of the
  // host's selection.
  std::optional<std::pair<int, std::string>> ObjectOverride;

  // Copies a statement of the selected table (statement code 7 or 29-35) or the SQL of the
  // selected query to the clipboard.
  void CopySql(int statementCode);
  // The plain "SQL-Statement" entry: the CREATE TABLE statement of a table, a query's SQL.
  void CopySqlDefault() { CopySql(7); }
  void CopySqlCreate() { CopySql(29); }
  void CopySqlAlter() { CopySql(30); }
  void CopySqlDrop() { CopySql(31); }
  void CopySqlSelect() { CopySql(32); }
  void CopySqlInsert() { CopySql(33); }
  void CopySqlUpdate() { CopySql(34); }
  void CopySqlDelete() { CopySql(35); }

  // What the settings command does once its dialog has closed: with OK save the settings, log
  // text 660, show or hide the toolbar buttons and refresh the controls and the ribbon; with
  // cancel put back `startLanguage`. When the dialog has started the updater, the host quits.
  void AfterSettingsDialog(bool accepted, int startLanguage, bool updaterStarted);

  // Runs the command of a ribbon control id (case-sensitive); an unknown id shows text 667.
  // Errors of the handler are shown to the user and go no further.
  void RunRibbonCommand(std::string_view ribbonId);
};

// The short feedback of the single-object commands: the sound and, with the setting
// WarnOptical, the window TDlgContextInfo for one second. The text is 67 (success) or 68
// (failure) unless `message` is given.
void ShowActionResult(bool failed, const std::string& message = {});

// Runs a handler, showing what it throws as an error message. True when it ran through.
bool RunTrapped(TEventHandlers& handlers, void (TEventHandlers::*handler)());

}  // namespace tavro
