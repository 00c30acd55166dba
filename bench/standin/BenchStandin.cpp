// Fills a table of 100,000 rows of mixed types and reads it back through a record set, then
// does the same with plain SQLite, and prints both times and their ratio.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "addin/host/Dao.h"
#include "standins/access/data/DatabaseFile.h"

namespace {

constexpr int kRows = 100000;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

std::string NameOf(int i) {
  return "Customer " + std::to_string(i);
}

double ThroughStandin(const std::filesystem::path& path, double& checksum) {
  using namespace host::dao;
  const auto start = Clock::now();
  auto file = standin::DatabaseFile::Create(path, standin::FileFormat::Access2007);
  auto db = file->Dao();
  auto t = db->CreateTableDef("Data");
  auto id = t->CreateField("ID", dbLong);
  id->SetAttributes(dbAutoIncrField);
  t->Fields()->Append(id);
  t->Fields()->Append(t->CreateField("Name", dbText, 50));
  t->Fields()->Append(t->CreateField("Amount", dbDouble));
  t->Fields()->Append(t->CreateField("Price", dbCurrency));
  t->Fields()->Append(t->CreateField("Born", dbDate));
  t->Fields()->Append(t->CreateField("Active", dbBoolean));
  db->TableDefs()->Append(t);

  auto rs = db->OpenRecordset("Data", dbOpenDynaset, dbDenyWrite);
  auto fields = rs->Fields();
  auto name = fields->Item("Name"), amount = fields->Item("Amount"), price = fields->Item("Price"),
       born = fields->Item("Born"), active = fields->Item("Active");
  for (int i = 0; i < kRows; ++i) {
    rs->AddNew();
    name->SetValue(com::Variant(NameOf(i)));
    amount->SetValue(com::Variant(i * 0.5));
    price->SetValue(com::Variant(com::Currency{i * 100LL}));
    born->SetValue(com::Variant(com::DateTime{40000.0 + i % 1000}));
    active->SetValue(com::Variant(i % 2 == 0));
    rs->Update();
  }
  rs->Close();

  auto read = db->OpenRecordset("Data", dbOpenSnapshot);
  auto rf = read->Fields();
  auto rid = rf->Item("ID"), rname = rf->Item("Name"), ramount = rf->Item("Amount"),
       rprice = rf->Item("Price"), rborn = rf->Item("Born"), ractive = rf->Item("Active");
  for (; !read->Eof(); read->MoveNext()) {
    checksum += rid->Value().toDouble() + ramount->Value().toDouble() +
                rprice->Value().toCurrency().ToDouble() + rborn->Value().toDate().days +
                (ractive->Value().toBool() ? 1 : 0) +
                static_cast<double>(rname->Value().toString().size());
  }
  read->Close();
  file->Close();
  return Seconds(start);
}

double ThroughSqlite(const std::filesystem::path& path, double& checksum) {
  const auto start = Clock::now();
  sqlite3* db = nullptr;
  sqlite3_open(path.c_str(), &db);
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; CREATE TABLE Data (ID INTEGER "
               "PRIMARY KEY AUTOINCREMENT, Name TEXT, Amount REAL, Price REAL, Born REAL, Active "
               "INTEGER); BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO Data (Name, Amount, Price, Born, Active) VALUES (?, ?, ?, ?, ?)",
                     -1, &insert, nullptr);
  for (int i = 0; i < kRows; ++i) {
    const std::string name = NameOf(i);
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_double(insert, 2, i * 0.5);
    sqlite3_bind_double(insert, 3, i * 0.01);
    sqlite3_bind_double(insert, 4, 40000.0 + i % 1000);
    sqlite3_bind_int(insert, 5, i % 2 == 0 ? -1 : 0);
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT ID, Name, Amount, Price, Born, Active FROM Data", -1, &select,
                     nullptr);
  while (sqlite3_step(select) == SQLITE_ROW) {
    checksum +=
        sqlite3_column_double(select, 0) + sqlite3_column_double(select, 2) +
        sqlite3_column_double(select, 3) + sqlite3_column_double(select, 4) +
        (sqlite3_column_int(select, 5) != 0 ? 1 : 0) +
        static_cast<double>(
            std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1))).size());
  }
  sqlite3_finalize(select);
  sqlite3_close(db);
  return Seconds(start);
}

}  // namespace

int main() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_standin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  double standinSum = 0, sqliteSum = 0;
  int rc = 0;
  try {
    const double standin = ThroughStandin(dir / "standin.accdb", standinSum);
    const double plain = ThroughSqlite(dir / "plain.sqlite", sqliteSum);
    std::printf("rows: %d\nstand-in: %.3f s\nplain SQLite: %.3f s\nratio: %.2f\n", kRows, standin,
                plain, standin / plain);
    if (standinSum != sqliteSum) {
      std::printf("checksums differ: %.2f vs %.2f\n", standinSum, sqliteSum);
      rc = 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    rc = 1;
  }
  std::filesystem::remove_all(dir);
  return rc;
}
