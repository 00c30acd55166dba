/*
 * Builds the run log's lines. Each Write stamps local time with milliseconds and the process id,
 * splits the text at newlines and appends one prefixed line per piece. The lines go to the file
 * opened by the constructor, or to standard error when that file could not be opened.
 */
#include "standins/tortoiseproc/RunLog.h"

#include "platform/process/Environment.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <system_error>

namespace tortoiseproc {
namespace {

std::string Timestamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The milliseconds are the remainder of the epoch time in milliseconds, e.g. 1700000000123 ms
  // gives 123, printed as three digits after the seconds.
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMillis[40];
  std::snprintf(withMillis, sizeof withMillis, "%s.%03d", text, static_cast<int>(millis));
  return withMillis;
}

}  // namespace

RunLog::RunLog(const std::filesystem::path& file) : file_(file) {
  std::error_code error;
  // A folder that cannot be created is not reported here; the open below then fails and the log
  // falls back to standard error.
  if (file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), error);
  out_.open(file_, std::ios::binary | std::ios::app);
  if (!out_) {
    std::cerr << "TortoiseProc: cannot write the log file " << file_.string()
              << "; writing the log here instead\n";
  }
}

std::filesystem::path RunLog::DefaultFile() {
  if (const char* explicitFile = std::getenv("TORTOISEPROC_LOG"); explicitFile && *explicitFile) {
    return explicitFile;
  }
  return platform::AppDataFolder() / "TortoiseProc" / "TortoiseProc.log";
}

void RunLog::Write(std::string_view kind, std::string_view text) {
  const std::string prefix = Timestamp() + " [" + std::to_string(::getpid()) + "] ";
  std::ostream& out = out_ ? static_cast<std::ostream&>(out_) : std::cerr;
  std::string_view rest = text;
  // A do-loop, so an empty text still writes one line with an empty body; a final newline adds no
  // empty line, and a trailing carriage return is cut from each line.
  do {
    const auto newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out << prefix << kind << ": " << line << '\n';
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
  } while (!rest.empty());
  out.flush();
}

}  // namespace tortoiseproc
