#pragma once
// The command line TortoiseProc is started with: "/command:NAME" and options "/key" or
// "/key:value", each one argument (already split by the caller's quoting rules). Options may
// begin with "-" as well as "/", as TortoiseSVN accepts both.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tortoiseproc {

// When the progress window closes by itself after the work.
enum class CloseOnEnd {
  Never = 0,              // the user closes it
  NoErrors = 1,           // when nothing failed
  NoConflicts = 2,        // ... and nothing conflicted
  NoMerges = 3,           // ... and nothing was merged
  NoMergesLocalOnly = 4,  // like 3, but only for operations that do not reach a repository
};

struct CommandLine {
  std::string command;                       // lower case, e.g. "commit"; "about" when none
  std::vector<std::filesystem::path> paths;  // "/path:" split at '*'
  std::optional<std::string> url;            // "/url:"
  std::optional<std::string> logMessage;     // "/logmsg:"
  std::optional<std::filesystem::path> logMessageFile;  // "/logmsgfile:" (wins over /logmsg)
  std::optional<std::string> rev;                       // "/rev:N", the revision of an update
  bool askRevision = false;                             // "/rev" without a value: ask for it
  std::optional<std::string> revision;                  // "/revision:N", the revision of a checkout
  std::optional<std::string> startRevision;   // "/startrev:N", the newest revision a log shows
  std::optional<std::string> endRevision;     // "/endrev:N", the oldest revision a log shows
  CloseOnEnd closeOnEnd = CloseOnEnd::Never;  // "/closeonend:N"; a bare "/closeonend" is 0
  bool nonRecursive = false;                  // "/nonrecursive": not into subfolders
  bool noQuestion = false;                    // "/noquestion"
  bool noTempFile = false;                    // "/notempfile"
  bool registerProgram = false;               // "--register"
  std::vector<std::string> ignoredOptions;    // accepted but without meaning here
};

// Parses the arguments after the program name. Throws std::invalid_argument naming the
// argument that cannot be understood.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// A revision as svn takes it: a number, one of the keywords HEAD, BASE, COMMITTED and PREV in
// any letter case (given back in capitals), or a date in braces ("{2024-05-01}"); nothing for
// anything else.
std::optional<std::string> NormalRevision(std::string_view text);

// The argument vector as one readable line (arguments with blanks or quotes in double quotes).
std::string JoinForDisplay(const std::vector<std::string>& arguments);

}  // namespace tortoiseproc
