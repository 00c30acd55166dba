#pragma once
// The commands of TortoiseProc, each done with svn or svnadmin and the windows of
// Interaction.
#include "standins/tortoiseproc/CommandLine.h"
#include "standins/tortoiseproc/Interaction.h"

#include <stdexcept>
#include <string>

namespace tortoiseproc {

class RunLog;
class SvnClient;

// Exit codes of TortoiseProc.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the operation failed (svn's error is logged)
inline constexpr int kExitUsage = 2;   // the command line cannot be carried out

// A command line that names no command we know, or lacks what the command needs.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// Whether the progress window closes by itself after an operation with this outcome.
bool ClosesByItself(CloseOnEnd mode, const Outcome& outcome, bool localOperation);

class Commands {
 public:
  Commands(const CommandLine& line, Interaction& ui, SvnClient& svn, RunLog& log)
      : line_(line), ui_(ui), svn_(svn), log_(log) {}

  // Carries out the command; the exit code. Throws UsageError for a command line it
  // cannot carry out.
  int Run();

 private:
  int Commit();
  int Add();
  int Revert();
  int Update();
  int Cleanup();
  int Remove();
  int Rename();
  int CreateRepository();
  int Checkout();
  int ShowLog();
  int CheckForModifications();
  int BrowseRepository();
  int Properties();
  int Settings();
  int About();

  // svn; when the repository refuses access, asks for credentials and tries once more.
  ProgramResult SvnWithLogin(const std::vector<std::string>& arguments);
  // Shows the progress window for `result` and gives the exit code.
  int Finish(const std::string& title, const ProgramResult& result, bool localOperation);
  // Shows an error that ended the command before svn could run, and gives the exit code.
  int Fail(const std::string& title, const std::string& text);

  const std::vector<std::filesystem::path>& Paths() const;  // at least one; else UsageError
  const std::filesystem::path& OnePath() const;             // exactly one; else UsageError
  std::filesystem::path Base() const;  // the folder that relative answers refer to

  const CommandLine& line_;
  Interaction& ui_;
  SvnClient& svn_;
  RunLog& log_;
};

}  // namespace tortoiseproc
