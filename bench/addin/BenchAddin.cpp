// The add-in's work on the host's events, through the Access stand-in with the module loaded
// from the registry as Access loads it and a database open:
//  - one update event (version 11): the add-in refreshes every control it made (main menu,
//    Database toolbar, the context menus) by its rules;
//  - one ribbon invalidation (version 14) with every callback of the add-in's ribbon asked again.
// The floor of each is the same number of state writes or answers on plain structs. Prints CPU
// time per event over several runs (min, median, max) and the ratio of the medians.
// Aim: at most 5 ms each.
#include <QApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/CpuTiming.h"
#include "platform/com/Module.h"
#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEvents = 200;
constexpr int kRuns = 7;

struct PlainControl {
  int id = 0;
  bool enabled = false;
  bool visible = true;
  std::string tooltip;
};

// The plainest way: the rules' results written to plain structs, one per control.
std::vector<double> Floor(std::size_t controls, std::size_t& checksum) {
  std::vector<PlainControl> plain(controls);
  for (std::size_t i = 0; i < controls; ++i) plain[i].id = static_cast<int>(i % 37);
  return bench::MicrosecondsPerCall(kRuns, kEvents, [&] {
    for (auto& c : plain) {
      c.visible = true;
      c.enabled = c.id == 4 || c.id == 20 || c.id == 23;
      if (c.id < 3) c.enabled = true;
      if (c.id == 3) c.tooltip = "Projektordner\r[/tmp/project/]";
      checksum += c.enabled + c.visible;
    }
  });
}

void Report(const char* what, const std::vector<double>& host, const std::vector<double>& floor) {
  std::printf("%s (CPU time, %d events x %d runs)\n", what, kEvents, kRuns);
  std::printf("  add-in: min %.1f us  median %.1f us  max %.1f us per event\n", host.front(),
              bench::Median(host), host.back());
  std::printf("  floor:  min %.2f us  median %.2f us  max %.2f us per event\n", floor.front(),
              bench::Median(floor), floor.back());
  std::printf("  ratio (median) %.0f; aim: at most 5000 us -> %s\n",
              bench::Median(host) / std::max(bench::Median(floor), 1e-3),
              bench::Median(host) <= 5000 ? "met" : "NOT met");
}

std::unique_ptr<standin::StandinHost> StartHost(int version, const fs::path& folder) {
  standin::HostOptions options;
  options.version = version;
  options.language = standin::HostLanguage::German;
  options.registryFolder = folder / "registry";
  auto host = std::make_unique<standin::StandinHost>(options);
  host->Start();
  const fs::path db = folder / (version >= 12 ? "Bench.accdb" : "Bench.mdb");
  fs::remove(db);
  host->App()->NewCurrentDatabase(db.string());
  host->App()->CurrentDb()->Execute("CREATE TABLE Kunden (Id LONG)");
  host->App()->SelectObject(host::acTable, "Kunden");
  return host;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  char pattern[] = "/tmp/bench-addin-XXXXXX";
  const fs::path folder = mkdtemp(pattern);
  setenv("TAVRO_REGISTRY_DIR", (folder / "registry").c_str(), 1);
  setenv("APPDATA", (folder / "appdata").c_str(), 1);
  {
    com::Module module(TAVRO_MODULE);
    if (module.RegisterServer() != com::S_OK) {
      std::fprintf(stderr, "bench_addin: the add-in module could not be registered\n");
      return 1;
    }
  }
  std::size_t checksum = 0;
  {
    auto host = StartHost(11, folder);
    std::size_t controls = 0;
    for (int i = 1; i <= host->Bars().Count(); ++i) {
      host->Bars().Item(i)->FindControl({});  // touch every bar once
    }
    // The add-in must be the one answering: its open-folder button gets its tooltip anew.
    host::office::FindControlOptions openFolder;
    openFolder.tag = "TAVRO_OpenFolder";
    const auto probe = host->Bars().Item("Database")->FindControl(openFolder);
    if (!probe) {
      std::fprintf(stderr, "bench_addin: the add-in's toolbar is missing\n");
      return 1;
    }
    probe->SetTooltipText("-");
    host->Bars().FireUpdate();
    if (probe->TooltipText() == "-") {
      std::fprintf(stderr, "bench_addin: the add-in does not answer the update event\n");
      return 1;
    }
    const auto update =
        bench::MicrosecondsPerCall(kRuns, kEvents, [&] { host->Bars().FireUpdate(); });
    // Every control the add-in made carries its CommandId; count them on the toolbar, the
    // menu and the context menus.
    for (int i = 1; i <= host->Bars().Count(); ++i) {
      const auto bar = host->Bars().Item(i);
      std::function<void(host::office::CommandBarControls&)> count =
          [&](host::office::CommandBarControls& list) {
            for (int k = 1; k <= list.Count(); ++k) {
              const auto control = list.Item(k);
              if (!control->BuiltIn()) ++controls;
              if (auto* popup = dynamic_cast<host::office::CommandBarPopup*>(control.get())) {
                count(*popup->Controls());
              }
            }
          };
      count(*bar->Controls());
    }
    char title[128];
    std::snprintf(title, sizeof title, "update event, version 11, %zu controls of the add-in",
                  controls);
    Report(title, update, Floor(controls, checksum));
    host->Close();
  }
  {
    auto host = StartHost(14, folder);
    const auto ribbon = bench::MicrosecondsPerCall(kRuns, kEvents, [&] {
      host->Ribbon().InvalidateAll();
      checksum += host->Ribbon().View().tabs.size();
    });
    Report("ribbon invalidation, version 14, every callback asked again", ribbon,
           Floor(40, checksum));
    host->Close();
  }
  std::printf("  (checksum %zu)\n", checksum);
  fs::remove_all(folder);
  return 0;
}
