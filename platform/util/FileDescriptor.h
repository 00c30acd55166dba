#pragma once
// An open POSIX file descriptor owned by one object and closed when it goes.
#include <utility>

namespace platform {

class FileDescriptor {
 public:
  FileDescriptor() = default;
  // Takes `fd` (a negative value holds nothing, as open() gives on failure).
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const noexcept { return fd_; }
  bool valid() const noexcept { return fd_ >= 0; }
  // Closes now; false (errno set) when closing reported an error, as a delayed write error
  // shows there. Holding nothing is no error.
  bool Close() noexcept;

 private:
  int fd_ = -1;
};

}  // namespace platform
