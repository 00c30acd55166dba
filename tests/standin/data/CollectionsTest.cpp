// The DAO collections of a stand-in database: read once per walk, and never stale.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ErrorNumber.h"
#include "addin/host/Dao.h"
#include "standins/access/data/DatabaseFile.h"
#include "support/TempDir.h"

namespace {

using namespace host::dao;
using standin::DatabaseFile;
using standin::FileFormat;

using Names = std::vector<std::string>;

// The names of a collection, walked by position as the add-in walks it.
template <typename Collection>
Names Walk(const Collection& collection) {
  // Count() is called again on every pass and each name comes from Item(i) by position. A
  // collection that lists itself anew on each Item call therefore reads rows in proportion to the
  // square of its size, which AWalkByPositionReadsTheListOnce counts.
  Names names;
  for (int i = 0; i < collection.Count(); ++i) names.push_back(collection.Item(i)->Name());
  return names;
}

// Checks a name two ways on the same held collection: by walking every position and by Find.
template <typename Collection>
bool Has(const Collection& collection, const std::string& name) {
  bool walked = false;
  for (int i = 0; i < collection.Count(); ++i)
    walked = walked || collection.Item(i)->Name() == name;
  // Find gives nullptr for a name the collection does not have, so `found` is false for a missing
  // name.
  const bool found = collection.Find(name) != nullptr;
  // A disagreement fails the test without stopping it. The result is then false, because it needs
  // both ways to see the name.
  EXPECT_EQ(walked, found) << name << ": the walk and the look-up by name disagree";
  return walked && found;
}

// Each test gets a fresh temporary directory and database. The members are built in the order they
// are declared, so `dir` exists before `file` creates db.accdb in it, and `file` exists before
// `db` asks it for its DAO database; reordering them would break this.
class Collections : public ::testing::Test {
 public:
  testsupport::TempDir dir;
  std::shared_ptr<DatabaseFile> file =
      DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  std::shared_ptr<Database> db = file->Dao();

  // The starting state the stale cases measure against: Customers (ID, Name), Notes (ID, Body),
  // the query qryCustomers and the form frmStart.
  void SetUp() override {
    db->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (20))");
    db->Execute("CREATE TABLE Notes (ID LONG, Body TEXT (50))");
    db->CreateQueryDef("qryCustomers", "SELECT * FROM Customers");
    file->AddObject("frmStart", standin::msys::kForm);
  }
};

// Whether a collection, got once and held, has the name now.
using Reader = std::function<bool()>;

// One change of the database (made through other objects than the held collection), the
// collection that has to show it, and whether it has the name before and after.
struct StaleCase {
  // Used as the test's parameter name and printed in failure messages.
  const char* label;
  // Gets the collection from the database once and returns a Reader bound to that one object.
  std::function<Reader(Database&)> hold;
  // Gets the fixture so a change can reach `file` and `dir` directly. It also gets the Reader so
  // it can read in the middle of its change.
  std::function<void(Collections&, Database&, const Reader&)> change;
  // Whether the held collection has the name before the change and after it.
  bool before;
  bool after;
};

// Turns a getter into a `hold`: `get(db)` runs once, when `hold` runs. The Reader captures the
// returned pointer, so every later call asks that same held object rather than a freshly fetched
// one. This is what makes the cases a test of staleness.
template <typename Get>
std::function<Reader(Database&)> Held(Get get, const char* name) {
  return [get, name](Database& db) -> Reader {
    auto held = get(db);
    return [held, name] { return Has(*held, name); };
  };
}

// Lets gtest show a parameter by its label instead of dumping the struct's bytes.
void PrintTo(const StaleCase& c, std::ostream* os) {
  *os << c.label;
}

class StaleCollections : public Collections, public ::testing::WithParamInterface<StaleCase> {};

// The collection is read twice before the change, so a second read of a held collection must
// answer as the first did. It is then read after the change, which was made through other objects
// than the held one.
TEST_P(StaleCollections, AHeldCollectionSeesTheChange) {
  const StaleCase& c = GetParam();
  const Reader has = c.hold(*db);
  EXPECT_EQ(has(), c.before) << "before the change";
  EXPECT_EQ(has(), c.before) << "read again";
  // `*this` is passed as the Collections base, which gives cases that rename or delete at the file
  // level their `file` and `dir`.
  c.change(*this, *db, has);
  EXPECT_EQ(has(), c.after) << "after the change";
}

auto TableDefs(const char* name) {
  return Held([](Database& db) { return db.TableDefs(); }, name);
}
auto QueryDefs(const char* name) {
  return Held([](Database& db) { return db.QueryDefs(); }, name);
}
auto Documents(const char* container, const char* name) {
  return Held([container](Database& db) { return db.Containers()->Item(container)->Documents(); },
              name);
}
auto CustomerFields(const char* name) {
  // Holds the Fields of the Customers table as fetched once. Field changes made below go through a
  // newly fetched TableDef, never through this one.
  return Held([](Database& db) { return db.TableDefs()->Item("Customers")->Fields(); }, name);
}

// A second connection to the same file, as another program would hold it.
void ByAnotherConnection(Collections& t, const std::function<void(Database&)>& change) {
  // A second DatabaseFile on the same path, opened with `false`, where the lifetime test passes
  // `true` to open exclusively.
  auto other = DatabaseFile::Open(t.dir / "db.accdb", false);
  change(*other->Dao());
  // Closed before the held collection is read again, so the read follows another connection's
  // finished work.
  other->Close();
}

// Covers SQL DDL, DAO appends, renames and deletes, a file-level rename, a second connection, a
// property on a document, and a rolled-back transaction.
const StaleCase kStaleCases[] = {
    {"TableCreatedBySql", TableDefs("Extra"),
     [](Collections&, Database& db, const Reader&) { db.Execute("CREATE TABLE Extra (ID LONG)"); },
     false, true},
    {"TableCreatedByDao", TableDefs("Extra"),
     [](Collections&, Database& db, const Reader&) {
       // Built and appended through a TableDefs fetched here, so only the database links it to the
       // held collection.
       auto t = db.CreateTableDef("Extra");
       t->Fields()->Append(t->CreateField("ID", dbLong));
       db.TableDefs()->Append(t);
     },
     false, true},
    {"TableDroppedBySql", TableDefs("Notes"),
     [](Collections&, Database& db, const Reader&) { db.Execute("DROP TABLE Notes"); }, true,
     false},
    {"TableRenamedByDao", TableDefs("Memos"),
     [](Collections&, Database& db, const Reader&) {
       db.TableDefs()->Item("Notes")->SetName("Memos");
     },
     false, true},
    {"TableRenamedByAnotherConnection", TableDefs("Memos"),
     [](Collections& t, Database&, const Reader&) {
       // The rename is done by the other connection's DAO, and this database's objects are left
       // untouched.
       ByAnotherConnection(t,
                           [](Database& db) { db.TableDefs()->Item("Notes")->SetName("Memos"); });
     },
     false, true},
    {"QueryCreatedByDao", QueryDefs("qryNotes"),
     [](Collections&, Database& db, const Reader&) {
       db.CreateQueryDef("qryNotes", "SELECT * FROM Notes");
     },
     false, true},
    {"QueryDeletedByDao", QueryDefs("qryCustomers"),
     [](Collections&, Database& db, const Reader&) { db.QueryDefs()->Delete("qryCustomers"); },
     true, false},
    {"QueryRenamedByDao", QueryDefs("qryPeople"),
     [](Collections&, Database& db, const Reader&) {
       db.QueryDefs()->Item("qryCustomers")->SetName("qryPeople");
     },
     false, true},
    {"TableDocumentCreatedBySql", Documents("Tables", "Extra"),
     [](Collections&, Database& db, const Reader&) { db.Execute("CREATE TABLE Extra (ID LONG)"); },
     false, true},
    {"FormDocumentRenamed", Documents("Forms", "frmMain"),
     [](Collections& t, Database&, const Reader&) {
       // Renamed through the file, not through DAO, so a Documents list cached from DAO calls
       // alone would miss it.
       t.file->RenameObject(standin::msys::kForm, "frmStart", "frmMain");
     },
     false, true},
    {"FormDocumentDeletedByAnotherConnection", Documents("Forms", "frmStart"),
     [](Collections& t, Database&, const Reader&) {
       // Deleted through the second file directly rather than through its DAO database.
       auto other = DatabaseFile::Open(t.dir / "db.accdb", false);
       other->DeleteObject(standin::msys::kForm, "frmStart");
       other->Close();
     },
     true, false},
    {"FieldAddedByDao", CustomerFields("Born"),
     [](Collections&, Database& db, const Reader&) {
       auto table = db.TableDefs()->Item("Customers");
       table->Fields()->Append(table->CreateField("Born", dbDate));
     },
     false, true},
    {"FieldRenamedByDao", CustomerFields("FullName"),
     [](Collections&, Database& db, const Reader&) {
       db.TableDefs()->Item("Customers")->Fields()->Item("Name")->SetName("FullName");
     },
     false, true},
    {"IndexCreatedBySql",
     Held([](Database& db) { return db.TableDefs()->Item("Customers")->Indexes(); }, "ByName"),
     [](Collections&, Database& db, const Reader&) {
       db.Execute("CREATE INDEX ByName ON Customers (Name)");
     },
     false, true},
    {"RelationAppendedByDao", Held([](Database& db) { return db.Relations(); }, "CustNotes"),
     [](Collections&, Database& db, const Reader&) {
       // CustNotes joins Customers to Notes, created with dbRelationDontEnforce.
       auto r = db.CreateRelation("CustNotes", "Customers", "Notes", dbRelationDontEnforce);
       auto f = r->CreateField("ID");
       // Pairs the relation's ID field with ID on the foreign table Notes.
       f->SetForeignName("ID");
       r->Fields()->Append(f);
       db.Relations()->Append(r);
     },
     false, true},
    {"PropertyAppendedToADocument",
     Held(
         [](Database& db) {
           return db.Containers()->Item("Forms")->Documents()->Item("frmStart")->Properties();
         },
         "Description"),
     [](Collections&, Database& db, const Reader&) {
       auto form = db.Containers()->Item("Forms")->Documents()->Item("frmStart");
       // Appended to the Properties of a document fetched again, not to the held Properties
       // collection.
       form->Properties()->Append(form->CreateProperty("Description", dbText, com::Variant("x")));
     },
     false, true},
    {"TableCreatedInATransactionRolledBack", TableDefs("Extra"),
     [](Collections&, Database& db, const Reader& has) {
       db.BeginTrans();
       db.Execute("CREATE TABLE Extra (ID LONG)");
       // Read inside the transaction: the list holds the table that is undone next.
       EXPECT_TRUE(has());
       // After the rollback the case expects false. A list read inside the transaction, as at the
       // EXPECT above, must therefore not outlive the rollback.
       db.Rollback();
     },
     false, false},
};

// Names each instance after its label, e.g.
// Changes/StaleCollections.AHeldCollectionSeesTheChange/TableCreatedBySql. gtest accepts only
// letters, digits and underscores there, which every label keeps to.
INSTANTIATE_TEST_SUITE_P(Changes, StaleCollections, ::testing::ValuesIn(kStaleCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Rows SQLite hands out while `work` runs (a count, not a time: a loaded machine cannot fail it).
long RowsRead(DatabaseFile& file, const std::function<void()>& work) {
  long rows = 0;
  // SQLITE_TRACE_ROW calls back once for each result row a statement on this file's handle yields.
  // Rows read by another connection are not counted.
  sqlite3_trace_v2(
      file.Handle(), SQLITE_TRACE_ROW,
      [](unsigned, void* counter, void*, void*) {
        // The counter comes in through the context pointer that is passed as `&rows` below.
        ++*static_cast<long*>(counter);
        return 0;
      },
      &rows);
  work();
  // A mask of 0 removes the callback, so later statements no longer write through a pointer to
  // this function's local `rows`.
  sqlite3_trace_v2(file.Handle(), 0, nullptr, nullptr);
  return rows;
}

// A walk by position reads the list once: the rows read grow with the items, not with their
// square, for every collection the add-in walks.
TEST_F(Collections, AWalkByPositionReadsTheListOnce) {
  // How many objects grow() has made so far, so grow(2000) adds only 200..1999 on top of the first
  // 200.
  int objects = 0;
  auto table = db->TableDefs()->Item("Customers");
  const auto grow = [&](int to) {
    // All the inserts of one grow go into a single transaction that is committed at the end.
    DatabaseFile::Transaction tx(*file);
    for (int i = objects; i < to; ++i) {
      const std::string n = std::to_string(i);
      db->CreateQueryDef("qry" + n, "SELECT 1");
      file->AddObject("frm" + n, standin::msys::kForm);
      // Every tenth object also adds a table and a Customers field. After grow(200) that is
      // tbl0..tbl190, and Customers has 2 + 20 = 22 fields. After grow(2000) it has 202 fields.
      if (i % 10 == 0) {
        db->Execute("CREATE TABLE tbl" + n + " (ID LONG)");
        table->Fields()->Append(table->CreateField("F" + n, dbLong));
      }
    }
    tx.Commit();
    objects = to;
  };
  const auto walks = [&] {
    return RowsRead(*file, [&] {
      // One more than `objects`, because SetUp made qryCustomers.
      EXPECT_EQ(Walk(*db->QueryDefs()).size(), static_cast<std::size_t>(objects + 1));
      Walk(*db->Containers()->Item("Forms")->Documents());
      Walk(*db->TableDefs());
      Walk(*table->Fields());
    });
  };
  // Looking fields up by name reads those fields, however many the table has.
  const auto finds = [&] {
    return RowsRead(*file, [&] {
      auto fields = table->Fields();
      // The lookups use a lowercase "f" for the fields F0..F190, so the test expects Find to
      // ignore case. All twenty fields exist from the first grow on.
      for (int i = 0; i < 20; ++i) EXPECT_TRUE(fields->Find("f" + std::to_string(i * 10)));
    });
  };
  grow(200);
  const long few = walks();
  const long fewFinds = finds();
  grow(2000);
  const long many = walks();
  // Ten times the items: ten times the rows when each walk lists once, a hundred when each
  // position lists again.
  EXPECT_LT(many, few * 15) << "rows read for 200 objects: " << few << ", for 2000: " << many;
  // Twenty lookups must read exactly as many rows among 202 fields as among 22.
  EXPECT_EQ(finds(), fewFinds) << "a look-up among 22 fields and among 202";
}

// Reading a stored property is a read: the object's date stays, and a read-only database
// answers too.
TEST_F(Collections, ReadingAStoredPropertyWritesNothing) {
  auto form = db->Containers()->Item("Forms")->Documents()->Item("frmStart");
  form->Properties()->Append(form->CreateProperty("Description", dbText, com::Variant("Start")));
  // Taken after the append, so only the read below could move it.
  const auto updated = form->LastUpdated();
  // The file's change count before the read; a read that writes anything makes it differ.
  const auto before = file->Changes();
  const auto read = [](Document& document) {
    auto properties = document.Properties();
    EXPECT_EQ(properties->Item("Description")->Value().toString(), "Start");
    EXPECT_TRUE(Has(*properties, "Description"));
  };
  read(*form);
  EXPECT_EQ(file->Changes(), before);
  // Only the day number is compared.
  EXPECT_EQ(form->LastUpdated().days, updated.days) << "the read touched the form";

  // Closed first, so the read-only open below meets no other handle to the file.
  file->Close();
  // The third argument opens read-only. Reading the stored property must then succeed without any
  // write.
  auto readOnly = DatabaseFile::Open(dir / "db.accdb", false, true);
  read(*readOnly->Dao()->Containers()->Item("Forms")->Documents()->Item("frmStart"));
}

}  // namespace
