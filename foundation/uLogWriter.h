#pragma once
// The add-in's log: one plain-text file per user, Windows-1252 with CR LF, appended to and
// flushed on every entry so that other programs can read it between writes.
//
// Texts that begin with "[ERR]", "[WRN]" or "<--[ " are errors, warnings and the start or
// summary lines of an import/export run; with LogErrorsOnly only those entry lines are kept.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Variant.h"
#include "platform/format/Format.h"

namespace tavro {

class TLogWriter {
 public:
  // Log modes of AddEntry.
  enum Mode : int { lmHeader = 0, lmEntry = 1, lmSeparator = 2 };

  // Fixes LogFile: below "<app data>/TAVRO/" named by the LogFileFormat date-time pattern of
  // this moment plus ".log", or beside the module with ".log" when there is no app-data folder.
  // The settings manager must exist. Enabled is false.
  TLogWriter();
  // A log writer for the given file (tools and tests).
  explicit TLogWriter(std::filesystem::path logFile);
  // Flushes what is left when enabled; errors are reported to the debug trace.
  ~TLogWriter();
  TLogWriter(const TLogWriter&) = delete;
  TLogWriter& operator=(const TLogWriter&) = delete;

  bool Enabled = false;
  std::filesystem::path LogFile;

  // Adds a header block (mode 0: 80 "_", an entry line, 80 macrons), an entry line (mode 1:
  // "<time stamp> · <text>") or a separator line (mode 2: 80 em dashes) and writes it at once.
  // The result is the index of the last line added to the buffer, -1 when nothing was added.
  // A file that cannot be written throws std::runtime_error; the lines stay buffered and are
  // written with the next successful flush, which goes on after the bytes a failed flush had
  // already written, so that no line appears twice.
  int AddEntry(std::string_view text, int mode = lmEntry);
  // Formats the arguments into `format` (Delphi Format rules) and adds the result.
  template <typename... Args>
  int AddEntryFmt(std::string_view format, int mode, const Args&... args) {
    return AddEntry(platform::Format(format, args...), mode);
  }
  // Appends the buffered lines to the file and empties the buffer (only when enabled).
  void FlushLog();
  // Switches logging; switching on when the file does not exist yet writes a header block with
  // text 666.
  void SetLogging(bool on);
  // Opens the log with the desktop's program for it, or shows text 701 when it is missing.
  void ShowLog();

  // Lines not yet in the file (normally empty; filled when writing failed).
  const std::vector<std::string>& Buffer() const { return buffer_; }

  // The log's file name from the formatted LogFileFormat pattern: "/" and "\\" (regional date
  // separators, quoted text) become "-", so that the name stays a plain name inside the log
  // folder; an empty name, "." or ".." gives "tavro_svn". ".log" is appended.
  static std::string LogFileName(std::string_view formatted);
  // Whether a text counts as an error, warning or summary line.
  static bool IsKeptLine(std::string_view text);
  // The time stamp of an entry line: the pattern of text 700 in the current language, with the
  // user's regional separators.
  static std::string TimeStamp(com::DateTime when);

 private:
  std::vector<std::string> buffer_;
  std::size_t written_ = 0;  // bytes of the buffer's text already in the file
  std::string EntryLine(std::string_view text) const;
};

// Writes "[Time: <ms since boot>] <text>" to the debug output (standard error), independent of
// the log file and of the Logging option.
void DebugTrace(std::string_view text);

// Adds an entry line to the log writer when there is one, else to the debug trace. Never
// throws: a log that cannot be written is reported to the debug trace. For the foundation's
// own error lines, where a failing log must not hide the error being reported.
void LogOrTrace(std::string_view text);

}  // namespace tavro
