#include "updater/uUpdater.h"

#include <charconv>
#include <limits>

#include "foundation/uLogWriter.h"

namespace tavro {

TUpdateOutcome RunUpdate(const std::filesystem::path& folder, IUpdateProgress& progress) {
  TUpdateOutcome outcome;
  TVersionInfo info;
  try {
    FetchVersionInfo(info);
  } catch (const std::exception& e) {
    outcome.Result = TUpdateResult::NotFound;
    outcome.Reason = e.what();
    LogOrTrace(std::string("[ERR] ") + outcome.Reason);
    return outcome;
  }

  std::vector<TUpdateFile> files;
  try {
    files = UpdateFiles(info);
  } catch (const std::exception& e) {
    outcome.Result = TUpdateResult::Failed;
    outcome.Reason = e.what();
    LogOrTrace(std::string("[ERR] ") + outcome.Reason);
    return outcome;
  }
  if (files.empty()) {
    outcome.Result = TUpdateResult::NotFound;
    outcome.Reason = "The version document lists no update files.";
    return outcome;
  }

  try {
    std::vector<TStagedFile> staged;
    staged.reserve(files.size());
    for (const TUpdateFile& file : files) {
      progress.FileStarted(file);
      staged.push_back(DownloadUpdateFile(
          file, folder, [&](std::uint64_t received) { progress.BytesReceived(received); }));
    }
    for (TStagedFile& file : staged) {
      file.Commit();
      outcome.Replaced.push_back(file.Target().filename().string());
    }
    outcome.Result = TUpdateResult::Updated;
  } catch (const std::exception& e) {
    outcome.Result = TUpdateResult::Failed;
    outcome.Reason = e.what();
    LogOrTrace(std::string("[ERR] ") + outcome.Reason);
  }
  return outcome;
}

std::optional<pid_t> ParseProcessId(std::string_view text) {
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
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
    case TUpdateResult::Failed: {
      std::string text = "Fehler: Das Update konnte nicht installiert werden!\n\n" + outcome.Reason;
      if (outcome.Replaced.empty()) {
        text += "\n\nEs wurde keine Datei ersetzt.";
      } else {
        text += "\n\nBereits ersetzt:";
        for (const std::string& name : outcome.Replaced) text += " " + name;
      }
      return {MessageType::Error, text};
    }
  }
  return {MessageType::Error, "Fehler: Unbekanntes Ergebnis des Updates."};
}

TFinalMessage InvalidArgumentMessage(std::string_view argument) {
  return {platform::MessageType::Error, "Fehler: \"" + std::string(argument) +
                                            "\" ist keine gültige Prozessnummer. Es wurde "
                                            "nichts aktualisiert."};
}

}  // namespace tavro
