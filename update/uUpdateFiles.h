#pragma once
// The files of an update package and how one of them is fetched: downloaded beside its target
// under a temporary name and put in place only when it arrived whole, so that a broken download
// never leaves a broken file behind.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "update/uVersion.h"

namespace tavro {

// An update package that cannot be used, or a file of it that could not be fetched or put in
// place. The message names the file.
class TUpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The user stopped the download.
class TUpdateCancelled : public TUpdateError {
 public:
  using TUpdateError::TUpdateError;
};

struct TUpdateFile {
  std::string Url;
  std::string Name;                   // the last segment of Url's path (no query, no fragment)
  std::optional<std::uint64_t> Size;  // the declared length; nothing when none was declared
};

// Whether `name` is a plain file name that stays inside the folder it is written to: not empty,
// without "/", "\" or "..", without control characters, and not ".".
bool IsPlainFileName(std::string_view name);

// The largest update file accepted, declared or not: 512 MiB.
inline constexpr std::uint64_t kMaxUpdateFileSize = std::uint64_t{512} * 1024 * 1024;

// The files listed in the version info, in order. Throws TUpdateError for an entry whose name is
// not a plain file name, whose size is given but is not a decimal number or exceeds `maxSize`,
// or whose address is not allowed (see CheckTransferAddress); nothing is fetched before the
// whole list is sound.
std::vector<TUpdateFile> UpdateFiles(const TVersionInfo& info,
                                     std::uint64_t maxSize = kMaxUpdateFileSize);

// A downloaded file waiting under a temporary name beside its target. Commit() renames it over
// the target in one step; a file never committed is removed.
class TStagedFile {
 public:
  TStagedFile(std::filesystem::path temporary, std::filesystem::path target);
  ~TStagedFile();
  TStagedFile(TStagedFile&& other) noexcept;
  TStagedFile& operator=(TStagedFile&&) = delete;
  TStagedFile(const TStagedFile&) = delete;
  TStagedFile& operator=(const TStagedFile&) = delete;

  const std::filesystem::path& Temporary() const { return temporary_; }
  const std::filesystem::path& Target() const { return target_; }
  // Replaces the target. Throws TUpdateError naming the target when the rename fails.
  void Commit();

 private:
  std::filesystem::path temporary_;
  std::filesystem::path target_;
  bool pending_ = true;
};

// Puts staged files in place all or nothing: each target's old file is kept under a backup
// name (a hard link) until every file is in place; when one cannot be put in place, the ones
// before it get their old files back (a file that was new is removed again). Throws
// TUpdateError naming the file that failed, after the old files are back. The backups are
// removed when everything is in place.
void CommitAll(std::vector<TStagedFile>& files);

// Clears up what an update killed half-way left in `folder`: removes the temporary files of
// downloads (also those of earlier versions, named "." + an existing file's name + "." and six
// letters or digits), and the backups of CommitAll: when the package was all in place they are
// removed, else the old files are put back from them. Gives one line per thing done. Never
// throws; what cannot be cleared up stays (and is logged).
std::vector<std::string> CleanUpInterruptedUpdate(const std::filesystem::path& folder);

// Told the number of bytes of the current file received so far.
using TDownloadProgress = std::function<void(std::uint64_t received)>;

struct TDownloadOptions {
  TDownloadProgress Progress;
  // Asked often while the download runs (at least about once a second, also while no data
  // arrive); true stops it with TUpdateCancelled.
  std::function<bool()> Cancelled;
  std::uint64_t MaxSize = kMaxUpdateFileSize;
  // A download that averages fewer than MinBytesPerSecond over StallSeconds fails.
  long StallSeconds = 30;
  long MinBytesPerSecond = 256;
};

// Downloads `file` into a temporary file in `folder`. The target keeps its permissions when it
// exists. Throws TUpdateError when the download fails, stalls, breaks off, or delivers other
// than the declared size (a longer reply is cut off as soon as it passes that size), when the
// declared size exceeds the options' MaxSize, when a file without a declared size grows beyond
// it, or when neither a declared size nor the reply itself (its length or chunked encoding)
// tells whether the file arrived whole; TUpdateCancelled when the options said to stop. The
// temporary file is removed then.
TStagedFile DownloadUpdateFile(const TUpdateFile& file, const std::filesystem::path& folder,
                               const TDownloadOptions& options = {});

}  // namespace tavro
