// The seven SQL statements: column definitions by type and option, separators around system
// fields, and the statements of a table of the stand-in's database.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "engine/objectio/ObjectIOFixture.h"
#include "engine/uSqlStatements.h"

namespace enginetest {
namespace {

using namespace host::dao;
using host::Collection;

// A field definition held in memory, for definitions the database would not take (no fields,
// a system field, a type without SQL word).
struct FieldSpec {
  // With the defaults, a case such as {"Flag", dbBoolean} gives a field with size 0, no
  // attributes, not required and no default value.
  FieldSpec(std::string name, int type, int size = 0, int attributes = 0, bool required = false,
            std::string defaultValue = {})
      : name(std::move(name)),
        type(type),
        size(size),
        attributes(attributes),
        required(required),
        defaultValue(std::move(defaultValue)) {}
  std::string name;
  int type;
  int size;
  int attributes;
  bool required;
  std::string defaultValue;
};

// [[noreturn]] lets the overrides that return a value compile with only this call as their body.
[[noreturn]] void Unused() {
  throw std::logic_error("not used by the statements");
}

// Answers the read members from its FieldSpec. AllowZeroLength is false, OrdinalPosition is 0 and
// the foreign and source names are empty. The setters, Value, Properties and CreateProperty throw
// through Unused, so any use of them by the statements shows up as an exception.
class SpecField : public Field {
 public:
  explicit SpecField(FieldSpec spec) : spec_(std::move(spec)) {}
  std::shared_ptr<Collection<Property>> Properties() override { Unused(); }
  std::shared_ptr<Property> CreateProperty(const std::string&, int, const com::Variant&,
                                           bool) override {
    Unused();
  }
  std::string Name() const override { return spec_.name; }
  void SetName(const std::string&) override { Unused(); }
  int Type() const override { return spec_.type; }
  void SetType(int) override { Unused(); }
  int Size() const override { return spec_.size; }
  void SetSize(int) override { Unused(); }
  int Attributes() const override { return spec_.attributes; }
  void SetAttributes(int) override { Unused(); }
  bool Required() const override { return spec_.required; }
  void SetRequired(bool) override { Unused(); }
  bool AllowZeroLength() const override { return false; }
  void SetAllowZeroLength(bool) override { Unused(); }
  std::string DefaultValue() const override { return spec_.defaultValue; }
  void SetDefaultValue(const std::string&) override { Unused(); }
  int OrdinalPosition() const override { return 0; }
  void SetOrdinalPosition(int) override { Unused(); }
  std::string ForeignName() const override { return {}; }
  void SetForeignName(const std::string&) override { Unused(); }
  std::string SourceTable() const override { return {}; }
  std::string SourceField() const override { return {}; }
  com::Variant Value() const override { Unused(); }
  void SetValue(const com::Variant&) override { Unused(); }

 private:
  FieldSpec spec_;
};

// Keeps the fields in the order of the specs.
class SpecFields : public Collection<Field> {
 public:
  explicit SpecFields(const std::vector<FieldSpec>& specs) {
    for (const FieldSpec& spec : specs) fields_.push_back(std::make_shared<SpecField>(spec));
  }
  int Count() const override { return static_cast<int>(fields_.size()); }
  // at() makes an index out of range throw std::out_of_range.
  ItemPtr Item(int index) const override { return fields_.at(static_cast<std::size_t>(index)); }
  using Collection<Field>::Item;
  // The first field whose name matches exactly is returned, or nullptr when none matches.
  ItemPtr Find(const std::string& name) const override {
    for (const auto& field : fields_) {
      if (field->Name() == name) return field;
    }
    return nullptr;
  }

 private:
  std::vector<ItemPtr> fields_;
};

// Holds a name and one shared field collection, which Fields returns on every call. The other read
// members return empty values or zero, and the members that create or change objects throw.
class SpecTable : public TableDef {
 public:
  SpecTable(std::string name, const std::vector<FieldSpec>& fields)
      : name_(std::move(name)), fields_(std::make_shared<SpecFields>(fields)) {}
  std::shared_ptr<Collection<Property>> Properties() override { Unused(); }
  std::shared_ptr<Property> CreateProperty(const std::string&, int, const com::Variant&,
                                           bool) override {
    Unused();
  }
  std::string Name() const override { return name_; }
  void SetName(const std::string&) override { Unused(); }
  std::string Connect() const override { return {}; }
  void SetConnect(const std::string&) override { Unused(); }
  std::string SourceTableName() const override { return {}; }
  void SetSourceTableName(const std::string&) override { Unused(); }
  int Attributes() const override { return 0; }
  void SetAttributes(int) override { Unused(); }
  com::DateTime DateCreated() const override { return {}; }
  com::DateTime LastUpdated() const override { return {}; }
  std::string ValidationRule() const override { return {}; }
  std::string ValidationText() const override { return {}; }
  int RecordCount() override { return 0; }
  std::shared_ptr<Collection<Field>> Fields() override { return fields_; }
  std::shared_ptr<Collection<Index>> Indexes() override { Unused(); }
  std::shared_ptr<Field> CreateField(const std::string&, int, int) override { Unused(); }
  std::shared_ptr<Index> CreateIndex(const std::string&) override { Unused(); }
  std::shared_ptr<Recordset> OpenRecordset(int, int) override { Unused(); }
  void RefreshLink() override { Unused(); }

 private:
  std::string name_;
  std::shared_ptr<SpecFields> fields_;
};

// The size matters only for BINARY and TEXT. The dbChar case with size 5 still gives "TEXT (1)",
// and dbBigInt and dbTimeStamp both give LONG. A text or memo default is put inside single quotes
// with "Default"; the numeric and date defaults are written bare after "DEFAULT". For dbAttachment
// and type 109 no type word is written, which leaves the extra space.
TEST(SqlStatements, ColumnDefinitions) {
  struct Case {
    FieldSpec field;
    const char* expected;
  };
  const Case cases[] = {
      {{"Flag", dbBoolean}, "[Flag] BIT"},
      {{"B", dbByte}, "[B] BYTE"},
      {{"S", dbInteger}, "[S] SHORT"},
      {{"L", dbLong}, "[L] LONG"},
      {{"C", dbCurrency}, "[C] CURRENCY"},
      {{"F", dbSingle}, "[F] SINGLE"},
      {{"D", dbDouble}, "[D] DOUBLE"},
      {{"When", dbDate}, "[When] DATETIME"},
      {{"Raw", dbBinary, 16}, "[Raw] BINARY (16)"},
      {{"First Name", dbText, 50}, "[First Name] TEXT (50)"},
      {{"Pic", dbLongBinary}, "[Pic] LONGBINARY"},
      {{"Notes", dbMemo}, "[Notes] MEMO"},
      {{"G", dbGUID}, "[G] UNIQUEIDENTIFIER"},
      {{"Big", dbBigInt}, "[Big] LONG"},
      {{"VB", dbVarBinary}, "[VB] LONGBINARY"},
      {{"Ch", dbChar, 5}, "[Ch] TEXT (1)"},
      {{"N", dbNumeric}, "[N] DOUBLE"},
      {{"Dec", dbDecimal}, "[Dec] DOUBLE"},
      {{"Fl", dbFloat}, "[Fl] DOUBLE"},
      {{"T", dbTime}, "[T] DATETIME"},
      {{"TS", dbTimeStamp}, "[TS] LONG"},
      {{"ID", dbLong, 4, dbAutoIncrField, true}, "[ID] AUTOINCREMENT NOT NULL"},
      {{"Files", dbAttachment, 0, 0, true}, "[Files]  NOT NULL"},
      {{"Tags", 109}, "[Tags] "},
      {{"City", dbText, 30, 0, false, "\"Bonn\""}, "[City] TEXT (30) Default '\"Bonn\"'"},
      {{"Memo", dbMemo, 0, 0, true, "x"}, "[Memo] MEMO NOT NULL Default 'x'"},
      {{"Qty", dbInteger, 2, 0, false, "0"}, "[Qty] SHORT DEFAULT 0"},
      {{"At", dbDate, 8, 0, true, "Now()"}, "[At] DATETIME NOT NULL DEFAULT Now()"},
  };
  for (const Case& c : cases) {
    SpecField field(c.field);
    // The field name is printed with a failure, so it shows which case failed.
    EXPECT_EQ(tavro::ColumnDefinition(field), c.expected) << c.field.name;
  }
}

TEST(SqlStatements, SystemFieldsAndEmptyTables) {
  SpecTable empty("T", {});
  // With no fields the column list is empty, so only the CR LF after the opening parenthesis
  // remains.
  EXPECT_EQ(tavro::CreateTableStatement(empty), "CREATE TABLE [T] (\r\n);");
  EXPECT_EQ(tavro::SelectStatement(empty), "SELECT\r\n\r\nFROM [T];");

  // A system field is left out; its position still counts for the separator.
  SpecTable table("T", {{"s_GUID", dbGUID, 16, dbSystemField}, {"A", dbLong}, {"B", dbText, 5}});
  // The system field at position 0 writes nothing, but A at position 1 still gets its leading
  // ",\r\n", which gives the lone comma line before [A].
  EXPECT_EQ(tavro::CreateTableStatement(table),
            "CREATE TABLE [T] (\r\n,\r\n[A] LONG,\r\n[B] TEXT (5));");
  // UPDATE sets '' for every field whatever its type, and again the system field's slot leaves
  // only its separator.
  EXPECT_EQ(tavro::UpdateStatement(table), "UPDATE [T] SET\r\n,\r\n  [A] = '',\r\n  [B] = '';");
}

// The statements of a table as the database keeps it.
TEST(SqlStatements, AllSevenForADatabaseTable) {
  // Unlike the cases above, these fields pass through a real database, so the statements see the
  // table as stored.
  ObjectIOEnvironment env(12);
  env.NewDatabase();
  auto db = env.App().CurrentDb();
  auto table = db->CreateTableDef("Order Lines");
  auto id = table->CreateField("ID", dbLong);
  // The ID field is not required, so the expected definition has AUTOINCREMENT without NOT NULL,
  // and dbFixedField adds nothing to the text.
  id->SetAttributes(dbAutoIncrField | dbFixedField);
  table->Fields()->Append(id);
  auto name = table->CreateField("Name", dbText, 50);
  name->SetRequired(true);
  table->Fields()->Append(name);
  auto qty = table->CreateField("Qty", dbInteger);
  qty->SetDefaultValue("1");
  table->Fields()->Append(qty);
  db->TableDefs()->Append(table);
  // The statements are built from the table read back from TableDefs, not from the definition
  // object built above.
  auto stored = db->TableDefs()->Item("Order Lines");

  using tavro::TSqlStatement;
  // Alter gives the same column list as Create, with only the keyword changed. Insert and Update
  // write '' for each value, and Delete leaves WHERE with empty parentheses.
  const struct {
    TSqlStatement statement;
    const char* keyword;
    const char* text;
  } cases[] = {
      {TSqlStatement::Create, "CREATE TABLE",
       "CREATE TABLE [Order Lines] (\r\n[ID] AUTOINCREMENT,\r\n[Name] TEXT (50) NOT NULL,\r\n"
       "[Qty] SHORT DEFAULT 1);"},
      {TSqlStatement::Alter, "ALTER TABLE",
       "ALTER TABLE [Order Lines] (\r\n[ID] AUTOINCREMENT,\r\n[Name] TEXT (50) NOT NULL,\r\n"
       "[Qty] SHORT DEFAULT 1);"},
      {TSqlStatement::Drop, "DROP TABLE", "DROP TABLE [Order Lines];"},
      {TSqlStatement::Select, "SELECT",
       "SELECT\r\n  [ID],\r\n  [Name],\r\n  [Qty]\r\nFROM [Order Lines];"},
      {TSqlStatement::Insert, "INSERT",
       "INSERT INTO [Order Lines] (\r\n  [ID],\r\n  [Name],\r\n  [Qty]\r\n)\r\nVALUES (\r\n"
       "  '',\r\n  '',\r\n  ''\r\n);"},
      {TSqlStatement::Update, "UPDATE",
       "UPDATE [Order Lines] SET\r\n  [ID] = '',\r\n  [Name] = '',\r\n  [Qty] = '';"},
      {TSqlStatement::Delete, "DELETE", "DELETE FROM [Order Lines] WHERE ();"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tavro::SqlStatementKeyword(c.statement), c.keyword);
    // The keyword is printed with a failure, so it shows which of the seven statements differed.
    EXPECT_EQ(tavro::SqlStatementText(c.statement, *stored), c.text) << c.keyword;
  }
}

}  // namespace
}  // namespace enginetest
