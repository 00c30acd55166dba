/*
 * Writes a shell script that stores its first argument in a record file and points
 * TAVRO_OPEN_COMMAND at it through an EnvGuard. WaitForOpened polls until that record file exists.
 */
#include "support/DesktopOpenRecorder.h"

#include <fstream>
#include <sstream>
#include <thread>

namespace testsupport {

namespace {

std::filesystem::path WriteScript(const std::filesystem::path& folder,
                                  const std::filesystem::path& record) {
  const std::filesystem::path script = folder / "desktop-open.sh";
  // printf '%s' writes the argument without a trailing newline, into a .part file that mv then
  // renames, so the record appears whole.
  std::ofstream(script, std::ios::binary)
      << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".part' && mv '"
      << record.string() << ".part' '" << record.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

}  // namespace

// record_ is declared before opener_ and is therefore set before WriteScript reads it.
DesktopOpenRecorder::DesktopOpenRecorder(const std::filesystem::path& folder)
    : record_(folder / "desktop-opened.txt"),
      opener_("TAVRO_OPEN_COMMAND", WriteScript(folder, record_).string()) {}

std::string DesktopOpenRecorder::WaitForOpened(std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Polls every 10 ms until the record exists or the deadline passes.
  while (!std::filesystem::exists(record_) && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // When no record came, the stream fails to open and the result is an empty string.
  std::ifstream in(record_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace testsupport
