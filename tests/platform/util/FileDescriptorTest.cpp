#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/util/FileDescriptor.h"

namespace {

bool IsOpen(int fd) {
  return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Ownership passes with a move and the descriptor is closed exactly once, by its last owner.
TEST(FileDescriptor, ClosesOnceByItsLastOwner) {
  int fd = -1;
  {
    platform::FileDescriptor first(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    fd = first.get();
    ASSERT_TRUE(first.valid());
    platform::FileDescriptor second(std::move(first));
    EXPECT_FALSE(first.valid());
    EXPECT_EQ(second.get(), fd);
    platform::FileDescriptor third;
    third = std::move(second);
    EXPECT_TRUE(IsOpen(fd));
  }
  EXPECT_FALSE(IsOpen(fd));

  platform::FileDescriptor closed(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int number = closed.get();
  EXPECT_TRUE(closed.Close());
  EXPECT_FALSE(IsOpen(number));
  EXPECT_FALSE(closed.valid());
  EXPECT_TRUE(closed.Close());  // holding nothing is no error
  EXPECT_FALSE(platform::FileDescriptor(-1).valid());
}

}  // namespace
