/*
 * Answers questions about the user and the machine from the environment, the dynamic loader, the
 * password database and the host name. AppDataFolder falls back on ModuleFolder, and UserName
 * falls back on $USER. Every lookup runs anew at each call, and a failed lookup throws
 * std::runtime_error.
 */
#include "platform/process/Environment.h"

#include <dlfcn.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

// A non-empty environment variable, or nullptr.
const char* NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

}  // namespace

std::filesystem::path AppDataFolder() {
  if (const char* appData = NonEmptyEnv("APPDATA")) return appData;
  if (const char* xdg = NonEmptyEnv("XDG_CONFIG_HOME")) return xdg;
  if (const char* home = NonEmptyEnv("HOME")) return std::filesystem::path(home) / ".config";
  return ModuleFolder();
}

std::filesystem::path ModuleFolder() {
  Dl_info info{};
  // The address of this very function lies inside the module that was linked with it.
  if (dladdr(reinterpret_cast<const void*>(&ModuleFolder), &info) != 0 && info.dli_fname &&
      *info.dli_fname) {
    std::error_code ec;
    std::filesystem::path module = std::filesystem::canonical(info.dli_fname, ec);
    // When canonical fails, absolute is tried, and ec then holds only the outcome of absolute.
    if (ec) module = std::filesystem::absolute(info.dli_fname, ec);
    if (!ec) return module.parent_path();
  }
  std::error_code ec;
  // Used when dladdr gives no file name. This names the executable's folder, not that of a shared
  // module holding this code.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path();
  throw std::runtime_error("cannot determine the folder of the running module: " + ec.message());
}

std::string UserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf answers -1 when there is no fixed limit, and then 16384 bytes are tried first.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  // ERANGE means the buffer was too small, so it doubles and the lookup repeats. Any other result
  // ends the loop.
  while ((rc = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc == 0 && found && found->pw_name && *found->pw_name) return found->pw_name;
  if (const char* user = NonEmptyEnv("USER")) return user;
  throw std::runtime_error("cannot determine the user name of user id " +
                           std::to_string(geteuid()) +
                           (rc != 0 ? std::string(": ") + std::strerror(rc) : std::string()));
}

std::string ComputerName() {
  std::vector<char> buffer(256, '\0');
  // The buffer starts zeroed and one byte is held back, so the name stays terminated even if
  // gethostname truncates it without a terminator.
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) {
    throw std::runtime_error(std::string("cannot determine the computer name: ") +
                             std::strerror(errno));
  }
  return buffer.data();
}

}  // namespace platform
