#pragma once
// Shared set-up of the add-in tests: a temporary folder holding the registry, the application
// data and the databases; the module as the build made it; programs run without a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/AddIn.h"
#include "addin/host/Ribbon.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Module.h"

#include "platform/registry/Registry.h"
#include "support/CapturedRun.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace standin {
class StandinApplication;
class StandinHost;
}  // namespace standin

namespace addintest {

using ProgramRun = testsupport::CapturedRun;

// The add-in module and the registration tool of this build.
std::filesystem::path ModuleFile();
std::filesystem::path Regsvr32Program();

class AddinTest : public ::testing::Test {
 protected:
  AddinTest();

  std::filesystem::path Temp() const { return tmp_.path(); }
  platform::Registry& Registry() { return registry_; }

  // regsvr32 [/u] on the module.
  ProgramRun Regsvr32(bool unregister = false) const;

  // Makes the stand-in TortoiseProc (headless, logging) the one the add-in finds.
  void RegisterTortoiseProc();
  std::string TortoiseLogText() const;
  // The "run:" lines of TortoiseProc's log once `runs` runs have finished.
  std::vector<std::string> WaitForTortoiseRuns(int runs) const;

  // The add-in's configuration file with these settings (the others take their defaults).
  void WriteConfiguration(const std::vector<std::pair<std::string, std::string>>& settings);

  // Adds answers for the add-in's dialogs (see uUserInterface.h); what it showed so far.
  void UiScript(const std::vector<std::string>& lines);
  std::string UiLog() const;

  // svn with the arguments; fails the test when it fails. Returns its output.
  std::string Svn(const std::vector<std::string>& args) const;
  // A repository with one committed file and a working copy of it at `folder`; the URL.
  std::string MakeWorkingCopy(const std::filesystem::path& folder) const;
  // The situation a user is in before the host starts: TortoiseProc installed or not, the
  // settings, and a project folder "project" that is a working copy or a plain folder.
  std::filesystem::path PrepareProject(
      bool tortoise, bool workingCopy,
      const std::vector<std::pair<std::string, std::string>>& settings);

 private:
  void SetEnv(const char* name, const std::string& value);

  testsupport::TempDir tmp_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> environment_;
  platform::Registry registry_;
};

// The control the ribbon passes to its callbacks.
class RibbonControlObject final : public com::DispatchImpl<host::office::IRibbonControl> {
 public:
  explicit RibbonControlObject(std::string id);
  std::string Id() const override { return id_; }
  std::string Tag() const override { return {}; }
  com::ComPtr<com::IDispatch> Context() const override { return {}; }

 private:
  std::string id_;
};

// The registered module: loaded by the Access stand-in from the registry as Access loads it,
// or (for what no Access host would do) loaded directly.
class ConnectedAddinTest : public AddinTest {
 protected:
  ConnectedAddinTest();
  ~ConnectedAddinTest() override;
  void SetUp() override;
  void TearDown() override;

  // The Access stand-in (version `version`), started: the add-ins are loaded and connected.
  standin::StandinHost& StartHost(int version = 12);
  standin::StandinHost& Host() { return *host_; }
  std::shared_ptr<standin::StandinApplication> App();
  // Disconnects the add-ins and closes the host.
  void CloseHost();
  // The add-in's object as VBA code reaches it: COMAddIns("tavro_svn.TAVRO").Object.
  com::ComPtr<com::IDispatch> AddIn();
  // Creates a database `name` in `Temp()` whose settings file names `projectFolder`, and opens
  // it in the host.
  std::filesystem::path OpenDatabaseWithProject(const std::string& name,
                                                const std::filesystem::path& projectFolder);

  // A new object of the ProgID's class from the module that the registration names, outside
  // any host.
  com::ComPtr<com::IDispatch> Create(const std::string& progId);
  // The ribbon's click on a control of that id.
  void RibbonClick(const std::string& controlId);

  std::unique_ptr<standin::StandinHost> host_;
  std::optional<com::Module> module_;
};

}  // namespace addintest
