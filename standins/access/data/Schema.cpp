// The schema operations of a stand-in database: tables, fields, indexes, relations, queries,
// the rule triggers that enforce them, and running the host's SQL.
#include <algorithm>
#include <optional>
#include <set>
#include <utility>

#include "addin/host/HostError.h"
#include "standins/access/data/Engine.h"
#include "standins/access/data/Properties.h"
#include "standins/access/data/Types.h"

namespace standin {

using host::HostError;
namespace err = host::errors;
using namespace host::dao;
using types::EqualsNoCase;

// Keeps the host's design in catalog tables of the SQLite file (objects, fields, indexes,
// relations, queries, properties, meta) and derives the real SQLite schema from them. Each create,
// drop, rename or change checks the catalog first. Then, inside a DatabaseFile::Transaction, it
// writes catalog rows, alters the SQLite table directly or through RecreateTable, clears the
// statement cache and calls RebuildRules. RebuildRules regenerates the table's ~catalog_ix_
// indexes and ~catalog_trg_ triggers for required, zero-length, size, type, validation and
// relation rules. Execute and PrepareSelect translate the host's SQL and send its DDL to the same
// methods.
void ThrowNotFound(const std::string& name) {
  throw HostError(err::kInputTableNotFound,
                  "The database engine cannot find the input table or query '" + name +
                      "'. Make sure it exists and that its name is spelled correctly.");
}

void ThrowItemNotFound() {
  throw HostError(err::kItemNotFound, "Item not found in this collection.");
}

// Joins fields as "+Name;-Date" (a minus marks descending); ParseIndexFields reads that form back.
std::string IndexFieldText(const std::vector<std::pair<std::string, bool>>& fields) {
  std::string text;
  for (const auto& [name, desc] : fields) {
    if (!text.empty()) text += ';';
    text += (desc ? '-' : '+') + name;
  }
  return text;
}

// Splits on ';', trims spaces, reads an optional sign and strips one pair of brackets. For
// example, " -[Order Date]; +Id" gives ("Order Date", descending) and ("Id", ascending). Empty
// parts are skipped, so "" gives no field.
std::vector<std::pair<std::string, bool>> ParseIndexFields(const std::string& text) {
  std::vector<std::pair<std::string, bool>> fields;
  std::size_t start = 0;
  // "<=" lets the part after the last ';' (or the whole text when there is no ';') be read once.
  while (start <= text.size()) {
    auto end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    if (!part.empty()) {
      bool desc = false;
      if (part[0] == '+' || part[0] == '-') {
        desc = part[0] == '-';
        part.erase(part.begin());
      }
      // A lone "[" is kept as it is; only a name of two or more characters wrapped in brackets is
      // stripped.
      if (part.size() > 1 && part.front() == '[' && part.back() == ']')
        part = part.substr(1, part.size() - 2);
      fields.emplace_back(part, desc);
    }
    start = end + 1;
  }
  return fields;
}

namespace {

std::string Q(const std::string& name) {
  return sql::Quote(name);
}
std::string Cat(const char* table) {
  return sql::Quote(table);
}

// Runs a statement without results, its parameters bound in order.
template <typename... Values>
void RunWith(sqlite3* db, const std::string& text, const Values&... values) {
  sql::Statement statement(db, text);
  // The fold expression below pre-increments, so the first value goes to parameter 1, the next to
  // 2, and so on.
  int index = 0;
  (statement.Bind(++index, values), ...);
  statement.Run();
}

// The prefixes are compared case-insensitively, so "SQLite_x" and "~Catalog_ix" are reserved too.
bool IsReservedName(const std::string& name) {
  const std::string lower = types::ToLower(name);
  return lower.rfind("~catalog_", 0) == 0 || lower.rfind("~standin_", 0) == 0 ||
         lower.rfind("sqlite_", 0) == 0;
}

// The property owners "<table>\x1f<member>" of the fields and indexes of the table bound as
// ?1: the table part is compared whole, counted in characters as SQLite counts text, and
// ignoring case as table names do; never as a LIKE pattern, in which "_" and "%" would match
// other tables.
constexpr const char* kMembersOfTable =
    "kind IN ('Field', 'Index') AND substr(owner, 1, length(?1) + 1) COLLATE NOCASE = ?1 || "
    "char(31)";

// For example, ("Orders", "Qty") gives 'Orders.Qty', quotes included, as the trigger messages show
// it.
std::string TableDescription(const std::string& table, const std::string& field) {
  return "'" + table + "." + field + "'";
}

// The trigger statements that hold a value written by SQL to its numeric field's type: a
// value that is no number raises 3421, and so does a whole number outside the field's range,
// as the record set's conversions do. (A record set converts before it writes, so its values
// always pass.) Text, date and binary fields take what SQL gives them, as the host does.
// (All checks of a table are one statement of its rule trigger, whose WHERE holds all the
// conditions at once, so that a row that passes, the usual case, costs one expression.)
struct TypeCheck {
  std::string condition;  // true when the value is refused
  // The number before "|" is the host error number, the same form as every RAISE text RebuildRules
  // builds.
  std::string message;    // "3421|..." naming the field and the fault
};

// Byte, Integer and Long get both checks; the other numeric types only the not-a-number check;
// non-numeric types none. For an Integer field, 40000 is refused, while 32767.4 passes because
// round() gives 32767. Null passes both checks, as typeof gives 'null' and NOT BETWEEN on Null is
// Null.
std::vector<TypeCheck> TypeChecks(const std::string& table, const FieldDef& f) {
  struct Range {
    const char* low;
    const char* high;
  };
  std::optional<Range> range;
  switch (f.type) {
    case dbByte:
      range = Range{"0", "255"};
      break;
    case dbInteger:
      range = Range{"-32768", "32767"};
      break;
    case dbLong:
      range = Range{"-2147483648", "2147483647"};
      break;
    case dbBigInt:  // a whole number in SQLite is always in range
    case dbBoolean:
    case dbCurrency:
    case dbSingle:
    case dbDouble:
    case dbNumeric:
    case dbDecimal:
    case dbFloat:
      break;
    default:
      // Text, date, binary and other non-numeric types are not checked.
      return {};
  }
  // The trigger's new-row value, for example NEW."Qty".
  const std::string value = "NEW." + Q(f.name);
  const std::string prefix =
      "3421|Data type conversion error: the value for the field " + TableDescription(table, f.name);
  std::vector<TypeCheck> out;
  out.push_back({"typeof(" + value + ") = 'text' OR typeof(" + value + ") = 'blob'",
                 prefix + " is not a number."});
  if (range) {
    out.push_back({"round(" + value + ") NOT BETWEEN " + range->low + " AND " + range->high,
                   prefix + " is outside its range (" + range->low + " to " + range->high + ")."});
  }
  return out;
}

// The database path named by a link's connect string (";DATABASE=/x/y.mdb").
std::string LinkedPath(const std::string& connect) {
  const std::string lower = types::ToLower(connect);
  const auto at = lower.find("database=");
  if (at == std::string::npos) return {};
  const auto start = at + 9;
  const auto end = connect.find(';', start);
  return connect.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// A new "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" for each row, as a GUID auto-number gets.
constexpr const char* kNewGuid =
    "('{' || upper(hex(randomblob(4))) || '-' || upper(hex(randomblob(2))) || '-' || "
    "upper(hex(randomblob(2))) || '-' || upper(hex(randomblob(2))) || '-' || "
    "upper(hex(randomblob(6))) || '}')";

// A default value as the host's designer accepts it, as an expression of the SQL subset: a
// leading "=" is dropped, and Yes/No and On/Off stand for True and False.
std::string DefaultExpression(const std::string& text) {
  std::string_view e = text;
  while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
  if (!e.empty() && e.front() == '=') e.remove_prefix(1);
  while (!e.empty() && e.front() == ' ') e.remove_prefix(1);
  while (!e.empty() && e.back() == ' ') e.remove_suffix(1);
  // For example, " = Yes " becomes "True" and "=Date()" becomes "Date()"; the keyword match
  // ignores case.
  for (const char* yes : {"yes", "on"}) {
    if (EqualsNoCase(e, yes)) return "True";
  }
  for (const char* no : {"no", "off"}) {
    if (EqualsNoCase(e, no)) return "False";
  }
  return std::string(e);
}

// The auto key becomes SQLite's INTEGER PRIMARY KEY AUTOINCREMENT, taking the rowid's place. A
// default is translated from the host's expression into SQLite's and wrapped in parentheses, which
// SQLite needs for an expression default.
std::string ColumnDefinition(const FieldDef& f, bool autoKey) {
  if (autoKey) return Q(f.name) + " INTEGER PRIMARY KEY AUTOINCREMENT";
  std::string text = Q(f.name) + " " + types::ColumnDecl(f.type);
  // An auto-numbered GUID field with no default of its own gets a new random GUID text for each
  // inserted row.
  if (f.type == dbGUID && (f.attributes & dbAutoIncrField) && f.defaultValue.empty()) {
    return text + " DEFAULT " + kNewGuid;
  }
  if (!f.defaultValue.empty()) {
    std::string expr;
    try {
      // Any translation failure is reported as a syntax error that names the field and its default
      // text.
      expr = jet::TranslateExpression(DefaultExpression(f.defaultValue));
    } catch (const HostError&) {
      throw HostError(
          err::kSyntaxInExpression,
          "Syntax error in the default value '" + f.defaultValue + "' of field '" + f.name + "'.");
    }
    text += " DEFAULT (" + expr + ")";
  }
  return text;
}

// Builds the CREATE TABLE text from the fields in order. For fields ID (Long, auto-increment) and
// Name (Text), ID becomes the INTEGER PRIMARY KEY AUTOINCREMENT column and Name gets its type's
// declaration.
std::string CreateTableSql(const std::string& sqliteName, const std::vector<FieldDef>& fields) {
  std::string text = "CREATE TABLE " + Q(sqliteName) + " (";
  bool autoKeyUsed = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    // Only the first auto-increment Long becomes the key; an auto-increment GUID is never the key.
    const bool autoKey = !autoKeyUsed && (f.attributes & dbAutoIncrField) && f.type == dbLong;
    autoKeyUsed = autoKeyUsed || autoKey;
    if (i) text += ", ";
    text += ColumnDefinition(f, autoKey);
  }
  return text + ")";
}

// Checks a field on its own; duplicate names and the count of auto-increment fields are checked by
// the callers.
void ValidateField(const FieldDef& f) {
  if (f.name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: a field needs a name.");
  if (!types::IsKnownType(f.type)) {
    throw HostError(err::kInvalidFieldType, "Invalid field data type (" + std::to_string(f.type) +
                                                ") of field '" + f.name + "'.");
  }
  // Auto-increment is accepted on Long and GUID fields.
  if ((f.attributes & dbAutoIncrField) && f.type != dbLong && f.type != dbGUID) {
    throw HostError(err::kInvalidArgument,
                    "Invalid argument: only Long fields can be auto-increment ('" + f.name + "').");
  }
  // Variable-size types take a size from 0 to 255, where 0 means the default size that Normalized
  // fills in.
  if (types::HasVariableSize(f.type) && (f.size < 0 || f.size > 255)) {
    throw HostError(err::kInvalidArgument, "Invalid argument: size " + std::to_string(f.size) +
                                               " of field '" + f.name + "'.");
  }
}

// Fixed-size types always get their default size, whatever was asked; a variable-size field given
// 0 gets its default.
FieldDef Normalized(FieldDef f) {
  if (!types::HasVariableSize(f.type) || f.size == 0) f.size = types::DefaultSize(f.type);
  return f;
}

}  // namespace

// ---- Reading ----

namespace {

// The system tables whose fields are the columns of their view, not catalog entries.
bool IsSystemTable(const std::string& table) {
  // The "MSys" prefix is compared case-sensitively, and the two import/export spec tables are kept
  // in the catalog like user tables.
  return table.rfind("MSys", 0) == 0 && table != "MSysIMEXSpecs" && table != "MSysIMEXColumns";
}

// The first row of a statement as `read` reads it, or nothing; the statement is reset.
template <typename Read>
auto FirstRow(sql::Statement& st, Read read) -> std::optional<decltype(read(st))> {
  std::optional<decltype(read(st))> result;
  if (st.Step()) result = read(st);
  st.Reset();
  return result;
}

// The order of these columns matches the indexes ReadField reads, 0 to 7; kIndexColumns and
// ReadIndex correspond the same way.
const char* const kFieldColumns =
    "name, type, size, attributes, required, allowzero, defaultvalue, pos";

FieldDef ReadField(const sql::Statement& st) {
  FieldDef f;
  f.name = st.Text(0);
  f.type = static_cast<int>(st.Int(1));
  f.size = static_cast<int>(st.Int(2));
  f.attributes = static_cast<int>(st.Int(3));
  f.required = st.Int(4) != 0;
  f.allowZeroLength = st.Int(5) != 0;
  f.defaultValue = st.Text(6);
  f.position = static_cast<int>(st.Int(7));
  return f;
}

const char* const kIndexColumns =
    "name, fields, isprimary, isunique, isforeign, ignorenulls, required, clustered";

IndexDef ReadIndex(const sql::Statement& st) {
  IndexDef i;
  i.name = st.Text(0);
  i.fields = ParseIndexFields(st.Text(1));
  i.primary = st.Int(2) != 0;
  i.unique = st.Int(3) != 0;
  i.foreign = st.Int(4) != 0;
  i.ignoreNulls = st.Int(5) != 0;
  i.required = st.Int(6) != 0;
  i.clustered = st.Int(7) != 0;
  return i;
}

}  // namespace

// Reads one catalog object of the table types listed in the query, by exact name, and its fields
// only when withFields is set.
std::optional<TableInfo> DatabaseFile::State::Table(const std::string& name,
                                                    bool withFields) const {
  // Cached adds to the statement cache, so the const reader casts const away; the other readers
  // below do the same.
  auto& self = const_cast<State&>(*this);
  auto& st = self.Cached(
      "SELECT name, type, flags, datecreate, dateupdate, lvextra, connect, "
      "foreignname, attributes FROM " +
      Cat(catalog::kObjects) + " WHERE name = ? AND type IN (1, 4, 6)");
  st.Bind(1, name);
  // Resets on a miss too, so the cached statement is not left mid-step for its next use.
  if (!st.Step()) {
    st.Reset();
    return std::nullopt;
  }
  TableInfo info;
  info.record.name = st.Text(0);
  info.record.type = static_cast<int>(st.Int(1));
  info.record.flags = static_cast<int>(st.Int(2));
  info.record.dateCreate = com::DateTime{st.Real(3)};
  info.record.dateUpdate = com::DateTime{st.Real(4)};
  // lvExtra is left empty when the catalog holds Null.
  if (!st.IsNull(5)) info.record.lvExtra = st.Blob(5);
  info.connect = st.Text(6);
  info.sourceTable = st.Text(7);
  info.attributes = static_cast<int>(st.Int(8));
  st.Reset();
  if (withFields) info.fields = Fields(info.record.name);
  return info;
}

// A system table's fields come from SQLite's own column list; any other table's come from the
// catalog in pos order, which is the order CreateTable and AddField number them.
std::vector<FieldDef> DatabaseFile::State::Fields(const std::string& table) const {
  auto& self = const_cast<State&>(*this);
  std::vector<FieldDef> fields;
  if (IsSystemTable(table)) {
    // System tables show the columns of their view (none for those without one).
    sql::Statement info(db, "PRAGMA table_info(" + Q(table) + ")");
    int pos = 0;
    while (info.Step()) {
      FieldDef f;
      f.name = info.Text(1);
      // The declared column type is mapped to a host type, with SQLite's TEXT as the fallback.
      f.type = types::TypeFromDecl(info.Text(2).c_str(), SQLITE_TEXT);
      f.size = types::DefaultSize(f.type);
      f.position = pos++;
      fields.push_back(f);
    }
    return fields;
  }
  auto& st = self.Cached(std::string("SELECT ") + kFieldColumns + " FROM " + Cat(catalog::kFields) +
                         " WHERE tbl = ? ORDER BY pos");
  st.Bind(1, table);
  while (st.Step()) fields.push_back(ReadField(st));
  st.Reset();
  return fields;
}

std::optional<FieldDef> DatabaseFile::State::Field(const std::string& table,
                                                   const std::string& name) const {
  // For a system table the match ignores case; otherwise the name is matched by the SQL
  // comparison.
  if (IsSystemTable(table)) {
    for (auto& f : Fields(table)) {
      if (EqualsNoCase(f.name, name)) return std::move(f);
    }
    return std::nullopt;
  }
  auto& st =
      const_cast<State&>(*this).Cached(std::string("SELECT ") + kFieldColumns + " FROM " +
                                       Cat(catalog::kFields) + " WHERE tbl = ? AND name = ?");
  st.Bind(1, table).Bind(2, name);
  return FirstRow(st, ReadField);
}

// Ordered by seq, which CreateIndex numbers across all tables, so each table's indexes come in
// creation order.
std::vector<IndexDef> DatabaseFile::State::Indexes(const std::string& table) const {
  auto& st =
      const_cast<State&>(*this).Cached(std::string("SELECT ") + kIndexColumns + " FROM " +
                                       Cat(catalog::kIndexes) + " WHERE tbl = ? ORDER BY seq");
  st.Bind(1, table);
  std::vector<IndexDef> result;
  while (st.Step()) result.push_back(ReadIndex(st));
  st.Reset();
  return result;
}

std::optional<IndexDef> DatabaseFile::State::Index(const std::string& table,
                                                   const std::string& name) const {
  auto& st =
      const_cast<State&>(*this).Cached(std::string("SELECT ") + kIndexColumns + " FROM " +
                                       Cat(catalog::kIndexes) + " WHERE tbl = ? AND name = ?");
  st.Bind(1, table).Bind(2, name);
  return FirstRow(st, ReadIndex);
}

std::vector<RelationDef> DatabaseFile::State::Relations() const {
  std::vector<RelationDef> result;
  sql::Statement st(db, "SELECT name FROM " + Cat(catalog::kRelations) + " ORDER BY rowid");
  while (st.Step()) {
    // Each relation is read with its fields by Relation, in rowid order, which is creation order.
    if (auto r = Relation(st.Text(0))) result.push_back(*r);
  }
  return result;
}

// Uncached statements: relations are read less often than the other catalog data.
std::optional<RelationDef> DatabaseFile::State::Relation(const std::string& name) const {
  sql::Statement st(db, "SELECT name, tbl, foreigntbl, attributes, partialreplica FROM " +
                            Cat(catalog::kRelations) + " WHERE name = ?");
  st.Bind(1, name);
  if (!st.Step()) return std::nullopt;
  RelationDef r;
  r.name = st.Text(0);
  r.table = st.Text(1);
  r.foreignTable = st.Text(2);
  r.attributes = static_cast<int>(st.Int(3));
  r.partialReplica = st.Int(4) != 0;
  sql::Statement f(db, "SELECT name, foreignname FROM " + Cat(catalog::kRelationFields) +
                           " WHERE relation = ? ORDER BY pos");
  f.Bind(1, r.name);
  while (f.Step()) r.fields.emplace_back(f.Text(0), f.Text(1));
  return r;
}

// Nothing means there is no such query, as opposed to a query saved with empty SQL; SetQuerySql,
// DropQuery and RenameQuery rely on that to find the query.
std::optional<std::string> DatabaseFile::State::QuerySql(const std::string& name) const {
  auto& self = const_cast<State&>(*this);
  auto& st = self.Cached("SELECT sql FROM " + Cat(catalog::kQueries) + " WHERE name = ?");
  st.Bind(1, name);
  std::optional<std::string> result;
  if (st.Step()) result = st.Text(0);
  st.Reset();
  return result;
}

// Unlike Table, it also finds query rows, which CreateQuery inserts with type 5, so a name is
// unique across tables and queries.
std::optional<ObjectRecord> DatabaseFile::State::FindAnyTableOrQuery(
    const std::string& name) const {
  auto& self = const_cast<State&>(*this);
  auto& st = self.Cached("SELECT name, type FROM " + Cat(catalog::kObjects) +
                         " WHERE name = ? AND type IN (1, 4, 5, 6)");
  st.Bind(1, name);
  std::optional<ObjectRecord> result;
  if (st.Step()) {
    result = ObjectRecord{};
    result->name = st.Text(0);
    result->type = static_cast<int>(st.Int(1));
  }
  st.Reset();
  return result;
}

// A missing key reads as an empty string; MakeReplicable uses that to tell whether a replica id
// exists.
std::string DatabaseFile::State::Meta(const std::string& key) const {
  sql::Statement st(db, "SELECT value FROM " + Cat(catalog::kMeta) + " WHERE key = ?");
  st.Bind(1, key);
  return st.Step() ? st.Text(0) : std::string();
}

// ---- Validation rules ----

namespace {

constexpr const char* kValidationRule = "ValidationRule";
constexpr const char* kValidationText = "ValidationText";

// A table's rule is stored under the "Tables" kind with the table name; a field's under the field
// kind with FieldOwner(table, field).
PropertyKey ValidationOwner(const std::string& table, const std::string& field) {
  return field.empty() ? PropertyKey{"Tables", table}
                       : PropertyKey{owner::kField, FieldOwner(table, field)};
}

// A field's rule as an expression: a rule that starts with a comparison or a keyword of one
// (">0", "Between 1 And 9", "In ('A','B')", "Like 'A*'", "Is Not Null", "Not ...") is about
// the field; any other rule is taken as it stands.
std::string FieldRuleExpression(const std::string& field, const std::string& rule) {
  std::string_view r = rule;
  while (!r.empty() && r.front() == ' ') r.remove_prefix(1);
  // Only the first 8 characters are lower-cased, enough for the longest keyword, "between ".
  const std::string lower = types::ToLower(r.substr(0, 8));
  const bool aboutField = !r.empty() && (r.front() == '<' || r.front() == '>' || r.front() == '=');
  bool keyword = false;
  for (const char* word : {"between ", "in ", "in(", "like ", "is ", "not "}) {
    keyword = keyword || lower.rfind(word, 0) == 0;
  }
  // With field Qty, ">0" becomes "[Qty] >0" and "Between 1 And 9" becomes "[Qty] Between 1 And 9",
  // while "[Qty] < [Max]" is kept as written.
  if (aboutField || keyword) return "[" + field + "] " + std::string(r);
  return std::string(r);
}

// The rule as SQLite's expression; nothing when it is outside the SQL subset (then it is kept
// but not enforced). A rule that is no expression at all raises.
std::optional<std::string> TranslateRule(const std::string& expression) {
  try {
    return jet::TranslateExpression(expression);
  } catch (const HostError& e) {
    // An unsupported construct yields nothing, so the rule is saved but not enforced; any other
    // error is a syntax error naming the rule.
    if (e.Number() == err::kUnsupportedSql) return std::nullopt;
    throw HostError(err::kSyntaxInExpression,
                    "Syntax error in the validation rule '" + expression + "': " + e.what());
  }
}

}  // namespace

// A missing property reads as an empty string, so a field or table without a rule gets an empty
// Validation.
DatabaseFile::State::Validation DatabaseFile::State::GetValidation(const std::string& table,
                                                                   const std::string& field) const {
  const auto file = self.lock();
  const PropertyKey key = ValidationOwner(table, field);
  Validation v;
  if (auto p = file->GetProperty(key.kind, key.owner, kValidationRule))
    v.rule = p->value.toStringOr("");
  if (auto p = file->GetProperty(key.kind, key.owner, kValidationText))
    v.text = p->value.toStringOr("");
  return v;
}

void DatabaseFile::State::SetValidation(const std::string& table, const std::string& field,
                                        const Validation& validation) {
  CheckWritable();
  if (!validation.rule.empty()) {
    // A table rule is used as written; a field rule goes through FieldRuleExpression first.
    const std::string expression =
        field.empty() ? validation.rule : FieldRuleExpression(field, validation.rule);
    if (const auto translated = TranslateRule(expression)) {
      // SQLite reads it over the table's columns, or it is no expression.
      try {
        // Preparing with LIMIT 0 makes SQLite resolve the rule's column names without reading a
        // row. The statement is discarded; only preparation matters. The check runs before the
        // transaction, so a bad rule changes nothing.
        sql::Statement(db, "SELECT (" + *translated + ") FROM " + Q(table) + " LIMIT 0");
      } catch (const HostError& e) {
        throw HostError(err::kSyntaxInExpression, "Syntax error in the validation rule '" +
                                                      validation.rule + "': " + e.what());
      }
    }
  }
  const auto file = self.lock();
  const PropertyKey key = ValidationOwner(table, field);
  DatabaseFile::Transaction tx(*file);
  for (const auto& [name, value] :
       {std::pair{kValidationRule, validation.rule}, std::pair{kValidationText, validation.text}}) {
    // An empty rule or text deletes any stored property instead of saving an empty one.
    if (!value.empty()) {
      file->SetProperty(key.kind, key.owner, {name, dbMemo, com::Variant(value)});
    } else if (file->GetProperty(key.kind, key.owner, name)) {
      file->DeleteProperty(key.kind, key.owner, name);
    }
  }
  // The triggers are rebuilt so the new rule applies to the next write.
  RebuildRules(table);
  Touch(msys::kTable, table);
  tx.Commit();
}

// ---- Rules: indexes and triggers ----

void DatabaseFile::State::RebuildRules(const std::string& table) {
  // Linked tables and unknown names get no rules.
  auto info = Table(table);
  if (!info || info->record.type != msys::kTable) return;
  const std::string name = info->record.name;
  // Drop what we made for this table before.
  std::vector<std::pair<std::string, std::string>> old;
  {
    // Everything this code created for the table shares the ~catalog_ix_ or ~catalog_trg_ prefix,
    // which IsReservedName keeps users from taking, so it can all be dropped and rebuilt from the
    // catalog.
    sql::Statement st(db,
                      "SELECT type, name FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE "
                      "AND (name LIKE '~catalog_ix_%' OR name LIKE '~catalog_trg_%')");
    st.Bind(1, name);
    while (st.Step()) old.emplace_back(st.Text(0), st.Text(1));
  }
  for (const auto& [type, n] : old) sql::Exec(db, "DROP " + type + " IF EXISTS " + Q(n));
  cache.clear();

  const auto indexes = Indexes(name);
  std::set<std::string> requiredFields;
  // Indexes are renamed ~catalog_ix_<table>_1, _2, ... in seq order on each rebuild.
  int counter = 0;
  for (const auto& index : indexes) {
    std::string cols;
    for (const auto& [field, desc] : index.fields) {
      if (!cols.empty()) cols += ", ";
      cols += Q(field) + (desc ? " DESC" : "");
      // A field of a primary or required index gets the same Null check as a required field.
      if (index.primary || index.required) requiredFields.insert(types::ToLower(field));
    }
    // Primary and unique indexes are created UNIQUE, so creating one over duplicate data fails
    // here.
    sql::Exec(db, std::string("CREATE ") + (index.unique || index.primary ? "UNIQUE " : "") +
                      "INDEX " + Q("~catalog_ix_" + name + "_" + std::to_string(++counter)) +
                      " ON " + Q(name) + " (" + cols + ")");
  }

  std::string checks;                      // BEFORE INSERT and BEFORE UPDATE
  std::string typeCondition, typeMessage;  // the same, when a value does not fit its type
  for (const auto& f : info->fields) {
    const bool autoField = (f.attributes & dbAutoIncrField) != 0;
    // Auto-increment fields are skipped, as their value comes from the column itself.
    if ((f.required || requiredFields.count(types::ToLower(f.name))) && !autoField) {
      checks += "SELECT RAISE(ABORT, " +
                sql::Literal("3314|You must enter a value in the " +
                             TableDescription(name, f.name) + " field.") +
                ") WHERE NEW." + Q(f.name) + " IS NULL;";
    }
    // Refuses an empty string; Null is not refused here, as NEW.x = '' is Null and the WHERE
    // fails.
    if (types::IsTextType(f.type) && !f.allowZeroLength) {
      checks += "SELECT RAISE(ABORT, " +
                sql::Literal("3315|Field " + TableDescription(name, f.name) +
                             " cannot be a zero-length string.") +
                ") WHERE NEW." + Q(f.name) + " = '';";
    }
    for (const TypeCheck& check : TypeChecks(name, f)) {
      // All numeric fields' checks are ORed into one condition, and the CASE picks the message of
      // the first one that holds. For Qty (Integer) and Price (Double) that is three conditions
      // and three WHEN branches.
      typeCondition += (typeCondition.empty() ? "(" : " OR (") + check.condition + ")";
      typeMessage += " WHEN " + check.condition + " THEN " + sql::Literal(check.message);
    }
    // Text and Char fields with a size limit their length in characters. With size 10, an
    // 11-character value raises 3163.
    if ((f.type == dbText || f.type == dbChar) && f.size > 0) {
      checks += "SELECT RAISE(ABORT, " +
                sql::Literal("3163|The field " + TableDescription(name, f.name) +
                             " is too small to accept the amount of data you attempted to add.") +
                ") WHERE length(NEW." + Q(f.name) + ") > " + std::to_string(f.size) + ";";
    }
  }
  // Validation rules see the new record's values under the fields' names; a rule that is
  // False refuses the record (Null passes, as in the host).
  std::string row;
  // For example, NEW."A" AS "A", NEW."B" AS "B": the translated rule names the columns without
  // NEW., and this one-row subquery gives those names the new values.
  for (const auto& f : info->fields)
    row += (row.empty() ? "" : ", ") + ("NEW." + Q(f.name)) + " AS " + Q(f.name);
  const auto refuseUnless = [&](const std::string& expression, const std::string& message) {
    // NOT of Null is Null, so a rule that gives Null does not raise.
    checks += "SELECT RAISE(ABORT, " + sql::Literal(message) + ") FROM (SELECT " + row +
              ") WHERE NOT (" + expression + ");";
  };
  // A field rule that cannot be translated is skipped and not enforced.
  for (const auto& f : info->fields) {
    const Validation v = GetValidation(name, f.name);
    if (v.rule.empty()) continue;
    if (auto expression = TranslateRule(FieldRuleExpression(f.name, v.rule))) {
      refuseUnless(
          *expression,
          "3317|" + (v.text.empty() ? "One or more values are prohibited by the "
                                      "validation rule '" +
                                          v.rule + "' set for " + TableDescription(name, f.name) +
                                          ". Enter a value that the expression for "
                                          "this field can accept."
                                    : v.text));
    }
  }
  // The table rule is checked after every field rule, with message 3316 instead of 3317.
  if (const Validation v = GetValidation(name, {}); !v.rule.empty()) {
    if (auto expression = TranslateRule(v.rule)) {
      refuseUnless(*expression, "3316|" + (v.text.empty() ? "One or more values are prohibited "
                                                            "by the validation rule '" +
                                                                v.rule + "' set for '" + name +
                                                                "'. Enter a value that the "
                                                                "expression for this table can "
                                                                "accept."
                                                          : v.text));
    }
  }
  if (!typeCondition.empty()) {
    // jet_fail raises its text as the statement's error, as RAISE does with a literal. A record
    // set's values are converted already: its writes skip the checks.
    checks += "SELECT jet_fail(CASE" + typeMessage + " END) WHERE jet_sql_write() AND (" +
              typeCondition + ");";
  }
  std::string beforeDelete, afterDelete, beforeUpdate, afterUpdate;
  for (const auto& r : Relations()) {
    // A relation that is not enforced gets no trigger statements.
    if (r.attributes & dbRelationDontEnforce) continue;
    // When this table is the relation's foreign table, an insert or update needs a matching row in
    // the primary table unless some foreign field is Null. For CustID to CustID: WHERE
    // NEW."CustID" IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "Customers" WHERE "CustID" =
    // NEW."CustID").
    if (EqualsNoCase(r.foreignTable, name)) {
      std::string notNull, match;
      for (const auto& [pk, fk] : r.fields) {
        notNull += (notNull.empty() ? "" : " AND ") + std::string("NEW.") + Q(fk) + " IS NOT NULL";
        match += (match.empty() ? "" : " AND ") + Q(pk) + " = NEW." + Q(fk);
      }
      checks += "SELECT RAISE(ABORT, " +
                sql::Literal(
                    "3201|You cannot add or change a record because a related record is "
                    "required in table '" +
                    r.table + "'.") +
                ") WHERE " + notNull + " AND NOT EXISTS (SELECT 1 FROM " + Q(r.table) + " WHERE " +
                match + ");";
    }
    // When this table is the relation's primary table, deletes and key changes either cascade to
    // the foreign table or are refused while related rows exist. A relation of a table to itself
    // takes both branches.
    if (EqualsNoCase(r.table, name)) {
      std::string matchOld, changed, setNew;
      for (const auto& [pk, fk] : r.fields) {
        matchOld += (matchOld.empty() ? "" : " AND ") + Q(fk) + " = OLD." + Q(pk);
        // IS NOT treats Null as a value, so changing a key to or from Null counts as a change.
        changed +=
            (changed.empty() ? "" : " OR ") + std::string("OLD.") + Q(pk) + " IS NOT NEW." + Q(pk);
        setNew += (setNew.empty() ? "" : ", ") + Q(fk) + " = NEW." + Q(pk);
      }
      const std::string related =
          sql::Literal("3200|The record cannot be deleted or changed because table '" +
                       r.foreignTable + "' includes related records.");
      // A cascade runs after the delete; a refusal is checked before it.
      if (r.attributes & dbRelationDeleteCascade) {
        afterDelete += "DELETE FROM " + Q(r.foreignTable) + " WHERE " + matchOld + ";";
      } else {
        beforeDelete += "SELECT RAISE(ABORT, " + related + ") WHERE EXISTS (SELECT 1 FROM " +
                        Q(r.foreignTable) + " WHERE " + matchOld + ");";
      }
      if (r.attributes & dbRelationUpdateCascade) {
        afterUpdate += "UPDATE " + Q(r.foreignTable) + " SET " + setNew + " WHERE (" + changed +
                       ") AND " + matchOld + ";";
      } else {
        beforeUpdate += "SELECT RAISE(ABORT, " + related + ") WHERE (" + changed +
                        ") AND EXISTS (SELECT 1 FROM " + Q(r.foreignTable) + " WHERE " + matchOld +
                        ");";
      }
    }
  }
  // No trigger is created when its body is empty.
  auto trigger = [&](const std::string& suffix, const std::string& when, const std::string& body) {
    if (body.empty()) return;
    sql::Exec(db, "CREATE TRIGGER " + Q("~catalog_trg_" + name + "_" + suffix) + " " + when +
                      " ON " + Q(name) + " BEGIN " + body + " END");
  };
  trigger("bi", "BEFORE INSERT", checks);
  // The relation's restriction on key changes comes before the row checks shared with inserts.
  trigger("bu", "BEFORE UPDATE", beforeUpdate + checks);
  trigger("bd", "BEFORE DELETE", beforeDelete);
  trigger("ad", "AFTER DELETE", afterDelete);
  trigger("au", "AFTER UPDATE", afterUpdate);
}

namespace {

// Renames without touching the triggers and views that name a table, for as long as it lives.
class LegacyRename {
 public:
  // With legacy_alter_table on, SQLite renames a table without checking or rewriting the triggers
  // and views that name it.
  explicit LegacyRename(sqlite3* db) : db_(db) { sql::Exec(db_, "PRAGMA legacy_alter_table=ON"); }
  // The result is ignored: a destructor cannot report.
  ~LegacyRename() { sqlite3_exec(db_, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr); }
  LegacyRename(const LegacyRename&) = delete;
  LegacyRename& operator=(const LegacyRename&) = delete;

 private:
  sqlite3* db_;
};

}  // namespace

void DatabaseFile::State::RecreateTable(const std::string& table) {
  // Linked tables and unknown names are left as they are.
  auto info = Table(table);
  if (!info || info->record.type != msys::kTable) return;
  const std::string name = info->record.name;
  // The columns the table has now; a field just added to the catalog starts with its default.
  std::set<std::string> present;
  {
    // The columns that exist now, read from SQLite rather than the catalog.
    sql::Statement st(db, "SELECT name FROM pragma_table_info(?)");
    st.Bind(1, name);
    while (st.Step()) present.insert(types::ToLower(st.Text(0)));
  }
  std::string cols;
  for (const auto& f : info->fields) {
    // Only catalog fields that already exist are copied. For columns A, B and catalog fields A, B,
    // C, A and B are copied and C starts with its default; a field removed from the catalog is
    // left behind.
    if (present.count(types::ToLower(f.name))) cols += (cols.empty() ? "" : ", ") + Q(f.name);
  }
  const std::string temp = "~catalog_rebuild";
  // Clears any leftover rebuild table from an earlier rebuild that did not finish.
  sql::Exec(db, "DROP TABLE IF EXISTS " + Q(temp));
  sql::Exec(db, CreateTableSql(temp, info->fields));
  if (!cols.empty()) {
    sql::Exec(db, "INSERT INTO " + Q(temp) + " (" + cols + ") SELECT " + cols + " FROM " + Q(name));
  }
  // The rows were copied first, so dropping the old table loses only the columns no longer in the
  // catalog. The drop also removes its indexes and triggers, which RebuildRules makes again below.
  sql::Exec(db, "DROP TABLE " + Q(name));
  {
    // The rebuilt table takes the old one's place under the same name, so the triggers of
    // related tables and the views of queries that name it stay right as they are. SQLite's
    // own rename would check and rewrite them, and fails on each, as their table is gone for
    // the moment.
    LegacyRename legacy(db);
    sql::Exec(db, "ALTER TABLE " + Q(temp) + " RENAME TO " + Q(name));
  }
  cache.clear();
  RebuildRules(name);
}

// ---- Replication ----

void DatabaseFile::State::MakeReplicable() {
  // Refuses on a read-only file.
  CheckWritable();
  // A stored replica id marks the file as replicable already, so a second call changes nothing.
  if (!Meta("replicaid").empty()) return;
  DatabaseFile::Transaction tx(*self.lock());
  std::string id;
  {
    // The same random GUID expression that auto-numbered GUID columns use as their default.
    sql::Statement st(db, std::string("SELECT ") + kNewGuid);
    st.Step();
    id = st.Text(0);
  }
  RunWith(db, "INSERT OR REPLACE INTO " + Cat(catalog::kMeta) + " VALUES ('replicaid', ?)", id);
  for (const auto& record : self.lock()->ListObjects(msys::kTable)) {
    const std::string lower = types::ToLower(record.name);
    // The prefix test ignores case; these tables get no replication fields.
    if (lower.rfind("msys", 0) == 0 || lower.rfind("usys", 0) == 0 || lower.rfind("~", 0) == 0) {
      continue;  // system and temporary tables stay local
    }
    const auto info = Table(record.name);
    if (!info) continue;
    // A replicable table carries its replication identity and history in system fields, and
    // one generation field for each memo or binary field.
    const auto systemField = [](std::string name, int type, int size, int attributes) {
      FieldDef f;
      f.name = std::move(name);
      f.type = type;
      f.size = size;
      f.attributes = dbSystemField | attributes;
      // Only the GUID field (s_GUID) is required.
      f.required = type == dbGUID;
      return f;
    };
    // s_GUID is an auto-numbered GUID with no default, so ColumnDefinition gives it the
    // random-GUID default; rows copied in by RecreateTable below receive a new one.
    std::vector<FieldDef> added = {
        systemField("s_GUID", dbGUID, 16, dbAutoIncrField | dbFixedField),
        systemField("s_Lineage", dbLongBinary, 0, dbVariableField),
        systemField("s_Generation", dbLong, 4, dbFixedField)};
    for (const auto& f : info->fields) {
      if (f.type == dbMemo || f.type == dbLongBinary) {
        added.push_back(systemField("Gen_" + f.name, dbLong, 4, dbFixedField));
      }
    }
    // New fields are numbered after the last existing one, and only fields actually added take a
    // position.
    int position = static_cast<int>(info->fields.size());
    for (const auto& f : added) {
      const bool exists =
          std::any_of(info->fields.begin(), info->fields.end(),
                      [&](const FieldDef& g) { return EqualsNoCase(g.name, f.name); });
      // Fields already present are skipped, so the loop does not add a field twice.
      if (exists) continue;
      RunWith(db,
              "INSERT INTO " + Cat(catalog::kFields) +
                  " (tbl, name, pos, type, size, attributes, required, allowzero, defaultvalue) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, 0, '')",
              info->record.name, f.name, position++, f.type, f.size,
              f.attributes | dbUpdatableField, f.required ? 1 : 0);
    }
    cache.clear();
    RecreateTable(info->record.name);  // existing rows get their s_GUID here
    Touch(msys::kTable, info->record.name);
  }
  tx.Commit();
}

// ---- Tables ----

void DatabaseFile::State::CreateTable(const TableInfo& table,
                                      const std::vector<IndexDef>& indexes) {
  // Every check comes before the transaction, so a refused table leaves the file unchanged.
  CheckWritable();
  const std::string& name = table.record.name;
  if (name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: a table needs a name.");
  if (IsReservedName(name)) {
    throw HostError(err::kInvalidArgument,
                    "The name '" + name + "' is reserved for the database engine.");
  }
  // Tables and queries share one namespace.
  if (FindAnyTableOrQuery(name))
    throw HostError(err::kTableExists, "Table '" + name + "' already exists.");
  const bool linked = !table.connect.empty();
  std::vector<FieldDef> fields;
  // A linked table's fields are copied from its source table in the other file; its own field list
  // is ignored.
  if (linked) {
    const std::string source = table.sourceTable.empty() ? name : table.sourceTable;
    const std::string path = LinkedPath(table.connect);
    if (path.empty()) {
      throw HostError(err::kInvalidArgument, "Invalid connect string '" + table.connect + "'.");
    }
    std::shared_ptr<DatabaseFile> other = DatabaseFile::Open(path, false, true);
    auto info = other->state().Table(source);
    if (!info) {
      throw HostError(err::kObjectNotFound, "The database engine could not find the object '" +
                                                source + "' in '" + path + "'.");
    }
    fields = info->fields;
  } else {
    // A native table needs at least one field.
    if (table.fields.empty()) {
      throw HostError(err::kNoFieldDefined, "No field defined--cannot append TableDef or Index.");
    }
    std::set<std::string> seen;
    int autoCount = 0;
    for (const auto& f : table.fields) {
      ValidateField(f);
      // Names are compared case-insensitively, so "ID" and "id" clash.
      if (!seen.insert(types::ToLower(f.name)).second) {
        throw HostError(err::kFieldDefinedTwice,
                        "Cannot define field '" + f.name + "' more than once.");
      }
      // Auto-increment GUID fields count toward the single allowed auto-increment field too.
      if (f.attributes & dbAutoIncrField) ++autoCount;
      fields.push_back(Normalized(f));
    }
    if (autoCount > 1) {
      throw HostError(err::kInvalidArgument, "Invalid argument: table '" + name +
                                                 "' can have only one auto-increment field.");
    }
  }
  DatabaseFile::Transaction tx(*self.lock());
  // A linked table gets no SQLite table; it is read through the temp view EnsureLinksAttached
  // creates.
  if (!linked) sql::Exec(db, CreateTableSql(name, fields));
  const double now = types::NowDays();
  sql::Statement add(db, "INSERT INTO " + Cat(catalog::kObjects) +
                             " (name, type, flags, datecreate, dateupdate, connect, database, "
                             "foreignname, attributes) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  add.Bind(1, name).Bind(2, linked ? msys::kLinkedTable : msys::kTable);
  // A name starting with "MSys" (case-sensitive) marks the table as a system table, which
  // DropTable refuses to delete.
  const bool system = name.rfind("MSys", 0) == 0;
  add.Bind(3, system ? msys::kSystemFlag : 0).Bind(4, now).Bind(5, now);
  // Only linked rows carry connect, path and source name; a native table leaves them Null.
  if (linked) {
    add.Bind(6, table.connect).Bind(7, LinkedPath(table.connect));
    add.Bind(8, table.sourceTable.empty() ? name : table.sourceTable);
  }
  // The attached-table bits are never stored; the object type records whether a table is linked.
  add.Bind(9, table.attributes & ~(dbAttachedTable | dbAttachedODBC));
  add.Run();
  sql::Statement addField(db, "INSERT INTO " + Cat(catalog::kFields) +
                                  " (tbl, name, pos, type, size, attributes, required, allowzero, "
                                  "defaultvalue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  int pos = 0;
  for (const auto& f : fields) {
    int attributes = f.attributes;
    if (types::HasVariableSize(f.type))
      attributes |= dbVariableField;
    else
      attributes |= dbFixedField;
    // Sets the flag matching the type and clears the other one, so a Fixed flag asked for on a
    // Text field is dropped.
    attributes &= ~(dbVariableField | dbFixedField) |
                  (types::HasVariableSize(f.type) ? dbVariableField : dbFixedField);
    addField.Bind(1, name).Bind(2, f.name).Bind(3, pos++).Bind(4, f.type).Bind(5, f.size);
    // Every field is stored as updatable.
    addField.Bind(6, attributes | dbUpdatableField).Bind(7, f.required ? 1 : 0);
    addField.Bind(8, f.allowZeroLength ? 1 : 0).Bind(9, f.defaultValue);
    addField.Run();
  }
  cache.clear();
  // Indexes are created after the fields are in the catalog, since CreateIndex checks their names
  // against it.
  for (const auto& index : indexes) CreateIndex(name, index);
  // Rebuilds once more so the triggers also cover required fields that have no index.
  RebuildRules(name);
  tx.Commit();
}

void DatabaseFile::State::DropTable(const std::string& name) {
  CheckWritable();
  auto info = Table(name);
  if (!info) ThrowItemNotFound();
  // Tables flagged as system tables cannot be deleted.
  if (info->record.flags & msys::kSystemFlag) {
    throw HostError(err::kReadOnly, "Cannot delete the system table '" + name + "'.");
  }
  // A table named on either side of any relation, enforced or not, cannot be dropped.
  for (const auto& r : Relations()) {
    if (EqualsNoCase(r.table, name) || EqualsNoCase(r.foreignTable, name)) {
      throw HostError(3303, "Cannot delete table '" + info->record.name +
                                "'; it is participating in one or more relationships.");
    }
  }
  // A null writer matches no holder, so any deny-write lock on the table blocks the drop.
  CheckDenyWrite(name, nullptr);
  DatabaseFile::Transaction tx(*self.lock());
  const std::string n = info->record.name;
  if (info->record.type == msys::kTable) {
    sql::Exec(db, "DROP TABLE " + Q(n));
  } else {
    // A linked table has only its temp view; forgetting the attachment entry lets a later link of
    // the same name be attached again.
    sql::Exec(db, "DROP VIEW IF EXISTS temp." + Q(n));
    attached.erase(types::ToLower(n));
  }
  for (const char* t : {catalog::kFields, catalog::kIndexes}) {
    RunWith(db, "DELETE FROM " + Cat(t) + " WHERE tbl = ?", n);
  }
  RunWith(db, "DELETE FROM " + Cat(catalog::kObjects) + " WHERE name = ? AND type IN (1, 4, 6)", n);
  // Removes the table's own properties and those of its fields and indexes.
  RunWith(db,
          "DELETE FROM " + Cat(catalog::kProperties) +
              " WHERE (kind = 'Tables' AND owner = ?1) OR (" + kMembersOfTable + ")",
          n);
  cache.clear();
  tx.Commit();
}

void DatabaseFile::State::RenameTable(const std::string& oldName, const std::string& newName) {
  CheckWritable();
  auto info = Table(oldName);
  if (!info) ThrowItemNotFound();
  // An identical name does nothing. A change of case only passes, and skips the existence check
  // below, which would find the table itself.
  if (EqualsNoCase(oldName, newName) && oldName == newName) return;
  if (!EqualsNoCase(oldName, newName) && FindAnyTableOrQuery(newName)) {
    throw HostError(err::kTableExists, "Table '" + newName + "' already exists.");
  }
  if (IsReservedName(newName) || newName.empty()) {
    throw HostError(err::kInvalidArgument, "Invalid table name '" + newName + "'.");
  }
  DatabaseFile::Transaction tx(*self.lock());
  const std::string old = info->record.name;
  // Only a native table has a SQLite table to rename; a linked one is renamed in the catalog only.
  if (info->record.type == msys::kTable) {
    sql::Exec(db, "ALTER TABLE " + Q(old) + " RENAME TO " + Q(newName));
  }
  // Each update binds the new name first and the old one second.
  auto update = [&](const std::string& sqlText) { RunWith(db, sqlText, newName, old); };
  update("UPDATE " + Cat(catalog::kObjects) + " SET name = ? WHERE name = ? AND type IN (1, 4, 6)");
  update("UPDATE " + Cat(catalog::kFields) + " SET tbl = ? WHERE tbl = ?");
  update("UPDATE " + Cat(catalog::kIndexes) + " SET tbl = ? WHERE tbl = ?");
  update("UPDATE " + Cat(catalog::kRelations) + " SET tbl = ? WHERE tbl = ?");
  update("UPDATE " + Cat(catalog::kRelations) + " SET foreigntbl = ? WHERE foreigntbl = ?");
  update("UPDATE " + Cat(catalog::kProperties) +
         " SET owner = ? WHERE kind = 'Tables' AND owner = ?");
  // Replaces the table part of each member owner. With old "Orders" and new "Sales",
  // "Orders\x1fQty" becomes "Sales\x1fQty".
  RunWith(db,
          "UPDATE " + Cat(catalog::kProperties) +
              " SET owner = ?2 || substr(owner, length(?1) + 1) WHERE " + kMembersOfTable,
          old, newName);
  Touch(info->record.type, newName);
  cache.clear();
  // This table's triggers and those of the tables related to it name the table, so all of them are
  // rebuilt under the new name.
  RebuildRules(newName);
  for (const auto& r : Relations()) {
    if (EqualsNoCase(r.table, newName)) RebuildRules(r.foreignTable);
    if (EqualsNoCase(r.foreignTable, newName)) RebuildRules(r.table);
  }
  tx.Commit();
}

void DatabaseFile::State::SetTableAttributes(const std::string& table, int attributes) {
  CheckWritable();
  DatabaseFile::Transaction tx(*self.lock());
  // Stores the attributes with the attached-table bits cleared, as CreateTable does.
  RunWith(db,
          "UPDATE " + Cat(catalog::kObjects) +
              " SET attributes = ? WHERE name = ? AND type IN (1, 4, 6)",
          attributes & ~(dbAttachedTable | dbAttachedODBC), table);
  TouchTableGroup(table);
  tx.Commit();
}

// ---- Fields ----

void DatabaseFile::State::AddField(const std::string& table, FieldDef field) {
  CheckWritable();
  auto info = Table(table);
  if (!info) ThrowItemNotFound();
  if (info->record.type != msys::kTable) {
    throw HostError(err::kNotSupportedForObject,
                    "Operation is not supported for this type of object.");
  }
  ValidateField(field);
  // Sizes are normalized before the checks and the write.
  field = Normalized(field);
  for (const auto& f : info->fields) {
    if (EqualsNoCase(f.name, field.name)) {
      throw HostError(err::kCannotAppend,
                      "Cannot append. An object with that name already exists in the collection.");
    }
  }
  // A table allows one auto-increment field.
  if (field.attributes & dbAutoIncrField) {
    for (const auto& f : info->fields) {
      if (f.attributes & dbAutoIncrField) {
        throw HostError(err::kInvalidArgument, "Invalid argument: table '" + table +
                                                   "' can have only one auto-increment field.");
      }
    }
  }
  DatabaseFile::Transaction tx(*self.lock());
  const std::string name = info->record.name;
  sql::Statement add(db, "INSERT INTO " + Cat(catalog::kFields) +
                             " (tbl, name, pos, type, size, attributes, required, allowzero, "
                             "defaultvalue) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  // The field is marked updatable and fixed or variable by its type.
  const int attributes = field.attributes | dbUpdatableField |
                         (types::HasVariableSize(field.type) ? dbVariableField : dbFixedField);
  // The new field's position is the current field count, so it goes last.
  add.Bind(1, name).Bind(2, field.name).Bind(3, static_cast<int>(info->fields.size()));
  add.Bind(4, field.type).Bind(5, field.size).Bind(6, attributes).Bind(7, field.required ? 1 : 0);
  add.Bind(8, field.allowZeroLength ? 1 : 0).Bind(9, field.defaultValue);
  add.Run();
  cache.clear();
  if (field.attributes & dbAutoIncrField) {
    RecreateTable(name);  // the key column can only be made with the table
  } else {
    // A plain field is added in place with its default, then the triggers are rebuilt to cover it.
    sql::Exec(db, "ALTER TABLE " + Q(name) + " ADD COLUMN " + ColumnDefinition(field, false));
    RebuildRules(name);
  }
  Touch(msys::kTable, name);
  tx.Commit();
}

void DatabaseFile::State::DropField(const std::string& table, const std::string& field) {
  CheckWritable();
  auto info = Table(table);
  if (!info) ThrowItemNotFound();
  auto it = std::find_if(info->fields.begin(), info->fields.end(),
                         [&](const FieldDef& f) { return EqualsNoCase(f.name, field); });
  if (it == info->fields.end()) ThrowItemNotFound();
  // A field that is a key of any relation, on its own side, cannot be dropped.
  for (const auto& r : Relations()) {
    for (const auto& [pk, fk] : r.fields) {
      if ((EqualsNoCase(r.table, table) && EqualsNoCase(pk, field)) ||
          (EqualsNoCase(r.foreignTable, table) && EqualsNoCase(fk, field))) {
        throw HostError(err::kFieldInRelation,
                        "Cannot delete this field. It is part of one or more relationships.");
      }
    }
  }
  // Nor can a field named by any index of the table.
  for (const auto& i : Indexes(table)) {
    for (const auto& [name, desc] : i.fields) {
      if (EqualsNoCase(name, field)) {
        throw HostError(3280,
                        "Cannot delete a field that is part of an index or is needed by "
                        "the system.");
      }
    }
  }
  // The last field cannot be dropped.
  if (info->fields.size() == 1) {
    throw HostError(err::kInvalidOperation, "Invalid operation: a table needs at least one field.");
  }
  DatabaseFile::Transaction tx(*self.lock());
  const std::string name = info->record.name;
  RunWith(db, "DELETE FROM " + Cat(catalog::kFields) + " WHERE tbl = ? AND name = ?", name,
          it->name);
  // Closes the gap in positions. Dropping pos 1 of 0..3 moves 2 and 3 to 1 and 2.
  RunWith(db, "UPDATE " + Cat(catalog::kFields) + " SET pos = pos - 1 WHERE tbl = ? AND pos > ?",
          name, it->position);
  RunWith(db, "DELETE FROM " + Cat(catalog::kProperties) + " WHERE kind = 'Field' AND owner = ?",
          FieldOwner(name, it->name));
  cache.clear();
  // The catalog no longer lists the field, so the rebuilt table leaves its column out.
  RecreateTable(name);
  Touch(msys::kTable, name);
  tx.Commit();
}

void DatabaseFile::State::UpdateField(const std::string& table, const std::string& field,
                                      const FieldDef& changed) {
  CheckWritable();
  auto info = Table(table);
  if (!info) ThrowItemNotFound();
  auto it = std::find_if(info->fields.begin(), info->fields.end(),
                         [&](const FieldDef& f) { return EqualsNoCase(f.name, field); });
  if (it == info->fields.end()) ThrowItemNotFound();
  // Linked tables are checked after the field lookup, so an unknown field raises "item not found"
  // first.
  if (info->record.type != msys::kTable) {
    throw HostError(err::kReadOnly, "Cannot change the design of linked table '" + table + "'.");
  }
  const FieldDef old = *it;
  // A clash is checked only for a real rename; a change of case only matches the field itself.
  if (!EqualsNoCase(changed.name, old.name)) {
    for (const auto& f : info->fields) {
      if (EqualsNoCase(f.name, changed.name)) {
        throw HostError(
            err::kCannotAppend,
            "Cannot append. An object with that name already exists in the collection.");
      }
    }
  }
  // Validates the default's expression before the transaction; the generated text is discarded.
  if (!changed.defaultValue.empty()) ColumnDefinition(changed, false);  // validates the expression
  DatabaseFile::Transaction tx(*self.lock());
  const std::string name = info->record.name;
  // Compared exactly, so a change of case is also renamed in SQLite and the catalog.
  if (changed.name != old.name) {
    sql::Exec(
        db, "ALTER TABLE " + Q(name) + " RENAME COLUMN " + Q(old.name) + " TO " + Q(changed.name));
    // Index field lists and relation fields follow the new name.
    for (auto index : Indexes(name)) {
      bool touched = false;
      for (auto& [n, d] : index.fields) {
        // Index field lists keep the descending flag and take the new name.
        if (EqualsNoCase(n, old.name)) n = changed.name, touched = true;
      }
      if (touched) {
        RunWith(db,
                "UPDATE " + Cat(catalog::kIndexes) + " SET fields = ? WHERE tbl = ? AND name = ?",
                IndexFieldText(index.fields), name, index.name);
      }
    }
    // The field's side of every relation of the table: "name" where the table is the
    // relation's table, "foreignname" where it is the foreign table.
    const std::pair<const char*, const char*> sides[] = {{"name", "tbl"},
                                                         {"foreignname", "foreigntbl"}};
    // The field is renamed only on its own table's side of each relation.
    for (const auto& [column, side] : sides) {
      RunWith(db,
              "UPDATE " + Cat(catalog::kRelationFields) + " SET " + column + " = ? WHERE " +
                  column + " = ? AND relation IN (SELECT name FROM " + Cat(catalog::kRelations) +
                  " WHERE " + side + " = ?)",
              changed.name, old.name, name);
    }
    RunWith(
        db,
        "UPDATE " + Cat(catalog::kProperties) + " SET owner = ? WHERE kind = 'Field' AND owner = ?",
        FieldOwner(name, changed.name), FieldOwner(name, old.name));
  }
  // Writes name, required, zero-length, default, attributes and position; the type and size are
  // not among the columns written.
  RunWith(db,
          "UPDATE " + Cat(catalog::kFields) +
              " SET name = ?, required = ?, allowzero = ?, defaultvalue = ?, "
              "attributes = ?, pos = ? WHERE tbl = ? AND name = ?",
          changed.name, changed.required ? 1 : 0, changed.allowZeroLength ? 1 : 0,
          changed.defaultValue, changed.attributes, changed.position, name, old.name);
  cache.clear();
  // Making a field required fails while any row holds Null in it.
  if (changed.required && !old.required) {
    sql::Statement nulls(
        db, "SELECT 1 FROM " + Q(name) + " WHERE " + Q(changed.name) + " IS NULL LIMIT 1");
    if (nulls.Step()) {
      throw HostError(3317, "Existing data in field '" + changed.name +
                                "' violates the new setting for the 'Required' property.");
    }
  }
  // A default lives in the column's definition, so changing it rebuilds the table; anything else
  // needs new triggers only.
  if (changed.defaultValue != old.defaultValue)
    RecreateTable(name);
  else
    RebuildRules(name);
  // Related tables' triggers name this table's fields, so they are rebuilt too.
  for (const auto& r : Relations()) {
    if (EqualsNoCase(r.table, name)) RebuildRules(r.foreignTable);
    if (EqualsNoCase(r.foreignTable, name)) RebuildRules(r.table);
  }
  Touch(msys::kTable, name);
  tx.Commit();
}

// ---- Indexes ----

void DatabaseFile::State::CreateIndex(const std::string& table, IndexDef index) {
  CheckWritable();
  auto info = Table(table);
  // A missing table raises the input-table not-found error, as the SQL path expects, rather than
  // "item not found".
  if (!info) ThrowNotFound(table);
  if (info->record.type != msys::kTable) {
    throw HostError(err::kNotSupportedForObject,
                    "Operation is not supported for this type of object.");
  }
  if (index.name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: an index needs a name.");
  if (index.fields.empty()) {
    throw HostError(err::kNoFieldDefined, "No field defined--cannot append TableDef or Index.");
  }
  for (auto& [name, desc] : index.fields) {
    auto it =
        std::find_if(info->fields.begin(), info->fields.end(),
                     [&name = name](const FieldDef& f) { return EqualsNoCase(f.name, name); });
    if (it == info->fields.end()) {
      throw HostError(err::kInvalidFieldInIndex,
                      "Invalid field name '" + name + "' in definition of index or relationship.");
    }
    // Field names take the catalog's spelling, so the index text matches the table's own names.
    name = it->name;
  }
  // Index names are unique per table, and a table allows one primary key.
  for (const auto& i : Indexes(table)) {
    if (EqualsNoCase(i.name, index.name))
      throw HostError(err::kIndexExists, "Index already exists.");
    if (i.primary && index.primary)
      throw HostError(err::kPrimaryKeyExists, "Primary key already exists.");
  }
  // A primary key is always unique and required.
  if (index.primary) index.unique = index.required = true;
  DatabaseFile::Transaction tx(*self.lock());
  const std::string name = info->record.name;
  // seq is one more than the largest over all tables, so Indexes can sort each table's indexes by
  // creation.
  RunWith(db,
          "INSERT INTO " + Cat(catalog::kIndexes) +
              " (tbl, name, fields, isprimary, isunique, isforeign, ignorenulls, "
              "required, clustered, seq) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, "
              "(SELECT ifnull(max(seq), 0) + 1 FROM " +
              Cat(catalog::kIndexes) + "))",
          name, index.name, IndexFieldText(index.fields), index.primary ? 1 : 0,
          index.unique ? 1 : 0, index.foreign ? 1 : 0, index.ignoreNulls ? 1 : 0,
          index.required ? 1 : 0, index.clustered ? 1 : 0);
  cache.clear();
  // A primary or required index cannot be created while any of its fields holds Null in some row.
  if (index.primary || index.required) {
    std::string nulls;
    for (const auto& [n, d] : index.fields)
      nulls += (nulls.empty() ? "" : " OR ") + Q(n) + " IS NULL";
    sql::Statement check(db, "SELECT 1 FROM " + Q(name) + " WHERE " + nulls + " LIMIT 1");
    if (check.Step()) {
      throw HostError(3058, "Index or primary key cannot contain a Null value.");
    }
  }
  RebuildRules(name);  // a unique index over duplicate data fails here with 3022
  Touch(msys::kTable, name);
  tx.Commit();
}

void DatabaseFile::State::DropIndex(const std::string& table, const std::string& index) {
  CheckWritable();
  const auto indexes = Indexes(table);
  auto it = std::find_if(indexes.begin(), indexes.end(),
                         [&](const IndexDef& i) { return EqualsNoCase(i.name, index); });
  if (it == indexes.end()) ThrowItemNotFound();
  // An index created for a relation on its foreign table cannot be dropped while that relation
  // exists.
  for (const auto& r : Relations()) {
    if ((it->foreign && EqualsNoCase(r.name, it->name) && EqualsNoCase(r.foreignTable, table))) {
      throw HostError(3303, "Cannot delete index '" + it->name +
                                "'; it is participating in one or more relationships.");
    }
  }
  DatabaseFile::Transaction tx(*self.lock());
  RunWith(db, "DELETE FROM " + Cat(catalog::kIndexes) + " WHERE tbl = ? AND name = ?", table,
          it->name);
  // Index properties use the same "<table>\x1f<name>" form as field owners.
  RunWith(db, "DELETE FROM " + Cat(catalog::kProperties) + " WHERE kind = 'Index' AND owner = ?",
          FieldOwner(table, it->name));
  cache.clear();
  // Rebuilding recreates the remaining indexes and drops the deleted one's SQLite index.
  RebuildRules(table);
  TouchTableGroup(table);
  tx.Commit();
}

// ---- Relations ----

void DatabaseFile::State::CreateRelation(const RelationDef& relation) {
  CheckWritable();
  if (relation.name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: a relation needs a name.");
  // Relation names are unique across the file.
  if (Relation(relation.name)) {
    throw HostError(err::kObjectExists, "Relationship '" + relation.name + "' already exists.");
  }
  if (relation.fields.empty()) {
    throw HostError(err::kRelationWithoutFields,
                    "Cannot append a relation with no fields defined.");
  }
  auto primary = Table(relation.table);
  if (!primary) ThrowNotFound(relation.table);
  auto foreign = Table(relation.foreignTable);
  if (!foreign) ThrowNotFound(relation.foreignTable);
  auto fieldOf = [](const TableInfo& t, const std::string& name) -> const FieldDef& {
    for (const auto& f : t.fields) {
      if (EqualsNoCase(f.name, name)) return f;
    }
    throw HostError(err::kInvalidFieldInIndex,
                    "Invalid field name '" + name + "' in definition of index or relationship.");
  };
  RelationDef r = relation;
  r.table = primary->record.name;
  r.foreignTable = foreign->record.name;
  // Both sides take the catalog's spelling of table and field names.
  for (auto& [pk, fk] : r.fields) {
    const FieldDef& p = fieldOf(*primary, pk);
    const FieldDef& f = fieldOf(*foreign, fk);
    pk = p.name;
    fk = f.name;
    // Each pair of fields must share one type.
    if (p.type != f.type) {
      throw HostError(
          err::kRelationFieldsMismatch,
          "Relationship must be on the same number of fields with the same data types.");
    }
  }
  // The following checks apply only to enforced relations.
  const bool enforce = !(r.attributes & dbRelationDontEnforce);
  if (enforce) {
    // Linked tables have no triggers, so integrity cannot be enforced on them.
    if (primary->record.type != msys::kTable || foreign->record.type != msys::kTable) {
      throw HostError(3613,
                      "Cannot enforce referential integrity for relationships between "
                      "linked tables.");
    }
    // The primary side needs a unique index on exactly the related fields.
    bool found = false;
    for (const auto& i : Indexes(r.table)) {
      // Same count and every related field present means the index covers exactly those fields, in
      // any order. For keys (A, B), an index on (B, A) qualifies and one on (A) or (A, B, C) does
      // not.
      if (!(i.unique || i.primary) || i.fields.size() != r.fields.size()) continue;
      bool all = true;
      for (const auto& [pk, fk] : r.fields) {
        all = all && std::any_of(i.fields.begin(), i.fields.end(),
                                 [&pk = pk](const auto& f) { return EqualsNoCase(f.first, pk); });
      }
      found = found || all;
    }
    if (!found) {
      throw HostError(err::kNoUniqueIndexForRelation,
                      "No unique index found for the referenced field of the primary table.");
    }
    std::string notNull, match;
    for (const auto& [pk, fk] : r.fields) {
      notNull += (notNull.empty() ? "" : " AND ") + std::string("f.") + Q(fk) + " IS NOT NULL";
      match += (match.empty() ? "" : " AND ") + std::string("p.") + Q(pk) + " = f." + Q(fk);
    }
    // Finds any foreign row whose fields are all not Null but has no matching primary row; one is
    // enough to refuse the relation.
    sql::Statement check(db, "SELECT 1 FROM " + Q(r.foreignTable) + " f WHERE " + notNull +
                                 " AND NOT EXISTS (SELECT 1 FROM " + Q(r.table) + " p WHERE " +
                                 match + ") LIMIT 1");
    if (check.Step()) {
      throw HostError(err::kRelationDataViolation, "Data in table '" + r.foreignTable +
                                                       "' violates referential integrity "
                                                       "rules: relationship '" +
                                                       r.name + "' cannot be created.");
    }
  }
  DatabaseFile::Transaction tx(*self.lock());
  RunWith(db, "INSERT INTO " + Cat(catalog::kRelations) + " VALUES (?, ?, ?, ?, ?)", r.name,
          r.table, r.foreignTable, r.attributes, r.partialReplica ? 1 : 0);
  // Field pairs are stored with their order in pos, which Relation reads back.
  sql::Statement f(db, "INSERT INTO " + Cat(catalog::kRelationFields) + " VALUES (?, ?, ?, ?)");
  int pos = 0;
  for (const auto& [pk, fk] : r.fields) {
    f.Bind(1, r.name).Bind(2, pos++).Bind(3, pk).Bind(4, fk);
    f.Run();
  }
  const double now = types::NowDays();
  RunWith(db,
          "INSERT INTO " + Cat(catalog::kObjects) +
              " (name, type, flags, datecreate, dateupdate) VALUES (?, 8, 0, ?, ?)",
          r.name, now, now);
  cache.clear();
  // Only a native foreign table gets the relation's index, named after the relation and unique
  // when the relation is.
  if (foreign->record.type == msys::kTable) {
    // The relation's own index on the foreign side.
    bool exists = false;
    for (const auto& i : Indexes(r.foreignTable)) exists = exists || EqualsNoCase(i.name, r.name);
    if (!exists) {
      IndexDef index;
      index.name = r.name;
      index.foreign = true;
      for (const auto& [pk, fk] : r.fields) index.fields.emplace_back(fk, false);
      index.unique = (r.attributes & dbRelationUnique) != 0;
      CreateIndex(r.foreignTable, index);
    }
  }
  // Both tables' triggers change; a relation of a table to itself is rebuilt once.
  RebuildRules(r.table);
  if (!EqualsNoCase(r.table, r.foreignTable)) RebuildRules(r.foreignTable);
  tx.Commit();
}

void DatabaseFile::State::DropRelation(const std::string& name) {
  CheckWritable();
  auto r = Relation(name);
  if (!r) ThrowItemNotFound();
  DatabaseFile::Transaction tx(*self.lock());
  for (const char* t : {catalog::kRelations}) {
    RunWith(db, "DELETE FROM " + Cat(t) + " WHERE name = ?", r->name);
  }
  RunWith(db, "DELETE FROM " + Cat(catalog::kRelationFields) + " WHERE relation = ?", r->name);
  RunWith(db, "DELETE FROM " + Cat(catalog::kObjects) + " WHERE name = ? AND type = 8", r->name);
  RunWith(
      db,
      "DELETE FROM " + Cat(catalog::kProperties) + " WHERE kind = 'Relationships' AND owner = ?",
      r->name);
  // Removes the index the relation created on the foreign table, but not a plain index of the same
  // name.
  RunWith(
      db,
      "DELETE FROM " + Cat(catalog::kIndexes) + " WHERE tbl = ? AND name = ? AND isforeign <> 0",
      r->foreignTable, r->name);
  cache.clear();
  RebuildRules(r->table);
  if (!EqualsNoCase(r->table, r->foreignTable)) RebuildRules(r->foreignTable);
  tx.Commit();
}

// ---- Queries ----

namespace {

// Drops any old view first, so a query whose new SQL is not a translatable SELECT is left without
// one.
void ViewFor(sqlite3* db, const std::string& name, const std::string& jetSql) {
  sql::Exec(db, "DROP VIEW IF EXISTS main." + Q(name));
  // SQL outside the subset is kept as text only; running the query names what is missing.
  const auto st = jet::TranslateForQuery(jetSql);
  // Only a select query becomes a view. A failed CREATE VIEW is ignored, so the query is still
  // saved.
  if (st && st->kind == jet::Statement::Kind::Select) {
    // A saved select query is also a view, so that other queries can read from it.
    if (sqlite3_exec(db, ("CREATE VIEW main." + Q(name) + " AS " + st->sqlite).c_str(), nullptr,
                     nullptr, nullptr) != SQLITE_OK) {
      // A query over tables made later is still saved; it reads once they exist.
    }
  }
}

}  // namespace

void DatabaseFile::State::CreateQuery(const std::string& name, const std::string& sqlText) {
  CheckWritable();
  if (name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: a query needs a name.");
  if (IsReservedName(name))
    throw HostError(err::kInvalidArgument, "The name '" + name + "' is reserved.");
  if (FindAnyTableOrQuery(name))
    throw HostError(err::kObjectExists, "Object '" + name + "' already exists.");
  // Translation raises for text that is no SQL at all, before anything is written; its result is
  // not used here.
  if (!sqlText.empty()) jet::TranslateForQuery(sqlText);  // refuses what is no SQL at all
  DatabaseFile::Transaction tx(*self.lock());
  RunWith(db, "INSERT INTO " + Cat(catalog::kQueries) + " VALUES (?, ?)", name, sqlText);
  const double now = types::NowDays();
  RunWith(db,
          "INSERT INTO " + Cat(catalog::kObjects) +
              " (name, type, flags, datecreate, dateupdate) VALUES (?, 5, 0, ?, ?)",
          name, now, now);
  // A query saved without SQL gets no view.
  if (!sqlText.empty()) ViewFor(db, name, sqlText);
  cache.clear();
  tx.Commit();
}

void DatabaseFile::State::SetQuerySql(const std::string& name, const std::string& sqlText) {
  CheckWritable();
  // Existence comes from QuerySql, which tells an absent query from one with empty SQL.
  if (!QuerySql(name)) ThrowItemNotFound();
  // A query may have no SQL yet, as when it is made; otherwise what is no SQL at all is refused.
  if (!sqlText.empty()) jet::TranslateForQuery(sqlText);
  DatabaseFile::Transaction tx(*self.lock());
  RunWith(db, "UPDATE " + Cat(catalog::kQueries) + " SET sql = ? WHERE name = ?", sqlText, name);
  // Clearing the SQL removes the view as well.
  if (sqlText.empty()) {
    sql::Exec(db, "DROP VIEW IF EXISTS main." + Q(name));
  } else {
    ViewFor(db, name, sqlText);
  }
  Touch(msys::kQuery, name);
  cache.clear();
  tx.Commit();
}

void DatabaseFile::State::DropQuery(const std::string& name) {
  CheckWritable();
  if (!QuerySql(name)) ThrowItemNotFound();
  DatabaseFile::Transaction tx(*self.lock());
  // The view goes first, together with the catalog rows in the same transaction.
  sql::Exec(db, "DROP VIEW IF EXISTS main." + Q(name));
  RunWith(db, "DELETE FROM " + Cat(catalog::kQueries) + " WHERE name = ?", name);
  RunWith(db, "DELETE FROM " + Cat(catalog::kObjects) + " WHERE name = ? AND type = 5", name);
  // Query properties are stored under the "Tables" kind, like a table's.
  RunWith(db, "DELETE FROM " + Cat(catalog::kProperties) + " WHERE kind = 'Tables' AND owner = ?",
          name);
  cache.clear();
  tx.Commit();
}

void DatabaseFile::State::RenameQuery(const std::string& oldName, const std::string& newName) {
  CheckWritable();
  auto text = QuerySql(oldName);
  if (!text) ThrowItemNotFound();
  // A change of case only skips the existence check, which would find the query itself.
  if (!EqualsNoCase(oldName, newName) && FindAnyTableOrQuery(newName)) {
    throw HostError(err::kObjectExists, "Object '" + newName + "' already exists.");
  }
  DatabaseFile::Transaction tx(*self.lock());
  // The view is dropped and made again under the new name from the stored SQL.
  sql::Exec(db, "DROP VIEW IF EXISTS main." + Q(oldName));
  for (const std::string& t : {std::string(catalog::kQueries)}) {
    RunWith(db, "UPDATE " + Cat(t.c_str()) + " SET name = ? WHERE name = ?", newName, oldName);
  }
  RunWith(db, "UPDATE " + Cat(catalog::kObjects) + " SET name = ? WHERE name = ? AND type = 5",
          newName, oldName);
  RunWith(
      db,
      "UPDATE " + Cat(catalog::kProperties) + " SET owner = ? WHERE kind = 'Tables' AND owner = ?",
      newName, oldName);
  if (!text->empty()) ViewFor(db, newName, *text);
  Touch(msys::kQuery, newName);
  cache.clear();
  tx.Commit();
}

// ---- Running SQL ----

void DatabaseFile::State::CheckDenyWrite(const std::string& table, const void* writer) const {
  // Locks are keyed by lower-case name, so they hold whatever case a caller uses.
  auto it = denyWrite.find(types::ToLower(table));
  // The holder itself passes; any other writer, including a null one, is refused.
  if (it != denyWrite.end() && it->second != writer) {
    throw HostError(err::kTableLocked, "The database engine could not lock table '" + table +
                                           "' because it is already in use by another person or "
                                           "process.");
  }
}

void DatabaseFile::State::EnsureLinksAttached() {
  // Unattached links are collected first, so the reading statement is finished before any ATTACH
  // runs.
  std::vector<std::tuple<std::string, std::string, std::string>> links;
  {
    sql::Statement st(db, "SELECT name, database, foreignname FROM " + Cat(catalog::kObjects) +
                              " WHERE type = 6");
    while (st.Step()) {
      if (!attached.count(types::ToLower(st.Text(0))))
        links.emplace_back(st.Text(0), st.Text(1), st.Text(2));
    }
  }
  if (links.empty()) return;
  // SQLite refuses ATTACH inside a transaction, so pending lazy writes are committed first.
  CommitLazy();
  // If a change is still open, attaching waits for the next read.
  if (!sqlite3_get_autocommit(db)) return;  // inside a change: links attach on the next read
  for (const auto& [name, path, source] : links) {
    if (!DatabaseFile::IsDatabaseFile(path)) continue;  // reading it reports the missing file
    std::string alias;
    for (const auto& [table, a] : attached) {
      (void)table;
      (void)a;
    }
    // One schema per source file.
    sql::Statement list(db, "PRAGMA database_list");
    // Reuses the schema of a file that is already attached, matched by path from SQLite's database
    // list.
    while (list.Step()) {
      if (std::filesystem::path(list.Text(2)) == std::filesystem::path(path)) alias = list.Text(1);
    }
    if (alias.empty()) {
      // A new schema is named "lnk" plus one more than the number of attached links, for example
      // lnk1 when none is attached yet.
      alias = "lnk" + std::to_string(attached.size() + 1);
      sql::Exec(db, "ATTACH DATABASE " + sql::Literal(path) + " AS " + Q(alias));
    }
    // A temp view named like the link makes SQL that names the linked table read its source in the
    // attached file.
    sql::Exec(db, "DROP VIEW IF EXISTS temp." + Q(name));
    sql::Exec(db,
              "CREATE TEMP VIEW " + Q(name) + " AS SELECT * FROM " + Q(alias) + "." + Q(source));
    attached[types::ToLower(name)] = alias;
  }
  // Clears the statement cache after the schema changes.
  cache.clear();
}

namespace {

[[noreturn]] void ThrowPrepareError(sqlite3* db, const std::string& jetSql) {
  const std::string message = sqlite3_errmsg(db);
  // "no such table: main.Orders" becomes the host's not-found error for "Orders"; a name from
  // another schema keeps its prefix.
  if (message.rfind("no such table: ", 0) == 0) {
    std::string name = message.substr(15);
    const auto dot = name.find('.');
    if (dot != std::string::npos && name.rfind("main.", 0) == 0) name = name.substr(dot + 1);
    ThrowNotFound(name);
  }
  // An unknown name in a query is reported as a missing parameter, as the host does.
  if (message.rfind("no such column: ", 0) == 0) {
    throw HostError(err::kTooFewParameters,
                    "Too few parameters. Expected 1. (unknown name " + message.substr(16) + ")");
  }
  if (message.find("may not be modified") != std::string::npos ||
      message.find("cannot modify") != std::string::npos) {
    throw HostError(err::kReadOnly, "Cannot update. Database or object is read-only.");
  }
  // A message with "|" comes from a rule trigger's text and goes to sql::ThrowLastError; anything
  // else is a syntax error that names the host's SQL.
  if (message.find("|") != std::string::npos) sql::ThrowLastError(db, err::kSyntaxInExpression, "");
  throw HostError(err::kSyntaxInExpression,
                  "Syntax error in query expression '" + jetSql + "' (" + message + ").");
}

}  // namespace

sql::Statement DatabaseFile::State::PrepareSelect(const std::string& jetSql) {
  CheckOpen();
  const auto st = jet::Translate(jetSql);
  // Only a SELECT can be opened as records; Execute handles the other statements.
  if (st.kind != jet::Statement::Kind::Select) {
    throw HostError(err::kInvalidOperation,
                    "Invalid operation: '" + jetSql + "' is not a query that returns records.");
  }
  EnsureLinksAttached();
  sqlite3_stmt* raw = nullptr;
  // A trial prepare lets SQLite's error text be turned into host errors before the returned
  // Statement is made.
  if (sqlite3_prepare_v2(db, st.sqlite.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    ThrowPrepareError(db, jetSql);
  }
  sqlite3_finalize(raw);
  return sql::Statement(db, st.sqlite);
}

int DatabaseFile::State::Execute(const std::string& jetSql, const void* writer) {
  CheckOpen();
  const jet::Statement st = jet::Translate(jetSql);
  switch (st.kind) {
    case jet::Statement::Kind::Select:
      // A select is opened with PrepareSelect, never run here.
      throw HostError(3065, "Cannot execute a select query.");
    case jet::Statement::Kind::CreateTable: {
      TableInfo info;
      info.record.name = st.table;
      std::vector<IndexDef> indexes;
      for (const auto& c : st.columns) {
        FieldDef f;
        f.name = c.name;
        f.type = c.type;
        f.size = c.size;
        // An auto-increment column becomes an auto-increment field; CreateTable's checks still
        // apply.
        f.attributes = c.autoIncrement ? dbAutoIncrField : 0;
        f.required = c.notNull;
        // Tables made by SQL allow zero-length text; the property means nothing to other types.
        f.allowZeroLength = types::IsTextType(f.type);
        f.defaultValue = c.defaultValue;
        info.fields.push_back(f);
        // A column marked primary key or unique gets a one-field index, named "PrimaryKey" or
        // after the column. "ID COUNTER PRIMARY KEY" gives index PrimaryKey on ID.
        if (c.primaryKey || c.unique) {
          IndexDef index;
          index.name = c.primaryKey ? "PrimaryKey" : c.name;
          index.primary = c.primaryKey;
          index.unique = true;
          index.fields.emplace_back(c.name, false);
          indexes.push_back(index);
        }
      }
      for (const auto& i : st.indexes) {
        IndexDef index;
        index.name = i.name;
        index.primary = i.primary;
        index.unique = i.unique;
        index.fields = i.fields;
        indexes.push_back(index);
      }
      CreateTable(info, indexes);
      return 0;
    }
    case jet::Statement::Kind::DropTable:
      // A missing table raises the SQL not-found error before DropTable, which would raise "item
      // not found".
      if (!Table(st.table)) ThrowNotFound(st.table);
      DropTable(st.table);
      return 0;
    case jet::Statement::Kind::CreateIndex: {
      // The CREATE INDEX statement carries its single index as the first entry.
      const auto& i = st.indexes.front();
      IndexDef index;
      index.name = i.name;
      index.primary = i.primary;
      index.unique = i.unique;
      index.required = i.disallowNull;
      index.ignoreNulls = i.ignoreNull;
      index.fields = i.fields;
      CreateIndex(i.table, index);
      return 0;
    }
    case jet::Statement::Kind::DropIndex:
      DropIndex(st.table, st.indexName);
      return 0;
    default:
      break;
  }
  // Everything below is row SQL (insert, update, delete) and needs a writable file.
  CheckWritable();
  if (!st.table.empty()) {
    // Row changes to a linked table are refused.
    if (auto info = Table(st.table); info && info->record.type != msys::kTable) {
      throw HostError(err::kReadOnly, "Cannot update. Database or object is read-only ('" +
                                          st.table + "' is a linked table).");
    }
    // The writer given here, for example a record set, passes its own deny-write lock.
    CheckDenyWrite(st.table, writer);
  }
  // SQL may read linked tables through their temp views, so they are attached before preparing.
  EnsureLinksAttached();
  DatabaseFile::Transaction tx(*self.lock());
  sqlite3_stmt* raw = nullptr;
  // The trial prepare turns SQLite's error text into host errors before the statement runs.
  if (sqlite3_prepare_v2(db, st.sqlite.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    ThrowPrepareError(db, jetSql);
  }
  sql::Statement run(db, st.sqlite);
  sqlite3_finalize(raw);
  run.Run();
  // The count of rows changed is read before the commit.
  const int changes = sqlite3_changes(db);
  tx.Commit();
  return changes;
}

}  // namespace standin
