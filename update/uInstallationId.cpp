/*
 * Keeps one random installation id in a file and builds the version request's parameter from it.
 * InstallationId reads the file first. Only on a miss does it write a new id to a temporary file
 * and hard-link it into place, so processes starting together settle on the same id. A file
 * holding an invalid id is replaced atomically instead. InstallationParam falls back to an unsaved
 * id when any of this throws.
 */
#include "update/uInstallationId.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>

#include "foundation/uAppData.h"
#include "foundation/uLogWriter.h"
#include "platform/process/Environment.h"
#include "platform/text/AtomicFile.h"
#include "update/uVersion.h"

namespace tavro {
namespace {

constexpr std::size_t kIdLength = 32;

// Each of the 32 characters is drawn on its own from 16 hex digits through std::random_device,
// giving 128 random bits.
std::string NewId() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::size_t i = 0; i < kIdLength; ++i) id += kHex[digit(random)];
  return id;
}

// Exactly 32 lowercase hex digits are accepted; capitals are rejected, so a hand-edited id with
// capitals counts as invalid and gets replaced.
bool IsValidId(std::string_view text) {
  if (text.size() != kIdLength) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The id in the file, or empty when the file is missing or holds no valid id.
std::string ReadId(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // Only the first line counts. A missing final newline is fine, but a trailing space or carriage
  // return makes the id invalid.
  if (!in || !std::getline(in, line)) return {};
  return IsValidId(line) ? line : std::string();
}

// Reads errno when called, which is why callers restore errno after cleanup calls that may change
// it.
std::runtime_error FileError(const std::string& what, const std::filesystem::path& file) {
  return std::runtime_error("Cannot " + what + " the installation id file " + file.string() + ": " +
                            std::strerror(errno));
}

// Writes `id` to a new temporary file beside `file` and returns its path.
std::filesystem::path WriteTemporary(const std::filesystem::path& file, const std::string& id) {
  // mkstemp replaces the six X in place, so pattern ends up holding the real name that is
  // returned.
  std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) throw FileError("create a temporary file for", file);
  const std::string text = id + "\n";
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    const int cause = errno;
    std::error_code ignored;
    std::filesystem::remove(pattern, ignored);
    errno = cause;
    throw FileError("write", file);
  }
  return pattern;
}

}  // namespace

std::filesystem::path InstallationIdFile() {
  if (const auto appData = AppDataRoot()) return *appData / "TAVRO" / "installation.id";
  return platform::ModuleFolder() / "installation.id";
}

std::string InstallationId(const std::filesystem::path& file) {
  if (std::string id = ReadId(file); !id.empty()) return id;

  std::error_code error;
  // Errors are ignored here; if the folder cannot be made, mkstemp fails and the error is reported
  // there.
  std::filesystem::create_directories(file.parent_path(), error);
  const std::string id = NewId();
  const std::filesystem::path temporary = WriteTemporary(file, id);
  // link() never replaces: when another process made the file first, its id is the one kept.
  if (::link(temporary.c_str(), file.c_str()) == 0) {
    std::filesystem::remove(temporary, error);
    return id;
  }
  // EEXIST means another process linked its file first; any other error is a failure to create the
  // file.
  if (errno != EEXIST) {
    const int cause = errno;
    std::filesystem::remove(temporary, error);
    errno = cause;
    throw FileError("create", file);
  }
  if (std::string existing = ReadId(file); !existing.empty()) {
    std::filesystem::remove(temporary, error);
    return existing;
  }
  // The file there holds no valid id: replace it.
  platform::ReplaceFileAtomically(temporary, file);
  return id;
}

// Any std::exception is logged as a warning and a fresh id is used instead, so each failing call
// sends a different id.
std::string InstallationParam() {
  std::string id;
  try {
    id = InstallationId(InstallationIdFile());
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[WRN] ") + e.what());
    id = NewId();
  }
  return InstalledVersion() + "-" + id;
}

}  // namespace tavro
