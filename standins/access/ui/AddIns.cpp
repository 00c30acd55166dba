/*
 * Finds add-ins under two registry key sets and follows each ProgId through HKEY_CLASSES_ROOT to a
 * CLSID and an in-process module. It makes the object through the module's class factory and then
 * drives the IDTExtensibility2 calls. AddInHost keeps everything in one State: the registry, the
 * loaded modules, the AddInList behind Application.COMAddIns, the addInInst objects, and the
 * connected and dropped lists. Construction fills the list, Start connects the add-ins, and
 * Shutdown (also run by the destructor) disconnects them and unloads the modules. Every failure
 * becomes a LoadError, is reported with the add-in's names, and that add-in is skipped while the
 * rest carry on.
 */
#include "standins/access/ui/AddIns.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

#include "addin/host/HostError.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Module.h"

namespace standin {

namespace {

// Casts each byte through unsigned char before std::tolower, so non-ASCII bytes never reach it as
// negative values. Only ProgId comparisons use it: "My.AddIn" and "my.addin" compare equal.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Prints the code as eight upper-case hex digits, so an hr whose unsigned value is 255 gives
// "0x000000FF". That is 10 characters plus the terminator, which fits the 16-byte buffer.
std::string HexCode(com::HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// An add-in key of the registry.
struct Registration {
  // The subkey name exactly as found. Lookups lower-case it and never change the stored case.
  std::string progId;
  // Falls back to progId when the key has no FriendlyName value.
  std::string friendlyName;
  std::string description;
  // A set of bit flags that Start tests against kLoadBehaviorConnected. It is 0 when the value is
  // missing or is not a DWORD.
  std::uint32_t loadBehavior = 0;
  // True when read from the VBA editor's key. This picks the VBE object as host object, gives the
  // add-in its own entry outside COMAddIns, and skips the ribbon query.
  bool vbe = false;
};

// --- the host's automation objects ---

class ApplicationObject final : public com::DispatchImpl<host::IAccessApplication> {
 public:
  // Each member's lambda fetches the app through App() on every call, so a call made after the app
  // is gone throws kObjectInvalid instead of using a dead object.
  explicit ApplicationObject(std::weak_ptr<StandinApplication> app) : app_(std::move(app)) {
    AddMember({.name = "Run",
               .params = {"Procedure"},
               .required = 1,
               .variadic = true,
               .method = [this](const com::DispatchArgs& a) {
                 // The first argument is the procedure name. Any further arguments are copied in
                 // order and passed on, so a call with one argument passes an empty vector.
                 std::vector<com::Variant> rest;
                 for (std::size_t i = 1; i < a.size(); ++i) rest.push_back(a[i]);
                 return App().Run(a.String(0), rest);
               }});
    AddMember({.name = "SysCmd",
               .params = {"Action", "Argument1", "Argument2"},
               .required = 1,
               .method = [this](const com::DispatchArgs& a) {
                 // An omitted optional argument is passed on as an empty Variant.
                 return App().SysCmd(a.Int32(0), a.has(1) ? a[1] : com::Variant(),
                                     a.has(2) ? a[2] : com::Variant());
               }});
    AddMember({.name = "CurrentObjectType", .get = [this](const com::DispatchArgs&) {
                 return com::Variant(App().CurrentObjectType());
               }});
    AddMember({.name = "CurrentObjectName", .get = [this](const com::DispatchArgs&) {
                 return com::Variant(App().CurrentObjectName());
               }});
    AddMember({.name = "Echo",
               .params = {"EchoOn", "StatusBarText"},
               .required = 1,
               .method = [this](const com::DispatchArgs& a) {
                 App().Echo(a.Bool(0), a.has(1) ? a.String(1) : std::string());
                 return com::Variant();
               }});
    AddMember({.name = "Quit",
               .params = {"Option"},
               .required = 0,
               .method = [this](const com::DispatchArgs& a) {
                 // When Option is omitted, the value 1 is cast to AcQuitOption.
                 App().Quit(static_cast<host::AcQuitOption>(a.has(0) ? a.Int32(0) : 1));
                 return com::Variant();
               }});
    AddMember({.name = "COMAddIns",
               .params = {"Index"},
               .required = 1,
               .get = [this](const com::DispatchArgs& a) {
                 // A text index looks the add-in up by name, and anything else is read as a number
                 // through the list's 1-based Item.
                 auto addIns = App().COMAddIns();
                 if (!addIns) throw host::HostError(host::errors::kItemNotFound, "No add-ins.");
                 auto addIn = a[0].isText() ? addIns->Item(a.String(0)) : addIns->Item(a.Int32(0));
                 // Object() is null unless the add-in is connected, so a caller can get an empty
                 // dispatch back for a registered but unloaded add-in.
                 return com::Variant(addIn->Object());
               }});
  }
  std::shared_ptr<host::Application> Application() override { return AppPtr(); }

 private:
  // The object holds the app only weakly, so an add-in that keeps the object does not keep the app
  // alive. Each use locks it again and fails with a host error once it has expired.
  std::shared_ptr<StandinApplication> AppPtr() const {
    auto app = app_.lock();
    if (!app) throw host::HostError(host::errors::kObjectInvalid, "The host has closed.");
    return app;
  }
  StandinApplication& App() const { return *AppPtr(); }
  std::weak_ptr<StandinApplication> app_;
};

class VbeObject final : public com::DispatchImpl<host::IVBE> {
 public:
  // Like ApplicationObject, this object holds the app weakly and resolves it on every call, so
  // Version throws kObjectInvalid after the app is gone.
  explicit VbeObject(std::weak_ptr<StandinApplication> app) : app_(std::move(app)) {
    AddMember({.name = "Version",
               .get = [this](const com::DispatchArgs&) { return com::Variant(VBE()->Version()); }});
  }
  std::shared_ptr<host::vbe::VBE> VBE() override {
    auto app = app_.lock();
    if (!app) throw host::HostError(host::errors::kObjectInvalid, "The host has closed.");
    return app->VBE();
  }

 private:
  std::weak_ptr<StandinApplication> app_;
};

// An add-in of Application.COMAddIns, and its automation object (the `addInInst` argument).
class AddInEntry final : public host::office::COMAddIn {
 public:
  // Holds one registration and the CLSID text read for it. An entry starts out not connected.
  AddInEntry(Registration registration, std::string guid)
      : registration_(std::move(registration)), guid_(std::move(guid)) {}
  std::string ProgId() const override { return registration_.progId; }
  std::string Guid() const override { return guid_; }
  // The description wins when it is not empty. With an empty Description value and FriendlyName
  // "Tools", this returns "Tools".
  std::string Description() const override {
    return registration_.description.empty() ? registration_.friendlyName
                                             : registration_.description;
  }
  bool Connect() const override { return connected_; }
  // Null while not connected. Once connected, an object assigned through addInInst.Object takes
  // precedence over the object the host created.
  com::ComPtr<com::IDispatch> Object() const override {
    if (!connected_) return nullptr;
    return object_ ? object_ : created_;
  }
  void SetObject(com::ComPtr<com::IDispatch> object) override { object_ = std::move(object); }

  // Passing null marks the add-in disconnected and also drops any object it assigned, so a later
  // connection does not return a stale one.
  void Connected(com::ComPtr<com::IDispatch> created) {
    created_ = std::move(created);
    connected_ = created_ != nullptr;
    if (!connected_) object_ = nullptr;
  }
  const Registration& registration() const { return registration_; }

 private:
  Registration registration_;
  std::string guid_;
  bool connected_ = false;
  com::ComPtr<com::IDispatch> created_;
  com::ComPtr<com::IDispatch> object_;
};

// The addInInst handed to OnConnection. Every property reads through the shared entry, so it
// reflects connection changes made later by the host.
class AddInObject final : public com::DispatchImpl<com::IDispatch> {
 public:
  explicit AddInObject(std::shared_ptr<AddInEntry> entry) : entry_(std::move(entry)) {
    AddMember({.name = "Object",
               .get = [this](const com::DispatchArgs&) { return com::Variant(entry_->Object()); },
               .put =
                   [this](const com::DispatchArgs& a) {
                     // The assigned value is taken from the last argument of the property put.
                     entry_->SetObject(a[a.size() - 1].toDispatch());
                     return com::Variant();
                   }});
    AddMember({.name = "ProgId",
               .get = [this](const com::DispatchArgs&) { return com::Variant(entry_->ProgId()); }});
    AddMember({.name = "Guid",
               .get = [this](const com::DispatchArgs&) { return com::Variant(entry_->Guid()); }});
    AddMember({.name = "Description", .get = [this](const com::DispatchArgs&) {
                 return com::Variant(entry_->Description());
               }});
    AddMember({.name = "Connect", .get = [this](const com::DispatchArgs&) {
                 return com::Variant(entry_->Connect());
               }});
  }

 private:
  std::shared_ptr<AddInEntry> entry_;
};

class AddInList final : public host::office::COMAddIns {
 public:
  // Refresh re-reads the registry through the callback that AddInHost's constructor supplies.
  explicit AddInList(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
  int Count() const override { return static_cast<int>(entries.size()); }
  // Indexes are 1-based: with three entries, 1 to 3 are valid, and 0 or 4 throw
  // kInvalidProcedureCall.
  ItemPtr Item(int index) const override {
    if (index < 1 || index > Count()) {
      throw host::HostError(host::office::errors::kInvalidProcedureCall,
                            "Invalid procedure call or argument.");
    }
    return entries[static_cast<std::size_t>(index - 1)];
  }
  using Collection::Item;
  // A linear, case-insensitive search by ProgId that returns null when nothing matches.
  ItemPtr Find(const std::string& progId) const override {
    const std::string wanted = Lower(progId);
    for (const auto& entry : entries) {
      if (Lower(entry->ProgId()) == wanted) return entry;
    }
    return nullptr;
  }
  void Refresh() override { refresh_(); }
  // The downcast holds because Find only returns elements of entries, which are all AddInEntry.
  std::shared_ptr<AddInEntry> Entry(const std::string& progId) const {
    return std::static_pointer_cast<AddInEntry>(Find(progId));
  }
  // State appends to this directly and never removes anything, so the order is the order of first
  // discovery.
  std::vector<std::shared_ptr<AddInEntry>> entries;

 protected:
  // A missing name yields the same error as an index out of range.
  host::HostError MissingItem(const std::string&) const override {
    return host::HostError(host::office::errors::kInvalidProcedureCall,
                           "Invalid procedure call or argument.");
  }

 private:
  std::function<void()> refresh_;
};

// A failure of the add-in itself, with the host's wording of what went wrong.
struct LoadError {
  // Report appends this after its own sentence, so the text should read as the reason.
  std::string message;
};

}  // namespace

// The object only holds the app weakly, so the returned pointer may outlive it.
com::ComPtr<host::IAccessApplication> MakeApplicationObject(
    std::shared_ptr<StandinApplication> app) {
  return com::ComPtr<host::IAccessApplication>(com::MakeObject<ApplicationObject>(app).get());
}

com::ComPtr<host::IVBE> MakeVbeObject(std::shared_ptr<StandinApplication> app) {
  return com::ComPtr<host::IVBE>(com::MakeObject<VbeObject>(app).get());
}

struct AddInHost::State {
  // Shared with the application and VBE objects, which only hold it weakly.
  std::shared_ptr<StandinApplication> app;
  platform::Registry registry;
  std::function<void(const std::string&)> report;
  // Every message Report produced, in order, including those raised during shutdown.
  std::vector<std::string> reports;
  // The modules outlive the objects made from them: declared first, destroyed last.
  std::vector<std::unique_ptr<com::Module>> modules;
  std::shared_ptr<AddInList> list;
  com::ComPtr<host::IAccessApplication> application;
  com::ComPtr<host::IVBE> vbe;
  // Add-ins whose OnConnection succeeded and which have not been dropped, in load order. Shutdown
  // walks this list backwards.
  std::vector<LoadedAddIn> connected;
  // Add-ins that failed in OnAddInsUpdate or OnStartupComplete. They get no shutdown calls.
  std::vector<LoadedAddIn> dropped;
  std::vector<com::ComPtr<com::IDispatch>> addInObjects;  // the addInInst of each
  // Optional. Start calls it right after each add-in connects, before the next one is loaded.
  std::function<void(const LoadedAddIn&)> onConnected;

  std::vector<Registration> ReadRegistrations(bool vbeKeys) const;
  void RefreshList();
  void Report(const Registration& registration, const std::string& reason);
  std::optional<LoadedAddIn> Load(const Registration& registration);
  com::ComPtr<host::IDTExtensibility2> Create(const Registration& registration, std::string& guid);
};

// Reads CurrentUser before LocalMachine and skips a ProgId already found under either case. So if
// the same add-in exists in both hives, only the current user's settings are kept.
std::vector<Registration> AddInHost::State::ReadRegistrations(bool vbeKeys) const {
  std::vector<Registration> found;
  for (const auto hive : {platform::Hive::CurrentUser, platform::Hive::LocalMachine}) {
    // A hive that lacks the key simply contributes nothing.
    const auto key = registry.OpenKey(hive, vbeKeys ? host::kVbeAddInsKey : host::kAccessAddInsKey);
    if (!key) continue;
    for (const auto& progId : key->SubkeyNames()) {
      const bool known = std::any_of(found.begin(), found.end(), [&](const Registration& r) {
        return Lower(r.progId) == Lower(progId);
      });
      if (known) continue;  // the current user's key wins
      const auto addIn = registry.OpenKey(hive, key->path() + "\\" + progId);
      if (!addIn) continue;
      // FriendlyName defaults to the ProgId, Description to empty, and LoadBehavior starts at 0
      // until it is read below.
      Registration registration{progId, addIn->ReadString("FriendlyName").value_or(progId),
                                addIn->ReadString("Description").value_or(""), 0, vbeKeys};
      try {
        // A missing LoadBehavior gives 0, so that add-in is listed but never loaded at start.
        registration.loadBehavior = addIn->ReadDword("LoadBehavior").value_or(0);
      } catch (const platform::RegistryError&) {
        registration.loadBehavior = 0;  // a text where a number belongs: not loaded
      }
      found.push_back(std::move(registration));
    }
  }
  return found;
}

// Only the Access key is read, so VBA editor add-ins never appear in COMAddIns. Entries already
// present are kept untouched, which preserves their connection state across Refresh.
void AddInHost::State::RefreshList() {
  for (auto& registration : ReadRegistrations(false)) {
    if (list->Entry(registration.progId)) continue;
    std::string guid;
    if (auto clsid =
            registry.OpenKey(platform::Hive::ClassesRoot, registration.progId + "\\CLSID")) {
      // The key's default value is the CLSID text, or empty when the key or the value is missing.
      guid = clsid->ReadString("").value_or("");
    }
    list->entries.push_back(std::make_shared<AddInEntry>(std::move(registration), guid));
  }
}

// With FriendlyName "Tools", ProgId "T.Connect" and reason "X.", the message reads "The add-in
// 'Tools' (T.Connect) could not be loaded and was left out. X."
void AddInHost::State::Report(const Registration& registration, const std::string& reason) {
  const std::string message = "The add-in '" + registration.friendlyName + "' (" +
                              registration.progId + ") could not be loaded and was left out. " +
                              reason;
  reports.push_back(message);
  if (report) report(message);
}

// Each step throws a LoadError with its own wording: an unparsable CLSID, no InprocServer32 path,
// a missing file, a module that fails to load, no class factory, or a failing CreateInstance. guid
// is filled before any check, for the caller.
com::ComPtr<host::IDTExtensibility2> AddInHost::State::Create(const Registration& registration,
                                                              std::string& guid) {
  const auto clsidKey =
      registry.OpenKey(platform::Hive::ClassesRoot, registration.progId + "\\CLSID");
  guid = clsidKey ? clsidKey->ReadString("").value_or("") : "";
  const auto clsid = com::Guid::TryParse(guid);
  if (!clsid) throw LoadError{"The class '" + registration.progId + "' is not registered."};
  const auto server =
      registry.OpenKey(platform::Hive::ClassesRoot, "CLSID\\" + guid + "\\InprocServer32");
  const std::string path = server ? server->ReadString("").value_or("") : "";
  if (path.empty()) throw LoadError{"The class " + guid + " has no module registered."};
  // Checking existence first gives a missing file its own message rather than whatever the module
  // loader would report.
  if (!std::filesystem::exists(path)) throw LoadError{"The module '" + path + "' is missing."};
  try {
    // The module stays in modules even if a later step fails. It is unloaded only when Shutdown
    // clears the list, after the objects are released.
    modules.push_back(std::make_unique<com::Module>(path));
  } catch (const com::ComError& error) {
    throw LoadError{error.what()};
  }
  com::ComPtr<com::IClassFactory> factory;
  com::HRESULT hr =
      modules.back()->GetClassObject(*clsid, com::IidOf<com::IClassFactory>(), factory.put());
  if (com::Failed(hr) || !factory) {
    throw LoadError{"The module '" + path + "' has no class factory for " + guid + " (" +
                    HexCode(hr) + ")."};
  }
  com::ComPtr<host::IDTExtensibility2> object;
  // No outer object is passed, and the instance is asked for IDTExtensibility2 directly.
  hr = factory->CreateInstance(nullptr, com::IidOf<host::IDTExtensibility2>(), object.put());
  if (com::Failed(hr) || !object) {
    throw LoadError{"The class factory of " + guid + " failed (" + HexCode(hr) + ")."};
  }
  return object;
}

namespace {

// Calls one connection method; an HRESULT failure or an exception becomes a LoadError.
template <class Call>
void Connect(const char* method, Call call) {
  // hr starts as S_OK, so a call that throws is reported through the catch clauses and never as an
  // HRESULT.
  com::HRESULT hr = com::S_OK;
  try {
    hr = call();
  } catch (const std::exception& error) {
    throw LoadError{std::string(method) + " raised an error: " + error.what()};
  } catch (...) {
    throw LoadError{std::string(method) + " raised an error."};
  }
  if (com::Failed(hr)) throw LoadError{std::string(method) + " failed (" + HexCode(hr) + ")."};
}

}  // namespace

// Returns nothing after reporting any LoadError, so Start just moves on to the next registration.
std::optional<LoadedAddIn> AddInHost::State::Load(const Registration& registration) {
  try {
    std::string guid;
    auto object = Create(registration, guid);
    // VBA editor add-ins get an entry of their own. Access add-ins reuse their COMAddIns entry so
    // that the list shows the connection. A new entry is made if the ProgId was not in the list.
    auto entry = registration.vbe ? std::make_shared<AddInEntry>(registration, guid)
                                  : list->Entry(registration.progId);
    if (!entry) entry = std::make_shared<AddInEntry>(registration, guid);
    auto addInInst = com::ComPtr<com::IDispatch>(com::MakeObject<AddInObject>(entry).get());
    // Access add-ins receive the application object and editor add-ins receive the VBE object.
    com::IDispatch* hostObject = registration.vbe ? static_cast<com::IDispatch*>(vbe.get())
                                                  : static_cast<com::IDispatch*>(application.get());
    std::vector<com::Variant> custom;
    Connect("OnConnection", [&] {
      return object->OnConnection(hostObject, host::ext_cm_Startup, addInInst.get(), custom);
    });
    // The entry is marked connected only after OnConnection succeeded, so a failing add-in stays
    // unconnected in COMAddIns.
    entry->Connected(object.As<com::IDispatch>());
    // Keeps the addInInst alive until Shutdown, however long the add-in holds it.
    addInObjects.push_back(addInInst);
    return LoadedAddIn{
        registration.progId, registration.friendlyName, registration.vbe, object,
        registration.vbe ? nullptr : object.As<host::office::IRibbonExtensibility>()};
  } catch (const LoadError& error) {
    Report(registration, error.message);
  }
  return std::nullopt;
}

// The list's refresh lambda captures the raw State pointer, which stays valid because State owns
// the list. The final RefreshList fills COMAddIns before Start is called.
AddInHost::AddInHost(std::shared_ptr<StandinApplication> app, platform::Registry registry,
                     std::function<void(const std::string&)> report)
    : state_(std::make_unique<State>()) {
  state_->app = std::move(app);
  state_->registry = std::move(registry);
  state_->report = std::move(report);
  state_->list = std::make_shared<AddInList>([state = state_.get()] { state->RefreshList(); });
  state_->application = MakeApplicationObject(state_->app);
  state_->vbe = MakeVbeObject(state_->app);
  state_->RefreshList();
}

// After one Shutdown the connected list is empty, so running Shutdown again from here calls no
// add-in.
AddInHost::~AddInHost() {
  try {
    Shutdown();
  } catch (...) {
    // Shutdown reports its own failures; nothing may escape a destructor
  }
}

// Access registrations come first, then the editor's. Each one with the connected bit in
// LoadBehavior is loaded and passed to the handler before the next one loads.
void AddInHost::Start() {
  auto& s = *state_;
  std::vector<Registration> all = s.ReadRegistrations(false);
  for (auto& registration : s.ReadRegistrations(true)) all.push_back(std::move(registration));
  for (const auto& registration : all) {
    // A LoadBehavior of 0, the default for a missing or bad value, never loads.
    if ((registration.loadBehavior & host::kLoadBehaviorConnected) == 0) continue;
    if (auto loaded = s.Load(registration)) {
      s.connected.push_back(std::move(*loaded));
      if (s.onConnected) s.onConnected(s.connected.back());
    }
  }
  // Every connected add-in gets OnAddInsUpdate before any of them gets OnStartupComplete.
  for (const char* step : {"OnAddInsUpdate", "OnStartupComplete"}) {
    // i advances only on success, because erasing the failed add-in shifts the next one into slot
    // i.
    for (std::size_t i = 0; i < s.connected.size();) {
      auto& addIn = s.connected[i];
      try {
        std::vector<com::Variant> custom;
        Connect(step, [&] {
          return std::string_view(step) == "OnAddInsUpdate"
                     ? addIn.object->OnAddInsUpdate(custom)
                     : addIn.object->OnStartupComplete(custom);
        });
        ++i;
      } catch (const LoadError& error) {
        // The failing add-in is reported and its list entry is marked disconnected. It then moves
        // to dropped, so the next step and Shutdown skip it.
        s.Report({addIn.progId, addIn.friendlyName, "", 0, addIn.vbe}, error.message);
        if (auto entry = s.list->Entry(addIn.progId)) entry->Connected(nullptr);
        s.dropped.push_back(addIn);
        s.connected.erase(s.connected.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
}

// Two passes over the connected add-ins, newest first: OnBeginShutdown for all, then
// OnDisconnection for all. A failure is only reported and does not stop the others. The objects
// are released before modules.clear() unloads their code.
void AddInHost::Shutdown() {
  auto& s = *state_;
  std::vector<com::Variant> custom;
  for (auto it = s.connected.rbegin(); it != s.connected.rend(); ++it) {
    try {
      Connect("OnBeginShutdown", [&] { return it->object->OnBeginShutdown(custom); });
    } catch (const LoadError& error) {
      s.Report({it->progId, it->friendlyName, "", 0, it->vbe}, error.message);
    }
  }
  for (auto it = s.connected.rbegin(); it != s.connected.rend(); ++it) {
    try {
      Connect("OnDisconnection",
              [&] { return it->object->OnDisconnection(host::ext_dm_HostShutdown, custom); });
    } catch (const LoadError& error) {
      s.Report({it->progId, it->friendlyName, "", 0, it->vbe}, error.message);
    }
  }
  // Clears each entry's objects, so COMAddIns shows every add-in as disconnected.
  for (const auto& entry : s.list->entries) entry->Connected(nullptr);
  s.connected.clear();
  s.dropped.clear();
  s.addInObjects.clear();
  s.modules.clear();
}

void AddInHost::SetConnectedHandler(std::function<void(const LoadedAddIn&)> handler) {
  state_->onConnected = std::move(handler);
}

// Returns a copy, so a later Start or Shutdown does not change the caller's vector.
std::vector<LoadedAddIn> AddInHost::Connected() const {
  return state_->connected;
}

std::vector<LoadedAddIn> AddInHost::Dropped() const {
  return state_->dropped;
}

std::shared_ptr<host::office::COMAddIns> AddInHost::COMAddIns() const {
  return state_->list;
}

std::vector<std::string> AddInHost::Reports() const {
  return state_->reports;
}

com::ComPtr<com::IDispatch> AddInHost::ApplicationObject() const {
  return com::ComPtr<com::IDispatch>(state_->application.get());
}

}  // namespace standin
