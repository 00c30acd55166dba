// Finding TortoiseProc: the machine-wide registry value first, the TortoiseProc setting when
// that value is missing; and what the runner does when neither names a program.
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>

#include "VcsFixture.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uSettingsManager.h"
#include "platform/registry/Registry.h"
#include "vcs/uSvnWizard.h"

using namespace tavro;
using vcstest::VcsTest;

namespace {

// Adds a registry view over the test's own registry folder and a setter for the TortoiseProc
// setting kept by the global settings manager.
class LocateTortoiseProc : public VcsTest {
 protected:
  platform::Registry Registry() const { return platform::Registry(RegistryFolder()); }
  void SetSetting(const std::string& path) { globals_->SettingsManager->TortoiseProc = path; }
};

TEST_F(LocateTortoiseProc, RegistryValueWinsOverTheSetting) {
  RegisterTortoiseProc("/opt/tortoise/TortoiseProc");
  SetSetting("/usr/local/bin/TortoiseProc");
  // Both sources name a program; the registry value is taken.
  const TTortoiseSVN runner;
  EXPECT_EQ(runner.ProcPath, "/opt/tortoise/TortoiseProc");
  EXPECT_TRUE(runner.IsAvailable());
}

TEST_F(LocateTortoiseProc, SettingIsUsedWhenTheRegistryHasNoUsableValue) {
  SetSetting("/usr/local/bin/TortoiseProc");
  {
    SCOPED_TRACE("no key");
    // Each subcase builds a new TTortoiseSVN, since ProcPath is checked right after construction.
    // The key persists across the scopes, so each case adds to the one before.
    EXPECT_EQ(TTortoiseSVN().ProcPath, "/usr/local/bin/TortoiseProc");
  }
  const auto key = Registry().CreateKey(platform::Hive::LocalMachine, "SOFTWARE\\TortoiseSVN");
  ASSERT_TRUE(key);
  {
    SCOPED_TRACE("key without the value");
    key->WriteString("Directory", "/opt/tortoise");
    EXPECT_EQ(TTortoiseSVN().ProcPath, "/usr/local/bin/TortoiseProc");
  }
  {
    SCOPED_TRACE("empty value");
    key->WriteString("ProcPath", "");
    EXPECT_EQ(TTortoiseSVN().ProcPath, "/usr/local/bin/TortoiseProc");
  }
  {
    SCOPED_TRACE("value of the wrong type: reported in the log");
    // Overwriting ProcPath with a DWORD makes the value unreadable as a string: the setting is
    // used and a warning is logged.
    key->WriteDword("ProcPath", 7);
    EXPECT_EQ(TTortoiseSVN().ProcPath, "/usr/local/bin/TortoiseProc");
    EXPECT_NE(AddinLogText().find("[WRN] TortoiseSVN's path not read from the registry"),
              std::string::npos);
  }
}

TEST_F(LocateTortoiseProc, ReadMachineStringReadsAReadOnlyHive) {
  auto registry = Registry();
  const auto key = registry.CreateKey(platform::Hive::LocalMachine, "SOFTWARE\\Vendor\\Tool");
  ASSERT_TRUE(key);
  key->WriteString("Path", "/opt/vendor/tool");
  // The hive becomes read-only after the write, so the lookups below must open it for reading
  // only.
  registry.SetReadOnly(platform::Hive::LocalMachine, true);

  EXPECT_EQ(ReadMachineString("\\SOFTWARE\\Vendor\\Tool", "Path", "fallback"), "/opt/vendor/tool");
  // A leading backslash is optional, and key and value names match without regard to case.
  EXPECT_EQ(ReadMachineString("SOFTWARE\\vendor\\TOOL", "path"), "/opt/vendor/tool");
  EXPECT_EQ(ReadMachineString("\\SOFTWARE\\Vendor\\Tool", "Missing", "fallback"), "fallback");
  // A missing value gives the fallback, but a missing key gives an empty string.
  EXPECT_EQ(ReadMachineString("\\SOFTWARE\\Vendor\\Nothing", "Path", "fallback"), "");
  EXPECT_FALSE(IsWow64()) << "a 64-bit test program is no 32-bit process on a 64-bit system";
}

TEST_F(LocateTortoiseProc, WithoutTortoiseSvnNothingIsStartedAndTheCallerLearnsWhy) {
  TTortoiseSVN runner;
  // No registry value and no setting: ProcPath stays empty.
  ASSERT_EQ(runner.ProcPath, "");
  EXPECT_FALSE(runner.IsAvailable());
  runner.Path = (Temp() / "wc").string() + "/";
  try {
    runner.RunTortoiseCommand(tcCommit);
    FAIL() << "a command without TortoiseSVN must fail";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("TortoiseSVN was not found"), std::string::npos)
        << e.what();
  }
  // Command number 6 is refused with invalid_argument.
  EXPECT_THROW(runner.RunTortoiseCommand(6), std::invalid_argument);

  const auto started = std::chrono::steady_clock::now();
  // Returns false at once, without waiting for a confirmation.
  EXPECT_FALSE(runner.CreateRepositoryQuiet((Temp() / "new").string() + "/"));
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
      << "no confirmation can come when nothing was started";
  EXPECT_FALSE(runner.Checkout((Temp() / "wc").string() + "/", repositoryUrl_, true));
  EXPECT_NE(AddinLogText().find("[ERR] Checkout into"), std::string::npos) << AddinLogText();
}

TEST_F(LocateTortoiseProc, AProgramThatCannotBeStartedIsReported) {
  // IsAvailable only checks that a path is set; it is true here even though the program does not
  // exist, and Execute throws in both modes.
  TTortoiseSVN runner((Temp() / "no-such-program").string());
  EXPECT_TRUE(runner.IsAvailable());
  EXPECT_THROW(runner.Execute("/command:about", false), std::runtime_error);
  EXPECT_THROW(runner.Execute("/command:about", true), std::runtime_error);
  EXPECT_FALSE(runner.Checkout((Temp() / "wc").string(), repositoryUrl_, true));
  EXPECT_NE(AddinLogText().find("no-such-program"), std::string::npos) << AddinLogText();
}

}  // namespace
