/*
 * Implements the Access add-in object: the host's connection interface, its ribbon callbacks and
 * three working-copy queries, all reached by name through the dispatch members that AddMembers
 * registers. Connect fills the process-wide globals with the host application and the services.
 * StartupComplete records this object and sets the event handlers Active, and BeginShutdown clears
 * Active again. In between, each command bars update event runs Update, which works only while
 * IsActive holds, so updates before startup completes or after shutdown begins are ignored.
 * Disconnect releases the services and the host application.
 */
#include "addin/uTavro.h"

#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "addin/host/Ribbon.h"
#include "addin/uAutoBuild.h"
#include "addin/uCommandBars.h"
#include "addin/uEventHandlers.h"
#include "addin/uRibbon.h"
#include "addin/uTypeLibrary.h"
#include "addin/uUserInterface.h"
#include "engine/uObjectIO.h"
#include "engine/uTableFormat.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Runs one host-called step; what it throws goes to the debug trace, never to the host.
template <class F>
void Trapped(std::string_view what, F&& step) {
  try {
    step();
  } catch (const std::exception& e) {
    DebugTrace(std::string(what) + ": " + e.what());
  } catch (...) {
    DebugTrace(std::string(what) + ": unknown error");
  }
}

// The host's version text ("11.0") and its major version (11).
std::string VersionText(host::Application& app) {
  return app.SysCmd(host::acSysCmdAccessVer).toString();
}

// What imports killed half-way left in a database is cleared when it opens; a failure is
// logged and the database stays open as it is.
void ClearLeftoverTables(host::dao::Database& db) {
  try {
    ClearInterruptedImports(db);
  } catch (const std::exception& e) {
    if (const auto& log = Globals().LogWriter) {
      log->AddEntry("[ERR] Clearing the tables of an interrupted import: " + std::string(e.what()));
    }
  }
}

// Reads the leading digits only: "11.0" gives 11 and "14.0" gives 14. Text that starts with a
// non-digit, or empty text, gives 0, which Connect and RibbonXml treat like an old version.
int MajorVersion(std::string_view versionText) {
  int version = 0;
  for (const char c : versionText) {
    if (!std::isdigit(static_cast<unsigned char>(c))) break;
    version = version * 10 + (c - '0');
  }
  return version;
}

// The value names of the host's remembered command bars that the add-in clears at the end.
bool IsCommandBarRecord(std::string_view name) {
  // The prefixes are matched case-sensitively.
  return name.starts_with("AGCB") || name.starts_with("ACBUntermenü") ||
         name.starts_with("ACBCustom Popup");
}

// The process-wide state when this object is connected and not shutting down.
bool IsActive() {
  // Update uses this check to ignore events before OnStartupComplete and after OnBeginShutdown.
  const TGlobals* globals = GlobalsOrNull();
  return globals != nullptr && globals->EventHandlers && globals->EventHandlers->Active &&
         globals->SettingsManager;
}

}  // namespace

namespace {

// The host's Access application behind OnConnection's argument; nullptr for another host.
std::shared_ptr<host::Application> AccessApplicationOf(com::IDispatch* application) {
  // Asks the argument for the Access interface. A failed QueryInterface or a null result gives
  // nullptr, and Connect then leaves the add-in inert.
  if (application == nullptr) return nullptr;
  com::ComPtr<host::IAccessApplication> access;
  if (com::Failed(
          application->QueryInterface(com::IidOf<host::IAccessApplication>(), access.put())) ||
      !access) {
    return nullptr;
  }
  return access->Application();
}

}  // namespace

TTavro::TTavro(com::ModuleLock& lock)
    : module_(lock),
      commandBarsEvents_(std::make_unique<TOfficeCommandBarsEvents>()),
      controls_(std::make_unique<TCommandBarControls>()) {
  // A scope of its own is made only when no globals exist yet, so a later object in the same
  // process shares the existing globals. ownGlobals_ keeps the scope alive as long as this object.
  if (GlobalsOrNull() == nullptr) ownGlobals_ = std::make_unique<TGlobalsScope>();
  AnswerAsDispatch(com::IidOf<host::IDTExtensibility2>());
  AddMembers();
}

TTavro::~TTavro() {
  // Disconnecting the events first keeps the update handler from running on an object being
  // destroyed.
  commandBarsEvents_->Disconnect();
  // AddInInstance is cleared only when it still names this object, so another object's record
  // stays.
  if (TGlobals* globals = GlobalsOrNull(); globals && globals->AddInInstance == this) {
    globals->AddInInstance = nullptr;
  }
}

// A failure in Connect is traced and, if a user interface already exists, shown to the user. The
// host still gets S_OK, so the add-in stays loaded. The message box call is trapped itself, so an
// error while showing cannot escape to the host.
com::HRESULT TTavro::OnConnection(com::IDispatch* application, host::ext_ConnectMode,
                                  com::IDispatch*, std::vector<com::Variant>&) {
  try {
    Connect(application);
  } catch (const std::exception& e) {
    // The add-in stays loaded without the services that failed; the user learns why.
    DebugTrace(std::string("OnConnection: ") + e.what());
    Trapped("OnConnection", [&] {
      if (const auto& ui = Globals().Ui) ui->ShowError("TAVRO", e.what());
    });
  }
  return com::S_OK;
}

com::HRESULT TTavro::OnAddInsUpdate(std::vector<com::Variant>&) {
  return com::S_OK;
}

// The steps depend on their order. The application and its version go into the globals before the
// user interface, settings and menus. LogWriter takes its logging switch from the settings, so
// settings come first. The event handlers are always replaced, while an existing settings manager,
// which GetCustomUI may have made, is kept.
void TTavro::Connect(com::IDispatch* application) {
  TGlobals& globals = Globals();
  // A file left behind by an update of the add-in.
  std::error_code ec;
  // The error_code form keeps a missing file or a failed removal from throwing; only a reported
  // error is traced.
  fs::remove(ChangeFileExt(globals.ModuleFile.string(), ".upd"), ec);
  if (ec) DebugTrace("OnConnection: cannot delete the update's leftover: " + ec.message());

  auto host = AccessApplicationOf(application);
  if (!host) return;  // not Access: the add-in stays inert
  globals.Application = std::move(host);
  // For example, "11.0" stores 11, and 12 or more means the ribbon carries the commands.
  globals.AccessVersion = MajorVersion(VersionText(*globals.Application));
  if (!globals.Ui) globals.Ui = MakeUserInterface();

  globals.EventHandlers = std::make_shared<TEventHandlers>();
  if (!globals.SettingsManager) globals.SettingsManager = std::make_unique<TSettingsManager>();
  LoadKindNames();
  globals.TortoiseSVN = std::make_shared<TTortoiseSVN>();
  globals.LogWriter = std::make_unique<TLogWriter>();
  globals.LogWriter->SetLogging(globals.SettingsManager->Logging);
  globals.LogWriter->AddEntry(GetText(666));
  // Without a ribbon the commands live in the main menu and on the Database toolbar. Menus that
  // fail to build do not keep the others or the update event from being set up.
  if (globals.AccessVersion < 12) {
    // Only below version 12, for example 11, are the main menu and the Database toolbar built.
    // Each is trapped on its own, so a missing or failing bar does not stop the other.
    Trapped("Main menu", [&] {
      if (const auto menuBar = FindCommandBar("Menu Bar")) controls_->CreateMainMenu(*menuBar);
    });
    Trapped("Database toolbar", [&] {
      if (const auto toolbar = FindCommandBar("Database"))
        controls_->CreateDatabaseToolbar(*toolbar);
    });
  }
  // Context menus are built for every version.
  Trapped("Context menus", [&] { controls_->CreateContextMenus(); });
  // This is set up after the menus, so the first update event finds the controls it refreshes.
  ConnectCommandBarsEvents();
}

void TTavro::ConnectCommandBarsEvents() {
  // The handler is set before connecting, so no event arrives without one. With no command bars or
  // no events object, nothing is connected.
  commandBarsEvents_->SetHandler([this] { UpdateCommandBarControls(); });
  const auto bars = Globals().Application->CommandBars();
  if (!bars) return;
  if (const auto events = bars->Events()) commandBarsEvents_->Connect(*events);
}

com::HRESULT TTavro::OnStartupComplete(std::vector<com::Variant>&) {
  Trapped("OnStartupComplete", [&] { StartupComplete(); });
  return com::S_OK;
}

// Does nothing when Connect found no Access host. Otherwise it records this object and turns on
// event handling, which IsActive needs, before the first update. Reopening the last database is
// trapped separately and comes last, after the controls are up to date.
void TTavro::StartupComplete() {
  TGlobals& globals = Globals();
  if (!globals.Application || !globals.EventHandlers) return;
  globals.AddInInstance = this;
  globals.EventHandlers->Active = true;
  if (globals.SettingsManager && globals.SettingsManager->ApplicationMaximize) {
    globals.Application->DoCmd()->RunCommand(host::acCmdAppMaximize);
  }
  UpdateCommandBarControls();
  Trapped("OpenLastDB", [&] { ReopenLastDatabase(); });
}

void TTavro::ReopenLastDatabase() {
  const TGlobals& globals = Globals();
  if (!globals.SettingsManager || !globals.SettingsManager->OpenLastDB) return;
  // Applies only up to version 11. For example, version 11 reads MRU1 from
  // "Software\Microsoft\Office\11.0\Access\Settings" under the current user. An empty value, or a
  // path that is not an existing regular file, opens nothing.
  if (globals.AccessVersion > 11) return;
  const platform::Registry registry;
  const auto key =
      registry.OpenKey(platform::Hive::CurrentUser,
                       platform::Format("Software\\Microsoft\\Office\\%d.0\\Access\\Settings",
                                        globals.AccessVersion));
  if (!key) return;
  const std::string last = key->ReadString("MRU1").value_or("");
  std::error_code ec;
  if (last.empty() || !fs::is_regular_file(last, ec)) return;
  globals.Application->OpenCurrentDatabase(last, true);
}

com::HRESULT TTavro::OnBeginShutdown(std::vector<com::Variant>&) {
  Trapped("OnBeginShutdown", [&] { BeginShutdown(); });
  return com::S_OK;
}

void TTavro::BeginShutdown() {
  // Only event handling is turned off here, so updates during shutdown do nothing; the services
  // stay until Disconnect.
  if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers) {
    globals->EventHandlers->Active = false;
  }
}

com::HRESULT TTavro::OnDisconnection(host::ext_DisconnectMode, std::vector<com::Variant>&) {
  Trapped("OnDisconnection", [&] { Disconnect(); });
  return com::S_OK;
}

// Teardown runs in order. Events go first so that no Update runs during it. The command bar
// records are cleared while Application still exists, because their key path needs the host's
// version text. Controls are cleared before the services are freed, and the application is
// released last.
void TTavro::Disconnect() {
  commandBarsEvents_->Disconnect();
  TGlobals& globals = Globals();
  if (globals.Application && globals.SettingsManager && globals.SettingsManager->ClearRegistry) {
    Trapped("ClearRegistry", [&] { ClearCommandBarRecords(); });
  }
  controls_->Clear();
  globals.FreeServices();
  globals.RibbonUI.reset();
  globals.AddInInstance = nullptr;
  globals.Application.reset();
}

void TTavro::ClearCommandBarRecords() {
  // Uses the full version text, so "11.0" gives
  // "Software\Microsoft\Office\11.0\Access\Settings\CommandBars". A missing key or no write access
  // deletes nothing.
  const std::string path =
      platform::Format("Software\\Microsoft\\Office\\%s\\Access\\Settings\\CommandBars",
                       VersionText(*Globals().Application));
  platform::Registry registry;
  const auto key = registry.OpenKey(platform::Hive::CurrentUser, path, platform::KeyAccess::Write);
  if (!key) return;
  for (const std::string& name : key->ValueNames()) {
    if (IsCommandBarRecord(name)) key->DeleteValue(name);
  }
}

void TTavro::UpdateCommandBarControls() {
  Trapped("UpdateCommandBarControls", [&] { Update(); });
}

void TTavro::Update() {
  if (!IsActive()) return;
  TGlobals& globals = Globals();
  TSettingsManager& settings = *globals.SettingsManager;
  const bool open = IsDatabaseOpen();
  // Settings are loaded once for any open database, even one whose name has not changed.
  if (open && !settings.SettingsLoaded) settings.LoadSettings();
  // A newly opened database brings its own settings before the controls and the ribbon are
  // refreshed, so that they show its project folder at once.
  if (!open) lastDatabase_.clear();  // the same database opened again is a change, too
  // lastDatabase_ turns a change of database into a one-time setup. Opening b after a runs the
  // steps below. Closing b clears the name, so opening b again runs them once more.
  if (open) {
    const std::string name = CurrentDatabaseName();
    if (name != lastDatabase_) {
      lastDatabase_ = name;
      // For a Jet project only, it sets the autocorrect tracking property to the opposite of
      // DisableCorrection, clears the tables of interrupted imports and reloads that database's
      // settings.
      if (IsJetProject()) {
        if (const auto db = globals.Application->CurrentDb()) {
          SetObjectProperty(*db, "Track Name AutoCorrect Info",
                            com::Variant(!settings.DisableCorrection), 10);
          ClearLeftoverTables(*db);
        }
        settings.LoadSettings();
      }
    }
  }
  // The runner follows the project folder on every update, whether a database is open or not.
  if (globals.TortoiseSVN) globals.TortoiseSVN->Path = settings.GetProjectFolder();
  InvalidateRibbon();
  controls_->Refresh();

  // Runs once per object: the first active update runs the command-line build, then quits with a
  // prompt if the globals ask for it.
  if (!firstUpdateDone_) {
    firstUpdateDone_ = true;
    RunCommandLineBuild();
    if (globals.QuitAfterBuild) globals.Application->Quit(host::acQuitPrompt);
  }
}

namespace {

// The checks of the three working-copy functions: the project folder when it is a working copy
// whose facts can be asked for, else nothing.
std::optional<std::string> WorkingCopyFolder() {
  // Each failing check gives nullopt: no globals, no open database, no available runner, no
  // settings manager, an empty folder or one that is not a directory, or a folder that is not a
  // working copy. The error_code form of is_directory keeps a bad path from throwing.
  const TGlobals* globals = GlobalsOrNull();
  if (globals == nullptr || !IsDatabaseOpen()) return std::nullopt;
  if (!globals->TortoiseSVN || !globals->TortoiseSVN->IsAvailable()) return std::nullopt;
  if (!globals->SettingsManager) return std::nullopt;
  const std::string folder = globals->SettingsManager->GetProjectFolder();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return std::nullopt;
  if (!globals->TortoiseSVN->IsWorkingCopy(folder)) return std::nullopt;
  return folder;
}

// This is called only after WorkingCopyFolder, which has confirmed that TortoiseSVN exists.
std::optional<TTortoiseEntry> WorkingCopyEntry(const std::string& folder) {
  TTortoiseEntry entry;
  if (!Globals().TortoiseSVN->GetEntry(entry, folder)) return std::nullopt;
  return entry;
}

}  // namespace

// Gives an empty variant without a working copy, and -1 when there is one but its entry cannot be
// read.
com::Variant TTavro::GetRevision() const {
  const auto folder = WorkingCopyFolder();
  if (!folder) return {};
  const auto entry = WorkingCopyEntry(*folder);
  return com::Variant(static_cast<std::int32_t>(entry ? entry->revision : -1));
}

// Unlike GetRevision, both failures give the same answer, an empty string.
com::Variant TTavro::GetUrl() const {
  const auto folder = WorkingCopyFolder();
  if (!folder) return com::Variant(std::string());
  const auto entry = WorkingCopyEntry(*folder);
  return com::Variant(entry ? entry->url : std::string());
}

// Gives an empty variant without a working copy, and a default DateTime when the entry cannot be
// read.
com::Variant TTavro::GetDate() const {
  const auto folder = WorkingCopyFolder();
  if (!folder) return {};
  const auto entry = WorkingCopyEntry(*folder);
  return com::Variant(entry ? entry->date : com::DateTime{});
}

// A null out pointer gives E_POINTER. Otherwise the XML is cleared first, so a trapped failure
// answers S_OK with an empty string. A missing settings manager is made here, so this works before
// Connect, which then keeps it. With AccessVersion still 0, the 2006 variant is built.
com::HRESULT TTavro::GetCustomUI(const std::string&, std::string* xml) {
  if (xml == nullptr) return com::E_POINTER;
  xml->clear();
  Trapped("GetCustomUI", [&] {
    TGlobals& globals = Globals();
    if (!globals.SettingsManager) globals.SettingsManager = std::make_unique<TSettingsManager>();
    *xml = RibbonXml(globals.AccessVersion, globals.SettingsManager->OwnRibbon);
  });
  return com::S_OK;
}

// Reads the control's Id by late binding and hands it to the event handlers. A missing control or
// missing event handlers does nothing.
void TTavro::OnRibbonButtonClick(const com::DispatchArgs& args) {
  Trapped("_OnRibbonButtonClick", [&] {
    const auto control = args.Dispatch(0);
    if (!control) return;
    const std::string id = com::GetProperty(*control, "Id").toString();
    if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers) {
      globals->EventHandlers->RunRibbonCommand(id);
    }
  });
}

void TTavro::AddMembers() {
  using Args = const com::DispatchArgs&;
  // The connection methods by name; the custom array is not used.
  const auto call = [this](auto method) {
    // Passes an empty custom array, drops the returned HRESULT and answers an empty variant.
    return [this, method](Args) {
      std::vector<com::Variant> custom;
      (this->*method)(custom);
      return com::Variant();
    };
  };
  // A ribbon callback: its answer for the control's id; errors go to the debug trace and give
  // nothing (the host keeps its default).
  const auto ribbon = [](const char* name, auto answer) {
    // A std::exception is traced and answers an empty variant; other exceptions are not caught
    // here.
    return [name, answer](Args args) -> com::Variant {
      try {
        return answer(RibbonControlId(args.Dispatch(0)));
      } catch (const std::exception& e) {
        DebugTrace(std::string(name) + ": " + e.what());
        return {};
      }
    };
  };
  // Pairs each host-visible name with its handler for ITavro. OnConnection reads its first and
  // third arguments as dispatch pointers and the second as the connect mode. _OnGetScreentip
  // always answers an empty string, and the three Get queries answer without trapping.
  const auto members = TypeLibMembers(
      "ITavro",
      {
          {"OnConnection",
           [this](Args args) {
             std::vector<com::Variant> custom;
             OnConnection(args.Dispatch(0).get(), static_cast<host::ext_ConnectMode>(args.Int32(1)),
                          args.Dispatch(2).get(), custom);
             return com::Variant();
           }},
          {"OnDisconnection",
           [this](Args args) {
             std::vector<com::Variant> custom;
             OnDisconnection(static_cast<host::ext_DisconnectMode>(args.Int32(0)), custom);
             return com::Variant();
           }},
          {"OnAddInsUpdate", call(&TTavro::OnAddInsUpdate)},
          {"OnStartupComplete", call(&TTavro::OnStartupComplete)},
          {"OnBeginShutdown", call(&TTavro::OnBeginShutdown)},
          {"_OnRibbonButtonClick",
           [this](Args args) { return OnRibbonButtonClick(args), com::Variant(); }},
          {"_OnRibbonLoad",
           [](Args args) {
             Trapped("_OnRibbonLoad", [&] { RibbonLoaded(args.Dispatch(0)); });
             return com::Variant();
           }},
          {"_DoLoadImage",
           [](Args args) {
             com::Variant image;
             // A trapped failure leaves the image as an empty variant.
             Trapped("_DoLoadImage", [&] { image = RibbonImage(args.String(0)); });
             return image;
           }},
          {"_OnGetEnabled",
           ribbon("_OnGetEnabled",
                  [](const std::string& id) { return com::Variant(RibbonEnabled(id)); })},
          {"_OnGetVisible",
           ribbon("_OnGetVisible",
                  [](const std::string& id) { return com::Variant(RibbonVisible(id)); })},
          {"_OnGetLabel",
           ribbon("_OnGetLabel",
                  [](const std::string& id) { return com::Variant(RibbonLabel(id)); })},
          {"_OnGetDescription",
           ribbon("_OnGetDescription",
                  [](const std::string& id) { return com::Variant(RibbonDescription(id)); })},
          {"_OnGetScreentip", [](Args) { return com::Variant(std::string()); }},
          {"_OnGetSupertip",
           ribbon("_OnGetSupertip",
                  [](const std::string& id) { return com::Variant(RibbonSupertip(id)); })},
          {"GetRevision", [this](Args) { return GetRevision(); }},
          {"GetUrl", [this](Args) { return GetUrl(); }},
          {"GetDate", [this](Args) { return GetDate(); }},
      });
  for (const auto& member : members) AddMember(member);
}

}  // namespace tavro
