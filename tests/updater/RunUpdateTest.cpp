// The update run in this process: which versions it installs, and that it clears what a killed
// run left behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "updater/uUpdater.h"

namespace tavro {
namespace {

using testsupport::EnvGuard;
using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

class NoProgress : public IUpdateProgress {
 public:
  void FileStarted(const TUpdateFile&) override {}
  void BytesReceived(std::uint64_t) override {}
};

// Only a version newer part by part is installed: joined digits would take 2.9.7.351 for newer
// than 3.0.0.1 and 9.5 for newer than 10.0.
TEST(RunUpdateTest, OnlyANewerVersionIsInstalled) {
  const struct {
    const char* offered;
    const char* installed;
    TUpdateResult result;
  } cases[] = {
      {"9.0", "9.0", TUpdateResult::NotNewer},
      {"2.9.7.351", "3.0.0.1", TUpdateResult::NotNewer},
      {"3.0.0.0", "3.0", TUpdateResult::NotNewer},
      {"", "3.0.0.0", TUpdateResult::NotNewer},
      {"3.0.x", "3.0.0.0", TUpdateResult::NotNewer},
      {"3.0.0.10", "3.0.0.9", TUpdateResult::Updated},
      {"10.0", "9.5", TUpdateResult::Updated},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.offered) + " over " + c.installed);
    TempDir root;
    LoopbackHttpServer server;
    const EnvGuard updateUrl("TAVRO_UPDATE_URL", server.BaseUrl());
    const EnvGuard appData("APPDATA", (root / "appdata").string());
    WriteBytes(root / "tavro_svn.so", "old module");
    server.Set("/files/tavro_svn.so", {200, "new module"});
    server.Set("/version.xml",
               {200, "<tavro current=\"" + std::string(c.offered) + "\"><updates><file url=\"" +
                         server.Url("/files/tavro_svn.so") + "\" size=\"10\"/></updates></tavro>"});
    NoProgress progress;
    const TUpdateOutcome outcome = RunUpdate(root.path(), progress, c.installed);
    EXPECT_EQ(outcome.Result, c.result) << outcome.Reason;
    EXPECT_EQ(ReadBytes(root / "tavro_svn.so"),
              c.result == TUpdateResult::Updated ? "new module" : "old module");
    if (c.result == TUpdateResult::NotNewer) {
      EXPECT_NE(outcome.Reason.find(c.installed), std::string::npos) << outcome.Reason;
      EXPECT_EQ(server.Requests().size(), 1u) << "a file was fetched";
    }
  }
}

// The temporary files of a run that was killed go at the next run, whatever it finds.
TEST(RunUpdateTest, LeftoversOfAKilledRunAreRemovedAtTheNextStart) {
  TempDir root;
  LoopbackHttpServer server;
  const EnvGuard updateUrl("TAVRO_UPDATE_URL", server.BaseUrl());
  const EnvGuard appData("APPDATA", (root / "appdata").string());
  WriteBytes(root / "tavro_svn.so", "old module");
  WriteBytes(root / ".tavro_svn.so.Xy12Zq", std::string(30000, 'x'));
  WriteBytes(root / ".tavro_svn.so.tavro-update-Ab12Cd", std::string(30000, 'x'));
  server.Set("/version.xml", {404, ""});
  NoProgress progress;
  EXPECT_EQ(RunUpdate(root.path(), progress).Result, TUpdateResult::NotFound);
  EXPECT_FALSE(std::filesystem::exists(root / ".tavro_svn.so.Xy12Zq"));
  EXPECT_FALSE(std::filesystem::exists(root / ".tavro_svn.so.tavro-update-Ab12Cd"));
  EXPECT_EQ(ReadBytes(root / "tavro_svn.so"), "old module");
}

}  // namespace
}  // namespace tavro
