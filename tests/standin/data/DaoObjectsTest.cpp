// The DAO objects' lifetime, lookups by name and the workspace's transactions.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "ErrorNumber.h"
#include "addin/host/Dao.h"
#include "addin/host/HostError.h"
#include "standins/access/data/DatabaseFile.h"
#include "support/TempDir.h"

namespace {

using namespace host::dao;
using standin::DatabaseFile;
using standin::FileFormat;

using standintest::ErrorNumber;

// A table of ID (Long) and Name (Text, 20), appended at once.
void MakeTable(Database& db, const std::string& name) {
  auto t = db.CreateTableDef(name);
  auto fields = t->Fields();
  fields->Append(t->CreateField("ID", dbLong));
  fields->Append(t->CreateField("Name", dbText, 20));
  db.TableDefs()->Append(t);
}

// `weak` shows whether anything still owns the DatabaseFile after every DAO object in the block is
// gone.
TEST(DaoLifetime, TheFileIsLetGoWhenTheLastObjectIs) {
  testsupport::TempDir dir;
  std::weak_ptr<DatabaseFile> weak;
  {
    auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
    weak = file;
    auto db = file->Dao();
    MakeTable(*db, "Customers");
    // The fields of an appended table too, with an append and a lookup.
    auto table = db->TableDefs()->Item("Customers");
    table->Fields()->Append(table->CreateField("Born", dbDate));
    // Append and Contains run on separately fetched Fields collections, and neither may keep the
    // file alive.
    EXPECT_TRUE(table->Fields()->Contains("Born"));
  }
  EXPECT_TRUE(weak.expired());
  // Nothing holds the file: it opens exclusively, and its log files are gone.
  EXPECT_NO_THROW(DatabaseFile::Open(dir / "db.accdb", true)->Close());
  // SQLite's write-ahead log beside the file is expected to be gone once the last connection has
  // closed.
  EXPECT_FALSE(std::filesystem::exists(dir / "db.accdb-wal"));
}

// Looks up `count` names of a collection; the seconds it took.
template <typename Lookup>
double LookupSeconds(int count, Lookup&& lookup) {
  // A steady clock, so a change of the wall clock during the run cannot skew the seconds.
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) lookup(i);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A lookup by name reads the one object: its time does not grow with the number of objects.
TEST(DaoLookup, ByNameDoesNotListTheCollection) {
  testsupport::TempDir dir;
  auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  auto db = file->Dao();
  const auto fill = [&](int from, int to) {
    // Each fill runs in one committed transaction.
    DatabaseFile::Transaction tx(*file);
    for (int i = from; i < to; ++i) {
      const std::string n = std::to_string(i);
      db->CreateQueryDef("qry" + n, "SELECT 1");
      file->AddObject("frm" + n, standin::msys::kForm);
    }
    tx.Commit();
  };
  // The 200 lookups are spread over the whole collection: with size 4000, i = 1 looks up "20".
  // Queries are looked up in upper case, so Find must ignore case. A form name must not be found
  // among the tables.
  const auto measure = [&](int size) {
    auto queries = db->QueryDefs();
    auto forms = db->Containers()->Item("Forms")->Documents();
    return LookupSeconds(200, [&](int i) {
      const std::string n = std::to_string(i * size / 200);
      ASSERT_TRUE(queries->Find("QRY" + n));
      ASSERT_TRUE(forms->Find("frm" + n));
      ASSERT_FALSE(db->TableDefs()->Find("frm" + n));
    });
  };
  fill(0, 200);
  const double small = measure(200);
  fill(200, 4000);
  const double large = measure(4000);
  // Listing would make the large lookups 20 times slower; reading one object keeps them even.
  EXPECT_LT(large, small * 5 + 0.05) << "200 objects: " << small << " s, 4000: " << large << " s";
}

// Validation rules of fields and tables are kept and enforced on every write.
TEST(DaoValidation, RulesAreKeptAndEnforced) {
  testsupport::TempDir dir;
  auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  auto db = file->Dao();
  auto t = db->CreateTableDef("Orders");
  auto fields = t->Fields();
  auto price = t->CreateField("Price", dbDouble);
  // Rules and text are set on the field before it is appended, and the table rule is set before
  // the table is; setRule then sets more on the stored table.
  price->Properties()->Item("ValidationRule")->SetValue(com::Variant(">0"));
  price->Properties()->Item("ValidationText")->SetValue(com::Variant("A price is positive."));
  fields->Append(price);
  fields->Append(t->CreateField("Qty", dbLong));
  fields->Append(t->CreateField("Code", dbText, 10));
  fields->Append(t->CreateField("Start", dbLong));
  fields->Append(t->CreateField("Finish", dbLong));
  fields->Append(t->CreateField("Note", dbText, 50));
  t->Properties()->Item("ValidationRule")->SetValue(com::Variant("[Start] <= [Finish]"));
  db->TableDefs()->Append(t);
  // Rules set on a stored table and field.
  auto stored = db->TableDefs()->Item("Orders");
  const auto setRule = [&](const char* field, const char* rule) {
    stored->Fields()
        ->Item(field)
        ->Properties()
        ->Item("ValidationRule")
        ->SetValue(com::Variant(rule));
  };
  setRule("Qty", "Between 1 And 100");
  setRule("Code", "Like 'A*'");
  // Outside the SQL subset: kept, not enforced.
  setRule("Note", "StrComp([Note], 'x') <> 0");
  // A rule that does not parse is refused when set, with the syntax error number.
  EXPECT_EQ(ErrorNumber([&] { setRule("Qty", "> And"); }), host::errors::kSyntaxInExpression);

  const auto insert = [&](const char* values) {
    return ErrorNumber([&] {
      db->Execute(
          std::string("INSERT INTO Orders (Price, Qty, Code, Start, Finish, Note) VALUES (") +
          values + ")");
    });
  };
  // Note 'x' would fail StrComp([Note], 'x') <> 0 if that rule were enforced, so this success
  // shows it is only kept.
  EXPECT_EQ(insert("1.5, 1, 'Ab', 1, 2, 'x'"), 0);
  EXPECT_EQ(insert("NULL, NULL, NULL, NULL, NULL, NULL"), 0);  // Null passes every rule
  // Price 0, Qty 101 and Code 'B' each break one field rule, and the test expects 3317 for each.
  EXPECT_EQ(insert("0, 1, 'A', 1, 1, 'y'"), 3317);
  EXPECT_EQ(insert("1, 101, 'A', 1, 1, 'y'"), 3317);
  EXPECT_EQ(insert("1, 5, 'B', 1, 1, 'y'"), 3317);
  // Only the table rule breaks here (Start 3 > Finish 2), and the test expects 3316 instead.
  EXPECT_EQ(insert("1, 5, 'A', 3, 2, 'y'"), 3316);
  try {
    db->Execute("UPDATE Orders SET Price = -1");
    FAIL() << "a negative price was written";
  } catch (const host::HostError& e) {
    EXPECT_EQ(e.Number(), 3317);
    // The message is the field's ValidationText.
    EXPECT_STREQ(e.what(), "A price is positive.");
  }
  // Record sets too.
  auto rs = db->OpenRecordset("Orders", dbOpenDynaset);
  rs->AddNew();
  rs->SetValue("Qty", com::Variant(0));
  EXPECT_EQ(ErrorNumber([&] { rs->Update(); }), 3317);
  rs->CancelUpdate();
  rs->Close();
  // Only the first two inserts were stored.
  EXPECT_EQ(file->DCount("*", "Orders"), 2);

  file->Close();
  auto reopened = DatabaseFile::Open(dir / "db.accdb", false)->Dao();
  auto table = reopened->TableDefs()->Item("Orders");
  EXPECT_EQ(table->ValidationRule(), "[Start] <= [Finish]");
  // No ValidationText was ever set on the table, so it reads back empty after the reopen.
  EXPECT_EQ(table->ValidationText(), "");
  const auto property = [&](const char* field, const char* name) {
    return table->Fields()->Item(field)->Properties()->Item(name)->Value().toString();
  };
  EXPECT_EQ(property("Price", "ValidationRule"), ">0");
  EXPECT_EQ(property("Price", "ValidationText"), "A price is positive.");
  EXPECT_EQ(property("Qty", "ValidationRule"), "Between 1 And 100");
  EXPECT_EQ(property("Note", "ValidationRule"), "StrComp([Note], 'x') <> 0");
  // A rule taken away no longer refuses.
  table->Fields()->Item("Qty")->Properties()->Item("ValidationRule")->SetValue(com::Variant(""));
  EXPECT_EQ(
      ErrorNumber([&] {
        reopened->Execute(
            "INSERT INTO Orders (Price, Qty, Code, Start, Finish) VALUES (1, 500, 'A', 1, 1)");
      }),
      0);
}

// The default values the host's table designer writes are taken and filled in on insert.
TEST(DaoDefaults, TheHostsDefaultValueExpressionsAreEvaluatedOnInsert) {
  testsupport::TempDir dir;
  auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  auto db = file->Dao();
  struct Case {
    const char* expression;
    int type;
    com::Variant expected;  // Empty: checked below
  };
  const Case cases[] = {
      {"=No", dbBoolean, com::Variant(false)},
      {"No", dbBoolean, com::Variant(false)},
      {"Yes", dbBoolean, com::Variant(true)},
      {"=0", dbLong, com::Variant(std::int32_t{0})},
      {"=-1.5", dbDouble, com::Variant(-1.5)},
      {"\"\"", dbText, com::Variant("")},
      {"=\"abc\"", dbText, com::Variant("abc")},
      {"'x'", dbText, com::Variant("x")},
      {"Date()", dbDate, {}},
      {"=Now()", dbDate, {}},
  };
  auto t = db->CreateTableDef("Defaults");
  auto fields = t->Fields();
  fields->Append(t->CreateField("ID", dbLong));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    // Fields F0..F9 follow `cases` in order, so F8 is "Date()" and F9 is "=Now()".
    auto f = t->CreateField("F" + std::to_string(i), cases[i].type);
    f->SetDefaultValue(cases[i].expression);
    // Without this, the text default "\"\"" would be a zero-length text, which the record set test
    // shows is refused.
    if (cases[i].type == dbText) f->SetAllowZeroLength(true);
    fields->Append(f);
  }
  // Appending must accept every expression, with or without a leading "=".
  ASSERT_EQ(ErrorNumber([&] { db->TableDefs()->Append(t); }), 0);
  auto rs = db->OpenRecordset("Defaults", dbOpenDynaset);
  rs->AddNew();
  rs->SetValue("ID", com::Variant(1));
  rs->Update();
  rs->Close();
  auto read = db->OpenRecordset("Defaults", dbOpenSnapshot);
  // Today's whole day number, with the time of day dropped.
  const double today = std::floor(com::DateTime::Now().days);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].expression);
    const com::Variant value = read->Value("F" + std::to_string(i));
    // DefaultValue reads back the expression exactly as it was written, "=" included.
    EXPECT_EQ(
        db->TableDefs()->Item("Defaults")->Fields()->Item("F" + std::to_string(i))->DefaultValue(),
        cases[i].expression);
    if (!cases[i].expected.isEmpty()) {
      EXPECT_EQ(value, cases[i].expected);
    } else {
      ASSERT_EQ(value.type(), com::VarType::Date);
      // Accepts any date from just before today to just after tomorrow's start, so a run that
      // crosses midnight still passes.
      EXPECT_NEAR(value.toDate().days, today + 0.5, 0.51);
    }
  }
  // Date() gives a whole day number with no time part, unlike Now().
  EXPECT_EQ(std::floor(read->Value("F8").toDate().days), read->Value("F8").toDate().days);
}

TEST(DaoTransactions, CommitKeepsAndRollbackUndoesSchemaAndData) {
  testsupport::TempDir dir;
  auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  auto db = file->Dao();
  MakeTable(*db, "Big");
  db->Execute("INSERT INTO Big (ID, Name) VALUES (1, 'old')");
  // Staging tables named as a table import names them, which the swap below renames.
  MakeTable(*db, "~new1_Big");
  db->Execute("INSERT INTO [~new1_Big] (ID, Name) VALUES (2, 'new')");

  // The swap of a table import, undone.
  db->BeginTrans();
  db->TableDefs()->Item("Big")->SetName("~old1_Big");
  db->TableDefs()->Item("~new1_Big")->SetName("Big");
  // The inner Commit does not outlive the outer Rollback. Both renames and the delete are undone,
  // so Big still holds 'old' and ~new1_Big is back.
  db->BeginTrans();  // nested
  db->TableDefs()->Delete("~old1_Big");
  db->CommitTrans();
  db->Rollback();
  EXPECT_EQ(file->DCount("*", "Big", "Name = 'old'"), 1);
  EXPECT_TRUE(db->TableDefs()->Find("~new1_Big"));
  EXPECT_FALSE(db->TableDefs()->Find("~old1_Big"));

  // And done.
  db->BeginTrans();
  db->TableDefs()->Item("Big")->SetName("~old1_Big");
  db->TableDefs()->Item("~new1_Big")->SetName("Big");
  db->TableDefs()->Delete("~old1_Big");
  // The same steps, committed, must last through a close and a reopen.
  db->CommitTrans();
  file->Close();
  auto reopened = DatabaseFile::Open(dir / "db.accdb", false);
  EXPECT_EQ(reopened->DCount("*", "Big", "Name = 'new'"), 1);
  EXPECT_FALSE(reopened->Dao()->TableDefs()->Find("~old1_Big"));
  EXPECT_FALSE(reopened->Dao()->TableDefs()->Find("~new1_Big"));

  // With no transaction open, both CommitTrans and Rollback fail with kNoTransaction.
  EXPECT_EQ(ErrorNumber([&] { reopened->Dao()->CommitTrans(); }), host::errors::kNoTransaction);
  EXPECT_EQ(ErrorNumber([&] { reopened->Dao()->Rollback(); }), host::errors::kNoTransaction);
}

TEST(DaoTransactions, AnOpenTransactionIsUndoneWhenTheDatabaseIsLetGo) {
  testsupport::TempDir dir;
  {
    auto file = DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
    auto db = file->Dao();
    MakeTable(*db, "Kept");
    // Kept was made before BeginTrans; Dropped and the record are made inside it.
    db->BeginTrans();
    MakeTable(*db, "Dropped");
    auto rs = db->OpenRecordset("Kept", dbOpenDynaset);
    rs->AddNew();
    rs->SetValue("ID", com::Variant(1));
    rs->Update();
    rs->Close();
  }
  // The block ended with the transaction still open. After the reopen, Kept remains, Dropped is
  // gone and Kept has no rows.
  auto file = DatabaseFile::Open(dir / "db.accdb", false);
  EXPECT_TRUE(file->Dao()->TableDefs()->Find("Kept"));
  EXPECT_FALSE(file->Dao()->TableDefs()->Find("Dropped"));
  EXPECT_EQ(file->DCount("*", "Kept"), 0);
}

}  // namespace
