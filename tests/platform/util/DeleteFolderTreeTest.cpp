/*
 * Checks that DeleteFolderTree removes a whole tree, including hidden folders, and removes
 * symlinks without following them. It also checks that the call succeeds when the tree is already
 * gone, and that it refuses the empty path, the root and a path climbing above the temporary
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/util/Util.h"
#include "support/TempDir.h"

using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(DeleteFolderTree, RemovesEverythingBelowAndReportsByResult) {
  TempDir dir;
  const auto tree = dir / "tree";
  std::filesystem::create_directories(tree / "a" / "b" / ".svn");
  WriteBytes(tree / "a" / "b" / ".svn" / "entries", "x");
  WriteBytes(tree / "top.txt", "x");
  // A link back to the parent folder: if it were followed, the deletion would reach beside.txt.
  std::filesystem::create_symlink(dir.path(), tree / "link-to-parent");
  WriteBytes(dir / "beside.txt", "kept");

  std::error_code error;
  EXPECT_TRUE(platform::DeleteFolderTree(tree, error)) << error.message();
  EXPECT_FALSE(std::filesystem::exists(tree));
  EXPECT_TRUE(std::filesystem::exists(dir / "beside.txt"));  // the link was not followed
  // The overload without an error_code must not throw when the tree is absent.
  EXPECT_NO_THROW(platform::DeleteFolderTree(tree));         // nothing left to delete

  // Refusals return false and set the error code.
  EXPECT_FALSE(platform::DeleteFolderTree("", error));
  EXPECT_TRUE(error);
  EXPECT_FALSE(platform::DeleteFolderTree("/", error));
  // Two levels above the temporary folder is refused as well, and the temporary folder survives
  // all three refusals.
  EXPECT_FALSE(platform::DeleteFolderTree(dir / ".." / "..", error));
  EXPECT_TRUE(std::filesystem::exists(dir.path()));
}
