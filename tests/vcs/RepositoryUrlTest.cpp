// The file URL of a new repository: blanks, letters beyond ASCII and "@" are percent-encoded,
// and Subversion checks the repository out through that URL (given, as TortoiseProc gives every
// target, with a closing "@" so that an "@" in the path is no peg revision).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/process/Process.h"
#include "support/TempDir.h"
#include "vcs/uDlgWizard.h"

namespace {

namespace fs = std::filesystem;

TEST(RepositoryUrl, EncodesWhatSubversionWouldMisread) {
  EXPECT_EQ(tavro::RepositoryUrl("/srv/repos/app"), "file:///srv/repos/app");
  EXPECT_EQ(tavro::RepositoryUrl("/srv/my repos/K\xC3\xBCnden@2/"),
            "file:///srv/my%20repos/K%C3%BCnden%402");
  EXPECT_EQ(tavro::RepositoryUrl("/a/b#c%d"), "file:///a/b%23c%25d");
}

TEST(RepositoryUrl, SubversionChecksOutThroughIt) {
  testsupport::TempDir temp;
  const fs::path repository = temp.path() / "my repos" / "K\xC3\xBCnden@2";
  fs::create_directories(repository.parent_path());
  ASSERT_EQ(platform::RunAndWait({"svnadmin", {"create", repository.string()}, {}}), 0);
  const fs::path workingCopy = temp.path() / "wc @ here";
  ASSERT_EQ(platform::RunAndWait({"svn",
                                  {"checkout", "--quiet", tavro::RepositoryUrl(repository) + "@",
                                   workingCopy.string()},
                                  {}}),
            0);
  EXPECT_TRUE(fs::exists(workingCopy / ".svn"));
}

}  // namespace
