// An add-in module of our own for the tests of the Access stand-in: it is loaded as the real
// add-in is (registry, class factory, connection methods), builds temporary controls, listens to
// the update and click events, offers a ribbon and records every call it receives, which tests
// read through its automation object (Application.COMAddIns("StandinTest.AddIn").Object).
//
// Classes: StandinTest.AddIn (works), StandinTest.VbeAddIn (the VBA editor's add-in), and three
// faulty ones whose factory fails, whose OnConnection raises, whose OnStartupComplete fails.
// STANDIN_TEST_RIBBON_XML names a file whose text the ribbon interface returns instead of its own.
#include <dlfcn.h>

#include <QImage>

#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/AddIn.h"
#include "addin/host/Picture.h"
#include "addin/host/Ribbon.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/registry/Registry.h"

namespace {

namespace office = host::office;

const com::CLSID kAddInClsid = com::Guid::Parse("{6E1B5C10-0001-4A3B-9C7D-1E2F3A4B5C01}");
const com::CLSID kFactoryFailsClsid = com::Guid::Parse("{6E1B5C10-0002-4A3B-9C7D-1E2F3A4B5C01}");
const com::CLSID kConnectRaisesClsid = com::Guid::Parse("{6E1B5C10-0003-4A3B-9C7D-1E2F3A4B5C01}");
const com::CLSID kStartupFailsClsid = com::Guid::Parse("{6E1B5C10-0004-4A3B-9C7D-1E2F3A4B5C01}");
const com::CLSID kVbeAddInClsid = com::Guid::Parse("{6E1B5C10-0005-4A3B-9C7D-1E2F3A4B5C01}");

// A single module-wide lock, built on first use; every object and class factory holds a reference
// to it, and DllCanUnloadNow reads it.
com::ModuleLock& Lock() {
  static com::ModuleLock lock;
  return lock;
}

// A sink for one event interface whose member 1 runs `handler` with the event's arguments.
class Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  using Handler = std::function<void(const com::DispatchArgs&)>;
  // Answers as a dispatch for the event interface's IID, so the connection point accepts it for
  // that interface.
  Sink(const char* eventIid, Handler handler) {
    AnswerAsDispatch(com::Guid::Parse(eventIid));
    // Variadic with no required arguments, so the event is accepted whatever number of arguments
    // the source passes.
    AddMember({.name = "Event",
               .dispid = 1,
               .required = 0,
               .variadic = true,
               .method = [handler](const com::DispatchArgs& args) {
                 handler(args);
                 return com::Variant();
               }});
  }

 private:
  // Keeps the module from unloading while this sink is alive.
  com::ModuleReference module_{Lock()};
};

// Advises `sink` on the event source; gives the point and the cookie for Unadvise.
std::pair<com::ComPtr<com::IConnectionPoint>, std::uint32_t> Advise(
    const com::ComPtr<com::IConnectionPointContainer>& source, const char* iid,
    const com::ComPtr<Sink>& sink) {
  // Throws when the source has no point for the IID or when Advise fails; callers let the error
  // propagate.
  com::IConnectionPoint* found = nullptr;
  if (com::Failed(source->FindConnectionPoint(com::Guid::Parse(iid), &found)) || !found) {
    throw std::runtime_error(std::string("no connection point for ") + iid);
  }
  // Takes over the reference that FindConnectionPoint handed out through found.
  auto point = com::ComPtr<com::IConnectionPoint>::Attach(found);
  std::uint32_t cookie = 0;
  if (com::Failed(point->Advise(sink.get(), &cookie))) throw std::runtime_error("Advise failed");
  return {point, cookie};
}

// Gives "?" when the first argument is missing or is not a ribbon control, so the callbacks below
// work with any argument.
std::string ControlId(const com::DispatchArgs& args) {
  auto dispatch = args.Dispatch(0);
  auto control =
      dispatch ? dispatch.As<office::IRibbonControl>() : com::ComPtr<office::IRibbonControl>();
  return control ? control->Id() : std::string("?");
}

// Reads the whole file as bytes; a file that cannot be read gives an empty string.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What an add-in of each kind does; the faulty ones fail at one step.
enum class Behaviour { Works, ConnectRaises, StartupFails, Vbe };

class TestAddIn final
    : public com::DispatchImpl<host::IDTExtensibility2, office::IRibbonExtensibility> {
 public:
  // Every member is exposed by name through automation: some are ribbon callbacks named in
  // RibbonXml, and the others let tests read and steer the add-in.
  explicit TestAddIn(Behaviour behaviour) : behaviour_(behaviour) {
    // Returns every recorded call in order, each ending in a newline, e.g. "OnConnection
    // 0\nOnStartupComplete\n".
    Member("Calls", [this](const com::DispatchArgs&) {
      std::string text;
      for (const auto& call : calls_) text += call + "\n";
      return com::Variant(text);
    });
    Member("UpdateCount", [this](const com::DispatchArgs&) { return com::Variant(updates_); });
    // Keeps the ribbon for Invalidate later and records whether the host passed one.
    Member("OnRibbonLoad", [this](const com::DispatchArgs& a) {
      ribbon_ = a.Dispatch(0).As<office::IRibbonUI>();
      calls_.push_back(ribbon_ ? "OnRibbonLoad" : "OnRibbonLoad without a ribbon");
      return com::Variant();
    });
    // Counts calls for each control id; without a SetLabel for that id, control TestButtonHello is
    // labelled "Label TestButtonHello".
    Member("GetLabel", [this](const com::DispatchArgs& a) {
      const std::string id = ControlId(a);
      ++labelCalls_[id];
      auto it = labels_.find(id);
      return com::Variant(it == labels_.end() ? "Label " + id : it->second);
    });
    // A control is enabled unless SetEnabled(id, false) put its id in disabled_.
    Member("GetEnabled", [this](const com::DispatchArgs& a) {
      return com::Variant(disabled_.count(ControlId(a)) == 0);
    });
    Member("GetVisible", [](const com::DispatchArgs&) { return com::Variant(true); });
    // A callback that always throws, for tests of how the host handles a failing callback.
    Member("GetRaises", [](const com::DispatchArgs&) -> com::Variant {
      throw std::runtime_error("the callback failed on purpose");
    });
    Member("OnAction", [this](const com::DispatchArgs& a) {
      calls_.push_back("OnAction " + ControlId(a));
      return com::Variant();
    });
    // Records the image name it was asked for and always answers with a 16×16 red picture,
    // whatever the name.
    Member("LoadImage", [this](const com::DispatchArgs& a) {
      calls_.push_back("LoadImage " + a.String(0));
      QImage image(16, 16, QImage::Format_ARGB32);
      image.fill(Qt::red);
      return com::Variant(com::ComPtr<com::IDispatch>(host::MakePicture(image).get()));
    });
    // Reading an id that was never asked for adds it to labelCalls_ with a count of 0.
    Member("LabelCalls",
           [this](const com::DispatchArgs& a) { return com::Variant(labelCalls_[a.String(0)]); });
    Member("SetLabel", [this](const com::DispatchArgs& a) {
      labels_[a.String(0)] = a.String(1);
      return com::Variant();
    });
    Member("SetEnabled", [this](const com::DispatchArgs& a) {
      if (a.Bool(1)) {
        disabled_.erase(a.String(0));
      } else {
        disabled_.insert({a.String(0), true});
      }
      return com::Variant();
    });
    // Called with an id it invalidates that one control, otherwise the whole ribbon; it returns
    // the host's HRESULT, and it throws before OnRibbonLoad has supplied a ribbon.
    Member("Invalidate", [this](const com::DispatchArgs& a) {
      if (!ribbon_) throw std::runtime_error("no ribbon");
      const com::HRESULT hr =
          a.has(0) ? ribbon_->InvalidateControl(a.String(0)) : ribbon_->Invalidate();
      return com::Variant(hr);
    });
  }

  com::HRESULT OnConnection(com::IDispatch* application, host::ext_ConnectMode mode,
                            com::IDispatch* addInInst, std::vector<com::Variant>&) override {
    // The call is recorded before any failure, so even ConnectRaises leaves "OnConnection <mode>"
    // in the log.
    calls_.push_back("OnConnection " + std::to_string(mode));
    if (behaviour_ == Behaviour::ConnectRaises) throw std::runtime_error("cannot connect");
    addInInst_ = com::ComPtr<com::IDispatch>(addInInst);
    // The editor's add-in needs the IVBE interface and builds its controls only in
    // OnStartupComplete; any other add-in needs the Access application and builds its controls at
    // once.
    if (behaviour_ == Behaviour::Vbe) {
      com::ComPtr<host::IVBE> vbe;
      application->QueryInterface(com::IidOf<host::IVBE>(), vbe.put());
      if (!vbe) return com::E_NOINTERFACE;
      vbe_ = vbe->VBE();
      return com::S_OK;
    }
    com::ComPtr<host::IAccessApplication> access;
    application->QueryInterface(com::IidOf<host::IAccessApplication>(), access.put());
    if (!access) return com::E_NOINTERFACE;
    app_ = access->Application();
    // The host's version number chooses both the command bars that are built and the ribbon XML.
    version_ = std::stoi(app_->SysCmd(host::acSysCmdAccessVer).toString());
    BuildControls();
    return com::S_OK;
  }
  com::HRESULT OnDisconnection(host::ext_DisconnectMode mode, std::vector<com::Variant>&) override {
    calls_.push_back("OnDisconnection " + std::to_string(mode));
    // Stops the command-bar update events before anything is released, so OnUpdate cannot run on
    // objects that are already gone.
    if (updatePoint_.first) updatePoint_.first->Unadvise(updatePoint_.second);
    updatePoint_ = {};
    // Writes the log while calls_ still holds this disconnection.
    Record();
    // Like every well-behaved add-in, let go of the host's objects: they hold this add-in too.
    context_.reset();
    sinks_.clear();
    updateSink_ = nullptr;
    ribbon_ = nullptr;
    addInInst_ = nullptr;
    vbe_.reset();
    app_.reset();
    return com::S_OK;
  }
  com::HRESULT OnAddInsUpdate(std::vector<com::Variant>&) override {
    calls_.push_back("OnAddInsUpdate");
    return com::S_OK;
  }
  com::HRESULT OnStartupComplete(std::vector<com::Variant>&) override {
    calls_.push_back("OnStartupComplete");
    // The failure comes after the call was recorded.
    if (behaviour_ == Behaviour::StartupFails) return com::E_FAIL;
    // Only an editor add-in that got a VBE in OnConnection builds its controls.
    if (behaviour_ == Behaviour::Vbe && vbe_) BuildEditorControls();
    return com::S_OK;
  }
  com::HRESULT OnBeginShutdown(std::vector<com::Variant>&) override {
    calls_.push_back("OnBeginShutdown");
    return com::S_OK;
  }
  com::HRESULT GetCustomUI(const std::string& ribbonId, std::string* xml) override {
    calls_.push_back("GetCustomUI " + ribbonId);
    if (!xml) return com::E_POINTER;
    // A file named by STANDIN_TEST_RIBBON_XML replaces the built-in XML, so tests can feed the
    // host any markup.
    if (const char* file = std::getenv("STANDIN_TEST_RIBBON_XML")) {
      *xml = ReadFile(file);
      return com::S_OK;
    }
    *xml = RibbonXml();
    return com::S_OK;
  }

 protected:
  // IDTExtensibility2 is answered here with a cast to that base; every other IID goes to
  // DispatchImpl.
  void* QueryExtra(const com::IID& iid) override {
    if (iid == com::IidOf<host::IDTExtensibility2>()) {
      return static_cast<host::IDTExtensibility2*>(this);
    }
    return DispatchImpl::QueryExtra(iid);
  }

 private:
  template <class F>
  void Member(const char* name, F handler) {
    // No required arguments and variadic, so the host may call any member with any number of
    // arguments.
    AddMember({.name = name, .required = 0, .variadic = true, .method = handler});
  }

  // Leaves the calls in the file named by STANDIN_TEST_ADDIN_LOG, for tests of the program.
  void Record() const {
    // Without the variable nothing is written; with it, each call is appended, so several sessions
    // pile up in one file.
    const char* path = std::getenv("STANDIN_TEST_ADDIN_LOG");
    if (!path) return;
    std::ofstream out(path, std::ios::app);
    for (const auto& call : calls_) out << call << "\n";
  }

  // No command bars means no controls and no update sink; OnUpdate then never runs.
  void BuildControls() {
    auto bars = app_->CommandBars();
    if (!bars) return;
    // Below version 12 a popup holding a Hello button goes into the Tools menu, found under either
    // caption, and a button goes on the Database toolbar; every version gets the context entry.
    if (version_ < 12) {
      auto menuBar = bars->Item("Menu Bar");
      auto tools = menuBar->Controls()->Find("E&xtras");
      if (!tools) tools = menuBar->Controls()->Find("&Tools");
      auto toolsPopup = std::dynamic_pointer_cast<office::CommandBarPopup>(tools);
      if (toolsPopup) {
        office::ControlOptions popupOptions;
        popupOptions.type = office::msoControlPopup;
        popupOptions.temporary = true;
        auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(
            toolsPopup->Controls()->Add(popupOptions));
        popup->SetCaption("Test Add-in");
        popup->SetBeginGroup(true);
        AddButton(*popup->Controls(), "Say &Hello", "TestAddIn.Hello", 59);
      }
      AddButton(*bars->Item("Database")->Controls(), "Test Toolbar Button", "TestAddIn.Toolbar",
                60);
    }
    const char* tableMenu = version_ < 12 ? "Database Table/Query" : "Navigation Pane List Pop-up";
    // The context entry is kept in context_ for OnUpdate to show, hide, enable or disable.
    context_ = AddButton(*bars->Item(tableMenu)->Controls(), "Test &Entry", "TestAddIn.Context", 0);
    context_->SetBeginGroup(true);
    // Each command-bar update event calls OnUpdate; the point and cookie are kept for Unadvise in
    // OnDisconnection.
    updateSink_ = com::MakeObject<Sink>(office::kCommandBarsEventsIid,
                                        [this](const com::DispatchArgs&) { OnUpdate(); });
    updatePoint_ = Advise(bars->Events(), office::kCommandBarsEventsIid, updateSink_);
  }

  void BuildEditorControls() {
    auto bars = vbe_->CommandBars();
    if (!bars) return;
    auto project = bars->Find("Project Window");
    if (!project) return;
    AddButton(*project->Controls(), "Test E&xport", "TestAddIn.Editor", 0);
    // The editor's update sink only counts updates, since it has no context entry to adjust.
    updateSink_ = com::MakeObject<Sink>(office::kCommandBarsEventsIid,
                                        [this](const com::DispatchArgs&) { ++updates_; });
    updatePoint_ = Advise(bars->Events(), office::kCommandBarsEventsIid, updateSink_);
  }

  // Every button is temporary, and a faceId of 0 means it gets a dark green 16×16 picture instead
  // of a built-in face.
  std::shared_ptr<office::CommandBarButton> AddButton(office::CommandBarControls& controls,
                                                      const std::string& caption,
                                                      const std::string& tag, int faceId) {
    office::ControlOptions options;
    options.temporary = true;
    auto button = std::dynamic_pointer_cast<office::CommandBarButton>(controls.Add(options));
    button->SetCaption(caption);
    button->SetTag(tag);
    button->SetStyle(office::msoButtonIconAndCaption);
    if (faceId != 0) {
      button->SetFaceId(faceId);
    } else {
      QImage face(16, 16, QImage::Format_ARGB32);
      face.fill(Qt::darkGreen);
      button->SetPicture(face);
    }
    // A click records "Click <caption> by <caption of the control passed>", e.g. "Click Test
    // &Entry by Test &Entry", or "?" for the passed control when none is given.
    auto sink = com::MakeObject<Sink>(
        office::kCommandBarButtonEventsIid, [this, caption](const com::DispatchArgs& args) {
          auto ctrl = args.Dispatch(0);
          const std::string clicked =
              ctrl ? com::GetProperty(*ctrl, "Caption").toString() : std::string("?");
          calls_.push_back("Click " + caption + " by " + clicked);
        });
    Advise(button->Events(), office::kCommandBarButtonEventsIid, sink);
    // The sink is stored so it lives as long as the add-in; the cookie from Advise is not kept.
    sinks_.push_back(sink);
    return button;
  }

  // The update pass: the context entry shows while an object is selected and is enabled for
  // tables only.
  void OnUpdate() {
    // Counted before the check, so updates are tallied even without a context entry.
    ++updates_;
    if (!context_) return;
    // acDefault hides the entry; acTable shows and enables it; any other type shows it disabled.
    const int type = app_->CurrentObjectType();
    context_->SetVisible(type != host::acDefault);
    context_->SetEnabled(type == host::acTable);
  }

  // Callback names in the XML must match members added in the constructor; image="testface", for
  // example, reaches LoadImage and is recorded as "LoadImage testface".
  std::string RibbonXml() const {
    // Version 14 and above gets the namespace named 2009 and a backstage tab; lower versions get
    // the officeMenu button instead.
    const bool v2009 = version_ >= 14;
    std::string xml =
        std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<customUI xmlns=\"") +
        (v2009 ? office::kCustomUiNamespace2009 : office::kCustomUiNamespace2006) +
        "\" onLoad=\"OnRibbonLoad\" loadImage=\"LoadImage\">\n"
        "<ribbon startFromScratch=\"false\">\n";
    if (!v2009) {
      xml +=
          "<officeMenu><button id=\"TestMenuButton\" getLabel=\"GetLabel\" "
          "imageMso=\"FileOpen\" onAction=\"OnAction\"/></officeMenu>\n";
    }
    xml +=
        "<tabs>\n"
        "<tab id=\"TabTest\" label=\"Test Add-in\" getVisible=\"GetVisible\">\n"
        "<group id=\"GroupTest\" getLabel=\"GetLabel\">\n"
        "<button id=\"TestButtonHello\" size=\"large\" getLabel=\"GetLabel\" "
        "getEnabled=\"GetEnabled\" getSupertip=\"GetLabel\" imageMso=\"ImportTextFile\" "
        "onAction=\"OnAction\"/>\n"
        "<button id=\"TestButtonImage\" label=\"Own picture\" image=\"testface\" "
        "onAction=\"OnAction\"/>\n"
        "<separator id=\"TestSeparator\"/>\n"
        "<menu id=\"TestMenu\" label=\"More\" itemSize=\"large\">\n"
        "<button id=\"TestMenuItem\" getLabel=\"GetLabel\" getDescription=\"GetLabel\" "
        "imageMso=\"PropertySheet\" onAction=\"OnAction\"/>\n"
        "<menuSeparator id=\"TestMenuSeparator\" title=\"Group\"/>\n"
        "<button id=\"TestMenuDisabled\" label=\"Disabled\" getEnabled=\"GetEnabled\" "
        "onAction=\"OnAction\"/>\n"
        "</menu>\n"
        "</group>\n"
        "</tab>\n"
        "<tab idMso=\"TabDatabaseTools\">\n"
        "<group id=\"GroupTestTools\" label=\"Test tools\" "
        "insertBeforeMso=\"GroupDatabaseTools\">\n"
        "<button id=\"TestToolsButton\" label=\"Tools button\" imageMso=\"PropertySheet\" "
        "onAction=\"OnAction\"/>\n"
        "</group>\n"
        "</tab>\n"
        "</tabs>\n"
        "</ribbon>\n";
    if (v2009) {
      xml +=
          "<backstage>\n"
          "<tab id=\"TestBackstage\" label=\"Test Add-in\" "
          "insertBeforeMso=\"ApplicationOptionsDialog\">\n"
          "<firstColumn>\n"
          "<group id=\"TestBackGroup\" getLabel=\"GetLabel\">\n"
          "<topItems>\n"
          "<layoutContainer id=\"TestLayout\" layoutChildren=\"horizontal\">\n"
          "<button id=\"TestBackButton\" style=\"large\" getLabel=\"GetLabel\" "
          "imageMso=\"AccessFormWizard\" onAction=\"OnAction\"/>\n"
          "<labelControl id=\"TestBackLabel\" getLabel=\"GetLabel\"/>\n"
          "</layoutContainer>\n"
          "</topItems>\n"
          "</group>\n"
          "</firstColumn>\n"
          "</tab>\n"
          "</backstage>\n";
    }
    xml += "</customUI>\n";
    return xml;
  }

  // Holds the module lock for as long as this add-in object lives.
  com::ModuleReference module_{Lock()};
  Behaviour behaviour_;
  // Every callback received, in order; read through Calls and written out by Record.
  std::vector<std::string> calls_;
  std::shared_ptr<host::Application> app_;
  std::shared_ptr<host::vbe::VBE> vbe_;
  // Stays 0 until OnConnection reads it from the Access application; the editor's add-in never
  // sets it.
  int version_ = 0;
  com::ComPtr<com::IDispatch> addInInst_;
  com::ComPtr<office::IRibbonUI> ribbon_;
  com::ComPtr<Sink> updateSink_;
  // The connection point and cookie of the update sink; empty when nothing is advised.
  std::pair<com::ComPtr<com::IConnectionPoint>, std::uint32_t> updatePoint_;
  std::vector<com::ComPtr<Sink>> sinks_;
  std::shared_ptr<office::CommandBarButton> context_;
  int updates_ = 0;
  // Calls to GetLabel counted per control id.
  std::map<std::string, int> labelCalls_;
  std::map<std::string, std::string> labels_;
  // Used as a set of disabled control ids; the bool value is never read.
  std::map<std::string, bool> disabled_;
};

// Finds the shared object holding Lock, i.e. this module, so its absolute path can be registered
// as InprocServer32; gives an empty path when dladdr names no file.
std::filesystem::path ThisModule() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Lock), &info);
  return info.dli_fname ? std::filesystem::absolute(info.dli_fname) : std::filesystem::path();
}

struct ClassInfo {
  const com::CLSID* clsid;
  const char* progId;
  const char* addInKey;  // nullptr: no add-in key is written (the faulty classes)
};

// Only the first two entries have an add-in key, so the three faulty classes get only their ProgID
// and CLSID keys.
const std::array kClasses{
    ClassInfo{&kAddInClsid, "StandinTest.AddIn", host::kAccessAddInsKey},
    ClassInfo{&kVbeAddInClsid, "StandinTest.VbeAddIn", host::kVbeAddInsKey},
    ClassInfo{&kFactoryFailsClsid, "StandinTest.FactoryFails", nullptr},
    ClassInfo{&kConnectRaisesClsid, "StandinTest.ConnectRaises", nullptr},
    ClassInfo{&kStartupFailsClsid, "StandinTest.StartupFails", nullptr},
};

}  // namespace

// C linkage and default visibility keep these entry points unmangled and exported, so the loader
// can find them by name.
#define TEST_ADDIN_EXPORT extern "C" __attribute__((visibility("default")))

TEST_ADDIN_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                                 void** out) {
  // For one behaviour, builds a maker of class factories whose objects are TestAddIns with that
  // behaviour.
  auto make = [](Behaviour behaviour) {
    return [behaviour] {
      return com::MakeClassFactory(Lock(),
                                   [behaviour] { return com::MakeObject<TestAddIn>(behaviour); });
    };
  };
  // The table is rebuilt on each call, and GetClassObject picks the entry whose CLSID matches.
  const std::array classes{
      com::ClassEntry{kAddInClsid, make(Behaviour::Works)},
      com::ClassEntry{kVbeAddInClsid, make(Behaviour::Vbe)},
      com::ClassEntry{kConnectRaisesClsid, make(Behaviour::ConnectRaises)},
      com::ClassEntry{kStartupFailsClsid, make(Behaviour::StartupFails)},
      com::ClassEntry{kFactoryFailsClsid,
                      [] {
                        // This factory exists, but creating an object through it throws
                        // E_OUTOFMEMORY.
                        return com::MakeClassFactory(Lock(), []() -> com::ComPtr<TestAddIn> {
                          throw com::ComError(com::E_OUTOFMEMORY, "no memory for the add-in");
                        });
                      }},
  };
  return com::GetClassObject(classes, clsid, iid, out);
}

// Registers every class under HKEY_CLASSES_ROOT and the two working add-ins for the current
// user (LoadBehavior 3).
TEST_ADDIN_EXPORT com::HRESULT DllRegisterServer() {
  // Writes the ProgID → CLSID mapping and the CLSID → module path for each class, then the add-in
  // key with LoadBehavior 3 for the two classes that have one; any exception gives E_ACCESSDENIED,
  // and keys written before it stay.
  try {
    platform::Registry registry;
    const std::string module = ThisModule().string();
    for (const auto& c : kClasses) {
      const std::string clsid = c.clsid->ToString();
      registry.CreateKey(platform::Hive::ClassesRoot, std::string(c.progId) + "\\CLSID")
          ->WriteString("", clsid);
      registry.CreateKey(platform::Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32")
          ->WriteString("", module);
      if (!c.addInKey) continue;
      auto key = registry.CreateKey(platform::Hive::CurrentUser,
                                    std::string(c.addInKey) + "\\" + c.progId);
      key->WriteString("FriendlyName", std::string("Test add-in ") + c.progId);
      key->WriteString("Description", "An add-in for the stand-in's tests");
      key->WriteDword("LoadBehavior", 3);
      key->WriteDword("CommandLineSafe", 0);
    }
    return com::S_OK;
  } catch (const std::exception&) {
    return com::E_ACCESSDENIED;
  }
}

TEST_ADDIN_EXPORT com::HRESULT DllUnregisterServer() {
  // Deletes the same three keys that DllRegisterServer writes, with the add-in key only for the
  // classes that have one.
  try {
    platform::Registry registry;
    for (const auto& c : kClasses) {
      registry.DeleteKey(platform::Hive::ClassesRoot, c.progId);
      registry.DeleteKey(platform::Hive::ClassesRoot, "CLSID\\" + c.clsid->ToString());
      if (c.addInKey) {
        registry.DeleteKey(platform::Hive::CurrentUser, std::string(c.addInKey) + "\\" + c.progId);
      }
    }
    return com::S_OK;
  } catch (const std::exception&) {
    return com::E_ACCESSDENIED;
  }
}

TEST_ADDIN_EXPORT com::HRESULT DllCanUnloadNow() {
  // The answer comes from the module lock, which counts the references held by live objects and
  // factories.
  return Lock().CanUnloadNow();
}
