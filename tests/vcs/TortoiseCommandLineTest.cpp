// The command lines the runner gives TortoiseProc: exact texts per command, the quoting of
// paths, and what TortoiseProc gets back after splitting them by the Windows rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/process/CommandLine.h"
#include "vcs/uSvnWizard.h"

using namespace tavro;

namespace {

// The folder ends in "/" and both paths contain blanks. The file name also holds quotes, so the
// expected texts show its inner quotes doubled.
constexpr const char* kFolder = "/home/anna/My Projects/db/";
constexpr const char* kFile = "/home/anna/My Projects/db/forms/Frm \"Main\".form";

// One table row: a command number, the exact parameter text, and whether the runner waits for
// TortoiseProc to end.
struct Expected {
  int command;
  std::string parameters;
  bool wait;
};

// The table covers commands 1 to 20 except 6 and 11. Folder commands take kFolder and single-file
// commands take kFile. Command 16 reverts the folder yet waits, while 12 updates the folder
// without waiting.
TEST(TortoiseCommandLine, EveryCommandHasItsExactTextAndWaitMode) {
  const std::string folder = "\"/home/anna/My Projects/db/\"";
  // Quoting wraps the path in quotes and doubles each inner quote: Frm "Main".form becomes "…Frm
  // ""Main"".form".
  const std::string file = "\"/home/anna/My Projects/db/forms/Frm \"\"Main\"\".form\"";
  const std::vector<Expected> table{
      {1, "/command:log /notempfile /path:" + folder, false},
      {2, "/command:repostatus /notempfile /path:" + folder, false},
      {3, "/command:add /notempfile /path:" + folder, false},
      {4, "/command:update /rev /notempfile /path:" + folder, false},
      {5, "/command:commit /notempfile /path:" + folder, false},
      {7, "/command:revert /notempfile /path:" + folder, false},
      {8, "/command:repobrowser /notempfile /path:" + folder, false},
      {9, "/command:settings", false},
      {10, "/command:about", false},
      {12, "/command:update /path:" + folder + " /notempfile /closeonend:2", false},
      {13, "/command:update /path:" + file + " /notempfile /closeonend:2", true},
      {14, "/command:cleanup /path:" + folder, false},
      {15, "/command:commit /path:" + file + " /notempfile /closeonend:2", true},
      {16, "/command:revert /path:" + folder + " /notempfile /closeonend:2", true},
      {17, "/command:properties /notempfile /path:" + folder, false},
      {18, "/command:update /rev /path:" + file + " /notempfile /closeonend:2", true},
      {19, "/command:remove /path:" + file + " /notempfile /closeonend:2", true},
      {20, "/command:rename /path:" + file + " /notempfile /closeonend:2 /noquestion", true},
  };
  for (const Expected& expected : table) {
    SCOPED_TRACE("command " + std::to_string(expected.command));
    // Both paths are passed for every command; the command decides which one, if any, appears in
    // the text.
    const auto call = TortoiseCommandLine(expected.command, kFolder, kFile);
    ASSERT_TRUE(call.has_value());
    EXPECT_EQ(call->Parameters, expected.parameters);
    EXPECT_EQ(call->Wait, expected.wait);
  }
}

// This covers gaps inside the range (6, 11), numbers below it (-1, 0) and numbers above it (21,
// 100).
TEST(TortoiseCommandLine, UnassignedNumbersAreNoCommand) {
  for (const int command : {-1, 0, 6, 11, 21, 100}) {
    EXPECT_FALSE(TortoiseCommandLine(command, kFolder, kFile).has_value()) << command;
  }
}

// The path is always quoted and /rev always present. /url: appears only for a non-empty URL, and
// /closeonend:1 only when the third argument is true.
TEST(TortoiseCommandLine, CheckoutAndRepositoryCreation) {
  EXPECT_EQ(CheckoutParameters("/w/My Db/", "file:///r/My Repo", true),
            "/command:checkout /rev /path:\"/w/My Db/\" /url:\"file:///r/My Repo\" "
            "/closeonend:1");
  EXPECT_EQ(CheckoutParameters("/w/My Db/", "svn://host/x", false),
            "/command:checkout /rev /path:\"/w/My Db/\" /url:\"svn://host/x\"");
  // Without a URL TortoiseSVN asks for it: no /url: part at all.
  EXPECT_EQ(CheckoutParameters("/w/db/", "", true),
            "/command:checkout /rev /path:\"/w/db/\" /closeonend:1");
  EXPECT_EQ(CheckoutParameters("/w/db/", "", false), "/command:checkout /rev /path:\"/w/db/\"");
  // Repository creation quotes its path the same way: My "Repo" becomes "/r/My ""Repo""".
  EXPECT_EQ(CreateRepositoryParameters("/r/My \"Repo\""),
            "/command:repocreate /notempfile /closeonend:1 /path:\"/r/My \"\"Repo\"\"\"");
}

// Each quoted path, embedded in a full line, must split into exactly three arguments with the
// middle one holding the original path. This covers tabs and blanks, lone and doubled quotes,
// backslashes before a quote, trailing backslashes and the empty path.
TEST(TortoiseCommandLine, QuotedPathsComeBackUnchangedAfterSplitting) {
  const std::vector<std::string> paths{
      "/plain/path",
      "/with blanks/and\ttab/",
      "/quote\"inside/and \"\"two\"\"",
      "\"",
      "/ends/with/quote\"",
      "/umlauts/Äpfel öl/日本語",
      "/back\\slash/in\\the middle",
      "/backslash\\\"before/quote",
      "/trailing/backslashes\\\\",
      "",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string line = "/command:commit /path:" + QuoteTortoisePath(path) + " /closeonend:2";
    const std::vector<std::string> arguments = platform::SplitCommandLine(line);
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_EQ(arguments[0], "/command:commit");
    EXPECT_EQ(arguments[1], "/path:" + path);
    EXPECT_EQ(arguments[2], "/closeonend:2");
  }
  // Paths without backslashes are quoted with only the inner quotes doubled.
  EXPECT_EQ(QuoteTortoisePath("C D\"E"), "\"C D\"\"E\"");
  // The empty path still gives an argument of its own, written as two quotes.
  EXPECT_EQ(QuoteTortoisePath(""), "\"\"");
}

}  // namespace
