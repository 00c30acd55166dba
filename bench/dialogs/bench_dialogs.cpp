// bench_dialogs [objects per kind] [runs]: a database of forms, modules and queries (1,000 of
// each by default) and a few tables. Measures, as CPU time over several runs (min, median,
// max):
//   open export   the export dialog shown with all lists filled
//   open import   the import dialog shown with the lists of the project folder
//   export run    every object exported through the dialog (OK pressed)
// beside the floor of each: the same host reads (names, dates, descriptions), the same folder
// scan (names and file times), and the same ExportObject calls in a plain loop.
#include <QApplication>
#include <QPushButton>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "dialogs/uDlgImExport.h"
#include "engine/uObjectIO.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "platform/text/TextFile.h"
#include "platform/ui/ScriptedUi.h"
#include "standins/access/app/Application.h"

namespace fs = std::filesystem;

namespace {

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// CPU seconds (min, median, max) and the median wall-clock seconds of several runs.
struct Stats {
  double min, median, max, wall;
};

Stats Measure(int runs, const std::function<void()>& work) {
  std::vector<double> times;
  std::vector<double> walls;
  for (int i = 0; i < runs; ++i) {
    const double start = CpuSeconds();
    const double wallStart = WallSeconds();
    work();
    times.push_back(CpuSeconds() - start);
    walls.push_back(WallSeconds() - wallStart);
  }
  std::sort(times.begin(), times.end());
  std::sort(walls.begin(), walls.end());
  return {times.front(), times[times.size() / 2], times.back(), walls[walls.size() / 2]};
}

void Report(const char* what, const Stats& s, const Stats& floor, int objects) {
  std::printf(
      "%-12s cpu %7.3f %7.3f %7.3f s (wall %7.3f)  floor cpu %7.3f %7.3f %7.3f s "
      "(wall %7.3f)  ratio %5.2f  %.3f ms/object\n",
      what, s.min, s.median, s.max, s.wall, floor.min, floor.median, floor.max, floor.wall,
      s.median / std::max(floor.median, 1e-9), 1000.0 * s.median / objects);
}

const std::string kFormText =
    "Version =20\nVersionRequired =20\nBegin Form\n    Width =5669\n    Begin\n"
    "        Begin Section\n            Height =2268\n            Name =\"Detail\"\n"
    "        End\n    End\nEnd\n";

// Opens the dialog, lets it fill its lists, and closes it.
void OpenDialog(int mode) {
  tavro::TDlgImExport dialog(mode, false);
  dialog.show();
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  dialog.reject();
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  const int perKind = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path folder = fs::temp_directory_path() / ("bench_dialogs_" + std::to_string(getpid()));
  fs::create_directories(folder / "project");
  setenv("APPDATA", (folder / "appdata").c_str(), 1);

  tavro::TGlobalsScope globals;
  globals->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  tavro::TSettingsManager& settings = *globals->SettingsManager;
  settings.Language = 2000;
  globals->LogWriter = std::make_unique<tavro::TLogWriter>(folder / "bench.log");
  globals->LogWriter->Enabled = true;
  globals->Ui = std::make_shared<platform::ScriptedUi>(
      [](const std::string& problem) { std::cerr << "unexpected dialog: " << problem << "\n"; });
  auto app = standin::StandinApplication::Create({});
  globals->Application = app;
  globals->AccessVersion = 11;
  app->NewCurrentDatabase((folder / "bench.mdb").string());
  // The kinds the database holds: tables, queries, forms and modules.
  settings.SetValidObjects(0x0027);
  settings.ProjectFolder = (folder / "project").string() + "/";

  // The database: forms, modules and queries, and a few tables.
  std::vector<std::pair<int, std::string>> objects;
  const fs::path text = folder / "load.txt";
  const auto load = [&](host::AcObjectType type, const std::string& name, const std::string& t) {
    platform::WriteTextFile(text, t);
    app->LoadFromText(type, name, text.string());
    objects.emplace_back(static_cast<int>(type), name);
  };
  const double buildStart = CpuSeconds();
  for (int i = 0; i < 10; ++i) {
    const std::string name = "tbl" + std::to_string(i);
    app->CurrentDb()->Execute("CREATE TABLE " + name + " (ID LONG, Name TEXT (50))");
    objects.emplace_back(tavro::okTable, name);
  }
  for (int i = 0; i < perKind; ++i) {
    const std::string n = std::to_string(i);
    load(host::acForm, "frm" + n, kFormText);
    load(host::acModule, "bas" + n,
         "Attribute VB_Name = \"bas" + n + "\"\nOption Compare Database\n\nPublic Sub P" + n +
             "()\nEnd Sub\n");
    load(host::acQuery, "qry" + n,
         "Operation =1\nOption =0\ndbMemo \"SQL\" =\"SELECT * FROM tbl0;\"\nBegin\nEnd\n");
  }
  const int count = static_cast<int>(objects.size());
  std::printf("database of %d objects built in %.1f s CPU\n", count, CpuSeconds() - buildStart);

  // Opening for export: the dialog against the plain host reads of its lists.
  const Stats openExport = Measure(runs, [] { OpenDialog(tavro::imExport); });
  const Stats floorExport = Measure(runs, [&] {
    // The plainest reads of the same facts: every item's name and dates from the host's lists,
    // and the description of each from its container's documents.
    std::vector<std::tuple<std::string, double, double, std::string>> rows;
    rows.reserve(objects.size());
    const auto db = app->CurrentDb();
    const std::pair<std::shared_ptr<host::AllObjects>, const char*> lists[] = {
        {app->CurrentData()->AllTables(), "Tables"},
        {app->CurrentData()->AllQueries(), "Tables"},
        {app->CurrentProject()->AllForms(), "Forms"},
        {app->CurrentProject()->AllModules(), "Modules"}};
    for (const auto& [list, container] : lists) {
      const auto documents = db->Containers()->Item(container)->Documents();
      for (int i = 0; i < list->Count(); ++i) {
        const auto item = list->Item(i);
        const auto document = documents->Find(item->Name());
        const auto description = document ? document->Properties()->Find("Description") : nullptr;
        rows.emplace_back(item->Name(), item->DateCreated().days, item->DateModified().days,
                          description ? description->Value().toStringOr("") : std::string());
      }
    }
  });
  Report("open export", openExport, floorExport, count);

  // The export run through the dialog (every row selected by the preset), and the plain loop.
  settings.SelectObjects = 1;
  int failed = 0;
  const Stats run = Measure(runs, [&] {
    tavro::TDlgImExport dialog(tavro::imExport, false);
    dialog.show();
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    dialog.findChild<QPushButton*>("btnOK")->click();
    failed = dialog.FailedObjectCount();
  });
  const Stats floorRun = Measure(runs, [&] {
    for (const auto& [kind, name] : objects) tavro::ExportObject(kind, name);
  });
  settings.SelectObjects = 0;
  Report("export run", run, floorRun, count);
  // The run's own cost: the whole run less the opening and less the engine's work.
  std::printf(
      "the dialog's own cost in an export run: %.3f ms/object CPU, %.3f ms/object wall; "
      "whole run with opening %.3f ms/object CPU, %.3f wall; %d failed\n",
      1000.0 * (run.median - openExport.median - floorRun.median) / count,
      1000.0 * (run.wall - openExport.wall - floorRun.wall) / count, 1000.0 * run.median / count,
      1000.0 * run.wall / count, failed);

  // Opening for import: the dialog against a plain scan of the project folder.
  const Stats openImport = Measure(runs, [] { OpenDialog(tavro::imImport); });
  const Stats floorImport = Measure(runs, [&] {
    std::vector<std::pair<std::string, fs::file_time_type>> files;
    for (const auto& entry : fs::directory_iterator(folder / "project")) {
      const std::string name = entry.path().filename().string();
      if (tavro::MatchesFilePattern(name, "?_*.def")) {
        files.emplace_back(tavro::ObjectNameFromFile(name, 0), entry.last_write_time());
      }
    }
  });
  Report("open import", openImport, floorImport, count);

  app->CloseCurrentDatabase();
  fs::remove_all(folder);
  return 0;
}
