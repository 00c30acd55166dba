/*
 * Gives the VBA editor an add-in object of its own. It relies on the services the Access add-in
 * creates and adds the editor's menu, toolbar and project-window entries. OnConnection keeps the
 * editor; OnStartupComplete builds the controls and connects a command-bar update sink that
 * refreshes the project-window entries. OnBeginShutdown saves the toolbar position, and
 * OnDisconnection disconnects the sink and drops the controls and the editor. The editor's
 * single-object commands run the Access handlers' object commands on the selected component by
 * setting ObjectOverride for the duration of the call.
 */
#include "addin/uVBEExt.h"

#include "addin/host/Office.h"
#include "addin/host/Vbe.h"
#include "addin/uCommandBars.h"
#include "addin/uEventHandlers.h"
#include "addin/uTypeLibrary.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/registry/Registry.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace {

constexpr const char* kToolbarName = "TAVRO-SVN";
constexpr const char* kPositionKey = "Software\\Brevant-Labs\\TAVRO-SVN";

// Callers check the prefix with starts_with first; this only cuts its length off.
std::string WithoutFirst(const std::string& name, const std::string& prefix) {
  return name.substr(prefix.size());
}

// Runs a single-object command on the editor's selected component; nothing without one.
void RunOnComponent(TEventHandlers& handlers, void (TEventHandlers::*command)()) {
  if (!handlers.Editor) return;
  const TComponentObject object = SelectedComponentObject(*handlers.Editor);
  if (object.Kind < 0) return;
  // The override makes the command act on the selected component. The Reset guard clears it when
  // the command returns or throws, so later commands are not redirected.
  handlers.ObjectOverride = std::pair{object.Kind, object.Name};
  struct Reset {
    TEventHandlers& h;
    ~Reset() { h.ObjectOverride.reset(); }
  } reset{handlers};
  (handlers.*command)();
}

}  // namespace

// The component "Form_Orders" gives kind 2 with name "Orders"; a standard or class module named
// "Helpers" gives kind 5 and "Helpers". A document module with neither prefix, or no selection,
// gives the default kind -1.
TComponentObject SelectedComponentObject(host::vbe::VBE& editor) {
  const auto component = editor.SelectedVBComponent();
  if (!component) return {};
  const std::string name = component->Name();
  const auto type = component->Type();
  if (type == host::vbe::vbext_ct_StdModule || type == host::vbe::vbext_ct_ClassModule) {
    return {5, name};
  }
  if (name.starts_with("Form_")) return {2, WithoutFirst(name, "Form_")};
  if (name.starts_with("Report_")) return {3, WithoutFirst(name, "Report_")};
  return {};
}

// Continuing the example, kind 2 maps to flag 4, which UpdateProjectWindowMenu passes to
// IsKindEnabled; kind -1 maps to 255.
std::uint16_t ComponentKindFlag(int kind) {
  switch (kind) {
    case 2:
      return 4;
    case 3:
      return 8;
    case 5:
      return 32;
    default:
      return 255;
  }
}

// The editor's single-object commands: the context-menu commands, on the editor's selection.
void TEventHandlers::VbExportComponent() {
  RunOnComponent(*this, &TEventHandlers::ExportCurrentObject);
}
void TEventHandlers::VbImportComponent() {
  RunOnComponent(*this, &TEventHandlers::ImportCurrentObject);
}
void TEventHandlers::VbCommitComponent() {
  RunOnComponent(*this, &TEventHandlers::CommitCurrentObject);
}
void TEventHandlers::VbRevertComponent() {
  RunOnComponent(*this, &TEventHandlers::RevertCurrentObject);
}
void TEventHandlers::VbUpdateComponent() {
  RunOnComponent(*this, &TEventHandlers::UpdateCurrentObject);
}
void TEventHandlers::VbRevisionComponent() {
  RunOnComponent(*this, &TEventHandlers::RevisionCurrentObject);
}

TVBEExt::TVBEExt(com::ModuleLock& lock)
    : module_(lock),
      controls_(std::make_unique<TCommandBarControls>(true)),
      vbeCommandBarsEvents_(std::make_unique<TOfficeCommandBarsEvents>()) {
  AnswerAsDispatch(com::IidOf<host::IDTExtensibility2>());
  using Args = const com::DispatchArgs&;
  // Adapts the three members that take only the custom array: the dispatch arguments are ignored
  // and an empty array is passed.
  const auto call = [this](auto method) {
    return [this, method](Args) {
      std::vector<com::Variant> custom;
      (this->*method)(custom);
      return com::Variant();
    };
  };
  // TypeLibMembers throws unless these five names match the methods of ITAVRO_VB in the type
  // library. Adding a method on one side but not the other therefore fails at construction.
  for (const auto& member : TypeLibMembers(
           "ITAVRO_VB", {{"OnConnection",
                          [this](Args args) {
                            std::vector<com::Variant> custom;
                            // Argument 0 is the application, 1 the connect mode and 2 the add-in
                            // instance; the custom array is not taken from the call.
                            OnConnection(args.Dispatch(0).get(),
                                         static_cast<host::ext_ConnectMode>(args.Int32(1)),
                                         args.Dispatch(2).get(), custom);
                            return com::Variant();
                          }},
                         {"OnDisconnection",
                          [this](Args args) {
                            std::vector<com::Variant> custom;
                            OnDisconnection(static_cast<host::ext_DisconnectMode>(args.Int32(0)),
                                            custom);
                            return com::Variant();
                          }},
                         {"OnAddInsUpdate", call(&TVBEExt::OnAddInsUpdate)},
                         {"OnStartupComplete", call(&TVBEExt::OnStartupComplete)},
                         {"OnBeginShutdown", call(&TVBEExt::OnBeginShutdown)}})) {
    AddMember(member);
  }
}

com::HRESULT TVBEExt::OnConnection(com::IDispatch* application, host::ext_ConnectMode,
                                   com::IDispatch*, std::vector<com::Variant>&) {
  try {
    com::ComPtr<host::IVBE> editor;
    if (application == nullptr ||
        com::Failed(application->QueryInterface(com::IidOf<host::IVBE>(),
                                                reinterpret_cast<void**>(editor.put()))) ||
        !editor) {
      throw std::runtime_error(GetText(800));
    }
    // Reached only when the application answers for the editor interface; otherwise vbe_ is left
    // as it was, and with none StartupComplete does nothing.
    vbe_ = editor->VBE();
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] ") + e.what());
  }
  return com::S_OK;
}

TVBEExt::~TVBEExt() {
  // Disconnects the update sink, whose handler captures this, so the host cannot call it after
  // destruction.
  vbeCommandBarsEvents_->Disconnect();
}

com::HRESULT TVBEExt::OnAddInsUpdate(std::vector<com::Variant>&) {
  return com::S_OK;
}

com::HRESULT TVBEExt::OnStartupComplete(std::vector<com::Variant>&) {
  try {
    StartupComplete();
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] ") + e.what());
  }
  return com::S_OK;
}

std::shared_ptr<host::office::CommandBar> TVBEExt::FindVbeCommandBar(
    const std::string& name) const {
  // Returns null when not connected, when the editor has no command bars or no bar of that name,
  // and when the host throws during the lookup.
  try {
    const auto bars = vbe_ ? vbe_->CommandBars() : nullptr;
    return bars ? bars->Find(name) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

void TVBEExt::StartupComplete() {
  if (!vbe_) return;
  TGlobals& globals = Globals();
  // The editor's add-in creates no services itself, so it throws when the Access add-in's services
  // are missing; the caller logs the error.
  if (!globals.EventHandlers || !globals.SettingsManager) {
    throw std::runtime_error("The VBA editor's add-in needs the Access add-in's services");
  }
  // Lets the event handlers reach the editor; RunOnComponent returns at once while Editor is
  // empty.
  globals.EventHandlers->Editor = vbe_;
  // Both names are tried, and each bar found gets the main menu.
  for (const char* name : {"Menu Bar", "Menüleiste"}) {
    if (const auto bar = FindVbeCommandBar(name)) controls_->CreateMainMenu(*bar);
  }
  if (globals.SettingsManager->ShowButtons) {
    host::office::BarOptions options;
    options.name = kToolbarName;
    options.position = host::office::msoBarTop;
    options.temporary = true;
    const auto toolbar = vbe_->CommandBars()->Add(options);
    // Must follow Add, since RestoreToolbarPosition looks the toolbar up by name.
    RestoreToolbarPosition();
    toolbar->SetVisible(true);
    controls_->CreateDatabaseToolbar(*toolbar);
  }
  CreateProjectWindowMenu();
  UpdateProjectWindowMenu();
  // The handler is set before Connect, so no update event arrives without one.
  vbeCommandBarsEvents_->SetHandler([this] { UpdateProjectWindowMenu(); });
  if (const auto events = vbe_->CommandBars()->Events()) vbeCommandBarsEvents_->Connect(*events);
}

void TVBEExt::CreateProjectWindowMenu() {
  const auto bar = FindVbeCommandBar("Project Window");
  if (!bar) return;
  try {
    const auto menu = bar->Controls();
    const auto add = [&](host::office::CommandBarControls& parent, int text, bool popup,
                         bool beginGroup, int id, const std::string& entry,
                         THandlerMethod handler) {
      const auto control = controls_->AddContextEntry(parent, GetText(text), popup, false,
                                                      beginGroup, id, entry, handler);
      // Keeps every entry created, sub-entries included, for UpdateProjectWindowMenu.
      projectWindowControls_.push_back(control);
      return control;
    };
    using H = TEventHandlers;
    add(*menu, 658, false, true, 5, "VBImport", &H::VbImportComponent);
    add(*menu, 659, false, false, 6, "VBExport", &H::VbExportComponent);
    // The popup has no handler; it only holds the entries added to sub below.
    const auto popup = add(*menu, 625, true, false, 36, "VBTortoiseSub", nullptr);
    // A control that is not a popup makes dynamic_cast throw std::bad_cast, which the catch below
    // logs; entries added before it stay in place.
    const auto sub = dynamic_cast<host::office::CommandBarPopup&>(*popup).Controls();
    add(*sub, 626, false, false, 12, "VBUpdateSingle", &H::VbUpdateComponent);
    add(*sub, 630, false, false, 21, "VBRevisionSingle", &H::VbRevisionComponent);
    add(*sub, 627, false, false, 13, "VBCommitSingle", &H::VbCommitComponent);
    add(*sub, 631, false, true, 15, "VBRevertSingle", &H::VbRevertComponent);
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] Project window menu: ") + e.what());
  }
}

void TVBEExt::UpdateProjectWindowMenu() {
  try {
    const TGlobals* globals = GlobalsOrNull();
    // Nothing changes until the editor and the Access services exist.
    if (!vbe_ || globals == nullptr || !globals->SettingsManager) return;
    // The menu and toolbar follow the Access rules while the Access add-in is active; the
    // project-window entries then get their own rules below.
    if (globals->EventHandlers && globals->EventHandlers->Active && globals->Application) {
      controls_->Refresh();
    }
    const TSettingsManager& settings = *globals->SettingsManager;
    const TComponentObject object = SelectedComponentObject(*vbe_);
    // For a selected class module, kind 5 gives flag 32; when 32 is enabled, kindOn is true. With
    // nothing selected, kind is -1 and every entry is hidden and disabled.
    const bool kindOn = object.Kind >= 0 && settings.IsKindEnabled(ComponentKindFlag(object.Kind));
    // Every entry of the project window, its TortoiseSVN popup's entries included (they are
    // on the popup's own bar, not on "Project Window").
    for (const auto& control : projectWindowControls_) {
      // 36 is the id the popup was created with in CreateProjectWindowMenu. It also needs
      // EnableTortoise and is enabled only when a runner exists, reports itself available and sees
      // the project folder as a working copy. A hidden popup keeps its previous enabled state.
      if (control->HelpContextId() == 36) {
        const bool visible = settings.EnableTortoise && kindOn;
        control->SetVisible(visible);
        if (visible) {
          const TTortoiseSVN* runner = globals->TortoiseSVN.get();
          control->SetEnabled(runner != nullptr && runner->IsAvailable() &&
                              runner->IsWorkingCopy(settings.GetProjectFolder()));
        }
      } else {
        control->SetVisible(kindOn);
        control->SetEnabled(kindOn);
      }
    }
  } catch (const std::exception& e) {
    // Errors are only traced, because this runs on every command-bar update.
    DebugTrace(std::string("UpdateProjectWindowMenu: ") + e.what());
  }
}

void TVBEExt::RestoreToolbarPosition() {
  const auto bar = FindVbeCommandBar(kToolbarName);
  if (!bar) return;
  platform::Registry registry;
  const auto key = registry.CreateKey(platform::Hive::CurrentUser, kPositionKey);
  if (!key) return;
  // Each of the three values is applied only when stored, so before any save the host's own
  // placement stays.
  if (const auto row = key->ReadDword("ToolbarRow")) bar->SetRowIndex(static_cast<int>(*row));
  if (const auto top = key->ReadDword("ToolbarTop")) bar->SetTop(static_cast<int>(*top));
  if (const auto left = key->ReadDword("ToolbarLeft")) bar->SetLeft(static_cast<int>(*left));
}

void TVBEExt::SaveToolbarPosition() {
  const auto bar = FindVbeCommandBar(kToolbarName);
  if (!bar) return;
  platform::Registry registry;
  // CreateKey makes the key exist for the first save. Write failures are traced and do not stop
  // shutdown.
  const auto key = registry.CreateKey(platform::Hive::CurrentUser, kPositionKey);
  if (!key) return;
  try {
    key->WriteDword("ToolbarRow", static_cast<std::uint32_t>(bar->RowIndex()));
    key->WriteDword("ToolbarTop", static_cast<std::uint32_t>(bar->Top()));
    key->WriteDword("ToolbarLeft", static_cast<std::uint32_t>(bar->Left()));
  } catch (const std::exception& e) {
    DebugTrace(std::string("Toolbar position: ") + e.what());
  }
}

com::HRESULT TVBEExt::OnBeginShutdown(std::vector<com::Variant>&) {
  try {
    // Saved here, before OnDisconnection clears the controls.
    SaveToolbarPosition();
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] ") + e.what());
  }
  return com::S_OK;
}

com::HRESULT TVBEExt::OnDisconnection(host::ext_DisconnectMode, std::vector<com::Variant>&) {
  // The sink goes first, so no update runs against controls being cleared. Resetting Editor keeps
  // the Access handlers' single-object commands from reaching this editor.
  vbeCommandBarsEvents_->Disconnect();
  if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers) {
    globals->EventHandlers->Editor.reset();
  }
  projectWindowControls_.clear();
  controls_->Clear();
  vbe_.reset();
  return com::S_OK;
}

}  // namespace tavro
