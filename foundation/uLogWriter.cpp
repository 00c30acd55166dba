/*
 * Writes the add-in's log. AddEntry formats lines into buffer_, then FlushLog converts the whole
 * buffer to the ANSI code page, appends it to LogFile with POSIX calls and clears the buffer.
 * written_ counts the bytes of the buffer's text already in the file, so a flush that failed part
 * way resumes after them. The settings manager supplies the file name pattern, LogErrorsOnly and
 * the stamp's language; the default constructor requires it, while TimeStamp falls back without
 * it. DebugTrace and LogOrTrace give a route to standard error that never depends on the log file.
 */
#include "foundation/uLogWriter.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "foundation/uAppData.h"
#include "foundation/uGlobals.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/process/Shell.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Ui.h"
#include "platform/util/FileDescriptor.h"
#include "resources/texts/StringTable.h"

namespace tavro {

namespace {

// Repeats a UTF-8 character.
std::string Repeat(std::string_view character, int count) {
  // With count 80 and a two-byte UTF-8 character the line is 160 bytes.
  std::string line;
  line.reserve(character.size() * count);
  for (int i = 0; i < count; ++i) line += character;
  return line;
}

// The border lines are built once as UTF-8 and converted with every other line at flush time.
const std::string kLowLines = Repeat("_", 80);
const std::string kMacrons = Repeat("\u00AF", 80);   // byte 0xAF in Windows-1252
const std::string kEmDashes = Repeat("\u2014", 80);  // byte 0x97 in Windows-1252

const TSettingsManager* Settings() {
  const TGlobals* globals = GlobalsOrNull();
  return globals != nullptr ? globals->SettingsManager.get() : nullptr;
}

std::filesystem::path DefaultLogFile() {
  const TSettingsManager* settings = Settings();
  if (settings == nullptr) {
    throw std::logic_error("The log writer needs the settings manager, which does not exist");
  }
  // The name comes from the pattern formatted at this moment, so each new writer may start a
  // different file; entries are appended to one that exists.
  if (const auto appData = AppDataRoot()) {
    const std::filesystem::path folder = *appData / "TAVRO";
    std::error_code error;
    // An existing folder is no error; only a real failure throws.
    std::filesystem::create_directories(folder, error);
    if (error) {
      throw std::runtime_error("Log folder " + folder.string() +
                               " could not be created: " + error.message());
    }
    const std::string name = TLogWriter::LogFileName(platform::FormatDateTime(
        settings->LogFileFormat, com::DateTime::Now(), Globals().RegionalSettings));
    return folder / name;
  }
  return ChangeFileExt(std::filesystem::absolute(Globals().ModuleFile).string(), ".log");
}

// Whether a file system entry of that name exists (any error counts as missing).
bool ExistsEntry(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status tests the entry itself, so a dangling link counts as present; on error the
  // status reports not found.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

}  // namespace

std::string TLogWriter::LogFileName(std::string_view formatted) {
  std::string name(formatted);
  // Regional date separators or quoted text may bring path separators: they would lead into
  // folders that do not exist or out of the log folder.
  for (char& c : name) {
    // For example "x/y" becomes "x-y".
    if (c == '/' || c == '\\') c = '-';
  }
  // "." or ".." would name the folder itself or its parent instead of a file.
  if (name.empty() || name == "." || name == "..") {
    DebugTrace("The log file pattern gives no usable file name ('" + std::string(formatted) +
               "'); the log is named tavro_svn.log");
    name = "tavro_svn";
  }
  return name + ".log";
}

TLogWriter::TLogWriter() : LogFile(DefaultLogFile()) {}

TLogWriter::TLogWriter(std::filesystem::path logFile) : LogFile(std::move(logFile)) {}

TLogWriter::~TLogWriter() {
  // Exceptions must not leave a destructor, so a failed last flush goes to the debug trace.
  if (!Enabled || buffer_.empty()) return;
  try {
    FlushLog();
  } catch (const std::exception& e) {
    DebugTrace(std::string("Log lines lost at shutdown: ") + e.what());
  }
}

bool TLogWriter::IsKeptLine(std::string_view text) {
  // A text shorter than five bytes gives a shorter head that matches none of the markers.
  const std::string_view head = text.substr(0, 5);
  return head == "[ERR]" || head == "[WRN]" || head == "<--[ ";
}

std::string TLogWriter::TimeStamp(com::DateTime when) {
  // The pattern is looked up without GetText: a missing text is logged, and logging needs this
  // stamp, so a missing pattern must not lead back here. It falls back to the English one.
  constexpr int kStampText = 700;
  const TGlobals* globals = GlobalsOrNull();
  const TSettingsManager* settings = Settings();
  // Without settings the German base is used; the text id is kStampText plus the language base,
  // and any other language uses the fallback pattern directly.
  const int language = settings != nullptr ? settings->Language : resources::kGermanBase;
  std::optional<std::string_view> pattern;
  if (language == resources::kGermanBase || language == resources::kEnglishBase) {
    pattern = resources::LoadString(kStampText + language);
  }
  return platform::FormatDateTime(
      pattern.value_or("yyyy/mm/dd hh:nn:ss"), when,
      globals != nullptr ? globals->RegionalSettings : platform::FormatSettings::Default());
}

std::string TLogWriter::EntryLine(std::string_view text) const {
  return TimeStamp(com::DateTime::Now()) + " \u00B7 " + std::string(text);
}

int TLogWriter::AddEntry(std::string_view text, int mode) {
  if (!Enabled) return -1;
  int result = -1;
  switch (mode) {
    case lmHeader:
      buffer_.push_back(kLowLines);
      buffer_.push_back(EntryLine(text));
      buffer_.push_back(kMacrons);
      // The index is that of the macron line, the last of the three.
      result = static_cast<int>(buffer_.size()) - 1;
      break;
    case lmEntry: {
      const TSettingsManager* settings = Settings();
      if (settings != nullptr && settings->LogErrorsOnly && !IsKeptLine(text)) {
        // A filtered line adds nothing and skips the flush; the result is the current last index,
        // which is -1 only when the buffer is empty.
        return static_cast<int>(buffer_.size()) - 1;
      }
      buffer_.push_back(EntryLine(text));
      result = static_cast<int>(buffer_.size()) - 1;
      break;
    }
    case lmSeparator:
      buffer_.push_back(kEmDashes);
      result = static_cast<int>(buffer_.size()) - 1;
      break;
    default:
      return -1;
  }
  // A throw here leaves the new lines in buffer_ for the next flush.
  FlushLog();
  return result;
}

void TLogWriter::FlushLog() {
  if (!Enabled || buffer_.empty()) return;
  std::string bytes;
  const platform::ConversionOptions replace{platform::Unmappable::Replace, nullptr};
  for (const std::string& line : buffer_) {
    bytes += platform::Utf8ToAnsi(line, replace);
    bytes += "\r\n";
  }
  // Lines already appended by a flush that failed halfway are not written again.
  std::string_view pending(bytes);
  // Lines are only appended between flushes, so the rebuilt text begins with the bytes already
  // written: after 300 of 500 bytes and one more line, writing starts at byte 300. min keeps the
  // removal in range.
  pending.remove_prefix(std::min(written_, pending.size()));
  platform::FileDescriptor out(
      ::open(LogFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
  if (out.get() < 0) {
    throw std::runtime_error("Log file " + LogFile.string() +
                             " could not be opened: " + std::strerror(errno));
  }
  while (!pending.empty()) {
    const ssize_t n = ::write(out.get(), pending.data(), pending.size());
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte write is reported as EIO so the loop cannot spin forever.
    if (n <= 0) {
      const int error = n < 0 ? errno : EIO;
      throw std::runtime_error("Log file " + LogFile.string() + " could not be written (" +
                               std::to_string(written_) + " of " + std::to_string(bytes.size()) +
                               " bytes written): " + std::strerror(error));
    }
    // Counted after each partial write, so a later throw keeps the progress.
    written_ += static_cast<std::size_t>(n);
    pending.remove_prefix(static_cast<std::size_t>(n));
  }
  // After a failed close written_ covers the whole text, so the next flush writes only the lines
  // added since.
  if (!out.Close()) {
    throw std::runtime_error("Log file " + LogFile.string() +
                             " could not be written: " + std::strerror(errno));
  }
  buffer_.clear();
  written_ = 0;
}

void TLogWriter::SetLogging(bool on) {
  Enabled = on;
  // AddEntry can throw here, after Enabled is already set.
  if (on && !ExistsEntry(LogFile)) AddEntry(GetText(666), lmHeader);
}

void TLogWriter::ShowLog() {
  if (ExistsEntry(LogFile)) {
    platform::OpenWithDesktop(LogFile);
    return;
  }
  const TGlobals* globals = GlobalsOrNull();
  // Built before the Ui check so the exception carries the same message.
  const std::string message = GetTextFmt(701, LogFile.string());
  if (globals == nullptr || globals->Ui == nullptr) {
    throw std::runtime_error("No user interface to report: " + message);
  }
  globals->Ui->ShowError("TAVRO", message);
}

void DebugTrace(std::string_view text) {
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  // For example 12 s and 345,000,000 ns give 12345.
  const long long ms = static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  std::clog << "[Time: " << ms << "] " << text << std::endl;
}

void LogOrTrace(std::string_view text) {
  TGlobals* globals = GlobalsOrNull();
  // A disabled log goes straight to the trace.
  if (globals != nullptr && globals->LogWriter != nullptr && globals->LogWriter->Enabled) {
    try {
      globals->LogWriter->AddEntry(text, TLogWriter::lmEntry);
      return;
    } catch (const std::exception& e) {
      // Execution falls through, so the original text also reaches the trace and is not lost.
      DebugTrace(std::string("Log not written: ") + e.what());
    }
  }
  DebugTrace(text);
}

}  // namespace tavro
