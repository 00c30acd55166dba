// bench_engine [rows] [runs] [folder]: exports a table of `rows` records (default 100,000) of
// mixed types, with its records inside the definition (the default setting) and in a data file,
// imports each into a new database, and does the same work the plainest way (the floor).
// Every phase runs `runs` times (default 3) in a child process of its own; printed are the CPU
// times (user and system), the ratio engine/floor per run (min, median, max) and the peak
// memory of each phase.
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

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
  // Each phase runs in a child process of its own, so these files are the only hand-off between
  // phases: Fill writes source(), the engine's export writes definition() (and data() when records
  // go to a separate file), Import reads them into target(), and the floor writes floorData() and
  // floorDb().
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
  // `create` picks NewCurrentDatabase over OpenCurrentDatabase, and `separate` sets SeparateData,
  // so callers pass !inDefinition to keep the records inside the definition. APPDATA is pointed
  // into the folder before the settings manager is built, and the data of every table ("*") is set
  // to be exported.
  Session(const Paths& paths, const fs::path& database, bool create, bool separate = true) {
    setenv("APPDATA", (paths.folder / "appdata").c_str(), 1);
    fs::create_directories(paths.folder / "addin");
    globals_->ModuleFile = paths.folder / "addin" / "tavro_svn.so";
    globals_->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
    globals_->SettingsManager->Language = 2000;
    globals_->SettingsManager->ExportData = true;
    globals_->SettingsManager->SeparateData = separate;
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
  // The database is closed while the application is still held, and only then is the global
  // reference dropped.
  ~Session() {
    app_->CloseCurrentDatabase();
    globals_->Application.reset();
  }
  std::shared_ptr<dao::Database> Db() { return app_->CurrentDb(); }

 private:
  // Declared before app_, so it is built before the constructor body writes into it and destroyed
  // after app_.
  tavro::TGlobalsScope globals_;
  std::shared_ptr<standin::StandinApplication> app_;
};

// The ID field is auto-increment and never set. Optional is set only when i % 3 == 0, so two
// thirds of its values stay null. For i = 7: Amount 8.85, Quantity 7, Ordered 2007-08-08 07:07:07,
// Paid false, Optional null.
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
    // Title carries CR LF, an ampersand and angle brackets, and Notes carries quotes and a tab, so
    // both the line-break escapes and XML escaping get work.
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

void Export(const Paths& paths, bool inDefinition) {
  Session session(paths, paths.source(), false, !inDefinition);
  // A false result becomes an exception, which RunPhase turns into a nonzero exit of the child and
  // then a failure in main.
  if (!tavro::ExportTable(kTable, paths.definition())) throw std::runtime_error("export failed");
}

void Import(const Paths& paths, bool inDefinition) {
  // Removed first so the session can create the target database anew on every run.
  fs::remove(paths.target());
  Session session(paths, paths.target(), true, !inDefinition);
  if (!tavro::ImportTable(paths.definition())) throw std::runtime_error("import failed");
}

// ---- The floor: the same work done the plainest way ---------------------------------------
//
// Plain SQLite with the stand-in's settings (no memory statistics, no connection mutex, a
// write-ahead log with synchronous=NORMAL, one transaction), the same value conversions as the
// engine (dates as text and back, Booleans as True/False, numbers in their shortest form, the
// line-break escapes and XML escaping), a row-by-row writer and Qt's streaming reader.

struct Db {
  sqlite3* handle = nullptr;
  explicit Db(const fs::path& file) {
    // This only takes effect before SQLite initializes, and its result is not checked.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (sqlite3_open_v2(file.c_str(), &handle,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
      throw std::runtime_error("sqlite open");
    }
    // journal_mode returns a row; with no callback given, sqlite3_exec discards it.
    Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL");
  }
  ~Db() { sqlite3_close(handle); }
  // Runs one or more statements with no result callback; any error is thrown with SQLite's
  // message.
  void Exec(const char* sql) {
    if (sqlite3_exec(handle, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(handle));
    }
  }
};

struct Statement {
  sqlite3_stmt* handle = nullptr;
  // On a prepare error it throws with the connection's message; the statement is finalized when
  // this object is destroyed.
  Statement(Db& db, const char* sql) {
    if (sqlite3_prepare_v2(db.handle, sql, -1, &handle, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db.handle));
    }
  }
  ~Statement() { sqlite3_finalize(handle); }
};

// The bench table's columns and how their values are turned into text and back.
enum class Kind { Integer, Boolean, Real, Date, Text };
// The order must match the columns of SELECT * over the table Fill created and the insert's eight
// placeholders: entry c is column c (0-based) of the select and parameter c + 1 of the insert.
constexpr std::pair<const char*, Kind> kColumns[] = {
    {"ID", Kind::Integer},   {"Title", Kind::Text},       {"Notes", Kind::Text},
    {"Amount", Kind::Real},  {"Quantity", Kind::Integer}, {"Ordered", Kind::Date},
    {"Paid", Kind::Boolean}, {"Optional", Kind::Integer},
};

// Turns column c of the current row into export text. For example, Paid 1 gives "True" and Amount
// 8.85 gives "8.85". Dates and text go through the engine's own ValueText and EscapeLineBreaks, so
// the floor pays for the same conversions.
std::string ColumnText(sqlite3_stmt* row, int c, Kind kind) {
  switch (kind) {
    case Kind::Integer:
      return std::to_string(sqlite3_column_int64(row, c));
    case Kind::Boolean:
      return sqlite3_column_int(row, c) != 0 ? "True" : "False";
    case Kind::Real: {
      char text[32];
      // std::to_chars with no format gives the shortest text that reads back as the same double;
      // 32 characters hold any double.
      const auto end = std::to_chars(text, text + sizeof text, sqlite3_column_double(row, c)).ptr;
      return std::string(text, end);
    }
    case Kind::Date:
      return tavro::ValueText(com::Variant(com::DateTime{sqlite3_column_double(row, c)}));
    case Kind::Text:
      return tavro::EscapeLineBreaks(reinterpret_cast<const char*>(sqlite3_column_text(row, c)));
  }
  // Reached only if `kind` holds a value outside the enumerators.
  return {};
}

// The inverse of ColumnText, binding parameter c (1-based). std::stoll throws on non-numeric text,
// which fails the phase.
void BindText(sqlite3_stmt* insert, int c, Kind kind, const std::string& text) {
  switch (kind) {
    case Kind::Integer:
      sqlite3_bind_int64(insert, c, std::stoll(text));
      return;
    case Kind::Boolean:
      sqlite3_bind_int(insert, c, text == "True" ? 1 : 0);
      return;
    case Kind::Real:
      sqlite3_bind_double(insert, c, std::strtod(text.c_str(), nullptr));
      return;
    case Kind::Date:
      // Parsed by the engine's FieldValueFromText and bound as the day count, the same real number
      // ColumnText reads back.
      sqlite3_bind_double(insert, c, tavro::FieldValueFromText(dao::dbDate, text).toDate().days);
      return;
    case Kind::Text: {
      const std::string value = tavro::UnescapeLineBreaks(text);
      // SQLITE_TRANSIENT makes SQLite copy the text, because `value` is destroyed on return.
      sqlite3_bind_text(insert, c, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
      return;
    }
  }
}

// The floor of the export: the rows read with plain SQLite and written one by one.
void FloorExport(const Paths& paths, bool inDefinition) {
  Db db(paths.source());
  Statement select(db, "SELECT * FROM \"Bench\"");
  std::ofstream out(paths.floorData(), std::ios::binary | std::ios::trunc);
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n";
  // The root is TableDef when the records sit inside the definition and TableData otherwise.
  // Inside it, Rows holds Row_1, Row_2, and so on, numbered from 1.
  text += inDefinition ? "<TableDef name=\"Bench\" foreign=\"False\">\r\n  <Rows>\r\n"
                       : "<TableData>\r\n  <Rows>\r\n";
  const std::string indent = inDefinition ? "    " : "    ";
  int count = 0;
  while (sqlite3_step(select.handle) == SQLITE_ROW) {
    text += indent + "<Row_" + std::to_string(++count) + ">\r\n";
    for (int c = 0; c < static_cast<int>(std::size(kColumns)); ++c) {
      const auto [name, kind] = kColumns[c];
      text += indent + "  <";
      text += name;
      text += " name=\"";
      text += name;
      text += '"';
      // A null column gets only its name attribute. FloorImport binds null when the value
      // attribute is absent, so Optional's nulls survive the round trip.
      if (sqlite3_column_type(select.handle, c) != SQLITE_NULL) {
        text += " value=\"";
        tavro::TXmlStreamWriter::AppendEscapedAttribute(text, ColumnText(select.handle, c, kind));
        text += '"';
      }
      text += " />\r\n";
    }
    text += indent + "</Row_" + std::to_string(count) + ">\r\n";
    // Once the buffer passes 65,536 bytes it is written out and cleared, so memory stays bounded;
    // the last partial chunk goes out with the closing tags.
    if (text.size() > (1 << 16)) {
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
      text.clear();
    }
  }
  text += inDefinition ? "  </Rows>\r\n</TableDef>\r\n" : "  </Rows>\r\n</TableData>\r\n";
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // flush() yields the stream, so a failbit set by any earlier write also throws here.
  if (!out.flush()) throw std::runtime_error("floor export: write failed");
}

// The floor of the import: the engine's file read with Qt's streaming reader, the rows
// inserted with plain SQLite.
void FloorImport(const Paths& paths, bool inDefinition) {
  // Removed first so the CREATE TABLE below never meets an existing table.
  fs::remove(paths.floorDb());
  Db db(paths.floorDb());
  db.Exec(
      "CREATE TABLE \"Bench\" (ID INTEGER PRIMARY KEY, Title TEXT, Notes TEXT, Amount REAL, "
      "Quantity INTEGER, Ordered REAL, Paid INTEGER, Optional INTEGER)");
  // A single transaction holds every insert. It is committed only after the whole file parsed
  // without error; any earlier exception leaves it uncommitted.
  db.Exec("BEGIN");
  Statement insert(db, "INSERT INTO \"Bench\" VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
  // This reads the engine's output, not floorData, so the floor import parses the same bytes as
  // the engine's import.
  QFile file(QString::fromStdString((inDefinition ? paths.definition() : paths.data()).string()));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("floor import: open failed");
  QXmlStreamReader reader(&file);
  // depth counts open elements: 1 is the root, 2 its children (only Rows is kept), 3 a Row_n, and
  // 4 one field. Fields at depth 4 are numbered 1 to 8 in document order, so they must come in
  // kColumns order.
  int depth = 0;
  int column = 0;
  bool inRows = false;
  while (!reader.atEnd()) {
    const auto token = reader.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      if (depth == 2) {
        inRows = reader.name() == u"Rows";
        // Any other child of the root is skipped whole. skipCurrentElement consumes its end tag,
        // so depth is lowered here instead of in the EndElement branch.
        if (!inRows) reader.skipCurrentElement(), --depth;
      } else if (depth == 3) {
        column = 0;
      } else if (depth == 4 && inRows) {
        ++column;
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.hasAttribute(QStringLiteral("value"))) {
          const std::string text =
              attributes.value(QStringLiteral("value")).toString().toStdString();
          // column is the 1-based parameter number; its kind sits at kColumns[column - 1].
          BindText(insert.handle, column, kColumns[column - 1].second, text);
        } else {
          sqlite3_bind_null(insert.handle, column);
        }
      }
    } else if (token == QXmlStreamReader::EndElement) {
      // At the end of a Row_n every parameter has been bound, to a value or to null. Bindings
      // survive sqlite3_reset, so binding each field on every row keeps one row's values from
      // leaking into the next.
      if (depth == 3 && inRows) {
        if (sqlite3_step(insert.handle) != SQLITE_DONE) {
          throw std::runtime_error(sqlite3_errmsg(db.handle));
        }
        sqlite3_reset(insert.handle);
      }
      --depth;
    }
  }
  // readNext stops at the first error with atEnd() true, so the error is checked only after the
  // loop.
  if (reader.hasError()) throw std::runtime_error(reader.errorString().toStdString());
  db.Exec("COMMIT");
}

struct PhaseResult {
  double cpuSeconds = 0;  // user and system time of the child
  // ru_maxrss of the child, which Linux reports in kilobytes.
  long peakKb = 0;
};

// Runs `work` in a child process; its CPU time and peak resident memory.
PhaseResult RunPhase(const char* name, const std::function<void()>& work) {
  // Flushed before fork so buffered output is not printed twice, once by the parent's copy and
  // once by the child's.
  std::cout.flush();
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    try {
      work();
      // _Exit ends the child without atexit handlers, static destructors or stdio flushing, so
      // state copied from the parent is not torn down there. Sessions inside `work` have already
      // closed their databases by this point.
      std::_Exit(0);
    } catch (const std::exception& e) {
      std::cerr << name << ": " << e.what() << std::endl;
      std::_Exit(1);
    }
  }
  int status = 0;
  rusage usage{};
  // wait4 reports this child's resource usage alone, so each phase's CPU time and peak memory are
  // its own.
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(std::string(name) + " failed");
  }
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_maxrss};
}

// Smallest, middle and largest of some numbers.
struct Spread {
  double min = 0, median = 0, max = 0;
};

// `values` is taken by copy and sorted. An even count averages the two middle values: {3, 1, 4, 2}
// gives a median of 2.5. main keeps runs at 1 or more, so the vector is never empty.
Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  const double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {values.front(), median, values.back()};
}

// Several runs of one phase of the engine and of its floor.
struct Comparison {
  std::vector<double> engine, floor, ratio;
  long enginePeakKb = 0, floorPeakKb = 0;

  // Pairs one engine run with its floor run. Each run's ratio is stored, so 3.0 s against 1.5 s
  // gives 2.0, and the peak memory is the largest over all runs.
  void Add(const PhaseResult& e, const PhaseResult& f) {
    engine.push_back(e.cpuSeconds);
    floor.push_back(f.cpuSeconds);
    ratio.push_back(e.cpuSeconds / f.cpuSeconds);
    enginePeakKb = std::max(enginePeakKb, e.peakKb);
    floorPeakKb = std::max(floorPeakKb, f.peakKb);
  }

  void Print(const char* name) const {
    // The ratio spread is taken over the per-run ratios, not from the ratio of the medians.
    const Spread e = SpreadOf(engine), f = SpreadOf(floor), r = SpreadOf(ratio);
    std::printf("%-22s %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %5.2f %5.2f %5.2f | %7.1f %7.1f\n",
                name, e.min, e.median, e.max, f.min, f.median, f.max, r.min, r.median, r.max,
                static_cast<double>(enginePeakKb) / 1024.0,
                static_cast<double>(floorPeakKb) / 1024.0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  try {
    // stoi throws on a non-number, and the catch at the end reports it.
    const int rows = argc > 1 ? std::stoi(argv[1]) : 100000;
    const int runs = argc > 2 ? std::max(1, std::stoi(argv[2])) : 3;
    Paths paths;
    paths.folder = argc > 3 ? fs::path(argv[3]) : fs::temp_directory_path() / "bench_engine";
    fs::remove_all(paths.folder);
    fs::create_directories(paths.folder);

    std::cout << "Filling " << rows << " records ..." << std::endl;
    // Fill runs in a child too, so later children, forked from a parent that never filled, do not
    // carry its memory.
    RunPhase("fill", [&] { Fill(paths, rows); });
    // An empty child's peak is the resident size every phase starts from, printed for comparison.
    const long base = RunPhase("base", [] {}).peakKb;
    std::printf("records: %d, runs: %d, program base: %.1f MB\n", rows, runs,
                static_cast<double>(base) / 1024.0);
    std::printf("%-22s %-20s | %-20s | %-17s | %s\n", "CPU seconds", "engine min/med/max",
                "floor min/med/max", "ratio min/med/max", "peak MB engine/floor");
    // Within each run the import comes after the export of the same setting, because both imports
    // read the files that export has just written.
    for (const bool inDefinition : {true, false}) {
      Comparison exports, imports;
      for (int run = 0; run < runs; ++run) {
        const PhaseResult e = RunPhase("export", [&] { Export(paths, inDefinition); });
        const PhaseResult f = RunPhase("floor export", [&] { FloorExport(paths, inDefinition); });
        exports.Add(e, f);
        const PhaseResult i = RunPhase("import", [&] { Import(paths, inDefinition); });
        const PhaseResult g = RunPhase("floor import", [&] { FloorImport(paths, inDefinition); });
        imports.Add(i, g);
      }
      // The file holding the records: the definition when they sit inside it, the data file
      // otherwise.
      const fs::path written = inDefinition ? paths.definition() : paths.data();
      std::printf("-- records %s (%.1f MB)\n",
                  inDefinition ? "inside the definition" : "in a data file",
                  static_cast<double>(fs::file_size(written)) / (1024.0 * 1024.0));
      exports.Print("export");
      imports.Print("import");
    }
    std::printf("aim: ratio 2 or less; import memory under 64 MiB at a million records\n");
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "bench_engine: " << e.what() << std::endl;
    return 1;
  }
}
