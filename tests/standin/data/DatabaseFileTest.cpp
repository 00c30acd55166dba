// The stand-in database file: DAO rules over SQLite, the host's SQL, catalog and documents.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <thread>

#include "ErrorNumber.h"
#include "addin/host/Dao.h"
#include "addin/host/HostError.h"
#include "standins/access/data/DatabaseFile.h"
#include "standins/access/data/Engine.h"
#include "support/TempDir.h"

namespace {

using namespace host::dao;
using standin::DatabaseFile;
using standin::FileFormat;

using standintest::ErrorNumber;

// Each test gets a fresh temporary directory, a newly created file in it and that file's DAO
// database. Members are initialized in declaration order, so dir must come before file and file
// before db; reordering them would build paths or objects from members not yet made.
class DatabaseFileTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir;
  // Create leaves the file open for the whole test. Tests that reopen the same path from disk call
  // file->Close() first, so the data is written out before the reopen.
  std::shared_ptr<DatabaseFile> file =
      DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  // db comes from file. Tests that replace file must also replace db, as the batch test does, or
  // db keeps using the old file.
  std::shared_ptr<Database> db = file->Dao();

  // Customers(ID autonumber key, Name text 20 required, Active Boolean, Born date, Credit currency)
  void MakeCustomers() {
    // The table definition is built in memory and only becomes part of the file at the
    // TableDefs()->Append at the end. Fields and the index are appended to it before that, while
    // its type and size can still change.
    auto t = db->CreateTableDef("Customers");
    auto id = t->CreateField("ID", dbLong);
    // With the autonumber attribute, rows get their ID without setting it. AddCustomer relies on
    // this, and the relation test expects the first customer to get ID 1.
    id->SetAttributes(dbAutoIncrField);
    t->Fields()->Append(id);
    auto name = t->CreateField("Name", dbText, 20);
    name->SetRequired(true);
    t->Fields()->Append(name);
    t->Fields()->Append(t->CreateField("Active", dbBoolean));
    t->Fields()->Append(t->CreateField("Born", dbDate));
    t->Fields()->Append(t->CreateField("Credit", dbCurrency));
    auto pk = t->CreateIndex("PrimaryKey");
    pk->SetPrimary(true);
    // The leading '+' in the field list makes the key ascending on ID.
    pk->SetFieldList("+ID");
    t->Indexes()->Append(pk);
    db->TableDefs()->Append(t);
  }
  // Orders has no key and no required field, so any pair of longs can be inserted until a relation
  // with Customers is appended.
  void MakeOrders() {
    auto t = db->CreateTableDef("Orders");
    t->Fields()->Append(t->CreateField("OrderID", dbLong));
    t->Fields()->Append(t->CreateField("CustomerID", dbLong));
    db->TableDefs()->Append(t);
  }
  // Only Name is set, because it is the one required field; ID comes from the autonumber. Close
  // ends the record set, so its pending writes are committed before the next step reads the file.
  void AddCustomer(const std::string& name) {
    auto rs = db->OpenRecordset("Customers", dbOpenDynaset);
    rs->AddNew();
    rs->SetValue("Name", com::Variant(name));
    rs->Update();
    rs->Close();
  }
};

// The false argument means non-exclusive; the exclusive test passes true to keep other opens out.
TEST(DatabaseFileOpen, RemembersFormatAndRefusesOtherFiles) {
  testsupport::TempDir dir;
  // Close writes the file out, so the reopen reads the stored format rather than an open handle's.
  // The 2002-2003 format reports DAO version "4.0".
  DatabaseFile::Create(dir / "old.mdb", FileFormat::Access2002_2003)->Close();
  auto reopened = DatabaseFile::Open(dir / "old.mdb", false);
  EXPECT_EQ(reopened->format(), FileFormat::Access2002_2003);
  EXPECT_EQ(reopened->Dao()->Version(), "4.0");

  // 200 'x' bytes are not a database. Open must refuse them with 3343 and a message that quotes
  // the full path.
  testsupport::WriteBytes(dir / "text.mdb", std::string(200, 'x'));
  try {
    DatabaseFile::Open(dir / "text.mdb", false);
    FAIL() << "opened a file that is no database";
  } catch (const host::HostError& e) {
    EXPECT_EQ(e.Number(), 3343);
    EXPECT_EQ(std::string(e.what()),
              "Unrecognized database format '" + (dir / "text.mdb").string() + "'.");
  }
  // A refused open must not write to the file it rejected.
  EXPECT_EQ(testsupport::ReadBytes(dir / "text.mdb"), std::string(200, 'x'));  // left untouched
  EXPECT_EQ(ErrorNumber([&] { DatabaseFile::Open(dir / "missing.mdb", false); }), 3024);
  // Create refuses a path that already exists with 3012, even when asked for a different format.
  // AddObject raises the same number for a duplicate name.
  EXPECT_EQ(ErrorNumber([&] { DatabaseFile::Create(dir / "old.mdb", FileFormat::Access2000); }),
            3012);
}

TEST(DatabaseFileOpen, AFileStillOpenAfterCreationOpensASecondTime) {
  testsupport::TempDir dir;
  // creator is never closed. The second Open must still recognize the format while the creating
  // handle is alive.
  auto creator = DatabaseFile::Create(dir / "new.accdb", FileFormat::Access2007);
  auto second = DatabaseFile::Open(dir / "new.accdb", false);
  EXPECT_EQ(second->format(), FileFormat::Access2007);
}

TEST(DatabaseFileOpen, ExclusiveKeepsOthersOut) {
  testsupport::TempDir dir;
  DatabaseFile::Create(dir / "x.mdb", FileFormat::Access2000)->Close();
  // While this exclusive handle lives, a non-exclusive open of the same path fails with 3045;
  // after Close it succeeds.
  auto first = DatabaseFile::Open(dir / "x.mdb", true);
  EXPECT_EQ(ErrorNumber([&] { DatabaseFile::Open(dir / "x.mdb", false); }), 3045);
  first->Close();
  EXPECT_NO_THROW(DatabaseFile::Open(dir / "x.mdb", false));
}

TEST_F(DatabaseFileTest, FieldsKeepTypesSizesAndAttributes) {
  MakeCustomers();
  // The lowercase name still finds "Customers", so table lookup ignores case.
  auto t = db->TableDefs()->Item("customers");
  ASSERT_EQ(t->Fields()->Count(), 5);
  EXPECT_EQ(t->Fields()->Item("ID")->Attributes() & dbAutoIncrField, dbAutoIncrField);
  EXPECT_EQ(t->Fields()->Item("Name")->Size(), 20);
  EXPECT_EQ(t->Fields()->Item("Born")->Type(), dbDate);
  // Currency was created without a size and still reports 8.
  EXPECT_EQ(t->Fields()->Item("Credit")->Size(), 8);
  EXPECT_TRUE(t->Indexes()->Item("PrimaryKey")->Primary());
  EXPECT_EQ(t->Indexes()->Item("PrimaryKey")->FieldList(), "+ID");
  // Type and size are fixed once the field is part of the table.
  EXPECT_EQ(ErrorNumber([&] { t->Fields()->Item("Name")->SetSize(30); }), 3219);
  // Going through the "Type" property is refused with the same 3219 as SetSize, so neither route
  // can change an appended field.
  EXPECT_EQ(ErrorNumber([&] {
              t->Fields()->Item("Name")->Properties()->Item("Type")->SetValue(com::Variant(4));
            }),
            3219);
  // A second table named "Customers" is refused with 3010, and an unknown name gives 3265.
  // Properties use 3265 for unknown names too.
  EXPECT_EQ(ErrorNumber([&] { db->TableDefs()->Append(db->CreateTableDef("Customers")); }), 3010);
  EXPECT_EQ(ErrorNumber([&] { db->TableDefs()->Item("Nope"); }), 3265);
}

TEST_F(DatabaseFileTest, TextAssignedToFieldsConvertsAsDaoDoes) {
  MakeCustomers();
  struct Case {
    const char* field;
    const char* text;
    const char* expected;  // the stored value read back as text; nullptr: the assignment raises
    int error = 0;         // the error number when it raises
  };
  // Six cases are accepted and four refused. The final DCount of 6 proves the refused ones wrote
  // no row. "-1" and "0" are read as True and False. 2024-02-29 exists because 2024 is a leap
  // year; 2023-02-30 does not. The 21-character name is one over Name's size of 20.
  const Case cases[] = {
      {"Active", "True", "True"},
      {"Active", "False", "False"},
      {"Active", "-1", "True"},
      {"Active", "0", "False"},
      {"Active", "maybe", nullptr, host::errors::kDataTypeConversion},
      {"Credit", "12.5", "12.5"},
      {"Credit", "abc", nullptr, host::errors::kDataTypeConversion},
      {"Born", "2024-02-29", "2024-02-29"},
      {"Born", "2023-02-30", nullptr, host::errors::kDataTypeConversion},
      {"Name", "123456789012345678901", nullptr, host::errors::kFieldTooSmall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.text);
    auto rs = db->OpenRecordset("Customers", dbOpenDynaset);
    rs->AddNew();
    // Each new record gets a Name, so the required rule never interferes with the field under
    // test.
    rs->SetValue("Name", com::Variant("x"));
    if (!c.expected) {
      EXPECT_EQ(ErrorNumber([&] { rs->SetValue(c.field, com::Variant(c.text)); }), c.error);
      // CancelUpdate drops the pending new record. Without it the next case's record set would
      // start while this one's AddNew is still open.
      rs->CancelUpdate();
      continue;
    }
    rs->SetValue(c.field, com::Variant(c.text));
    rs->Update();
    // The row just added is read back from the end of the record set.
    rs->MoveLast();
    const com::Variant value = rs->Value(c.field);
    if (std::string(c.field) == "Born") {
      // The date is compared through its year, month and day rebuilt as yyyy-mm-dd text, so the
      // check does not depend on how a date prints.
      const auto parts = value.toDate().ToParts();
      char text[16];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.year, parts.month, parts.day);
      EXPECT_EQ(std::string(text), c.expected);
    } else if (std::string(c.field) == "Credit") {
      // 12.5 is the only accepted Credit case, so the expected value is compared as a number here
      // rather than as text.
      EXPECT_DOUBLE_EQ(value.toDouble(), 12.5);
    } else {
      EXPECT_EQ(value.toString(), c.expected);
    }
  }
  EXPECT_EQ(file->DCount("*", "Customers"), 6);  // the refused ones left nothing behind
}

TEST_F(DatabaseFileTest, RequiredAndZeroLengthRulesHoldOnNewRecords) {
  MakeCustomers();
  auto rs = db->OpenRecordset("Customers", dbOpenDynaset);
  rs->AddNew();
  rs->SetValue("Active", com::Variant(true));
  // Update fails while Name is missing, but the pending record stays open. The next SetValue and
  // Update continue the same AddNew.
  EXPECT_EQ(ErrorNumber([&] { rs->Update(); }), 3314);
  rs->SetValue("Name", com::Variant(""));
  // An empty string is not taken as a value for the required field, and it raises 3315 instead of
  // the 3314 for a missing value.
  EXPECT_EQ(ErrorNumber([&] { rs->Update(); }), 3315);
  rs->SetValue("Name", com::Variant("Ann"));
  rs->Update();
  rs->Close();
  // The same rules hold for SQL.
  EXPECT_EQ(ErrorNumber([&] { db->Execute("INSERT INTO Customers (Active) VALUES (True)"); }),
            3314);
  // The refused SQL insert left nothing, so only Ann is counted.
  EXPECT_EQ(file->DCount("*", "Customers"), 1);
  // A default value fills new records.
  auto active = db->TableDefs()->Item("Customers")->Fields()->Item("Active");
  // The default is set after the table and its first row exist. It applies to later inserts that
  // leave Active out, as Bob's row shows.
  active->SetDefaultValue("True");
  db->Execute("INSERT INTO Customers (Name) VALUES ('Bob')");
  auto check = db->OpenRecordset("SELECT Active FROM Customers WHERE Name = 'Bob'", dbOpenSnapshot);
  EXPECT_TRUE(check->Value("Active").toBool());
}

TEST_F(DatabaseFileTest, SqlWritesAreCheckedAgainstTheFieldTypes) {
  // The SQL type names become the DAO types: BYTE, SHORT, LONG, BIT, DOUBLE, CURRENCY and TEXT
  // with a size of 5.
  db->Execute(
      "CREATE TABLE Typed (B BYTE, I SHORT, L LONG, F BIT, D DOUBLE, C CURRENCY, T TEXT (5))");
  struct Case {
    const char* sql;
    int error;  // 0: accepted
  };
  const Case cases[] = {
      {"INSERT INTO Typed (L) VALUES ('abc')", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (L) VALUES (300000000000)", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (L) VALUES (-2147483649)", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (B) VALUES (256)", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (B) VALUES (-1)", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (I) VALUES (32768)", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (D) VALUES ('x')", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (C) VALUES ('1,5x')", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (F) VALUES ('maybe')", host::errors::kDataTypeConversion},
      {"INSERT INTO Typed (T) VALUES ('toolong')", host::errors::kFieldTooSmall},
      {"INSERT INTO Typed (L, B, I, D, C, F, T) VALUES (2147483647, 255, -32768, 1.5, 2.25, "
       "True, 'fits')",
       0},
      {"INSERT INTO Typed (L, B, I) VALUES ('-2147483648', '0', '32767')", 0},
      {"UPDATE Typed SET L = 'abc'", host::errors::kDataTypeConversion},
      {"UPDATE Typed SET I = I + 1", host::errors::kDataTypeConversion},
      {"UPDATE Typed SET B = B - 1 WHERE L = 2147483647", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    try {
      db->Execute(c.sql);
      EXPECT_EQ(c.error, 0) << "accepted";
    } catch (const host::HostError& e) {
      EXPECT_EQ(e.Number(), c.error) << e.what();
      if (c.error == host::errors::kDataTypeConversion) {
        // Conversion errors name the column as 'Typed.<column>', so a failing multi-column insert
        // points at its column.
        EXPECT_NE(std::string(e.what()).find("'Typed."), std::string::npos) << e.what();
      }
    }
  }
  // Only the two accepted rows are there, with what was written.
  EXPECT_EQ(file->DCount("*", "Typed"), 2);
  EXPECT_EQ(file->DCount("*", "Typed", "L = 2147483647 AND B = 254"), 1);
  EXPECT_EQ(file->DCount("*", "Typed", "L = -2147483648 AND B = 0 AND I = 32767"), 1);
}

TEST_F(DatabaseFileTest, RelationsAreCheckedWhenAppendedAndEnforcedLater) {
  MakeCustomers();
  MakeOrders();
  // The autonumber gives Ann ID 1, so the order below that points to customer 2 is an orphan.
  AddCustomer("Ann");                                                      // ID 1
  db->Execute("INSERT INTO Orders (OrderID, CustomerID) VALUES (10, 2)");  // no customer 2

  // Each call builds a fresh, unappended relation pairing Customers.ID with Orders.CustomerID, so
  // a refused Append can be retried with a new one.
  auto make = [&](int attributes) {
    auto r = db->CreateRelation("CustomersOrders", "Customers", "Orders", attributes);
    auto f = r->CreateField("ID");
    f->SetForeignName("CustomerID");
    r->Fields()->Append(f);
    return r;
  };
  // The relation is checked against existing data when it is appended. The orphan order makes
  // Append fail with 3378, and the relation is not kept.
  EXPECT_EQ(ErrorNumber([&] { db->Relations()->Append(make(0)); }), 3378);
  EXPECT_EQ(db->Relations()->Count(), 0);
  // A relation with no field pairs is refused with 3366.
  EXPECT_EQ(ErrorNumber([&] {
              db->Relations()->Append(db->CreateRelation("Empty", "Customers", "Orders", 0));
            }),
            3366);

  // Once the orphan is deleted, the same relation appends. This time it carries the cascade-delete
  // attribute.
  db->Execute("DELETE * FROM Orders WHERE CustomerID = 2");
  db->Relations()->Append(make(dbRelationDeleteCascade));
  auto relation = db->Relations()->Item("CustomersOrders");
  EXPECT_EQ(relation->Attributes(), dbRelationDeleteCascade);
  EXPECT_EQ(relation->Fields()->Item(0)->ForeignName(), "CustomerID");
  // The relation's index on the foreign side is marked Foreign.
  EXPECT_TRUE(db->TableDefs()->Item("Orders")->Indexes()->Item("CustomersOrders")->Foreign());

  // Enforcement covers SQL inserts (3201 for customer 5) and table record sets (3201 for customer
  // 7). Order 12 for the existing customer 1 goes in.
  EXPECT_EQ(
      ErrorNumber([&] { db->Execute("INSERT INTO Orders (OrderID, CustomerID) VALUES (11, 5)"); }),
      3201);
  db->Execute("INSERT INTO Orders (OrderID, CustomerID) VALUES (12, 1)");
  auto orders = db->OpenRecordset("Orders", dbOpenTable);
  orders->AddNew();
  orders->SetValue("OrderID", com::Variant(13));
  orders->SetValue("CustomerID", com::Variant(7));
  EXPECT_EQ(ErrorNumber([&] { orders->Update(); }), 3201);
  orders->Close();
  // Deleting customer 1 cascades to order 12, the only order left, so Orders becomes empty.
  db->Execute("DELETE FROM Customers WHERE ID = 1");
  EXPECT_EQ(file->DCount("*", "Orders"), 0);  // cascaded
  // Orders cannot be dropped while the relation refers to it (3303).
  EXPECT_EQ(ErrorNumber([&] { db->TableDefs()->Delete("Orders"); }), 3303);
}

TEST_F(DatabaseFileTest, PropertiesAreCreatedAppendedAndKept) {
  MakeCustomers();
  auto t = db->TableDefs()->Item("Customers");
  auto description = t->CreateProperty("Description", dbText, com::Variant("People who buy"));
  // A user-defined property is created with its type and value, then appended. Appending a second
  // property of the same name fails with 3367.
  t->Properties()->Append(description);
  EXPECT_EQ(
      ErrorNumber([&] {
        t->Properties()->Append(t->CreateProperty("Description", dbText, com::Variant("again")));
      }),
      3367);
  // DateCreated is built in and cannot be set (3219).
  EXPECT_EQ(ErrorNumber([&] { t->Properties()->Item("DateCreated")->SetValue(com::Variant("x")); }),
            3219);
  EXPECT_EQ(ErrorNumber([&] { t->Properties()->Item("Missing"); }), 3265);
  // CreateProperty converts the value to the given type at once. "abc" as an integer fails with
  // 3421, and so does a later SetValue that cannot convert.
  EXPECT_EQ(ErrorNumber([&] { t->CreateProperty("RowHeight", dbInteger, com::Variant("abc")); }),
            3421);
  EXPECT_EQ(ErrorNumber([&] {
              auto p = t->CreateProperty("Size2", dbLong);
              p->SetValue(com::Variant("not a number"));
            }),
            3421);
  db->Properties()->Append(db->CreateProperty("AppTitle", dbText, com::Variant("Shop")));
  // Closing writes everything out, so the reopen below reads the properties from disk.
  file->Close();

  auto again = DatabaseFile::Open(dir / "db.accdb", false)->Dao();
  EXPECT_EQ(
      again->TableDefs()->Item("Customers")->Properties()->Item("Description")->Value().toString(),
      "People who buy");
  EXPECT_EQ(again->Properties()->Item("AppTitle")->Value().toString(), "Shop");
  // The table's document shows the same property.
  auto doc = again->Containers()->Item("Tables")->Documents()->Item("Customers");
  EXPECT_EQ(doc->Properties()->Item("Description")->Value().toString(), "People who buy");
}

TEST_F(DatabaseFileTest, FieldAndIndexPropertiesFollowTheirTableOnly) {
  // Each table has a field and an index with a Description; the names hold characters beyond
  // ASCII and the LIKE wildcards, which must match only themselves.
  auto make = [&](const std::string& name) {
    auto t = db->CreateTableDef(name);
    auto f = t->CreateField("Straße", dbText, 20);
    t->Fields()->Append(f);
    auto i = t->CreateIndex("Idx");
    i->SetFieldList("+Straße");
    t->Indexes()->Append(i);
    db->TableDefs()->Append(t);
    auto field = db->TableDefs()->Item(name)->Fields()->Item("Straße");
    field->Properties()->Append(field->CreateProperty("Description", dbText, com::Variant(name)));
    auto index = db->TableDefs()->Item(name)->Indexes()->Item("Idx");
    index->Properties()->Append(index->CreateProperty("Description", dbText, com::Variant(name)));
  };
  auto description = [&](const char* kind, const std::string& table,
                         const std::string& member) -> std::string {
    const auto p = file->GetProperty(kind, standin::FieldOwner(table, member), "Description");
    return p ? p->value.toString() : "<none>";
  };
  // Cust11 and CustX1 would match the patterns Cust_1 and Cust%1 if those were used as LIKE
  // patterns, since '_' matches one character and '%' any run. They exist to catch a rename or
  // delete that reaches look-alike tables.
  for (const char* name : {"Kundenübersicht", "Cust_1", "Cust11", "Cust%1", "CustX1"}) make(name);

  struct Case {
    const char* from;
    const char* to;
  };
  const Case renames[] = {
      {"Kundenübersicht", "Übersicht der Kunden"}, {"Cust_1", "Cust_2"}, {"Cust%1", "Cust%2"}};
  for (const Case& c : renames) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    // Renaming the table must move the field and index properties to the new table name and leave
    // none under the old one.
    db->TableDefs()->Item(c.from)->SetName(c.to);
    EXPECT_EQ(description(standin::owner::kField, c.to, "Straße"), c.from);
    EXPECT_EQ(description(standin::owner::kIndex, c.to, "Idx"), c.from);
    EXPECT_EQ(db->TableDefs()
                  ->Item(c.to)
                  ->Fields()
                  ->Item("Straße")
                  ->Properties()
                  ->Item("Description")
                  ->Value()
                  .toString(),
              c.from);
    EXPECT_EQ(description(standin::owner::kField, c.from, "Straße"), "<none>");
  }
  // Deleting a table deletes its members' properties. Cust_2 finds nothing afterwards, while
  // Cust11 and CustX1 still have theirs.
  db->TableDefs()->Delete("Cust_2");
  db->TableDefs()->Delete("Cust%2");
  EXPECT_EQ(description(standin::owner::kField, "Cust_2", "Straße"), "<none>");
  // The look-alike tables kept theirs.
  for (const char* name : {"Cust11", "CustX1"}) {
    EXPECT_EQ(description(standin::owner::kField, name, "Straße"), name);
    EXPECT_EQ(description(standin::owner::kIndex, name, "Idx"), name);
  }
}

TEST_F(DatabaseFileTest, CollectionsAndFieldsOutliveWhatTheyCameFrom) {
  MakeCustomers();
  AddCustomer("Ann");
  // A container's properties, asked for through a container that is released at once.
  auto properties = db->Containers()->Item("Tables")->Properties();
  // A container has one property, Name.
  EXPECT_EQ(properties->Count(), 1);
  EXPECT_EQ(properties->Item("Name")->Value().toString(), "Tables");

  // The fields of a record set that the caller no longer holds keep it open.
  std::shared_ptr<host::Collection<Field>> fields;
  std::shared_ptr<Field> name;
  {
    auto rs = db->OpenRecordset("SELECT ID, Name FROM Customers", dbOpenSnapshot);
    // fields and name are the only things kept from the record set. Leaving the block releases rs,
    // but they must still reach its current row.
    fields = rs->Fields();
    name = rs->Fields()->Item("Name");
    EXPECT_EQ(name->Value().toString(), "Ann");
  }
  EXPECT_EQ(fields->Count(), 2);
  EXPECT_EQ(name->Name(), "Name");
  EXPECT_EQ(fields->Item(0)->Name(), "ID");
  EXPECT_EQ(name->Value().toString(), "Ann") << "the field keeps its record set alive";
}

TEST_F(DatabaseFileTest, AReplicableDatabaseGivesItsTablesSystemFields) {
  MakeCustomers();
  db->TableDefs()
      ->Item("Customers")
      ->Fields()
      ->Append(db->TableDefs()->Item("Customers")->CreateField("Note", dbMemo));
  AddCustomer("Ann");
  AddCustomer("Bob");
  // Before the database is replicable its ReplicaID is empty. SetPartialReplica on a relation not
  // yet appended raises nothing.
  EXPECT_EQ(db->ReplicaID(), "");
  auto relation = db->CreateRelation("R", "Customers", "Customers", 0);
  EXPECT_EQ(ErrorNumber([&] { relation->SetPartialReplica(true); }), 0) << "not yet appended";

  // Appending "Replicable" with "T" makes the database replicable. It gets a 38-character id
  // starting with '{', which is also its DesignMasterID.
  db->Properties()->Append(db->CreateProperty("Replicable", dbText, com::Variant("T")));
  const std::string id = db->ReplicaID();
  ASSERT_EQ(id.size(), 38u) << id;
  EXPECT_EQ(id.front(), '{');
  EXPECT_EQ(db->Properties()->Item("DesignMasterID")->Value().toString(), id);

  auto fields = db->TableDefs()->Item("Customers")->Fields();
  struct Case {
    const char* name;
    int type;
  };
  // Customers has 6 user fields: the 5 from MakeCustomers plus the memo Note. Replication adds
  // s_GUID, s_Lineage, s_Generation and one Gen_ field for Note, giving 10. The count of 10 shows
  // no other user field gets a Gen_ field.
  const Case system[] = {{"s_GUID", dbGUID},
                         {"s_Lineage", dbLongBinary},
                         {"s_Generation", dbLong},
                         {"Gen_Note", dbLong}};
  ASSERT_EQ(fields->Count(), 6 + 4);
  for (const Case& c : system) {
    SCOPED_TRACE(c.name);
    auto f = fields->Find(c.name);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Type(), c.type);
    EXPECT_EQ(f->Attributes() & dbSystemField, dbSystemField);
  }
  EXPECT_EQ(fields->Item("Name")->Attributes() & dbSystemField, 0);
  // The rows kept their values and each has its own replication id, new rows too.
  AddCustomer("Cid");
  auto rs = db->OpenRecordset("SELECT Name, s_GUID FROM Customers ORDER BY ID", dbOpenSnapshot);
  std::set<std::string> ids;
  std::vector<std::string> names;
  for (; !rs->Eof(); rs->MoveNext()) {
    names.push_back(rs->Value("Name").toString());
    ids.insert(rs->Value("s_GUID").toString());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Ann", "Bob", "Cid"}));
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids.begin()->size(), 38u);

  // Once only: setting it again changes nothing.
  db->Properties()->Item("Replicable")->SetValue(com::Variant("T"));
  EXPECT_EQ(db->ReplicaID(), id);
  EXPECT_EQ(db->TableDefs()->Item("Customers")->Fields()->Count(), 10);
}

TEST_F(DatabaseFileTest, DocumentDatesChangeWithTheirObjects) {
  MakeCustomers();
  auto doc = db->Containers()->Item("Tables")->Documents()->Item("Customers");
  // DateCreated stays fixed while LastUpdated must rise when a field is appended. EXPECT_GT needs
  // the clock to move between the two reads.
  const auto created = doc->DateCreated();
  const auto before = doc->LastUpdated();
  db->TableDefs()
      ->Item("Customers")
      ->Fields()
      ->Append(db->TableDefs()->Item("Customers")->CreateField("Note", dbMemo));
  EXPECT_GT(doc->LastUpdated(), before);
  EXPECT_EQ(doc->DateCreated(), created);

  // AddObject creates a form row with no DAO object behind it. It then shows as a document in the
  // Forms container.
  file->AddObject("frmMain", standin::msys::kForm);
  auto forms = db->Containers()->Item("Forms")->Documents();
  ASSERT_EQ(forms->Count(), 1);
  auto form = forms->Item("frmMain");
  const auto formBefore = form->LastUpdated();
  // Appending a property to a document counts as a change to it and updates its LastUpdated.
  form->Properties()->Append(form->CreateProperty("Description", dbText, com::Variant("Start")));
  EXPECT_GT(form->LastUpdated(), formBefore);
  EXPECT_EQ(file->GetProperty("Forms", "frmMain", "Description")->value.toString(), "Start");
  // RenameObject carries the form's stored properties to the new name. Adding an object under the
  // taken name then fails with 3012.
  file->RenameObject(standin::msys::kForm, "frmMain", "frmStart");
  EXPECT_EQ(file->GetProperty("Forms", "frmStart", "Description")->value.toString(), "Start");
  EXPECT_EQ(ErrorNumber([&] { file->AddObject("frmStart", standin::msys::kForm); }), 3012);
  // The Databases container lists a SummaryInfo document that the test never created.
  EXPECT_TRUE(db->Containers()->Item("Databases")->Documents()->Contains("SummaryInfo"));
}

TEST_F(DatabaseFileTest, ImportExportSpecTableStatementsRunAsWritten) {
  db->Execute(
      "CREATE TABLE [MSysIMEXSpecs] ( [DateDelim] TEXT (2), [DateFourDigitYear] BIT, "
      "[DateLeadingZeros] BIT, [DateOrder] SHORT, [DecimalPoint] TEXT (2), [FieldSeparator] TEXT "
      "(2), [FileType] SHORT, [SpecID] AUTOINCREMENT, [SpecName] TEXT (64), [SpecType] BYTE, "
      "[StartRow] LONG, [TextDelim] TEXT (2), [TimeDelim] TEXT (2));");
  db->Execute(
      "CREATE TABLE [MSysIMEXColumns] ( [Attributes] LONG, [DataType] SHORT, [FieldName] TEXT "
      "(64), [IndexType] BYTE, [SkipColumn] BIT, [SpecID] LONG, [Start] SHORT, [Width] SHORT);");
  // Each statement runs through a temporary saved query that is deleted afterwards, so the
  // QueryDefs end with no such query left.
  auto runAsQuery = [&](const std::string& sql) {
    auto q = db->CreateQueryDef("___TAVRO_Import_SPEC___", sql);
    q->Execute();
    db->QueryDefs()->Delete("___TAVRO_Import_SPEC___");
  };
  runAsQuery(
      "INSERT INTO [MSysIMEXSpecs] "
      "([DateDelim],[DateFourDigitYear],[DateLeadingZeros],[DateOrder],[DecimalPoint],["
      "FieldSeparator],[FileType],[SpecName],[SpecType],[StartRow],[TextDelim],[TimeDelim]) "
      "VALUES('.',True,False,1,',',';',1252,'Import-Spec',1,0,'\"',':');");
  runAsQuery(
      "INSERT INTO [MSysIMEXColumns] "
      "([Attributes],[DataType],[FieldName],[IndexType],[SkipColumn],[SpecID],[Start],[Width]) "
      "VALUES(0,10,'Name',0,False,DFirst('SpecID','MSysIMEXSpecs','SpecName=''Import-Spec'''),1,20)"
      ";");
  auto spec = db->OpenRecordset("SELECT * FROM MSysIMEXSpecs WHERE SpecID=1", dbOpenSnapshot);
  ASSERT_FALSE(spec->Eof());
  EXPECT_EQ(spec->Value("SpecName").toString(), "Import-Spec");
  EXPECT_TRUE(spec->Value("DateFourDigitYear").toBool());
  // A column created as BIT reads back as dbBoolean.
  EXPECT_EQ(spec->Fields()->Item("DateFourDigitYear")->Type(), dbBoolean);
  spec->Close();
  EXPECT_EQ(file->DCount("*", "MSysIMEXColumns", "SpecID=1"), 1);
  EXPECT_EQ(file->DCount("*", "MSysIMEXSpecs", "SpecName='Import-Spec'"), 1);
  // The subquery picks the spec's id, so its columns are deleted before the spec row itself.
  runAsQuery(
      "DELETE * FROM [MSysIMEXColumns] WHERE SpecID=(SELECT SpecID FROM [MSysIMEXSpecs] WHERE "
      "SpecName='Import-Spec');");
  runAsQuery("DELETE * FROM [MSysIMEXSpecs] WHERE SpecName='Import-Spec';");
  EXPECT_EQ(file->DCount("*", "MSysIMEXColumns"), 0);
  EXPECT_EQ(file->DCount("*", "MSysIMEXSpecs"), 0);
  EXPECT_FALSE(db->QueryDefs()->Contains("___TAVRO_Import_SPEC___"));
}

TEST_F(DatabaseFileTest, SystemObjectListingsAnswerTheHostQueries) {
  MakeCustomers();
  MakeOrders();
  // The '~' name and the table made straight through the SQLite handle below must stay out of the
  // user listings.
  file->AddObject("~TMPCLP1", standin::msys::kForm);
  file->AddObject("frmMain", standin::msys::kForm);
  // Only Orders gets LvExtra data, so the IS NULL test further down finds exactly one table.
  file->SetLvExtra("Orders", std::vector<std::uint8_t>{1, 2, 3});
  sqlite3_exec(file->Handle(), "CREATE TABLE \"~standin_forms\" (x)", nullptr, nullptr, nullptr);

  // Counts Customers and Orders. Filtering out names beginning with "MSys" and "~" drops the
  // system and temporary entries.
  EXPECT_EQ(file->DCount("*", "MSysObjects",
                         "(Type IN (1,4,6)) AND (Left$(Name,4)<>'MSys') AND (Left$(Name,1)<>'~')"),
            2);
  // Forms carry Type -32768 in MSysObjects. ~TMPCLP1 is filtered out, so frmMain is the only row.
  auto rs = db->OpenRecordset(
      "SELECT Type,Name,DateCreate,DateUpdate,Flags FROM MSysObjects WHERE (Type IN (-32768)) AND "
      "(Left$(Name,1)<>'~') AND (Left$(Name,4)<>'MSys') ORDER BY DateUpdate",
      dbOpenSnapshot);
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Value("Name").toString(), "frmMain");
  EXPECT_EQ(rs->Value("Type").toInt32(), -32768);
  EXPECT_EQ(rs->Fields()->Item("DateCreate")->Type(), dbDate);
  rs->MoveNext();
  EXPECT_TRUE(rs->Eof());
  EXPECT_EQ(ErrorNumber([&] { rs->AddNew(); }), 3027);  // snapshots are read-only

  auto macros = db->OpenRecordset(
      "SELECT [Name], DateCreate, DateUpdate FROM MSysObjects WHERE Not IsNull(LvExtra) and Type=1",
      dbOpenSnapshot);
  ASSERT_FALSE(macros->Eof());
  EXPECT_EQ(macros->Value("Name").toString(), "Orders");
  // The leading space in the criteria string must not stop DCount.
  EXPECT_EQ(file->DCount("*", "MSysObjects", " Not IsNull(LvExtra) and Type=1"), 1);
  // The stand-in's own tables never show among user tables.
  for (int i = 0; i < db->TableDefs()->Count(); ++i) {
    EXPECT_EQ(db->TableDefs()->Item(i)->Name().find("~standin_"), std::string::npos);
  }
}

TEST_F(DatabaseFileTest, EveryKindOfObjectHasItsTypeAndItsContainer) {
  MakeCustomers();
  MakeOrders();
  db->CreateQueryDef("qryCustomers", "SELECT * FROM Customers");
  auto relation = db->CreateRelation("CustomersOrders", "Customers", "Orders", 0);
  auto pair = relation->CreateField("ID");
  pair->SetForeignName("CustomerID");
  relation->Fields()->Append(pair);
  db->Relations()->Append(relation);
  struct Case {
    const char* name;
    int type;               // MSysObjects.Type
    const char* container;  // the container that lists it
  };
  // The table, query and relation already have MSysObjects rows from the DAO calls above. The loop
  // below adds only the kinds with a negative type, which no DAO call creates here.
  const Case cases[] = {
      {"Customers", standin::msys::kTable, "Tables"},
      {"qryCustomers", standin::msys::kQuery, "Tables"},
      {"CustomersOrders", standin::msys::kRelation, "Relationships"},
      {"frmMain", standin::msys::kForm, "Forms"},
      {"rptSales", standin::msys::kReport, "Reports"},
      {"mcrStart", standin::msys::kMacro, "Scripts"},
      {"basMain", standin::msys::kModule, "Modules"},
      {"dapOrders", standin::msys::kDataAccessPage, "DataAccessPages"},
  };
  for (const Case& c : cases) {
    if (c.type < 0) file->AddObject(c.name, c.type);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file->DCount("*", "MSysObjects",
                           "Name='" + std::string(c.name) + "' AND Type=" + std::to_string(c.type)),
              1);
    // ContainerOfType maps each type to its container. Queries are listed under "Tables" together
    // with the tables.
    EXPECT_EQ(standin::ContainerOfType(c.type), c.container);
    auto documents = db->Containers()->Item(c.container)->Documents();
    ASSERT_TRUE(documents->Contains(c.name));
    EXPECT_EQ(documents->Item(c.name)->Name(), c.name);
  }
  // Each design container holds its own kind only.
  for (const char* container : {"Forms", "Reports", "Scripts", "Modules", "DataAccessPages"}) {
    EXPECT_EQ(db->Containers()->Item(container)->Documents()->Count(), 1) << container;
  }
}

TEST_F(DatabaseFileTest, UnsupportedSqlNamesWhatIsMissing) {
  MakeCustomers();
  struct Case {
    const char* sql;
    const char* part;
    int type;  // the saved query's type
  };
  // Each case pairs SQL the engine cannot run with the text the error must name. The third value
  // is the type the saved query reports from its statement.
  const Case cases[] = {
      {"TRANSFORM Count(ID) SELECT Name FROM Customers GROUP BY Name PIVOT Active", "TRANSFORM",
       dbQCrosstab},
      {"SELECT Format(Born, 'yyyy') FROM Customers", "Format", dbQSelect},
      {"SELECT * INTO Copy FROM Customers", "SELECT ... INTO", dbQMakeTable},
      {"SELECT * FROM Customers IN 'other.mdb'", "IN '<database>'", dbQSelect},
      {"PARAMETERS [Which] Long; SELECT * FROM Customers WHERE ID = [Which]", "PARAMETERS",
       dbQSelect},
      {"PARAMETERS [Which] Long; DELETE * FROM Customers WHERE ID = [Which]", "PARAMETERS",
       dbQDelete},
      {"SELECT * FROM Customers WHERE ID = [Forms]![frmMain]![txtID]", "'!' operator", dbQSelect},
  };
  // Unsupported SQL raises 3000, and its message must contain the named part.
  auto expectUnsupported = [](const std::function<void()>& run, const Case& c) {
    try {
      run();
      ADD_FAILURE() << c.sql;
    } catch (const host::HostError& e) {
      EXPECT_EQ(e.Number(), 3000) << c.sql;
      EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << e.what();
    }
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    expectUnsupported([&] { db->OpenRecordset(c.sql, dbOpenSnapshot); }, c);
    // A saved query keeps such SQL as written; only running it fails.
    const std::string name = "q" + std::to_string(++n);
    auto query = db->CreateQueryDef(name, c.sql);
    EXPECT_EQ(db->QueryDefs()->Item(name)->SQL(), c.sql);
    EXPECT_EQ(query->Type(), c.type);
    // Select and crosstab queries are run by opening them, and action queries through Execute.
    // Both ways must raise the same unsupported error.
    if (c.type == dbQSelect || c.type == dbQCrosstab) {
      expectUnsupported([&] { db->OpenRecordset(name, dbOpenSnapshot); }, c);
    } else {
      expectUnsupported([&] { query->Execute(); }, c);
    }
    // SetSQL on an existing query stores unsupported text as written too.
    auto plain = db->CreateQueryDef("plain" + std::to_string(n), "SELECT * FROM Customers");
    plain->SetSQL(c.sql);
    EXPECT_EQ(plain->SQL(), c.sql);
  }
  // None of the statements ran, so Customers is still empty.
  EXPECT_EQ(file->DCount("*", "Customers"), 0);
  // A missing table raises 3078, not the unsupported error.
  EXPECT_EQ(ErrorNumber([&] { db->OpenRecordset("SELECT * FROM Nowhere", dbOpenSnapshot); }), 3078);
  // Keywords of the engine's own dialect are refused by name; the same words as plain column
  // names stay names.
  for (const auto& [sql, word] :
       {std::pair{"SELECT * FROM Customers LIMIT 5", "'LIMIT'"},
        std::pair{"SELECT * FROM Customers WHERE Name GLOB 'A*'", "'GLOB'"},
        std::pair{"SELECT Name FROM Customers ORDER BY Name COLLATE NOCASE", "'COLLATE'"}}) {
    // The init-capture copies the structured binding into the lambda, since a binding cannot be
    // captured directly before C++20. The third field of Case is not used by expectUnsupported.
    expectUnsupported([&, sql = sql] { db->OpenRecordset(sql, dbOpenSnapshot); },
                      Case{sql, word, 0});
  }
  // LIMIT and OFFSET are refused as keywords above, but here they work as column names.
  db->Execute("CREATE TABLE Window (Limit LONG, Offset LONG)");
  db->Execute("INSERT INTO Window (Limit, Offset) VALUES (1, 2)");
  auto rs = db->OpenRecordset("SELECT Limit, Offset FROM Window WHERE Limit = 1", dbOpenSnapshot);
  EXPECT_EQ(rs->Value("Offset").toInt32(), 2);
  // What is no SQL statement at all is still refused when it is saved.
  EXPECT_NE(ErrorNumber([&] { db->CreateQueryDef("qBad", "SELEKT 1"); }), 0);
  EXPECT_FALSE(db->QueryDefs()->Contains("qBad"));
}

TEST_F(DatabaseFileTest, ADamagedCatalogIsReportedWithTheFileName) {
  MakeCustomers();
  // Drops one of the catalog tables behind the file's back. The next read of field definitions
  // must fail with 3049 and name the file's path.
  ASSERT_EQ(
      sqlite3_exec(file->Handle(), "DROP TABLE \"~catalog_fields\"", nullptr, nullptr, nullptr),
      SQLITE_OK);
  try {
    db->TableDefs()->Item("Customers")->Fields()->Count();
    FAIL() << "read the fields of a damaged catalog";
  } catch (const host::HostError& e) {
    EXPECT_EQ(e.Number(), 3049);
    EXPECT_NE(std::string(e.what()).find((dir / "db.accdb").string()), std::string::npos)
        << e.what();
  }
}

TEST_F(DatabaseFileTest, LinkedTablesReadThroughToTheirSource) {
  {
    auto source = DatabaseFile::Create(dir / "backend.mdb", FileFormat::Access2000);
    source->Dao()->Execute("CREATE TABLE Prices (Item TEXT (10), Price CURRENCY)");
    source->Dao()->Execute("INSERT INTO Prices (Item, Price) VALUES ('Tea', 2.5)");
  }
  // The 0 leaves attributes unset, "Prices" names the source table, and the ";DATABASE=" connect
  // string names the file that holds it.
  auto link = db->CreateTableDef("LinkedPrices", 0, "Prices",
                                 ";DATABASE=" + (dir / "backend.mdb").string());
  db->TableDefs()->Append(link);
  auto t = db->TableDefs()->Item("LinkedPrices");
  EXPECT_EQ(t->SourceTableName(), "Prices");
  // An appended link reports dbAttachedTable. Its field types come from the source table, so Price
  // reads as currency.
  EXPECT_NE(t->Attributes() & dbAttachedTable, 0);
  EXPECT_EQ(t->Fields()->Item("Price")->Type(), dbCurrency);
  auto rs = t->OpenRecordset();
  ASSERT_FALSE(rs->Eof());
  EXPECT_EQ(rs->Value("Item").toString(), "Tea");
  EXPECT_DOUBLE_EQ(rs->Value("Price").toDouble(), 2.5);
  // Record sets on the link refuse AddNew with 3027, as snapshots do.
  EXPECT_EQ(ErrorNumber([&] { rs->AddNew(); }), 3027);
  rs->Close();
  EXPECT_EQ(file->DCount("*", "LinkedPrices"), 1);
  auto msys =
      db->OpenRecordset("SELECT Type FROM MSysObjects WHERE Name='LinkedPrices'", dbOpenSnapshot);
  // Linked tables carry Type 6 in MSysObjects.
  EXPECT_EQ(msys->Value("Type").toInt32(), 6);
}

TEST_F(DatabaseFileTest, DenyWriteKeepsOtherWritersOut) {
  MakeOrders();
  // dbDenyWrite keeps other writers out while this record set is open. Its own AddNew and Update
  // still work.
  auto owner = db->OpenRecordset("Orders", dbOpenDynaset, dbDenyWrite);
  owner->AddNew();
  owner->SetValue("OrderID", com::Variant(1));
  owner->Update();
  auto other = db->OpenRecordset("Orders", dbOpenDynaset);
  // Both another record set's AddNew and an SQL DELETE are refused with 3211 until the owner
  // closes.
  EXPECT_EQ(ErrorNumber([&] { other->AddNew(); }), 3211);
  EXPECT_EQ(ErrorNumber([&] { db->Execute("DELETE FROM Orders"); }), 3211);
  owner->Close();
  EXPECT_NO_THROW(db->Execute("DELETE FROM Orders"));
}

TEST_F(DatabaseFileTest, RecordSetWritesAreCommittedInBoundedBatches) {
  MakeOrders();
  file->Close();  // written out whole, so that other connections recognize the file
  file = DatabaseFile::Open(dir / "db.accdb", false);
  db = file->Dao();
  using Clock = std::chrono::steady_clock;
  auto rs = db->OpenRecordset("Orders", dbOpenDynaset);
  // Adds rows with OrderID running from 'from' to from + count - 1. The rows are added through the
  // one dynaset rs.
  auto add = [&](int from, int count) {
    for (int i = from; i < from + count; ++i) {
      rs->AddNew();
      rs->SetValue("OrderID", com::Variant(i));
      rs->Update();
    }
  };
  // Another connection of this thread that needs the file commits the open record set's
  // batch instead of waiting for it.
  add(0, 3);
  // The first three rows are still held in rs's uncommitted batch. A second connection in this
  // thread must commit that batch instead of waiting for it, so the insert below finishes well
  // under 1500 ms and sees 3 + 1 = 4 rows.
  auto second = DatabaseFile::Open(dir / "db.accdb", false);
  const auto start = Clock::now();
  second->Dao()->Execute("INSERT INTO Orders (OrderID) VALUES (-1)");
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(1500)) << "waited for the lock";
  EXPECT_EQ(second->DCount("*", "Orders"), 4);

  // A full batch is committed while the record set stays open: another thread, which cannot
  // reach this connection, reads the rows and can write at once.
  add(3, DatabaseFile::State::kLazyBatchRows);
  int seen = -1, error = -1;
  std::thread([&] {
    auto third = DatabaseFile::Open(dir / "db.accdb", false);
    seen = third->DCount("*", "Orders");
    error = ErrorNumber([&] { third->Dao()->Execute("DELETE FROM Orders WHERE OrderID = -1"); });
  }).join();
  // The other thread sees kLazyBatchRows + 3 earlier rows + the -1 row. Its delete of -1 succeeds
  // at once, so no lock is still held.
  EXPECT_EQ(seen, DatabaseFile::State::kLazyBatchRows + 4);
  EXPECT_EQ(error, 0);
  // The record set goes on writing after the commits; Close commits the rest.
  add(5000, 2);
  rs->Close();
  // The total is kLazyBatchRows + 3 + the last 2, because the other thread deleted -1.
  EXPECT_EQ(second->DCount("*", "Orders"), DatabaseFile::State::kLazyBatchRows + 3 + 2);
}

TEST_F(DatabaseFileTest, AFailedChangeLeavesTheFileAsItWas) {
  MakeCustomers();
  AddCustomer("Ann");
  AddCustomer("Ann");
  // A unique index over duplicate data is refused and leaves no trace.
  auto t = db->TableDefs()->Item("Customers");
  auto unique = t->CreateIndex("UniqueName");
  unique->SetUnique(true);
  unique->SetFieldList("Name");
  // Name holds "Ann" twice, so a unique index on it is refused with 3022 and is not listed
  // afterwards.
  EXPECT_EQ(ErrorNumber([&] { t->Indexes()->Append(unique); }), 3022);
  EXPECT_FALSE(t->Indexes()->Contains("UniqueName"));
  {
    // The transaction covers both the SQL delete and the MSysObjects row added by AddObject.
    // Leaving the scope without a commit rolls both back.
    DatabaseFile::Transaction tx(*file);
    db->Execute("DELETE FROM Customers");
    file->AddObject("rptGone", standin::msys::kReport);
  }  // not committed
  EXPECT_EQ(file->DCount("*", "Customers"), 2);
  EXPECT_FALSE(file->FindObject(standin::msys::kReport, "rptGone"));
}

TEST_F(DatabaseFileTest, RecordSetsMoveAndCount) {
  MakeCustomers();
  for (const char* n : {"A", "B", "C"}) AddCustomer(n);
  auto rs = db->OpenRecordset("SELECT Name FROM Customers ORDER BY Name DESC", dbOpenDynaset);
  // Before MoveLast a dynaset counts only the rows reached so far, which is 1. After MoveLast it
  // counts all 3. Sorting by Name descending gives C, B, A.
  EXPECT_EQ(rs->RecordCount(), 1);
  rs->MoveLast();
  EXPECT_EQ(rs->RecordCount(), 3);
  EXPECT_EQ(rs->Value("Name").toString(), "A");
  rs->MovePrevious();
  EXPECT_EQ(rs->Value("Name").toString(), "B");
  rs->MoveFirst();
  EXPECT_EQ(rs->Value("Name").toString(), "C");
  // With no type given, opening a table name gives a table-type record set. Its RecordCount is all
  // 3 at once.
  auto table = db->OpenRecordset("Customers");
  EXPECT_EQ(table->Type(), dbOpenTable);
  EXPECT_EQ(table->RecordCount(), 3);
  // Edit changes the current row, and the count of one "Z" shows exactly one row changed.
  table->Edit();
  table->SetValue("Name", com::Variant("Z"));
  table->Update();
  EXPECT_EQ(table->Value("Name").toString(), "Z");
  EXPECT_EQ(file->DCount("*", "Customers", "Name='Z'"), 1);
}

}  // namespace
