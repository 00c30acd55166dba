#include "VcsFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/process/Process.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

namespace vcstest {

namespace {

// A TCP port on 127.0.0.1 that nobody listens on at this moment.
int FreePort() {
  // Binding to port 0 lets the kernel pick a free port, and getsockname reads back which one. The
  // socket is closed before returning, so svnserve can bind that port. Any failure gives 0.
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

}  // namespace

// A connect succeeds only while something listens. The server fixture uses this to wait for
// svnserve to start and to check that it has stopped.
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

// The configuration and password files are written before svnserve starts. The loop then polls
// every 20 ms for up to 10 s. A timeout does not fail the constructor; tests ask Running()
// instead.
SvnServer::SvnServer(const fs::path& repository) : port_(FreePort()) {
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

SvnServer::~SvnServer() {
  Stop();
}

// Resetting pid_ to 0 makes a second Stop, including the one in the destructor, do nothing.
void SvnServer::Stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  EXPECT_TRUE(platform::WaitForProcessEnd(pid_, std::chrono::seconds(10)));
  pid_ = 0;
}

bool SvnServer::Running() const {
  return pid_ > 0 && Accepts(port_);
}

// The exit code is -1 when the program did not end normally (for example, killed by a signal).
// When the program cannot start, or runs longer than 120 s, the test fails and an empty ProgramRun
// with exit code -1 is returned.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  QStringList list;
  for (const std::string& argument : arguments) list << QString::fromStdString(argument);
  QProcess process;
  process.start(QString::fromStdString(program), list);
  if (!process.waitForStarted(10'000) || !process.waitForFinished(120'000)) {
    ADD_FAILURE() << "cannot run " << program;
    return {};
  }
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
          process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

// --non-interactive comes first so svn never waits for input. Callers pass at least one argument,
// because front() names the subcommand in the failure message. Output is returned even after a
// failure has been recorded.
std::string Svn(const std::vector<std::string>& arguments) {
  std::vector<std::string> full{"--non-interactive"};
  full.insert(full.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram("svn", full);
  EXPECT_EQ(run.exitCode, 0) << "svn " << arguments.front() << ": " << run.err;
  return run.out;
}

// Trailing line ends and blanks are stripped, so "1\n" becomes "1".
std::string SvnItem(const std::string& item, const fs::path& path) {
  // A closing "@": an "@" in the path is no peg revision.
  std::string text = Svn({"info", "--show-item", item, path.string() + "@"});
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

fs::path TortoiseProcProgram() {
  return fs::path(TAVRO_BINARY_DIR) / "standins" / "tortoiseproc" / "TortoiseProc";
}

// Each guard is kept in environment_, so the variable stays as set for the fixture's whole
// lifetime. Each TORTOISEPROC_ key is first given no value; only Answer sets values afterwards.
VcsTest::VcsTest() {
  const auto set = [this](const std::string& name, std::optional<std::string> value) {
    environment_.push_back(std::make_unique<testsupport::EnvGuard>(name, std::move(value)));
  };
  // Answers left over from the caller's environment would change the stand-in's behaviour.
  for (const char* key : {"ANSWERS", "MESSAGE", "REVISION", "NEWNAME", "URL", "FILES", "CONFIRM",
                          "USERNAME", "PASSWORD", "CANCEL", "CONFIRMTIMEOUT"}) {
    set(std::string("TORTOISEPROC_") + key, std::nullopt);
  }
  set("TORTOISEPROC_HEADLESS", "1");
  set("TORTOISEPROC_LOG", TortoiseLog().string());
  set("TAVRO_WINDOW_DIR", (Temp() / "windows").string());
  set("TAVRO_REGISTRY_DIR", RegistryFolder().string());
  set("APPDATA", (Temp() / "appdata").string());
  set("LC_ALL", "C.UTF-8");

  // The module file lives in the temporary folder, and its parent folder is created so anything
  // placed beside it has somewhere to go.
  globals_->ModuleFile = Temp() / "addin" / "tavro_svn.so";
  fs::create_directories(globals_->ModuleFile.parent_path());
  globals_->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  globals_->LogWriter = std::make_unique<tavro::TLogWriter>(AddinLog());
  globals_->LogWriter->Enabled = true;

  // The repository is made last, after the environment and globals are in place.
  repository_ = Temp() / "repo";
  repositoryUrl_ = MakeRepository(repository_);
}

VcsTest::~VcsTest() {
  globals_->FreeServices();
}

// The registry is opened on RegistryFolder(), the same folder that TAVRO_REGISTRY_DIR names, so a
// runner created afterwards finds this ProcPath.
void VcsTest::RegisterTortoiseProc(const std::string& path) const {
  platform::Registry registry(RegistryFolder());
  const auto key = registry.CreateKey(platform::Hive::LocalMachine, "SOFTWARE\\TortoiseSVN");
  ASSERT_TRUE(key.has_value());
  key->WriteString("ProcPath", path);
}

std::string VcsTest::MakeRepository(const fs::path& folder) const {
  const ProgramRun run = RunProgram("svnadmin", {"create", folder.string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return "file://" + folder.string();
}

fs::path VcsTest::CheckOutWithSvn(const std::string& url, const fs::path& folder) const {
  Svn({"checkout", url, folder.string()});
  return folder;
}

// Adds one more guard for TORTOISEPROC_<key>. It stays in environment_ until the fixture ends.
void VcsTest::Answer(const std::string& key, const std::string& value) {
  environment_.push_back(std::make_unique<testsupport::EnvGuard>("TORTOISEPROC_" + key, value));
}

int VcsTest::FinishedTortoiseRuns() const {
  std::istringstream lines(TortoiseLogText());
  int finished = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("] done: exit code") != std::string::npos) ++finished;
  }
  return finished;
}

// Between 20 ms polls, Qt events are processed so the host keeps running while the test waits.
void VcsTest::WaitForTortoiseRuns(int runs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  while (FinishedTortoiseRuns() < runs) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline)
        << "TortoiseProc did not finish " << runs << " runs; its log:\n"
        << TortoiseLogText();
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A missing log yields an empty string, because the stream reads nothing.
std::string VcsTest::TortoiseLogText() const {
  std::ifstream in(TortoiseLog(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string VcsTest::AddinLogText() const {
  std::ifstream in(AddinLog(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vcstest
