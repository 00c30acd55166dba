#pragma once
// How the host loads an add-in and talks to it: the add-in keys of the registry, the add-in
// connection interface, and the host's application objects that the add-in receives.
//
// Loading, in the host's order: for every add-in key (Access's and the VBA editor's) whose
// LoadBehavior has the bit 1 (load at start-up), the ProgID leads through HKEY_CLASSES_ROOT
// (<ProgID>\CLSID, then CLSID\{...}\InprocServer32) to the module; its DllGetClassObject gives
// the class factory, CreateInstance the add-in object as IDTExtensibility2. The host then calls
// OnConnection (application, ext_cm_Startup, the add-in's COMAddIn object, an empty custom
// array), OnAddInsUpdate and, once every add-in is connected, OnStartupComplete. At close:
// OnBeginShutdown, then OnDisconnection (ext_dm_HostShutdown). The Access add-in's object is
// asked for IRibbonExtensibility (Ribbon.h) after OnConnection.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "platform/com/HResult.h"
#include "platform/com/Variant.h"

namespace host {

class Application;
namespace vbe {
class VBE;
}

// The add-in keys, relative to HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE; one sub-key per ProgID
// with FriendlyName, Description, LoadBehavior and CommandLineSafe.
inline constexpr const char* kAccessAddInsKey = "Software\\Microsoft\\Office\\Access\\AddIns";
inline constexpr const char* kVbeAddInsKey = "Software\\Microsoft\\VBA\\VBE\\6.0\\Addins";

// LoadBehavior bits.
enum LoadBehavior : std::uint32_t {
  kLoadBehaviorConnected = 1,  // load and connect
  kLoadBehaviorAtStartup = 2,  // at host start-up
  kLoadBehaviorOnDemand = 8,
  kLoadBehaviorFirstTime = 16,
};

// OnConnection's connect mode (ext_ConnectMode).
enum ext_ConnectMode : int {
  ext_cm_AfterStartup = 0,
  ext_cm_Startup = 1,
  ext_cm_External = 2,
  ext_cm_CommandLine = 3,
};

// OnDisconnection's remove mode (ext_DisconnectMode).
enum ext_DisconnectMode : int {
  ext_dm_HostShutdown = 0,
  ext_dm_UserClosed = 1,
};

// The add-in connection interface (_IDTExtensibility2), a dual interface. Every method returns
// an HRESULT; the host reports a failure (or an exception escaping) once and goes on without the
// add-in. `custom` is the custom array (empty from this host).
class IDTExtensibility2 : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{B65AD801-ABAF-11D0-BB8B-00A0C90F2744}";
  virtual com::HRESULT OnConnection(com::IDispatch* application, ext_ConnectMode mode,
                                    com::IDispatch* addInInst,
                                    std::vector<com::Variant>& custom) = 0;
  virtual com::HRESULT OnDisconnection(ext_DisconnectMode mode,
                                       std::vector<com::Variant>& custom) = 0;
  virtual com::HRESULT OnAddInsUpdate(std::vector<com::Variant>& custom) = 0;
  virtual com::HRESULT OnStartupComplete(std::vector<com::Variant>& custom) = 0;
  virtual com::HRESULT OnBeginShutdown(std::vector<com::Variant>& custom) = 0;

 protected:
  ~IDTExtensibility2() = default;
};

// The `application` argument of an Access add-in's OnConnection answers QueryInterface for
// Access's application interface with this; it leads to the host's automation surface
// (Access.h). A host that is not Access answers E_NOINTERFACE.
class IAccessApplication : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{68CCE6C0-6129-101B-AF4E-00AA003F0F07}";
  virtual std::shared_ptr<host::Application> Application() = 0;

 protected:
  ~IAccessApplication() = default;
};

// The `application` argument of a VBA-editor add-in's OnConnection answers QueryInterface for
// the editor's interface with this (Vbe.h).
class IVBE : public com::IDispatch {
 public:
  static constexpr const char* kIid = "{0002E166-0000-0000-C000-000000000046}";
  virtual std::shared_ptr<vbe::VBE> VBE() = 0;

 protected:
  ~IVBE() = default;
};

// The add-in's own COMAddIn object (the `addInInst` argument) answers "Object" (get and put),
// "ProgId", "Guid", "Description" and "Connect" by name, as Office's does.

}  // namespace host
