// The records of a table's data file (".dat"), read record by record as the import does; only
// std::runtime_error may come out.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/uTableData.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::ScratchFolder() / "Fuzz.dat";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  try {
    tavro::TXmlRowReader reader(file, "TableData");
    std::vector<tavro::TFieldValue> row;
    while (reader.Next(row)) {
    }
    (void)reader.Stamp();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
