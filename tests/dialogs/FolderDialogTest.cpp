// The folder browser: what it asks the user interface and what it gives back.
#include "dialogs/DialogFixture.h"
#include "dialogs/uFolderDialog.h"

namespace dialogtest {
namespace {

TEST(FolderDialog, AChosenFolderEndsInASeparatorAndCancelKeepsTheOldOne) {
  DialogEnvironment env(11);
  tavro::TFolderDialog browser;
  browser.Title = "Search folder...";
  browser.Caption = "Select the folder";
  browser.Directory = "/data/project/";

  env.Ui().ExpectFolder(fs::path("/data/other"), "Search folder...");
  ASSERT_TRUE(browser.Execute());
  EXPECT_EQ(browser.Directory, "/data/other/");
  ASSERT_FALSE(env.Ui().calls().empty());
  EXPECT_EQ(env.Ui().calls().back().initial, "/data/project") << "preselected without separator";

  env.Ui().ExpectFolder(std::nullopt);
  EXPECT_FALSE(browser.Execute());
  EXPECT_EQ(browser.Directory, "/data/other/");

  // Without a title the prompt names the window.
  browser.Title.clear();
  env.Ui().ExpectFolder(fs::path("/"), "Select the folder");
  ASSERT_TRUE(browser.Execute());
  EXPECT_EQ(browser.Directory, "/");
}

}  // namespace
}  // namespace dialogtest
