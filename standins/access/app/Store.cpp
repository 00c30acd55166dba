/*
 * Keeps the application's own tables in the SQLite file behind DatabaseFile. Statement prepares
 * SQL on the file's handle, binds 1-based parameters, steps through rows and finalizes itself when
 * it goes out of scope; every SQLite failure becomes a HostError carrying SQLite's message and the
 * SQL. EnsureSchema must have run on a writable file before the other functions find their tables.
 * Each of those functions runs one statement, so several changes that must land together need the
 * caller's own Transaction. Names and keys match ignoring case because their columns are COLLATE
 * NOCASE.
 */
#include "standins/access/app/Store.h"

#include <stdexcept>

#include "addin/host/HostError.h"

namespace standin::store {
namespace {

// One prepared statement, finalized on every path.
class Statement {
 public:
  Statement(DatabaseFile& db, const char* sql) : db_(db.Handle()) {
    // A prepare failure, such as a missing table, throws at once.
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail(sql);
  }
  // Finalizing here releases the statement on every exit, including a throw from Step; SQLite
  // accepts a null statement here.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the bound string need not outlive
    // the call; passing the size keeps embedded NUL bytes.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int index, int value) {
    sqlite3_bind_int(stmt_, index, value);
    return *this;
  }
  // True while there is a row.
  bool Step() {
    // SQLITE_ROW leaves a row readable through Text and Int, and SQLITE_DONE ends the results. Any
    // other code, for example a constraint failure, throws with the statement's SQL.
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail(sqlite3_sql(stmt_));
    return false;
  }
  void Run() {
    while (Step()) {
    }
  }
  std::string Text(int column) const {
    // A NULL column yields a null pointer and so an empty string; the byte count is read after the
    // text so both describe the same text form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
  }
  int Int(int column) const { return sqlite3_column_int(stmt_, column); }

 private:
  [[noreturn]] void Fail(const char* sql) const {
    throw host::HostError(host::errors::kInvalidOperation,
                          std::string("The stand-in's own table could not be used (") +
                              sqlite3_errmsg(db_) + "): " + sql);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(DatabaseFile& db, const char* sql) {
  Statement(db, sql).Run();
}

}  // namespace

void EnsureSchema(DatabaseFile& db) {
  // A read-only file gets no tables; a later read of a missing table then fails in prepare and
  // throws.
  if (db.readOnly()) return;
  DatabaseFile::Transaction transaction(db);
  // The primary key pairs kind with a NOCASE name, so for one kind 'Form1' and 'FORM1' are the
  // same row.
  Exec(db,
       "CREATE TABLE IF NOT EXISTS \"~standin_design\" (kind INTEGER NOT NULL, name TEXT NOT "
       "NULL COLLATE NOCASE, text TEXT NOT NULL, PRIMARY KEY (kind, name))");
  Exec(db,
       "CREATE TABLE IF NOT EXISTS \"~standin_settings\" (key TEXT PRIMARY KEY COLLATE NOCASE, "
       "value TEXT NOT NULL)");
  Exec(db,
       "CREATE TABLE IF NOT EXISTS \"~standin_options\" (name TEXT PRIMARY KEY COLLATE NOCASE, "
       "value TEXT NOT NULL, vartype INTEGER NOT NULL)");
  // position grows with each insert and gives the references' priority order; removing a row
  // leaves a gap rather than renumbering.
  Exec(db,
       "CREATE TABLE IF NOT EXISTS \"~standin_references\" (position INTEGER PRIMARY KEY "
       "AUTOINCREMENT, name TEXT NOT NULL COLLATE NOCASE, description TEXT NOT NULL, guid TEXT "
       "NOT NULL, major INTEGER NOT NULL, minor INTEGER NOT NULL, path TEXT NOT NULL, builtin "
       "INTEGER NOT NULL, kind INTEGER NOT NULL)");
  Exec(db,
       "CREATE TABLE IF NOT EXISTS \"~standin_runs\" (seq INTEGER PRIMARY KEY AUTOINCREMENT, "
       "procedure TEXT NOT NULL, at TEXT NOT NULL DEFAULT (datetime('now')))");
  // Commit is reached only after all five statements succeeded.
  transaction.Commit();
}

std::optional<std::string> LoadText(DatabaseFile& db, DesignKind kind, const std::string& name) {
  Statement s(db, "SELECT text FROM \"~standin_design\" WHERE kind = ? AND name = ?");
  s.Bind(1, static_cast<int>(kind)).Bind(2, name);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void SaveText(DatabaseFile& db, DesignKind kind, const std::string& name, const std::string& text) {
  // The upsert keeps one row per kind and name but writes the new spelling: saving 'FORM1' over a
  // stored 'Form1' leaves one row named 'FORM1'.
  Statement s(db,
              "INSERT INTO \"~standin_design\" (kind, name, text) VALUES (?, ?, ?) "
              "ON CONFLICT (kind, name) DO UPDATE SET name = excluded.name, text = excluded.text");
  s.Bind(1, static_cast<int>(kind)).Bind(2, name).Bind(3, text).Run();
}

void RenameText(DatabaseFile& db, DesignKind kind, const std::string& oldName,
                const std::string& newName) {
  // When no row matches, nothing changes. A newName already used by another row of the kind breaks
  // the primary key, and Step throws.
  Statement s(db, "UPDATE \"~standin_design\" SET name = ? WHERE kind = ? AND name = ?");
  s.Bind(1, newName).Bind(2, static_cast<int>(kind)).Bind(3, oldName).Run();
}

void DeleteText(DatabaseFile& db, DesignKind kind, const std::string& name) {
  Statement s(db, "DELETE FROM \"~standin_design\" WHERE kind = ? AND name = ?");
  s.Bind(1, static_cast<int>(kind)).Bind(2, name).Run();
}

// Unlike LoadText, returns the name as stored, which can differ in case from the one asked for.
std::optional<StoredText> FindText(DatabaseFile& db, DesignKind kind, const std::string& name) {
  Statement s(db, "SELECT name, text FROM \"~standin_design\" WHERE kind = ? AND name = ?");
  s.Bind(1, static_cast<int>(kind)).Bind(2, name);
  if (!s.Step()) return std::nullopt;
  return StoredText{s.Text(0), s.Text(1)};
}

std::vector<StoredText> ListTexts(DatabaseFile& db, DesignKind kind) {
  // ORDER BY name uses the column's NOCASE collation, so 'apple' sorts before 'Banana'.
  Statement s(db, "SELECT name, text FROM \"~standin_design\" WHERE kind = ? ORDER BY name");
  s.Bind(1, static_cast<int>(kind));
  std::vector<StoredText> texts;
  while (s.Step()) texts.push_back({s.Text(0), s.Text(1)});
  return texts;
}

std::optional<std::string> GetSetting(DatabaseFile& db, const std::string& key) {
  Statement s(db, "SELECT value FROM \"~standin_settings\" WHERE key = ?");
  s.Bind(1, key);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void SetSetting(DatabaseFile& db, const std::string& key, const std::string& value) {
  Statement s(db, "INSERT OR REPLACE INTO \"~standin_settings\" (key, value) VALUES (?, ?)");
  s.Bind(1, key).Bind(2, value).Run();
}

std::optional<StoredOption> GetOption(DatabaseFile& db, const std::string& name) {
  Statement s(db, "SELECT value, vartype FROM \"~standin_options\" WHERE name = ?");
  s.Bind(1, name);
  if (!s.Step()) return std::nullopt;
  return StoredOption{s.Text(0), s.Int(1)};
}

void SetOption(DatabaseFile& db, const std::string& name, const StoredOption& value) {
  Statement s(
      db, "INSERT OR REPLACE INTO \"~standin_options\" (name, value, vartype) VALUES (?, ?, ?)");
  s.Bind(1, name).Bind(2, value.text).Bind(3, value.varType).Run();
}

namespace {

// The column order here fixes the indexes ReadReference reads, 0 to 7; change both together.
constexpr const char* kSelectReferences =
    "SELECT name, description, guid, major, minor, path, builtin, kind FROM "
    "\"~standin_references\"";

ReferenceRow ReadReference(const Statement& s) {
  // builtin is stored as 0 or 1, and any nonzero value reads back as true.
  return ReferenceRow{s.Text(0), s.Text(1), s.Text(2),     s.Int(3),
                      s.Int(4),  s.Text(5), s.Int(6) != 0, s.Int(7)};
}

}  // namespace

std::vector<ReferenceRow> ListReferences(DatabaseFile& db) {
  // The concatenated string lives only through the constructor; SQLite keeps its own copy of the
  // SQL for the error message.
  Statement s(db, (std::string(kSelectReferences) + " ORDER BY position").c_str());
  std::vector<ReferenceRow> rows;
  while (s.Step()) rows.push_back(ReadReference(s));
  return rows;
}

std::optional<ReferenceRow> FindReference(DatabaseFile& db, const std::string& name) {
  Statement s(db, (std::string(kSelectReferences) + " WHERE name = ?").c_str());
  s.Bind(1, name);
  if (!s.Step()) return std::nullopt;
  return ReadReference(s);
}

void AppendReference(DatabaseFile& db, const ReferenceRow& row) {
  // position is left to SQLite, so the new reference goes last in priority order.
  Statement s(db,
              "INSERT INTO \"~standin_references\" (name, description, guid, major, minor, path, "
              "builtin, kind) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  s.Bind(1, row.name)
      .Bind(2, row.description)
      .Bind(3, row.guid)
      .Bind(4, row.major)
      .Bind(5, row.minor)
      .Bind(6, row.path)
      .Bind(7, row.builtIn ? 1 : 0)
      .Bind(8, row.kind)
      .Run();
}

void RemoveReference(DatabaseFile& db, const std::string& name) {
  // Removes every row whose name matches ignoring case; an unknown name changes nothing.
  Statement s(db, "DELETE FROM \"~standin_references\" WHERE name = ?");
  s.Bind(1, name).Run();
}

void AppendRun(DatabaseFile& db, const std::string& procedure) {
  Statement s(db, "INSERT INTO \"~standin_runs\" (procedure) VALUES (?)");
  s.Bind(1, procedure).Run();
}

std::vector<std::string> ListRuns(DatabaseFile& db) {
  Statement s(db, "SELECT procedure FROM \"~standin_runs\" ORDER BY seq");
  std::vector<std::string> runs;
  while (s.Step()) runs.push_back(s.Text(0));
  return runs;
}

}  // namespace standin::store
