// The foundation against a real stand-in database: the functions that ask the host, the
// per-database settings file beside the database, the project folder relative to it, and the
// build file.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "FoundationFixture.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uImportConfig.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "standins/access/app/Application.h"

using namespace tavro;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

class HostSettingsTest : public foundationtest::FoundationTest {
 protected:
  HostSettingsTest() {
    std::filesystem::create_directories(DataFolder());
    standin::ApplicationOptions options;
    options.version = 11;
    app = standin::StandinApplication::Create(options);
    globals->Application = app;
  }

  std::filesystem::path DataFolder() const { return tmp / "Data"; }
  std::filesystem::path Database() const { return DataFolder() / "Orders.mdb"; }
  std::filesystem::path TavroFile() const { return DataFolder() / "Orders.tavro"; }

  // The first call creates the database and later calls reopen the same file, so a test can close
  // it, open another and come back to find its .tavro file unchanged.
  void OpenDatabase() {
    if (!std::filesystem::exists(Database())) {
      app->NewCurrentDatabase(Database().string());
    } else {
      app->OpenCurrentDatabase(Database().string());
    }
  }
  TSettingsManager& MakeSettings() {
    // Each call replaces the global settings manager with a new one, as a new session would. A
    // reference from an earlier call must not be used after the next one, because the object
    // behind it is gone.
    globals->SettingsManager = std::make_unique<TSettingsManager>(true);
    return *globals->SettingsManager;
  }
  static std::string Lines(std::initializer_list<const char*> lines) {
    // Every line, the last included, ends in CRLF, the layout of the settings file: {"a", "b"}
    // gives "a\r\nb\r\n".
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
  }

  std::shared_ptr<standin::StandinApplication> app;
};

TEST_F(HostSettingsTest, HostFunctionsFollowTheOpenDatabase) {
  EXPECT_FALSE(IsDatabaseOpen());
  EXPECT_FALSE(IsJetProject());
  EXPECT_EQ(CurrentDatabaseName(), "");
  // With no database there is no file to name a side file after, so the call throws instead of
  // returning a path.
  EXPECT_THROW(CurrentProjectSideFile(".tavro"), std::runtime_error);

  OpenDatabase();
  EXPECT_TRUE(IsDatabaseOpen());
  EXPECT_TRUE(IsJetProject());
  EXPECT_EQ(std::filesystem::path(CurrentDatabaseName()), Database());
  // The side file is the database path with its extension replaced: Orders.mdb gives Orders.tavro,
  // and the build file is named the same way.
  EXPECT_EQ(CurrentProjectSideFile(".tavro"), TavroFile());
  EXPECT_EQ(CurrentBuildFile(), DataFolder() / "Orders.build");

  app->CloseCurrentDatabase();
  EXPECT_FALSE(IsDatabaseOpen());
  EXPECT_EQ(CurrentDatabaseName(), "");

  // Without a host nothing is open either.
  globals->Application.reset();
  // Dropping the host from the globals must also read as no database open, not as an error.
  EXPECT_FALSE(IsDatabaseOpen());
}

TEST_F(HostSettingsTest, DatabaseSettingsFileIsTwelveAnsiLinesWithCrLf) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  // The list is comma-separated and quotes protect names with spaces: this gives {"Orders", "Order
  // Details"}, and the same form is written back.
  settings.SetDataTables("Orders,\"Order Details\"");
  settings.DatabaseValidObjects = 0x00FF;
  // The spaces around the name are trimmed when it is written, as the fifth line of the file
  // shows.
  settings.ExportMethod = "  BeforeExport ";
  settings.ExportAsk = true;
  settings.ImportMethod = "AfterImport";
  settings.RunOnBuild = true;
  settings.MDEName = "MakeMde";
  // With a database open only the database's style changes: the global NamingPref stays 0 while
  // the twelfth line of the file becomes 1.
  EXPECT_TRUE(settings.SetNamingPref(1));  // a database is open: its style, not the global one
  EXPECT_EQ(settings.NamingPref, 0);
  // The project folder goes to the first line and the semicolon list to the second. Ü is written
  // as the single byte 0xDC because every value here fits the ANSI code page, and true booleans
  // come out as -1 (sixth and tenth lines).
  ASSERT_TRUE(settings.WriteDatabaseSettings("/work/Übersicht", "Shared;\"Common Code\""));
  EXPECT_EQ(ReadBytes(TavroFile()),
            "/work/\xDC"
            "bersicht\r\nShared;\"Common Code\"\r\nOrders,\"Order Details\"\r\n"
            "255\r\nBeforeExport\r\n-1\r\nAfterImport\r\n0\r\n0\r\n-1\r\nMakeMde\r\n1\r\n");

  const std::string before = ReadBytes(TavroFile());

  // Loading reads it back.
  settings.ProjectFolder.clear();
  // Both values are cleared first, so what is checked below must come from the file and not from
  // memory.
  settings.DatabaseNamingPref.reset();
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.ProjectFolder, "/work/Übersicht");
  EXPECT_EQ(settings.AdditionalFolders, (std::vector<std::string>{"Shared", "Common Code"}));
  EXPECT_EQ(settings.DataTables, (std::vector<std::string>{"Orders", "Order Details"}));
  EXPECT_EQ(settings.DatabaseValidObjects, 0x00FF);
  EXPECT_EQ(settings.ExportMethod, "BeforeExport");
  EXPECT_TRUE(settings.ExportAsk);
  EXPECT_TRUE(settings.RunOnBuild);
  EXPECT_FALSE(settings.ImportAsk);
  EXPECT_EQ(settings.EffectiveNamingPref(), 1);
  EXPECT_EQ(settings.NamingPref, 0);

  app->CloseCurrentDatabase();
  // With the database closed the write returns false and the existing file stays byte for byte as
  // it was.
  EXPECT_FALSE(settings.WriteDatabaseSettings("/x", ""));  // no database: nothing written
  EXPECT_EQ(ReadBytes(TavroFile()), before);
}

TEST_F(HostSettingsTest, ShortFilesAndLineTwelveOverrideForThatDatabaseOnly) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  settings.ValidObjects = 0x0123;
  // This puts the global mask 0x0123 into the configuration; the short file below must fall back
  // to it.
  ASSERT_TRUE(settings.SaveSettings());

  // A two-line file leaves the later lines at their defaults: "*" for the data tables, meaning
  // every table, the global mask for the database mask, and the global naming style.
  WriteBytes(TavroFile(), Lines({"/wc/orders", "Shared"}));
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.ProjectFolder, "/wc/orders");
  EXPECT_EQ(settings.GetDataTables(), "*");
  EXPECT_TRUE(settings.IsDataTable("Anything"));
  EXPECT_EQ(settings.DatabaseValidObjects, 0x0123);
  EXPECT_EQ(settings.EffectiveNamingPref(), 0);

  // A full twelve-line file whose last line is 2 gives this database style 2, while the global
  // NamingPref stays 0.
  WriteBytes(TavroFile(),
             Lines({"/wc/orders", "", "", "65535", "", "0", "", "0", "0", "0", "", "2"}));
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.EffectiveNamingPref(), 2);
  EXPECT_EQ(settings.NamingPref, 0);
  // Style 2 puts forms in a Forms folder; the global style 0 gives the flat name F_Form1.def
  // checked further down.
  EXPECT_EQ(ObjectFileName('F', "Form1"), "Forms/Form1.def");
  EXPECT_TRUE(settings.IsKindEnabled(TSettingsManager::KindBit(16)));

  // Another database without its own line 12 gets the global style again.
  app->CloseCurrentDatabase();
  // Loading with no database open succeeds and drops the override, so the global style applies
  // again.
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.EffectiveNamingPref(), 0);
  EXPECT_EQ(ObjectFileName('F', "Form1"), "F_Form1.def");
}

TEST_F(HostSettingsTest, NonNumericLinesGiveFalseWithEarlierLinesKept) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  WriteBytes(TavroFile(),
             Lines({"/wc/a", "X", "T1", "all", "Before", "0", "", "0", "0", "0", "", "1"}));
  // The fourth line "all" is not a number, so loading stops there and returns false. The lines
  // before it stay read (folder, tables "T1"), the lines after it are not (ExportMethod stays
  // empty), and the style is the global one.
  EXPECT_FALSE(settings.LoadSettings());
  EXPECT_FALSE(settings.SettingsLoaded);
  EXPECT_EQ(settings.ProjectFolder, "/wc/a");
  EXPECT_EQ(settings.GetDataTables(), "T1");
  EXPECT_EQ(settings.ExportMethod, "");  // after the bad line: not read
  EXPECT_EQ(settings.EffectiveNamingPref(), 0);

  // Here only the twelfth line is bad, so everything up to it is kept, including the mask 7, while
  // the style still falls back to the global 0.
  WriteBytes(TavroFile(), Lines({"/wc/b", "", "", "7", "", "0", "", "0", "0", "0", "", "two"}));
  EXPECT_FALSE(settings.LoadSettings());
  EXPECT_EQ(settings.ProjectFolder, "/wc/b");
  EXPECT_EQ(settings.DatabaseValidObjects, 7);
  EXPECT_EQ(settings.EffectiveNamingPref(), 0);
}

TEST_F(HostSettingsTest, SavingWithADatabaseStyleKeepsTheGlobalStyleForOtherDatabases) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  WriteBytes(TavroFile(),
             Lines({"/wc/orders", "", "*", "65535", "", "0", "", "0", "0", "0", "", "2"}));
  ASSERT_TRUE(settings.LoadSettings());
  ASSERT_EQ(settings.EffectiveNamingPref(), 2);

  // Saved with the override in force: the configuration keeps the global style, the database
  // file keeps its own.
  ASSERT_TRUE(settings.SaveSettings());
  // The configuration keeps the global style 0 even though style 2 was in force when it was saved.
  EXPECT_NE(ReadBytes(ConfigPath()).find("<NamingPref value=\"0\""), std::string::npos);
  // The last three bytes are the twelfth line, so this checks the database's own style in the side
  // file.
  EXPECT_EQ(ReadBytes(TavroFile()).substr(ReadBytes(TavroFile()).size() - 3), "2\r\n");

  // Loaded afresh (a new session) with another database open: the global style.
  app->CloseCurrentDatabase();
  // The new database has no .tavro file, so nothing gives it its own style.
  app->NewCurrentDatabase((DataFolder() / "Other.mdb").string());
  TSettingsManager& reloaded = MakeSettings();
  EXPECT_EQ(reloaded.NamingPref, 0);
  EXPECT_EQ(reloaded.EffectiveNamingPref(), 0);
  EXPECT_EQ(ObjectFileName('F', "Form1"), "F_Form1.def");

  // Back to the first database: its own style again.
  app->CloseCurrentDatabase();
  OpenDatabase();
  // Reopening the first database and loading brings back its twelfth line, style 2.
  ASSERT_TRUE(reloaded.LoadSettings());
  EXPECT_EQ(reloaded.EffectiveNamingPref(), 2);
  EXPECT_EQ(ObjectFileName('F', "Form1"), "Forms/Form1.def");

  // Changing the style while a database is open changes that database only; without a
  // database it changes the global style.
  EXPECT_TRUE(reloaded.SetNamingPref(1));
  // After SetNamingPref(1) with the database open, the save writes 1 to the side file and leaves 0
  // in the configuration.
  ASSERT_TRUE(reloaded.SaveSettings());
  EXPECT_NE(ReadBytes(ConfigPath()).find("<NamingPref value=\"0\""), std::string::npos);
  EXPECT_EQ(ReadBytes(TavroFile()).substr(ReadBytes(TavroFile()).size() - 3), "1\r\n");
  app->CloseCurrentDatabase();
  ASSERT_TRUE(reloaded.LoadSettings());
  EXPECT_EQ(reloaded.EffectiveNamingPref(), 0);
  // With no database open the call returns false, yet it sets the global style to 2, which the
  // save then puts into the configuration.
  EXPECT_FALSE(reloaded.SetNamingPref(2));
  EXPECT_EQ(reloaded.NamingPref, 2);
  ASSERT_TRUE(reloaded.SaveSettings());
  EXPECT_NE(ReadBytes(ConfigPath()).find("<NamingPref value=\"2\""), std::string::npos);
  // 3 lies outside the styles 0 to 2: the call throws and the global style keeps its value.
  EXPECT_THROW(reloaded.SetNamingPref(3), std::out_of_range);
  EXPECT_EQ(reloaded.NamingPref, 2);
}

TEST_F(HostSettingsTest, LineTwelveOutsideTheThreeStylesIsABadValue) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  for (const char* bad : {"3", "255", "-1", "256", "1x"}) {
    SCOPED_TRACE(bad);
    // A valid file with style 1 is loaded first, so the check below shows that a bad line does not
    // leave the previous database's style in place.
    WriteBytes(TavroFile(),
               Lines({"/wc/a", "", "*", "65535", "", "0", "", "0", "0", "0", "", "1"}));
    ASSERT_TRUE(settings.LoadSettings());
    ASSERT_EQ(settings.EffectiveNamingPref(), 1);

    WriteBytes(TavroFile(),
               Lines({"/wc/b", "", "*", "65535", "", "0", "", "0", "0", "0", "", bad}));
    // Each of 3, 255, -1, 256 and 1x makes loading return false. The earlier lines are still read,
    // and the style falls back to the global 0.
    EXPECT_FALSE(settings.LoadSettings());
    EXPECT_EQ(settings.ProjectFolder, "/wc/b");    // the lines before it were read
    EXPECT_EQ(settings.EffectiveNamingPref(), 0);  // the global style, not the last database's
    EXPECT_EQ(ObjectFileName('F', "Form1"), "F_Form1.def");
  }
}

TEST_F(HostSettingsTest, DatabaseFolderThatCannotBeWrittenGivesFalseAndWritesNothing) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  ASSERT_TRUE(settings.WriteDatabaseSettings("/wc/orders", ""));
  const std::string before = ReadBytes(TavroFile());

  // The database's folder is replaced by a regular file (permissions do not stop root).
  const std::filesystem::path moved = tmp / "Data.moved";
  // The folder is moved aside and a regular file takes its name, so the side file's folder cannot
  // be opened at all.
  std::filesystem::rename(DataFolder(), moved);
  WriteBytes(DataFolder(), "not a folder");
  // The write fails and touches neither the file standing in for the folder nor the old side file.
  EXPECT_FALSE(settings.WriteDatabaseSettings("/wc/other", ""));
  EXPECT_EQ(ReadBytes(DataFolder()), "not a folder");
  EXPECT_EQ(ReadBytes(moved / "Orders.tavro"), before);

  // SaveSettings still writes the configuration file, and reports the failed half.
  settings.Language = 2000;
  // SaveSettings writes the configuration, with Language 2000 as proof, and still returns false
  // because the database half failed.
  EXPECT_FALSE(settings.SaveSettings());
  EXPECT_NE(ReadBytes(ConfigPath()).find("<Language value=\"2000\""), std::string::npos);
  EXPECT_EQ(ReadBytes(DataFolder()), "not a folder");
  EXPECT_EQ(ReadBytes(moved / "Orders.tavro"), before);

  // The data folder is put back so the database's path is valid again.
  std::filesystem::remove(DataFolder());
  std::filesystem::rename(moved, DataFolder());
}

// Values beyond the ANSI code page make the file UTF-8 with a byte-order mark, which loads
// back; values within it keep the file in the code page.
TEST_F(HostSettingsTest, ValuesBeyondTheAnsiCodePageAreSavedAsUtf8WithByteOrderMark) {
  OpenDatabase();
  // ansi is true only for the case whose characters all fit the ANSI code page. Cyrillic, Ł, ó, ź
  // and 表 do not; Ü, ö, ß and € are treated as fitting.
  const struct {
    const char* folder;
    const char* table;
    bool ansi;
  } cases[] = {
      {"/work/Проект", "Orders", false},
      {"/work/Übersicht", "Łódź", false},
      {"/work/表", "Łódź", false},
      {"/work/Übersicht", "Größe €", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder + std::string(" ") + c.table);
    // Each case starts a new manager, so one case's values cannot carry over to the next.
    TSettingsManager& settings = MakeSettings();
    settings.ProjectFolder = c.folder;
    settings.DataTables = {c.table};
    settings.DatabaseValidObjects = 0x0003;
    ASSERT_TRUE(settings.SaveSettings());
    const std::string bytes = ReadBytes(TavroFile());
    // The byte-order mark is there exactly when some value does not fit the code page, and CRLF
    // line ends are used either way.
    EXPECT_EQ(bytes.starts_with("\xEF\xBB\xBF"), !c.ansi);
    EXPECT_NE(bytes.find("\r\n"), std::string::npos);

    // A new manager reads the file back, so these checks prove that the encoding it chose loads
    // again.
    TSettingsManager& reloaded = MakeSettings();
    EXPECT_EQ(reloaded.ProjectFolder, c.folder);
    EXPECT_EQ(reloaded.DataTables, std::vector<std::string>{c.table});
    EXPECT_EQ(reloaded.DatabaseValidObjects, 0x0003);
  }
}

// The configuration file is what makes settings load: without one nothing is read, also not
// the per-database file.
TEST_F(HostSettingsTest, WithoutConfigurationFileNothingIsRead) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  settings.ProjectFolder = "/in/memory";
  // The configuration that MakeSettings wrote is removed after construction; the next load finds
  // none.
  std::filesystem::remove(ConfigPath());
  WriteBytes(TavroFile(), Lines({"/wc/orders", "Shared", "*", "255"}));
  // Loading still returns true and marks settings as loaded, but reads nothing: ProjectFolder
  // keeps its in-memory value and the side file is ignored.
  EXPECT_TRUE(settings.LoadSettings());
  EXPECT_TRUE(settings.SettingsLoaded);
  EXPECT_EQ(settings.ProjectFolder, "/in/memory");
  EXPECT_TRUE(settings.AdditionalFolders.empty());
}

// A NUL byte in a list line ends that line's list; loading finishes.
TEST_F(HostSettingsTest, NulByteInAListLineEndsTheList) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  // The lines end in LF only. The NUL in the second line ends that list, which comes out empty,
  // and in the third line the NUL after "T1," ends it with an empty second name, giving {"T1",
  // ""}.
  const char bytes[] = "/wc\n\x02\x00N\nT1,\x00T2\n";
  // sizeof minus one drops the literal's closing NUL and keeps the NULs inside it.
  WriteBytes(TavroFile(), std::string(bytes, sizeof bytes - 1));
  EXPECT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.ProjectFolder, "/wc");
  EXPECT_TRUE(settings.AdditionalFolders.empty());
  EXPECT_EQ(settings.DataTables, (std::vector<std::string>{"T1", ""}));
}

TEST_F(HostSettingsTest, DatabaseWithoutSettingsFileDoesNotInheritTheLastOne) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  WriteBytes(TavroFile(), Lines({"/wc/orders", "Shared", "*", "255"}));
  ASSERT_TRUE(settings.LoadSettings());
  ASSERT_EQ(settings.ProjectFolder, "/wc/orders");

  app->CloseCurrentDatabase();
  app->NewCurrentDatabase((DataFolder() / "Other.mdb").string());
  // The other database has no side file, so its values are reset rather than kept from the first
  // one: an empty folder, no additional folders and a mask of 0, under which forms are not
  // enabled.
  ASSERT_TRUE(settings.LoadSettings());
  EXPECT_EQ(settings.ProjectFolder, "");
  EXPECT_TRUE(settings.AdditionalFolders.empty());
  EXPECT_EQ(settings.DatabaseValidObjects, 0);
  EXPECT_FALSE(settings.IsKindEnabled(TSettingsManager::KindBit(okForm)));
  EXPECT_EQ(settings.GetProjectFolder(), "");
}

TEST_F(HostSettingsTest, ValidObjectsWorkOnTheDatabaseMaskWhileOpen) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  // While a database is open, the kind checks and changes act on the database mask, not on the
  // global one.
  settings.DatabaseValidObjects = 0;
  EXPECT_FALSE(settings.IsKindEnabled(TSettingsManager::KindBit(okTable)));
  // EnableKind sets the table bit in the database mask only, 0 becoming 1, while the global mask
  // stays 0xFFFF.
  settings.EnableKind(TSettingsManager::KindBit(okTable));
  EXPECT_EQ(settings.DatabaseValidObjects, 1);
  EXPECT_EQ(settings.ValidObjects, 0xFFFF);
  // SetValidObjects replaces the database mask as a whole while a database is open.
  EXPECT_TRUE(settings.SetValidObjects(0x0006));
  EXPECT_EQ(settings.DatabaseValidObjects, 0x0006);

  // Saved: the global mask to the configuration, the database mask beside the database.
  ASSERT_TRUE(settings.SaveSettings());
  const std::string config = ReadBytes(ConfigPath());
  EXPECT_NE(config.find("<ValidObjects value=\"65535\""), std::string::npos);
  const std::string lines = ReadBytes(TavroFile());
  // The database mask 6 is stored as a line of its own in the side file, between CRLFs.
  EXPECT_NE(lines.find("\r\n6\r\n"), std::string::npos) << lines;
}

TEST_F(HostSettingsTest, ProjectFolderRelativeToTheDatabase) {
  OpenDatabase();
  TSettingsManager& settings = MakeSettings();
  // With UseProjectPath set, a relative folder is taken relative to the database's folder.
  settings.UseProjectPath = true;
  settings.ProjectFolder = "Source/";
  // While the folder does not exist, the joined path is returned as it is, trailing slash
  // included.
  EXPECT_EQ(settings.GetProjectFolder(), (DataFolder() / "Source/").string());  // missing: as is
  settings.ProjectFolder = "Source";
  EXPECT_EQ(settings.GetProjectFolder(), (DataFolder() / "Source").string());  // no "/" added
  std::filesystem::create_directories(DataFolder() / "Source");
  // Once the folder exists, the path ends in a single "/", even when the setting had none.
  EXPECT_EQ(settings.GetProjectFolder(), (DataFolder() / "Source").string() + "/");
  settings.ProjectFolder = "Source/../Source/";
  // The ".." step is resolved away, giving the same folder with one trailing slash.
  EXPECT_EQ(settings.GetProjectFolder(), (DataFolder() / "Source").string() + "/");
  settings.ProjectFolder = "";
  // An empty setting gives the database's own folder.
  EXPECT_EQ(settings.GetProjectFolder(), DataFolder().string() + "/");

  settings.UseProjectPath = false;
  // Without UseProjectPath an empty setting gives an empty result. An absolute folder that exists
  // is still returned with a trailing slash, as the next check shows.
  EXPECT_EQ(settings.GetProjectFolder(), "");
  settings.ProjectFolder = (DataFolder() / "Source").string();
  EXPECT_EQ(settings.GetProjectFolder(), (DataFolder() / "Source").string() + "/");
}

TEST_F(HostSettingsTest, NewConfigurationDoesNotWipeTheOpenDatabasesFile) {
  OpenDatabase();
  const std::string lines = Lines({"/wc/orders", "", "*", "255"});
  WriteBytes(TavroFile(), lines);
  // No configuration exists yet, so constructing the manager must create one.
  ASSERT_FALSE(std::filesystem::exists(ConfigPath()));
  // Construction writes the default configuration and then reads the open database's side file
  // without overwriting it.
  TSettingsManager& settings = MakeSettings();  // writes the default configuration
  EXPECT_TRUE(std::filesystem::exists(ConfigPath()));
  EXPECT_EQ(ReadBytes(TavroFile()), lines);
  EXPECT_EQ(settings.ProjectFolder, "/wc/orders");
}

TEST_F(HostSettingsTest, BuildFileBesideTheOpenDatabase) {
  // With no database open there is nowhere for a build file to be, so the answer is false.
  EXPECT_FALSE(BuildFileExists());
  OpenDatabase();
  EXPECT_FALSE(BuildFileExists());
  // The default constructor takes the open database's build file, which saving then creates beside
  // Orders.mdb.
  TImportConfig config;
  EXPECT_EQ(config.BuildFile, DataFolder() / "Orders.build");
  EXPECT_TRUE(config.IsMissing());
  config.AddObject(okTable, "Customers");
  ASSERT_TRUE(config.SaveBuildFile());
  EXPECT_TRUE(BuildFileExists());
  TImportConfig loaded;
  ASSERT_TRUE(loaded.LoadBuildFile());
  EXPECT_TRUE(loaded.ContainsObject(okTable, "Customers"));
}

}  // namespace
