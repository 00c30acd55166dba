/*
 * Replaces files by writing to a temporary file in the target's folder and renaming it over the
 * target. The constructor of AtomicFile checks the target and creates the temporary with mkostemp;
 * Write appends to it, and Commit checks the target again, sets the mode, optionally fsyncs,
 * closes and renames. A failure, or destruction before Commit, goes through Discard, which closes
 * and unlinks the temporary. pending_ is true exactly while a temporary file exists that this
 * object must remove. ReplaceFileAtomically does the final step for a file written elsewhere, and
 * RemoveStaleTemporaries deletes leftovers whose names match the temporary pattern.
 */
#include "platform/text/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// mkostemp requires the template to end in exactly six X characters, which it replaces in place.
constexpr std::string_view kRandomPart = "XXXXXX";

std::string Quoted(const fs::path& file) {
  return "'" + file.string() + "'";
}

// The process's umask, read without changing it.
mode_t CurrentUmask() {
  // Reading the mask with umask() would require setting it; the "Umask:" line of /proc/self/status
  // gives it in octal, and strtoul skips the white space after the colon.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("Umask:")) {
      return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
  }
  // The fallback when /proc cannot be read or has no such line.
  return 022;
}

// The mode of the file as it stands; nothing when it does not exist.
std::optional<struct stat> StatOf(const fs::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::nullopt;
  return info;
}

mode_t ModeFor(const fs::path& target, const AtomicFileOptions& options) {
  // An existing target keeps all its mode bits, including setuid, setgid and sticky (07777).
  if (const auto info = StatOf(target)) return info->st_mode & 07777;
  if (options.newFileMode) return *options.newFileMode;
  // For example, a umask of 027 gives 0666 & ~027 = 0640.
  return 0666 & ~CurrentUmask();
}

// Syncing the folder puts the rename itself on disk; failures are ignored because the file content
// is already in place.
void SyncFolderOf(const fs::path& file) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Matches only the prefix followed by exactly six letters or digits, e.g. ".hive.reg.a1B2c3" for
// the target hive.reg.
bool IsTemporaryOf(const std::string& candidate, const std::string& prefix) {
  if (candidate.size() != prefix.size() + kRandomPart.size()) return false;
  if (!candidate.starts_with(prefix)) return false;
  for (std::size_t i = prefix.size(); i < candidate.size(); ++i) {
    const char c = candidate[i];
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) return false;
  }
  return true;
}

std::string TemporaryPrefix(const fs::path& target) {
  return "." + target.filename().string() + ".";
}

}  // namespace

// A missing target passes. The write-bit test also refuses processes for which access would still
// succeed, such as root.
void CheckWritableTarget(const fs::path& target) {
  const auto info = StatOf(target);
  if (!info) return;
  const bool noWriteBit = (info->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (noWriteBit || ::access(target.c_str(), W_OK) != 0) {
    throw ReadOnlyFileError("the file " + Quoted(target) + " is read-only");
  }
}

AtomicFile::AtomicFile(fs::path target, AtomicFileOptions options)
    : target_(std::move(target)), options_(options) {
  CheckWritableTarget(target_);
  const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
  // The temporary is placed in the target's own folder so that the rename stays within one file
  // system.
  std::string pattern = (folder / (TemporaryPrefix(target_) + std::string(kRandomPart))).string();
  fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (fd_ < 0) {
    const int error = errno;
    throw std::runtime_error("Cannot write the file " + Quoted(target_) +
                             ": cannot create a temporary file beside it: " + std::strerror(error));
  }
  // temporary_ is set only after mkostemp succeeded, and pending_ marks that Discard must unlink
  // it.
  temporary_ = pattern;
  pending_ = true;
}

AtomicFile::~AtomicFile() {
  Discard();
}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      options_(other.options_),
      fd_(other.fd_),
      pending_(other.pending_) {
  // The moved-from object no longer closes or unlinks anything in its destructor.
  other.fd_ = -1;
  other.pending_ = false;
}

// Safe to call repeatedly: after the first call fd_ is -1 and pending_ is false.
void AtomicFile::Discard() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (pending_) ::unlink(temporary_.c_str());
  pending_ = false;
}

void AtomicFile::Fail(const std::string& step, int error) {
  Discard();
  throw std::runtime_error("Cannot write the file " + Quoted(target_) + ": " + step + ": " +
                           std::strerror(error));
}

void AtomicFile::Write(std::string_view bytes) {
  if (!pending_) throw std::logic_error("AtomicFile: write after commit");
  while (!bytes.empty()) {
    // write may accept only part of the bytes; the loop drops what was written and tries again
    // with the rest.
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail("writing failed", errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void AtomicFile::Commit() {
  if (!pending_) throw std::logic_error("AtomicFile: commit twice");
  try {
    // The target may have become read-only since construction; the temporary is then removed
    // before rethrowing.
    CheckWritableTarget(target_);
  } catch (...) {
    Discard();
    throw;
  }
  // The mode is set before the rename, so the file appears at the target with its final
  // permissions.
  if (::fchmod(fd_, ModeFor(target_, options_)) != 0) Fail("cannot set the permissions", errno);
  if (options_.sync && ::fsync(fd_) != 0) Fail("flushing to disk failed", errno);
  // fd_ is cleared before close so that Fail's Discard does not close the descriptor a second time
  // after a failed close.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) Fail("closing failed", errno);
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Fail("cannot replace the file", errno);
  }
  // Cleared only after a successful rename, so any earlier failure still unlinks the temporary.
  pending_ = false;
  if (options_.sync) SyncFolderOf(target_);
}

void WriteFileAtomically(const fs::path& target, std::string_view bytes,
                         const AtomicFileOptions& options) {
  AtomicFile file(target, options);
  file.Write(bytes);
  file.Commit();
}

void ReplaceFileAtomically(const fs::path& written, const fs::path& target,
                           const AtomicFileOptions& options) {
  const auto removeWritten = [&] {
    std::error_code ignored;  // the error thrown says what failed
    fs::remove(written, ignored);
  };
  try {
    CheckWritableTarget(target);
  } catch (...) {
    removeWritten();
    throw;
  }
  const auto existing = StatOf(target);
  // The existing target's mode is copied only when there is a target; a new target keeps the mode
  // of the written file.
  if ((existing && ::chmod(written.c_str(), existing->st_mode & 07777) != 0) ||
      ::rename(written.c_str(), target.c_str()) != 0) {
    // errno is saved before removeWritten, which could change it.
    const int error = errno;
    removeWritten();
    throw std::runtime_error("Cannot replace the file " + Quoted(target) + ": " +
                             std::strerror(error));
  }
  if (options.sync) SyncFolderOf(target);
}

int RemoveStaleTemporaries(const fs::path& target) noexcept {
  int removed = 0;
  try {
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = TemporaryPrefix(target);
    std::error_code error;
    // Iteration stops at the first error, so the count covers only the entries visited before it.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      if (!IsTemporaryOf(it->path().filename().string(), prefix)) continue;
      std::error_code ignored;
      if (fs::remove(it->path(), ignored)) ++removed;
    }
  } catch (...) {
    // Nothing to report: a leftover stays until the next write of the target.
  }
  return removed;
}

}  // namespace platform
