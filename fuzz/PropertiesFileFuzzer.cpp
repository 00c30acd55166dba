// The properties file of a project folder, read into the table of the properties page. A file
// that does not load is reported by the result and leaves the table as it was.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "engine/uPropertiesFormat.h"
#include "foundation/uSettingsManager.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(false);
  environment.globals().SettingsManager->ProjectFolder = fuzz::ScratchFolder().string() + "/";
  const auto file = fuzz::ScratchFolder() / tavro::PropertiesFile().filename();
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::TPropertyTable table;
  table.Append({.ObjectName = "Kept", .PropertyType = 10, .PropertyValue = "1"});
  const auto before = table.Rows();
  if (!tavro::LoadPropertiesFile(file, table)) {
    if (table.Rows() != before) {
      std::fprintf(stderr, "a file that did not load changed the table\n");
      __builtin_trap();
    }
    return 0;
  }
  (void)table.SortedRows();
  return 0;
}
