// Relations as files: the round trip through the stand-in, the golden file, the replacement of
// an existing relation, bad files, and relations kept when a table is re-imported over itself.
#include <gtest/gtest.h>

#include <string>

#include "addin/host/Dao.h"
#include "engine/formats/FormatsFixture.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uObjectIO.h"
#include "engine/uRelationFormat.h"
#include "foundation/uObjectKinds.h"

namespace enginetest {
namespace {

namespace dao = host::dao;
using tavro::okRelation;
using tavro::okTable;

// Customers keyed by two fields, orders pointing at them by two fields.
class RelationFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    auto db = Db();
    db->Execute(
        "CREATE TABLE Customers (Country TEXT (2), ID LONG, Name TEXT (50), CONSTRAINT PK "
        "PRIMARY KEY (Country, ID))");
    db->Execute("CREATE TABLE Orders (OrderNo LONG, CustCountry TEXT (2), CustID LONG)");
    db->Execute("INSERT INTO Customers (Country, ID, Name) VALUES ('DE', 1, 'Huber')");
    db->Execute("INSERT INTO Customers (Country, ID, Name) VALUES ('AT', 2, 'Gruber')");
    db->Execute("INSERT INTO Orders (OrderNo, CustCountry, CustID) VALUES (10, 'AT', 2)");
    tavro::AppendRelation(*db, kRelation);
  }

  std::shared_ptr<dao::Database> Db() { return env_.App().CurrentDb(); }
  std::optional<tavro::TRelationDef> Relation(const std::string& name) {
    auto relation = Db()->Relations()->Find(name);
    if (!relation) return std::nullopt;
    return tavro::RelationDefOf(*relation);
  }
  fs::path FileOf(const std::string& name) const {
    return env_.Project() / tavro::ObjectFileName(tavro::KindLetter(okRelation), name);
  }

  const tavro::TRelationDef kRelation{"CustomersOrders",
                                      "Customers",
                                      "Orders",
                                      dao::dbRelationUpdateCascade,
                                      {{"Country", "CustCountry"}, {"ID", "CustID"}}};
  ObjectIOEnvironment env_{11};
};

bool operator==(const tavro::TRelationDef& a, const tavro::TRelationDef& b) {
  return a.name == b.name && a.table == b.table && a.foreignTable == b.foreignTable &&
         a.attributes == b.attributes && a.fields == b.fields &&
         a.partialReplica == b.partialReplica;
}

TEST_F(RelationFormatTest, TwoFieldPairsMakeTheRoundTripAndMatchTheGoldenFile) {
  ASSERT_TRUE(tavro::ExportObject(okRelation, "CustomersOrders"));
  const std::string written = ReadBytes(FileOf("CustomersOrders"));
  EXPECT_EQ(written, FormatGolden("L_CustomersOrders.def", written));

  ASSERT_TRUE(tavro::DeleteObject(okRelation, "CustomersOrders"));
  EXPECT_FALSE(Relation("CustomersOrders"));
  ASSERT_TRUE(tavro::ImportObject(okRelation, "CustomersOrders"));
  ASSERT_TRUE(Relation("CustomersOrders"));
  EXPECT_TRUE(*Relation("CustomersOrders") == kRelation);
  EXPECT_TRUE(tavro::ObjectExists(okRelation, "CustomersOrders"));

  ASSERT_TRUE(tavro::ExportObject(okRelation, "CustomersOrders"));
  EXPECT_EQ(ReadBytes(FileOf("CustomersOrders")), written);
}

// Whatever Overwrite says, the relation of the file takes the place of the one in the database.
TEST_F(RelationFormatTest, AnExistingRelationIsReplacedWithoutRename) {
  env_.Settings().Overwrite = false;
  ASSERT_TRUE(tavro::ExportObject(okRelation, "CustomersOrders"));
  std::string text = ReadBytes(FileOf("CustomersOrders"));
  const std::string from = "<Attributes value=\"256\" />";
  ASSERT_NE(text.find(from), std::string::npos) << text;
  text.replace(text.find(from), from.size(), "<Attributes value=\"4352\" />");
  WriteBytes(FileOf("CustomersOrders"), text);

  ASSERT_TRUE(tavro::ImportObject(okRelation, "CustomersOrders"));
  EXPECT_EQ(Relation("CustomersOrders")->attributes, 4352);
  EXPECT_EQ(Db()->Relations()->Count(), 1);
}

struct BadRelationFile {
  const char* what;
  const char* text;
  const char* fault;  // a part of the log line
};

constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n";

const BadRelationFile kBadFiles[] = {
    {"not well-formed", "<Relation><Name value=\"CustomersOrders\"></Relation>", "not well-formed"},
    {"another kind", "<TableDef name=\"Customers\" />", "another kind"},
    {"missing table",
     "<Relation><Name value=\"CustomersOrders\"/><Table value=\"Nowhere\"/>"
     "<ForeignTable value=\"Orders\"/><Attributes value=\"0\"/><Fields>"
     "<Field_0 name=\"ID\" foreignname=\"CustID\"/></Fields></Relation>",
     "Nowhere"},
    {"missing field",
     "<Relation><Name value=\"CustomersOrders\"/><Table value=\"Customers\"/>"
     "<ForeignTable value=\"Orders\"/><Attributes value=\"0\"/><Fields>"
     "<Field_0 name=\"Country\" foreignname=\"CustCountry\"/>"
     "<Field_1 name=\"ID\" foreignname=\"NoSuchField\"/></Fields></Relation>",
     "NoSuchField"},
    {"empty Fields",
     "<Relation><Name value=\"CustomersOrders\"/><Table value=\"Customers\"/>"
     "<ForeignTable value=\"Orders\"/><Attributes value=\"0\"/><Fields/></Relation>",
     "L_CustomersOrders.def"},
    {"attributes not a number",
     "<Relation><Name value=\"CustomersOrders\"/><Table value=\"Customers\"/>"
     "<ForeignTable value=\"Orders\"/><Attributes value=\"cascade\"/><Fields>"
     "<Field_0 name=\"ID\" foreignname=\"CustID\"/></Fields></Relation>",
     "cascade"},
};

// A bad file gives false and one log line naming the file and the fault, and the relation of
// that name stays as it was.
TEST_F(RelationFormatTest, BadFilesFailAndLeaveTheRelationAsItWas) {
  for (const BadRelationFile& bad : kBadFiles) {
    SCOPED_TRACE(bad.what);
    const fs::path file = FileOf("CustomersOrders");
    WriteBytes(file, std::string(kHead) + bad.text);
    env_.ClearLog();
    EXPECT_FALSE(tavro::ImportObject(okRelation, "CustomersOrders"));
    const auto log = env_.LogEntries();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("[ERR] Error importing relation 'CustomersOrders'"), std::string::npos)
        << log[0];
    EXPECT_NE(log[0].find(file.string()), std::string::npos) << log[0];
    EXPECT_NE(log[0].find(bad.fault), std::string::npos) << log[0];
    ASSERT_TRUE(Relation("CustomersOrders"));
    EXPECT_TRUE(*Relation("CustomersOrders") == kRelation);
  }
}

TEST_F(RelationFormatTest, ExportOfAMissingRelationLogsReadingAndSaving) {
  EXPECT_FALSE(tavro::ExportObject(okRelation, "NoSuchRelation"));
  EXPECT_EQ(env_.CountLog("[ERR] Error reading relation 'NoSuchRelation'"), 1);
  EXPECT_EQ(env_.CountLog("[ERR] Error saving relation 'NoSuchRelation'"), 1);
  EXPECT_FALSE(fs::exists(FileOf("NoSuchRelation")));
}

// A table on either side of a relation is re-imported over itself: the relation comes back on
// the new table, and no message names a table the user does not have.
TEST_F(RelationFormatTest, ATableReimportedWithOverwriteKeepsItsRelations) {
  env_.Settings().Overwrite = true;
  env_.Settings().ExportData = true;
  env_.Settings().SetDataTables("*");
  env_.Settings().ExportIndexes = true;
  // A table related to itself as well.
  Db()->Execute("CREATE TABLE Staff (ID LONG, Boss LONG, CONSTRAINT PK PRIMARY KEY (ID))");
  const tavro::TRelationDef boss{"StaffBoss", "Staff", "Staff", 0, {{"ID", "Boss"}}};
  tavro::AppendRelation(*Db(), boss);
  for (const char* table : {"Customers", "Orders", "Staff"}) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(tavro::ExportObject(okTable, table));
    env_.ClearLog();
    EXPECT_TRUE(tavro::ImportObject(okTable, table));
    ASSERT_TRUE(Relation("CustomersOrders"));
    EXPECT_TRUE(*Relation("CustomersOrders") == kRelation);
    ASSERT_TRUE(Relation("StaffBoss"));
    EXPECT_TRUE(*Relation("StaffBoss") == boss);
    for (const std::string& line : env_.LogEntries())
      EXPECT_EQ(line.find('~'), std::string::npos) << line;
  }
  EXPECT_EQ(env_.App().CurrentDb()->TableDefs()->Find("~old1_Customers"), nullptr);
}

// The new table's records break the relation: the import fails, the old table keeps its
// records and its relation, and the message names the user's table.
TEST_F(RelationFormatTest, ATableWhoseNewRecordsBreakARelationIsNotReplaced) {
  env_.Settings().Overwrite = true;
  env_.Settings().ExportData = true;
  env_.Settings().SetDataTables("*");
  env_.Settings().ExportIndexes = true;
  // The file of Customers without the customer that order 10 points at.
  Db()->Execute("DELETE * FROM Orders");
  Db()->Execute("DELETE * FROM Customers WHERE ID = 2");
  ASSERT_TRUE(tavro::ExportObject(okTable, "Customers"));
  Db()->Execute("INSERT INTO Customers (Country, ID, Name) VALUES ('AT', 2, 'Gruber')");
  Db()->Execute("INSERT INTO Orders (OrderNo, CustCountry, CustID) VALUES (10, 'AT', 2)");

  env_.ClearLog();
  EXPECT_FALSE(tavro::ImportObject(okTable, "Customers"));
  ASSERT_TRUE(Relation("CustomersOrders"));
  EXPECT_TRUE(*Relation("CustomersOrders") == kRelation);
  EXPECT_EQ(Db()->TableDefs()->Item("Customers")->RecordCount(), 2);
  const auto log = env_.LogEntries();
  ASSERT_FALSE(log.empty());
  for (const std::string& line : log) EXPECT_EQ(line.find('~'), std::string::npos) << line;
  EXPECT_EQ(env_.CountLog("'Customers'"), static_cast<int>(log.size()));
  for (int i = 0; i < Db()->TableDefs()->Count(); ++i) {
    const std::string name = Db()->TableDefs()->Item(i)->Name();
    EXPECT_NE(name.front(), '~') << name;
  }
}

// In a replica the relation's partial-replica flag is written, and it stays with the relation
// when one of its tables is re-imported.
TEST_F(RelationFormatTest, APartialReplicaRelationKeepsItsFlag) {
  auto db = Db();
  db->Relations()->Delete("CustomersOrders");
  db->Properties()->Append(db->CreateProperty("Replicable", dao::dbText, com::Variant("T")));
  ASSERT_FALSE(db->ReplicaID().empty());
  tavro::TRelationDef replicated = kRelation;
  replicated.partialReplica = true;
  tavro::AppendRelation(*db, replicated);
  ASSERT_TRUE(tavro::ExportObject(okRelation, "CustomersOrders"));
  EXPECT_NE(ReadBytes(FileOf("CustomersOrders")).find("<PartialReplica value=\"True\" />"),
            std::string::npos);

  env_.Settings().Overwrite = true;
  env_.Settings().ExportIndexes = true;
  ASSERT_TRUE(tavro::ExportObject(okTable, "Orders"));
  ASSERT_TRUE(tavro::ImportObject(okTable, "Orders"));
  ASSERT_TRUE(Relation("CustomersOrders"));
  EXPECT_TRUE(*Relation("CustomersOrders") == replicated);
}

}  // namespace
}  // namespace enginetest
