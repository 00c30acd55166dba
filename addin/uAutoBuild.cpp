#include "addin/uAutoBuild.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <pugixml.hpp>

#include "addin/host/Access.h"
#include "addin/uDlgBusy.h"
#include "addin/uEventHandlers.h"
#include "dialogs/uDMTavro.h"
#include "engine/uPropertiesFormat.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uServices.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/text/Ascii.h"
#include "platform/ui/Ui.h"
#include "platform/util/Util.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "TAVRO";
constexpr std::chrono::milliseconds kHostPause{200};

// The extension keeps its dot and is lower-cased byte by byte, so "App.ACCDE" gives ".accde" and a
// name without an extension gives an empty string. The cast to unsigned char keeps std::tolower
// defined for bytes above 127.
std::string LowerExtension(const std::string& file) {
  std::string ext = fs::path(file).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Gives the host time to release a file it closed or made.
void PauseForHost() {
  std::this_thread::sleep_for(kHostPause);
}

void RemoveIfExists(const fs::path& file) {
  std::error_code error;
  // A missing file is not an error. Only a failed removal throws, so callers may clear a path that
  // was never made.
  if (!fs::exists(file, error)) return;
  if (!fs::remove(file, error) || error) {
    throw std::runtime_error("Cannot delete '" + file.string() + "': " + error.message());
  }
}

// Does nothing when no database is open, so it is harmless to call before any removal or on the
// cancel path.
void CloseDatabaseIfOpen() {
  if (IsDatabaseOpen()) Host().CloseCurrentDatabase();
}

// The connection of a server project as its properties file keeps it (entry "Connect" of the
// connection context); empty when the file or the entry is missing.
std::string ProjectConnectionText() {
  const fs::path file = PropertiesFile();
  if (!platform::PathExists(file)) return {};
  const pugi::xml_document document = platform::LoadXmlDocument(file);
  for (pugi::xml_node group : document.document_element().children()) {
    // Groups without a "context" attribute read as -1 and are skipped.
    if (group.attribute("context").as_int(-1) != pcConnection) continue;
    for (pugi::xml_node entry : group.children()) {
      // The entry's name comes from its "name" attribute, or from the element's own tag when that
      // attribute is absent. So both an element named "Connect" and an element with name="Connect"
      // match.
      const std::string name = entry.attribute("name").as_string(entry.name());
      if (name == "Connect") return entry.attribute("value").value();
    }
  }
  return {};
}

// A new server project at `file` with the connection of the project folder.
void CreateAccessProject(const fs::path& file) {
  const std::string connection = ProjectConnectionText();
  if (connection.empty()) {
    throw std::runtime_error("The project folder '" + Settings().GetProjectFolder() +
                             "' holds no connection for the server project '" + file.string() +
                             "'");
  }
  Host().NewAccessProject(file.string(), connection);
}

// The database made for a chosen file name, before any compiled file: ".adp" for server
// projects, ".mdb" below version 12, ".accdb" from 12 on.
fs::path IntermediateDatabase(const fs::path& chosen) {
  // For example, "x.ade" gives "x.adp". "x.mde" gives "x.mdb" below version 12, and "x.accdb"
  // gives "x.accdb" from 12 on.
  if (ProjectTypeOfFile(chosen.string()) == 1) return ChangeFileExt(chosen.string(), ".adp");
  return ChangeFileExt(chosen.string(), Globals().AccessVersion >= 12 ? ".accdb" : ".mdb");
}

// The file name the save dialog starts with: the database's own "Name" property as the project
// folder's properties list it.
fs::path SuggestedProjectFile() {
  const auto& dm = Globals().DMTavro;
  // Without the data module, the dialog opens with no suggested folder or file.
  if (!dm) return {};
  for (const TPropRow& row : dm->Props().Rows()) {
    // The first matching row wins.
    if (row.ObjectType == pcCurrentDb && row.ObjectName == "Name") return row.PropertyValue;
  }
  return {};
}

void ReportCreateErrors() {
  platform::Ui& ui = UserInterface();
  ui.PlaySound(platform::Sound::Failure);
  // When logging is on, the user may open the log to see which objects failed. Otherwise only a
  // warning is shown.
  if (Settings().Logging) {
    if (ui.ShowMessage(platform::MessageType::Warning, platform::MessageButtons::YesNo, kCaption,
                       GetText(604)) == platform::DialogResult::Yes) {
      if (const auto& log = Globals().LogWriter) log->ShowLog();
    }
  } else {
    ui.ShowWarning(kCaption, GetText(605));
  }
}

}  // namespace

int ProjectTypeOfFile(const std::string& file) {
  const std::string ext = LowerExtension(file);
  // Only these two groups are told apart, so ".mdb", ".mde" and unknown extensions all give 2.
  if (ext == ".adp" || ext == ".ade") return 1;
  if (ext == ".accdb" || ext == ".accde") return 5;
  return 2;
}

int ProjectKindOfFile(const std::string& file) {
  static constexpr std::pair<std::string_view, int> kKinds[] = {
      {".adp", 1}, {".mdb", 2}, {".ade", 3}, {".mde", 4}, {".accdb", 5}, {".accde", 6}};
  const std::string ext = LowerExtension(file);
  for (const auto& [extension, kind] : kKinds) {
    if (ext == extension) return kind;
  }
  return 0;
}

TPropertiesHooks PropertiesHooks() {
  // The export of one run collects its rows in one document, written with the last row.
  auto exporter = std::make_shared<TPropertiesExport>();
  TPropertiesHooks hooks;
  hooks.ReadFile = [](const fs::path& file, TPropsTable& table) {
    TPropertyTable rows;
    // A file that does not load leaves the table untouched and reports false.
    if (!LoadPropertiesFile(file, rows)) return false;
    // Appends are bracketed by BeginUpdate/EndUpdate. Each row records the file it came from as
    // its source.
    table.BeginUpdate();
    for (const TPropertyRow& row : rows.Rows()) {
      table.Append({row.ObjectName, row.PropertyType, row.PropertyValue, row.ObjectType,
                    row.ImageIndex, file.string(), row.Selected, row.Sort});
    }
    table.EndUpdate();
    return true;
  };
  hooks.WriteRow = [exporter](const TPropRow& row, const fs::path& file) {
    return exporter->AddPropertyEntry(row.ObjectName, row.PropertyType, row.PropertyValue,
                                      file.string(), row.ObjectType);
  };
  hooks.ApplyRow = [](const TPropRow& row) {
    if (row.ObjectType == pcReferences) return true;  // the dialog adds references itself
    return ApplyPropertyRow(row.ObjectName, row.PropertyType, row.PropertyValue, row.ObjectType);
  };
  return hooks;
}

// --- interactive ---

void CreateProject() {
  TGlobals& globals = Globals();
  // Versions 12 and up offer and create the newer format.
  const bool accdb = globals.AccessVersion > 11;
  platform::FileDialogOptions options;
  options.title = GetText(600);
  options.filter = accdb ? GetText(602) + GetText(601) : GetText(601);
  options.defaultExtension = accdb ? "accdb" : "mdb";
  const fs::path suggested = SuggestedProjectFile();
  if (!suggested.empty()) {
    options.initialFolder = suggested.parent_path();
    options.initialFile = suggested.filename().string();
  }
  const auto chosen = UserInterface().SaveFileDialog(options);
  // A cancelled dialog returns before anything is closed or deleted.
  if (!chosen) return;

  // The current database is closed first so that neither file is the one the host has open when it
  // is removed.
  CloseDatabaseIfOpen();
  RemoveIfExists(*chosen);
  const fs::path database = IntermediateDatabase(*chosen);
  // Both the chosen file and the intermediate database are cleared. RemoveIfExists throws when a
  // file cannot be deleted, and that ends the command.
  RemoveIfExists(database);
  if (ProjectTypeOfFile(chosen->string()) == 1) {
    CreateAccessProject(database);
  } else {
    Host().NewCurrentDatabase(database.string(), accdb ? host::acNewDatabaseFormatAccess2007
                                                       : host::acNewDatabaseFormatUserDefault);
  }
  // Settings are read again now that the new database is the current one.
  Settings().LoadSettings();

  const TImExportOutcome outcome = ShowImExportDialog(imCreate, false, nullptr, PropertiesHooks());
  platform::Ui& ui = UserInterface();
  if (outcome.Accepted) {
    // When objects failed, the built database is left in place for inspection and the user is
    // pointed at the log.
    if (outcome.FailedObjectCount > 0) return ReportCreateErrors();
    RunBusyStep(host::acCmdCompileAllModules);
    const std::string ext = chosen->extension().string();
    // For a compiled kind, the compiled file is made from the intermediate database. That database
    // is then deleted, so only the compiled file remains.
    if (ext == ".mde" || ext == ".accde" || ext == ".ade") {
      RunBusyStep(bsMakeCompiledFile);
      RemoveIfExists(database);
    }
    ui.PlaySound(platform::Sound::Success);
    ui.ShowInformation(kCaption, GetText(603));
    return;
  }
  // Cancelled: nothing half-built stays. The dialog may have removed the database already.
  CloseDatabaseIfOpen();
  RemoveIfExists(database);
  RemoveIfExists(*chosen);
  ui.PlaySound(platform::Sound::Information);
  ui.ShowWarning(kCaption, GetText(606));
}

// --- unattended ---

std::optional<fs::path> BuildRequestFile(const std::vector<std::string>& arguments) {
  std::string request;
  bool collecting = false;
  for (const std::string& argument : arguments) {
    // Once one argument starts the request, every later argument joins it. For example, {"/x",
    // "TAVRO#C:\\a", "b.accdb"} gives "TAVRO#C:\\a b.accdb" and the file "C:\\a b.accdb".
    collecting = collecting || platform::StartsWithAsciiNoCase(argument, "TAVRO#");
    if (!collecting) continue;
    if (!request.empty()) request += ' ';
    request += argument;
  }
  if (request.empty()) return std::nullopt;
  // Exactly two parts: a "#" inside the path makes the request unreadable.
  const auto hash = request.find('#');
  // The collected text always holds the "#" that started it. A second "#" rejects the whole
  // request.
  if (request.find('#', hash + 1) != std::string::npos) return std::nullopt;
  if (request.substr(0, hash) != "TAVRO") return std::nullopt;
  const std::string file = request.substr(hash + 1);
  if (file.empty()) return std::nullopt;
  return fs::path(file);
}

std::optional<TBuildResult> RunCommandLineBuild() {
  try {
    TGlobals& globals = Globals();
    if (!globals.Application) return std::nullopt;
    const auto request = BuildRequestFile(globals.Application->CommandLineArguments());
    if (!request) return std::nullopt;
    const std::string file = request->string();
    // A build needs the settings file beside the target. For example, "C:\\p\\app.accde" requires
    // "C:\\p\\app.tavro".
    if (!platform::PathExists(ChangeFileExt(file, ".tavro"))) return std::nullopt;

    // The host's updates wait while the build runs, as they do while a dialog is open.
    const std::shared_ptr<TEventHandlers> handlers = globals.EventHandlers;
    const bool wasActive = handlers && handlers->Active;
    if (handlers) handlers->Active = false;
    // The destructor puts the handlers' Active flag back on every exit from the try block,
    // exceptions included.
    struct TRestore {
      const std::shared_ptr<TEventHandlers>& handlers;
      bool active;
      ~TRestore() {
        if (handlers) handlers->Active = active;
      }
    } restore{handlers, wasActive};

    const int kind = ProjectKindOfFile(file);
    TBuildResult result;
    // Kind 0 means an extension outside the six known ones.
    if (kind < 1 || kind > 6) {
      // Nobody is there to read a message box: the reason goes to the log.
      result.Message = GetText(129);
      Log("[ERR] " + result.Message + " (" + file + ")");
    } else {
      result = BuildProjectUnattended(file, kind);
    }
    // The host is told to quit after any build that ran, with exit status 0 on success and 1 on
    // failure.
    globals.QuitAfterBuild = true;
    globals.Application->SetExitStatus(result.Succeeded ? 0 : 1);
    return result;
  } catch (const std::exception& e) {
    Log(std::string("[ERR] Auto-Build: ") + e.what());
    // Uses GlobalsOrNull and a null check, so this handler needs no globals to be present.
    if (TGlobals* globals = GlobalsOrNull(); globals && globals->Application) {
      globals->QuitAfterBuild = true;
      globals->Application->SetExitStatus(1);
    }
    return TBuildResult{false, e.what()};
  }
}

namespace {

// A file moved aside for the time of a build: put back when the build fails, removed when it
// succeeds.
class TKeptFile {
 public:
  // When the file does not exist, kept_ stays empty and the destructor does nothing.
  explicit TKeptFile(fs::path file) : file_(std::move(file)) {
    std::error_code error;
    if (!fs::exists(file_, error)) return;
    kept_ = file_;
    kept_ += ".tavro-build-backup";
    // Any stale backup from an earlier run is removed first. Its error is not checked, because the
    // rename that follows sets or clears the same error code.
    fs::remove(kept_, error);
    fs::rename(file_, kept_, error);
    if (error) {
      throw std::runtime_error("Cannot replace '" + file_.string() +
                               "' (is it open elsewhere?): " + error.message());
    }
  }
  // In the destructor, a committed build drops the backup, while an uncommitted one deletes the
  // new file and renames the backup back. Errors are only logged, since a destructor must not
  // throw.
  ~TKeptFile() {
    if (kept_.empty()) return;
    std::error_code error;
    if (committed_) {
      fs::remove(kept_, error);
    } else {
      fs::remove(file_, error);
      fs::rename(kept_, file_, error);
    }
    if (error) Log("[ERR] " + kept_.string() + ": " + error.message());
  }
  // Not copyable, so exactly one object restores a given file. The std::optional members in the
  // build construct it in place.
  TKeptFile(const TKeptFile&) = delete;
  TKeptFile& operator=(const TKeptFile&) = delete;
  void Commit() { committed_ = true; }

 private:
  fs::path file_;
  fs::path kept_;
  bool committed_ = false;
};

// What the database of a project kind is made as, and its compiled target.
struct TKindFiles {
  fs::path database;
  fs::path compiled;  // empty for kinds without one
};

// For example, "C:\\p\\app.mde" of kind 4 gives database "app.mdb" and compiled "app.mde". The
// default branch handles kind 6 and any other value.
TKindFiles FilesOfKind(const fs::path& projectFile, int kind) {
  const std::string name = projectFile.string();
  switch (kind) {
    case 1:
      return {ChangeFileExt(name, ".adp"), {}};
    case 2:
      return {ChangeFileExt(name, ".mdb"), {}};
    case 3:
      return {ChangeFileExt(name, ".adp"), ChangeFileExt(name, ".ade")};
    case 4:
      return {ChangeFileExt(name, ".mdb"), ChangeFileExt(name, ".mde")};
    case 5:
      return {ChangeFileExt(name, ".accdb"), {}};
    default:
      return {ChangeFileExt(name, ".accdb"), ChangeFileExt(name, ".accde")};
  }
}

}  // namespace

TBuildResult BuildProjectUnattended(const fs::path& projectFile, int projectKind) {
  TSettingsManager& settings = Settings();
  const TKindFiles files = FilesOfKind(projectFile, projectKind);
  Log(platform::Format("Auto-Build: '%s'", {projectFile.string()}));
  // Every failure is logged against the project file and returned with its reason.
  const auto fail = [&](const std::string& why) {
    Log("[ERR] Auto-Build '" + projectFile.string() + "': " + why);
    return TBuildResult{false, why};
  };
  try {
    // The project folder is the target's directory with a trailing "/". Settings then come from
    // the ".tavro" file beside the target.
    settings.ProjectFolder = projectFile.parent_path().string() + "/";
    settings.LoadSettings(ChangeFileExt(projectFile.string(), ".tavro"));

    std::optional<TKeptFile> keptDatabase;
    std::optional<TKeptFile> keptCompiled;
    // A database is created only when none is open. If one is already open, the import goes into
    // it and no files are kept aside.
    if (!IsDatabaseOpen()) {
      // Existing target files are moved aside before creation, so the new database gets the plain
      // name and a failure can put the old files back.
      keptDatabase.emplace(files.database);
      if (!files.compiled.empty()) keptCompiled.emplace(files.compiled);
      PauseForHost();
      if (projectKind == 1 || projectKind == 3) {
        CreateAccessProject(files.database);
      } else {
        Host().NewCurrentDatabase(files.database.string(),
                                  projectKind >= 5 ? host::acNewDatabaseFormatAccess2007
                                                   : host::acNewDatabaseFormatUserDefault);
      }
      PauseForHost();
      // Settings are read again once the new database is current.
      settings.LoadSettings();
    }
    // From here on a failure removes what was built (the kept files come back).
    const auto discard = [&] {
      try {
        CloseDatabaseIfOpen();
      } catch (const std::exception& e) {
        Log(std::string("[ERR] ") + e.what());
      }
      std::error_code error;
      if (keptDatabase) fs::remove(files.database, error);
      if (!files.compiled.empty()) fs::remove(files.compiled, error);
    };

    // The second argument runs the dialog unattended.
    const TImExportOutcome outcome = ShowImExportDialog(imCreate, true, nullptr, PropertiesHooks());
    if (!outcome.Accepted || outcome.FailedObjectCount > 0) {
      discard();
      return fail(outcome.Accepted
                      ? platform::Format("%d of %d objects could not be imported; see the "
                                         "lines above",
                                         {outcome.FailedObjectCount, outcome.ProcessedCount})
                      : std::string("the import of the project folder did not finish"));
    }

    if (!files.compiled.empty()) {
      // Any old compiled file is removed first, so the existence check below can only see a file
      // made by this run.
      RemoveIfExists(files.compiled);
      PauseForHost();
      RunBusyStep(host::acCmdCompileAllModules);
      // A project whose modules do not compile cannot be turned into a compiled file, so the build
      // stops here.
      if (!Host().IsCompiled()) {
        Log(GetText(131));
        discard();
        return fail(GetText(131).substr(6));
      }
      // A non-blank MDEName adds a step before the compiled file is made.
      if (!platform::TrimAscii(settings.MDEName).empty()) RunBusyStep(bsMethodBeforeCompiledFile);
      RunBusyStep(bsMakeCompiledFile);
      if (!platform::PathExists(files.compiled)) {
        discard();
        return fail("the compiled file '" + files.compiled.string() + "' was not made");
      }
    }
    // Committing makes the kept files' destructors delete the backups instead of restoring them.
    if (keptDatabase) keptDatabase->Commit();
    if (keptCompiled) keptCompiled->Commit();
    Log(platform::Format("Auto-Build: '%s' OK", {projectFile.string()}));
    return {true, {}};
  } catch (const std::exception& e) {
    // By the time this runs, the kept files declared inside the try block have been destroyed, and
    // any backup has been renamed back over the target.
    return fail(e.what());
  }
}

}  // namespace tavro
