// The working-copy facts (revision, date, URL, modified, locked) read from real working copies,
// and what the runner and the placeholders make of them.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <functional>

#include "VcsFixture.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/DateTimeFormat.h"
#include "support/TempDir.h"
#include "vcs/uRepositoryInfo.h"
#include "vcs/uSvnCommand.h"
#include "vcs/uSvnWizard.h"

namespace fs = std::filesystem;
using namespace tavro;
using vcstest::Svn;
using vcstest::SvnItem;
using vcstest::VcsTest;

namespace {

// Each test gets its own temporary folder and the fixture's repository, reached by repositoryUrl_.
class WorkingCopyInfo : public VcsTest {
 protected:
  // A working copy at `name` with a.txt committed (revision 1).
  fs::path WorkingCopyWithFile(const std::string& name = "wc") {
    // Checked out from the fixture's repository; the commit afterwards makes a.txt the first
    // revision.
    const fs::path wc = CheckOutWithSvn(repositoryUrl_, Temp() / name);
    testsupport::WriteBytes(wc / "a.txt", "one\n");
    Svn({"add", (wc / "a.txt").string()});
    Svn({"commit", "-m", "first", wc.string()});
    return wc;
  }

  // Reads the facts with a runner built with an empty argument; a false result is reported, and an
  // error thrown by GetEntry ends the calling test.
  static TTortoiseEntry Entry(const fs::path& folder) {
    TTortoiseEntry entry;
    EXPECT_TRUE(TTortoiseSVN("").GetEntry(entry, folder.string()));
    return entry;
  }

  // The commit date svn tells for an item, as local time.
  static com::DateTime CommitDate(const fs::path& item) {
    // svn's UTC timestamp is turned into local time; a value that cannot be read gives a zero
    // date, so the comparison fails instead of crashing.
    const auto date = SvnDateToLocal(SvnItem("last-changed-date", item));
    EXPECT_TRUE(date.has_value());
    return date.value_or(com::DateTime{});
  }
};

TEST(SvnDate, UtcTimeStampsBecomeLocalTime) {
  // tm_year counts from 1900 and tm_mon from 0, so 4 is the fifth month; timegm reads the fields
  // as UTC.
  std::tm utc{};
  utc.tm_year = 2024 - 1900;
  utc.tm_mon = 4;
  utc.tm_mday = 1;
  utc.tm_hour = 22;
  utc.tm_min = 11;
  utc.tm_sec = 12;
  const com::DateTime expected = com::DateTime::FromUnixTime(::timegm(&utc));
  EXPECT_EQ(SvnDateToLocal("2024-05-01T22:11:12.345678Z"), expected);
  // Fractions of a second are dropped: the value with and without microseconds gives the same
  // time.
  EXPECT_EQ(SvnDateToLocal("2024-05-01T22:11:12Z"), expected);
  {
    SCOPED_TRACE("two hours east of UTC");
    // In a POSIX TZ value the sign is reversed, so "XYZ-2" is UTC+2; tzset applies it, and
    // 22:11:12 UTC becomes 00:11:12 on the next day.
    testsupport::EnvGuard zone("TZ", std::string("XYZ-2"));
    ::tzset();
    EXPECT_EQ(SvnDateToLocal("2024-05-01T22:11:12.345678Z"),
              com::DateTime::FromParts(2024, 5, 2, 0, 11, 12));
  }
  ::tzset();
  // Rejected: empty text, a date alone, no "Z", a numeric offset, month 13, trailing characters,
  // words, years before 100 and a negative year.
  for (const char* bad :
       {"", "2024-05-01", "2024-05-01T22:11:12", "2024-05-01T22:11:12+02:00",
        "2024-13-01T22:11:12Z", "2024-05-01T22:11:12.5Zx", "yesterday", "0050-05-01T22:11:12Z",
        "0000-01-01T00:00:00Z", "0099-12-31T23:59:59Z", "-999-01-01T00:00:00Z"}) {
    EXPECT_FALSE(SvnDateToLocal(bad).has_value()) << bad;
  }
}

// A date that no date-time value holds is the reader's own error, naming the date.
TEST(SvnDate, StatusWithADateBeforeTheYear100IsTheReadersError) {
  // Status XML whose commit date lies before the year 100.
  const std::string status =
      "<?xml version=\"1.0\"?><status><target path=\".\"><entry path=\".\">"
      "<wc-status item=\"normal\" props=\"none\" revision=\"3\">"
      "<commit revision=\"3\"><date>0050-05-01T22:11:12.000000Z</date></commit>"
      "</wc-status></entry></target></status>";
  TWorkingCopyState state;
  try {
    // The reader must throw its own error type; any other exception fails the test with its text.
    AddSvnStatus(status, state);
    FAIL() << "no error";
  } catch (const ESvnError& e) {
    EXPECT_NE(std::string(e.what()).find("0050-05-01T22:11:12"), std::string::npos) << e.what();
  } catch (const std::exception& e) {
    FAIL() << "not the reader's error: " << e.what();
  }
}

TEST_F(WorkingCopyInfo, CommittedWorkingCopyGivesRevisionUrlAndDate) {
  const fs::path wc = WorkingCopyWithFile();
  const TTortoiseEntry entry = Entry(wc);
  EXPECT_EQ(entry.revision, 1);
  EXPECT_EQ(entry.url, SvnItem("url", wc));
  EXPECT_EQ(entry.date, CommitDate(wc / "a.txt"));
  // The date is given in days, so 5/1440 is five minutes: the commit's local time must lie within
  // five minutes of now.
  EXPECT_LT(std::fabs(entry.date.days - com::DateTime::Now().days), 5.0 / 1440)
      << "the commit was made a moment ago, in local time";
  EXPECT_FALSE(entry.modified);
  EXPECT_FALSE(entry.locked);

  // The runner's Path stands for an empty folder, with or without the trailing separator.
  TTortoiseSVN runner("");
  // The trailing "/" must not change the result.
  runner.Path = wc.string() + "/";
  TTortoiseEntry viaPath;
  EXPECT_TRUE(runner.GetEntry(viaPath));
  EXPECT_EQ(viaPath.revision, 1);
  // Index 0 gives the URL, 1 the revision, 2 the date in the regional format; any other index, 3
  // or -1, gives an empty string.
  EXPECT_EQ(runner.GetInfoText(0), entry.url);
  EXPECT_EQ(runner.GetInfoText(1), "1");
  EXPECT_EQ(runner.GetInfoText(2), platform::DateToStr(entry.date, globals_->RegionalSettings));
  EXPECT_EQ(runner.GetInfoText(3), "");
  EXPECT_EQ(runner.GetInfoText(-1), "");
}

TEST_F(WorkingCopyInfo, RevisionIsTheHighestCommittedOneOfTheItemsNotTheRepositorysNewest) {
  const fs::path wc = WorkingCopyWithFile();
  testsupport::WriteBytes(wc / "b.txt", "two\n");
  Svn({"add", (wc / "b.txt").string()});
  Svn({"commit", "-m", "second", wc.string()});
  // The folder itself was never updated: it stays at revision 0, a.txt at 1, b.txt at 2.
  ASSERT_EQ(SvnItem("revision", wc), "0");

  // A commit from a second working copy makes revision 3 the repository's newest, while wc still
  // reports 2.
  const fs::path other = CheckOutWithSvn(repositoryUrl_, Temp() / "other");
  testsupport::WriteBytes(other / "a.txt", "changed elsewhere\n");
  Svn({"commit", "-m", "third", other.string()});

  TTortoiseEntry entry = Entry(wc);
  EXPECT_EQ(entry.revision, 2);
  EXPECT_EQ(entry.date, CommitDate(wc / "b.txt"));

  // After an update, wc's items reach revision 3, and nothing shows as modified.
  Svn({"update", wc.string()});
  entry = Entry(wc);
  EXPECT_EQ(entry.revision, 3);
  EXPECT_FALSE(entry.modified);
}

TEST_F(WorkingCopyInfo, NothingCommittedYetGivesRevisionZeroWithoutDate) {
  const fs::path wc = CheckOutWithSvn(repositoryUrl_, Temp() / "empty");
  const TTortoiseEntry entry = Entry(wc);
  EXPECT_EQ(entry.revision, 0);
  // Without a commit, the date is zero days.
  EXPECT_EQ(entry.date.days, 0.0);
  TTortoiseSVN runner("");
  runner.Path = wc.string();
  EXPECT_EQ(runner.GetInfoText(2), "") << "no date, rather than the 30th of December 1899";
}

TEST_F(WorkingCopyInfo, LocalChangesAndLocksAreSeenInAnyItem) {
  const fs::path wc = WorkingCopyWithFile();
  fs::create_directories(wc / "forms");
  testsupport::WriteBytes(wc / "forms" / "f.txt", "form\n");
  Svn({"add", (wc / "forms").string()});
  Svn({"commit", "-m", "forms", wc.string()});
  const fs::path deep = wc / "forms" / "f.txt";

  // One change to the working copy with the flags expected after it.
  struct Step {
    const char* what;
    std::function<void()> change;
    bool modified;
    bool locked;
  };
  // The steps build on one another in this order: each revert undoes the change made in the step
  // just before it.
  const std::vector<Step> steps{
      {"an unversioned file is no modification",
       [&] { testsupport::WriteBytes(wc / "new.txt", "x"); }, false, false},
      {"a lock held here",
       [&] {
         Svn({"lock", "-m", "mine", deep.string()});
       },
       false, true},
      {"changed content of a locked file", [&] { testsupport::WriteBytes(deep, "edited\n"); }, true,
       true},
      {"reverted and unlocked",
       [&] {
         Svn({"revert", deep.string()});
         Svn({"unlock", deep.string()});
       },
       false, false},
      {"a changed property",
       [&] {
         Svn({"propset", "owner", "anna", (wc / "a.txt").string()});
       },
       true, false},
      {"reverted",
       [&] {
         Svn({"revert", (wc / "a.txt").string()});
       },
       false, false},
      {"a change inside a change list",
       [&] {
         Svn({"changelist", "work", deep.string()});
         testsupport::WriteBytes(deep, "in a change list\n");
       },
       true, false},
      {"reverted",
       [&] {
         Svn({"revert", deep.string()});
       },
       false, false},
      {"a file removed without svn", [&] { fs::remove(wc / "a.txt"); }, true, false},
      {"a file scheduled for deletion",
       [&] {
         Svn({"delete", (wc / "a.txt").string()});
       },
       true, false},
  };
  // The revision stays 2 in every step, because none of them commits.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.change();
    const TTortoiseEntry entry = Entry(wc);
    EXPECT_EQ(entry.modified, step.modified);
    EXPECT_EQ(entry.locked, step.locked);
    EXPECT_EQ(entry.revision, 2);
  }
}

TEST_F(WorkingCopyInfo, AFolderThatIsNoWorkingCopyIsAnErrorNamingIt) {
  const fs::path plain = Temp() / "plain folder";
  fs::create_directories(plain);
  TTortoiseSVN runner("");
  EXPECT_FALSE(runner.IsWorkingCopy(plain.string()));
  TTortoiseEntry entry;
  // 99 marks the record, so it shows whether a failed call wrote to it.
  entry.revision = 99;
  try {
    runner.GetEntry(entry, plain.string());
    FAIL() << "no working copy, no entry";
  } catch (const ESvnError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(plain.string()), std::string::npos) << message;
    // The message names the folder and carries svn's error code.
    EXPECT_NE(message.find("E155007"), std::string::npos) << message;
  }
  EXPECT_EQ(entry.revision, 99) << "the record is left alone on failure";
  // A folder that does not exist also throws; Query answers without a value for a plain folder and
  // for an empty path.
  EXPECT_THROW(runner.GetEntry(entry, (Temp() / "missing").string()), ESvnError);
  EXPECT_FALSE(TSvnWorkingCopyInfo().Query(plain.string()).has_value());
  EXPECT_FALSE(TSvnWorkingCopyInfo().Query("").has_value());
}

TEST_F(WorkingCopyInfo, IsWorkingCopyLooksForTheSvnEntryAtTheTopOrAbove) {
  const fs::path wc = CheckOutWithSvn(repositoryUrl_, Temp() / "wc");
  fs::create_directories(wc / "sub");
  fs::create_directories(Temp() / "fake");
  // A file named ".svn" is enough for IsWorkingCopy; it does not check that the entry is a folder.
  testsupport::WriteBytes(Temp() / "fake" / ".svn", "");  // an entry of that name, a file
  testsupport::WriteBytes(Temp() / "file.txt", "");

  TTortoiseSVN runner("");
  EXPECT_TRUE(runner.IsWorkingCopy(wc.string()));
  EXPECT_TRUE(runner.IsWorkingCopy(wc.string() + "/"));
  EXPECT_TRUE(runner.IsWorkingCopy((Temp() / "fake").string()));
  EXPECT_FALSE(runner.IsWorkingCopy((Temp() / "missing").string()));
  EXPECT_FALSE(runner.IsWorkingCopy((Temp() / "file.txt").string()));
  // An empty argument falls back to Path; with both empty the answer is false, and with Path set
  // it is true.
  EXPECT_FALSE(runner.IsWorkingCopy()) << "empty argument and empty Path";
  runner.Path = wc.string();
  EXPECT_TRUE(runner.IsWorkingCopy());
  EXPECT_TRUE(runner.IsWorkingCopy(""));
}

// A project folder below the top of a working copy (where only the top holds ".svn") is a
// working copy for the runner and gives the facts of its working copy.
TEST_F(WorkingCopyInfo, AFolderBelowTheTopOfAWorkingCopyIsInsideIt) {
  // Only the top of the working copy holds ".svn", which the ASSERT confirms for the nested
  // project folder.
  const fs::path wc = WorkingCopyWithFile();
  const fs::path project = wc / "Datenbanken" / "Orders";
  fs::create_directories(project);
  testsupport::WriteBytes(project / "F_Main.frm", "form\n");
  Svn({"add", (wc / "Datenbanken").string()});
  Svn({"commit", "-m", "project", wc.string()});
  ASSERT_FALSE(fs::exists(project / ".svn"));

  TTortoiseSVN runner("");
  // The nested folder itself, with a trailing "/", its parent, and a path with ".." and "." all
  // give revision 2, the commit that added the folders.
  for (const std::string& folder :
       {project.string(), project.string() + "/", (wc / "Datenbanken").string(),
        (project / ".." / ".").string()}) {
    SCOPED_TRACE(folder);
    EXPECT_TRUE(runner.IsWorkingCopy(folder));
    const auto facts = TSvnWorkingCopyInfo().Query(folder);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->Revision, 2);
  }
  // A file inside the working copy, and the temporary folder above it, are both not working
  // copies.
  EXPECT_FALSE(runner.IsWorkingCopy((project / "F_Main.frm").string()));
  EXPECT_FALSE(runner.IsWorkingCopy(Temp().string()));
}

TEST_F(WorkingCopyInfo, PathsWithBlanksQuotesAndLettersBeyondAsciiInAnyLocale) {
  // Blanks, double quotes, letters beyond ASCII and "@" in the folder names.
  const fs::path wc = Temp() / "Mein \"Projekt\" Äö" / "wc 日本 @1";
  fs::create_directories(wc.parent_path());
  Svn({"checkout", repositoryUrl_, wc.string()});  // a destination takes no peg revision
  testsupport::WriteBytes(wc / "Förm \"1\".txt", "x\n");
  // svn reads text after the last "@" of a target as a peg revision, so a trailing "@" keeps "@1"
  // in the name.
  Svn({"add", (wc / "Förm \"1\".txt").string() + "@"});
  Svn({"commit", "-m", "unicode", wc.string() + "@"});

  // LC_ALL overrides the other locale variables, so the same path is read in a UTF-8 locale and in
  // the plain C and POSIX locales.
  for (const char* locale : {"C.UTF-8", "C", "POSIX"}) {
    SCOPED_TRACE(locale);
    testsupport::EnvGuard lcAll("LC_ALL", std::string(locale));
    const TTortoiseEntry entry = Entry(wc);
    EXPECT_EQ(entry.revision, 1);
    EXPECT_NE(entry.url.find("file://"), std::string::npos);
  }
}

TEST_F(WorkingCopyInfo, MissingSvnIsAClearErrorAndPlaceholdersStay) {
  const fs::path wc = WorkingCopyWithFile();
  globals_->SettingsManager->ProjectFolder = wc.string();
  const TTortoiseSVN runner;  // registers the working-copy facts for the placeholders
  ASSERT_NE(globals_->WorkingCopyInfo, nullptr);

  // With svn present, {SVNRevision} and {SVNDate} expand to the working copy's revision and date.
  const com::Variant text("Build r{SVNRevision} of {SVNDate}");
  EXPECT_EQ(ExpandPlaceholders(text).toString(),
            "Build r1 of " + platform::DateToStr(Entry(wc).date, globals_->RegionalSettings));

  const fs::path emptyBin = Temp() / "bin";
  fs::create_directories(emptyBin);
  // PATH points at an empty folder, so the svn program cannot be found; the guard restores PATH
  // when the test ends.
  testsupport::EnvGuard path("PATH", emptyBin.string());
  try {
    TTortoiseEntry entry;
    runner.GetEntry(entry, wc.string());
    FAIL() << "svn is missing";
  } catch (const ESvnError& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find("'svn'"), std::string::npos) << message;
    EXPECT_NE(message.find("not installed or not found"), std::string::npos) << message;
  }
  // When the facts cannot be read, the placeholders stay as written.
  EXPECT_EQ(ExpandPlaceholders(text).toString(), "Build r{SVNRevision} of {SVNDate}");
}

}  // namespace
