/*
 * Keeps the hives of one registry folder in memory and reloads each from its .reg file only when
 * the file's stamp (device, inode, size, modification and change times) differs from the stamp
 * recorded at the last load. Read and Modify both go through Load. Modify refuses a hive that has
 * a read-only marker file, creates the folder, takes an exclusive flock on it, reloads the newest
 * file and, when the caller's change reports a change, writes the hive back through
 * WriteFileAtomically and records the new stamp. The entry in hives_ is the shared state, and a
 * failed change clears its loaded flag so that the next use reads the file again.
 */
#include "platform/registry/RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "platform/registry/HiveText.h"
#include "platform/text/AtomicFile.h"

namespace platform::detail {
namespace {

// The errno value is read at the moment of the call, so it describes the last failing call only if
// nothing in between has changed errno.
std::string ErrnoText() {
  return std::strerror(errno);
}

// The Hive value is used directly as the slot in hives_, so its values must run from 0 to below
// the array size of 3.
std::size_t IndexOf(Hive hive) {
  return static_cast<std::size_t>(hive);
}

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  // Takes ownership of fd; a negative value means there is nothing to close.
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // Copies are deleted so that exactly one object closes a given descriptor.
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// An exclusive lock on a folder, held across processes while one writer changes a hive.
class FolderLock {
 public:
  // The folder itself is opened with O_DIRECTORY and locked with flock; the lock is advisory, so
  // it only excludes other writers that take the same lock.
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_.get() < 0) {
      throw RegistryError("cannot open the registry folder '" + folder.string() +
                          "': " + ErrnoText());
    }
    // A signal interrupting the blocking wait returns EINTR, which is not a failure, so the wait
    // is simply retried.
    while (::flock(fd_.get(), LOCK_EX) != 0) {
      if (errno != EINTR) {
        throw RegistryError("cannot lock the registry folder '" + folder.string() +
                            "': " + ErrnoText());
      }
    }
  }

 private:
  Descriptor fd_;  // closing it releases the lock
};

// The nearest folder of `path` (itself or a parent) that exists.
std::filesystem::path ExistingAncestor(std::filesystem::path path) {
  // Errors are ignored: when absolute fails it yields an empty path, which the loop skips and the
  // caller treats as no folder.
  std::error_code ec;
  path = std::filesystem::absolute(path, ec);
  // Walks up until a path exists or the root is reached, e.g. /a/b/c with only /a present gives
  // /a; stopping at the root keeps the loop finite.
  while (!path.empty() && !std::filesystem::exists(path, ec) && path != path.root_path()) {
    path = path.parent_path();
  }
  return path;
}

}  // namespace

// Nanoseconds are compared as well, so a rewrite within the same second still counts as a change;
// two stamps of a missing file are both all default and compare equal.
bool RegistryStore::FileStamp::operator==(const FileStamp& other) const {
  return exists == other.exists && device == other.device && inode == other.inode &&
         size == other.size && modified.tv_sec == other.modified.tv_sec &&
         modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
         changed.tv_nsec == other.changed.tv_nsec;
}

RegistryStore::RegistryStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

std::filesystem::path RegistryStore::HiveFile(Hive hive) const {
  return folder_ / (std::string(HiveName(hive)) + ".reg");
}

std::filesystem::path RegistryStore::ReadOnlyMarker(Hive hive) const {
  return folder_ / (std::string(HiveName(hive)) + ".reg.readonly");
}

// A missing file, or a path through something that is not a folder, gives a stamp with exists
// false; any other stat failure is an error.
RegistryStore::FileStamp RegistryStore::StampOf(const std::filesystem::path& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return {};
    throw RegistryError("cannot examine the hive file '" + file.string() + "': " + ErrnoText());
  }
  return {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

RegistryStore::CachedHive& RegistryStore::Load(Hive hive) {
  CachedHive& cached = hives_[IndexOf(hive)];
  const std::filesystem::path file = HiveFile(hive);
  const FileStamp now = StampOf(file);
  if (cached.loaded && cached.stamp == now) return cached;

  // Cleared before reloading so that if reading or parsing throws, the entry is not left marked as
  // loaded with old data.
  cached.loaded = false;
  // A missing hive loads as empty data, and its stamp records the absence, so a file that appears
  // later forces a reload.
  if (!now.exists) {
    cached.data = HiveData();
    cached.stamp = now;
    cached.loaded = true;
    return cached;
  }
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // The stamp is taken from fstat on the opened descriptor rather than from the earlier stat, so
  // it describes the very file read even if the path was replaced in between.
  if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0) {
    throw RegistryError("cannot read the hive file '" + file.string() + "': " + ErrnoText());
  }
  std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      throw RegistryError("cannot read the hive file '" + file.string() + "': " + ErrnoText());
    }
    // A file that shrank after fstat ends the loop early, and the resize below keeps only the
    // bytes actually read.
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  cached.data = ParseHive(bytes, HiveName(hive), file);
  cached.stamp = {true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
  cached.loaded = true;
  return cached;
}

// The reference stays valid until the next reload of the same hive replaces its data.
const HiveData& RegistryStore::Read(Hive hive) {
  return Load(hive).data;
}

// The nearest existing folder must be writable because Modify creates any missing folders below
// it; access checks with the real user ID.
bool RegistryStore::CanWrite(Hive hive) const {
  std::error_code ec;
  if (std::filesystem::exists(ReadOnlyMarker(hive), ec)) return false;
  const std::filesystem::path folder = ExistingAncestor(folder_);
  return !folder.empty() && ::access(folder.c_str(), W_OK) == 0;
}

void RegistryStore::Modify(Hive hive, const std::function<bool(HiveData&)>& change) {
  std::error_code ec;
  if (std::filesystem::exists(ReadOnlyMarker(hive), ec)) {
    throw RegistryError("the hive " + std::string(HiveName(hive)) + " is read-only (marked by '" +
                        ReadOnlyMarker(hive).string() + "')");
  }
  // The folder must exist before FolderLock can open it.
  std::filesystem::create_directories(folder_, ec);
  if (ec) {
    throw RegistryError("cannot create the registry folder '" + folder_.string() +
                        "': " + ec.message());
  }
  // The lock is held until Modify returns, covering both the reload and the save, so the
  // read-modify-write cycles of two processes cannot interleave.
  const FolderLock lock(folder_);
  CachedHive& cached = Load(hive);
  try {
    if (change(cached.data)) Save(hive, cached.data);
  } catch (...) {
    // Memory may now differ from the file; the next use reads the file again.
    cached.loaded = false;
    throw;
  }
}

void RegistryStore::Save(Hive hive, const HiveData& data) {
  const std::filesystem::path file = HiveFile(hive);
  const std::string text = FormatHive(data, HiveName(hive));
  try {
    platform::AtomicFileOptions options;
    // 0644 applies only when the hive file is new; an existing file keeps its mode.
    options.newFileMode = 0644;
    options.sync = true;
    platform::WriteFileAtomically(file, text, options);
  } catch (const std::exception& error) {
    // Any failure, including ReadOnlyFileError for a read-only hive file, is turned into a
    // RegistryError that names the file.
    throw RegistryError("cannot save the hive file '" + file.string() + "': " + error.what());
  }
  // Recording the stamp of the file just written lets the next Load skip parsing data that memory
  // already holds.
  hives_[IndexOf(hive)].stamp = StampOf(file);
}

void RegistryStore::SetReadOnly(Hive hive, bool readOnly) {
  const std::filesystem::path marker = ReadOnlyMarker(hive);
  std::error_code ec;
  if (!readOnly) {
    // Removing a marker that does not exist returns false without setting ec, so clearing an
    // already writable hive succeeds.
    std::filesystem::remove(marker, ec);
    if (ec) {
      throw RegistryError("cannot remove the read-only marker '" + marker.string() +
                          "': " + ec.message());
    }
    return;
  }
  std::filesystem::create_directories(folder_, ec);
  std::ofstream out(marker, std::ios::trunc);
  out << "While this file exists, " << HiveName(hive) << " refuses every change.\n";
  out.close();
  // A failure to create the folder shows up here through ec, checked together with the stream
  // state after the write.
  if (ec || !out) {
    throw RegistryError("cannot create the read-only marker '" + marker.string() + "'");
  }
}

}  // namespace platform::detail
