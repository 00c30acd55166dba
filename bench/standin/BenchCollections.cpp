// bench_collections [objects] [runs]: walks the DAO collections the add-in walks, by position,
// on a database of `objects` queries and forms (every tenth form with a description) and one
// table per 50 objects with 20 fields: the queries with their dates, the form documents with
// dates and descriptions, the tables with their fields' names, types and sizes. The floor is
// the same facts read the plainest way: one SELECT per list over the stand-in's catalog with
// plain SQLite. Prints CPU time per walk over several runs (min, median, max) and the ratio of
// the medians.
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "bench/CpuTiming.h"
#include "standins/access/data/DatabaseFile.h"

namespace {

using namespace host::dao;
namespace fs = std::filesystem;

struct Row {
  std::string name;
  double date = 0;
  std::string detail;
};

void Build(standin::DatabaseFile& file, int objects) {
  auto db = file.Dao();
  standin::DatabaseFile::Transaction tx(file);
  for (int i = 0; i < objects; ++i) {
    const std::string n = std::to_string(i);
    db->CreateQueryDef("qry" + n, "SELECT 1");
    file.AddObject("frm" + n, standin::msys::kForm);
    if (i % 10 == 0) {
      file.SetProperty("Forms", "frm" + n, {"Description", dbText, com::Variant("Form " + n)});
    }
    if (i % 50 == 0) {
      std::string columns;
      for (int f = 0; f < 20; ++f) columns += (f ? ", F" : "F") + std::to_string(f) + " LONG";
      db->Execute("CREATE TABLE tbl" + n + " (" + columns + ")");
    }
  }
  tx.Commit();
}

// The walk through the host's collections.
std::size_t ThroughCollections(Database& db) {
  std::vector<Row> rows;
  auto queries = db.QueryDefs();
  for (int i = 0; i < queries->Count(); ++i) {
    const auto q = queries->Item(i);
    rows.push_back({q->Name(), q->LastUpdated().days, {}});
  }
  auto forms = db.Containers()->Item("Forms")->Documents();
  for (int i = 0; i < forms->Count(); ++i) {
    const auto form = forms->Item(i);
    const auto description = form->Properties()->Find("Description");
    rows.push_back({form->Name(), form->LastUpdated().days,
                    description ? description->Value().toString() : std::string()});
  }
  auto tables = db.TableDefs();
  for (int i = 0; i < tables->Count(); ++i) {
    const auto table = tables->Item(i);
    if (table->Name().rfind("MSys", 0) == 0) continue;  // as the add-in leaves them out
    const auto fields = table->Fields();
    for (int f = 0; f < fields->Count(); ++f) {
      const auto field = fields->Item(f);
      rows.push_back({table->Name() + "." + field->Name(), static_cast<double>(field->Type()),
                      std::to_string(field->Size())});
    }
  }
  return rows.size();
}

// The same facts with plain SQLite, one statement per list.
std::size_t ThroughSqlite(sqlite3* db) {
  std::vector<Row> rows;
  const auto read = [&](const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
      throw std::runtime_error(sqlite3_errmsg(db));
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
      const auto text = [&](int column) {
        const auto* p = sqlite3_column_text(st, column);
        return p ? std::string(reinterpret_cast<const char*>(p)) : std::string();
      };
      rows.push_back({text(0), sqlite3_column_double(st, 1), text(2)});
    }
    sqlite3_finalize(st);
  };
  read("SELECT name, dateupdate, '' FROM \"~catalog_objects\" WHERE type = 5 ORDER BY name");
  read(
      "SELECT o.name, o.dateupdate, p.value FROM \"~catalog_objects\" o LEFT JOIN "
      "\"~catalog_properties\" p ON p.kind = 'Forms' AND p.owner = o.name AND p.name = "
      "'Description' WHERE o.type = -32768 ORDER BY o.name");
  read(
      "SELECT f.tbl || '.' || f.name, f.type, f.size FROM \"~catalog_objects\" o JOIN "
      "\"~catalog_fields\" f ON f.tbl = o.name WHERE o.type = 1 AND o.flags = 0 ORDER BY "
      "o.name, f.pos");
  return rows.size();
}

void Report(const char* what, const std::vector<double>& us) {
  std::printf("  %-12s min %9.2f ms  median %9.2f ms  max %9.2f ms per walk\n", what,
              us.front() / 1000, bench::Median(us) / 1000, us.back() / 1000);
}

}  // namespace

int main(int argc, char** argv) {
  const int objects = argc > 1 ? std::atoi(argv[1]) : 3000;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  const fs::path dir =
      fs::temp_directory_path() / ("bench_collections_" + std::to_string(getpid()));
  fs::create_directories(dir);
  int rc = 0;
  try {
    const fs::path path = dir / "db.accdb";
    auto file = standin::DatabaseFile::Create(path, standin::FileFormat::Access2007);
    Build(*file, objects);
    auto db = file->Dao();
    std::size_t standinRows = 0;
    const auto host =
        bench::MicrosecondsPerCall(runs, 1, [&] { standinRows = ThroughCollections(*db); });
    sqlite3* plain = nullptr;
    sqlite3_open_v2(path.c_str(), &plain, SQLITE_OPEN_READONLY, nullptr);
    std::size_t plainRows = 0;
    const auto floor =
        bench::MicrosecondsPerCall(runs, 1, [&] { plainRows = ThroughSqlite(plain); });
    sqlite3_close(plain);
    file->Close();
    std::printf(
        "walking the collections: %d queries, %d forms, %d tables of 20 fields; %d runs "
        "(CPU time)\n",
        objects, objects, (objects + 49) / 50, runs);
    Report("collections", host);
    Report("floor", floor);
    std::printf("  ratio (median) %.2f\n", bench::Median(host) / bench::Median(floor));
    if (standinRows != plainRows) {
      std::printf("the walks read different numbers of rows: %zu and %zu\n", standinRows,
                  plainRows);
      rc = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_collections failed: %s\n", e.what());
    rc = 1;
  }
  fs::remove_all(dir);
  return rc;
}
