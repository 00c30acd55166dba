// A table definition file imported into the Access stand-in's database, as the add-in imports
// it (fields, properties, indexes and the records inside the definition). The import reports
// failures by its result; nothing may come out of it.
#include <cstddef>
#include <cstdint>

#include "engine/uTableFormat.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(true);
  // One name for every input: with Overwrite on (the default) each import replaces the table
  // of the input before, so the database stays small.
  const auto file = fuzz::ScratchFolder() / "Fuzz.xml";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::ImportTable(file);
  return 0;
}
