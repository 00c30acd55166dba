#pragma once
// Shared set-up of the version-control tests: a temporary folder with a file:// repository, a
// fresh process-wide state with a settings manager and a log, the TortoiseSVN stand-in run
// headless (its answers, log, registry and window announcements inside the temporary folder),
// and Subversion run directly to prepare and check working copies.
#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/uGlobals.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace vcstest {

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell) and waits up to two minutes.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments);
// svn --non-interactive with the arguments; fails the test when svn fails.
std::string Svn(const std::vector<std::string>& arguments);
// One item of "svn info --show-item" for a path, without the line end.
std::string SvnItem(const std::string& item, const std::filesystem::path& path);

// The stand-in TortoiseProc of this build.
std::filesystem::path TortoiseProcProgram();

// Whether something accepts connections on 127.0.0.1 at `port`.
bool Accepts(int port);

// svnserve serving one repository with the user "anna" (password "geheim 1"), no anonymous
// access; stopped by its process id.
class SvnServer {
 public:
  explicit SvnServer(const std::filesystem::path& repository);
  ~SvnServer();
  SvnServer(const SvnServer&) = delete;
  SvnServer& operator=(const SvnServer&) = delete;

  void Stop();
  int Port() const { return port_; }
  bool Running() const;
  std::string Url() const { return "svn://127.0.0.1:" + std::to_string(port_); }

 private:
  int port_;
  pid_t pid_ = 0;
};

class VcsTest : public ::testing::Test {
 protected:
  VcsTest();
  ~VcsTest() override;

  std::filesystem::path Temp() const { return tmp_.path(); }
  std::filesystem::path RegistryFolder() const { return tmp_.path() / "registry"; }
  std::filesystem::path TortoiseLog() const { return tmp_.path() / "TortoiseProc.log"; }
  std::filesystem::path AddinLog() const { return tmp_.path() / "tavro.log"; }

  // Writes TortoiseProc's path as ProcPath to HKEY_LOCAL_MACHINE\SOFTWARE\TortoiseSVN.
  void RegisterTortoiseProc(const std::string& path) const;

  // A new repository at `folder` (svnadmin) and its file:// URL.
  std::string MakeRepository(const std::filesystem::path& folder) const;
  // A working copy of `url` at `folder`, made with svn.
  std::filesystem::path CheckOutWithSvn(const std::string& url,
                                        const std::filesystem::path& folder) const;

  // Answers of the stand-in's dialogs for the runs that follow (TORTOISEPROC_<KEY>).
  void Answer(const std::string& key, const std::string& value);

  // Waits until TortoiseProc has finished `runs` runs in all (for commands started without
  // waiting); fails the test after a minute.
  void WaitForTortoiseRuns(int runs) const;
  int FinishedTortoiseRuns() const;
  std::string TortoiseLogText() const;
  std::string AddinLogText() const;

  std::string repositoryUrl_;
  std::filesystem::path repository_;

 private:
  testsupport::TempDir tmp_;
  std::vector<std::unique_ptr<testsupport::EnvGuard>> environment_;

 protected:
  tavro::TGlobalsScope globals_;
};

}  // namespace vcstest
