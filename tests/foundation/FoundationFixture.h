#pragma once
// Shared set-up of the foundation tests: a temporary folder as the user's application-data
// folder, a fresh process-wide state whose module lies in that folder, and environment
// variables restored after each test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/uGlobals.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace foundationtest {

class FoundationTest : public ::testing::Test {
 protected:
  FoundationTest() {
    std::filesystem::create_directories(ModuleFolder());
    globals->ModuleFile = ModuleFolder() / "tavro_svn.so";
  }

  std::filesystem::path ModuleFolder() const { return tmp.path() / "addin"; }
  std::filesystem::path AppData() const { return tmp.path() / "appdata"; }
  std::filesystem::path ConfigPath() const { return AppData() / "TAVRO" / "tavro_svn.cfg"; }

  testsupport::TempDir tmp;
  testsupport::EnvGuard appData{"APPDATA", (tmp.path() / "appdata").string()};
  tavro::TGlobalsScope globals;
};

}  // namespace foundationtest
