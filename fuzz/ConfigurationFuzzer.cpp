// The user's configuration file (XML), loaded into fresh settings; a file that is not XML
// throws std::runtime_error, anything else is reported by the result.
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "foundation/uSettingsManager.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(false);
  tavro::TSettingsManager settings(false);
  fuzz::WriteInputFile(settings.ConfigFile, fuzz::Bytes(data, size));
  try {
    settings.LoadSettings({});
  } catch (const std::runtime_error&) {
  }
  return 0;
}
