/*
 * Exercises text lookup, kind-name loading, help topics, help opening and placeholder expansion
 * through the process-wide globals that the foundation fixture provides. Each TextsTest case
 * installs a fresh settings manager first. Because of that, a Language set in one case affects
 * every later GetText and GetTextFmt call in that case, and the next case starts over. Cases that
 * need a log writer, regional settings or a working-copy provider put them into globals before
 * calling the code under test. The regional test does not use the fixture. It builds its own
 * globals scope for each locale, after that locale's environment is set.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FoundationFixture.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/process/Environment.h"
#include "support/DesktopOpenRecorder.h"

using namespace tavro;
using testsupport::ReadBytes;

namespace {

class TextsTest : public foundationtest::FoundationTest {
 protected:
  // Each case gets its own settings manager, so a Language chosen in one case never carries into
  // the next.
  TextsTest() { globals->SettingsManager = std::make_unique<TSettingsManager>(false); }
  // Returns a reference into globals, valid only while the same manager stays installed there.
  TSettingsManager& Settings() { return *globals->SettingsManager; }
};

TEST_F(TextsTest, TextsInBothLanguagesAndFormats) {
  // 2000 selects the English texts and 1000 the German ones, as the assertions on text 701 show.
  Settings().Language = 2000;
  EXPECT_EQ(GetText(701), "File\r%s\rnot found!");
  EXPECT_EQ(GetText(0), "English");
  // GetTextFmt fills the text's %s with the argument, so the path ends up between the two line
  // breaks.
  EXPECT_EQ(GetTextFmt(701, "/x/y.log"), "File\r/x/y.log\rnot found!");
  // An integer argument fills text 454's directive: 3 gives "3 Objects".
  EXPECT_EQ(GetTextFmt(454, 3), "<--[ 3 Objects exported! ]-->");
  Settings().Language = 1000;
  EXPECT_EQ(GetText(701), "Datei\r%s\rnicht vorhanden!");
  EXPECT_EQ(GetText(420), "Tabellen");
  EXPECT_EQ(GetTextFmt(701, "a"), "Datei\ra\rnicht vorhanden!");
}

TEST_F(TextsTest, MissingTextIsEmptyAndLogged) {
  // The folder is created first so the writer has somewhere to put t.log.
  std::filesystem::create_directories(tmp / "log");
  globals->LogWriter = std::make_unique<TLogWriter>(tmp / "log" / "t.log");
  // Enabled so that the misses below are written to t.log and can be read back at the end.
  globals->LogWriter->Enabled = true;
  // 150 lies between the groups 67–140 and 200–210 of the table, so it has no text in either
  // language.
  EXPECT_EQ(GetText(150), "");
  // Formatting a missing text gives an empty string, not the bare argument.
  EXPECT_EQ(GetTextFmt(150, 1), "");
  // A language other than the two makes every text missing, even where n + language hits a
  // number of the other block.
  Settings().Language = 1500;
  EXPECT_EQ(GetText(600), "");
  // The messages name the text number asked for: with language 1500 the lookup of 600 would be id
  // 2100, yet the log says '600'.
  const std::string log = ReadBytes(tmp / "log" / "t.log");
  EXPECT_NE(log.find("Resourcestring '150' not found!"), std::string::npos);
  EXPECT_NE(log.find("Resourcestring '600' not found!"), std::string::npos);
}

TEST_F(TextsTest, KindNamesInTheLanguageOfLoading) {
  Settings().Language = 2000;
  // LoadKindNames copies the names into globals once, in the language set at that moment.
  LoadKindNames();
  EXPECT_EQ(globals->KindNamePlural[0], "Tables");
  EXPECT_EQ(globals->KindNameSingular[0], "Table");
  // Slots 0 to 14 must be filled; slot 15 is expected to stay empty, as the two checks after the
  // loop require.
  for (int kind = 0; kind < 15; ++kind) {
    EXPECT_FALSE(globals->KindNamePlural[kind].empty()) << kind;
    EXPECT_FALSE(globals->KindNameSingular[kind].empty()) << kind;
  }
  EXPECT_EQ(globals->KindNamePlural[15], "");
  EXPECT_EQ(globals->KindNameSingular[15], "");
  Settings().Language = 1000;
  EXPECT_EQ(globals->KindNamePlural[0], "Tables");  // kept until loaded again
  LoadKindNames();
  // After reloading with 1000, the singular of kind 0 is German text 320.
  EXPECT_EQ(globals->KindNameSingular[0], "Tabelle");
}

TEST_F(TextsTest, HelpTopicsAndTheirPages) {
  // Contexts 150 and 0 share the welcome page. Every topic is the page name after a "::/" prefix.
  const std::pair<int, const char*> topics[] = {
      {100, "::/objecttypes.html"},    {200, "::/tableoptions.html"}, {300, "::/settings.html"},
      {400, "::/integration.html"},    {500, "::/about.html"},        {600, "::/import.html"},
      {700, "::/export.html"},         {800, "::/delete.html"},       {900, "::/create.html"},
      {1000, "::/edit_settings.html"}, {2000, "::/wizard.html"},      {150, "::/welcome.html"},
      {0, "::/welcome.html"},
  };
  // The pages are copied beside the module at build time; every topic has one.
  const std::filesystem::path built =
      std::filesystem::path(TAVRO_BINARY_DIR) / "addin" / "module" / "tavro_svn.help";
  for (const auto& [context, topic] : topics) {
    SCOPED_TRACE(context);
    EXPECT_EQ(HelpTopic(context), topic);
    // substr(3) drops "::/", so "::/export.html" becomes "export.html", the file HelpPage joins
    // under the module's help folder.
    const std::string page = std::string(topic).substr(3);
    EXPECT_EQ(HelpPage(context), ModuleFolder() / "tavro_svn.help" / page);
    // The page is read from the build tree rather than ModuleFolder, and must contain a level-one
    // heading.
    const std::string html = ReadBytes(built / page);
    EXPECT_NE(html.find("<h1>"), std::string::npos);
  }
}

TEST_F(TextsTest, ShowHelpTopicOpensThePage) {
  {
    // The recorder lives only in this block, so the second half runs without it.
    const testsupport::DesktopOpenRecorder opener(tmp.path());
    ShowHelpTopic(700);
    // WaitForOpened waits for the opened path; context 700 maps to export.html in the topic table
    // above.
    EXPECT_EQ(opener.WaitForOpened(), (ModuleFolder() / "tavro_svn.help" / "export.html").string());
  }

  // An opener that cannot start does not reach the caller.
  testsupport::EnvGuard broken("TAVRO_OPEN_COMMAND", (tmp / "no-such-program").string());
  EXPECT_NO_THROW(ShowHelpTopic(100));
}

// Working-copy facts from a fixed record, as version control would give them.
class FixedWorkingCopy : public IWorkingCopyInfo {
 public:
  // Holds the answer it gives to every query; nullopt makes each Query report no facts.
  explicit FixedWorkingCopy(std::optional<TWorkingCopyFacts> facts) : facts_(std::move(facts)) {}
  std::optional<TWorkingCopyFacts> Query(const std::string& folder) override {
    // Records every folder asked about, so a test can check which folder the expansion passed and
    // how often.
    folders.push_back(folder);
    return facts_;
  }
  std::vector<std::string> folders;

 private:
  std::optional<TWorkingCopyFacts> facts_;
};

TEST_F(TextsTest, PlaceholdersAreReplacedExactly) {
  // German regional settings fix the date form, so today can be formatted exactly as the expansion
  // formats it.
  globals->RegionalSettings = platform::FormatSettings::German();
  const std::string today = platform::DateToStr(com::DateTime::Now(), globals->RegionalSettings);
  const std::string user = platform::UserName();

  // Both {Date} occurrences are replaced, not only the first.
  const com::Variant both = ExpandPlaceholders(com::Variant("{Date} by {WinUser}, {Date}"));
  EXPECT_EQ(both.toString(), today + " by " + user + ", " + today);
  // Placeholder names match case-sensitively; other spellings stay as written.
  EXPECT_EQ(ExpandPlaceholders(com::Variant("{date} {WINUSER}")).toString(), "{date} {WINUSER}");
  const std::string dateTime = ExpandPlaceholders(com::Variant("{DateTime}")).toString();
  // rfind(s, 0) == 0 is a prefix test: {DateTime} must start with today's date.
  EXPECT_EQ(dateTime.rfind(today, 0), 0u) << dateTime;  // {Date} does not match inside it
  const std::string computer = ExpandPlaceholders(com::Variant("{WinComputer}")).toString();
  // The computer name depends on the host, so only that it is present and at most 15 characters
  // long is asserted.
  EXPECT_FALSE(computer.empty());
  EXPECT_LE(computer.size(), 15u);

  // Values without placeholders keep their type.
  const com::Variant number(std::int32_t{42});
  // An int32 of 42 comes back equal to itself, not as the string "42".
  EXPECT_EQ(ExpandPlaceholders(number), number);
  EXPECT_TRUE(ExpandPlaceholders(com::Variant::Null()).isNull());
}

// Without settings of its own, the process-wide state takes the user's locale, and {Date} and
// {DateTime} are written in its short date and long time formats.
TEST(RegionalPlaceholders, DateAndDateTimeFollowTheUsersLocale) {
  const struct {
    const char* locale;
    const char* datePattern;
    const char* timePattern;
  } cases[] = {
      {"de_DE.UTF-8", "dd.mm.yy", "hh:nn:ss"},
      {"en_GB.UTF-8", "dd/mm/yyyy", "hh:nn:ss"},
      {"en_US.UTF-8", "m/d/yy", "h:nn:ss AMPM"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    // The locale is set before TGlobalsScope is built, so the new globals take it up.
    const testsupport::EnvGuard all("LC_ALL", c.locale);
    TGlobalsScope globals;
    // now and after bracket the expansion, so either moment may have produced the text.
    const com::DateTime now = com::DateTime::Now();
    const std::string date = ExpandPlaceholders(com::Variant("{Date}")).toString();
    const std::string dateTime = ExpandPlaceholders(com::Variant("{DateTime}")).toString();
    const com::DateTime after = com::DateTime::Now();
    // The test may straddle midnight: either day's form is right.
    const platform::FormatSettings& regional = globals->RegionalSettings;
    EXPECT_TRUE(date == platform::FormatDateTime(c.datePattern, now, regional) ||
                date == platform::FormatDateTime(c.datePattern, after, regional))
        << date;
    // {DateTime} is the date, one space, then the time.
    EXPECT_EQ(dateTime.rfind(date + " ", 0), 0u) << dateTime;
    // The time starts after the date and the space; in de_DE, "04.03.11 05:06:07" gives
    // "05:06:07".
    const std::string time = dateTime.substr(date.size() + 1);
    EXPECT_TRUE(time == platform::FormatDateTime(c.timePattern, now, regional) ||
                time == platform::FormatDateTime(c.timePattern, after, regional) ||
                time.empty())  // exactly midnight
        << dateTime;
  }
}

TEST_F(TextsTest, RevisionPlaceholdersNeedWorkingCopyFacts) {
  globals->RegionalSettings = platform::FormatSettings::German();
  const com::Variant text("r{SVNRevision} of {SVNDate} ({SVNDateTime})");
  // No provider registered: they stay.
  EXPECT_EQ(ExpandPlaceholders(text), text);

  // The provider is asked about the project folder, so setting it here lets the recorded folder be
  // compared.
  Settings().ProjectFolder = (tmp / "wc").string();
  auto noFacts = std::make_shared<FixedWorkingCopy>(std::nullopt);
  globals->WorkingCopyInfo = noFacts;
  EXPECT_EQ(ExpandPlaceholders(text), text);
  // The text has three placeholders, yet there is one query: the facts are fetched once per
  // expansion.
  EXPECT_EQ(noFacts->folders, (std::vector<std::string>{(tmp / "wc").string()}));

  // A revision without a readable date replaces only the revision.
  globals->WorkingCopyInfo = std::make_shared<FixedWorkingCopy>(TWorkingCopyFacts{17, {}});
  EXPECT_EQ(ExpandPlaceholders(text).toString(), "r17 of {SVNDate} ({SVNDateTime})");

  globals->WorkingCopyInfo = std::make_shared<FixedWorkingCopy>(
      TWorkingCopyFacts{42, com::DateTime::FromParts(2011, 3, 4, 5, 6, 7)});
  // With German settings, the fixed timestamp gives the date with a four-digit year, and
  // {SVNDateTime} appends the time after a space.
  EXPECT_EQ(ExpandPlaceholders(text).toString(), "r42 of 04.03.2011 (04.03.2011 05:06:07)");
}

}  // namespace
