/*
 * Builds SQL statement texts from a table definition. CREATE TABLE and ALTER TABLE list one column
 * definition per field, SELECT lists the bracketed columns, INSERT and UPDATE give one ''
 * placeholder per column, and DROP and DELETE use only the table name. Every list goes through
 * JoinFields, which skips system fields and places ",\r\n" by field position. SqlStatementText
 * picks the builder for a TSqlStatement value and SqlStatementKeyword its label.
 */
#include "engine/uSqlStatements.h"

#include <functional>

#include "addin/host/Dao.h"

namespace tavro {
namespace {

constexpr std::string_view kSeparator = ",\r\n";

bool IsSystemField(const host::dao::Field& field) {
  return (field.Attributes() & host::dao::dbSystemField) != 0;
}

// Only these types get their default between apostrophes in ColumnDefinition; dbChar counts as
// text here too.
bool HasTextDefault(int dataType) {
  return dataType == host::dao::dbText || dataType == host::dao::dbMemo ||
         dataType == host::dao::dbChar;
}

// Walks the fields in order and joins what `item` makes of each written field. The separator
// goes by position over all fields, so a leading system field still leaves its separator.
std::string JoinFields(host::dao::TableDef& table,
                       const std::function<void(std::string&, host::dao::Field&)>& item) {
  std::string text;
  const auto fields = table.Fields();
  const int count = fields->Count();
  for (int i = 0; i < count; ++i) {
    const auto field = fields->Item(i);
    if (IsSystemField(*field)) continue;
    // Fields A, B give "  [A],\r\n  [B]" in a column list; fields S (system), A give ",\r\n  [A]",
    // because A stands at position 1.
    if (i > 0) text += kSeparator;
    item(text, *field);
  }
  return text;
}

std::string Bracketed(std::string_view name) {
  std::string text;
  text.reserve(name.size() + 2);
  text += '[';
  text += name;
  text += ']';
  return text;
}

// Each entry is indented by two blanks and bracketed; SELECT and INSERT share it.
std::string ColumnList(host::dao::TableDef& table) {
  return JoinFields(table, [](std::string& out, host::dao::Field& field) {
    out += "  [";
    out += field.Name();
    out += ']';
  });
}

// CREATE and ALTER share these column definitions and differ only in the keyword. A table T with
// one required TEXT(50) field N gives "CREATE TABLE [T] (\r\n[N] TEXT (50) NOT NULL);".
std::string TableStatement(std::string_view keyword, host::dao::TableDef& table) {
  std::string text(keyword);
  text += " ";
  text += Bracketed(table.Name());
  text += " (\r\n";
  text += JoinFields(
      table, [](std::string& out, host::dao::Field& field) { out += ColumnDefinition(field); });
  text += ");";
  return text;
}

}  // namespace

std::string SqlTypeWord(int dataType, int size) {
  using namespace host::dao;
  // dbChar ignores `size` and is always one character; big integers and timestamps share LONG, and
  // numeric, decimal and float share DOUBLE.
  switch (dataType) {
    case dbBoolean:
      return "BIT";
    case dbByte:
      return "BYTE";
    case dbInteger:
      return "SHORT";
    case dbLong:
    case dbBigInt:
    case dbTimeStamp:
      return "LONG";
    case dbCurrency:
      return "CURRENCY";
    case dbSingle:
      return "SINGLE";
    case dbDouble:
    case dbNumeric:
    case dbDecimal:
    case dbFloat:
      return "DOUBLE";
    case dbDate:
    case dbTime:
      return "DATETIME";
    case dbBinary:
      return "BINARY (" + std::to_string(size) + ")";
    case dbText:
      return "TEXT (" + std::to_string(size) + ")";
    case dbLongBinary:
    case dbVarBinary:
      return "LONGBINARY";
    case dbMemo:
      return "MEMO";
    case dbGUID:
      return "UNIQUEIDENTIFIER";
    case dbChar:
      return "TEXT (1)";
    default:
      return {};
  }
}

std::string ColumnDefinition(host::dao::Field& field) {
  const int type = field.Type();
  // A counter field's type word is replaced by AUTOINCREMENT whatever its data type.
  std::string text = (field.Attributes() & host::dao::dbAutoIncrField) != 0
                         ? std::string("AUTOINCREMENT")
                         : SqlTypeWord(type, field.Size());
  if (field.Required()) text += " NOT NULL";
  const std::string defaultValue = field.DefaultValue();
  if (!defaultValue.empty()) {
    if (HasTextDefault(type)) {
      text += " Default '";
      text += defaultValue;
      text += "'";
    } else {
      text += " DEFAULT ";
      text += defaultValue;
    }
  }
  // A required Long field Qty with default 0 gives "[Qty] LONG NOT NULL DEFAULT 0"; a text field
  // with default abc gives "... Default 'abc'".
  return Bracketed(field.Name()) + " " + text;
}

std::string CreateTableStatement(host::dao::TableDef& table) {
  return TableStatement("CREATE TABLE", table);
}

std::string AlterTableStatement(host::dao::TableDef& table) {
  return TableStatement("ALTER TABLE", table);
}

std::string DropTableStatement(host::dao::TableDef& table) {
  return "DROP TABLE " + Bracketed(table.Name()) + ";";
}

std::string SelectStatement(host::dao::TableDef& table) {
  return "SELECT\r\n" + ColumnList(table) + "\r\nFROM " + Bracketed(table.Name()) + ";";
}

std::string InsertStatement(host::dao::TableDef& table) {
  // One '' placeholder per written column, in the same order as ColumnList, for the user to fill
  // in.
  const std::string values =
      JoinFields(table, [](std::string& out, host::dao::Field&) { out += "  ''"; });
  return "INSERT INTO " + Bracketed(table.Name()) + " (\r\n" + ColumnList(table) +
         "\r\n)\r\nVALUES (\r\n" + values + "\r\n);";
}

std::string UpdateStatement(host::dao::TableDef& table) {
  return "UPDATE " + Bracketed(table.Name()) + " SET\r\n" +
         JoinFields(table,
                    [](std::string& out, host::dao::Field& field) {
                      out += "  [";
                      out += field.Name();
                      out += "] = ''";
                    }) +
         ";";
}

std::string DeleteStatement(host::dao::TableDef& table) {
  // The empty parentheses leave the condition for the user to fill in.
  return "DELETE FROM " + Bracketed(table.Name()) + " WHERE ();";
}

std::string_view SqlStatementKeyword(TSqlStatement statement) {
  switch (statement) {
    case TSqlStatement::Create:
      return "CREATE TABLE";
    case TSqlStatement::Alter:
      return "ALTER TABLE";
    case TSqlStatement::Drop:
      return "DROP TABLE";
    case TSqlStatement::Select:
      return "SELECT";
    case TSqlStatement::Insert:
      return "INSERT";
    case TSqlStatement::Update:
      return "UPDATE";
    case TSqlStatement::Delete:
      return "DELETE";
  }
  // Reached only for a value outside the seven enumerators, which gets empty text; the same holds
  // for SqlStatementText.
  return {};
}

std::string SqlStatementText(TSqlStatement statement, host::dao::TableDef& table) {
  switch (statement) {
    case TSqlStatement::Create:
      return CreateTableStatement(table);
    case TSqlStatement::Alter:
      return AlterTableStatement(table);
    case TSqlStatement::Drop:
      return DropTableStatement(table);
    case TSqlStatement::Select:
      return SelectStatement(table);
    case TSqlStatement::Insert:
      return InsertStatement(table);
    case TSqlStatement::Update:
      return UpdateStatement(table);
    case TSqlStatement::Delete:
      return DeleteStatement(table);
  }
  return {};
}

}  // namespace tavro
