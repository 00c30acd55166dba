// The Windows command-line splitter, on any text.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzSupport.h"
#include "platform/process/CommandLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto arguments = platform::SplitCommandLine(fuzz::Bytes(data, size));
  // Splitting never makes text: the arguments together are no longer than the line.
  std::size_t total = 0;
  for (const auto& argument : arguments) total += argument.size();
  if (total > size) __builtin_trap();
  return 0;
}
