// The ".reg" text of a registry hive. What reads must write back to a text that reads to the
// same hive: the second writing equals the first.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/registry/HiveText.h"
#include "platform/registry/Registry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace platform::detail;
  std::string written;
  try {
    written = FormatHive(ParseHive(fuzz::Bytes(data, size), "HKEY_CURRENT_USER", "fuzz.reg"),
                         "HKEY_CURRENT_USER");
  } catch (const platform::RegistryError&) {
    return 0;
  }
  const std::string again =
      FormatHive(ParseHive(written, "HKEY_CURRENT_USER", "written.reg"), "HKEY_CURRENT_USER");
  if (again != written) {
    std::fprintf(stderr, "hive text changed when read back:\n%s\n---\n%s\n", written.c_str(),
                 again.c_str());
    __builtin_trap();
  }
  return 0;
}
