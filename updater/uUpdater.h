#pragma once
// The updater's work: read the version document with the same update check as the add-in,
// fetch every file of the update package into the updater's folder and put the files in place
// only when all of them arrived whole.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Ui.h"
#include "update/uUpdateFiles.h"
#include "update/uVersion.h"

namespace tavro {

// Told what the update is doing, so that a window can show it.
class IUpdateProgress {
 public:
  virtual ~IUpdateProgress() = default;
  // A file's download begins.
  virtual void FileStarted(const TUpdateFile& file) = 0;
  // Bytes of the current file received so far.
  virtual void BytesReceived(std::uint64_t received) = 0;
  // Asked often while a file downloads (at least about once a second, also while no data
  // arrive); true stops the update, and no file is replaced.
  virtual bool Cancelled() { return false; }
};

enum class TUpdateResult {
  Updated,    // every file of the package was replaced
  NotFound,   // no version document, or one without update files
  NotNewer,   // the version offered is not newer than the one installed
  Cancelled,  // the user stopped the download
  Failed,     // a refused package, or a file that could not be fetched or put in place
};

struct TUpdateOutcome {
  TUpdateResult Result = TUpdateResult::NotFound;
  std::string Reason;                 // why, when not Updated
  std::vector<std::string> Replaced;  // the names of the files put in place, in order
};

// Fetches the version document, downloads the files it lists into `folder` under temporary
// names and, when all arrived whole, puts them in place all or nothing. A version that is not
// newer than `installedVersion` (compared part by part), a refused, failed or cancelled package
// changes no file. Only one update runs in a folder at a time; it first removes what an update
// killed half-way left there. Never throws.
TUpdateOutcome RunUpdate(const std::filesystem::path& folder, IUpdateProgress& progress,
                         const std::string& installedVersion = InstalledVersion(),
                         const TDownloadOptions& limits = {});

// The process id of the command line: a decimal integer above 0 that is a valid process id.
std::optional<pid_t> ParseProcessId(std::string_view text);

// The message that ends the updater.
struct TFinalMessage {
  platform::MessageType Type = platform::MessageType::Information;
  std::string Text;
};
TFinalMessage FinalMessage(const TUpdateOutcome& outcome);
// The message for a command-line argument that is not a process id.
TFinalMessage InvalidArgumentMessage(std::string_view argument);

}  // namespace tavro
