#include "platform/process/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <utility>

extern char** environ;

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kPollInterval{10};

// Owns a file descriptor and closes it.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~UniqueFd() { Reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// A descriptor that becomes readable when process `pid` ends; invalid with errno set when the
// kernel cannot give one (ESRCH: no such process).
UniqueFd OpenPidFd(pid_t pid) {
  return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
}

// TAVRO_WAIT_WITHOUT_PIDFD set (to anything but empty or "0") makes WaitForProcessEnd use its
// fallback for systems without process descriptors, so that the fallback can be tried here.
bool PidFdsDisabled() {
  const char* value = std::getenv("TAVRO_WAIT_WITHOUT_PIDFD");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// Whether the process has ended, without a process descriptor: gone (kill answers ESRCH), or
// a zombie that its parent has not reaped yet (state "Z" or "X" in /proc/<pid>/stat), which
// kill still answers for.
bool ProcessHasEnded(pid_t pid) {
  if (::kill(pid, 0) != 0 && errno == ESRCH) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!stat || !std::getline(stat, line)) return false;  // no /proc: only kill can tell
  // "<pid> (<command>) <state> ...": the command may hold blanks and ")" itself.
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  const char state = line[close + 2];
  return state == 'Z' || state == 'X';
}

// Lets a Qt application handle its pending events, when there is one.
void ProcessPendingEvents() {
  if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

std::string Describe(const ProcessStart& start) {
  std::string text = "'" + start.program.string() + "'";
  if (!start.workingFolder.empty()) text += " in the folder '" + start.workingFolder.string() + "'";
  return text;
}

[[noreturn]] void ThrowCannotStart(const ProcessStart& start, int error) {
  throw ProcessError("cannot start the program " + Describe(start) + ": " + std::strerror(error));
}

// Everything posix_spawn needs, prepared before any process is created: the argument vector,
// the change of folder and a clean signal state for the child.
class SpawnPlan {
 public:
  explicit SpawnPlan(const ProcessStart& start) : start_(start) {
    if (start.program.empty()) throw ProcessError("cannot start a program: no program given");
    if (!start.workingFolder.empty()) {
      std::error_code ec;
      if (!std::filesystem::is_directory(start.workingFolder, ec)) {
        throw ProcessError("cannot start the program " + Describe(start) +
                           ": the working folder does not exist");
      }
    }
    program_ = start.program.string();
    argv_.reserve(start.arguments.size() + 2);
    argv_.push_back(program_.data());
    for (const std::string& argument : start.arguments) {
      argv_.push_back(const_cast<char*>(argument.c_str()));
    }
    argv_.push_back(nullptr);
    searchPath_ = program_.find('/') == std::string::npos;

    posix_spawn_file_actions_init(&actions_);
    if (!start.workingFolder.empty()) {
      folder_ = start.workingFolder.string();
      posix_spawn_file_actions_addchdir_np(&actions_, folder_.c_str());
    }
    posix_spawnattr_init(&attributes_);
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes_, &none);
    posix_spawnattr_setsigdefault(&attributes_, &all);
    posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnPlan() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnPlan(const SpawnPlan&) = delete;
  SpawnPlan& operator=(const SpawnPlan&) = delete;

  // Creates the process; returns 0 and sets `pid`, or the error number.
  int Spawn(pid_t& pid) const {
    return searchPath_ ? posix_spawnp(&pid, program_.c_str(), &actions_, &attributes_, argv_.data(),
                                      environ)
                       : posix_spawn(&pid, program_.c_str(), &actions_, &attributes_, argv_.data(),
                                     environ);
  }

  const ProcessStart& start() const { return start_; }

 private:
  const ProcessStart& start_;
  std::string program_;
  std::string folder_;
  std::vector<char*> argv_;
  bool searchPath_ = false;
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Reaps our child `pid`; returns its wait status.
int ReapChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Writes all bytes; used in the intermediate child, so it calls nothing but write().
void WriteAll(int fd, const void* data, std::size_t size) {
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
}

// Reads exactly `size` bytes; false on end of file or error.
bool ReadAll(int fd, void* data, std::size_t size) {
  char* bytes = static_cast<char*>(data);
  while (size > 0) {
    const ssize_t got = ::read(fd, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

struct SpawnReport {
  int error;
  pid_t pid;
};

}  // namespace

pid_t StartDetached(const ProcessStart& start) {
  const SpawnPlan plan(start);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) ThrowCannotStart(start, errno);
  UniqueFd readEnd(fds[0]);
  UniqueFd writeEnd(fds[1]);

  // An intermediate child starts the program and ends at once; the program is thereby handed
  // to the system's reaper and can never become a zombie of ours.
  const pid_t intermediate = ::fork();
  if (intermediate < 0) ThrowCannotStart(start, errno);
  if (intermediate == 0) {
    SpawnReport report{0, -1};
    report.error = plan.Spawn(report.pid);
    WriteAll(writeEnd.get(), &report, sizeof report);
    ::_exit(0);
  }
  writeEnd.Reset();
  SpawnReport report{0, -1};
  const bool reported = ReadAll(readEnd.get(), &report, sizeof report);
  ReapChild(intermediate);
  if (!reported) ThrowCannotStart(start, ECHILD);
  if (report.error != 0) ThrowCannotStart(start, report.error);
  return report.pid;
}

int RunAndWait(const ProcessStart& start) {
  const SpawnPlan plan(start);
  pid_t pid = -1;
  if (const int error = plan.Spawn(pid); error != 0) ThrowCannotStart(start, error);

  const UniqueFd exited = OpenPidFd(pid);
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    if (done < 0 && errno != EINTR) {
      throw ProcessError("lost track of the program " + Describe(start) + " (process " +
                         std::to_string(pid) + "): " + std::strerror(errno));
    }
    ProcessPendingEvents();
    if (exited.valid()) {
      pollfd watch{exited.get(), POLLIN, 0};
      ::poll(&watch, 1, static_cast<int>(kPollInterval.count()));
    } else {
      std::this_thread::sleep_for(kPollInterval);
    }
  }
}

bool WaitForProcessEnd(pid_t pid, std::optional<std::chrono::milliseconds> timeout) {
  if (pid <= 0) {
    throw ProcessError("cannot wait for process " + std::to_string(pid) + ": not a process id");
  }
  const auto deadline = timeout ? std::optional(Clock::now() + *timeout) : std::nullopt;
  const bool usePidFd = !PidFdsDisabled();
  const UniqueFd exited = usePidFd ? OpenPidFd(pid) : UniqueFd();
  if (usePidFd && !exited.valid() && errno == ESRCH) return true;

  for (;;) {
    auto slice = kPollInterval;
    if (deadline) {
      // Rounded up, so that the wait never ends before the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) return false;
      slice = std::min(slice, left);
    }
    if (exited.valid()) {
      pollfd watch{exited.get(), POLLIN, 0};
      const int ready = ::poll(&watch, 1, static_cast<int>(slice.count()));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) {
        throw ProcessError("cannot wait for process " + std::to_string(pid) + ": " +
                           std::strerror(errno));
      }
    } else {
      // Without process descriptors, ask whether the process still runs.
      if (ProcessHasEnded(pid)) return true;
      std::this_thread::sleep_for(slice);
    }
    ProcessPendingEvents();
  }
}

pid_t CurrentProcessId() {
  return ::getpid();
}

}  // namespace platform
