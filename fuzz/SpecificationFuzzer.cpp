// An import/export specification file (its SQL lines) imported into a database. Only the
// four statements of a specification may run; ReadSpecification reports every fault by its
// result, and nothing may come out of it. Each input starts from empty specification tables,
// and no input may take another table away or leave a query behind.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "addin/host/Dao.h"
#include "engine/uSpecFormat.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"
#include "standins/access/app/Application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(true, [](standin::StandinApplication& app) {
    app.CurrentDb()->Execute("CREATE TABLE Kunden (ID LONG)");
  });
  const auto file = fuzz::ScratchFolder() / "X_Fuzz.def";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::ReadSpecification(file);
  const auto db = environment.application().CurrentDb();
  const auto tables = db->TableDefs();
  tables->Refresh();
  for (const char* table : {"MSysIMEXColumns", "MSysIMEXSpecs"}) {
    if (tables->Find(table)) db->Execute("DELETE * FROM [" + std::string(table) + "]");
  }
  tables->Refresh();
  if (!tables->Find("Kunden") || db->QueryDefs()->Count() != 0) {
    std::fprintf(stderr, "a specification changed other objects of the database\n");
    __builtin_trap();
  }
  return 0;
}
