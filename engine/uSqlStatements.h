#pragma once
// SQL statement texts made from a table definition of the open database: CREATE TABLE with
// the columns in the host's SQL type names (also written into every table definition file),
// and templates for ALTER TABLE, DROP TABLE, SELECT, INSERT, UPDATE and DELETE.
//
// Lines are separated by CR LF. Fields with the system-field attribute (8192) are left out;
// a field after position 0 is preceded by ",\r\n", so a table whose first field is a system
// field gets a separator before its first written field. Host errors while reading the
// definition propagate to the caller.
#include <string>
#include <string_view>

namespace host::dao {
class Field;
class TableDef;
}  // namespace host::dao

namespace tavro {

// The SQL type word of a DAO data type: "BIT", "BYTE", ..., "TEXT (50)" with `size` for text
// and binary; empty for a type without one (multi-valued, attachment, ...).
std::string SqlTypeWord(int dataType, int size);
// "[name] TYPE[ NOT NULL][ DEFAULT x]": AUTOINCREMENT for a counter; a default of a text,
// memo or char field as "Default '<value>'", of any other field as "DEFAULT <value>".
std::string ColumnDefinition(host::dao::Field& field);

std::string CreateTableStatement(host::dao::TableDef& table);
std::string AlterTableStatement(host::dao::TableDef& table);
std::string DropTableStatement(host::dao::TableDef& table);
std::string SelectStatement(host::dao::TableDef& table);
std::string InsertStatement(host::dao::TableDef& table);
std::string UpdateStatement(host::dao::TableDef& table);
std::string DeleteStatement(host::dao::TableDef& table);

// The seven statements by their keyword, for the context menu.
enum class TSqlStatement { Create, Alter, Drop, Select, Insert, Update, Delete };
// "CREATE TABLE", "ALTER TABLE", "DROP TABLE", "SELECT", "INSERT", "UPDATE", "DELETE".
std::string_view SqlStatementKeyword(TSqlStatement statement);
std::string SqlStatementText(TSqlStatement statement, host::dao::TableDef& table);

}  // namespace tavro
