/*
 * Checks where the log writer puts its file, that it writes nothing while logging is off, the
 * bytes and line ends of what it writes, the errors-only filter, how it keeps lines after a failed
 * write, its timestamp format, and how ShowLog opens the file. The fixture places a settings
 * manager in the globals before any writer exists, because the writer reads its log settings from
 * there. MakeLog creates the log folder, then builds the writer and hands it to the globals, which
 * own it. Files are read back with ReadBytes, so encoding and line ends are checked byte for byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FoundationFixture.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/com/Variant.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/ui/ScriptedUi.h"
#include "support/DesktopOpenRecorder.h"

using namespace tavro;
using testsupport::ReadBytes;

namespace {

class LogWriterTest : public foundationtest::FoundationTest {
 protected:
  LogWriterTest() {
    // The writer reads its settings from the global manager, so this must run before any
    // TLogWriter is built; Language 2000 is the baseline the timestamp test returns to at its end.
    globals->SettingsManager = std::make_unique<TSettingsManager>(false);
    globals->SettingsManager->Language = 2000;
  }
  TSettingsManager& Settings() { return *globals->SettingsManager; }
  std::filesystem::path LogPath() const { return tmp / "log" / "test.log"; }
  TLogWriter& MakeLog() {
    // Creating the folder first means a failed write here can only come from the writer; the
    // failed-write test builds its writer without this step.
    std::filesystem::create_directories(LogPath().parent_path());
    // The globals own the writer, so the returned reference stays valid until the global is
    // replaced.
    globals->LogWriter = std::make_unique<TLogWriter>(LogPath());
    return *globals->LogWriter;
  }
  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The next search starts one past the previous hit, so overlapping matches count too: "aaa"
    // holds "aa" twice.
    for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
    return n;
  }
};

TEST_F(LogWriterTest, DefaultFileIsNamedByTheDatePatternBelowAppData) {
  // Built without a path, the writer names its file from LogFileFormat below the app-data TAVRO
  // folder, and it starts disabled.
  TLogWriter log;
  EXPECT_EQ(log.LogFile, AppData() / "TAVRO" / "tavro_svn.log");
  EXPECT_FALSE(log.Enabled);

  // The quoted part is copied as it stands and the rest is a date pattern, so the name is "tavro_"
  // plus today's yyyymmdd plus ".log".
  Settings().LogFileFormat = "\"tavro_\"yyyymmdd";
  TLogWriter dated;
  const std::string today = platform::FormatDateTime("yyyymmdd", com::DateTime::Now());
  EXPECT_EQ(dated.LogFile.filename().string(), "tavro_" + today + ".log");

  // With APPDATA, XDG_CONFIG_HOME and HOME all unset no app-data folder can be found, so the file
  // falls back to the module's folder.
  testsupport::EnvGuard noAppData("APPDATA", std::nullopt);
  testsupport::EnvGuard noXdg("XDG_CONFIG_HOME", std::nullopt);
  testsupport::EnvGuard noHome("HOME", std::nullopt);
  EXPECT_EQ(TLogWriter().LogFile, ModuleFolder() / "tavro_svn.log");
}

TEST_F(LogWriterTest, LoggingOffTouchesNothing) {
  TLogWriter& log = MakeLog();
  // With logging off, entries and headers alike return -1, no file is created and nothing is
  // buffered.
  EXPECT_EQ(log.AddEntry("[ERR] something", TLogWriter::lmEntry), -1);
  EXPECT_EQ(log.AddEntry("header", TLogWriter::lmHeader), -1);
  EXPECT_FALSE(std::filesystem::exists(LogPath()));
  EXPECT_TRUE(log.Buffer().empty());
}

TEST_F(LogWriterTest, LinesAreWindows1252WithCrLfAndFlushedAtOnce) {
  TLogWriter& log = MakeLog();
  log.SetLogging(true);  // no file yet: a header block with text 666
  const std::string afterSwitch = ReadBytes(LogPath());
  // rfind at position 0 tests that the file starts with 80 low lines and CRLF, the top of the
  // header block.
  EXPECT_EQ(afterSwitch.rfind(std::string(80, '_') + "\r\n", 0), 0u);
  EXPECT_NE(afterSwitch.find(" \xB7 Session started!\r\n" + std::string(80, '\xAF') + "\r\n"),
            std::string::npos);

  // The umlauts must reach the file as one byte each, which the find below checks.
  EXPECT_EQ(log.AddEntry("Grüße from the test", TLogWriter::lmEntry), 0);
  EXPECT_EQ(log.AddEntry("", TLogWriter::lmSeparator), 0);
  // A mode outside the known ones is refused with -1.
  EXPECT_EQ(log.AddEntry("x", 7), -1);
  // The buffer is empty after each call, so lines are written to the file at once, not held.
  EXPECT_TRUE(log.Buffer().empty());
  const std::string bytes = ReadBytes(LogPath());
  EXPECT_NE(bytes.find(" \xB7 Gr\xFC\xDF"
                       "e from the test\r\n"),
            std::string::npos);
  EXPECT_NE(bytes.find(std::string(80, '\x97') + "\r\n"), std::string::npos);
  // The first LF is at index 81: the 80 low lines fill bytes 0 to 79, CR is byte 80 and LF is byte
  // 81, so each low line is a single byte.
  EXPECT_EQ(bytes.find('\n', 0), 81u);  // 80 low lines, CR, LF

  // Switching on again when the file exists adds no header.
  log.SetLogging(false);
  // The header is written only when the file does not exist yet, so switching on again leaves
  // exactly one "Session started!".
  log.SetLogging(true);
  EXPECT_EQ(Count(ReadBytes(LogPath()), "Session started!"), 1u);
}

TEST_F(LogWriterTest, ErrorsOnlyKeepsErrorsWarningsAndSummaries) {
  Settings().LogErrorsOnly = true;
  TLogWriter& log = MakeLog();
  log.Enabled = true;
  // Filtered entries return -1, as with logging off: plain text, a summary marker without its
  // blank, and an error tag that does not start the line are all dropped.
  EXPECT_EQ(log.AddEntry(GetTextFmt(664, "/wc/F_Form1.def"), TLogWriter::lmEntry), -1);
  EXPECT_EQ(log.AddEntry("<--[no blank", TLogWriter::lmEntry), -1);
  EXPECT_EQ(log.AddEntry(" [ERR] indented", TLogWriter::lmEntry), -1);
  // This text formats to the summary "<--[ 3 Objects exported! ]-->", which passes the filter.
  EXPECT_EQ(log.AddEntry(GetTextFmt(454, 3), TLogWriter::lmEntry), 0);
  EXPECT_EQ(log.AddEntry("[ERR] broken", TLogWriter::lmEntry), 0);
  EXPECT_EQ(log.AddEntry("[WRN] odd", TLogWriter::lmEntry), 0);
  // Headers pass the filter in every case; they return 2 where entries return 0.
  EXPECT_EQ(log.AddEntry("Session started!", TLogWriter::lmHeader), 2);  // headers always
  const std::string bytes = ReadBytes(LogPath());
  // The search is case-sensitive, so "exported" in the kept summary does not match "Export".
  EXPECT_EQ(bytes.find("Export"), std::string::npos);
  EXPECT_EQ(bytes.find("no blank"), std::string::npos);
  EXPECT_NE(bytes.find("<--[ 3 Objects exported! ]-->"), std::string::npos);
  EXPECT_NE(bytes.find("[WRN] odd"), std::string::npos);
}

TEST_F(LogWriterTest, FailedWriteKeepsTheLinesForTheNextFlush) {
  // Nothing creates this folder until later, so the first two writes fail and both lines stay
  // buffered.
  TLogWriter log(tmp / "missing-folder" / "x.log");
  log.Enabled = true;
  // A failed flush makes AddEntry raise std::runtime_error instead of returning a code.
  EXPECT_THROW(log.AddEntry("first", TLogWriter::lmEntry), std::runtime_error);
  EXPECT_THROW(log.AddEntry("second", TLogWriter::lmEntry), std::runtime_error);
  ASSERT_EQ(log.Buffer().size(), 2u);
  std::filesystem::create_directories(tmp / "missing-folder");
  // Once the folder exists, the next flush writes the two held lines before the new one.
  EXPECT_EQ(log.AddEntry("third", TLogWriter::lmEntry), 2);
  const std::string bytes = ReadBytes(tmp / "missing-folder" / "x.log");
  EXPECT_LT(bytes.find("first"), bytes.find("second"));
  EXPECT_LT(bytes.find("second"), bytes.find("third"));
  EXPECT_TRUE(log.Buffer().empty());
}

TEST_F(LogWriterTest, TimeStampFollowsLanguageAndRegionalSeparators) {
  // A millisecond part of 7 shows whether a format prints milliseconds, and how it pads them.
  const com::DateTime when = com::DateTime::FromParts(2010, 12, 31, 23, 59, 58, 7);
  globals->RegionalSettings = platform::FormatSettings::German();
  // German separators with Language 2000 give year first, dots between date parts and no
  // milliseconds.
  EXPECT_EQ(TLogWriter::TimeStamp(when), "2010.12.31 23:59:58");
  Settings().Language = 1000;
  // Language 1000 puts the day first and adds milliseconds padded to three digits, so 7 becomes
  // 007.
  EXPECT_EQ(TLogWriter::TimeStamp(when), "31.12.2010 23:59:58:007");
  globals->RegionalSettings = platform::FormatSettings::Default();
  Settings().Language = 2000;
  // Default separators keep the year-first order but use slashes.
  EXPECT_EQ(TLogWriter::TimeStamp(when), "2010/12/31 23:59:58");
}

TEST_F(LogWriterTest, ShowLogOpensTheFileOrReportsItMissing) {
  auto ui = std::make_shared<platform::ScriptedUi>();
  globals->Ui = ui;
  TLogWriter& log = MakeLog();
  ui->ExpectMessage(platform::DialogResult::Ok, "not found!");
  // No entry has been written yet, so the file does not exist and ShowLog shows an error message
  // instead.
  log.ShowLog();
  ASSERT_EQ(ui->calls().size(), 1u);
  EXPECT_EQ(ui->calls()[0].type, platform::MessageType::Error);
  // The message parts are joined by bare CR characters: "File", the full path, then "not found!".
  EXPECT_EQ(ui->calls()[0].text, "File\r" + LogPath().string() + "\rnot found!");

  // With the file there it goes to the desktop's opener (a recorder here).
  const testsupport::DesktopOpenRecorder opener(tmp.path());
  log.Enabled = true;
  // One entry creates the file, so the next ShowLog goes to the opener.
  log.AddEntry("x", TLogWriter::lmEntry);
  log.ShowLog();
  EXPECT_EQ(opener.WaitForOpened(), LogPath().string());
  // The count is still 1, so the second ShowLog showed no message.
  EXPECT_EQ(ui->calls().size(), 1u);
}

}  // namespace
