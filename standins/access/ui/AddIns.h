#pragma once
// Loading the add-ins registered in the registry stand-in, as Access does: the add-in keys of
// Access and of the VBA editor, the class through HKEY_CLASSES_ROOT to its module, the class
// factory, then the connection methods in the host's order. A faulty add-in is reported once and
// left out; the host goes on without it.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin/host/AddIn.h"
#include "addin/host/Office.h"
#include "addin/host/Ribbon.h"
#include "platform/registry/Registry.h"
#include "standins/access/app/Application.h"

namespace standin {

// One add-in as the host knows it.
struct LoadedAddIn {
  std::string progId;
  std::string friendlyName;
  bool vbe = false;  // the VBA editor's add-in
  com::ComPtr<host::IDTExtensibility2> object;
  // Offered by Access add-ins that have a ribbon.
  com::ComPtr<host::office::IRibbonExtensibility> ribbon;
};

class AddInHost {
 public:
  // `report` receives each failure once, in the host's wording.
  AddInHost(std::shared_ptr<StandinApplication> app, platform::Registry registry,
            std::function<void(const std::string&)> report);
  ~AddInHost();
  AddInHost(const AddInHost&) = delete;
  AddInHost& operator=(const AddInHost&) = delete;

  // Runs right after an add-in's OnConnection succeeded (the ribbon asks it for its XML there).
  void SetConnectedHandler(std::function<void(const LoadedAddIn&)> handler);

  // Loads every add-in whose LoadBehavior asks for loading at start-up and connects it:
  // OnConnection for each (Access's add-ins first, then the editor's), then OnAddInsUpdate and
  // OnStartupComplete for each that connected.
  void Start();
  // OnBeginShutdown, then OnDisconnection for each connected add-in, newest first; then the
  // objects are released and the modules unloaded.
  void Shutdown();

  // The connected add-ins, in loading order.
  std::vector<LoadedAddIn> Connected() const;
  // The add-ins that connected but failed in a later step and were left out.
  std::vector<LoadedAddIn> Dropped() const;
  // Application.COMAddIns: every registered Access add-in, connected or not.
  std::shared_ptr<host::office::COMAddIns> COMAddIns() const;
  // The failures reported so far.
  std::vector<std::string> Reports() const;
  // The application object add-ins receive (also the ribbon controls' Context).
  com::ComPtr<com::IDispatch> ApplicationObject() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The application object of the stand-in as add-ins receive it (IAccessApplication); by name it
// answers Run, SysCmd, CurrentObjectType, CurrentObjectName, Echo, Quit and COMAddIns.
com::ComPtr<host::IAccessApplication> MakeApplicationObject(
    std::shared_ptr<StandinApplication> app);
// The VBA editor's object (IVBE); by name it answers Version.
com::ComPtr<host::IVBE> MakeVbeObject(std::shared_ptr<StandinApplication> app);

}  // namespace standin
