#include "update/uUpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "foundation/uLogWriter.h"
#include "platform/util/FileDescriptor.h"
#include "platform/text/AtomicFile.h"
#include "platform/util/Util.h"
#include "update/uHttp.h"

namespace tavro {
namespace {

std::string SystemError() {
  return std::strerror(errno);
}

void WriteAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      throw TUpdateError("Cannot write " + file.string() + ": " + SystemError());
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The permissions a replaced file keeps, or rw-r--r-- for a new one.
mode_t TargetMode(const std::filesystem::path& target) {
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) return info.st_mode & 07777;
  return 0644;
}

std::optional<std::uint64_t> DeclaredSize(const std::string& text, const std::string& name) {
  if (text.empty()) return std::nullopt;
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw TUpdateError("The size \"" + text + "\" of the update file " + name + " is not a number");
  }
  return size;
}

// The temporary names beside a target: "." + its name + the tag (mkstemp fills the X).
constexpr const char* kStagingTag = ".tavro-update-XXXXXX";
constexpr const char* kBackupTag = ".tavro-backup-XXXXXX";
// Written once every file of a package is in place, removed after the backups: a backup found
// without it belongs to a package that was put in place only in part.
constexpr const char* kCommittedMarker = ".tavro-update-committed";

bool IsMkstempSuffix(std::string_view text) {
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) != 0;
         });
}

// A download's temporary file: ".NAME.tavro-update-XXXXXX", or as earlier versions named it,
// ".NAME.XXXXXX" for a NAME that lies in the folder.
bool IsStagingName(std::string_view name, const std::filesystem::path& folder) {
  if (name.size() < 9 || name.front() != '.') return false;
  const std::string_view suffix = name.substr(name.size() - 6);
  if (!IsMkstempSuffix(suffix)) return false;
  const std::string_view stem = name.substr(1, name.size() - 8);  // without "." and ".XXXXXX"
  if (name[name.size() - 7] == '-' && stem.ends_with(".tavro-update")) return stem.size() > 13;
  if (name[name.size() - 7] != '.') return false;
  std::error_code ignored;
  return !stem.empty() && IsPlainFileName(stem) &&
         std::filesystem::exists(folder / std::string(stem), ignored);
}

// The target of a backup ".NAME.tavro-backup-XXXXXX": NAME; nothing for other names.
std::optional<std::string> BackupTarget(std::string_view name) {
  constexpr std::string_view kTag = ".tavro-backup-";
  if (name.size() < 1 + kTag.size() + 6 + 1 || name.front() != '.') return std::nullopt;
  if (!IsMkstempSuffix(name.substr(name.size() - 6))) return std::nullopt;
  const std::string_view head = name.substr(1, name.size() - 7);  // ".NAME.tavro-backup-"
  if (!head.ends_with(kTag)) return std::nullopt;
  const std::string target(head.substr(0, head.size() - kTag.size()));
  if (!IsPlainFileName(target)) return std::nullopt;
  return target;
}

// A file put in place by CommitAll, with the second name of the file it replaced (none for a
// file that is new).
struct Replaced {
  std::filesystem::path target;
  std::optional<std::filesystem::path> backup;
};

// Puts the old files back, the last replaced first; a file that had none is removed. What
// cannot be put back is logged: the caller's error says what failed in the first place.
void RollBack(const std::vector<Replaced>& done) {
  for (auto it = done.rbegin(); it != done.rend(); ++it) {
    std::error_code error;
    if (it->backup) {
      std::filesystem::rename(*it->backup, it->target, error);
    } else {
      std::filesystem::remove(it->target, error);
    }
    if (error) {
      LogOrTrace("[ERR] The old " + it->target.string() +
                 " could not be put back: " + error.message());
    }
  }
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<TUpdateFile> UpdateFiles(const TVersionInfo& info, std::uint64_t maxSize) {
  std::vector<TUpdateFile> files;
  if (info.UpdateURLs.empty()) return files;
  const std::vector<std::string> urls = platform::Split(info.UpdateURLs, ",");
  const std::vector<std::string> sizes = info.UpdateSizes.empty()
                                             ? std::vector<std::string>()
                                             : platform::Split(info.UpdateSizes, ",");
  files.reserve(urls.size());
  for (std::size_t i = 0; i < urls.size(); ++i) {
    TUpdateFile file;
    file.Url = urls[i];
    try {
      CheckTransferAddress(file.Url);
      file.Name = UrlFileName(file.Url);
    } catch (const THttpError& e) {
      throw TUpdateError(e.what());
    }
    if (!IsPlainFileName(file.Name)) {
      throw TUpdateError("Refused the update file \"" + file.Name + "\" of " + file.Url +
                         ": not a plain file name");
    }
    file.Size = DeclaredSize(i < sizes.size() ? sizes[i] : std::string(), file.Name);
    if (file.Size && *file.Size > maxSize) {
      throw TUpdateError("The update file " + file.Name + " is declared with " +
                         std::to_string(*file.Size) + " bytes, more than the " +
                         std::to_string(maxSize) + " bytes an update file may have");
    }
    files.push_back(std::move(file));
  }
  return files;
}

TStagedFile::TStagedFile(std::filesystem::path temporary, std::filesystem::path target)
    : temporary_(std::move(temporary)), target_(std::move(target)) {}

TStagedFile::~TStagedFile() {
  if (pending_) {
    std::error_code ignored;  // nothing more can be done about a leftover temporary file
    std::filesystem::remove(temporary_, ignored);
  }
}

TStagedFile::TStagedFile(TStagedFile&& other) noexcept
    : temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      pending_(other.pending_) {
  other.pending_ = false;
}

void TStagedFile::Commit() {
  if (!pending_) return;
  try {
    platform::ReplaceFileAtomically(temporary_, target_);
  } catch (const std::exception& error) {
    pending_ = false;  // the helper removed the temporary file
    throw TUpdateError(error.what());
  }
  pending_ = false;
}

void CommitAll(std::vector<TStagedFile>& files) {
  namespace fs = std::filesystem;
  std::vector<Replaced> done;
  const auto removeBackups = [&] {
    for (const Replaced& r : done) {
      std::error_code ignored;  // a backup that stays is only a leftover, not a fault
      if (r.backup) fs::remove(*r.backup, ignored);
    }
  };
  for (TStagedFile& file : files) {
    Replaced replaced{file.Target(), std::nullopt};
    std::error_code error;
    if (fs::exists(fs::symlink_status(file.Target(), error))) {
      std::string pattern =
          (file.Target().parent_path() / ("." + file.Target().filename().string() + kBackupTag))
              .string();
      platform::FileDescriptor reserved(::mkstemp(pattern.data()));
      if (!reserved.valid() || ::unlink(pattern.c_str()) != 0 ||
          ::link(file.Target().c_str(), pattern.c_str()) != 0) {
        const std::string why = SystemError();
        RollBack(done);
        throw TUpdateError("Cannot keep the old " + file.Target().string() + ": " + why);
      }
      replaced.backup = pattern;
    }
    try {
      file.Commit();
    } catch (const TUpdateError&) {
      if (replaced.backup) fs::remove(*replaced.backup, error);
      RollBack(done);
      throw;
    }
    done.push_back(replaced);
  }
  if (done.empty()) return;
  // Everything is in place: say so before the backups go, so that a run killed while they go
  // is not taken for one that stopped half-way.
  const fs::path marker = done.front().target.parent_path() / kCommittedMarker;
  platform::FileDescriptor written(::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  if (!written.valid() || !written.Close()) {
    LogOrTrace("[WRN] " + marker.string() + " could not be written: " + SystemError());
  }
  removeBackups();
  std::error_code ignored;  // without backups the marker means nothing
  fs::remove(marker, ignored);
}

std::vector<std::string> CleanUpInterruptedUpdate(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> done;
  std::error_code error;
  const bool committed = fs::exists(folder / kCommittedMarker, error);
  std::vector<std::pair<fs::path, std::string>> backups;  // backup, its target's name
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code ignored;
    if (!it->is_regular_file(ignored)) continue;
    if (IsStagingName(name, folder)) {
      if (fs::remove(it->path(), ignored)) done.push_back("removed " + name);
    } else if (const auto target = BackupTarget(name)) {
      backups.emplace_back(it->path(), *target);
    }
  }
  for (const auto& [backup, target] : backups) {
    std::error_code failed;
    if (committed) {
      if (fs::remove(backup, failed)) done.push_back("removed " + backup.filename().string());
    } else {
      // A package put in place only in part: its files get their old contents back.
      fs::rename(backup, folder / target, failed);
      if (!failed) done.push_back("put back the old " + target);
    }
    if (failed) {
      LogOrTrace("[ERR] " + backup.string() + " could not be cleared up: " + failed.message());
    }
  }
  std::error_code ignored;
  if (committed && fs::remove(folder / kCommittedMarker, ignored)) {
    done.push_back(std::string("removed ") + kCommittedMarker);
  }
  return done;
}

TStagedFile DownloadUpdateFile(const TUpdateFile& file, const std::filesystem::path& folder,
                               const TDownloadOptions& options) {
  const std::filesystem::path target = folder / file.Name;
  const std::uint64_t maxSize = options.MaxSize;
  if (file.Size && *file.Size > maxSize) {
    throw TUpdateError("The update file " + file.Name + " is declared with " +
                       std::to_string(*file.Size) + " bytes, more than the " +
                       std::to_string(maxSize) + " bytes an update file may have");
  }
  // A file without a declared size may not grow without bound either.
  const std::uint64_t limit = file.Size.value_or(maxSize);
  std::string pattern = (folder / ("." + file.Name + kStagingTag)).string();
  platform::FileDescriptor out(::mkstemp(pattern.data()));
  if (out.get() < 0) {
    throw TUpdateError("Cannot create a temporary file for " + target.string() + ": " +
                       SystemError());
  }
  TStagedFile staged(pattern, target);

  std::uint64_t received = 0;
  const THttpSink sink = [&](std::string_view block) {
    if (block.size() > limit - received) return false;
    WriteAll(out.get(), block, staged.Temporary());
    received += block.size();
    if (options.Progress) options.Progress(received);
    return true;
  };
  THttpOptions http;
  http.UserAgent = "tavro_updater";
  http.TimeoutSeconds = 0;
  http.StallSeconds = options.StallSeconds;
  http.MinBytesPerSecond = options.MinBytesPerSecond;
  // Without a declared size only the reply itself can tell that the file arrived whole.
  http.RequireKnownEnd = !file.Size.has_value();
  if (options.Cancelled) http.KeepGoing = [&] { return !options.Cancelled(); };
  try {
    HttpStream(file.Url, sink, http, [&] {
      return file.Size
                 ? "the server sent more than the declared " + std::to_string(*file.Size) + " bytes"
                 : "the server sent more than the " + std::to_string(maxSize) +
                       " bytes an update file may have";
    });
  } catch (const THttpCancelled&) {
    throw TUpdateCancelled("The download of " + file.Name + " was cancelled");
  } catch (const THttpError& e) {
    throw TUpdateError(std::string("Download of ") + file.Name + " failed: " + e.what());
  }
  if (file.Size && received != *file.Size) {
    throw TUpdateError("Download of " + file.Name + " incomplete: received " +
                       std::to_string(received) + " of the declared " + std::to_string(*file.Size) +
                       " bytes");
  }
  if (::fchmod(out.get(), TargetMode(target)) != 0 || ::fsync(out.get()) != 0 || !out.Close()) {
    throw TUpdateError("Cannot write " + staged.Temporary().string() + ": " + SystemError());
  }
  return staged;
}

}  // namespace tavro
