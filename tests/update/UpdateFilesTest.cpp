// The files of an update package: which names are accepted, what the declared sizes mean, and
// that a download replaces its target only when it arrived whole.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "update/uUpdateFiles.h"

namespace tavro {
namespace {

using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(UpdateFileNameTest, OnlyPlainNamesAreAccepted) {
  // IsPlainFileName is expected to accept a leading dot, several single dots, a blank, a non-ASCII
  // letter and even a question mark, so a name counts as plain unless it holds one of the refused
  // forms below.
  for (const char* name : {"tavro_svn.so", "tavro_svn.help", "a.b.c", ".hidden", "name with blank",
                           "Ä-umlaut.txt", "f.so?x=1"}) {
    EXPECT_TRUE(IsPlainFileName(name)) << name;
  }
  // The refused names cover the empty name, "." and "..", any slash or backslash, two dots in a
  // row anywhere in the name, and control characters up to DEL (0x7F).
  for (const char* name : {"", ".", "..", "..\\tavro_svn.so", "a\\b", "a..b", "sub/file",
                           "line\nbreak", "tab\tname", "bell\x07", "del\x7F"}) {
    EXPECT_FALSE(IsPlainFileName(name)) << name;
  }
}

TEST(UpdateFilesTest, NamesAndSizesFollowTheLists) {
  TVersionInfo info;
  info.UpdateURLs =
      "https://example.org/u/tavro_svn.so,https://example.org/u/x/help.html,"
      "http://127.0.0.1:99/third";
  // "1000,,7" splits into three fields, and the empty middle field has to give no size rather than
  // zero or an error.
  info.UpdateSizes = "1000,,7";
  const auto files = UpdateFiles(info);
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].Name, "tavro_svn.so");
  EXPECT_EQ(files[0].Size, 1000u);
  // The name is the last segment of the address's path, so ".../u/x/help.html" gives "help.html"
  // with no folder part.
  EXPECT_EQ(files[1].Name, "help.html");
  EXPECT_EQ(files[1].Size, std::nullopt) << "a missing size is no size";
  EXPECT_EQ(files[2].Url, "http://127.0.0.1:99/third");
  EXPECT_EQ(files[2].Size, 7u);

  // An empty size list still yields all three files, each with no size. A default record yields no
  // files at all.
  info.UpdateSizes = "";
  EXPECT_EQ(UpdateFiles(info).at(2).Size, std::nullopt);
  EXPECT_TRUE(UpdateFiles(TVersionInfo()).empty());
}

TEST(UpdateFilesTest, AnUnsoundEntryRefusesThePackage) {
  struct Case {
    const char* urls;
    const char* sizes;
    const char* reason;
  };
  // Each case has to make UpdateFiles throw TUpdateError whose message contains `reason`. In
  // order, the cases are a last segment of "..", a trailing slash that leaves an empty name,
  // backslashes in the path, plain HTTP to a host that is not loopback, a size with a unit, and a
  // negative size.
  for (const Case& c : {
           Case{"https://e.org/a.so,https://e.org/..", "1,1", "\"..\""},
           Case{"https://e.org/a.so,https://e.org/x/", "1,1", "\"\""},
           Case{"https://e.org/..\\..\\evil.so", "1", "not a plain file name"},
           Case{"https://e.org/a.so,http://e.org/b.so", "1,1", "only HTTPS"},
           Case{"https://e.org/a.so", "12kB", "\"12kB\""},
           Case{"https://e.org/a.so", "-5", "\"-5\""},
       }) {
    TVersionInfo info;
    info.UpdateURLs = c.urls;
    info.UpdateSizes = c.sizes;
    try {
      UpdateFiles(info);
      // ADD_FAILURE records the failure but lets the loop go on, so every case is reported.
      ADD_FAILURE() << c.urls << " was accepted";
    } catch (const TUpdateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

// A folder with an old file and a server with its new content.
class DownloadTest : public ::testing::Test {
 protected:
  TempDir folder;
  // Members are destroyed in reverse order, so the server's thread is joined before the temporary
  // folder goes away.
  LoopbackHttpServer server;
  // 70003 bytes, large enough that a break after 40000 bytes in a later test falls in the middle
  // of the file.
  const std::string newContent = std::string(70000, 'n') + "end";

  void SetUp() override {
    WriteBytes(folder / "tavro_svn.so", "old module");
    ::chmod((folder / "tavro_svn.so").c_str(), 0750);
  }

  TUpdateFile File(std::optional<std::uint64_t> size) {
    return {server.Url("/files/tavro_svn.so"), "tavro_svn.so", size};
  }
  // The old module alone counts as 1, so any larger count means a temporary file was left behind.
  std::size_t EntriesInFolder() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder.path()), {}));
  }
};

TEST_F(DownloadTest, ReplacesTheTargetOnlyOnCommit) {
  server.Set("/files/tavro_svn.so", {200, newContent});
  std::vector<std::uint64_t> progress;
  {
    TDownloadOptions options;
    options.Progress = [&](std::uint64_t n) { progress.push_back(n); };
    TStagedFile staged = DownloadUpdateFile(File(newContent.size()), folder.path(), options);
    // Until Commit the target keeps its old content, and the new data sits in a temporary file in
    // the same folder.
    EXPECT_EQ(ReadBytes(folder / "tavro_svn.so"), "old module");
    EXPECT_TRUE(ReadBytes(staged.Temporary()) == newContent);
    EXPECT_EQ(staged.Temporary().parent_path(), folder.path());
    // Commit runs inside the block, so the staged file's destruction afterwards must leave the new
    // target alone. The lines after the block check this and also that no second entry remains.
    staged.Commit();
  }
  EXPECT_TRUE(ReadBytes(folder / "tavro_svn.so") == newContent) << "the target was not replaced";
  struct stat info {};
  ASSERT_EQ(::stat((folder / "tavro_svn.so").c_str(), &info), 0);
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits that st_mode also holds.
  EXPECT_EQ(info.st_mode & 07777, 0750u) << "the replaced file keeps its permissions";
  EXPECT_EQ(EntriesInFolder(), 1u);
  ASSERT_FALSE(progress.empty());
  // The last count must equal the full 70003 bytes, and is_sorted shows the counts never went
  // down.
  EXPECT_EQ(progress.back(), newContent.size());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// The staged file is destroyed without Commit, so its temporary file has to disappear and the
// target keeps its old content. No size is declared here.
TEST_F(DownloadTest, AStagedFileNotCommittedIsRemoved) {
  server.Set("/files/tavro_svn.so", {200, newContent});
  std::filesystem::path temporary;
  {
    TStagedFile staged = DownloadUpdateFile(File(std::nullopt), folder.path());
    temporary = staged.Temporary();
    EXPECT_TRUE(std::filesystem::exists(temporary));
  }
  EXPECT_FALSE(std::filesystem::exists(temporary));
  EXPECT_EQ(ReadBytes(folder / "tavro_svn.so"), "old module");
}

TEST_F(DownloadTest, ABrokenDownloadKeepsTheOldFile) {
  struct Case {
    const char* name;
    HttpReply reply;
    std::optional<std::uint64_t> declared;
    const char* reason;
  };
  const std::string body = newContent;
  for (const Case& c : {
           // With breakAfter 40000 the server announces all 70003 bytes but closes after 40000,
           // and this has to fail whether or not a size is declared. The other cases are a
           // declared size one byte larger than what arrives, a declared size of 1000 against
           // 70003 bytes, and a 404 reply. Every message must also name the file.
           Case{"breaks off mid-file", {200, body, 40000}, body.size(), "failed"},
           Case{"breaks off, no size declared", {200, body, 40000}, std::nullopt, "failed"},
           Case{"shorter than declared", {200, body}, body.size() + 1, "incomplete"},
           Case{"longer than declared", {200, body}, 1000, "more than the declared 1000"},
           Case{"not found", {404, "missing"}, 7, "404"},
       }) {
    server.Set("/files/tavro_svn.so", c.reply);
    try {
      // If the download throws, Commit is never reached, and the target and the folder are checked
      // below after every case.
      DownloadUpdateFile(File(c.declared), folder.path()).Commit();
      ADD_FAILURE() << c.name << ": the download was accepted";
    } catch (const TUpdateError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos)
          << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("tavro_svn.so"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(folder / "tavro_svn.so"), "old module") << c.name;
    EXPECT_EQ(EntriesInFolder(), 1u) << c.name << ": a temporary file was left";
  }
}

TEST_F(DownloadTest, AFolderThatCannotBeWrittenIsReported) {
  TUpdateFile file = File(3);
  try {
    DownloadUpdateFile(file, folder / "missing");
    FAIL() << "a download into a missing folder succeeded";
  } catch (const TUpdateError& e) {
    EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace tavro
