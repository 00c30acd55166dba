// A table rebuilt in place (made replicable, a default value changed) keeps what refers to it:
// the relations of other tables and the queries over it.
#include <gtest/gtest.h>

#include <functional>

#include "ErrorNumber.h"
#include "addin/host/Dao.h"
#include "standins/access/data/DatabaseFile.h"
#include "support/TempDir.h"

namespace {

using namespace host::dao;
using standin::DatabaseFile;
using standin::FileFormat;
using standintest::ErrorNumber;

// One way of rebuilding Customers in place; the label becomes the test's name through the name
// generator passed to INSTANTIATE_TEST_SUITE_P.
struct Rebuild {
  const char* label;
  std::function<void(Database&)> run;
};

class TableRebuild : public ::testing::TestWithParam<Rebuild> {
 protected:
  testsupport::TempDir dir;
  // Each test gets a new database file in its own temporary directory; dir is declared first, so
  // it exists before Create runs.
  std::shared_ptr<DatabaseFile> file =
      DatabaseFile::Create(dir / "db.accdb", FileFormat::Access2007);
  std::shared_ptr<Database> db = file->Dao();
};

// The relation, the query and one row in each table are set up before the rebuild, so every check
// after it tests what the rebuild kept.
TEST_P(TableRebuild, KeepsRelationsAndQueries) {
  db->Execute("CREATE TABLE Customers (ID LONG CONSTRAINT PrimaryKey PRIMARY KEY, Name TEXT (20))");
  db->Execute("CREATE TABLE Orders (OrderID LONG, CustomerID LONG)");
  auto relation = db->CreateRelation("CustomersOrders", "Customers", "Orders", 0);
  auto field = relation->CreateField("ID");
  field->SetForeignName("CustomerID");
  relation->Fields()->Append(field);
  db->Relations()->Append(relation);
  db->CreateQueryDef("qryNames", "SELECT Name FROM Customers");
  db->Execute("INSERT INTO Customers (ID, Name) VALUES (1, 'Ann')");
  db->Execute("INSERT INTO Orders (OrderID, CustomerID) VALUES (10, 1)");

  // Runs the rebuild under test on the same open Database.
  GetParam().run(*db);

  auto names = db->QueryDefs()->Item("qryNames")->OpenRecordset(dbOpenSnapshot, 0);
  ASSERT_FALSE(names->Eof());
  EXPECT_EQ(names->Value("Name").toString(), "Ann");
  names->Close();
  // Customer 9 does not exist, so the relation must refuse the order, with 3201 as the message
  // names.
  EXPECT_EQ(
      ErrorNumber([&] { db->Execute("INSERT INTO Orders (OrderID, CustomerID) VALUES (11, 9)"); }),
      3201)
      << "an order without its customer";
  // Deleting customer 1 must fail with 3200 while order 10 still refers to it.
  EXPECT_EQ(ErrorNumber([&] { db->Execute("DELETE * FROM Customers WHERE ID = 1"); }), 3200)
      << "a customer with orders";
  // One row left shows the refused insert added nothing and order 10 survived.
  EXPECT_EQ(file->DCount("*", "Orders"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, TableRebuild,
    ::testing::Values(
        Rebuild{"MadeReplicable",
                [](Database& db) {
                  db.Properties()->Append(
                      db.CreateProperty("Replicable", dbText, com::Variant("T")));
                  // The test expects the database to get a ReplicaID string of 38 characters and
                  // Customers to gain an s_GUID column.
                  EXPECT_EQ(db.ReplicaID().size(), 38u);
                  EXPECT_TRUE(db.TableDefs()->Item("Customers")->Fields()->Contains("s_GUID"));
                }},
        Rebuild{
            "DefaultValueChanged",
            [](Database& db) {
              // The new default is a text expression, so it carries its own double quotes.
              db.TableDefs()->Item("Customers")->Fields()->Item("Name")->SetDefaultValue("\"new\"");
            }}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
