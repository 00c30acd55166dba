// The add-in object as automation clients see it: created from the registered module, its
// members found by name with the type library's dispatch ids, and the working-copy functions
// that VBA code calls.
#include <utility>

#include "AddinFixture.h"
#include "addin/host/AddIn.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Module.h"
#include "support/TempDir.h"

namespace addintest {
namespace {

namespace fs = std::filesystem;
using platform::Hive;

using AutomationTest = ConnectedAddinTest;

TEST_F(AutomationTest, MembersAreFoundByNameWithTheLibrarysDispatchIds) {
  const std::vector<std::pair<std::string, com::DISPID>> expected{
      {"OnConnection", 1},      {"OnDisconnection", 2},  {"OnAddInsUpdate", 3},
      {"OnStartupComplete", 4}, {"OnBeginShutdown", 5},  {"_OnRibbonButtonClick", 301},
      {"_OnRibbonLoad", 302},   {"_DoLoadImage", 303},   {"_OnGetEnabled", 304},
      {"_OnGetVisible", 305},   {"_OnGetLabel", 306},    {"_OnGetDescription", 307},
      {"_OnGetScreentip", 308}, {"_OnGetSupertip", 309}, {"GetRevision", 310},
      {"GetUrl", 311},          {"GetDate", 312}};
  const auto tavro = Create("tavro_svn.TAVRO");
  for (const auto& [name, dispid] : expected) {
    std::vector<com::DISPID> ids;
    EXPECT_EQ(tavro->GetIDsOfNames({name}, ids), com::S_OK) << name;
    EXPECT_EQ(ids, std::vector<com::DISPID>{dispid}) << name;
  }
  // The dual interface and the connection interface are both answered.
  for (const char* iid :
       {"{BA566F53-6B84-11D3-9F63-0080C74ED3E0}", host::IDTExtensibility2::kIid}) {
    com::ComPtr<com::IUnknown> itf;
    EXPECT_EQ(tavro->QueryInterface(com::Guid::Parse(iid), reinterpret_cast<void**>(itf.put())),
              com::S_OK)
        << iid;
  }

  const auto vbe = Create("tavro_svn.TAVRO_VB");
  std::vector<com::DISPID> ids;
  EXPECT_EQ(vbe->GetIDsOfNames({"OnConnection"}, ids), com::S_OK);
  EXPECT_EQ(vbe->GetIDsOfNames({"GetRevision"}, ids), com::DISP_E_UNKNOWNNAME);
}

TEST_F(AutomationTest, ModuleStaysLoadedWhileAnObjectLives) {
  auto tavro = Create("tavro_svn.TAVRO");
  EXPECT_EQ(module_->CanUnloadNow(), com::S_FALSE);
  tavro.reset();
  EXPECT_EQ(module_->CanUnloadNow(), com::S_OK);
}

// VBA code reaches the add-in through COMAddIns("tavro_svn.TAVRO").Object; the answers follow
// the database open in the host, whose change the add-in notices in the update event.
TEST_F(AutomationTest, WorkingCopyFunctionsAnswerFromTheOpenDatabasesProjectFolder) {
  RegisterTortoiseProc();
  const fs::path workingCopy = Temp() / "project";
  const std::string url = MakeWorkingCopy(workingCopy);
  StartHost(12);
  OpenDatabaseWithProject("Kunden.accdb", workingCopy);
  const auto tavro = AddIn();
  EXPECT_EQ(com::CallMethod(*tavro, "GetRevision").toString(), "1");
  EXPECT_EQ(com::CallMethod(*tavro, "GetUrl").toString(), url);
  const com::Variant date = com::CallMethod(*tavro, "GetDate");
  EXPECT_EQ(date.type(), com::VarType::Date);
  EXPECT_GT(date.toDouble(), 40000.0);  // a date of this century

  // Another database whose project folder is no working copy: nothing for the revision and the
  // date, an empty URL.
  fs::create_directories(Temp() / "plain");
  OpenDatabaseWithProject("Lager.accdb", Temp() / "plain");
  EXPECT_EQ(com::CallMethod(*tavro, "GetRevision").type(), com::VarType::Empty);
  EXPECT_EQ(com::CallMethod(*tavro, "GetDate").type(), com::VarType::Empty);
  EXPECT_EQ(com::CallMethod(*tavro, "GetUrl").toString(), "");
}

// A host that is not Access hands the add-in an application without Access's interface.
class OtherApplicationObject final : public com::DispatchImpl<com::IDispatch> {};

TEST_F(AutomationTest, AHostThatIsNotAccessLeavesTheAddInInert) {
  const auto tavro = Create("tavro_svn.TAVRO");
  const auto other = com::MakeObject<OtherApplicationObject>();
  const com::Variant none;
  EXPECT_NO_THROW(com::CallMethod(*tavro, "OnConnection",
                                  {com::Variant(com::ComPtr<com::IDispatch>(other.get())),
                                   com::Variant(host::ext_cm_Startup), none, none}));
  EXPECT_NO_THROW(com::CallMethod(*tavro, "OnStartupComplete", {none}));
  EXPECT_EQ(com::CallMethod(*tavro, "GetRevision").type(), com::VarType::Empty);
  EXPECT_NO_THROW(com::CallMethod(*tavro, "OnBeginShutdown", {none}));
  EXPECT_NO_THROW(
      com::CallMethod(*tavro, "OnDisconnection", {com::Variant(host::ext_dm_HostShutdown), none}));
  // No settings, no log: nothing was created.
  EXPECT_FALSE(fs::exists(Temp() / "appdata" / "TAVRO"));
}

}  // namespace
}  // namespace addintest
