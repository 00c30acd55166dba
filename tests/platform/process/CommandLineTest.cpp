/*
 * Checks SplitCommandLine: spaces and tabs split arguments, quotes group text and are dropped, a
 * doubled quote inside quotes is a literal quote, and backslashes stay literal unless they precede
 * a quote.
 */
#include "platform/process/CommandLine.h"

#include <gtest/gtest.h>

namespace {

using Args = std::vector<std::string>;

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  struct Case {
    std::string line;
    Args expected;
  };
  // Before a quote, each pair of backslashes gives one, and an odd one left over makes the quote
  // literal: three give a backslash and a quote, four give two backslashes and open a quote.
  const std::vector<Case> cases = {
      {"", {}},
      {"   \t ", {}},
      {"a b\tc", {"a", "b", "c"}},
      {"  a   b  ", {"a", "b"}},
      {R"(/command:commit /path:"C:\My Projects\db" /closeonend:2)",
       {"/command:commit", R"(/path:C:\My Projects\db)", "/closeonend:2"}},
      {R"(/path:"C:\a ""b"" c")", {R"(/path:C:\a "b" c)"}},
      {R"("" x "")", {"", "x", ""}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"(C:\dir\ x)", {R"(C:\dir\)", "x"}},
      {R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
      {R"(a\"b)", {R"(a"b)"}},
      {R"(a\\\"b)", {R"(a\"b)"}},
      {R"(a\\\\"b c")", {R"(a\\b c)"}},
      {R"("unterminated quote)", {"unterminated quote"}},
      {R"("a"" b")", {R"(a" b)"}},
      {"ü \"€ x\"", {"ü", "€ x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.expected) << c.line;
  }
}

}  // namespace
