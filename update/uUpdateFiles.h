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

struct TUpdateFile {
  std::string Url;
  std::string Name;                   // the part of Url after its last "/"
  std::optional<std::uint64_t> Size;  // the declared length; nothing when none was declared
};

// Whether `name` is a plain file name that stays inside the folder it is written to: not empty,
// without "/", "\" or "..", without control characters, and not ".".
bool IsPlainFileName(std::string_view name);

// The files listed in the version info, in order. Throws TUpdateError for an entry whose name is
// not a plain file name, whose size is given but is not a decimal number, or whose address is
// not allowed (see CheckTransferAddress); nothing is fetched before the whole list is sound.
std::vector<TUpdateFile> UpdateFiles(const TVersionInfo& info);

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

// Told the number of bytes of the current file received so far.
using TDownloadProgress = std::function<void(std::uint64_t received)>;

// The largest update file accepted, declared or not: 512 MiB.
inline constexpr std::uint64_t kMaxUpdateFileSize = std::uint64_t{512} * 1024 * 1024;

// Downloads `file` into a temporary file in `folder`. The target keeps its permissions when it
// exists. Throws TUpdateError when the download fails, breaks off, or delivers other than the
// declared size (a longer reply is cut off as soon as it passes that size), when the declared
// size exceeds `maxSize`, or when a file without a declared size grows beyond `maxSize`; the
// temporary file is removed then.
TStagedFile DownloadUpdateFile(const TUpdateFile& file, const std::filesystem::path& folder,
                               const TDownloadProgress& progress = {},
                               std::uint64_t maxSize = kMaxUpdateFileSize);

}  // namespace tavro
