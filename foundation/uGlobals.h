#pragma once
// The one process-wide state of the add-in: the host application, its version, the services
// every unit uses (settings manager, log writer, user interface) and, by opaque reference, the
// services of the upper layers (data module, command handlers, TortoiseSVN runner, add-in
// object). The connection lifecycle creates one `TGlobals` when the host connects the add-in
// and frees it at disconnection; a test creates a fresh one with `TGlobalsScope`.
//
// Nothing else in the system is global: every unit reaches the shared services through
// `Globals()`.
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Unknown.h"
#include "platform/format/FormatSettings.h"

namespace host {
class Application;
namespace office {
class CommandBarControl;
class IRibbonUI;
}  // namespace office
}  // namespace host
namespace platform {
class Ui;
}

namespace tavro {

class TSettingsManager;
class TLogWriter;
class IWorkingCopyInfo;
// Services of the upper layers, held without knowing their definitions.
class TDMTavro;
class TEventHandlers;
class TTortoiseSVN;
class TTavro;

class TGlobals {
 public:
  TGlobals();
  ~TGlobals();
  TGlobals(const TGlobals&) = delete;
  TGlobals& operator=(const TGlobals&) = delete;

  // The add-in module's full path (…/tavro_svn.so). The configuration, log and help files are
  // named after it. Defaults to "tavro_svn.so" in the folder of the code that runs.
  std::filesystem::path ModuleFile;

  // The host and its major version (9, 10, 11, 12, 14); 0 until the host connected.
  std::shared_ptr<host::Application> Application;
  int AccessVersion = 0;

  // Message boxes and other modal interaction; null until the lifecycle sets one.
  std::shared_ptr<platform::Ui> Ui;

  // The user's regional settings (from the user's locale when the state is created): date and
  // time formats and separators of time stamps and placeholders.
  platform::FormatSettings RegionalSettings;

  // Foundation services, in the order the lifecycle creates them: settings manager first.
  std::unique_ptr<TSettingsManager> SettingsManager;
  std::unique_ptr<TLogWriter> LogWriter;

  // Display names of the object kinds (filled by LoadKindNames).
  std::array<std::string, 16> KindNamePlural;
  std::array<std::string, 16> KindNameSingular;

  // Facts of the working copy for the revision placeholders; null until version control
  // registers a provider.
  std::shared_ptr<IWorkingCopyInfo> WorkingCopyInfo;

  // Upper-layer services. Their deleters are captured where they are created, so this unit
  // needs no definition of them.
  std::shared_ptr<TDMTavro> DMTavro;
  std::shared_ptr<TEventHandlers> EventHandlers;
  std::shared_ptr<TTortoiseSVN> TortoiseSVN;
  // Every command-bar control the add-in created, in creation order.
  std::vector<std::shared_ptr<host::office::CommandBarControl>> ControlList;
  // The ribbon, once the host has handed it to the add-in; null before and without a ribbon.
  com::ComPtr<host::office::IRibbonUI> RibbonUI;
  // The add-in object, remembered at start-up completion (not owned: the host owns it).
  TTavro* AddInInstance = nullptr;
  // Set when an unattended build from the command line has finished.
  bool QuitAfterBuild = false;

  // Frees the services in the order the disconnection needs: the control list, settings
  // manager, data module, TortoiseSVN runner, log writer, command handlers. Safe to call more than
  // once.
  void FreeServices();
};

// The current process-wide state. Throws std::logic_error when none exists.
TGlobals& Globals();
// The current state or nullptr.
TGlobals* GlobalsOrNull();

// Installs a fresh TGlobals for its lifetime and restores the previous one (usually none)
// afterwards. The connection lifecycle holds one while the add-in is connected; each test
// holds its own.
class TGlobalsScope {
 public:
  TGlobalsScope();
  ~TGlobalsScope();
  TGlobalsScope(const TGlobalsScope&) = delete;
  TGlobalsScope& operator=(const TGlobalsScope&) = delete;

  TGlobals& operator*() { return *globals_; }
  TGlobals* operator->() { return globals_.get(); }

 private:
  std::unique_ptr<TGlobals> globals_;
  TGlobals* previous_ = nullptr;
};

}  // namespace tavro
