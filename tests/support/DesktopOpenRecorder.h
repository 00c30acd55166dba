#pragma once
// A stand-in for the desktop's "open" (TAVRO_OPEN_COMMAND) for as long as it lives: a script
// that records the path it is given. The record is written aside and moved into place, so a
// record seen is a record complete.
#include <chrono>
#include <filesystem>
#include <string>

#include "support/EnvGuard.h"

namespace testsupport {

class DesktopOpenRecorder {
 public:
  explicit DesktopOpenRecorder(const std::filesystem::path& folder);

  // The path of the first "open", waiting up to `timeout` for it; empty when none came.
  std::string WaitForOpened(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

 private:
  std::filesystem::path record_;
  EnvGuard opener_;
};

}  // namespace testsupport
