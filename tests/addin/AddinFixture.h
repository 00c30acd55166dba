#pragma once
// Shared set-up of the add-in tests: a temporary folder holding the registry, the application
// data and the databases; the module as the build made it; programs run without a shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/registry/Registry.h"
#include "support/CapturedRun.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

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

  // svn with the arguments; fails the test when it fails. Returns its output.
  std::string Svn(const std::vector<std::string>& args) const;
  // A repository with one committed file and a working copy of it at `folder`; the URL.
  std::string MakeWorkingCopy(const std::filesystem::path& folder) const;

 private:
  testsupport::TempDir tmp_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> environment_;
  platform::Registry registry_;
};

}  // namespace addintest
