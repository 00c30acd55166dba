// The runner against a Subversion server on 127.0.0.1 that asks for a user and password, and
// against a server that no longer answers.
#include <gtest/gtest.h>

#include <chrono>

#include "VcsFixture.h"
#include "support/TempDir.h"
#include "vcs/uSvnWizard.h"

namespace fs = std::filesystem;
using namespace tavro;
using vcstest::Accepts;
using vcstest::SvnServer;
using vcstest::VcsTest;

namespace {

class ServerRepository : public VcsTest {
 protected:
  void SetUp() override {
    RegisterTortoiseProc(vcstest::TortoiseProcProgram().string());
    runner_ = std::make_unique<TTortoiseSVN>();
    ASSERT_TRUE(runner_->IsAvailable());
    // The checkout dialog asks for the revision too (the runner's checkout passes /rev).
    Answer("REVISION", "HEAD");
  }

  std::unique_ptr<TTortoiseSVN> runner_;
};

TEST_F(ServerRepository, CheckoutAndCommitWithUserAndPasswordThenTheServerStopsAnswering) {
  SvnServer server(repository_);
  ASSERT_TRUE(server.Running()) << "svnserve did not start on port " << server.Port();
  Answer("USERNAME", "anna");
  Answer("PASSWORD", "geheim 1");

  const fs::path wc = Temp() / "wc";
  ASSERT_TRUE(runner_->Checkout(wc.string() + "/", server.Url(), true)) << TortoiseLogText();
  testsupport::WriteBytes(wc / "Modul1.bas", "Attribute VB_Name = \"Modul1\"\n");
  Answer("MESSAGE", "module");
  runner_->SinglePath = (wc / "Modul1.bas").string();
  runner_->RunTortoiseCommand(tcCommitFile);

  TTortoiseEntry entry;
  ASSERT_TRUE(runner_->GetEntry(entry, wc.string()));
  EXPECT_EQ(entry.revision, 1) << TortoiseLogText();
  EXPECT_EQ(entry.url, server.Url());
  EXPECT_EQ(vcstest::RunProgram("svnlook", {"author", repository_.string()}).out, "anna\n");
  EXPECT_EQ(TortoiseLogText().find("geheim"), std::string::npos) << "no password in the log";

  // The server goes away: the update's error reaches the user (TortoiseSVN's window, here its
  // log and exit code, and the add-in's log), and the runner carries on.
  server.Stop();
  ASSERT_FALSE(Accepts(server.Port()));
  const auto started = std::chrono::steady_clock::now();
  runner_->RunTortoiseCommand(tcUpdateFile);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
  EXPECT_NE(TortoiseLogText().find("E170013"), std::string::npos) << TortoiseLogText();
  EXPECT_NE(AddinLogText().find("[WRN] TortoiseSVN ended with exit code"), std::string::npos)
      << AddinLogText();

  EXPECT_FALSE(runner_->Checkout((Temp() / "second").string(), server.Url(), true));
  ASSERT_TRUE(runner_->GetEntry(entry, wc.string())) << "local facts need no server";
  EXPECT_EQ(entry.revision, 1);
}

}  // namespace
