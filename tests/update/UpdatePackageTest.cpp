// An update package as a whole: names taken from the addresses' paths, declared sizes checked
// before anything is fetched, replies whose end cannot be told refused, stalled and cancelled
// downloads, the files put in place all or nothing, and leftovers of killed runs removed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "update/uUpdateFiles.h"

namespace tavro {
namespace {

using namespace std::chrono_literals;
using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::set<std::string> Names(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(UpdatePackageTest, FileNamesComeFromTheAddressesPaths) {
  const std::pair<const char*, const char*> accepted[] = {
      {"https://e.org/u/tavro_svn.so?v=2", "tavro_svn.so"},
      {"https://e.org/u/tavro_svn.so#latest", "tavro_svn.so"},
      {"https://e.org/u/tavro_svn.so?file=x/y.so", "tavro_svn.so"},
      {"https://e.org/u/%C3%84rger%20neu.html", "Ärger neu.html"},
  };
  for (const auto& [url, name] : accepted) {
    TVersionInfo info;
    info.UpdateURLs = url;
    info.UpdateSizes = "1";
    EXPECT_EQ(UpdateFiles(info).at(0).Name, name) << url;
  }
  for (const char* url :
       {"https://e.org/u/a%2Fb.so", "https://e.org/u/?name=a.so", "https://e.org/u/%2E%2E"}) {
    TVersionInfo info;
    info.UpdateURLs = url;
    EXPECT_THROW(UpdateFiles(info), TUpdateError) << url;
  }
}

TEST(UpdatePackageTest, EveryDeclaredSizeIsCheckedBeforeAnyDownload) {
  TVersionInfo info;
  info.UpdateURLs = "https://e.org/a.so,https://e.org/b.so";
  info.UpdateSizes = "10," + std::to_string(kMaxUpdateFileSize + 1);
  try {
    UpdateFiles(info);
    FAIL() << "an oversized second file was accepted";
  } catch (const TUpdateError& e) {
    EXPECT_NE(std::string(e.what()).find("b.so"), std::string::npos) << e.what();
  }
  info.UpdateSizes = "10,20";
  EXPECT_EQ(UpdateFiles(info, 20).size(), 2u);
  EXPECT_THROW(UpdateFiles(info, 19), TUpdateError);
}

class PackageDownloadTest : public ::testing::Test {
 protected:
  TempDir folder;
  LoopbackHttpServer server;
  const std::string body = std::string(30000, 'b') + "end";

  TUpdateFile File(std::optional<std::uint64_t> size) {
    return {server.Url("/files/tavro_svn.so"), "tavro_svn.so", size};
  }
};

// Without a declared size only the reply can tell whether the file arrived whole: a reply that
// ends by closing the connection cannot, also when it was cut short.
TEST_F(PackageDownloadTest, AReplyWhoseEndCannotBeToldIsRefusedWithoutADeclaredSize) {
  using Framing = HttpReply::Framing;
  struct Case {
    const char* name;
    Framing framing;
    std::optional<std::size_t> breakAfter;
    std::optional<std::uint64_t> declared;
    bool accepted;
  };
  const std::uint64_t size = body.size();
  for (const Case& c : {
           Case{"length", Framing::Length, std::nullopt, std::nullopt, true},
           Case{"chunked", Framing::Chunked, std::nullopt, std::nullopt, true},
           Case{"closed", Framing::Close, std::nullopt, std::nullopt, false},
           Case{"closed early", Framing::Close, 12000, std::nullopt, false},
           Case{"closed, size declared", Framing::Close, std::nullopt, size, true},
           Case{"closed early, size declared", Framing::Close, 12000, size, false},
           Case{"chunked, cut short", Framing::Chunked, 12000, std::nullopt, false},
       }) {
    SCOPED_TRACE(c.name);
    HttpReply reply{200, body, c.breakAfter};
    reply.framing = c.framing;
    server.Set("/files/tavro_svn.so", reply);
    try {
      TStagedFile staged = DownloadUpdateFile(File(c.declared), folder.path());
      EXPECT_TRUE(c.accepted);
      EXPECT_TRUE(ReadBytes(staged.Temporary()) == body);
    } catch (const TUpdateError& e) {
      EXPECT_FALSE(c.accepted) << e.what();
      EXPECT_NE(std::string(e.what()).find("tavro_svn.so"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(Names(folder.path()).empty()) << "a temporary file was left";
  }
}

// A server that sends a few bytes now and then fails the download after the stall time; a
// download asked to stop stops at once, also while no data arrive.
TEST_F(PackageDownloadTest, StalledAndCancelledDownloadsEnd) {
  HttpReply trickle{200, body};
  trickle.trickleBytes = 10;
  trickle.trickleDelay = 500ms;
  server.Set("/files/tavro_svn.so", trickle);

  TDownloadOptions options;
  options.StallSeconds = 2;
  options.MinBytesPerSecond = 100;
  auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(DownloadUpdateFile(File(body.size()), folder.path(), options), TUpdateError);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
  EXPECT_TRUE(Names(folder.path()).empty());

  TDownloadOptions cancel;
  int asked = 0;
  cancel.Cancelled = [&] { return ++asked >= 3; };
  started = std::chrono::steady_clock::now();
  EXPECT_THROW(DownloadUpdateFile(File(body.size()), folder.path(), cancel), TUpdateCancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
  EXPECT_GE(asked, 3);
  EXPECT_TRUE(Names(folder.path()).empty());
}

// When one file cannot be put in place (its old file cannot be kept aside, or its new one
// cannot be renamed over it), the files before it get their old contents back and a file that
// was new goes again; no backup stays behind either way.
TEST_F(PackageDownloadTest, FilesArePutInPlaceAllOrNothing) {
  const std::filesystem::path dir = folder.path();
  const auto stage = [&](const std::string& name, const std::string& content) {
    WriteBytes(dir / ("." + name + ".new"), content);
    return TStagedFile(dir / ("." + name + ".new"), dir / name);
  };
  const std::set<std::string> old{"a.so", "b.so", "c.so"};
  struct Case {
    const char* name;
    std::function<void()> spoil;  // makes b.so fail
  };
  for (const Case& c : {
           Case{"b.so is a folder",
                [&] {
                  std::filesystem::remove(dir / "b.so");
                  std::filesystem::create_directories(dir / "b.so" / "inside");
                }},
           Case{"the new b.so vanished", [&] { std::filesystem::remove(dir / ".b.so.new"); }},
       }) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : old) {
      std::filesystem::remove_all(dir / name);
      WriteBytes(dir / name, "old " + name);
    }
    std::vector<TStagedFile> files;
    files.push_back(stage("a.so", "new a"));
    files.push_back(stage("n.so", "new file"));
    files.push_back(stage("b.so", "new b"));
    files.push_back(stage("c.so", "new c"));
    c.spoil();
    try {
      CommitAll(files);
      FAIL() << "b.so was put in place";
    } catch (const TUpdateError& e) {
      EXPECT_NE(std::string(e.what()).find("b.so"), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(dir / "a.so"), "old a.so");
    EXPECT_EQ(ReadBytes(dir / "c.so"), "old c.so");
    EXPECT_FALSE(std::filesystem::exists(dir / "n.so"));
    files.clear();  // the staged files that were not put in place go
    EXPECT_EQ(Names(dir), old);
  }

  std::filesystem::remove_all(dir / "b.so");
  std::vector<TStagedFile> files;
  files.push_back(stage("a.so", "new a"));
  files.push_back(stage("n.so", "new file"));
  files.push_back(stage("b.so", "new b"));
  CommitAll(files);
  EXPECT_EQ(ReadBytes(dir / "a.so"), "new a");
  EXPECT_EQ(ReadBytes(dir / "n.so"), "new file");
  EXPECT_EQ(ReadBytes(dir / "b.so"), "new b");
  files.clear();
  EXPECT_EQ(Names(dir), (std::set<std::string>{"a.so", "b.so", "c.so", "n.so"}));
}

TEST(InterruptedUpdateTest, TemporaryFilesOfDownloadsAreRemoved) {
  TempDir folder;
  const std::vector<std::string> kept{
      "tavro_svn.so",        "tavro_updater",        ".other.so.Ab12Cd",  // no "other.so" here
      ".tavro_svn.so.Ab12C", ".tavro_svn.so.Ab12C!", ".hidden",          ".x.tavro-backup-Ab12C"};
  const std::vector<std::string> removed{".tavro_svn.so.Ab12Cd", ".tavro_updater.XyZ789",
                                         ".tavro_svn.so.tavro-update-q1W2e3",
                                         ".new.dll.tavro-update-000000"};
  for (const auto& name : kept) WriteBytes(folder / name, "x");
  for (const auto& name : removed) WriteBytes(folder / name, "x");
  std::set<std::string> expected;
  for (const auto& name : removed) expected.insert("removed " + name);
  const std::vector<std::string> done = CleanUpInterruptedUpdate(folder.path());
  EXPECT_EQ(std::set<std::string>(done.begin(), done.end()), expected);
  EXPECT_EQ(Names(folder.path()), std::set<std::string>(kept.begin(), kept.end()));
  EXPECT_TRUE(CleanUpInterruptedUpdate(folder / "missing").empty());
}

// Backups of a package put in place only in part bring the old files back; once the package
// was all in place they are only removed.
TEST(InterruptedUpdateTest, BackupsPutTheOldFilesBackUnlessThePackageWasComplete) {
  for (const bool complete : {false, true}) {
    SCOPED_TRACE(complete ? "complete" : "in part");
    TempDir folder;
    WriteBytes(folder / "a.so", "new a");
    WriteBytes(folder / ".a.so.tavro-backup-Ab12Cd", "old a");
    WriteBytes(folder / "b.so", "old b");  // not reached before the kill
    if (complete) WriteBytes(folder / ".tavro-update-committed", "");
    CleanUpInterruptedUpdate(folder.path());
    EXPECT_EQ(ReadBytes(folder / "a.so"), complete ? "new a" : "old a");
    EXPECT_EQ(ReadBytes(folder / "b.so"), "old b");
    EXPECT_EQ(Names(folder.path()), (std::set<std::string>{"a.so", "b.so"}));
  }
}

}  // namespace
}  // namespace tavro
