/*
 * Keeps a database in an SQLite file that holds its own object catalog. Create builds the catalog
 * tables and views and writes the application id; Open checks the header and catalog before it
 * returns a DatabaseFile that owns one connection's State. Catalog and property writes run inside
 * a Transaction, a numbered savepoint that nests inside any lazy batch BeginLazy opened and that
 * flushes that batch when the outermost unit commits. Each open State is listed by file, so the
 * busy handler can commit another connection's batch on the same thread instead of waiting on a
 * lock its own thread holds. Close flushes, finalizes cached statements, rolls back what is left
 * and closes the connection.
 */
#include "standins/access/data/DatabaseFile.h"

#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "addin/host/HostError.h"
#include "standins/access/data/Engine.h"
#include "standins/access/data/Types.h"

namespace standin {

namespace {

using host::HostError;
namespace err = host::errors;

// "TAVa": marks an SQLite file as a stand-in Access database.
constexpr int kApplicationId = 0x54415661;
// Stored in the meta table under the key "catalog" when the file is created; Open reads only the
// "format" key.
constexpr int kCatalogVersion = 1;

// Writes the name that FormatFromName reads back from the meta table; any value outside the first
// two cases is written as the Access2007 name.
const char* FormatName(FileFormat format) {
  switch (format) {
    case FileFormat::Access2000:
      return "Access2000";
    case FileFormat::Access2002_2003:
      return "Access2002_2003";
    default:
      return "Access2007";
  }
}

// Any unknown or empty name falls back to FileFormat::Access2007, so a meta row that Open finds
// always yields some format and never fails here.
FileFormat FormatFromName(const std::string& name) {
  if (name == "Access2000") return FileFormat::Access2000;
  if (name == "Access2002_2003") return FileFormat::Access2002_2003;
  return FileFormat::Access2007;
}

[[noreturn]] void Unrecognized(const std::filesystem::path& path) {
  throw HostError(err::kUnrecognizedFormat,
                  "Unrecognized database format '" + path.string() + "'.");
}

void CreateCatalog(sqlite3* db, FileFormat format) {
  // All catalog tables, indexes and views are created by one multi-statement Exec inside the
  // transaction Create opened. Every name column uses COLLATE NOCASE, so lookups such as
  // FindObject's "name = ?" match regardless of case. The unique index on properties (kind, owner,
  // name) is the conflict target of SetProperty's upsert. MSysQueries and MSysACEs are empty views
  // (WHERE 0) that only give their columns, and MSysRelationships counts each relation's fields
  // with a window function.
  const std::string objects = sql::Quote(catalog::kObjects);
  sql::Exec(
      db, "CREATE TABLE " + objects +
              " (id INTEGER PRIMARY KEY, name TEXT NOT NULL COLLATE NOCASE, type INTEGER NOT "
              "NULL, flags INTEGER NOT NULL DEFAULT 0, datecreate DAO8_REAL, dateupdate "
              "DAO8_REAL, lvextra DAO11_BLOB, connect DAO12_TEXT, database DAO12_TEXT, "
              "foreignname DAO10_TEXT, attributes INTEGER NOT NULL DEFAULT 0);"
              "CREATE INDEX \"~catalog_objects_name\" ON " +
              objects +
              " (name, type);"
              "CREATE TABLE " +
              sql::Quote(catalog::kFields) +
              " (tbl TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, pos "
              "INTEGER, type INTEGER, size INTEGER, attributes INTEGER, required INTEGER, "
              "allowzero INTEGER, defaultvalue TEXT, PRIMARY KEY (tbl, name));"
              "CREATE TABLE " +
              sql::Quote(catalog::kIndexes) +
              " (tbl TEXT NOT NULL COLLATE NOCASE, name TEXT NOT NULL COLLATE NOCASE, fields "
              "TEXT, isprimary INTEGER, isunique INTEGER, isforeign INTEGER, ignorenulls "
              "INTEGER, required INTEGER, clustered INTEGER, seq INTEGER, PRIMARY KEY (tbl, "
              "name));"
              "CREATE TABLE " +
              sql::Quote(catalog::kRelations) +
              " (name TEXT PRIMARY KEY COLLATE NOCASE, tbl TEXT COLLATE NOCASE, foreigntbl "
              "TEXT COLLATE NOCASE, attributes INTEGER, partialreplica INTEGER);"
              "CREATE TABLE " +
              sql::Quote(catalog::kRelationFields) +
              " (relation TEXT COLLATE NOCASE, pos INTEGER, name TEXT COLLATE NOCASE, "
              "foreignname TEXT COLLATE NOCASE);"
              "CREATE TABLE " +
              sql::Quote(catalog::kQueries) +
              " (name TEXT PRIMARY KEY COLLATE NOCASE, sql TEXT);"
              "CREATE TABLE " +
              sql::Quote(catalog::kProperties) +
              " (seq INTEGER PRIMARY KEY, kind TEXT COLLATE NOCASE, owner TEXT COLLATE NOCASE, "
              "name TEXT COLLATE NOCASE, type INTEGER, value);"
              "CREATE UNIQUE INDEX \"~catalog_properties_key\" ON " +
              sql::Quote(catalog::kProperties) +
              " (kind, owner, name);"
              "CREATE TABLE " +
              sql::Quote(catalog::kMeta) +
              " (key TEXT PRIMARY KEY, value);"
              // What the host's queries see of the catalog.
              "CREATE VIEW MSysObjects AS SELECT id AS Id, 0 AS ParentId, name AS Name, type "
              "AS Type, flags AS Flags, datecreate AS DateCreate, dateupdate AS DateUpdate, "
              "lvextra AS LvExtra, connect AS Connect, database AS Database, foreignname AS "
              "ForeignName, 'admin' AS Owner FROM " +
              objects +
              ";"
              "CREATE VIEW MSysRelationships AS SELECT COUNT(f.pos) OVER (PARTITION BY r.name) "
              "AS ccolumn, r.attributes AS grbit, f.pos AS icolumn, f.foreignname AS szColumn, "
              "r.foreigntbl AS szObject, f.name AS szReferencedColumn, r.tbl AS "
              "szReferencedObject, r.name AS szRelationship FROM " +
              sql::Quote(catalog::kRelations) + " r JOIN " + sql::Quote(catalog::kRelationFields) +
              " f ON f.relation = r.name;"
              "CREATE VIEW MSysQueries AS SELECT 0 AS Action, NULL AS Attribute, NULL AS "
              "Expression, NULL AS Flag, NULL AS Name1, NULL AS Name2, NULL AS ObjectId, NULL AS "
              "\"Order\" WHERE 0;"
              "CREATE VIEW MSysACEs AS SELECT 0 AS ACM, 0 AS FInheritable, 0 AS ObjectId, NULL "
              "AS SID WHERE 0;");
  // One timestamp is taken for every seeded row, so all of them share the same create and update
  // dates.
  const double now = types::NowDays();
  sql::Statement add(db, "INSERT INTO " + objects +
                             " (name, type, flags, datecreate, dateupdate) VALUES (?, ?, ?, ?, ?)");
  auto insert = [&](const char* name, int type, int flags) {
    add.Bind(1, name).Bind(2, type).Bind(3, flags).Bind(4, now).Bind(5, now);
    add.Run();
  };
  // Seeds the container rows, marked with the system flag.
  for (const char* c : {"Databases", "Tables", "Relationships", "Forms", "Reports", "Scripts",
                        "Modules", "DataAccessPages", "SysRel"})
    insert(c, msys::kContainer, msys::kSystemFlag);
  insert("MSysDb", msys::kDatabase, msys::kSystemFlag);
  insert("SummaryInfo", -32757, 0);
  insert("UserDefined", -32757, 0);
  // The last system table row depends on the format: MSysAccessStorage for the 2007 format,
  // MSysAccessObjects otherwise.
  const bool is2007 = format == FileFormat::Access2007;
  for (const char* t : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships",
                        is2007 ? "MSysAccessStorage" : "MSysAccessObjects"})
    insert(t, msys::kTable, msys::kSystemFlag);
  // The statement is reused for the second row: Run is followed by fresh Binds on the same
  // statement.
  sql::Statement meta(db, "INSERT INTO " + sql::Quote(catalog::kMeta) + " VALUES (?, ?)");
  meta.Bind(1, "format").Bind(2, FormatName(format));
  meta.Run();
  meta.Bind(1, "catalog").Bind(2, kCatalogVersion);
  meta.Run();
}

// A connection is used by one thread at a time (the stand-in's), so SQLite need not lock it
// on every call.
constexpr int kOpenFlags = SQLITE_OPEN_NOMUTEX;

// SQLite counts every allocation under a process-wide lock unless told not to; nothing here
// reads those counts. The setting takes effect only before the library's first use, so it is
// given before the first connection is opened (and is ignored after).
void ConfigureLibrary() {
  // A function-local static runs its initializer once, even if several threads open files at the
  // same moment, so sqlite3_config is called a single time.
  static const bool configured = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)configured;
}

// The files keep a write-ahead log, with which NORMAL keeps them consistent. The setting
// belongs to the connection, so every connection sets it, not only the one that creates the
// file: without it each commit waits for the disk.
constexpr const char* kSynchronous = "PRAGMA synchronous=NORMAL";

// The open connections of this process, by file, so that one that finds the file locked can
// commit the lazy batch another connection of the same thread holds on it.
std::mutex connectionsMutex;
// Holds raw pointers; each State removes itself in Close or its destructor, so no entry outlives
// its connection. Guarded by connectionsMutex.
std::vector<DatabaseFile::State*> connections;

void Register(DatabaseFile::State* state) {
  std::error_code ec;
  // The canonical form makes two spellings of one file, such as "db.sqlite" and "./db.sqlite",
  // give the same key; if it fails, the path is used as given and matches only identical
  // spellings.
  const auto canonical = std::filesystem::weakly_canonical(state->path, ec);
  state->fileKey = (ec ? state->path : canonical).string();
  std::lock_guard lock(connectionsMutex);
  connections.push_back(state);
}

// Safe to call twice: Close unregisters, and the State destructor does so again, which finds
// nothing.
void Unregister(DatabaseFile::State* state) {
  std::lock_guard lock(connectionsMutex);
  std::erase(connections, state);
}

// Commits the lazy batches that other connections of this thread hold on the same file.
bool CommitOthersOnThisThread(const DatabaseFile::State* waiting) {
  // Matching holders are gathered under the lock and committed after it is released. A commit can
  // itself hit a busy lock and enter WaitWhileBusy again, which takes this non-recursive mutex.
  std::vector<DatabaseFile::State*> holders;
  {
    std::lock_guard lock(connectionsMutex);
    for (auto* other : connections) {
      if (other != waiting && other->lazyOpen && other->fileKey == waiting->fileKey &&
          other->lazyThread == std::this_thread::get_id()) {
        holders.push_back(other);
      }
    }
  }
  // Reports true if at least one batch was committed, so the caller retries at once instead of
  // sleeping.
  bool committed = false;
  for (auto* other : holders) {
    try {
      committed = other->CommitLazy() || committed;
    } catch (const HostError&) {
      // That connection keeps its batch (and reports at its own next step); this one waits.
    }
  }
  return committed;
}

constexpr int kBusyMilliseconds = 2000;

// The busy handler: first the batches of this thread's other connections to the file are
// committed; then it waits for other processes and threads, up to kBusyMilliseconds.
int WaitWhileBusy(void* context, int attempt) {
  auto* state = static_cast<DatabaseFile::State*>(context);
  // A batch of this same thread can never be released by waiting, because the thread is the one
  // blocked, so it is committed first.
  if (CommitOthersOnThisThread(state)) return 1;
  constexpr int kStep = 10;
  // SQLite passes the number of earlier calls for this lock. With 10 ms steps, attempts 0 to 199
  // sleep and attempt 200 gives up, about two seconds in all.
  if (attempt * kStep >= kBusyMilliseconds) return 0;
  sqlite3_sleep(kStep);
  return 1;
}

// Extended result codes give callers the specific error. The plain busy timeout covers the steps
// Create and Open run before Connect installs WaitWhileBusy, which then replaces it because SQLite
// keeps only one busy handler per connection.
void Configure(sqlite3* db) {
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, kBusyMilliseconds);
  RegisterFunctions(db);
}

// Replaces the plain busy timeout once the connection has its state.
void SqlWrite(sqlite3_context* context, int, sqlite3_value**) {
  // The State pointer is the function's user data, so each call reads the flag as it is at that
  // moment: 0 while convertedWrite is set, 1 otherwise.
  const auto* state = static_cast<const DatabaseFile::State*>(sqlite3_user_data(context));
  sqlite3_result_int(context, state->convertedWrite ? 0 : 1);
}

void Connect(DatabaseFile::State* state) {
  // Registering a busy handler removes the timeout Configure set; from here on the wait is
  // WaitWhileBusy's.
  sqlite3_busy_handler(state->db, &WaitWhileBusy, state);
  // Whether the running write comes from SQL (true) or from a record set (false); see
  // State::convertedWrite. Not deterministic: it changes between statements.
  sqlite3_create_function(state->db, "jet_sql_write", 0, SQLITE_UTF8, state, &SqlWrite, nullptr,
                          nullptr);
  // Registered last, after the connection has passed every check, so a failed Create or Open never
  // leaves an entry behind.
  Register(state);
}

}  // namespace

// The 0x1F byte joins the two parts, so for example table "a" with member "bc" and table "ab" with
// member "c" give different keys, as long as no name contains that byte.
std::string FieldOwner(const std::string& table, const std::string& member) {
  return table + '\x1f' + member;
}

// Maps an object type to the property kind its properties are stored under. Tables, both kinds of
// linked table and queries all share "Tables".
std::string ContainerOfType(int msysType) {
  switch (msysType) {
    case msys::kTable:
    case msys::kOdbcLinkedTable:
    case msys::kLinkedTable:
    case msys::kQuery:
      return "Tables";
    case msys::kRelation:
      return "Relationships";
    case msys::kForm:
      return "Forms";
    case msys::kReport:
      return "Reports";
    case msys::kMacro:
      return "Scripts";
    case msys::kModule:
      return "Modules";
    case msys::kDataAccessPage:
      return "DataAccessPages";
    case msys::kDatabase:
    case -32757:
      return "Databases";
    // Callers treat the empty result as "no properties to move or delete".
    default:
      return {};
  }
}

// Cached statements are finalized before the connection closes; if Close already ran, db is null
// and only the no-op Unregister is left.
DatabaseFile::State::~State() {
  Unregister(this);
  cache.clear();
  if (db) sqlite3_close_v2(db);
}

void DatabaseFile::State::CheckOpen() const {
  if (!db) throw HostError(err::kObjectInvalid, "Object invalid or no longer set.");
}

void DatabaseFile::State::CheckWritable() const {
  CheckOpen();
  if (readOnly) throw HostError(err::kReadOnly, "Cannot update. Database or object is read-only.");
}

// Prepares each distinct SQL text once per connection and keeps it until Close or destruction.
// Reset runs before the statement is returned, so leftover results from its last use are cleared
// before the caller binds new values.
sql::Statement& DatabaseFile::State::Cached(const std::string& text) {
  auto it = cache.find(text);
  if (it == cache.end()) it = cache.emplace(text, sql::Statement(db, text)).first;
  it->second.Reset();
  return it->second;
}

// Starts a batch only when no transaction is open. Inside a Transaction or an existing batch the
// writes join what is already open, and lazyOpen and lazyRows stay as they are.
void DatabaseFile::State::BeginLazy() {
  CheckWritable();
  if (sqlite3_get_autocommit(db)) {
    sql::Exec(db, "BEGIN");
    lazyOpen = true;
    lazyRows = 0;
    // Records the thread so that CommitOthersOnThisThread commits this batch only for a waiter on
    // the same thread.
    lazyThread = std::this_thread::get_id();
  }
}

// For example, with a batch limit of N, the Nth row written since BeginLazy commits the batch;
// later rows are not batched until BeginLazy runs again.
void DatabaseFile::State::LazyWritten() {
  if (lazyOpen && ++lazyRows >= kLazyBatchRows) CommitLazy();
}

bool DatabaseFile::State::CommitLazy() {
  // Inside a Transaction (depth above 0) a COMMIT would also end the open savepoints, so the batch
  // is left for Transaction::Commit to flush when the outermost unit ends.
  if (!db || !lazyOpen || depth != 0) return false;
  lazyOpen = false;
  sql::Exec(db, "COMMIT");
  return true;
}

DatabaseFile::DatabaseFile(std::unique_ptr<State> state) : state_(std::move(state)) {}

DatabaseFile::~DatabaseFile() {
  try {
    Close();
  } catch (...) {
    // Closing in a destructor cannot report; the lazy writes were flushed or rolled back.
  }
}

std::shared_ptr<DatabaseFile> DatabaseFile::Create(const std::filesystem::path& path,
                                                   FileFormat format) {
  std::error_code ec;
  // Refuses an existing path so that a file of any other kind is never overwritten.
  if (std::filesystem::exists(path, ec)) {
    throw HostError(err::kObjectExists, "Database '" + path.string() + "' already exists.");
  }
  ConfigureLibrary();
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, kOpenFlags | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK) {
    // On an open failure SQLite may still return a handle that holds the error text; it is closed
    // either way.
    const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw HostError(err::kFileNotFound, "Could not create '" + path.string() + "': " + message);
  }
  auto state = std::make_unique<State>();
  state->db = db;
  state->path = path;
  state->format = format;
  // The schema and the two meta rows are written in one transaction, so the catalog is either
  // whole or absent.
  try {
    Configure(db);
    sql::Exec(db, std::string("PRAGMA journal_mode=WAL; ") + kSynchronous +
                      "; PRAGMA application_id=" + std::to_string(kApplicationId) + "; BEGIN;");
    CreateCatalog(db, format);
    sql::Exec(db, "COMMIT");
    // In WAL mode the first page, which carries the application id, stays in the log until a
    // checkpoint; Open reads the id from the main file, so put it there now. Otherwise the
    // file could not be opened a second time while its creator still holds it.
    sql::Exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
  } catch (...) {
    // The connection is closed first, through the State destructor, so the file and its WAL and
    // shared-memory files can then be removed; removal errors are ignored and the original
    // exception is rethrown.
    state.reset();
    std::filesystem::remove(path, ec);
    std::filesystem::remove(path.string() + "-wal", ec);
    std::filesystem::remove(path.string() + "-shm", ec);
    throw;
  }
  Connect(state.get());
  std::shared_ptr<DatabaseFile> file(new DatabaseFile(std::move(state)));
  // Stores a back pointer to the owning DatabaseFile, set here because the DatabaseFile exists
  // only after the State has been moved into it.
  file->state_->self = file;
  auto dao = file->Dao();
  const bool is2007 = format == FileFormat::Access2007;
  // SetProperty needs the connection open and writable, so these properties are written only after
  // Connect; each one runs in its own Transaction.
  file->SetProperty(owner::kDatabase, owner::kDatabaseDocument,
                    {"AccessVersion", host::dao::dbText,
                     com::Variant(is2007                             ? "12.0"
                                  : format == FileFormat::Access2000 ? "08.50"
                                                                     : "09.50")});
  file->SetProperty(owner::kDatabase, owner::kDatabaseDocument,
                    {"Build", host::dao::dbLong, com::Variant(static_cast<std::int32_t>(6606))});
  return file;
}

// Opens read-only and not exclusive, so the check writes nothing and takes no lasting lock; the
// file closes when `file` leaves scope. Any exception, whether a missing file, a foreign header or
// a missing catalog, gives false.
bool DatabaseFile::IsDatabaseFile(const std::filesystem::path& path) {
  try {
    auto file = Open(path, false, true);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::shared_ptr<DatabaseFile> DatabaseFile::Open(const std::filesystem::path& path, bool exclusive,
                                                 bool readOnly) {
  std::error_code ec;
  // The std::error_code overload does not throw, so a path that cannot be read is reported the
  // same way as a missing one.
  if (!std::filesystem::is_regular_file(path, ec)) {
    throw HostError(err::kFileNotFound, "Could not find file '" + path.string() + "'.");
  }
  // The header check comes first so that no file of another kind is ever changed.
  {
    FILE* f = std::fopen(path.c_str(), "rb");
    unsigned char header[100] = {};
    const std::size_t got = f ? std::fread(header, 1, sizeof header, f) : 0;
    if (f) std::fclose(f);
    // The SQLite header is 100 bytes and starts with the 16 bytes "SQLite format 3" plus its
    // terminating NUL; a shorter or different file is not SQLite.
    if (got < 100 || std::memcmp(header, "SQLite format 3", 16) != 0) Unrecognized(path);
    // The application id sits big-endian at offset 68 of the header, so it is read high byte first
    // and compared with kApplicationId.
    const int appId = (header[68] << 24) | (header[69] << 16) | (header[70] << 8) | header[71];
    if (appId != kApplicationId) Unrecognized(path);
  }
  ConfigureLibrary();
  sqlite3* db = nullptr;
  const int flags = kOpenFlags | (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close_v2(db);
    Unrecognized(path);
  }
  auto state = std::make_unique<State>();
  state->db = db;
  state->path = path;
  state->readOnly = readOnly;
  state->exclusive = exclusive;
  Configure(db);
  try {
    // Exclusive locking mode keeps the locks taken by the BEGIN EXCLUSIVE; COMMIT pair, so the
    // lock is taken at open time and a file already in use fails here instead of at a later write.
    if (exclusive) {
      // Holding the write lock keeps every other connection out until Close.
      sql::Exec(db, "PRAGMA locking_mode=EXCLUSIVE");
      if (sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw HostError(err::kFileInUse,
                        "Could not use '" + path.string() + "'; file already in use.");
      }
    }
    // Every connection sets synchronous=NORMAL, including read-only ones.
    sql::Exec(db, kSynchronous);
    sql::Statement check(
        db, "SELECT value FROM " + sql::Quote(catalog::kMeta) + " WHERE key = 'format'");
    // A file that has our application id but no "format" row in the meta table is still rejected.
    if (!check.Step()) Unrecognized(path);
    state->format = FormatFromName(check.Text(0));
  } catch (const HostError& e) {
    state.reset();
    if (e.Number() == err::kFileInUse || e.Number() == err::kUnrecognizedFormat) throw;
    if (e.Number() == err::kTableLocked) {
      throw HostError(err::kFileInUse,
                      "Could not use '" + path.string() + "'; file already in use.");
    }
    Unrecognized(path);
  }
  Connect(state.get());
  std::shared_ptr<DatabaseFile> file(new DatabaseFile(std::move(state)));
  file->state_->self = file;
  return file;
}

// A second Close, or a Close after a failed construction, returns at once because db is already
// null.
void DatabaseFile::Close() {
  if (!state_ || !state_->db) return;
  // The lazy batch is committed first, so pending rows are kept. Anything still open after that,
  // such as a batch held up by a live Transaction, is rolled back below.
  Flush();
  // Cached statements are finalized before the connection closes.
  state_->cache.clear();
  if (!sqlite3_get_autocommit(state_->db))
    sqlite3_exec(state_->db, "ROLLBACK", nullptr, nullptr, nullptr);
  Unregister(state_.get());
  sqlite3_close_v2(state_->db);
  // From here on CheckOpen throws, and Handle and the catalog and property methods report the
  // object as invalid.
  state_->db = nullptr;
}

bool DatabaseFile::IsOpen() const {
  return state_ && state_->db;
}
const std::filesystem::path& DatabaseFile::path() const {
  return state_->path;
}
FileFormat DatabaseFile::format() const {
  return state_->format;
}
bool DatabaseFile::readOnly() const {
  return state_->readOnly;
}
bool DatabaseFile::exclusive() const {
  return state_->exclusive;
}
sqlite3* DatabaseFile::Handle() const {
  state_->CheckOpen();
  return state_->db;
}
DatabaseFile::State& DatabaseFile::state() const {
  return *state_;
}

// Does nothing while a Transaction is open or no batch is pending.
void DatabaseFile::Flush() {
  state_->CommitLazy();
}

// Each unit gets a fresh savepoint name, sp1, sp2 and so on, so nested units can be rolled back
// one at a time. depth rises only after SAVEPOINT succeeds, so a failed constructor leaves the
// count unchanged.
DatabaseFile::Transaction::Transaction(DatabaseFile& file) : file_(file) {
  State& s = *file.state_;
  s.CheckWritable();
  name_ = "sp" + std::to_string(++s.savepoints);
  sql::Exec(s.db, "SAVEPOINT " + name_);
  ++s.depth;
}

// A unit that was never committed is undone here, including one abandoned by an exception.
DatabaseFile::Transaction::~Transaction() {
  if (done_) return;
  State& s = *file_.state_;
  --s.depth;
  // After Close only the depth count is adjusted; the connection has already rolled back what was
  // open.
  if (!s.db) return;
  // Counted so that Changes reports a difference even when every write of this unit was undone.
  ++s.rollbacks;
  // Undo this unit only; writes pending from before stay.
  sqlite3_exec(s.db, ("ROLLBACK TO " + name_ + "; RELEASE " + name_).c_str(), nullptr, nullptr,
               nullptr);
}

void DatabaseFile::Transaction::Commit() {
  if (done_) return;
  State& s = *file_.state_;
  sql::Exec(s.db, "RELEASE " + name_);
  done_ = true;
  --s.depth;
  // When the outermost unit ends, the pending lazy batch is committed too, so everything written
  // up to this point reaches the file.
  if (s.depth == 0) file_.Flush();
}

// Returns nothing once the file is closed. Otherwise it returns three counters: rows changed by
// this connection, rollbacks by Transaction, and SQLite's data_version, which changes when another
// connection commits. A caller can compare two marks to see whether anything happened in between;
// -1 stands for a data_version query that gave no row.
std::optional<DatabaseFile::ChangeMark> DatabaseFile::Changes() const {
  State& s = *state_;
  if (!s.db) return std::nullopt;
  auto& version = s.Cached("PRAGMA data_version");
  const std::int64_t dataVersion = version.Step() ? version.Int(0) : -1;
  // Reset releases the statement's read so it does not stay active after this call.
  version.Reset();
  return ChangeMark{sqlite3_total_changes64(s.db), s.rollbacks, dataVersion};
}

// The State keeps the Dao object only weakly: while someone holds it, each call returns the same
// object; once all holders release it, the next call builds a new one.
std::shared_ptr<host::dao::Database> DatabaseFile::Dao() {
  state_->CheckOpen();
  auto dao = state_->dao.lock();
  if (!dao) {
    dao = MakeDaoDatabase(shared_from_this());
    state_->dao = dao;
  }
  return dao;
}

// ---- The object catalog ----

namespace {

// Tables, both kinds of linked table and queries share one name space, so for example a query
// cannot take the name of a table; every other type is a group of its own.
bool SameGroup(int a, int b) {
  auto group = [](int t) {
    return (t == msys::kTable || t == msys::kLinkedTable || t == msys::kOdbcLinkedTable ||
            t == msys::kQuery)
               ? 1
               : t;
  };
  return group(a) == group(b);
}

// Column positions follow kRecordColumns. lvExtra stays empty when the column is NULL.
ObjectRecord ReadRecord(const sql::Statement& st) {
  ObjectRecord r;
  r.name = st.Text(0);
  r.type = static_cast<int>(st.Int(1));
  r.flags = static_cast<int>(st.Int(2));
  r.dateCreate = com::DateTime{st.Real(3)};
  r.dateUpdate = com::DateTime{st.Real(4)};
  if (!st.IsNull(5)) r.lvExtra = st.Blob(5);
  return r;
}

const char* kRecordColumns = "name, type, flags, datecreate, dateupdate, lvextra";

// Raises 3012 when an object of that name exists in the type group of msysType.
void RefuseTakenName(DatabaseFile::State& s, const std::string& name, int msysType) {
  // The name match is case-insensitive through the column's NOCASE collation, so "Orders" finds
  // "ORDERS". Every row with that name is checked, because names may repeat across groups.
  auto& find = s.Cached("SELECT type FROM " + sql::Quote(catalog::kObjects) + " WHERE name = ?");
  find.Bind(1, name);
  while (find.Step()) {
    if (SameGroup(static_cast<int>(find.Int(0)), msysType)) {
      find.Reset();
      throw HostError(err::kObjectExists, "Object '" + name + "' already exists.");
    }
  }
  find.Reset();
}

}  // namespace

// The name check and the insert share one Transaction, so a failed check leaves nothing written.
void DatabaseFile::AddObject(const std::string& name, int msysType, int flags) {
  State& s = *state_;
  s.CheckWritable();
  if (name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: an object needs a name.");
  Transaction tx(*this);
  RefuseTakenName(s, name, msysType);
  const double now = types::NowDays();
  auto& add = s.Cached("INSERT INTO " + sql::Quote(catalog::kObjects) +
                       " (name, type, flags, datecreate, dateupdate) VALUES (?, ?, ?, ?, ?)");
  add.Bind(1, name).Bind(2, msysType).Bind(3, flags).Bind(4, now).Bind(5, now);
  add.Run();
  tx.Commit();
}

void DatabaseFile::RenameObject(int msysType, const std::string& oldName,
                                const std::string& newName) {
  State& s = *state_;
  s.CheckWritable();
  if (!FindObject(msysType, oldName)) {
    throw HostError(err::kObjectNotFound, "The database engine could not find the object '" +
                                              oldName +
                                              "'. Make sure the object exists and that "
                                              "you spell its name correctly.");
  }
  // A rename that changes only letter case skips the check, which would otherwise find the object
  // itself and refuse it.
  if (!types::EqualsNoCase(oldName, newName)) RefuseTakenName(s, newName, msysType);
  Transaction tx(*this);
  auto& st = s.Cached("UPDATE " + sql::Quote(catalog::kObjects) +
                      " SET name = ?, dateupdate = ? WHERE name = ? AND type = ?");
  st.Bind(1, newName).Bind(2, types::NowDays()).Bind(3, oldName).Bind(4, msysType);
  st.Run();
  // Properties are keyed by the container kind and the object's name, so they are moved to the new
  // name in the same unit.
  const std::string container = ContainerOfType(msysType);
  if (!container.empty()) {
    sql::Statement props(s.db, "UPDATE " + sql::Quote(catalog::kProperties) +
                                   " SET owner = ? WHERE kind = ? AND owner = ?");
    props.Bind(1, newName).Bind(2, container).Bind(3, oldName);
    props.Run();
  }
  tx.Commit();
}

void DatabaseFile::DeleteObject(int msysType, const std::string& name) {
  State& s = *state_;
  s.CheckWritable();
  if (!FindObject(msysType, name)) {
    throw HostError(err::kObjectNotFound, "The database engine could not find the object '" + name +
                                              "'. Make sure the object exists and that "
                                              "you spell its name correctly.");
  }
  Transaction tx(*this);
  sql::Statement del(
      s.db, "DELETE FROM " + sql::Quote(catalog::kObjects) + " WHERE name = ? AND type = ?");
  del.Bind(1, name).Bind(2, msysType);
  del.Run();
  // The object's properties under its container kind are deleted with it.
  const std::string container = ContainerOfType(msysType);
  if (!container.empty()) {
    sql::Statement props(
        s.db, "DELETE FROM " + sql::Quote(catalog::kProperties) + " WHERE kind = ? AND owner = ?");
    props.Bind(1, container).Bind(2, name);
    props.Run();
  }
  tx.Commit();
}

void DatabaseFile::TouchObject(int msysType, const std::string& name) {
  state_->CheckWritable();
  if (!FindObject(msysType, name)) {
    throw HostError(err::kObjectNotFound,
                    "The database engine could not find the object '" + name + "'.");
  }
  Transaction tx(*this);
  state_->Touch(msysType, name);
  tx.Commit();
}

void DatabaseFile::State::Touch(int type, const std::string& name) {
  // The new update time is at least one millisecond (1/86400000 of a day) past the old one, so it
  // always moves forward even when the clock has not advanced or is behind. For example, if
  // dateupdate equals now, it becomes now + 1/86400000.
  auto& st = Cached("UPDATE " + sql::Quote(catalog::kObjects) +
                    " SET dateupdate = max(?, dateupdate + 1.0 / 86400000) WHERE name = ? AND "
                    "type = ?");
  st.Bind(1, types::NowDays()).Bind(2, name).Bind(3, type);
  st.Run();
}

// Touches the name under each type of the table group; types with no object of that name update no
// rows.
void DatabaseFile::State::TouchTableGroup(const std::string& name) {
  for (int type : {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable, msys::kQuery})
    Touch(type, name);
}

std::optional<ObjectRecord> DatabaseFile::FindObject(int msysType, const std::string& name) const {
  State& s = *state_;
  s.CheckOpen();
  auto& st = s.Cached(std::string("SELECT ") + kRecordColumns + " FROM " +
                      sql::Quote(catalog::kObjects) + " WHERE name = ? AND type = ?");
  st.Bind(1, name).Bind(2, msysType);
  std::optional<ObjectRecord> result;
  if (st.Step()) result = ReadRecord(st);
  st.Reset();
  return result;
}

// A type of 0 lists every object. Results are sorted by name under the column's NOCASE collation,
// so the order ignores letter case.
std::vector<ObjectRecord> DatabaseFile::ListObjects(int msysType) const {
  State& s = *state_;
  s.CheckOpen();
  std::string text =
      std::string("SELECT ") + kRecordColumns + " FROM " + sql::Quote(catalog::kObjects);
  if (msysType != 0) text += " WHERE type = ?";
  text += " ORDER BY name";
  sql::Statement st(s.db, text);
  if (msysType != 0) st.Bind(1, msysType);
  std::vector<ObjectRecord> result;
  while (st.Step()) result.push_back(ReadRecord(st));
  return result;
}

void DatabaseFile::SetLvExtra(const std::string& table,
                              std::optional<std::vector<std::uint8_t>> bytes) {
  State& s = *state_;
  s.CheckWritable();
  if (!FindObject(msys::kTable, table)) ThrowNotFound(table);
  Transaction tx(*this);
  sql::Statement st(s.db, "UPDATE " + sql::Quote(catalog::kObjects) +
                              " SET lvextra = ?, dateupdate = ? WHERE name = ? AND type = 1");
  // No bytes clears the column to NULL.
  if (bytes)
    st.BindBlob(1, *bytes);
  else
    st.BindNull(1);
  st.Bind(2, types::NowDays()).Bind(3, table);
  st.Run();
  tx.Commit();
}

// ---- The property store ----

std::vector<StoredProperty> DatabaseFile::ListProperties(const std::string& ownerKind,
                                                         const std::string& ownerName) const {
  // ORDER BY seq returns properties in the order they were first stored; SetProperty's upsert
  // keeps seq for an existing property, so changing a value does not move it.
  State& s = *state_;
  s.CheckOpen();
  auto& st = s.Cached("SELECT name, type, value FROM " + sql::Quote(catalog::kProperties) +
                      " WHERE kind = ? AND owner = ? ORDER BY seq");
  st.Bind(1, ownerKind).Bind(2, ownerName);
  std::vector<StoredProperty> result;
  while (st.Step()) {
    const int type = static_cast<int>(st.Int(1));
    result.push_back({st.Text(0), type, types::FromColumn(st.get(), 2, type)});
  }
  st.Reset();
  return result;
}

std::optional<StoredProperty> DatabaseFile::GetProperty(const std::string& ownerKind,
                                                        const std::string& ownerName,
                                                        const std::string& name) const {
  State& s = *state_;
  s.CheckOpen();
  // The name match ignores case, and the returned name is the spelling that was stored.
  auto& st = s.Cached("SELECT name, type, value FROM " + sql::Quote(catalog::kProperties) +
                      " WHERE kind = ? AND owner = ? AND name = ?");
  st.Bind(1, ownerKind).Bind(2, ownerName).Bind(3, name);
  std::optional<StoredProperty> result;
  if (st.Step()) {
    const int type = static_cast<int>(st.Int(1));
    result = StoredProperty{st.Text(0), type, types::FromColumn(st.get(), 2, type)};
  }
  st.Reset();
  return result;
}

void DatabaseFile::SetProperty(const std::string& ownerKind, const std::string& ownerName,
                               const StoredProperty& property) {
  State& s = *state_;
  s.CheckWritable();
  if (property.name.empty())
    throw HostError(err::kInvalidArgument, "Invalid argument: a property needs a name.");
  // The value is converted before the Transaction starts, so a value that cannot be stored raises
  // an error with nothing written.
  const types::Stored stored =
      types::ToStored(property.value, property.type, 0, "property '" + property.name + "'");
  Transaction tx(*this);
  auto& st = s.Cached("INSERT INTO " + sql::Quote(catalog::kProperties) +
                      " (kind, owner, name, type, value) VALUES (?, ?, ?, ?, ?) ON CONFLICT "
                      "(kind, owner, name) DO UPDATE SET type = excluded.type, value = "
                      "excluded.value");
  st.Bind(1, ownerKind).Bind(2, ownerName).Bind(3, property.name).Bind(4, property.type);
  types::Bind(st.get(), 5, stored);
  st.Run();
  // After the write, the owning catalog row's update time is refreshed in the same unit. A
  // Replicable property set to text "T" on the database document also makes the file replicable.
  if (ownerKind == owner::kDatabase) {
    if (ownerName == owner::kDatabaseDocument && types::EqualsNoCase(property.name, "Replicable") &&
        stored.kind == types::Stored::Kind::Text && types::EqualsNoCase(stored.s, "T")) {
      s.MakeReplicable();
    }
    s.Touch(ownerName == owner::kDatabaseDocument ? msys::kDatabase : -32757, ownerName);
  } else {
    // Tables, linked tables and queries are not in this list; a "Tables" owner is touched through
    // TouchTableGroup below.
    for (int type : {msys::kRelation, msys::kForm, msys::kReport, msys::kMacro, msys::kModule,
                     msys::kDataAccessPage}) {
      if (ContainerOfType(type) == ownerKind) s.Touch(type, ownerName);
    }
    if (ownerKind == "Tables") s.TouchTableGroup(ownerName);
  }
  tx.Commit();
}

void DatabaseFile::DeleteProperty(const std::string& ownerKind, const std::string& ownerName,
                                  const std::string& name) {
  State& s = *state_;
  s.CheckWritable();
  // A missing property raises an error before any Transaction starts.
  if (!GetProperty(ownerKind, ownerName, name)) ThrowItemNotFound();
  Transaction tx(*this);
  sql::Statement st(s.db, "DELETE FROM " + sql::Quote(catalog::kProperties) +
                              " WHERE kind = ? AND owner = ? AND name = ?");
  st.Bind(1, ownerKind).Bind(2, ownerName).Bind(3, name);
  st.Run();
  tx.Commit();
}

namespace {
// A name for the SQL text, in brackets unless it has them already.
std::string Bracketed(const std::string& name) {
  // For example "Order Date" becomes "[Order Date]", while "[Orders]" is kept as written.
  return !name.empty() && name.front() == '[' ? name : "[" + name + "]";
}
}  // namespace

int DatabaseFile::DCount(const std::string& expression, const std::string& domain,
                         const std::string& criteria) {
  // "*" counts every row; any other expression counts only the rows where it is not NULL. The
  // criteria text is appended to the query without any change.
  std::string sql = "SELECT COUNT(" +
                    (expression == "*" ? std::string("*") : Bracketed(expression)) + ") FROM " +
                    Bracketed(domain);
  if (!criteria.empty()) sql += " WHERE " + criteria;
  auto st = state_->PrepareSelect(sql);
  // Gives 0 when the query returns no row.
  return st.Step() ? static_cast<int>(st.Int(0)) : 0;
}

com::Variant DatabaseFile::DFirst(const std::string& expression, const std::string& domain,
                                  const std::string& criteria) {
  // There is no ORDER BY, so the value comes from whichever row the query returns first.
  std::string sql = "SELECT " + Bracketed(expression) + " FROM " + Bracketed(domain);
  if (!criteria.empty()) sql += " WHERE " + criteria;
  auto st = state_->PrepareSelect(sql);
  if (!st.Step()) return com::Variant::Null();
  // The value's type comes from the column's declared type together with the storage class of the
  // value actually read.
  return types::FromColumn(
      st.get(), 0,
      types::TypeFromDecl(sqlite3_column_decltype(st.get(), 0), sqlite3_column_type(st.get(), 0)));
}

}  // namespace standin
