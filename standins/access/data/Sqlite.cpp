#include "standins/access/data/Sqlite.h"

#include <cstdlib>
#include <utility>

#include "addin/host/HostError.h"

namespace standin::sql {

namespace {
constexpr int kDamagedDatabase = 3049;  // the host's "cannot open: may be corrupt"
}  // namespace

// Checks run in a fixed order: a trigger's "<number>|<text>" message, then unique-key, busy or
// locked, read-only and damaged-file codes, and last the fallback number. The fallback puts the
// context, when given, before SQLite's message. A null db gives "no database" with SQLITE_ERROR,
// so it reaches the fallback.
void ThrowLastError(sqlite3* db, int fallbackNumber, const std::string& context) {
  const std::string message = db ? sqlite3_errmsg(db) : "no database";
  // Our triggers raise "<number>|<text>" so that the host's number survives.
  const auto bar = message.find('|');
  // At most six characters may come before the bar, sign included. "123|Bad value" raises 123 with
  // "Bad value". Text whose part before the bar is not all a number, such as "x1|y", goes on to
  // the code checks.
  if (bar != std::string::npos && bar > 0 && bar < 7) {
    char* end = nullptr;
    const long number = std::strtol(message.c_str(), &end, 10);
    if (end == message.c_str() + bar)
      throw host::HostError(static_cast<int>(number), message.substr(bar + 1));
  }
  const int code = db ? sqlite3_extended_errcode(db) : SQLITE_ERROR;
  // Unique and primary-key violations compare the full extended code. The checks below mask it
  // with 0xff to get the primary code, so each busy, locked, read-only or corrupt variant is
  // caught.
  if (code == SQLITE_CONSTRAINT_UNIQUE || code == SQLITE_CONSTRAINT_PRIMARYKEY) {
    throw host::HostError(host::errors::kDuplicateKey,
                          "The changes you requested to the table were not successful because "
                          "they would create duplicate values in the index, primary key, or "
                          "relationship. Change the data in the field or fields that contain "
                          "duplicate data, remove the index, or redefine the index to permit "
                          "duplicate entries and try again.");
  }
  if ((code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED) {
    throw host::HostError(host::errors::kTableLocked,
                          "The database engine could not lock the database because it is "
                          "already in use by another person or process (" +
                              context + ").");
  }
  if ((code & 0xff) == SQLITE_READONLY) {
    throw host::HostError(host::errors::kReadOnly,
                          "Cannot update. Database or object is read-only.");
  }
  // A damaged file, or a catalog table that is missing or broken, is the file's fault, not the
  // statement's: the message names the file, as the host's does.
  if ((code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB ||
      message.find("~catalog_") != std::string::npos) {
    const char* file = db ? sqlite3_db_filename(db, "main") : nullptr;
    throw host::HostError(kDamagedDatabase,
                          "The database '" + std::string(file ? file : "") +
                              "' is damaged or isn't a database file the host recognizes; "
                              "repair it or restore it from a backup (" +
                              message + ").");
  }
  throw host::HostError(fallbackNumber, context.empty() ? message : context + ": " + message);
}

// sqlite3_exec runs statements separated by semicolons in turn and stops at the first failure,
// which is raised without context. Statements before the failing one keep their effect.
void Exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
    ThrowLastError(db, host::errors::kInvalidOperation, "");
  }
}

// Each inner double quote is doubled, so a"b becomes "a""b"; other bytes, UTF-8 included, pass
// through as they are.
std::string Quote(std::string_view name) {
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

std::string Literal(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  out += '\'';
  return out;
}

// Only the first statement in sql is prepared. On failure, finalize releases whatever prepare left
// (SQLite treats null as a no-op) before the error is raised.
Statement::Statement(sqlite3* db, const std::string& sql) : db_(db) {
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
      SQLITE_OK) {
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    ThrowLastError(db, host::errors::kInvalidOperation, "");
  }
}

Statement::~Statement() {
  sqlite3_finalize(stmt_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

// The self check keeps x = std::move(x) from finalizing the statement it would then take back.
Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}
Statement& Statement::Bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}
// SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the view may end before Step runs.
// Indices count from 1.
Statement& Statement::Bind(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::BindBlob(int index, const std::vector<std::uint8_t>& bytes) {
  sqlite3_bind_blob(stmt_, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
  return *this;
}
Statement& Statement::BindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

// The statement is reset before raising so it can run again after the caller catches the error.
bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  sqlite3_reset(stmt_);
  ThrowLastError(db_, host::errors::kInvalidOperation, "");
}

// Reset also clears the bindings, so a statement run again must be bound again; unbound parameters
// read as NULL.
void Statement::Run() {
  while (Step()) {
  }
  Reset();
}

void Statement::Reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::ColumnCount() const {
  return sqlite3_column_count(stmt_);
}
bool Statement::IsNull(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}
std::int64_t Statement::Int(int column) const {
  return sqlite3_column_int64(stmt_, column);
}
double Statement::Real(int column) const {
  return sqlite3_column_double(stmt_, column);
}
// The text is fetched before its byte count, the order SQLite asks for, so the count matches the
// converted text. NULL reads as an empty string; use IsNull to tell the two apart.
std::string Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(stmt_, column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
              : std::string();
}
std::vector<std::uint8_t> Statement::Blob(int column) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
  const int size = sqlite3_column_bytes(stmt_, column);
  return data ? std::vector<std::uint8_t>(data, data + size) : std::vector<std::uint8_t>();
}

}  // namespace standin::sql
