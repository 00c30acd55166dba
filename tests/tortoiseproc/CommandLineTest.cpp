// TortoiseProc's command-line reader: the forms TortoiseSVN accepts, and what it refuses.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "standins/tortoiseproc/CommandLine.h"

namespace {

using tortoiseproc::CloseOnEnd;
using tortoiseproc::CommandLine;
using tortoiseproc::ParseCommandLine;

// Each row pairs an argument list with its own checks. The lambdas in the table capture nothing,
// so they convert to this plain function pointer.
struct Form {
  std::vector<std::string> arguments;
  void (*check)(const CommandLine&);
};

TEST(TortoiseProcCommandLine, AcceptsTortoiseSvnsForms) {
  const Form forms[] = {
      {{"/command:Commit", "/path:/a*/b c"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.command, "commit");
         EXPECT_EQ(l.paths, (std::vector<std::filesystem::path>{"/a", "/b c"}));
       }},
      {{"-command:commit", "-path:/a", "-logmsg:m"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.command, "commit");
         EXPECT_EQ(l.paths, std::vector<std::filesystem::path>{"/a"});
         EXPECT_EQ(l.logMessage, "m");
       }},
      {{}, [](const CommandLine& l) { EXPECT_EQ(l.command, "about"); }},
      {{"/path:/a"}, [](const CommandLine& l) { EXPECT_EQ(l.command, "about"); }},
      {{"/command:update", "/closeonend"},
       [](const CommandLine& l) { EXPECT_EQ(l.closeOnEnd, CloseOnEnd::Never); }},
      {{"/command:update", "-closeonend:2"},
       [](const CommandLine& l) { EXPECT_EQ(l.closeOnEnd, CloseOnEnd::NoConflicts); }},
      {{"/command:update", "/rev"},
       [](const CommandLine& l) {
         EXPECT_TRUE(l.askRevision);
         EXPECT_FALSE(l.rev);
       }},
      {{"/command:update", "/rev:prev"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.rev, "PREV");
         EXPECT_FALSE(l.askRevision);
       }},
      {{"/command:update", "/rev:42"}, [](const CommandLine& l) { EXPECT_EQ(l.rev, "42"); }},
      {{"/command:checkout", "/revision:Base"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.revision, "BASE");
         EXPECT_FALSE(l.rev);
       }},
      {{"/command:checkout", "/revision:{2024-05-01}"},
       [](const CommandLine& l) { EXPECT_EQ(l.revision, "{2024-05-01}"); }},
      {{"/command:log", "/startrev:head", "/endrev:committed"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.startRevision, "HEAD");
         EXPECT_EQ(l.endRevision, "COMMITTED");
       }},
      {{"/command:commit", "/logmsgfile:/tmp/message.txt", "/nonrecursive"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.logMessageFile, std::filesystem::path("/tmp/message.txt"));
         EXPECT_TRUE(l.nonRecursive);
       }},
      {{"/command:about", "/strict"},
       [](const CommandLine& l) {
         EXPECT_EQ(l.ignoredOptions, std::vector<std::string>{"/strict"});
       }},
  };
  for (const Form& form : forms) {
    // The trace puts the joined arguments in front of any failure, which names the row that broke.
    SCOPED_TRACE(tortoiseproc::JoinForDisplay(form.arguments));
    form.check(ParseCommandLine(form.arguments));
  }
}

// Each line must throw std::invalid_argument. The lines are: a word without an option sign, a
// command or revision option that is empty or has no value, a revision such as "x1" or "-1", and
// closeonend levels "7" and "". A bare /rev is accepted for update, yet a bare /revision is
// refused for checkout.
TEST(TortoiseProcCommandLine, RefusesWhatItCannotRead) {
  const std::vector<std::vector<std::string>> lines{
      {"commit"},
      {"/command:"},
      {"/command:update", "/rev:x1"},
      {"/command:update", "/rev:-1"},
      {"/command:checkout", "/revision"},
      {"/command:log", "/startrev:"},
      {"/command:commit", "/logmsgfile"},
      {"/command:update", "/closeonend:7"},
      {"/command:update", "/closeonend:"},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(tortoiseproc::JoinForDisplay(line));
    EXPECT_THROW(ParseCommandLine(line), std::invalid_argument);
  }
}

}  // namespace
