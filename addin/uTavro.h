#pragma once
// The Access add-in object: created by the host, connected and disconnected by it, asked by
// the ribbon for its callbacks and by VBA code for the working copy's revision, URL and date.
// Between connection and disconnection it owns the process-wide services.
#include <memory>
#include <optional>
#include <string>

#include "addin/host/AddIn.h"
#include "addin/host/Ribbon.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace host {
class Application;
}

namespace tavro {

class TGlobalsScope;
class TOfficeCommandBarsEvents;
class TCommandBarControls;

// The add-in's dual interface; its members and dispatch ids are those of the type library.
class ITavro : public host::IDTExtensibility2 {
 public:
  static constexpr const char* kIid = "{BA566F53-6B84-11D3-9F63-0080C74ED3E0}";

 protected:
  ~ITavro() = default;
};

class TTavro final : public com::DispatchImpl<ITavro, host::office::IRibbonExtensibility> {
 public:
  explicit TTavro(com::ModuleLock& lock);
  ~TTavro() override;

  // --- connection (every method traps all errors; the host always sees S_OK) ---
  // An application that is not Access leaves the add-in inert.
  com::HRESULT OnConnection(com::IDispatch* application, host::ext_ConnectMode mode,
                            com::IDispatch* addInInst, std::vector<com::Variant>& custom) override;
  com::HRESULT OnDisconnection(host::ext_DisconnectMode mode,
                               std::vector<com::Variant>& custom) override;
  com::HRESULT OnAddInsUpdate(std::vector<com::Variant>& custom) override;
  com::HRESULT OnStartupComplete(std::vector<com::Variant>& custom) override;
  com::HRESULT OnBeginShutdown(std::vector<com::Variant>& custom) override;

  // The ribbon definition for the host's version and the setting OwnRibbon; the settings
  // manager is created first when there is none yet.
  com::HRESULT GetCustomUI(const std::string& ribbonId, std::string* xml) override;

  // The handler of the host's command-bar update: settings of a newly opened database, the
  // runner's path, the ribbon, the one command-line build check.
  void UpdateCommandBarControls();

  // --- automation functions for VBA code ---
  // The revision, URL and date of the project folder's working copy. Nothing (an empty
  // result) when a check fails; -1, "" and 0 when the working copy tells nothing.
  com::Variant GetRevision() const;
  com::Variant GetUrl() const;
  com::Variant GetDate() const;

  // Full name of the database open at the last update; empty at start.
  const std::string& LastDatabase() const { return lastDatabase_; }

 private:
  void Connect(com::IDispatch* application);
  void StartupComplete();
  void BeginShutdown();
  void Disconnect();
  void Update();
  // Points the update sink at UpdateCommandBarControls and connects it to the host's bars.
  void ConnectCommandBarsEvents();
  void ClearCommandBarRecords();
  void ReopenLastDatabase();
  void AddMembers();
  // The ribbon's button click: runs the command of the control's id.
  void OnRibbonButtonClick(const com::DispatchArgs& args);

  com::ModuleReference module_;
  // The process-wide state when this object created it (none existed before).
  std::unique_ptr<TGlobalsScope> ownGlobals_;
  std::unique_ptr<TOfficeCommandBarsEvents> commandBarsEvents_;
  std::unique_ptr<TCommandBarControls> controls_;
  std::string lastDatabase_;
  bool firstUpdateDone_ = false;
};

}  // namespace tavro
