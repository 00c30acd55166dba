// Files replaced in one step: the target keeps its mode, a read-only target is refused before
// anything is written, a failed or abandoned write leaves nothing behind, and temporaries that
// killed writers left are found again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/text/AtomicFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(AtomicFile, ReplacesKeepingTheMode) {
  TempDir tmp;
  const fs::path file = tmp / "a.txt";
  platform::WriteFileAtomically(file, "one");
  EXPECT_EQ(ReadBytes(file), "one");
  ::chmod(file.c_str(), 0640);
  platform::WriteFileAtomically(file, "two");
  EXPECT_EQ(ReadBytes(file), "two");
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0640));

  platform::AtomicFileOptions options;
  options.newFileMode = 0604;
  platform::WriteFileAtomically(tmp / "b.txt", "new", options);
  EXPECT_EQ(fs::status(tmp / "b.txt").permissions(), static_cast<fs::perms>(0604));
  EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
}

// Read-only by its mode (also for root, who could write it) or by its folder's rights: refused,
// and the file stays as it was.
TEST(AtomicFile, RefusesReadOnlyTargets) {
  TempDir tmp;
  const fs::path file = tmp / "locked.txt";
  WriteBytes(file, "old");
  ::chmod(file.c_str(), 0444);
  try {
    platform::WriteFileAtomically(file, "new");
    ADD_FAILURE() << "written";
  } catch (const platform::ReadOnlyFileError& e) {
    EXPECT_NE(std::string(e.what()).find("'" + file.string() + "' is read-only"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(fs::status(file).permissions(), static_cast<fs::perms>(0444));

  // Made read-only while it was being written: refused at the commit.
  ::chmod(file.c_str(), 0644);
  platform::AtomicFile writing(file);
  writing.Write("new");
  ::chmod(file.c_str(), 0444);
  EXPECT_THROW(writing.Commit(), platform::ReadOnlyFileError);
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"locked.txt"});

  // A file written by someone else is put in place the same way.
  WriteBytes(tmp / "staged", "staged");
  EXPECT_THROW(platform::ReplaceFileAtomically(tmp / "staged", file), platform::ReadOnlyFileError);
  EXPECT_EQ(Names(tmp.path()), std::vector<std::string>{"locked.txt"});
}

TEST(AtomicFile, AbandonedOrFailedWritesLeaveNothing) {
  TempDir tmp;
  const fs::path file = tmp / "a.txt";
  WriteBytes(file, "old");
  {
    platform::AtomicFile abandoned(file);
    abandoned.Write("half");
    EXPECT_TRUE(fs::exists(abandoned.Temporary()));
  }
  EXPECT_EQ(ReadBytes(file), "old");
  // A folder in the target's place: the rename fails.
  fs::create_directories(tmp / "dir" / "inside");
  EXPECT_THROW(platform::WriteFileAtomically(tmp / "dir", "x"), std::runtime_error);
  EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{"a.txt", "dir"}));
  EXPECT_THROW(platform::AtomicFile(tmp / "missing" / "a.txt"), std::runtime_error);
}

TEST(AtomicFile, StaleTemporariesAreRemoved) {
  TempDir tmp;
  const fs::path file = tmp / "a.dat";
  for (const char* name : {".a.dat.Ab12Cd", ".a.dat.zzzzzz", ".a.dat.toolong1", ".a.dat.ab-12c",
                           ".b.dat.Ab12Cd", "a.dat"}) {
    WriteBytes(tmp / name, "x");
  }
  EXPECT_EQ(platform::RemoveStaleTemporaries(file), 2);
  EXPECT_EQ(Names(tmp.path()), (std::vector<std::string>{".a.dat.ab-12c", ".a.dat.toolong1",
                                                         ".b.dat.Ab12Cd", "a.dat"}));
  EXPECT_EQ(platform::RemoveStaleTemporaries(tmp / "nowhere" / "x"), 0);
}

}  // namespace
