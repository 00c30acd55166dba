// The runner against a Subversion server on 127.0.0.1 that asks for a user and password, and
// against a server that no longer answers.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "VcsFixture.h"
#include "platform/process/Process.h"
#include "support/TempDir.h"
#include "vcs/uSvnWizard.h"

namespace fs = std::filesystem;
using namespace tavro;
using vcstest::VcsTest;

namespace {

// A TCP port on 127.0.0.1 that nobody listens on at this moment.
int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return 0;
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool connected =
      fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return connected;
}

// svnserve serving one repository with the user "anna" (password "geheim 1"), no anonymous
// access; stopped by its process id.
class SvnServer {
 public:
  explicit SvnServer(const fs::path& repository) : port_(FreePort()) {
    testsupport::WriteBytes(repository / "conf" / "svnserve.conf",
                            "[general]\nanon-access = none\nauth-access = write\n"
                            "password-db = passwd\nrealm = test\n");
    testsupport::WriteBytes(repository / "conf" / "passwd", "[users]\nanna = geheim 1\n");
    pid_ = platform::StartDetached(
        {"svnserve",
         {"--daemon", "--foreground", "--listen-host", "127.0.0.1", "--listen-port",
          std::to_string(port_), "--root", repository.string()},
         {}});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!Accepts(port_) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  ~SvnServer() { Stop(); }
  SvnServer(const SvnServer&) = delete;
  SvnServer& operator=(const SvnServer&) = delete;

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    EXPECT_TRUE(platform::WaitForProcessEnd(pid_, std::chrono::seconds(10)));
    pid_ = 0;
  }

  int Port() const { return port_; }
  bool Running() const { return pid_ > 0 && Accepts(port_); }
  std::string Url() const { return "svn://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_;
  pid_t pid_ = 0;
};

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
