#include "VcsFixture.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/registry/Registry.h"

namespace fs = std::filesystem;

namespace vcstest {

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

std::string Svn(const std::vector<std::string>& arguments) {
  std::vector<std::string> full{"--non-interactive"};
  full.insert(full.end(), arguments.begin(), arguments.end());
  const ProgramRun run = RunProgram("svn", full);
  EXPECT_EQ(run.exitCode, 0) << "svn " << arguments.front() << ": " << run.err;
  return run.out;
}

std::string SvnItem(const std::string& item, const fs::path& path) {
  std::string text = Svn({"info", "--show-item", item, path.string()});
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

fs::path TortoiseProcProgram() {
  return fs::path(TAVRO_BINARY_DIR) / "standins" / "tortoiseproc" / "TortoiseProc";
}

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

  globals_->ModuleFile = Temp() / "addin" / "tavro_svn.so";
  fs::create_directories(globals_->ModuleFile.parent_path());
  globals_->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  globals_->LogWriter = std::make_unique<tavro::TLogWriter>(AddinLog());
  globals_->LogWriter->Enabled = true;

  repository_ = Temp() / "repo";
  repositoryUrl_ = MakeRepository(repository_);
}

VcsTest::~VcsTest() {
  globals_->FreeServices();
}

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

std::string VcsTest::TortoiseLogText() const {
  std::ifstream in(TortoiseLog(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string VcsTest::AddinLogText() const {
  std::ifstream in(AddinLog(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vcstest
