/*
 * Turns TortoiseSVN command numbers into TortoiseProc parameter lines and runs them. A fixed table
 * gives each number its parameters; paths are quoted so that Windows command-line splitting gives
 * them back intact. TTortoiseSVN::Execute needs the ProcPath found at construction, and every
 * action goes through it. Repository creation and checkout judge success by looking at the file
 * system afterwards. The info queries use TRepInfo, which runs svn, not TortoiseProc.
 */
#include "vcs/uSvnWizard.h"

#include <array>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/process/CommandLine.h"
#include "platform/process/Process.h"
#include "platform/window/WindowTitles.h"
#include "vcs/uRepositoryInfo.h"

namespace fs = std::filesystem;

namespace tavro {
namespace {

constexpr const char* kRegistryKey = "\\SOFTWARE\\TortoiseSVN";
constexpr const char* kRegistryValue = "ProcPath";
constexpr const char* kConfirmationTitle = "TortoiseSVN";
// The timeout message divides this by 1000, so it reads "10 seconds".
constexpr std::chrono::milliseconds kConfirmationTimeout{10'000};

enum class Target { None, Folder, File };

// One row of kCommands. For a row whose target is not None, `parameters` ends in "/path:" so the
// quoted path follows directly, and `suffix` comes after the path.
struct CommandShape {
  int number;
  std::string_view parameters;
  std::string_view suffix;
  Target target;
  bool wait;
};

// This suffix follows the path, so these commands carry "/notempfile" after the path instead of
// before it.
constexpr std::string_view kClose2 = " /notempfile /closeonend:2";

// The size 18 must equal the row count. TortoiseCommandLine takes the first row with a matching
// number, so a duplicate number would hide any later row.
constexpr std::array<CommandShape, 18> kCommands{{
    {tcLog, "/command:log /notempfile /path:", "", Target::Folder, false},
    {tcCheckForModifications, "/command:repostatus /notempfile /path:", "", Target::Folder, false},
    {tcAdd, "/command:add /notempfile /path:", "", Target::Folder, false},
    {tcUpdateToRevision, "/command:update /rev /notempfile /path:", "", Target::Folder, false},
    {tcCommit, "/command:commit /notempfile /path:", "", Target::Folder, false},
    {tcRevert, "/command:revert /notempfile /path:", "", Target::Folder, false},
    {tcRepositoryBrowser, "/command:repobrowser /notempfile /path:", "", Target::Folder, false},
    {tcSettings, "/command:settings", "", Target::None, false},
    {tcAbout, "/command:about", "", Target::None, false},
    {tcUpdateAndClose, "/command:update /path:", kClose2, Target::Folder, false},
    {tcUpdateFile, "/command:update /path:", kClose2, Target::File, true},
    {tcCleanup, "/command:cleanup /path:", "", Target::Folder, false},
    {tcCommitFile, "/command:commit /path:", kClose2, Target::File, true},
    {tcRevertAndWait, "/command:revert /path:", kClose2, Target::Folder, true},
    {tcProperties, "/command:properties /notempfile /path:", "", Target::Folder, false},
    {tcUpdateFileToRevision, "/command:update /rev /path:", kClose2, Target::File, true},
    {tcRemoveFile, "/command:remove /path:", kClose2, Target::File, true},
    {tcRenameFile, "/command:rename /path:", " /notempfile /closeonend:2 /noquestion", Target::File,
     true},
}};

// Only checks that `folder`/db is a directory. A missing or unreadable path yields false through
// `error` instead of throwing.
bool HoldsRepository(const std::string& folder) {
  std::error_code error;
  return fs::is_directory(fs::path(folder) / "db", error);
}

}  // namespace

std::string QuoteTortoisePath(std::string_view path) {
  std::string quoted;
  quoted.reserve(path.size() + 2);
  quoted += '"';
  std::size_t backslashes = 0;
  for (const char c : path) {
    if (c == '\\') {
      // Backslashes are counted but still copied one by one. The count matters only when a quote
      // or the end follows.
      ++backslashes;
    } else {
      // Backslashes before a quote would escape it; doubled they stand for themselves.
      if (c == '"') quoted.append(backslashes, '\\');
      backslashes = 0;
    }
    quoted += c;
    // A quote inside the path is written twice.
    if (c == '"') quoted += '"';
  }
  quoted.append(backslashes, '\\');  // before the closing quote
  quoted += '"';
  return quoted;
}

// The path is chosen by the row: File rows use `singlePath`, Folder rows use `path`, and None rows
// use neither. Example: tcCommitFile with C:\x.txt gives /command:commit /path:"C:\x.txt"
// /notempfile /closeonend:2 with Wait true.
std::optional<TTortoiseCall> TortoiseCommandLine(int command, std::string_view path,
                                                 std::string_view singlePath) {
  for (const CommandShape& shape : kCommands) {
    if (shape.number != command) continue;
    TTortoiseCall call;
    call.Wait = shape.wait;
    call.Parameters = shape.parameters;
    if (shape.target != Target::None) {
      call.Parameters += QuoteTortoisePath(shape.target == Target::File ? singlePath : path);
    }
    call.Parameters += shape.suffix;
    return call;
  }
  return std::nullopt;
}

std::string CreateRepositoryParameters(std::string_view folder) {
  return "/command:repocreate /notempfile /closeonend:1 /path:" + QuoteTortoisePath(folder);
}

std::string CheckoutParameters(std::string_view folder, std::string_view url, bool closeOnEnd) {
  std::string parameters = "/command:checkout /rev /path:" + QuoteTortoisePath(folder);
  if (!url.empty()) parameters += " /url:" + QuoteTortoisePath(url);
  if (closeOnEnd) parameters += " /closeonend:1";
  return parameters;
}

// The delegating constructor fills ProcPath first. A source already present in the globals is
// kept, and nothing is registered when there are no globals.
TTortoiseSVN::TTortoiseSVN() : TTortoiseSVN(LocateTortoiseProc()) {
  if (TGlobals* globals = GlobalsOrNull(); globals && !globals->WorkingCopyInfo) {
    globals->WorkingCopyInfo = std::make_shared<TSvnWorkingCopyInfo>();
  }
}

TTortoiseSVN::TTortoiseSVN(std::string procPath) : ProcPath(std::move(procPath)) {}

// A registry read that throws is logged, and the path is left empty. An empty result from either
// cause falls back to the settings value.
std::string TTortoiseSVN::LocateTortoiseProc() {
  std::string path;
  try {
    path = ReadMachineString(kRegistryKey, kRegistryValue);
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[WRN] TortoiseSVN's path not read from the registry: ") + e.what());
  }
  if (path.empty()) {
    if (const TGlobals* globals = GlobalsOrNull(); globals && globals->SettingsManager) {
      path = globals->SettingsManager->TortoiseProc;
    }
  }
  return path;
}

bool TTortoiseSVN::IsWorkingCopy(const std::string& folder) const {
  // An empty `folder` means Path.
  return IsInsideWorkingCopy(folder.empty() ? Path : folder);
}

void TTortoiseSVN::RunTortoiseCommand(int command) {
  const auto call = TortoiseCommandLine(command, Path, SinglePath);
  if (!call) {
    throw std::invalid_argument("TortoiseSVN command " + std::to_string(command) +
                                " does not exist");
  }
  // The exit code that Execute returns is not used here.
  Execute(call->Parameters, call->Wait);
}

// SplitCommandLine splits `parameters` by the same rules QuoteTortoisePath quotes for. Without
// waiting, 0 is returned whatever TortoiseProc later does.
int TTortoiseSVN::Execute(const std::string& parameters, bool wait) {
  if (!IsAvailable()) {
    throw std::runtime_error(
        "TortoiseSVN was not found (neither the registry value " + std::string(kRegistryValue) +
        " nor the setting TortoiseProc names it), so '" + parameters + "' cannot be run");
  }
  const platform::ProcessStart start{ProcPath, platform::SplitCommandLine(parameters), {}};
  if (!wait) {
    platform::StartDetached(start);
    return 0;
  }
  const int exitCode = platform::RunAndWait(start);
  if (exitCode != 0) {
    LogOrTrace("[WRN] TortoiseSVN ended with exit code " + std::to_string(exitCode) + ": " +
               parameters);
  }
  return exitCode;
}

bool TTortoiseSVN::CreateRepository(const std::string& folder) {
  try {
    Execute(CreateRepositoryParameters(folder), false);
    // The process was started detached, so this reflects the folder only at the moment of the
    // check.
    return HoldsRepository(folder);
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Repository in '" + folder + "' not created: " + e.what());
    return false;
  }
}

bool TTortoiseSVN::CreateRepositoryQuiet(const std::string& folder) {
  // Confirmations already open (say, left by an earlier CreateRepository) are not this one.
  std::vector<platform::AnnouncedWindow> openBefore;
  try {
    openBefore = platform::ListAnnouncedWindows();
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[WRN] The open windows could not be listed: ") + e.what());
  }
  try {
    Execute(CreateRepositoryParameters(folder), false);
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Repository in '" + folder + "' not created: " + e.what());
    return false;
  }
  try {
    // Failing to find or close the confirmation is only logged. The result still depends on
    // HoldsRepository alone.
    if (!platform::CloseWindowByTitle(kConfirmationTitle, kConfirmationTimeout, openBefore)) {
      LogOrTrace("[WRN] TortoiseSVN's confirmation for '" + folder + "' did not appear within " +
                 std::to_string(kConfirmationTimeout.count() / 1000) + " seconds.");
    }
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[WRN] TortoiseSVN's confirmation not closed: ") + e.what());
  }
  return HoldsRepository(folder);
}

bool TTortoiseSVN::Checkout(const std::string& folder, const std::string& url, bool closeOnEnd) {
  try {
    Execute(CheckoutParameters(folder, url, closeOnEnd), true);
    std::error_code error;
    // A regular file .svn/entries counts as a working copy. Errors from the check give false, not
    // an exception.
    return fs::is_regular_file(fs::path(folder) / ".svn" / "entries", error);
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Checkout into '" + folder + "' failed: " + e.what());
    return false;
  }
}

bool TTortoiseSVN::GetEntry(TTortoiseEntry& entry, const std::string& folder) const {
  // The TRepInfo constructor runs svn, and its ESvnError propagates. When no exception occurs, the
  // result is always true.
  const TRepInfo info(folder.empty() ? Path : folder);
  entry.date = info.Date();
  entry.locked = info.IsLocked();
  entry.modified = info.IsModified();
  entry.revision = info.Revision();
  entry.url = info.Url();
  return true;
}

std::string TTortoiseSVN::GetInfoText(int which) const {
  // The range is checked before TRepInfo is built, so an unknown number never starts svn.
  if (which < 0 || which > 2) return {};
  const TRepInfo info(Path);
  switch (which) {
    case 0:
      return info.Url();
    case 1:
      return std::to_string(info.Revision());
    default: {
      // A zero day count means there is no commit date. It gives an empty text rather than a
      // formatted zero date.
      if (info.Date().days == 0.0) return {};
      const TGlobals* globals = GlobalsOrNull();
      return platform::DateToStr(
          info.Date(), globals ? globals->RegionalSettings : platform::FormatSettings::Default());
    }
  }
}

}  // namespace tavro
