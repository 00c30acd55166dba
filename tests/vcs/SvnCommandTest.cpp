// Running svn for the working-copy facts: the host's events keep flowing while svn works, and
// all of svn's output is gathered. A small "svn" of our own on PATH stands for the real one.
#include <gtest/gtest.h>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "support/TempDir.h"
#include "vcs/uSvnCommand.h"

namespace fs = std::filesystem;

namespace {

// Puts a folder in front of PATH for its lifetime.
class PathInFront {
 public:
  explicit PathInFront(const fs::path& folder) {
    if (const char* old = std::getenv("PATH")) old_ = old;
    const std::string path = folder.string() + ":" + old_.value_or("/usr/bin:/bin");
    setenv("PATH", path.c_str(), 1);
  }
  ~PathInFront() {
    if (old_) {
      setenv("PATH", old_->c_str(), 1);
    } else {
      unsetenv("PATH");
    }
  }
  PathInFront(const PathInFront&) = delete;
  PathInFront& operator=(const PathInFront&) = delete;

 private:
  std::optional<std::string> old_;
};

TEST(RunSvn, ProcessesEventsWhileWaitingAndGathersAllOutput) {
  testsupport::TempDir tmp;
  const fs::path bin = tmp / "bin";
  fs::create_directories(bin);
  // Takes a moment, writes far more than a pipe holds, names its arguments on stderr.
  testsupport::WriteBytes(bin / "svn",
                          "#!/bin/sh\n"
                          "sleep 0.3\n"
                          "i=0\n"
                          "while [ $i -lt 20000 ]; do echo \"line $i\"; i=$((i+1)); done\n"
                          "echo \"arguments: $*\" >&2\n"
                          "exit 3\n");
  fs::permissions(bin / "svn", fs::perms::owner_all);
  const PathInFront path(bin);

  bool eventsFlowed = false;
  QTimer::singleShot(0, [&] { eventsFlowed = true; });
  const tavro::TSvnOutput output = tavro::RunSvn({"info", "a b"});
  EXPECT_TRUE(eventsFlowed) << "the host's events are processed while svn runs";
  EXPECT_EQ(output.ExitCode, 3);
  EXPECT_EQ(output.Err, "arguments: --non-interactive info a b\n");
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "line " + std::to_string(i) + "\n";
  EXPECT_EQ(output.Out, expected);

  try {
    tavro::RunSvnChecked({"info", "a b"}, "svn info of 'a b'");
    ADD_FAILURE() << "a failing svn gives an error";
  } catch (const tavro::ESvnError& error) {
    EXPECT_STREQ(error.what(), "svn info of 'a b' failed: arguments: --non-interactive info a b");
  }
}

}  // namespace
