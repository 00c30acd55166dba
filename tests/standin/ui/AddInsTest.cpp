// Loading add-ins from the registry stand-in: the order of the connection methods, faulty
// add-ins, the add-in's controls and events in the host, COMAddIns.
#include <gtest/gtest.h>

#include "platform/com/Module.h"
#include "standins/access/ui/Host.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace standin {
namespace {

namespace office = host::office;
using testsupport::EnvGuard;
using testsupport::TempDir;

// A registry with the test module's classes registered (by its own DllRegisterServer).
class AddInsTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_ exists before registryDir_ and both EnvGuards
  // are made from it. The guards point TAVRO_REGISTRY_DIR and the test add-in's call log into this
  // temporary directory for the whole test.
  AddInsTest()
      : registryDir_(dir_ / "registry"),
        registryEnv_("TAVRO_REGISTRY_DIR", registryDir_.string()),
        logEnv_("STANDIN_TEST_ADDIN_LOG", (dir_ / "calls.log").string()) {
    // Registration runs after registryEnv_ has been constructed, so the module's own
    // DllRegisterServer writes its keys while TAVRO_REGISTRY_DIR already names the temporary
    // registry that Start later reads.
    com::Module module(STANDIN_TEST_ADDIN);
    EXPECT_EQ(module.RegisterServer(), com::S_OK);
  }

  // Add-ins are connected inside Start, so the returned host already has the working add-in's
  // OnConnection, OnAddInsUpdate and OnStartupComplete calls behind it, as the first test's Calls
  // check shows. Version 11 is the default.
  std::unique_ptr<StandinHost> Start(int version = 11) {
    auto host = std::make_unique<StandinHost>(
        HostOptions{version, HostLanguage::English, {}, registryDir_, {}});
    host->Start();
    return host;
  }

  // Registers a further add-in key for an Access add-in.
  void RegisterAddIn(const std::string& progId, std::uint32_t loadBehavior = 3) {
    // The key goes under the current user's Access add-in key. FriendlyName produces the "'Add-in
    // <progId>'" text that the fault messages are matched against. LoadBehavior 3 is the default;
    // the not-to-be-loaded test passes 2.
    platform::Registry registry(registryDir_);
    auto key = registry.CreateKey(platform::Hive::CurrentUser,
                                  std::string(host::kAccessAddInsKey) + "\\" + progId);
    key->WriteString("FriendlyName", "Add-in " + progId);
    key->WriteDword("LoadBehavior", loadBehavior);
  }

  // The add-in's "Calls" property is read late-bound through the COMAddIns item's Object. When
  // Object is null, a marker string is returned, so a comparison fails with readable text instead
  // of dereferencing null.
  static std::string Calls(StandinHost& host, const std::string& progId = "StandinTest.AddIn") {
    auto object = host.App()->COMAddIns()->Item(progId)->Object();
    if (!object) return "<not connected>";
    return com::GetProperty(*object, "Calls").toString();
  }

  TempDir dir_;
  std::filesystem::path registryDir_;
  EnvGuard registryEnv_;
  EnvGuard logEnv_;
};

TEST_F(AddInsTest, ConnectsInTheHostsOrderAndDisconnectsAtClose) {
  auto host = Start();
  EXPECT_TRUE(host->Messages().empty());
  // The working add-in gets these three calls in this order during Start, and no message is
  // raised.
  EXPECT_EQ(Calls(*host), "OnConnection 1\nOnAddInsUpdate\nOnStartupComplete\n");
  // The ProgID is given in lower case: Item finds the add-in regardless of case.
  auto addIn = host->App()->COMAddIns()->Item("standintest.addin");
  EXPECT_TRUE(addIn->Connect());
  EXPECT_EQ(addIn->Guid(), "{6E1B5C10-0001-4A3B-9C7D-1E2F3A4B5C01}");
  // The editor's add-in is loaded too, but is no Access add-in.
  ASSERT_EQ(host->AddIns().Connected().size(), 2u);
  // The second connected entry is the editor's add-in, flagged vbe. It is left out of the Access
  // COMAddIns collection.
  EXPECT_TRUE(host->AddIns().Connected()[1].vbe);
  EXPECT_FALSE(host->App()->COMAddIns()->Contains("StandinTest.VbeAddIn"));
  host->Close();
  // After Close, the handle taken before closing reports the add-in as disconnected.
  EXPECT_FALSE(addIn->Connect());
  // Both add-ins left their calls in the log; the editor's shut down first (newest first).
  EXPECT_EQ(testsupport::ReadBytes(dir_ / "calls.log"),
            "OnConnection 1\nOnAddInsUpdate\nOnStartupComplete\nOnBeginShutdown\n"
            "OnDisconnection 0\n"
            "OnConnection 1\nOnAddInsUpdate\nOnStartupComplete\nOnBeginShutdown\n"
            "OnDisconnection 0\n");
}

// name becomes the test's suffix. arrange, when set, writes extra registry keys before the host
// starts. reason is a substring the single load message must contain.
struct FaultCase {
  std::string name;
  std::string progId;
  std::function<void(const std::filesystem::path& registry)> arrange;
  std::string reason;
};

class FaultyAddInTest : public AddInsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(FaultyAddInTest, IsReportedOnceAndTheHostGoesOnWithoutIt) {
  const auto& c = GetParam();
  // The faulty ProgID is registered next to the working module that the fixture registered, so one
  // add-in fails while the other must still connect.
  RegisterAddIn(c.progId);
  if (c.arrange) c.arrange(registryDir_);
  auto host = Start();
  ASSERT_EQ(host->Messages().size(), 1u);
  const std::string& message = host->Messages().front();
  EXPECT_NE(message.find("'Add-in " + c.progId + "' (" + c.progId + ") could not be loaded"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  // The faulty add-in is still listed in COMAddIns, because Item finds it, but it is not
  // connected.
  EXPECT_FALSE(host->App()->COMAddIns()->Item(c.progId)->Connect());
  // The working add-in is connected all the same, and the host keeps running.
  EXPECT_EQ(Calls(*host), "OnConnection 1\nOnAddInsUpdate\nOnStartupComplete\n");
  // The refresh and Close after the failure show the host carries on without the faulty add-in.
  host->App()->RefreshDatabaseWindow();
  host->Close();
  EXPECT_EQ(host->Messages().size(), 1u);
}

// NotRegistered has no class key at all, and the other ProgIDs are classes of the test module;
// only ModuleMissing needs extra keys.
INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyAddInTest,
    ::testing::Values(
        FaultCase{"NotRegistered", "StandinTest.Unknown", nullptr, "is not registered"},
        FaultCase{"ModuleMissing", "StandinTest.Moved",
                  [](const std::filesystem::path& dir) {
                    // A ProgID-to-CLSID key and an InprocServer32 path to a file named gone.so
                    // inside the registry directory, which the test never creates, so loading
                    // stops at the missing module.
                    platform::Registry registry(dir);
                    registry.CreateKey(platform::Hive::ClassesRoot, "StandinTest.Moved\\CLSID")
                        ->WriteString("", "{6E1B5C10-0009-4A3B-9C7D-1E2F3A4B5C01}");
                    registry
                        .CreateKey(platform::Hive::ClassesRoot,
                                   "CLSID\\{6E1B5C10-0009-4A3B-9C7D-1E2F3A4B5C01}\\InprocServer32")
                        ->WriteString("", (dir / "gone.so").string());
                  },
                  "gone.so' is missing"},
        FaultCase{"FactoryFails", "StandinTest.FactoryFails", nullptr,
                  "class factory of {6E1B5C10-0002-4A3B-9C7D-1E2F3A4B5C01} failed (0x8007000E)"},
        FaultCase{"ConnectionRaises", "StandinTest.ConnectRaises", nullptr,
                  "OnConnection raised an error: cannot connect"},
        FaultCase{"StartupFails", "StandinTest.StartupFails", nullptr,
                  "OnStartupComplete failed (0x80004005)"}),
    [](const auto& info) { return info.param.name; });

TEST_F(AddInsTest, AnAddInThatIsNotToBeLoadedStaysListed) {
  // LoadBehavior 2 keeps the host from loading this add-in at all. Its startup fault therefore
  // never shows, no message appears, and it stays listed with no Object.
  RegisterAddIn("StandinTest.StartupFails", 2);
  auto host = Start();
  EXPECT_TRUE(host->Messages().empty());
  auto addIn = host->App()->COMAddIns()->Item("StandinTest.StartupFails");
  EXPECT_FALSE(addIn->Connect());
  EXPECT_EQ(addIn->Object(), nullptr);
}

TEST_F(AddInsTest, TheAddInsMenuAndContextEntryFollowTheSelection) {
  auto host = Start(11);
  auto& app = *host->App();
  // A database with one table gives SelectObject something to select further down.
  app.NewCurrentDatabase((dir_ / "db.mdb").string());
  app.CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
  app.RefreshDatabaseWindow();
  // The add-in's popup sits in the Tools menu; a click reaches its sink.
  auto hello = host->Bars().ControlAt("Menu Bar/Tools/Test Add-in/Say Hello");
  ASSERT_NE(hello, nullptr);
  EXPECT_TRUE(hello->Temporary());
  host->Bars().Click(hello);
  // The add-in's sink logs the caption of the control it was given and the control it handled, so
  // this text shows the menu click reached it.
  EXPECT_NE(Calls(*host).find("Click Say &Hello by Say &Hello"), std::string::npos);
  // Its context entry: hidden without a selection, enabled for a table only.
  auto entry = host->Bars().ControlAt("Database Table/Query/Test Entry");
  ASSERT_NE(entry, nullptr);
  // The add-in's entry starts hidden, before any object is selected. Selecting the table shows and
  // enables it; selecting a query keeps it visible but disabled.
  EXPECT_FALSE(entry->Visible());
  app.SelectObject(host::acTable, "Kunden");
  EXPECT_TRUE(entry->Visible());
  EXPECT_TRUE(entry->Enabled());
  app.CurrentDb()->CreateQueryDef("Alle Kunden", "SELECT * FROM Kunden");
  app.SelectObject(host::acQuery, "Alle Kunden");
  EXPECT_TRUE(entry->Visible());
  EXPECT_FALSE(entry->Enabled());
  // The editor's add-in has its entry in the project window's menu.
  EXPECT_NE(host->VbeBars().ControlAt("Project Window/Test Export"), nullptr);
  // Temporary controls go when the host closes.
  host->Close();
  // Close removes both the context entry and the add-in's whole Tools popup from the bars.
  EXPECT_EQ(host->Bars().ControlAt("Database Table/Query/Test Entry"), nullptr);
  EXPECT_EQ(host->Bars().ControlAt("Menu Bar/Tools/Test Add-in"), nullptr);
}

TEST_F(AddInsTest, AnAddInsObjectIsReachedThroughTheApplicationObject) {
  auto host = Start(14);
  auto application = host->AddIns().ApplicationObject();
  // This is the late-bound path an add-in takes. The application object's COMAddIns property,
  // given the ProgID, returns that add-in's own Object as a dispatch value.
  auto object = com::GetProperty(*application, "COMAddIns", {com::Variant("StandinTest.AddIn")});
  ASSERT_EQ(object.type(), com::VarType::Dispatch);
  // UpdateCount goes from 0 to 1 across one RefreshDatabaseWindow, so the refresh notifies the
  // add-in exactly once.
  EXPECT_EQ(com::GetProperty(*object.toDispatch(), "UpdateCount").toInt32(), 0);
  host->App()->RefreshDatabaseWindow();
  EXPECT_EQ(com::GetProperty(*object.toDispatch(), "UpdateCount").toInt32(), 1);
  // SysCmd with 7 answers "14.0", matching the version passed to Start.
  EXPECT_EQ(com::CallMethod(*application, "SysCmd", {com::Variant(7)}).toString(), "14.0");
}

}  // namespace
}  // namespace standin
