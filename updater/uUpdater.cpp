/*
 * Drives one update of a folder and turns its outcome into the updater's final message. RunUpdate
 * locks the folder, clears the leftovers of an interrupted update, reads the version document, and
 * checks the file list and the version. It then downloads every file before CommitAll puts them in
 * place together. Each stage catches its own errors and maps them to a TUpdateResult, so nothing
 * escapes. FinalMessage and InvalidArgumentMessage build the German texts the updater shows or
 * prints.
 */
#include "updater/uUpdater.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

#include "foundation/uLogWriter.h"
#include "platform/util/FileDescriptor.h"

namespace tavro {

TUpdateOutcome RunUpdate(const std::filesystem::path& folder, IUpdateProgress& progress,
                         const std::string& installedVersion, const TDownloadOptions& limits) {
  TUpdateOutcome outcome;
  // Records and logs the failure, then returns the outcome, so each stage can end with one return.
  // A cancel is logged as a warning, anything else as an error.
  const auto fail = [&](TUpdateResult result, const std::string& reason) {
    outcome.Result = result;
    outcome.Reason = reason;
    LogOrTrace((result == TUpdateResult::Cancelled ? "[WRN] " : "[ERR] ") + reason);
    return outcome;
  };

  // One update at a time in a folder: a second one would remove the first one's files.
  platform::FileDescriptor lock(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // flock with LOCK_NB on the open folder descriptor fails at once instead of waiting when another
  // process holds the lock. The lock lasts as long as the descriptor stays open.
  if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    return fail(TUpdateResult::Failed,
                "The folder " + folder.string() + " cannot be updated now: " +
                    (lock.valid() && errno == EWOULDBLOCK ? std::string("another update runs there")
                                                          : std::string(std::strerror(errno))));
  }
  // Cleanup runs only after the lock is held, so it cannot remove the temporary files of an update
  // still running in the folder.
  for (const std::string& step : CleanUpInterruptedUpdate(folder)) {
    LogOrTrace("[WRN] After an interrupted update in " + folder.string() + ": " + step);
  }

  TVersionInfo info;
  try {
    FetchVersionInfo(info);
  } catch (const std::exception& e) {
    return fail(TUpdateResult::NotFound, e.what());
  }

  std::vector<TUpdateFile> files;
  try {
    files = UpdateFiles(info, limits.MaxSize);
  } catch (const std::exception& e) {
    return fail(TUpdateResult::Failed, e.what());
  }
  // This path sets NotFound without fail, so an empty list is not logged.
  if (files.empty()) {
    outcome.Result = TUpdateResult::NotFound;
    outcome.Reason = "The version document lists no update files.";
    return outcome;
  }
  // An offered version that is empty or not dotted decimal numbers never counts as newer; an empty
  // one shows as "none" in the reason.
  if (!IsNewerVersion(info.CurrentVersion, installedVersion)) {
    return fail(TUpdateResult::NotNewer,
                "The version offered (" +
                    (info.CurrentVersion.empty() ? std::string("none") : info.CurrentVersion) +
                    ") is not newer than the installed version " + installedVersion + ".");
  }

  try {
    std::vector<TStagedFile> staged;
    staged.reserve(files.size());
    TDownloadOptions options = limits;
    options.Progress = [&](std::uint64_t received) { progress.BytesReceived(received); };
    options.Cancelled = [&] { return progress.Cancelled(); };
    // If any download throws, the files staged so far are never committed and go away with the
    // vector, so no target changes unless every file arrived.
    for (const TUpdateFile& file : files) {
      progress.FileStarted(file);
      staged.push_back(DownloadUpdateFile(file, folder, options));
    }
    CommitAll(staged);
    for (const TStagedFile& file : staged) {
      outcome.Replaced.push_back(file.Target().filename().string());
    }
    outcome.Result = TUpdateResult::Updated;
  } catch (const TUpdateCancelled& e) {
    return fail(TUpdateResult::Cancelled, e.what());
  } catch (const std::exception& e) {
    return fail(TUpdateResult::Failed, e.what());
  }
  return outcome;
}

std::optional<pid_t> ParseProcessId(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "", "0", "-3", "12a" and numbers above pid_t's largest value all give nothing.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value <= 0 ||
      value > std::numeric_limits<pid_t>::max()) {
    return std::nullopt;
  }
  return static_cast<pid_t>(value);
}

TFinalMessage FinalMessage(const TUpdateOutcome& outcome) {
  using platform::MessageType;
  switch (outcome.Result) {
    case TUpdateResult::Updated:
      return {MessageType::Information, "TAVRO-SVN wurde erfolgreich aktualisiert!"};
    case TUpdateResult::NotFound: {
      std::string text = "Fehler: Das Update konnte nicht gefunden werden!";
      if (!outcome.Reason.empty()) text += "\n\n" + outcome.Reason;
      return {MessageType::Error, text};
    }
    case TUpdateResult::NotNewer:
      return {MessageType::Error,
              "Fehler: Das angebotene Update ist nicht neuer als die installierte Version. Es "
              "wurde nichts aktualisiert.\n\n" +
                  outcome.Reason};
    case TUpdateResult::Cancelled:
      return {MessageType::Warning,
              "Das Update wurde abgebrochen. Es wurde keine Datei ersetzt.\n\n" + outcome.Reason};
    case TUpdateResult::Failed:
      // The package is put in place all or nothing: a failure leaves the old files.
      return {MessageType::Error, "Fehler: Das Update konnte nicht installiert werden!\n\n" +
                                      outcome.Reason + "\n\nEs wurde keine Datei ersetzt."};
  }
  // Reached only for a result value outside the listed enumerators.
  return {MessageType::Error, "Fehler: Unbekanntes Ergebnis des Updates."};
}

TFinalMessage InvalidArgumentMessage(std::string_view argument) {
  return {platform::MessageType::Error, "Fehler: \"" + std::string(argument) +
                                            "\" ist keine gültige Prozessnummer. Es wurde "
                                            "nichts aktualisiert."};
}

}  // namespace tavro
