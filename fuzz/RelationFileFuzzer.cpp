// A relation file imported into a database that has the two tables its relations may join.
// ReadRelation reports every fault by its result; nothing may come out of it. Each input
// starts from a database without relations.
#include <cstddef>
#include <cstdint>

#include "addin/host/Dao.h"
#include "engine/uRelationFormat.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"
#include "standins/access/app/Application.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(true, [](standin::StandinApplication& app) {
    app.CurrentDb()->Execute("CREATE TABLE Customers (ID LONG PRIMARY KEY, Country TEXT(20))");
    app.CurrentDb()->Execute("CREATE TABLE Orders (CustID LONG, CustCountry TEXT(20))");
  });
  const auto file = fuzz::ScratchFolder() / "L_Fuzz.def";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::ReadRelation(file);
  const auto relations = environment.application().CurrentDb()->Relations();
  while (relations->Count() > 0) relations->Delete(relations->Item(0)->Name());
  return 0;
}
