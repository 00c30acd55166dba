#pragma once
// Files replaced in one step: the new content is written to a temporary file beside the target
// ("." + the target's name + "." + six random characters) and renamed over the target only when
// it is complete, so a reader (or a crash) sees either the old file or the new one.
//
// The replacement keeps the target's permission bits (a new file gets the mode an ordinary
// create would give it, or the mode asked for). A target that is read-only (no write bit set,
// or not writable by this process), as a user or Subversion's svn:needs-lock leaves a file, is
// refused with ReadOnlyFileError before anything is written.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// The target of a write is read-only; the message names it.
class ReadOnlyFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct AtomicFileOptions {
  // The permission bits of a new target; by default 0666 without the process's umask.
  std::optional<mode_t> newFileMode;
  // Flush the content to the disk before the rename (for files whose loss costs more than the
  // time: registry hives, installed program files).
  bool sync = false;
};

// A file being written. Nothing changes at the target until Commit; a file that is not
// committed is removed when the object ends.
class AtomicFile {
 public:
  // Checks the target (ReadOnlyFileError when read-only) and creates the temporary file.
  // Throws std::runtime_error naming the target when the temporary file cannot be created.
  explicit AtomicFile(std::filesystem::path target, AtomicFileOptions options = {});
  ~AtomicFile();
  AtomicFile(AtomicFile&& other) noexcept;
  AtomicFile& operator=(AtomicFile&&) = delete;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes. Throws std::runtime_error naming the target when the disk refuses them.
  void Write(std::string_view bytes);
  // Gives the target the mode it is to keep, closes the temporary file and renames it over the
  // target. Checks again that the target has not become read-only meanwhile.
  void Commit();

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& Temporary() const { return temporary_; }

 private:
  [[noreturn]] void Fail(const std::string& step, int error);
  void Discard() noexcept;

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  AtomicFileOptions options_;
  int fd_ = -1;
  bool pending_ = false;
};

// Writes `bytes` to `target` through an AtomicFile.
void WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicFileOptions& options = {});

// Puts a complete file written by someone else (`written`, beside the target) in the place of
// `target` the same way: read-only targets are refused (the written file is removed), an
// existing target's mode is kept (a new one takes the written file's). Throws naming the target.
void ReplaceFileAtomically(const std::filesystem::path& written,
                           const std::filesystem::path& target,
                           const AtomicFileOptions& options = {});

// Throws ReadOnlyFileError when `target` exists and is read-only.
void CheckWritableTarget(const std::filesystem::path& target);

// Removes the temporary files that writes of `target` left behind when they were killed;
// gives how many were removed. Errors are ignored (a file that stays is tried the next time).
int RemoveStaleTemporaries(const std::filesystem::path& target) noexcept;

}  // namespace platform
