#pragma once
// Runs the real Subversion programs (svn, svnadmin) with argument lists, never through a
// shell, and records each call with its exit code and error text in the run log.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tortoiseproc {

class RunLog;

struct ProgramResult {
  bool started = false;  // false: the program is missing or could not be started
  int exitCode = -1;
  std::string out;
  std::string err;  // the program's error text, or why it could not be started

  bool Succeeded() const { return started && exitCode == 0; }
  // The error text, or a line naming the exit code when the program wrote none.
  std::string ErrorText(const std::string& program) const;
};

// One entry of "svn status": a changed, added, missing or unversioned item.
struct StatusEntry {
  std::filesystem::path path;
  std::string item;   // unversioned, modified, added, deleted, missing, replaced, conflicted, ...
  std::string props;  // none, normal, modified, conflicted
  bool isDirectory = false;

  bool IsUnversioned() const { return item == "unversioned"; }
};

struct Credentials {
  std::string username;
  std::string password;
};

class SvnClient {
 public:
  explicit SvnClient(RunLog& log) : log_(log) {}

  void SetCredentials(const Credentials& credentials) { credentials_ = credentials; }

  // svn with the given arguments (non-interactive; with the credentials when set, the
  // password through standard input).
  ProgramResult Svn(const std::vector<std::string>& arguments);
  // svnadmin with the given arguments.
  ProgramResult SvnAdmin(const std::vector<std::string>& arguments);

  // The changed and unversioned items below the given paths ("svn status --xml"); items in
  // unversioned folders are listed too, folders before their contents. `nonRecursive` lists
  // only the paths and their direct items. Throws std::runtime_error with svn's error text when
  // svn fails.
  std::vector<StatusEntry> Status(const std::vector<std::filesystem::path>& paths,
                                  bool nonRecursive = false);

 private:
  // Runs the program; `input` is written to its standard input, which is then closed.
  ProgramResult Run(const std::string& program, const std::vector<std::string>& arguments,
                    const std::string& input);

  RunLog& log_;
  std::optional<Credentials> credentials_;
};

// A path or URL as an argument that svn reads as an existing item: svn takes the text after
// its last "@" for a peg revision, so a final "@" is added when the text holds one ("Kunden@2024"
// becomes "Kunden@2024@"). Not for the destination of a checkout or move, which svn takes
// literally.
std::string SvnPath(const std::string& path);
std::vector<std::string> SvnPaths(const std::vector<std::filesystem::path>& paths);

// True when svn's output of an update or checkout reports a conflict or a merged item.
bool ReportsConflicts(const std::string& svnOutput);
bool ReportsMerges(const std::string& svnOutput);

}  // namespace tortoiseproc
