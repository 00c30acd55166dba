// The log writer against names and writes that go wrong: a file-name pattern that formats into
// a path, and a write that stops halfway.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "FoundationFixture.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/com/Variant.h"
#include "platform/format/DateTimeFormat.h"

using namespace tavro;
using testsupport::ReadBytes;

namespace {

class LogWriterFaultsTest : public foundationtest::FoundationTest {
 protected:
  LogWriterFaultsTest() {
    globals->SettingsManager = std::make_unique<TSettingsManager>(false);
    globals->SettingsManager->Language = 2000;
  }
  TSettingsManager& Settings() { return *globals->SettingsManager; }
};

// Limits the size of the files this process writes, with SIGXFSZ ignored so that a write past
// the limit ends short or fails with EFBIG instead of ending the process; restores both.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) throw std::runtime_error("getrlimit failed");
    oldHandler_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, oldHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  sighandler_t oldHandler_ = SIG_DFL;
};

std::vector<std::string> SplitCrLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find("\r\n"); end != std::string::npos;
       end = text.find("\r\n", start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST_F(LogWriterFaultsTest, FileNameFromThePatternIsAPlainNameInTheLogFolder) {
  struct Case {
    const char* formatted;
    const char* name;
  };
  for (const Case& c :
       {Case{"tavro_svn", "tavro_svn.log"}, Case{"2024/05/01", "2024-05-01.log"},
        Case{"../../etc/x", "..-..-etc-x.log"}, Case{"a\\b", "a-b.log"},
        Case{"..", "tavro_svn.log"}, Case{".", "tavro_svn.log"}, Case{"", "tavro_svn.log"}}) {
    EXPECT_EQ(TLogWriter::LogFileName(c.formatted), c.name) << c.formatted;
  }

  // A date pattern with the regional date separator "/" and a quoted way out of the folder.
  const std::filesystem::path folder = AppData() / "TAVRO";
  globals->RegionalSettings = platform::FormatSettings::Default();
  Settings().LogFileFormat = "\"tavro_\"yyyy/mm/dd";
  const TLogWriter dated;
  const std::string today = platform::FormatDateTime("yyyy\"-\"mm\"-\"dd", com::DateTime::Now());
  EXPECT_EQ(dated.LogFile, folder / ("tavro_" + today + ".log"));

  Settings().LogFileFormat = "\"../../escape\"";
  TLogWriter escaping;
  EXPECT_EQ(escaping.LogFile, folder / "..-..-escape.log");
  escaping.Enabled = true;
  escaping.AddEntry("inside", TLogWriter::lmEntry);
  EXPECT_NE(ReadBytes(folder / "..-..-escape.log").find("inside"), std::string::npos);

  Settings().LogFileFormat = "\"..\"";
  EXPECT_EQ(TLogWriter().LogFile, folder / "tavro_svn.log");
}

TEST_F(LogWriterFaultsTest, WriteThatStopsHalfwayIsResumedWithoutRepeatingLines) {
  const std::filesystem::path file = tmp / "halfway.log";
  TLogWriter log(file);
  log.Enabled = true;
  log.AddEntry("first line", TLogWriter::lmEntry);
  const auto size = std::filesystem::file_size(file);

  // The file may grow by 10 bytes only: the second line is cut inside its time stamp.
  bool threw = false;
  {
    const FileSizeLimit limit(size + 10);
    try {
      log.AddEntry("second line", TLogWriter::lmEntry);
    } catch (const std::runtime_error&) {
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(std::filesystem::file_size(file), size + 10);
  ASSERT_EQ(log.Buffer().size(), 1u);

  log.AddEntry("third line", TLogWriter::lmEntry);
  EXPECT_TRUE(log.Buffer().empty());
  const std::vector<std::string> lines = SplitCrLf(ReadBytes(file));
  ASSERT_EQ(lines.size(), 3u) << ReadBytes(file);
  const char* texts[] = {"first line", "second line", "third line"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // "<time stamp> · <text>": one stamp per line, the text at its end.
    const std::string expectedEnd = std::string(" \xB7 ") + texts[i];
    EXPECT_EQ(lines[i].find('\xB7'), lines[i].rfind('\xB7')) << lines[i];
    ASSERT_GE(lines[i].size(), expectedEnd.size());
    EXPECT_EQ(lines[i].substr(lines[i].size() - expectedEnd.size()), expectedEnd) << lines[i];
    EXPECT_EQ(lines[i].size(), lines[0].size() - 10 + std::string(texts[i]).size()) << lines[i];
  }
}

}  // namespace
