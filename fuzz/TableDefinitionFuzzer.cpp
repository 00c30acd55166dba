// A table definition file as the import reads it before the database is touched: the document
// of the root and every element before `Rows`, then the records of `Rows` one by one, and the
// root's `foreign` attribute as IsLinkedTableFile reads it. Only std::runtime_error may come out.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "engine/uTableData.h"
#include "fuzz/FuzzSupport.h"
#include "platform/xml/Xml.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto file = fuzz::ScratchFolder() / "Fuzz.xml";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  try {
    tavro::TDefinitionFile definition = tavro::ReadDefinitionFile(file);
    (void)platform::AttributeBool(definition.Document.document_element(), "foreign", false);
    if (definition.Rows) {
      std::vector<tavro::TFieldValue> row;
      while (definition.Rows->Next(row)) {
      }
      (void)definition.Rows->Stamp();
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}
