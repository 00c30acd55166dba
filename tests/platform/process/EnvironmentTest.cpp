/*
 * Checks where AppDataFolder points and that the user, host and module folder names come back.
 */
#include "platform/process/Environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>

namespace {

TEST(AppDataFolder, PrefersAppDataThenXdgThenHome) {
  const char* names[] = {"APPDATA", "XDG_CONFIG_HOME", "HOME"};
  // The three variables are saved first and restored after the loop, since setenv changes the
  // whole process; EXPECT failures do not stop the test, so the restoring loop is reached.
  std::optional<std::string> saved[3];
  for (int i = 0; i < 3; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
  }
  struct Case {
    const char* appData;
    const char* xdg;
    const char* home;
    std::filesystem::path expected;
  };
  // An empty value is passed over like an unset one; HOME gains ".config", and with nothing set
  // the module folder is used.
  const std::vector<Case> cases = {
      {"/a", "/x", "/h", "/a"},
      {nullptr, "/x", "/h", "/x"},
      {"", "/x", "/h", "/x"},
      {nullptr, nullptr, "/h", "/h/.config"},
      {nullptr, "", "/h", "/h/.config"},
      {nullptr, nullptr, nullptr, platform::ModuleFolder()},
  };
  for (const Case& c : cases) {
    const char* values[] = {c.appData, c.xdg, c.home};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(platform::AppDataFolder(), c.expected) << c.expected;
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) {
      setenv(names[i], saved[i]->c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

TEST(Environment, NamesTheUserTheMachineAndTheModule) {
  EXPECT_FALSE(platform::UserName().empty());
  char host[256] = {};
  // One byte is held back so the zeroed buffer stays terminated even if the name fills it.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(platform::ComputerName(), host);
  // The tests are linked into one program; its folder is the module folder.
  EXPECT_TRUE(std::filesystem::exists(platform::ModuleFolder() / "test_platform_process"));
}

}  // namespace
