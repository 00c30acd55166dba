#pragma once
// The registration tool: parses its command line and runs one registration.
#include <ostream>
#include <string>
#include <vector>

namespace regsvr32 {

// Exit codes, as the Windows tool uses them.
enum ExitCode : int {
  kSuccess = 0,
  kBadArguments = 1,
  kLoadFailed = 3,
  kEntryPointMissing = 4,
  kCallFailed = 5,
};

// `regsvr32 [/u] [/s] <module>` (options also with "-", any case). Messages go to `out` on
// success and to `err` on failure; /s silences both.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace regsvr32
