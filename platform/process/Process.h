#pragma once
// Starting programs and waiting for processes. Programs are always started with an argument
// vector, never through a shell, so blanks and quotes in arguments need no escaping.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A program that could not be started, or a process that could not be waited for.
class ProcessError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How to start a program. `program` without a "/" is looked up in PATH; `arguments` are the
// arguments after the program name; an empty `workingFolder` keeps the caller's folder.
struct ProcessStart {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  std::filesystem::path workingFolder;
};

// Starts the program and returns at once with its process id. The process is detached from us
// (it is not our child), so it never lingers as a zombie, whether or not anyone waits for it.
// Throws ProcessError naming the program when it cannot be started.
pid_t StartDetached(const ProcessStart& start);

// Starts the program and waits for it to end. While waiting, checks every 10 ms and, when a Qt
// application exists, processes its pending events in between so that windows keep painting.
// Returns the exit code; a process ended by a signal gives 128 plus the signal number.
// Throws ProcessError naming the program when it cannot be started.
int RunAndWait(const ProcessStart& start);

// Waits until the process `pid` (any process, not only our children) has ended, processing Qt
// events every 10 ms like RunAndWait. Returns true when it has ended (at once for a process
// that does not exist) and false when `timeout` passed first.
bool WaitForProcessEnd(pid_t pid, std::optional<std::chrono::milliseconds> timeout = std::nullopt);

// The id of this process.
pid_t CurrentProcessId();

}  // namespace platform
