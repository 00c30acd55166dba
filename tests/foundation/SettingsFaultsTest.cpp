// The settings manager against values and folders it cannot use: naming styles outside the
// three known ones, and a configuration folder that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "FoundationFixture.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "support/TempDir.h"

using namespace tavro;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class SettingsFaultsTest : public foundationtest::FoundationTest {
 protected:
  // Sets the value of one key in the configuration file.
  void SetConfigValue(const char* key, const std::string& value) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(ConfigPath().c_str()));
    doc.child("TAVRO").child("Settings").child(key).attribute("value").set_value(value.c_str());
    ASSERT_TRUE(doc.save_file(ConfigPath().c_str()));
  }
};

TEST_F(SettingsFaultsTest, NamingStyleOutsideTheThreeIsABadValueInTheConfiguration) {
  globals->SettingsManager = std::make_unique<TSettingsManager>(true);
  TSettingsManager& settings = *globals->SettingsManager;
  for (const char* bad : {"3", "255", "-1", "256", "two"}) {
    SCOPED_TRACE(bad);
    SetConfigValue("NamingPref", "1");
    SetConfigValue("Language", "1000");
    SetConfigValue("OpenLastDB", "False");
    ASSERT_TRUE(settings.LoadSettings());
    ASSERT_EQ(settings.NamingPref, 1);

    // Language comes before NamingPref, OpenLastDB after it.
    SetConfigValue("NamingPref", bad);
    SetConfigValue("Language", "2000");
    SetConfigValue("OpenLastDB", "True");
    EXPECT_FALSE(settings.LoadSettings());
    EXPECT_FALSE(settings.SettingsLoaded);
    EXPECT_EQ(settings.Language, 2000);
    EXPECT_EQ(settings.NamingPref, 1);  // the value before stays
    EXPECT_FALSE(settings.OpenLastDB);
    EXPECT_EQ(ObjectFileName('F', "Form1"), "Form1.ACF");
  }
}

TEST_F(SettingsFaultsTest, ConfigurationFolderThatCannotBeWrittenGivesFalseAndKeepsTheValues) {
  TSettingsManager settings(true);
  const std::string before = ReadBytes(ConfigPath());
  settings.Language = 2000;
  settings.SetTableProperties("Description");
  settings.NamingPref = 2;

  // A folder that is a regular file cannot take the file (permissions do not stop root).
  const std::filesystem::path blocker = tmp / "blocker";
  WriteBytes(blocker, "a file");
  settings.ConfigFile = blocker / "tavro_svn.cfg";
  EXPECT_FALSE(settings.SaveSettings());
  EXPECT_EQ(settings.Language, 2000);
  EXPECT_EQ(settings.GetTableProperties(), "Description");
  EXPECT_EQ(settings.NamingPref, 2);
  EXPECT_EQ(ReadBytes(blocker), "a file");
  EXPECT_EQ(ReadBytes(ConfigPath()), before);

  // Once the folder can be written, the same values are saved.
  settings.ConfigFile = ConfigPath();
  ASSERT_TRUE(settings.SaveSettings());
  TSettingsManager reloaded(true);
  EXPECT_EQ(reloaded.Language, 2000);
  EXPECT_EQ(reloaded.GetTableProperties(), "Description");
  EXPECT_EQ(reloaded.NamingPref, 2);
}

TEST_F(SettingsFaultsTest, DatabaseSettingsFileWithAByteTheAnsiCodePageLacksKeepsTheLines) {
  TSettingsManager settings(false);
  // Not UTF-8 ("\xDC" alone), so read as ANSI, where 0x90 has no character.
  const std::filesystem::path file = tmp / "Orders.tavro";
  WriteBytes(file,
             "/work/\xDC"
             "bersicht\r\nAfter\x90\r\n");
  std::vector<std::string> lines{"kept"};
  EXPECT_NO_THROW(settings.ReadDatabaseSettings(lines, file.string()));
  EXPECT_EQ(lines, std::vector<std::string>{"kept"});

  // The same file without that byte is read.
  WriteBytes(file,
             "/work/\xDC"
             "bersicht\r\nAfter\r\n");
  settings.ReadDatabaseSettings(lines, file.string());
  EXPECT_EQ(lines, (std::vector<std::string>{"/work/\xC3\x9C"
                                             "bersicht",
                                             "After"}));
}

}  // namespace
