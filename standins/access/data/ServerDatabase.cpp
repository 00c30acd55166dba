/*
 * Provides an ADO-style connection that accepts T-SQL text and runs it against a SQLite file
 * chosen from the connection string. ResolveServer maps the data source and catalog to a file
 * path, and ServerConnection opens that file and creates its bookkeeping tables. Execute sends
 * CREATE/ALTER/DROP of views, procedures, functions and tables to ObjectDdl, which records each
 * object in a catalog table plus text chunks. Every other statement is rewritten into SQLite
 * spellings and run. OpenRecordset returns a forward-only ServerRecordset whose ServerField
 * objects read whatever row is current at the time of the call.
 */
#include "standins/access/data/ServerDatabase.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>

#include "addin/host/HostError.h"
#include "standins/access/data/Sqlite.h"
#include "standins/access/data/Types.h"

namespace standin {

namespace {

using host::HostError;
namespace err = host::errors;
using types::ToLower;

constexpr std::size_t kCommentChunk = 4000;  // characters per syscomments row

// Every failure that should look like a server error goes through here, so callers get the server
// error code with the given text.
[[noreturn]] void ServerError(const std::string& message) {
  throw HostError(err::kServerError, message);
}

// Strips leading and trailing whitespace; an all-space or empty input gives an empty string.
std::string Trim(const std::string& text) {
  std::size_t b = 0, e = text.size();
  while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
  return text.substr(b, e - b);
}

// Any character other than a letter, digit, '-', '_' or '.' becomes '_'; for example "host\SQL1"
// gives "host_SQL1", and an empty name gives "_" so a path part is never empty.
std::string SafeName(const std::string& name) {
  std::string out;
  for (char c : name) {
    out +=
        (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') ? c : '_';
  }
  return out.empty() ? "_" : out;
}

// T-SQL spellings the SQLite side reads differently: [names], N'text', the dbo schema and
// the catalog views.
std::string Rewrite(const std::string& tsql) {
  std::string out;
  for (std::size_t i = 0; i < tsql.size(); ++i) {
    const char c = tsql[i];
    // A quoted literal is copied unchanged up to and including its closing quote, so brackets or
    // an N inside it are left alone; an unterminated quote copies the rest of the text.
    if (c == '\'') {
      const auto end = tsql.find('\'', i + 1);
      const std::size_t stop = end == std::string::npos ? tsql.size() : end + 1;
      out += tsql.substr(i, stop - i);
      i = stop - 1;
    } else if (c == '[') {
      // "[My Table]" is replaced by sql::Quote("My Table"); a '[' with no ']' anywhere after it is
      // a syntax error.
      const auto end = tsql.find(']', i);
      if (end == std::string::npos)
        ServerError("Unclosed quotation mark after '" + tsql.substr(i) + "'.");
      out += sql::Quote(tsql.substr(i + 1, end - i - 1));
      i = end;
    } else if ((c == 'N' || c == 'n') && i + 1 < tsql.size() && tsql[i + 1] == '\'' &&
               (i == 0 || !std::isalnum(static_cast<unsigned char>(tsql[i - 1])))) {
      // N'text' is text.
    } else {
      out += c;
    }
  }
  // Matching runs on a lowered copy, so "DBO." and "Sys.Objects" are found too; both strings get
  // the same replacement, which keeps their positions aligned.
  std::string lower = ToLower(out);
  // Both plain and double-quoted spellings are listed, so a schema written as [dbo] and already
  // quoted above is removed as well.
  for (const auto& [from, to] :
       std::map<std::string, std::string>{{"sys.objects", "sys_objects"},
                                          {"\"sys\".\"objects\"", "sys_objects"},
                                          {"\"dbo\".", ""},
                                          {"dbo.", ""}}) {
    std::size_t at = 0;
    while ((at = lower.find(from, at)) != std::string::npos) {
      out.replace(at, from.size(), to);
      lower.replace(at, from.size(), to);
      // Skipping past the inserted text keeps the search from matching inside a replacement.
      at += to.size();
    }
  }
  return out;
}

struct ObjectStatement {
  std::string verb;  // create, alter, drop
  std::string kind;  // view, procedure, function, table
  std::string name;  // without schema and brackets
};

// Recognises statements of the form verb kind name, for example "CREATE PROC [dbo].[GetX] AS ..."
// gives create, procedure, GetX; anything else returns nullopt and is run as ordinary SQL.
std::optional<ObjectStatement> ParseObjectStatement(const std::string& text) {
  std::size_t i = 0;
  // Reads the next word after whitespace; a plain word stops at whitespace, '(' or ';', so "t(a
  // int)" yields "t".
  auto word = [&]() {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    std::size_t start = i;
    // Bracketed parts are joined with dots without their brackets: "[dbo].[name]" and "[dbo].name"
    // both give "dbo.name"; a '[' with no closing ']' returns the raw rest of the text.
    if (i < text.size() && text[i] == '[') {
      std::string name;
      while (i < text.size()) {
        const auto end = text.find(']', i);
        if (end == std::string::npos) return text.substr(start);
        name += text.substr(i + 1, end - i - 1);
        i = end + 1;
        if (i < text.size() && text[i] == '.') {
          name += '.';
          ++i;
          if (i < text.size() && text[i] != '[') {
            while (i < text.size() &&
                   (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
              name += text[i++];
            return name;
          }
          continue;
        }
        return name;
      }
      return name;
    }
    while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i])) &&
           text[i] != '(' && text[i] != ';')
      ++i;
    return text.substr(start, i - start);
  };
  ObjectStatement st;
  st.verb = ToLower(word());
  if (st.verb != "create" && st.verb != "alter" && st.verb != "drop") return std::nullopt;
  st.kind = ToLower(word());
  if (st.kind == "proc") st.kind = "procedure";
  if (st.kind != "view" && st.kind != "procedure" && st.kind != "function" && st.kind != "table") {
    return std::nullopt;
  }
  std::string name = word();
  if (name.empty()) ServerError("Incorrect syntax near '" + st.kind + "'.");
  // Drop the schema: "dbo.name" and "[dbo].[name]".
  if (const auto dot = name.rfind('.'); dot != std::string::npos) name = name.substr(dot + 1);
  // Handles a name that still carries its brackets after the schema was dropped.
  if (name.size() > 1 && name.front() == '[' && name.back() == ']')
    name = name.substr(1, name.size() - 2);
  st.name = name;
  return st;
}

// Chooses the catalog type: V, P and U by kind; a function is IF for "RETURNS TABLE", TF for
// "RETURNS @t TABLE" and FN for anything else, such as "RETURNS int".
std::string TypeCode(const ObjectStatement& st, const std::string& text) {
  if (st.kind == "view") return "V";
  if (st.kind == "procedure") return "P";
  if (st.kind == "table") return "U";
  const std::string lower = ToLower(text);
  const auto returns = lower.find("returns");
  if (returns != std::string::npos) {
    std::size_t i = returns + 7;
    while (i < lower.size() && std::isspace(static_cast<unsigned char>(lower[i]))) ++i;
    if (lower.compare(i, 5, "table") == 0) return "IF";
    if (i < lower.size() && lower[i] == '@') {
      const auto next = lower.find_first_of(" \t\r\n", i);
      std::size_t j = next == std::string::npos ? lower.size() : next;
      while (j < lower.size() && std::isspace(static_cast<unsigned char>(lower[j]))) ++j;
      if (lower.compare(j, 5, "table") == 0) return "TF";
    }
  }
  return "FN";
}

// Reverses TypeCode only as far as the kind word, so IF, TF and FN all read back as function.
const char* KindWord(const std::string& type) {
  if (type == "V") return "view";
  if (type == "P") return "procedure";
  if (type == "U") return "table";
  return "function";
}

// Wraps one prepared statement and moves forward only; the current row is the statement's current
// step.
class ServerRecordset : public host::ado::Recordset,
                        public std::enable_shared_from_this<ServerRecordset> {
 public:
  explicit ServerRecordset(sql::Statement st) : st_(std::move(st)) {
    for (int i = 0; i < st_.ColumnCount(); ++i) names_.push_back(sqlite3_column_name(st_.get(), i));
    // Steps once up front so that the first row, if any, is current right after construction.
    eof_ = !st_.Step();
  }
  bool Eof() const override { return eof_; }
  void MoveNext() override {
    if (eof_)
      throw HostError(err::kNoCurrentRecord,
                      "Either BOF or EOF is True, or the current record has been deleted.");
    eof_ = !st_.Step();
  }
  std::shared_ptr<host::Collection<host::ado::Field>> Fields() override;
  // Columns are matched by name without regard to case; the first match wins.
  com::Variant Value(const std::string& column) const override {
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (types::EqualsNoCase(names_[i], column)) return ValueAt(static_cast<int>(i));
    }
    throw HostError(
        err::kItemNotFound,
        "Item cannot be found in the collection corresponding to the requested name or ordinal.");
  }
  com::Variant ValueAt(int i) const {
    if (eof_)
      throw HostError(err::kNoCurrentRecord,
                      "Either BOF or EOF is True, or the current record has been deleted.");
    // The value type comes from the column's storage type in the current row, not from a declared
    // type.
    return types::FromColumn(st_.get(), i,
                             types::TypeFromDecl(nullptr, sqlite3_column_type(st_.get(), i)));
  }
  const std::vector<std::string>& names() const { return names_; }
  // Releasing the statement makes every later read report no current record.
  void Close() override {
    st_ = sql::Statement();
    eof_ = true;
  }

 private:
  sql::Statement st_;
  std::vector<std::string> names_;
  bool eof_ = true;
};

class ServerField : public host::ado::Field {
 public:
  // A field keeps its record set alive, so that it still reads after the caller lets go of it.
  ServerField(std::shared_ptr<const ServerRecordset> rs, int index)
      : rs_(std::move(rs)), index_(index) {}
  std::string Name() const override { return rs_->names()[static_cast<std::size_t>(index_)]; }
  com::Variant Value() const override { return rs_->ValueAt(index_); }

 private:
  std::shared_ptr<const ServerRecordset> rs_;
  int index_;
};

class ServerFields : public host::Collection<host::ado::Field> {
 public:
  using host::Collection<host::ado::Field>::Item;
  explicit ServerFields(std::vector<std::shared_ptr<host::ado::Field>> f) : f_(std::move(f)) {}
  int Count() const override { return static_cast<int>(f_.size()); }
  ItemPtr Item(int index) const override {
    if (index < 0 || index >= Count())
      throw HostError(
          err::kItemNotFound,
          "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    return f_[static_cast<std::size_t>(index)];
  }
  // Unlike Item, an unknown name yields nullptr instead of throwing.
  ItemPtr Find(const std::string& name) const override {
    for (const auto& f : f_) {
      if (types::EqualsNoCase(f->Name(), name)) return f;
    }
    return nullptr;
  }

 private:
  std::vector<std::shared_ptr<host::ado::Field>> f_;
};

// shared_from_this requires that the record set is already owned by a shared_ptr, as OpenRecordset
// arranges.
std::shared_ptr<host::Collection<host::ado::Field>> ServerRecordset::Fields() {
  std::vector<std::shared_ptr<host::ado::Field>> fields;
  for (std::size_t i = 0; i < names_.size(); ++i)
    fields.push_back(std::make_shared<ServerField>(shared_from_this(), static_cast<int>(i)));
  return std::make_shared<ServerFields>(std::move(fields));
}

class ServerConnection : public host::ado::Connection {
 public:
  explicit ServerConnection(std::string connectionString)
      : connection_(std::move(connectionString)) {}
  ~ServerConnection() override { Close(); }
  std::string ConnectionString() const override { return connection_; }
  int State() const override { return db_ ? host::ado::adStateOpen : host::ado::adStateClosed; }
  // An empty argument keeps the string given earlier; any open file is closed before the new one
  // is opened.
  void Open(const std::string& connectionString) override {
    if (!connectionString.empty()) connection_ = connectionString;
    Close();
    const ServerLocation where = ResolveServer(connection_);
    std::error_code ec;
    // A failure to create the folder is ignored here and shows up as a failure to open the file.
    std::filesystem::create_directories(where.file.parent_path(), ec);
    if (sqlite3_open_v2(where.file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) != SQLITE_OK) {
      // sqlite3_open_v2 can hand back a handle even on failure, so its message is read before
      // Close releases it.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      Close();
      ServerError("Cannot open database \"" + where.catalog + "\" requested by the login (" +
                  message + ").");
    }
    sqlite3_busy_timeout(db_, 2000);
    // Sets up the object catalog, the text chunks keyed by object id, and a sys_objects view that
    // Rewrite points catalog queries to; names are unique without regard to case.
    sql::Exec(
        db_,
        "CREATE TABLE IF NOT EXISTS \"~server_objects\" (object_id INTEGER PRIMARY KEY, name TEXT "
        "NOT NULL UNIQUE COLLATE NOCASE, schema_name TEXT DEFAULT 'dbo', type TEXT, "
        "create_date REAL, modify_date REAL, definition TEXT);"
        "CREATE TABLE IF NOT EXISTS syscomments (id INTEGER, colid INTEGER, text TEXT);"
        "CREATE VIEW IF NOT EXISTS sys_objects AS SELECT name, object_id, 1 AS schema_id, "
        "type, create_date, modify_date FROM \"~server_objects\";");
  }
  void Close() override {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  int Execute(const std::string& text) override {
    CheckOpen();
    const std::string statement = Trim(text);
    // Object statements keep their original text for storage, since ObjectDdl rewrites only what
    // it runs.
    if (auto st = ParseObjectStatement(statement)) return ObjectDdl(*st, statement);
    // sqlite3_exec runs every statement in the text, and the result is the change count of the
    // last one that changed rows.
    return Run(Rewrite(statement));
  }

  std::shared_ptr<host::ado::Recordset> OpenRecordset(const std::string& text) override {
    CheckOpen();
    const std::string rewritten = Rewrite(Trim(text));
    sqlite3_stmt* raw = nullptr;
    // Preparing here turns a syntax error into a server error carrying SQLite's message before the
    // record set is built.
    if (sqlite3_prepare_v2(db_, rewritten.c_str(), -1, &raw, nullptr) != SQLITE_OK) {
      sqlite3_finalize(raw);
      ServerError(std::string("Statement could not be prepared: ") + sqlite3_errmsg(db_));
    }
    sqlite3_finalize(raw);
    return std::make_shared<ServerRecordset>(sql::Statement(db_, rewritten));
  }

 private:
  void CheckOpen() const {
    if (!db_) throw HostError(3704, "Operation is not allowed when the object is closed.");
  }

  int Run(const std::string& text) {
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
      ServerError(sqlite3_errmsg(db_));
    }
    return sqlite3_changes(db_);
  }

  std::optional<std::pair<std::int64_t, std::string>> Find(const std::string& name) {
    // The name column's NOCASE collation makes this lookup case-insensitive.
    sql::Statement st(db_, "SELECT object_id, type FROM \"~server_objects\" WHERE name = ?");
    st.Bind(1, name);
    if (!st.Step()) return std::nullopt;
    return std::make_pair(st.Int(0), st.Text(1));
  }

  // Replaces any earlier chunks of this object; colid counts from 1, so 9000 characters give rows
  // 1, 2 and 3 holding 4000, 4000 and 1000 characters.
  void StoreText(std::int64_t id, const std::string& text) {
    sql::Statement del(db_, "DELETE FROM syscomments WHERE id = ?");
    del.Bind(1, id);
    del.Run();
    sql::Statement add(db_, "INSERT INTO syscomments (id, colid, text) VALUES (?, ?, ?)");
    std::size_t start = 0;
    int colid = 0;
    while (start < text.size()) {
      // Split by characters, never inside a UTF-8 sequence.
      std::size_t end = start, chars = 0;
      while (end < text.size() && chars < kCommentChunk) {
        ++end;
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
        ++chars;
      }
      add.Bind(1, id).Bind(2, ++colid).Bind(3, text.substr(start, end - start));
      add.Run();
      start = end;
    }
  }

  // The lookup runs before the savepoint; inside it, the catalog row, its text and any real table
  // or view change together or not at all.
  int ObjectDdl(const ObjectStatement& st, const std::string& text) {
    const auto existing = Find(st.name);
    sql::Exec(db_, "SAVEPOINT ddl");
    try {
      const double now = types::NowDays();
      if (st.verb == "drop") {
        // The stored type must match the named kind, so DROP VIEW on a procedure fails.
        if (!existing || KindWord(existing->second) != st.kind) {
          ServerError("Cannot drop the " + st.kind + " '" + st.name +
                      "', because it does not exist or you do not have permission.");
        }
        sql::Statement del(db_, "DELETE FROM \"~server_objects\" WHERE object_id = ?");
        del.Bind(1, existing->first);
        del.Run();
        sql::Statement com(db_, "DELETE FROM syscomments WHERE id = ?");
        com.Bind(1, existing->first);
        com.Run();
        if (st.kind == "table") sql::Exec(db_, "DROP TABLE " + sql::Quote(st.name));
        // IF EXISTS is needed because MakeView may never have managed to create a SQLite view.
        if (st.kind == "view") sql::Exec(db_, "DROP VIEW IF EXISTS " + sql::Quote(st.name));
      } else if (st.verb == "alter") {
        // Tables are recorded but cannot be altered through this path.
        if (!existing || KindWord(existing->second) != st.kind || st.kind == "table") {
          ServerError("Cannot alter '" + st.name + "' because it does not exist or is not a " +
                      st.kind + ".");
        }
        sql::Statement up(db_,
                          "UPDATE \"~server_objects\" SET type = ?, modify_date = ?, definition = "
                          "? WHERE object_id = ?");
        up.Bind(1, TypeCode(st, text)).Bind(2, now).Bind(3, text).Bind(4, existing->first);
        up.Run();
        StoreText(existing->first, text);
        if (st.kind == "view") MakeView(st.name, text);
      } else {
        if (existing)
          ServerError("There is already an object named '" + st.name + "' in the database.");
        // The real table is created first, so a SQLite error aborts before any catalog row is
        // written.
        if (st.kind == "table") Run(Rewrite(text));
        sql::Statement add(db_,
                           "INSERT INTO \"~server_objects\" (name, type, create_date, modify_date, "
                           "definition) VALUES (?, ?, ?, ?, ?)");
        add.Bind(1, st.name).Bind(2, TypeCode(st, text)).Bind(3, now).Bind(4, now);
        if (st.kind == "table")
          add.BindNull(5);
        else
          add.Bind(5, text);
        add.Run();
        // object_id is the row id, so the last inserted row id is the new object's id; tables keep
        // no text.
        if (st.kind != "table") StoreText(sqlite3_last_insert_rowid(db_), text);
        if (st.kind == "view") MakeView(st.name, text);
      }
      sql::Exec(db_, "RELEASE ddl");
    } catch (...) {
      // Undoes every step since the savepoint, whatever threw, then passes the error on.
      sqlite3_exec(db_, "ROLLBACK TO ddl; RELEASE ddl", nullptr, nullptr, nullptr);
      throw;
    }
    return 1;  // one object affected
  }

  // A view also reads as a view when its body is plain enough for SQLite.
  void MakeView(const std::string& name, const std::string& text) {
    // Any old view is dropped first, and errors are ignored because none may exist.
    sqlite3_exec(db_, ("DROP VIEW IF EXISTS " + sql::Quote(name)).c_str(), nullptr, nullptr,
                 nullptr);
    const std::string lower = ToLower(text);
    std::size_t body = std::string::npos;
    // The body starts after the first standalone "as": "CREATE VIEW v AS SELECT 1" gives "SELECT
    // 1".
    for (std::size_t at = lower.find("as"); at != std::string::npos;
         at = lower.find("as", at + 1)) {
      const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(lower[at - 1]));
      const bool after =
          at + 2 >= lower.size() || !std::isalnum(static_cast<unsigned char>(lower[at + 2]));
      if (before && after) {
        body = at + 2;
        break;
      }
    }
    if (body == std::string::npos) return;
    const std::string select = Rewrite(Trim(text.substr(body)));
    // The text is kept either way; a body SQLite cannot read stays text only.
    sqlite3_exec(db_, ("CREATE VIEW " + sql::Quote(name) + " AS " + select).c_str(), nullptr,
                 nullptr, nullptr);
  }

  std::string connection_;
  sqlite3* db_ = nullptr;
};

}  // namespace

// Splits "key=value" pairs on ';', trims them and lowers the keys; pieces without '=' are skipped
// and a later duplicate key wins.
ServerLocation ResolveServer(const std::string& connectionString) {
  std::map<std::string, std::string> parts;
  std::size_t start = 0;
  while (start < connectionString.size()) {
    auto end = connectionString.find(';', start);
    if (end == std::string::npos) end = connectionString.size();
    const std::string part = connectionString.substr(start, end - start);
    if (const auto eq = part.find('='); eq != std::string::npos) {
      parts[ToLower(Trim(part.substr(0, eq)))] = Trim(part.substr(eq + 1));
    }
    start = end + 1;
  }
  ServerLocation where;
  where.dataSource = parts.count("data source") ? parts["data source"] : parts["server"];
  where.catalog = parts.count("initial catalog") ? parts["initial catalog"] : parts["database"];
  if (where.dataSource.empty() || where.catalog.empty()) {
    ServerError("The connection string '" + connectionString +
                "' names no data source or no initial catalog.");
  }
  const char* dir = std::getenv("TAVRO_SQLSERVER_DIR");
  if (!dir || !*dir)
    ServerError("The SQL Server stand-in folder is not set (TAVRO_SQLSERVER_DIR).");
  where.file = std::filesystem::path(dir) / SafeName(where.dataSource) /
               (SafeName(where.catalog) + ".sqlite");
  return where;
}

std::shared_ptr<host::ado::Connection> OpenServerConnection(const std::string& connectionString) {
  auto connection = std::make_shared<ServerConnection>(connectionString);
  // An empty argument makes Open use the string given to the constructor; a failed open throws, so
  // no closed connection is returned.
  connection->Open(std::string());
  return connection;
}

}  // namespace standin
