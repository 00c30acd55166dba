/*
 * Tests that OpenWithDesktop starts the command named in TAVRO_OPEN_COMMAND with the path as one
 * argument and reports a command that cannot start. It also tests that MoveToTrash moves an item
 * under XDG_DATA_HOME's Trash/files and returns false for a missing path.
 */
#include "platform/process/Shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/process/Process.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using testsupport::EnvGuard;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(OpenWithDesktop, StartsTheConfiguredOpenerWithThePath) {
  TempDir dir;
  const auto recorder = dir / "recorder";
  const auto record = dir / "record";
  // The script writes the argument count and then each argument, each followed by '|', into a
  // temporary file and renames it, so the record file appears only once it is complete.
  WriteBytes(recorder, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"" + record.string() +
                           ".tmp\"\nmv \"" + record.string() + ".tmp\" \"" + record.string() +
                           "\"\n");
  std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
  const EnvGuard opener("TAVRO_OPEN_COMMAND", recorder.string());

  platform::OpenWithDesktop(dir / "help pages" / "topic \"1\".html");
  // The opener may still be running when the call returns, so the test polls for up to 500 × 10 ms
  // = 5 s.
  for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
    std::this_thread::sleep_for(10ms);
  // A path with a space and quotes must reach the opener as exactly one argument, giving
  // "1|<path>|".
  EXPECT_EQ(ReadBytes(record), "1|" + (dir / "help pages" / "topic \"1\".html").string() + "|");
}

TEST(OpenWithDesktop, AnOpenerThatCannotStartIsAnError) {
  const EnvGuard opener("TAVRO_OPEN_COMMAND", "/nonexistent/opener");
  try {
    platform::OpenWithDesktop("/tmp");
    ADD_FAILURE() << "no error";
  } catch (const platform::ProcessError& error) {
    EXPECT_NE(std::string(error.what()).find("/nonexistent/opener"), std::string::npos);
  }
}

TEST(MoveToTrash, MovesTheFileIntoTheUsersTrash) {
  TempDir dir;
  const EnvGuard dataHome("XDG_DATA_HOME", (dir / "data").string());
  std::filesystem::create_directories(dir / "data");
  std::filesystem::create_directories(dir / "work" / ".svn");
  WriteBytes(dir / "work" / ".svn" / "entries", "x");

  ASSERT_TRUE(platform::MoveToTrash(dir / "work" / ".svn"));
  EXPECT_FALSE(std::filesystem::exists(dir / "work" / ".svn"));
  EXPECT_EQ(ReadBytes(dir / "data" / "Trash" / "files" / ".svn" / "entries"), "x");
  EXPECT_FALSE(platform::MoveToTrash(dir / "work" / "missing"));
}

}  // namespace
