// A command bar file imported into the host's command bars (the stand-in's, of a version 11
// host). ReadCommandBar reports every fault by its result; nothing may come out of it. Each
// input starts from the built-in bars only.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "addin/host/Office.h"
#include "engine/uCommandBarFormat.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/HostEnvironment.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/CommandBars.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::HostEnvironment environment(true, [](standin::StandinApplication& app) {
    app.SetCommandBars(standin::StandinCommandBars::Create({}));
  });
  const auto file = fuzz::ScratchFolder() / "B_Fuzz.def";
  fuzz::WriteInputFile(file, fuzz::Bytes(data, size));
  tavro::ReadCommandBar(file);
  const auto bars = environment.application().CommandBars();
  std::vector<std::string> custom;
  for (int i = 1; i <= bars->Count(); ++i) {
    const auto bar = bars->Item(i);
    if (!bar->BuiltIn()) custom.push_back(bar->Name());
  }
  for (const std::string& name : custom) bars->Delete(name);
  return 0;
}
