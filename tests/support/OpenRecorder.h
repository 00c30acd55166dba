#pragma once
// Stands in for the desktop's "open" while it lives: TAVRO_OPEN_COMMAND points at a script that
// writes the path it is given to a file, so that a test can see what the system opened.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace testsupport {

class OpenRecorder {
 public:
  explicit OpenRecorder(const std::filesystem::path& folder)
      : script_(folder / "open.sh"), opened_(folder / "opened.txt") {
    WriteBytes(script_, "#!/bin/sh\necho \"$1\" > '" + opened_.string() + "'\n");
    std::filesystem::permissions(script_, std::filesystem::perms::owner_all);
    command_.emplace("TAVRO_OPEN_COMMAND", script_.string());
  }

  // The path opened, once the script has run (it runs detached); empty after five seconds.
  std::string Opened() const {
    for (int i = 0; i < 250 && !std::filesystem::exists(opened_); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (!std::filesystem::exists(opened_)) return {};
    std::string text = ReadBytes(opened_);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

 private:
  std::filesystem::path script_;
  std::filesystem::path opened_;
  std::optional<EnvGuard> command_;
};

}  // namespace testsupport
