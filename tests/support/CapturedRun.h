#pragma once
// Runs a program (no shell) with its standard output and error captured in files, and waits.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct CapturedRun {
  int exitCode = -1;  // -1 when it could not start or did not exit normally
  std::string out;
  std::string err;
};

// `program` without a "/" is looked up in PATH. The output files go to `outputFolder`. A program
// that cannot be started fails the running test.
CapturedRun RunCaptured(const std::filesystem::path& program, const std::vector<std::string>& args,
                        const std::filesystem::path& outputFolder);

}  // namespace testsupport
