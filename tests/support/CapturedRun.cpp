/*
 * Starts a program with posix_spawnp, with no shell between, redirecting its standard output and
 * error to two files in the output folder. It then waits for the program to end and reads both
 * files back. The program path doubles as argv[0], followed by the given arguments.
 */
#include "CapturedRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "TempDir.h"

// Passed to the child so that it inherits the test's environment, including variables that an
// EnvGuard has set.
extern char** environ;

namespace testsupport {

CapturedRun RunCaptured(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& outputFolder) {
  const std::filesystem::path outFile = outputFolder / "program.out";
  const std::filesystem::path errFile = outputFolder / "program.err";
  // The strings own the argument text; argv only points into them, so storage must outlive the
  // spawn call.
  std::vector<std::string> storage{program.string()};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens descriptors 1 and 2 itself, truncating the output of an earlier run.
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  CapturedRun run;
  // posix_spawnp returns an error number rather than setting errno; on failure out and err stay
  // empty and exitCode stays -1.
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << program << ": " << std::strerror(spawned);
    return run;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A program ended by a signal yields -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadBytes(outFile);
  run.err = ReadBytes(errFile);
  return run;
}

}  // namespace testsupport
