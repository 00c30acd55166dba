// Fills a table of 100,000 rows of mixed types and reads it back through a record set, then
// does the same with plain SQLite; prints the CPU time ratio over several runs (min, median,
// max). Then looks objects up by name among 6,000 queries and 6,000 form documents.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "addin/host/Dao.h"
#include "standins/access/data/DatabaseFile.h"

namespace {

// Each pass of each of the kRuns runs writes and reads kRows rows; the lookup test builds kObjects
// queries and as many forms, then does kLookups pairs of lookups.
constexpr int kRows = 100000;
constexpr int kRuns = 5;
constexpr int kObjects = 6000;
constexpr int kLookups = 2000;

// CPU time of this process (SQLite works on the calling thread).
struct CpuClock {
  using time_point = double;
  // CLOCK_PROCESS_CPUTIME_ID counts the CPU time of all of the process's threads. time_point is a
  // double, so Clock::now() values subtract directly.
  static double now() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
  }
};
using Clock = CpuClock;

double Seconds(double since) {
  return Clock::now() - since;
}

// Both passes store the same names, so their name lengths add the same amounts to the checksums; i
// = 42 gives "Customer 42", 11 characters.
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
    // Born cycles through 1000 day values starting at 40000; Active is true for even i.
    born->SetValue(com::Variant(com::DateTime{40000.0 + i % 1000}));
    active->SetValue(com::Variant(i % 2 == 0));
    rs->Update();
  }
  rs->Close();

  auto read = db->OpenRecordset("Data", dbOpenSnapshot);
  auto rf = read->Fields();
  auto rid = rf->Item("ID"), rname = rf->Item("Name"), ramount = rf->Item("Amount"),
       rprice = rf->Item("Price"), rborn = rf->Item("Born"), ractive = rf->Item("Active");
  // Reads until Eof, adding each row's numbers, the date's day count, the name's length and 1 for
  // a true Active.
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

// The floor builds the same table with plain SQLite: WAL journal, synchronous=NORMAL, every insert
// in one transaction through one prepared statement, then one SELECT over all rows.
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
    // SQLITE_TRANSIENT makes SQLite copy the text, because name is destroyed at the end of each
    // iteration.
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

// Milliseconds per lookup by name of a query and of a form document among kObjects each.
double LookupMilliseconds(const std::filesystem::path& path) {
  auto file = standin::DatabaseFile::Create(path, standin::FileFormat::Access2007);
  auto db = file->Dao();
  {
    standin::DatabaseFile::Transaction tx(*file);
    for (int i = 0; i < kObjects; ++i) {
      db->CreateQueryDef("qry" + std::to_string(i), "SELECT 1");
      file->AddObject("frm" + std::to_string(i), standin::msys::kForm);
    }
    tx.Commit();
  }
  auto queries = db->QueryDefs();
  auto forms = db->Containers()->Item("Forms")->Documents();
  // The clock starts only after the objects are built and the collections fetched, so only the
  // Find calls are timed.
  const double start = Clock::now();
  for (int i = 0; i < kLookups; ++i) {
    // Stepping by 7919 modulo kObjects spreads the names over the whole range: i = 1 gives 1919, i
    // = 2 gives 3838, i = 3 gives 5757 and i = 4 gives 1676.
    const std::string n = std::to_string((i * 7919) % kObjects);
    // If a name is not found, the exception ends the benchmark, and main reports it as a failure.
    if (!queries->Find("qry" + n) || !forms->Find("frm" + n)) throw std::runtime_error("lost " + n);
  }
  // Each iteration finds one query and one form, so the result is milliseconds per pair.
  const double ms = Seconds(start) * 1000.0 / kLookups;
  file->Close();
  return ms;
}

}  // namespace

int main() {
  const auto dir =
      std::filesystem::temp_directory_path() / ("bench_standin_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  int rc = 0;
  try {
    std::vector<double> ratios;
    for (int run = 0; run < kRuns; ++run) {
      double standinSum = 0, sqliteSum = 0;
      // Each run writes new files, so no pass opens a database left by an earlier run.
      const auto standinFile = dir / ("standin" + std::to_string(run) + ".accdb");
      const auto plainFile = dir / ("plain" + std::to_string(run) + ".sqlite");
      const double standin = ThroughStandin(standinFile, standinSum);
      const double plain = ThroughSqlite(plainFile, sqliteSum);
      std::printf("run %d: stand-in %.3f s, plain SQLite %.3f s (CPU)\n", run + 1, standin, plain);
      // If the checksums differ, the two passes read different data; the ratio is still recorded,
      // but the exit code becomes 1.
      if (standinSum != sqliteSum) {
        std::printf("checksums differ: %.2f vs %.2f\n", standinSum, sqliteSum);
        rc = 1;
      }
      ratios.push_back(standin / plain);
    }
    // After sorting, index size / 2 is the median; with kRuns = 5 that is the third ratio.
    std::sort(ratios.begin(), ratios.end());
    std::printf("rows: %d\nratio (CPU, %d runs): min %.2f, median %.2f, max %.2f\n", kRows, kRuns,
                ratios.front(), ratios[ratios.size() / 2], ratios.back());
    std::printf("lookup by name among %d queries and %d forms: %.4f ms per pair\n", kObjects,
                kObjects, LookupMilliseconds(dir / "lookup.accdb"));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    rc = 1;
  }
  std::filesystem::remove_all(dir);
  return rc;
}
