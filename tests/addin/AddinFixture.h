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
}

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

  // The answers of the add-in's dialogs (see uUserInterface.h) and what it showed so far.
  void UiScript(const std::vector<std::string>& lines);
  std::string UiLog() const;

  // svn with the arguments; fails the test when it fails. Returns its output.
  std::string Svn(const std::vector<std::string>& args) const;
  // A repository with one committed file and a working copy of it at `folder`; the URL.
  std::string MakeWorkingCopy(const std::filesystem::path& folder) const;

 private:
  void SetEnv(const char* name, const std::string& value);

  testsupport::TempDir tmp_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> environment_;
  platform::Registry registry_;
};

// Access's application as an add-in receives it in OnConnection.
class AccessApplicationObject final : public com::DispatchImpl<host::IAccessApplication> {
 public:
  explicit AccessApplicationObject(std::shared_ptr<host::Application> app) : app_(std::move(app)) {}
  std::shared_ptr<host::Application> Application() override { return app_; }

 private:
  std::shared_ptr<host::Application> app_;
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

// The registered module loaded into this process, its add-in objects connected to an Access
// stand-in of this process.
class ConnectedAddinTest : public AddinTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new object of the ProgID's class from the module that the registration names.
  com::ComPtr<com::IDispatch> Create(const std::string& progId);
  // The Access stand-in (version `version`) with a database whose settings file names
  // `projectFolder` as its first line.
  std::shared_ptr<standin::StandinApplication> HostWithDatabase(
      const std::filesystem::path& projectFolder, int version = 12);
  // OnConnection and OnStartupComplete, as the host calls them.
  void Connect(com::IDispatch& addIn, const std::shared_ptr<host::Application>& app);
  void Disconnect(com::IDispatch& addIn);
  // The ribbon's click on a control of that id.
  void RibbonClick(com::IDispatch& addIn, const std::string& controlId);

  std::optional<com::Module> module_;
};

}  // namespace addintest
