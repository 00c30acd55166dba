#pragma once
// The record of what each run did: the command line, every program call with its arguments
// and exit code, the errors. Appended to a file that tests and users can read.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tortoiseproc {

class RunLog {
 public:
  // Opens `file` for appending, creating its folder. When that fails, lines go to the
  // standard error stream instead (and the reason is written there once).
  explicit RunLog(const std::filesystem::path& file);

  // $TORTOISEPROC_LOG when set, else TortoiseProc/TortoiseProc.log in the app-data folder.
  static std::filesystem::path DefaultFile();

  // One line per line of `text`: "<time> [<pid>] <kind>: <text>". Flushed at once, so that
  // the log is complete even when the process is killed.
  void Write(std::string_view kind, std::string_view text);

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  std::ofstream out_;
};

}  // namespace tortoiseproc
