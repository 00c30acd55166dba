#pragma once
// The command line TortoiseProc is started with: "/command:NAME" and options "/key" or
// "/key:value", each one argument (already split by the caller's quoting rules).
#include <filesystem>
#include <optional>
#include <string>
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
  std::string command;                        // lower case, e.g. "commit"
  std::vector<std::filesystem::path> paths;   // "/path:" split at '*'
  std::optional<std::string> url;             // "/url:"
  std::optional<std::string> logMessage;      // "/logmsg:"
  std::optional<std::string> revision;        // "/revision:N" or "/rev:N"
  bool askRevision = false;                   // "/rev" without a value
  CloseOnEnd closeOnEnd = CloseOnEnd::Never;  // "/closeonend:N"
  bool noQuestion = false;                    // "/noquestion"
  bool noTempFile = false;                    // "/notempfile"
  bool registerProgram = false;               // "--register"
  std::vector<std::string> ignoredOptions;    // accepted but without meaning here
};

// Parses the arguments after the program name. Throws std::invalid_argument naming the
// argument that cannot be understood.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The argument vector as one readable line (arguments with blanks or quotes in double quotes).
std::string JoinForDisplay(const std::vector<std::string>& arguments);

}  // namespace tortoiseproc
