// The per-database settings file (".tavro"), loaded with the default configuration; its lines
// are read whatever they hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/uSettingsManager.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(false);
  const auto file = (fuzz::ScratchFolder() / "Fuzz.tavro").string();
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::TSettingsManager settings(false);
  settings.LoadSettings(file);
  std::vector<std::string> lines;
  settings.ReadDatabaseSettings(lines, file);
  settings.IsDataTable("Customers");
  settings.IsAdditionalFolder("Docs/");
  return 0;
}
