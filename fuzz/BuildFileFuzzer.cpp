// A database's build file (the saved selection of objects per kind); a file that does not
// load is reported by the result.
#include <cstddef>
#include <cstdint>

#include "foundation/uImportConfig.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(false);
  const auto file = fuzz::ScratchFolder() / "Fuzz.build";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::TImportConfig config(file);
  if (!config.LoadBuildFile()) return 0;
  for (int kind = -1; kind <= 16; ++kind) {
    config.ContainsObject(kind, "frmMain");
    config.AddObject(kind, "Kunden@2024");
  }
  return 0;
}
