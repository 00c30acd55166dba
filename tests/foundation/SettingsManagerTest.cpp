/*
 * Checks the settings manager's configuration file: a new file with its defaults, values saved and
 * loaded back, hand-added elements that survive saves, loads that stop at the first bad value, and
 * malformed or non-UTF-8 files that are refused and kept beside a new one. It also checks where
 * the file lies when app-data variables are missing, the kind bit masks, the data-table and
 * additional-folder lists, and the DelimitedText and SplitDelimitedText helpers. The fixture reads
 * and edits the file through pugixml, so a test can change one value and then build or reload a
 * manager. A manager built with true loads the file at construction, and creates it with defaults
 * when it is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "FoundationFixture.h"
#include "foundation/uSettingsManager.h"
#include "support/TempDir.h"

using namespace tavro;
using testsupport::EnvGuard;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class SettingsTest : public foundationtest::FoundationTest {
 protected:
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value; a
  // failed load leaves an empty document whose lookups give empty strings.
  pugi::xml_document LoadConfig() {
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_file(ConfigPath().c_str()));
    return doc;
  }
  // pugixml returns null nodes for missing elements, so a key that is absent reads as an empty
  // string.
  std::string ConfigValue(const char* key) {
    return LoadConfig().child("TAVRO").child("Settings").child(key).attribute("value").value();
  }
  // Replaces the value of one key in the configuration file's text.
  void SetConfigValue(const std::string& key, const std::string& value) {
    // For an absent key, child returns a null node and set_value does nothing, so only existing
    // keys can be changed.
    pugi::xml_document doc = LoadConfig();
    doc.child("TAVRO")
        .child("Settings")
        .child(key.c_str())
        .attribute("value")
        .set_value(value.c_str());
    ASSERT_TRUE(doc.save_file(ConfigPath().c_str()));
  }
};

TEST_F(SettingsTest, NewConfigurationHoldsTheDefaultsInOrder) {
  // With no file yet, construction writes the defaults and creates the Source folder below the
  // app-data TAVRO folder.
  TSettingsManager settings(true);
  EXPECT_EQ(settings.ConfigFile, ConfigPath());
  EXPECT_TRUE(std::filesystem::is_directory(AppData() / "TAVRO" / "Source"));
  EXPECT_TRUE(settings.SettingsLoaded);

  const std::string bytes = ReadBytes(ConfigPath());
  // rfind at 0 checks that the file starts with this exact declaration: ISO-8859-1 and standalone.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>", 0),
            0u);
  EXPECT_NE(bytes.find("\r\n"), std::string::npos);

  pugi::xml_document doc = LoadConfig();
  const pugi::xml_node s = doc.child("TAVRO").child("Settings");
  std::vector<std::string> keys;
  for (const pugi::xml_node n : s.children()) keys.emplace_back(n.name());
  // Indexes 28 and 29 fix where TableProperties and UseObjectDate lie among the 35 keys in the
  // written order.
  ASSERT_EQ(keys.size(), 35u);
  EXPECT_EQ(keys.front(), "AdditionalFolders");
  EXPECT_EQ(keys[28], "TableProperties");
  EXPECT_EQ(keys[29], "UseObjectDate");
  EXPECT_EQ(keys.back(), "WarnOptical");
  // This key is read when present but never written, so a new file does not have it.
  EXPECT_FALSE(s.child("TortoiseProc"));
  // Booleans are written as True or False and numbers in decimal; ValidObjects 65535 is 0xFFFF,
  // every bit of a 16-bit mask.
  EXPECT_STREQ(s.child("ClearRegistry").attribute("value").value(), "True");
  EXPECT_STREQ(s.child("Language").attribute("value").value(), "1000");
  EXPECT_STREQ(s.child("LogFileFormat").attribute("value").value(), "\"tavro_svn\"");
  EXPECT_STREQ(s.child("ValidObjects").attribute("value").value(), "65535");
  EXPECT_STREQ(s.child("TableProperties").attribute("value").value(),
               "Description|RowHeight|SubdatasheetName");

  const pugi::xml_node options = doc.child("TAVRO").child("GetOptions");
  // Only active names are read into GetOptions, so 125 entries in both places means every default
  // option is active.
  EXPECT_EQ(std::distance(options.children().begin(), options.children().end()), 125);
  EXPECT_STREQ(options.first_child().attribute("name").value(),
               "Active Server Pages Session Timeout");
  EXPECT_STREQ(options.last_child().attribute("active").value(), "True");
  EXPECT_EQ(settings.GetOptions.size(), 125u);
}

TEST_F(SettingsTest, SavedValuesLoadBackAndHandAddedElementsSurvive) {
  {
    TSettingsManager settings(true);
    settings.Language = 2000;
    settings.NamingPref = 2;
    settings.ValidObjects = 0x0F0F;
    settings.LogFileFormat = "\"tavro_\"yyyymmdd";
    // An entry with a blank is written in quotes, so GetTableProperties gives Description|"Format
    // Name".
    settings.TableProperties = {"Description", "Format Name"};
    settings.Overwrite = false;
    settings.MaxRecords = 500;
    ASSERT_TRUE(settings.SaveSettings());
  }
  // Elements a user adds by hand stay through every save; TortoiseProc is read, never written.
  pugi::xml_document doc = LoadConfig();
  // The element is added by hand, as a user would add it, with a value the save must not replace.
  doc.child("TAVRO").child("Settings").append_child("TortoiseProc").append_attribute("value") =
      "/opt/tsvn/TortoiseProc";
  doc.child("TAVRO").append_child("MyNotes").append_attribute("text") = "keep me";
  ASSERT_TRUE(doc.save_file(ConfigPath().c_str()));

  TSettingsManager settings(true);
  EXPECT_TRUE(settings.SettingsLoaded);
  EXPECT_EQ(settings.Language, 2000);
  EXPECT_EQ(settings.NamingPref, 2);
  EXPECT_EQ(settings.ValidObjects, 0x0F0F);
  EXPECT_EQ(settings.LogFileFormat, "\"tavro_\"yyyymmdd");
  EXPECT_EQ(settings.TableProperties, (std::vector<std::string>{"Description", "Format Name"}));
  EXPECT_EQ(settings.GetTableProperties(), "Description|\"Format Name\"");
  EXPECT_FALSE(settings.Overwrite);
  EXPECT_EQ(settings.MaxRecords, 500);
  EXPECT_EQ(settings.TortoiseProc, "/opt/tsvn/TortoiseProc");

  // The path is changed in memory only: the save keeps the file's value for this key but writes
  // the other settings, such as AutoCommit.
  settings.TortoiseProc = "/changed/in/memory";
  settings.AutoCommit = true;
  ASSERT_TRUE(settings.SaveSettings());
  EXPECT_EQ(ConfigValue("TortoiseProc"), "/opt/tsvn/TortoiseProc");
  EXPECT_EQ(ConfigValue("AutoCommit"), "True");
  EXPECT_STREQ(LoadConfig().child("TAVRO").child("MyNotes").attribute("text").value(), "keep me");

  // Without the element the path is empty again.
  pugi::xml_document again = LoadConfig();
  again.child("TAVRO").child("Settings").remove_child("TortoiseProc");
  ASSERT_TRUE(again.save_file(ConfigPath().c_str()));
  // LoadSettings clears the path when the element is missing and does not keep the earlier value.
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.TortoiseProc, "");
}

TEST_F(SettingsTest, ValueThatDoesNotConvertStopsTheLoadKeepingEarlierValues) {
  { TSettingsManager first(true); }
  SetConfigValue("AllInOne", "true");        // read first: any letter case
  SetConfigValue("Language", "2000");        // before the bad value
  SetConfigValue("LogErrorsOnly", "maybe");  // not a Boolean
  SetConfigValue("Logging", "-1");           // after it: not read
  TSettingsManager settings(true);
  // The load stops at the first value that does not convert: values read before it are taken, the
  // bad one and all later ones keep their old values, and SettingsLoaded is false.
  EXPECT_FALSE(settings.SettingsLoaded);
  EXPECT_TRUE(settings.AllInOne);
  EXPECT_EQ(settings.Language, 2000);
  EXPECT_FALSE(settings.LogErrorsOnly);
  EXPECT_FALSE(settings.Logging);

  // With LogErrorsOnly valid, the load now reaches Logging, where -1 reads as true, and stops at
  // NamingPref.
  SetConfigValue("LogErrorsOnly", "1");
  SetConfigValue("NamingPref", "300");  // does not fit a byte
  EXPECT_FALSE(settings.LoadSettings());
  EXPECT_TRUE(settings.LogErrorsOnly);
  EXPECT_TRUE(settings.Logging);
  // NamingPref stays 0 because 300 does not fit a byte and is refused, not wrapped to 44.
  EXPECT_EQ(settings.NamingPref, 0);
}

TEST_F(SettingsTest, MissingSettingsElementGivesFalseAndReadsNothing) {
  { TSettingsManager first(true); }
  WriteBytes(ConfigPath(),
             "<?xml version=\"1.0\"?><TAVRO><GetOptions><Option name=\"A\" "
             "active=\"True\"/></GetOptions></TAVRO>");
  // Without a Settings element the load returns false and does not go on to GetOptions, so even
  // the active option A is not read.
  TSettingsManager settings(true);
  EXPECT_FALSE(settings.SettingsLoaded);
  EXPECT_TRUE(settings.GetOptions.empty());
}

TEST_F(SettingsTest, GetOptionsReadOnlyActiveNamesAndStayWithoutElement) {
  { TSettingsManager first(true); }
  WriteBytes(ConfigPath(),
             "<?xml version=\"1.0\"?><TAVRO><Settings/><GetOptions>"
             "<Option name=\"Auto Compact\" active=\"True\"/><Option name=\"Row Limit\" "
             "active=\"False\"/><Option name=\"User Name\" active=\"-1\"/></GetOptions></TAVRO>");
  TSettingsManager settings(true);
  EXPECT_TRUE(settings.SettingsLoaded);
  // Only active options are kept: "True" and "-1" count as active, and "False" does not.
  EXPECT_EQ(settings.GetOptions, (std::vector<std::string>{"Auto Compact", "User Name"}));

  WriteBytes(ConfigPath(), "<?xml version=\"1.0\"?><TAVRO><Settings/></TAVRO>");
  // A file without GetOptions leaves the list read before as it is, and the load still succeeds.
  EXPECT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.GetOptions, (std::vector<std::string>{"Auto Compact", "User Name"}));
}

TEST_F(SettingsTest, MalformedConfigurationIsReportedAndNeverLost) {
  {
    TSettingsManager first(true);
    first.Language = 2000;
    ASSERT_TRUE(first.SaveSettings());
  }
  TSettingsManager settings(true);
  ASSERT_EQ(settings.Language, 2000);
  // The Language element and the enclosing elements are never closed, so parsing fails.
  const std::string broken = "<?xml version=\"1.0\"?><TAVRO><Settings><Language value=\"1000\">";
  WriteBytes(ConfigPath(), broken);

  try {
    settings.LoadSettings();
    FAIL() << "a malformed configuration must raise";
  } catch (const std::runtime_error& e) {
    // The error message includes the configuration file's name.
    EXPECT_NE(std::string(e.what()).find("tavro_svn.cfg"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(settings.SettingsLoaded);
  // A failed parse changes no field, unlike a value that does not convert, where the values read
  // before it are applied.
  EXPECT_EQ(settings.Language, 2000);  // values in memory untouched

  // Saving writes a readable file again, but keeps the user's file beside it.
  ASSERT_TRUE(settings.SaveSettings());
  // The unreadable file is kept with ".unreadable" added to its full name, and a new file is
  // written from the values in memory.
  EXPECT_EQ(ReadBytes(ConfigPath().string() + ".unreadable"), broken);
  EXPECT_EQ(ConfigValue("Language"), "2000");

  // A malformed file at construction raises too, and is not replaced by defaults.
  WriteBytes(ConfigPath(), broken);
  // At construction a malformed file also raises, and defaults are not written over it.
  EXPECT_THROW(TSettingsManager{true}, std::runtime_error);
  EXPECT_EQ(ReadBytes(ConfigPath()), broken);
}

// A file read as UTF-8 that holds other bytes is refused when it loads, as a malformed one
// is, so that it is kept beside a newly written one; declared ISO-8859-1, the same byte is a
// letter.
TEST_F(SettingsTest, ConfigurationWithBytesThatAreNoUtf8IsRefusedWhenItLoads) {
  TSettingsManager settings(true);
  settings.Language = 2000;
  ASSERT_TRUE(settings.SaveSettings());
  // The two bytes after "Gr" are not a valid UTF-8 sequence, so this value cannot be read as
  // UTF-8.
  const std::string body =
      "<TAVRO><Settings><LogFileFormat value=\"Gr\xFC\xDF"
      "e\"/>"
      "<Language value=\"1000\"/></Settings></TAVRO>";
  // An explicit utf-8 declaration and a missing declaration both make the file read as UTF-8, so
  // both rounds are refused.
  for (const std::string& declaration :
       {std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>"), std::string()}) {
    const std::string bad = declaration + body;
    WriteBytes(ConfigPath(), bad);
    try {
      settings.LoadSettings();
      FAIL() << "bytes that are no UTF-8 must be refused";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("tavro_svn.cfg"), std::string::npos) << e.what();
      // The message names the element that holds the bad bytes as well as the file.
      EXPECT_NE(std::string(e.what()).find("<LogFileFormat>"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(settings.SettingsLoaded);
    EXPECT_EQ(settings.Language, 2000);
    ASSERT_TRUE(settings.SaveSettings());
    // Each refused file is kept aside by the save; it is removed so the next round does not find a
    // leftover one.
    EXPECT_EQ(ReadBytes(ConfigPath().string() + ".unreadable"), bad);
    std::filesystem::remove(ConfigPath().string() + ".unreadable");
  }

  // Declared ISO-8859-1, each byte is one letter, and the value is held in memory as the UTF-8
  // "Grüße".
  WriteBytes(ConfigPath(), "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>" + body);
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.LogFileFormat, "Grüße");
  // A value with non-ASCII letters in memory must also save.
  EXPECT_TRUE(settings.SaveSettings());
}

TEST_F(SettingsTest, WithoutAppDataTheConfigurationLiesBesideTheModule) {
  // With all three variables unset, the file goes beside the module and no app-data folder is
  // created.
  EnvGuard noAppData("APPDATA", std::nullopt);
  EnvGuard noXdg("XDG_CONFIG_HOME", std::nullopt);
  EnvGuard noHome("HOME", std::nullopt);
  TSettingsManager settings(true);
  EXPECT_EQ(settings.ConfigFile, ModuleFolder() / "tavro_svn.cfg");
  EXPECT_TRUE(std::filesystem::exists(ModuleFolder() / "tavro_svn.cfg"));
  EXPECT_FALSE(std::filesystem::exists(AppData()));
}

TEST_F(SettingsTest, AppDataFallsBackToTheDesktopConfigFolders) {
  // An empty APPDATA counts as missing, so XDG_CONFIG_HOME is tried next.
  EnvGuard noAppData("APPDATA", "");
  EnvGuard xdg("XDG_CONFIG_HOME", (tmp / "xdg").string());
  EXPECT_EQ(TSettingsManager(false).ConfigFile, tmp / "xdg" / "TAVRO" / "tavro_svn.cfg");
  // With XDG_CONFIG_HOME unset too, the folder is HOME/.config.
  EnvGuard noXdg("XDG_CONFIG_HOME", std::nullopt);
  EnvGuard home("HOME", (tmp / "home").string());
  EXPECT_EQ(TSettingsManager(false).ConfigFile,
            tmp / "home" / ".config" / "TAVRO" / "tavro_svn.cfg");
}

TEST_F(SettingsTest, KindMasksWithoutDatabase) {
  TSettingsManager settings(false);
  // KindBit(n) is 1 << n for 0 to 15; any index outside that range gives 0xFFFF.
  EXPECT_EQ(TSettingsManager::KindBit(0), 1);
  EXPECT_EQ(TSettingsManager::KindBit(15), 0x8000);
  EXPECT_EQ(TSettingsManager::KindBit(16), 0xFFFF);
  EXPECT_EQ(TSettingsManager::KindBit(-1), 0xFFFF);

  // With no database, SetValidObjects returns false and sets the global mask, and
  // DatabaseValidObjects stays 0.
  EXPECT_FALSE(settings.SetValidObjects(0x7FFF));  // no database: the global mask
  EXPECT_EQ(settings.ValidObjects, 0x7FFF);
  EXPECT_TRUE(settings.IsKindEnabled(TSettingsManager::KindBit(14)));
  // KindBit(16) is 0xFFFF, so it counts as enabled only when all 16 bits are set, and 0x7FFF lacks
  // bit 15.
  EXPECT_FALSE(settings.IsKindEnabled(TSettingsManager::KindBit(16)));
  // Enabling bit 15 turns 0x7FFF into 0xFFFF, so the all-kinds mask now counts as enabled.
  settings.EnableKind(TSettingsManager::KindBit(15));
  EXPECT_TRUE(settings.IsKindEnabled(TSettingsManager::KindBit(16)));
  EXPECT_EQ(settings.DatabaseValidObjects, 0);
}

TEST_F(SettingsTest, ListsDataTablesAndAdditionalFolders) {
  TSettingsManager settings(false);
  // "*" alone makes every table a data table; with a name after it, only listed names count,
  // compared in any letter case.
  settings.SetDataTables("*");
  EXPECT_TRUE(settings.IsDataTable("anything"));
  settings.SetDataTables("*,Orders");
  EXPECT_TRUE(settings.IsDataTable("orders"));
  EXPECT_FALSE(settings.IsDataTable("Customers"));

  // The text uses the DelimitedText form: entries separated by ";" and names with blanks in
  // quotes.
  settings.SetAdditionalFolders("Shared;\"Common Code\"");
  EXPECT_EQ(settings.AdditionalFolders, (std::vector<std::string>{"Shared", "Common Code"}));
  // Letter case and one trailing slash are ignored, but a doubled slash is not.
  EXPECT_TRUE(settings.IsAdditionalFolder("shared/"));
  EXPECT_TRUE(settings.IsAdditionalFolder("COMMON CODE"));
  EXPECT_FALSE(settings.IsAdditionalFolder("Shared//"));
  EXPECT_FALSE(settings.IsAdditionalFolder("Other"));
}

TEST(DelimitedText, QuotesWhereNeededAndSplitsAsDelphiDoes) {
  struct Case {
    std::vector<std::string> list;
    std::string text;
  };
  // Each case must convert both ways. Quotes appear only around entries with a blank, a quote, the
  // delimiter or no text, and quotes inside are doubled; an empty list is empty text, while one
  // empty entry is two quotes.
  const Case cases[] = {
      {{}, ""},
      {{"a", "b"}, "a;b"},
      {{"My Folder", "x"}, "\"My Folder\";x"},
      {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
      {{"a;b"}, "\"a;b\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a;;b"},
      {{"Grüße"}, "Grüße"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DelimitedText(c.list, ';'), c.text);
    EXPECT_EQ(SplitDelimitedText(c.text, ';'), c.list);
  }
  // Blanks outside quotes split too; a trailing delimiter adds an empty entry.
  EXPECT_EQ(SplitDelimitedText("a b;c", ';'), (std::vector<std::string>{"a", "b", "c"}));
  // Blanks around entries are dropped and produce no empty entries.
  EXPECT_EQ(SplitDelimitedText("  a ; b", ';'), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(SplitDelimitedText("a;", ';'), (std::vector<std::string>{"a", ""}));
  EXPECT_EQ(SplitDelimitedText("T1,T2", ','), (std::vector<std::string>{"T1", "T2"}));
}

TEST(DelimitedText, NulEndsTheText) {
  using List = std::vector<std::string>;
  // The text ends at its first NUL byte, even inside quotes, so "quo\0ted" gives "quo" and the
  // rest is ignored.
  const std::pair<std::string, List> cases[] = {
      {std::string("\x02\0N", 3), {}},
      {std::string("\0", 1), {}},
      {std::string("a;b\0;c", 6), {"a", "b"}},
      {std::string("a;\0b", 4), {"a", ""}},
      {std::string("\"quo\0ted\";x", 11), {"quo"}},
      {std::string(" \0 a", 4), {}},
  };
  for (const auto& [text, expected] : cases) {
    // PrintToString shows the embedded NUL bytes in a failure message.
    EXPECT_EQ(SplitDelimitedText(text, ';'), expected) << testing::PrintToString(text);
  }
}

}  // namespace
