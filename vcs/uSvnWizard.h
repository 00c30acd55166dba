#pragma once
// The TortoiseSVN command runner: finds TortoiseProc, builds its command lines for the folder
// and file the add-in works on, starts them (with or without waiting for the user to finish
// the dialog) and answers questions about working copies.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace tavro {

// The facts of a working copy, as GetEntry hands them out.
struct TTortoiseEntry {
  com::DateTime date{};   // date of the last committed change (local time); 0 when none
  bool locked = false;    // the working copy holds a lock
  bool modified = false;  // the working copy has local modifications
  std::int64_t revision = 0;
  std::string url;  // repository URL
};

// The command numbers that callers pass to RunTortoiseCommand; 6 and 11 are not assigned.
enum TTortoiseCommand : int {
  tcLog = 1,
  tcCheckForModifications = 2,
  tcAdd = 3,
  tcUpdateToRevision = 4,
  tcCommit = 5,
  tcRevert = 7,
  tcRepositoryBrowser = 8,
  tcSettings = 9,
  tcAbout = 10,
  tcUpdateAndClose = 12,
  tcUpdateFile = 13,
  tcCleanup = 14,
  tcCommitFile = 15,
  tcRevertAndWait = 16,
  tcProperties = 17,
  tcUpdateFileToRevision = 18,
  tcRemoveFile = 19,
  tcRenameFile = 20,
};

// A command line for TortoiseProc and whether the caller waits for it.
struct TTortoiseCall {
  std::string Parameters;
  bool Wait = false;
};

// `path` in double quotes for a TortoiseProc parameter: a double quote inside is doubled, and
// backslashes right before a double quote or the closing quote are doubled as well, so that
// splitting the line by the Windows rules gives back exactly `path`.
std::string QuoteTortoisePath(std::string_view path);

// The command line of command `command` for the folder `path` and the file `singlePath`;
// nothing for a number that is no command.
std::optional<TTortoiseCall> TortoiseCommandLine(int command, std::string_view path,
                                                 std::string_view singlePath);
// "/command:repocreate …" for a new repository in `folder`.
std::string CreateRepositoryParameters(std::string_view folder);
// "/command:checkout …" into `folder`; " /url:" only for a non-empty `url`.
std::string CheckoutParameters(std::string_view folder, std::string_view url, bool closeOnEnd);

class TTortoiseSVN {
 public:
  // Locates TortoiseProc (LocateTortoiseProc) and, when the process-wide state has no source
  // of working-copy facts yet, registers one for the revision placeholders.
  TTortoiseSVN();
  // A runner for the given program (empty: TortoiseSVN is missing).
  explicit TTortoiseSVN(std::string procPath);
  TTortoiseSVN(const TTortoiseSVN&) = delete;
  TTortoiseSVN& operator=(const TTortoiseSVN&) = delete;

  // The value "ProcPath" of HKEY_LOCAL_MACHINE\SOFTWARE\TortoiseSVN; when it is missing or
  // empty, the setting TortoiseProc (when a settings manager exists). May be empty. A registry
  // that cannot be read is reported to the log and counts as missing.
  static std::string LocateTortoiseProc();

  // Full path of TortoiseProc; empty when TortoiseSVN was not found. Fixed at construction.
  const std::string ProcPath;
  // The folder that the folder commands act on.
  std::string Path;
  // The file that the single-file commands act on.
  std::string SinglePath;

  bool IsAvailable() const { return !ProcPath.empty(); }

  // Whether `folder` (empty: Path) is an existing folder inside a working copy (see
  // IsInsideWorkingCopy).
  bool IsWorkingCopy(const std::string& folder = {}) const;

  // Builds and starts command `command` (a TTortoiseCommand) for Path or SinglePath, waiting
  // where the command needs it. Throws std::invalid_argument for an unknown number and what
  // Execute throws.
  void RunTortoiseCommand(int command);

  // Starts TortoiseProc with the parameters, split into arguments by the Windows command-line
  // rules. Without `wait` returns 0 at once; with `wait` processes the Qt events until
  // TortoiseProc has ended and returns its exit code (a non-zero code is also written to the
  // log). Throws std::runtime_error when TortoiseSVN is missing and platform::ProcessError when
  // TortoiseProc cannot be started.
  int Execute(const std::string& parameters, bool wait);

  // Starts the creation of a repository in `folder` without waiting. True when the folder
  // holds a repository ("db") at that moment; false on any error (written to the log).
  bool CreateRepository(const std::string& folder);
  // CreateRepository, then waits up to 10 seconds for TortoiseSVN's confirmation window
  // (titled "TortoiseSVN") and closes it. True when `folder` holds a repository at the end.
  bool CreateRepositoryQuiet(const std::string& folder);
  // Checks out `url` (empty: TortoiseSVN asks) into `folder` and waits. True when `folder` is
  // a working copy afterwards (".svn/entries"); false on any error (written to the log).
  bool Checkout(const std::string& folder, const std::string& url, bool closeOnEnd);

  // Fills `entry` with the facts of the working copy at `folder` (empty: Path). True on
  // success; errors (svn missing, no working copy) throw ESvnError.
  bool GetEntry(TTortoiseEntry& entry, const std::string& folder = {}) const;
  // For Path: 0 the URL, 1 the revision, 2 the date in the user's short date format (empty
  // when nothing was committed yet); any other number an empty text. Errors throw ESvnError.
  std::string GetInfoText(int which) const;
};

}  // namespace tavro
