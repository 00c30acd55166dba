// bench_engine [rows] [folder]: exports a table of `rows` records (default 100,000) of mixed
// types with its records in a data file, imports it into a new database, and does the same
// work with plain SQLite and pugixml (the floor). Each phase runs in a child process, so the
// peak memory printed is that phase's own.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "addin/host/Dao.h"
#include "engine/uTableData.h"
#include "engine/uTableFormat.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "standins/access/app/Application.h"

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

constexpr const char* kTable = "Bench";

struct Paths {
  fs::path folder;
  fs::path source() const { return folder / "source.mdb"; }
  fs::path target() const { return folder / "target.mdb"; }
  fs::path definition() const { return folder / "Bench.xml"; }
  fs::path data() const { return folder / "Bench.dat"; }
  fs::path floorData() const { return folder / "floor.dat"; }
  fs::path floorDb() const { return folder / "floor.sqlite"; }
};

// The process-wide state of the add-in over the Access stand-in, with one database open.
class Session {
 public:
  Session(const Paths& paths, const fs::path& database, bool create) {
    setenv("APPDATA", (paths.folder / "appdata").c_str(), 1);
    fs::create_directories(paths.folder / "addin");
    globals_->ModuleFile = paths.folder / "addin" / "tavro_svn.so";
    globals_->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
    globals_->SettingsManager->Language = 2000;
    globals_->SettingsManager->ExportData = true;
    globals_->SettingsManager->SeparateData = true;
    globals_->SettingsManager->MaxRecords = 0;
    globals_->SettingsManager->SetDataTables("*");
    globals_->LogWriter = std::make_unique<tavro::TLogWriter>(paths.folder / "bench.log");
    globals_->LogWriter->Enabled = true;
    app_ = standin::StandinApplication::Create({});
    globals_->Application = app_;
    globals_->AccessVersion = 11;
    if (create) {
      app_->NewCurrentDatabase(database.string());
    } else {
      app_->OpenCurrentDatabase(database.string());
    }
  }
  ~Session() {
    app_->CloseCurrentDatabase();
    globals_->Application.reset();
  }
  std::shared_ptr<dao::Database> Db() { return app_->CurrentDb(); }

 private:
  tavro::TGlobalsScope globals_;
  std::shared_ptr<standin::StandinApplication> app_;
};

void Fill(const Paths& paths, int rows) {
  Session session(paths, paths.source(), true);
  const auto db = session.Db();
  const auto table = db->CreateTableDef(kTable);
  auto add = [&](const char* name, int type, int size = 0, int attributes = 0) {
    const auto field = table->CreateField(name, type, size);
    if (attributes) field->SetAttributes(attributes);
    table->Fields()->Append(field);
  };
  add("ID", dao::dbLong, 0, dao::dbAutoIncrField);
  add("Title", dao::dbText, 100);
  add("Notes", dao::dbMemo);
  add("Amount", dao::dbDouble);
  add("Quantity", dao::dbLong);
  add("Ordered", dao::dbDate);
  add("Paid", dao::dbBoolean);
  add("Optional", dao::dbLong);
  db->TableDefs()->Append(table);
  const auto records = db->OpenRecordset(kTable, dao::dbOpenDynaset);
  for (int i = 0; i < rows; ++i) {
    records->AddNew();
    records->SetValue("Title", "Item " + std::to_string(i) + "\r\nsecond line & <more>");
    records->SetValue("Notes",
                      "Memo of record " + std::to_string(i) +
                          "\nwith \"quotes\", tabs\tand a longer text to carry some weight");
    records->SetValue("Amount", i * 1.25 + 0.1);
    records->SetValue("Quantity", static_cast<std::int32_t>(i % 1000));
    records->SetValue("Ordered", com::DateTime::FromParts(2000 + i % 25, 1 + i % 12, 1 + i % 28,
                                                          i % 24, i % 60, i % 60));
    records->SetValue("Paid", i % 2 == 0);
    if (i % 3 == 0) records->SetValue("Optional", static_cast<std::int32_t>(i));
    records->Update();
  }
  records->Close();
}

void Export(const Paths& paths) {
  Session session(paths, paths.source(), false);
  if (!tavro::ExportTable(kTable, paths.definition())) throw std::runtime_error("export failed");
}

void Import(const Paths& paths) {
  Session session(paths, paths.target(), true);
  if (!tavro::ImportTable(paths.definition())) throw std::runtime_error("import failed");
}

struct Db {
  sqlite3* handle = nullptr;
  explicit Db(const fs::path& file) {
    if (sqlite3_open(file.c_str(), &handle) != SQLITE_OK) throw std::runtime_error("sqlite open");
  }
  ~Db() { sqlite3_close(handle); }
  void Exec(const char* sql) {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(handle));
    }
  }
};

// The floor of the export: the rows read with plain SQLite, the equivalent document built
// with pugixml and saved.
void FloorExport(const Paths& paths) {
  Db db(paths.source());
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db.handle, "SELECT * FROM \"Bench\"", -1, &statement, nullptr) !=
      SQLITE_OK) {
    throw std::runtime_error(sqlite3_errmsg(db.handle));
  }
  pugi::xml_document doc;
  auto declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "utf-8";
  declaration.append_attribute("standalone") = "yes";
  pugi::xml_node rows = doc.append_child("TableData").append_child("Rows");
  const int columns = sqlite3_column_count(statement);
  int count = 0;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    pugi::xml_node row = rows.append_child(("Row_" + std::to_string(++count)).c_str());
    for (int c = 0; c < columns; ++c) {
      const char* name = sqlite3_column_name(statement, c);
      pugi::xml_node field = row.append_child(name);
      field.append_attribute("name") = name;
      if (sqlite3_column_type(statement, c) == SQLITE_NULL) continue;
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
      field.append_attribute("value") = tavro::EscapeLineBreaks(text).c_str();
    }
  }
  sqlite3_finalize(statement);
  if (!doc.save_file(paths.floorData().c_str(), "  ")) throw std::runtime_error("floor save");
}

// The floor of the import: the data file read with pugixml, the rows inserted with plain SQLite.
void FloorImport(const Paths& paths) {
  pugi::xml_document doc;
  if (!doc.load_file(paths.data().c_str())) throw std::runtime_error("floor load");
  fs::remove(paths.floorDb());
  Db db(paths.floorDb());
  db.Exec(
      "CREATE TABLE \"Bench\" (ID INTEGER PRIMARY KEY, Title TEXT, Notes TEXT, Amount REAL, "
      "Quantity INTEGER, Ordered TEXT, Paid INTEGER, Optional INTEGER)");
  db.Exec("BEGIN");
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db.handle, "INSERT INTO \"Bench\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)", -1,
                     &statement, nullptr);
  for (pugi::xml_node row : doc.document_element().child("Rows").children()) {
    int c = 1;
    for (pugi::xml_node field : row.children()) {
      const pugi::xml_attribute value = field.attribute("value");
      if (value) {
        const std::string text = tavro::UnescapeLineBreaks(value.value());
        sqlite3_bind_text(statement, c, text.c_str(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
      } else {
        sqlite3_bind_null(statement, c);
      }
      ++c;
    }
    if (sqlite3_step(statement) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db.handle));
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  db.Exec("COMMIT");
}

struct PhaseResult {
  double seconds = 0;
  long peakKb = 0;
};

// Runs `work` in a child process; its time and the child's peak resident memory.
PhaseResult RunPhase(const char* name, const std::function<void()>& work) {
  std::cout.flush();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    try {
      work();
      std::_Exit(0);
    } catch (const std::exception& e) {
      std::cerr << name << ": " << e.what() << std::endl;
      std::_Exit(1);
    }
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(std::string(name) + " failed");
  }
  return {std::chrono::duration<double>(end - start).count(), usage.ru_maxrss};
}

// The peak memory of a child that only starts and ends: the program's own base.
long BaseKb() {
  return RunPhase("base", [] {}).peakKb;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
    Paths paths;
    paths.folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "bench_engine";
    fs::remove_all(paths.folder);
    fs::create_directories(paths.folder);

    std::cout << "Filling " << rows << " records ..." << std::endl;
    RunPhase("fill", [&] { Fill(paths, rows); });
    const long base = BaseKb();
    const PhaseResult exported = RunPhase("export", [&] { Export(paths); });
    const PhaseResult floorExport = RunPhase("floor export", [&] { FloorExport(paths); });
    const PhaseResult imported = RunPhase("import", [&] { Import(paths); });
    const PhaseResult floorImport = RunPhase("floor import", [&] { FloorImport(paths); });

    const double dataMb = static_cast<double>(fs::file_size(paths.data())) / (1024.0 * 1024.0);
    std::printf("records: %d, data file: %.1f MB (floor's: %.1f MB), program base: %.1f MB\n", rows,
                dataMb, static_cast<double>(fs::file_size(paths.floorData())) / (1024.0 * 1024.0),
                static_cast<double>(base) / 1024.0);
    std::printf("%-14s %10s %14s %14s %18s\n", "phase", "seconds", "records/s", "peak MB",
                "peak-base / text");
    auto line = [&](const char* name, const PhaseResult& r) {
      const double above = static_cast<double>(r.peakKb - base) / 1024.0;
      std::printf("%-14s %10.2f %14.0f %14.1f %18.2f\n", name, r.seconds, rows / r.seconds,
                  static_cast<double>(r.peakKb) / 1024.0, above / dataMb);
    };
    line("export", exported);
    line("floor export", floorExport);
    line("import", imported);
    line("floor import", floorImport);
    std::printf("time against the floor: export %.2fx, import %.2fx (aim: 2x or less)\n",
                exported.seconds / floorExport.seconds, imported.seconds / floorImport.seconds);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_engine: " << e.what() << std::endl;
    return 1;
  }
}
