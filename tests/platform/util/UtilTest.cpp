/*
 * Tests the string, path and window helpers: splitting that keeps empty fields, cutting at the
 * extension or the first semicolon, and Unicode case mapping and case-insensitive comparison. It
 * also covers listing subfolders outside a set of kind names, existence checks that count dangling
 * links, tree deletion, and centring a widget on a host rectangle or window. Filesystem cases each
 * run in a fresh TempDir.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QRect>
#include <QWidget>

#include "platform/util/Util.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteBytes;

TEST(Util, SplitKeepsEmptyParts) {
  using Parts = std::vector<std::string>;
  // n separators always give n+1 parts: an empty input gives one empty part, a lone separator
  // gives two, and an empty separator leaves the text whole. Multi-character separators work, and
  // UTF-8 text around a separator is kept intact.
  const std::tuple<const char*, const char*, Parts> cases[] = {
      {"a;b;c", ";", {"a", "b", "c"}},
      {"a;;b", ";", {"a", "", "b"}},
      {";", ";", {"", ""}},
      {"", ";", {""}},
      {"a--b--", "--", {"a", "b", ""}},
      {"abc", "", {"abc"}},
      {"äöü|€", "|", {"äöü", "€"}},
  };
  for (const auto& [text, separator, expected] : cases) {
    EXPECT_EQ(platform::Split(text, separator), expected) << text;
  }
}

TEST(Util, ExtensionWordAndBeforeSemicolon) {
  // The extension is what follows the last dot; a trailing dot gives an empty extension, and for
  // '.svn' everything after the leading dot counts.
  const std::pair<const char*, const char*> extensions[] = {{"frmMain.ACF", "ACF"},
                                                            {"a.b.txt", "txt"},
                                                            {"noext", ""},
                                                            {"trailing.", ""},
                                                            {".svn", "svn"}};
  for (const auto& [text, expected] : extensions)
    EXPECT_EQ(platform::ExtensionWord(text), expected) << text;
  // The text is cut at the first ';', and returned whole when there is none.
  const std::pair<const char*, const char*> semicolons[] = {
      {"DATABASE=x.mdb;TABLE=t", "DATABASE=x.mdb"}, {"abc", "abc"}, {";x", ""}, {"", ""}};
  for (const auto& [text, expected] : semicolons)
    EXPECT_EQ(platform::BeforeSemicolon(text), expected) << text;
}

TEST(Util, UnicodeCaseAsWindowsComparesNames) {
  // Case mapping covers non-ASCII letters, not only ASCII.
  EXPECT_EQ(platform::ToUpper("äöü abc"), "ÄÖÜ ABC");
  EXPECT_EQ(platform::ToLower("ÄÖÜ ABC"), "äöü abc");
  EXPECT_TRUE(platform::EqualsNoCase("ÄNDERUNGEN", "änderungen"));
  EXPECT_FALSE(platform::EqualsNoCase("Form", "Forms"));
  // The comparison ignores case, so 'apple' sorts before 'Banana' even though 'B' comes before 'a'
  // in byte order.
  EXPECT_LT(platform::CompareNoCase("apple", "Banana"), 0);
  EXPECT_GT(platform::CompareNoCase("Zebra", "apple"), 0);
  // The prefix test is case-insensitive across umlauts too.
  EXPECT_TRUE(platform::StartsWithNoCase("ACBUntermenü 1", "acbuntermenÜ"));
}

TEST(Util, OtherSubfoldersSkipKindFoldersCaseInsensitively) {
  TempDir dir;
  // '.svn' is a hidden folder that must still be listed.
  for (const char* name : {"Forms", "queries", "Extra", "Änderungen", "beta", ".svn"}) {
    fs::create_directory(dir / name);
  }
  // A file named like a kind word is not a folder; neither it nor readme.txt may appear.
  WriteBytes(dir / "Tables", "a file, not a folder");
  WriteBytes(dir / "readme.txt", "");
  // A symlink to a folder is listed under its own name.
  fs::create_directory_symlink(dir / "beta", dir / "link");
  const std::vector<std::string> kindWords{"Tables", "Queries", "Forms", "ÄNDERUNGEN"};
  // The kind folders 'Forms', 'queries' and 'Änderungen' are skipped case-insensitively; the rest
  // come in case-insensitive order.
  EXPECT_EQ(platform::OtherSubfolders(dir.path(), kindWords),
            (std::vector<std::string>{".svn", "beta", "Extra", "link"}));
  // A missing folder yields an empty list rather than an error.
  EXPECT_TRUE(platform::OtherSubfolders(dir / "missing", kindWords).empty());
}

TEST(Util, PathExistsForAnyEntryEvenWithoutRights) {
  TempDir dir;
  WriteBytes(dir / "file", "x");
  fs::create_directory(dir / "folder");
  // A dangling link exists as an entry though its target does not.
  fs::create_symlink(dir / "nowhere", dir / "dangling");
  WriteBytes(dir / "locked", "x");
  ::chmod((dir / "locked").c_str(), 0);
  EXPECT_TRUE(platform::PathExists(dir / "file"));
  EXPECT_TRUE(platform::PathExists(dir / "folder"));
  // A trailing slash on a folder path is accepted.
  EXPECT_TRUE(platform::PathExists(dir / "folder/"));
  EXPECT_TRUE(platform::PathExists(dir / "dangling"));
  EXPECT_TRUE(platform::PathExists(dir / "locked"));
  EXPECT_FALSE(platform::PathExists(dir / "nowhere"));
  EXPECT_FALSE(platform::PathExists(""));
}

TEST(Util, DeleteFolderTreeRemovesEverythingButNotALinkTarget) {
  TempDir dir;
  const fs::path tree = dir / "project";
  fs::create_directories(tree / "Forms" / "deep");
  WriteBytes(tree / "Forms" / "deep" / "f.txt", "x");
  WriteBytes(tree / "readonly.txt", "x");
  // A read-only file must not stop the deletion.
  fs::permissions(tree / "readonly.txt", fs::perms::owner_read);
  platform::DeleteFolderTree(tree);
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_NO_THROW(platform::DeleteFolderTree(tree));  // already gone: nothing to do

  fs::create_directory(dir / "keep");
  WriteBytes(dir / "keep" / "precious.txt", "x");
  fs::create_directory_symlink(dir / "keep", dir / "alias");
  // Deleting through a link removes only the link; the folder it points to and its file remain.
  platform::DeleteFolderTree(dir / "alias");
  EXPECT_FALSE(platform::PathExists(dir / "alias"));
  EXPECT_TRUE(fs::exists(dir / "keep" / "precious.txt"));

  std::error_code error;
  EXPECT_FALSE(platform::DeleteFolderTree("", error));
  EXPECT_TRUE(error);
}

TEST(Util, CentreOnHostPutsTheCentresTogether) {
  QWidget dialog;
  dialog.resize(200, 100);
  const QRect host(100, 80, 400, 300);
  // The centre of the 200x100 widget and the centre of the 400x300 host at (100,80) must coincide
  // within one pixel, allowing for rounding of the halves.
  platform::CentreOnHost(dialog, host);
  const QPoint centre = dialog.frameGeometry().center();
  EXPECT_LE(std::abs(centre.x() - host.center().x()), 1);
  EXPECT_LE(std::abs(centre.y() - host.center().y()), 1);

  QWidget hostWindow;
  hostWindow.setGeometry(50, 60, 500, 400);
  // The window overload centres on the host window's frame geometry.
  platform::CentreOnHost(dialog, &hostWindow);
  EXPECT_LE(std::abs(dialog.frameGeometry().center().x() - hostWindow.frameGeometry().center().x()),
            1);
  EXPECT_LE(std::abs(dialog.frameGeometry().center().y() - hostWindow.frameGeometry().center().y()),
            1);
}

}  // namespace
