/*
 * Builds the host around one application: a command-bar collection for the host and one for the
 * VBA editor, whose clicks run built-in commands or the procedures named by OnAction; an add-in
 * host whose connected add-ins feed the ribbon from version 12 on; and a ribbon that fires the
 * bars' update event after each command. Every change of the application goes through OnChange,
 * which reloads the custom bars when the current database changes, fires both update events and
 * writes the registry records of new bars. Start and Close each run once, and the destructor calls
 * Close.
 */
#include "standins/access/ui/Host.h"

#include <iostream>

#include "standins/access/app/Store.h"

namespace standin {

namespace {

// The custom command bars of a database, kept with its project settings.
constexpr const char* kCustomBarsSetting = "CommandBars";

// "=Refresh()" and "Refresh" both run the procedure Refresh.
std::string ProcedureOfAction(std::string action) {
  // Strips a leading '=', then everything from the first '(' on, then trailing spaces: "=Refresh
  // ()" becomes "Refresh " and then "Refresh".
  if (!action.empty() && action.front() == '=') action.erase(0, 1);
  if (const auto paren = action.find('('); paren != std::string::npos) action.erase(paren);
  while (!action.empty() && action.back() == ' ') action.pop_back();
  return action;
}

// Ids of the built-in controls RunBuiltIn acts on; clicks of any other id are only recorded.
constexpr int kCommandExit = 752;
constexpr int kCommandClose = 106;
constexpr int kCommandCompile = 578;

}  // namespace

StandinHost::StandinHost(HostOptions options)
    : options_(std::move(options)),
      registry_(options_.registryFolder ? platform::Registry(*options_.registryFolder)
                                        : platform::Registry()) {
  app_ = StandinApplication::Create({options_.version, options_.commandLine, nullptr});
  // Only the host's bars get saveCustomBars, so the editor's custom bars are never written to the
  // database; the setting is written only while a database is open and not read-only.
  StandinCommandBars::Options bars{BarSet::Access, options_.version, options_.language, {}, {}, {}};
  bars.runBuiltIn = [this](int id, const std::string& caption) { RunBuiltIn(id, caption); };
  bars.runAction = [this](const std::string& action) { app_->Run(ProcedureOfAction(action)); };
  bars.saveCustomBars = [this](const std::string& xml) {
    if (auto file = app_->CurrentFile(); file && !file->readOnly()) {
      store::SetSetting(*file, kCustomBarsSetting, xml);
    }
  };
  bars_ = StandinCommandBars::Create(bars);
  StandinCommandBars::Options editor{BarSet::Vbe, options_.version, options_.language, {}, {}, {}};
  editor.runBuiltIn = bars.runBuiltIn;
  editor.runAction = bars.runAction;
  vbeBars_ = StandinCommandBars::Create(editor);
  app_->SetCommandBars(bars_);
  app_->SetVbeCommandBars(vbeBars_);
  addIns_ = std::make_unique<AddInHost>(app_, registry_,
                                        [this](const std::string& text) { ShowMessage(text); });
  app_->SetCOMAddIns(addIns_->COMAddIns());
  ribbon_ = std::make_unique<RibbonHost>(options_.version, options_.language,
                                         addIns_->ApplicationObject());
  // After every ribbon command the command bars get their update event, so their sinks see the
  // state the command left.
  ribbon_->SetAfterCommand([this] { bars_->FireUpdate(); });
  // Before version 12 no connected add-in hands its custom UI to the ribbon.
  if (options_.version >= 12) {
    addIns_->SetConnectedHandler([this](const LoadedAddIn& addIn) {
      if (addIn.ribbon) {
        ribbon_->AddAddIn(addIn.friendlyName, *addIn.ribbon, addIn.object.As<com::IDispatch>());
      }
    });
  }
  // Registered last, so OnChange never runs on a partly built host.
  app_->AddChangeListener([this] { OnChange(); });
}

StandinHost::~StandinHost() {
  // Close may raise, and a destructor must not, so the error is only printed.
  try {
    Close();
  } catch (const std::exception& error) {
    std::cerr << "access-standin: closing failed: " << error.what() << "\n";
  }
}

void StandinHost::Start() {
  if (started_) return;
  started_ = true;
  addIns_->Start();
  // An add-in that failed after its OnConnection leaves nothing on the ribbon.
  for (const auto& dropped : addIns_->Dropped()) ribbon_->RemoveAddIn(dropped.friendlyName);
  WriteBarRecords();
}

void StandinHost::Close() {
  if (closed_) return;
  closed_ = true;
  // Add-ins disconnect first, so bars they add then are still recorded; records are written before
  // the temporary bars go, and the database closes last.
  addIns_->Shutdown();
  WriteBarRecords();
  bars_->DiscardTemporary();
  vbeBars_->DiscardTemporary();
  app_->CloseCurrentDatabase();
}

std::string StandinHost::SettingsKey() const {
  return "Software\\Microsoft\\Office\\" + std::to_string(options_.version) +
         ".0\\Access\\Settings";
}

void StandinHost::OnChange() {
  auto file = app_->CurrentFile();
  // Compares the file objects, not paths; a switch to no database loads empty XML, which removes
  // the custom bars.
  if (file != lastFile_) {
    lastFile_ = file;
    std::string xml;
    if (file) xml = store::GetSetting(*file, kCustomBarsSetting).value_or("");
    try {
      bars_->LoadCustomBars(xml);
    } catch (const std::exception& error) {
      ShowMessage(std::string("The custom command bars of the database were not loaded: ") +
                  error.what());
    }
    // Access before 2007 keeps the last database opened as the first entry of its MRU list.
    if (file && options_.version <= 11) {
      // CreateKey can yield nothing; then the MRU entry is skipped.
      if (auto key = registry_.CreateKey(platform::Hive::CurrentUser, SettingsKey())) {
        key->WriteString("MRU1", file->path().string());
      }
    }
  }
  // Both update events fire on every change, not only when the database switches.
  bars_->FireUpdate();
  vbeBars_->FireUpdate();
  WriteBarRecords();
}

void StandinHost::RunBuiltIn(int id, const std::string& caption) {
  // Recorded before the command runs, so the list also holds a command that raised.
  builtInCommands_.push_back(std::to_string(id) + " " + caption);
  switch (id) {
    case kCommandExit:
      app_->Quit(host::acQuitSaveAll);
      break;
    case kCommandClose:
      app_->CloseCurrentDatabase();
      break;
    case kCommandCompile:
      app_->RunCommand(host::acCmdCompileAllModules);
      break;
    default:
      break;  // the stand-in has no work for the other built-in commands
  }
}

// Access records every custom bar and popup it creates under its settings' CommandBars key.
void StandinHost::WriteBarRecords() {
  // TakeAddedBarNames clears its list, so each name is written once; a bar named Tools becomes the
  // value ACBTools set to "1".
  const auto names = bars_->TakeAddedBarNames();
  if (names.empty()) return;
  auto key = registry_.CreateKey(platform::Hive::CurrentUser, SettingsKey() + "\\CommandBars");
  if (!key) return;
  for (const auto& name : names) key->WriteString("ACB" + name, "1");
}

void StandinHost::ShowMessage(const std::string& text) {
  // Kept even when a showMessage callback exists, so Messages lists every message.
  messages_.push_back(text);
  if (options_.showMessage) {
    options_.showMessage(text);
  } else {
    std::cerr << "access-standin: " << text << "\n";
  }
}

}  // namespace standin
