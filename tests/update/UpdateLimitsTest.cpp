// The bounds of what an update package may hold: no negative number in the version document,
// and no update file beyond the largest size, declared or not.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "update/uUpdateFiles.h"
#include "update/uVersion.h"

namespace tavro {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A negative size or type, even -2147483648, has to raise TVersionError whose message names the
// attribute in quotes, exactly like any other text that is not a number.
TEST(VersionDocumentLimitsTest, NegativeNumbersAreRefusedLikeOtherText) {
  struct Case {
    const char* document;
    const char* attribute;
  };
  for (const Case& c : {
           Case{R"(<v current="3.0"><download url="u" size="-1"/><info type="1">m</info></v>)",
                "\"size\""},
           Case{R"(<v current="3.0"><download url="u" size="-2147483648"/></v>)", "\"size\""},
           Case{R"(<v current="3.0"><download url="u" size="5"/><info type="-3">m</info></v>)",
                "\"type\""},
       }) {
    SCOPED_TRACE(c.document);
    TVersionInfo info;
    // 77 and 7 are non-negative starting values. The checks after the call show that a refused
    // document never leaves a negative number in these fields.
    info.DownloadSize = 77;
    info.MessageType = 7;
    try {
      ReadVersionDocument(c.document, info);
      ADD_FAILURE() << "a negative " << c.attribute << " was accepted";
    } catch (const TVersionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.attribute), std::string::npos) << e.what();
    }
    // The root's `current` attribute comes before the bad one, so reading is not all or nothing:
    // what was read before the error stays set.
    EXPECT_EQ(info.CurrentVersion, "3.0");  // read before the bad attribute
    EXPECT_GE(info.DownloadSize, 0);
    EXPECT_GE(info.MessageType, 0);
  }

  // Zero is a number like any other.
  TVersionInfo info;
  // Zero is accepted for both attributes and stored as given.
  ReadVersionDocument(R"(<v><download url="u" size="0"/><info type="0">m</info></v>)", info);
  EXPECT_EQ(info.DownloadSize, 0);
  EXPECT_EQ(info.MessageType, 0);
}

class DownloadLimitTest : public ::testing::Test {
 protected:
  TempDir folder;
  LoopbackHttpServer server;
  // 5000 bytes, so the limits of 5000 and 4999 in the cases sit exactly on either side of the
  // body's size.
  const std::string body = std::string(5000, 'b');

  void SetUp() override {
    WriteBytes(folder / "tavro_svn.so", "old module");
    server.Set("/files/tavro_svn.so", {200, body});
  }
  TUpdateFile File(std::optional<std::uint64_t> size) {
    return {server.Url("/files/tavro_svn.so"), "tavro_svn.so", size};
  }
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder.path()), {}));
  }
};

TEST_F(DownloadLimitTest, NoFileGrowsBeyondTheLargestSize) {
  // The default limit is 512 MiB, that is 536870912 bytes. The cases set their own limit through
  // MaxSize.
  EXPECT_EQ(kMaxUpdateFileSize, 512u * 1024 * 1024);
  struct Case {
    const char* name;
    std::optional<std::uint64_t> declared;
    std::uint64_t limit;
    const char* reason;  // nullptr: accepted
  };
  for (const Case& c : {
           // Without a declared size, the refusal comes while the bytes arrive ("more than the
           // 4999 bytes"). With a declared size, the size is compared with the limit first
           // ("declared with 5000 bytes"). A limit equal to the size is accepted in both cases.
           Case{"no size, within the limit", std::nullopt, 5000, nullptr},
           Case{"no size, beyond the limit", std::nullopt, 4999, "more than the 4999 bytes"},
           Case{"declared beyond the limit", 5000, 4999, "declared with 5000 bytes"},
           Case{"declared within the limit", 5000, 5000, nullptr},
       }) {
    SCOPED_TRACE(c.name);
    try {
      TDownloadOptions options;
      options.MaxSize = c.limit;
      TStagedFile staged = DownloadUpdateFile(File(c.declared), folder.path(), options);
      // This fails if a case that should have been refused was accepted.
      EXPECT_EQ(c.reason, nullptr) << "accepted";
      EXPECT_TRUE(ReadBytes(staged.Temporary()) == body);
    } catch (const TUpdateError& e) {
      // ASSERT stops the test here if a case that should have been accepted threw.
      ASSERT_NE(c.reason, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("tavro_svn.so"), std::string::npos) << e.what();
    }
    // Whether accepted or refused, the target is untouched because nothing is committed, and the
    // staged file's destruction has removed its temporary file.
    EXPECT_EQ(ReadBytes(folder / "tavro_svn.so"), "old module");
    EXPECT_EQ(EntriesInFolder(), 1u) << "a temporary file was left";
  }
  // A declared size beyond the limit is refused before anything is asked of the server.
  EXPECT_EQ(server.Requests().size(), 3u);
}

}  // namespace
}  // namespace tavro
