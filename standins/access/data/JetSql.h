#pragma once
// The host's SQL dialect (the subset the add-in and its users run) translated to SQLite.
//
// Supported: SELECT (with TOP n, DISTINCTROW, joins, GROUP BY, ORDER BY, UNION), INSERT INTO
// ... VALUES / SELECT, UPDATE, DELETE [*] FROM, CREATE TABLE with the host's type names,
// DROP TABLE, CREATE [UNIQUE] INDEX, DROP INDEX; [names], "text" and 'text' literals, #dates#,
// True/False, &, Mod, Like with * and ?, and the functions Left$, Right$, Mid$, Len, UCase$,
// LCase$, Trim$, InStr, Nz, IsNull, IIf, Now, Date, Time, CStr, CLng, CInt, CDbl, CBool, Val,
// Abs, Int, Round, Count, Sum, Min, Max, Avg and the domain functions DCount, DFirst, DLookup,
// DMin, DMax, DSum. Anything else raises HostError 3000 naming what is not supported.
#include <optional>
#include <string>
#include <vector>

namespace standin::jet {

struct ColumnSpec {
  std::string name;
  int type = 10;
  int size = 0;  // 0: the type's default
  bool autoIncrement = false;
  bool notNull = false;
  bool primaryKey = false;
  bool unique = false;
  std::string defaultValue;
};

struct IndexSpec {
  std::string name;
  std::string table;
  std::vector<std::pair<std::string, bool>> fields;  // name, descending
  bool unique = false;
  bool primary = false;
  bool disallowNull = false;
  bool ignoreNull = false;
};

struct Statement {
  enum class Kind {
    Select,
    Insert,
    Update,
    Delete,
    CreateTable,
    DropTable,
    CreateIndex,
    DropIndex
  };
  Kind kind = Kind::Select;
  std::string sqlite;               // the translated statement (Select/Insert/Update/Delete)
  std::string table;                // CREATE/DROP TABLE, DROP INDEX: the table
  std::vector<ColumnSpec> columns;  // CREATE TABLE
  std::vector<IndexSpec> indexes;   // CREATE TABLE constraints, CREATE INDEX
  std::string indexName;            // DROP INDEX
};

// Translates one statement (a trailing ";" is allowed).
Statement Translate(const std::string& jetSql);
// The translation of SQL that is saved in a query, which is stored as written without being
// run: nothing when the SQL is outside the subset (running it later raises 3000 naming what is
// missing); SQL that is no statement at all raises as Translate does.
std::optional<Statement> TranslateForQuery(const std::string& jetSql);
// The query type (dbQSelect, dbQCrosstab, ...) of saved SQL, also of SQL outside the subset,
// read from its leading keywords.
int QueryTypeOf(const std::string& jetSql);
// Translates an expression (a WHERE clause without the keyword, e.g. domain criteria).
std::string TranslateExpression(const std::string& jetExpression);

}  // namespace standin::jet
