#include "update/uUpdateFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/text/AtomicFile.h"
#include "platform/util/Util.h"
#include "update/uHttp.h"

namespace tavro {
namespace {

// An open file descriptor, closed when it goes.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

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

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name.find("..") != std::string_view::npos) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<TUpdateFile> UpdateFiles(const TVersionInfo& info) {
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
    const std::size_t slash = file.Url.rfind('/');
    file.Name = slash == std::string::npos ? file.Url : file.Url.substr(slash + 1);
    if (!IsPlainFileName(file.Name)) {
      throw TUpdateError("Refused the update file \"" + file.Name + "\" of " + file.Url +
                         ": not a plain file name");
    }
    try {
      CheckTransferAddress(file.Url);
    } catch (const THttpError& e) {
      throw TUpdateError(e.what());
    }
    file.Size = DeclaredSize(i < sizes.size() ? sizes[i] : std::string(), file.Name);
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

TStagedFile DownloadUpdateFile(const TUpdateFile& file, const std::filesystem::path& folder,
                               const TDownloadProgress& progress, std::uint64_t maxSize) {
  const std::filesystem::path target = folder / file.Name;
  if (file.Size && *file.Size > maxSize) {
    throw TUpdateError("The update file " + file.Name + " is declared with " +
                       std::to_string(*file.Size) + " bytes, more than the " +
                       std::to_string(maxSize) + " bytes an update file may have");
  }
  // A file without a declared size may not grow without bound either.
  const std::uint64_t limit = file.Size.value_or(maxSize);
  std::string pattern = (folder / ("." + file.Name + ".XXXXXX")).string();
  FileDescriptor out(::mkstemp(pattern.data()));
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
    if (progress) progress(received);
    return true;
  };
  THttpOptions options;
  options.UserAgent = "tavro_updater";
  options.TimeoutSeconds = 0;
  try {
    HttpStream(file.Url, sink, options, [&] {
      return file.Size
                 ? "the server sent more than the declared " + std::to_string(*file.Size) + " bytes"
                 : "the server sent more than the " + std::to_string(maxSize) +
                       " bytes an update file may have";
    });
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
