// bench_objectio [objects...]: the engine's own cost of exporting design objects as the database
// grows. For each count (default 3000 and 6000) a database with that many forms, each with a
// description, is exported form by form with UseObjectDate on; the host's save-as-text of the
// same forms is timed alone, and the difference per object is the engine's cost (paths, the
// external-file property, the description, the file date, the log line). Times are CPU time.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/Dao.h"
#include "engine/uObjectIO.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "standins/access/app/Application.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFormText =
    "Version =20\r\nVersionRequired =20\r\nBegin Form\r\n    Width =5669\r\n"
    "    Caption =\"Customers\"\r\n    Begin\r\n        Begin Section\r\n"
    "            Height =2268\r\n            Name =\"Detail\"\r\n        End\r\n    End\r\n"
    "End\r\n";

// The process's CPU time (user and system) in seconds: wall time on a shared machine says more
// about the neighbours than about the work.
double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void Measure(const fs::path& folder, int objects) {
  fs::remove_all(folder);
  fs::create_directories(folder / "appdata");
  fs::create_directories(folder / "project");
  setenv("APPDATA", (folder / "appdata").c_str(), 1);
  tavro::TGlobalsScope globals;
  globals->AccessVersion = 12;
  standin::ApplicationOptions options;
  options.version = 12;
  auto app = standin::StandinApplication::Create(options);
  globals->Application = app;
  globals->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  globals->SettingsManager->Language = 2000;
  globals->SettingsManager->ProjectFolder = (folder / "project").string() + "/";
  globals->SettingsManager->UseObjectDate = true;
  globals->LogWriter = std::make_unique<tavro::TLogWriter>(folder / "bench.log");
  globals->LogWriter->Enabled = true;
  app->NewCurrentDatabase((folder / "db.accdb").string());

  const fs::path text = folder / "form.txt";
  std::ofstream(text, std::ios::binary) << kFormText;
  std::vector<std::string> names;
  for (int i = 0; i < objects; ++i) {
    names.push_back("frm" + std::to_string(100000 + i));
    app->LoadFromText(host::acForm, names.back(), text.string());
  }
  const auto forms = app->CurrentDb()->Containers()->Item("Forms")->Documents();
  for (int i = 0; i < objects; i += objects / 100) {
    tavro::SetObjectProperty(*forms->Item(names[static_cast<std::size_t>(i)]), "Description",
                             com::Variant(std::string("A form")), 10);
  }

  // Every 20th form is measured, so the database keeps its size.
  const int step = 20;
  double start = CpuSeconds();
  int measured = 0;
  for (int i = 0; i < objects; i += step, ++measured) {
    app->SaveAsText(host::acForm, names[static_cast<std::size_t>(i)],
                    (folder / "host.txt").string());
  }
  const double host = (CpuSeconds() - start) / measured;
  start = CpuSeconds();
  for (int i = 0; i < objects; i += step) {
    if (!tavro::ExportObject(tavro::okForm, names[static_cast<std::size_t>(i)])) {
      throw std::runtime_error("export of " + names[static_cast<std::size_t>(i)] + " failed");
    }
  }
  const double total = (CpuSeconds() - start) / measured;
  std::printf("%6d forms: export %.3f ms per form, host's save-as-text %.3f ms, engine %.3f ms\n",
              objects, total * 1e3, host * 1e3, (total - host) * 1e3);
  app->CloseCurrentDatabase();
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) counts.push_back(std::stoi(argv[i]));
    if (counts.empty()) counts = {3000, 6000};
    const fs::path folder = fs::temp_directory_path() / "bench_objectio";
    for (const int count : counts) Measure(folder, count);
    fs::remove_all(folder);
    std::printf("aim: the engine's cost per object under 0.3 ms at 6,000 objects\n");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_objectio: " << e.what() << std::endl;
    return 1;
  }
}
