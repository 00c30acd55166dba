#pragma once
// The inside of a stand-in database file: the SQLite connection, the catalog and the schema
// operations that the DAO objects and the SQL runner share.
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "standins/access/data/DatabaseFile.h"
#include "standins/access/data/JetSql.h"
#include "standins/access/data/Sqlite.h"

namespace standin {

struct FieldDef {
  std::string name;
  int type = host::dao::dbText;
  int size = 0;
  int attributes = 0;
  bool required = false;
  bool allowZeroLength = false;
  std::string defaultValue;
  int position = 0;
};

struct IndexDef {
  std::string name;
  std::vector<std::pair<std::string, bool>> fields;  // name, descending
  bool primary = false;
  bool unique = false;
  bool foreign = false;
  bool ignoreNulls = false;
  bool required = false;
  bool clustered = false;
};

struct RelationDef {
  std::string name;
  std::string table;
  std::string foreignTable;
  int attributes = 0;
  bool partialReplica = false;
  std::vector<std::pair<std::string, std::string>> fields;  // name, foreign name
};

struct TableInfo {
  ObjectRecord record;
  std::string connect;
  std::string sourceTable;
  int attributes = 0;
  std::vector<FieldDef> fields;
};

// "+A;-B" and back.
std::string IndexFieldText(const std::vector<std::pair<std::string, bool>>& fields);
std::vector<std::pair<std::string, bool>> ParseIndexFields(const std::string& text);

struct DatabaseFile::State {
  sqlite3* db = nullptr;
  std::filesystem::path path;
  FileFormat format = FileFormat::Access2007;
  bool readOnly = false;
  bool exclusive = false;
  int depth = 0;                // open Transactions
  int savepoints = 0;           // names handed out
  std::uint64_t rollbacks = 0;  // Transactions undone (see DatabaseFile::Changes)
  // Record-set writes share one lazy BEGIN, committed after kLazyBatchRows rows, when another
  // connection of this process on this thread needs the file (its busy handler commits the
  // batch), at the next statement of this connection that runs in a Transaction, at Flush and
  // at Close. A connection of another process (or thread) waits for one of those, at most its
  // 2 s busy time, and then gets 3211; a crash loses at most the rows of one batch.
  static constexpr int kLazyBatchRows = 1000;
  // (Atomic: the busy handler of a connection on another thread may look at them.)
  std::atomic<bool> lazyOpen = false;            // a BEGIN left open by record-set writes
  int lazyRows = 0;                              // rows written in it
  std::atomic<std::thread::id> lazyThread = {};  // the thread that opened it
  // Set while a record set writes: its values are converted to the field types already, so the
  // rule triggers skip their type checks (jet_sql_write() is false).
  bool convertedWrite = false;
  std::string fileKey;  // the file's canonical path, for the other connections to it
  std::unordered_map<std::string, sql::Statement> cache;
  std::weak_ptr<host::dao::Database> dao;
  std::weak_ptr<DatabaseFile> self;
  std::map<std::string, const void*> denyWrite;  // lower-case table -> record set
  std::map<std::string, std::string> attached;   // lower-case linked table -> schema alias

  ~State();
  void CheckOpen() const;
  void CheckWritable() const;
  sql::Statement& Cached(const std::string& sql);
  // Opens the lazy write transaction that record-set writes share.
  void BeginLazy();
  // Counts a row written in it; commits the batch when it is full.
  void LazyWritten();
  // Commits the lazy batch now, unless a Transaction is open; true when it did.
  bool CommitLazy();

  // Catalog reading.
  // A table's entry, with its fields unless told otherwise.
  std::optional<TableInfo> Table(const std::string& name, bool withFields = true) const;
  std::vector<FieldDef> Fields(const std::string& table) const;
  std::optional<FieldDef> Field(const std::string& table, const std::string& name) const;
  std::vector<IndexDef> Indexes(const std::string& table) const;
  std::optional<IndexDef> Index(const std::string& table, const std::string& name) const;
  std::vector<RelationDef> Relations() const;
  std::optional<RelationDef> Relation(const std::string& name) const;
  std::optional<std::string> QuerySql(const std::string& name) const;
  std::optional<ObjectRecord> FindAnyTableOrQuery(const std::string& name) const;
  std::string Meta(const std::string& key) const;

  // Schema changes; each runs in its own transaction and touches the objects it changes.
  void CreateTable(const TableInfo& table, const std::vector<IndexDef>& indexes);
  void DropTable(const std::string& name);
  void RenameTable(const std::string& oldName, const std::string& newName);
  void AddField(const std::string& table, FieldDef field);
  void DropField(const std::string& table, const std::string& field);
  void UpdateField(const std::string& table, const std::string& field, const FieldDef& changed);
  void CreateIndex(const std::string& table, IndexDef index);
  void DropIndex(const std::string& table, const std::string& index);
  void CreateRelation(const RelationDef& relation);
  void DropRelation(const std::string& name);
  void CreateQuery(const std::string& name, const std::string& sql);
  void SetQuerySql(const std::string& name, const std::string& sql);
  void DropQuery(const std::string& name);
  void RenameQuery(const std::string& oldName, const std::string& newName);
  void SetTableAttributes(const std::string& table, int attributes);
  // Makes the database the design master of a replica set (the database property Replicable
  // set to "T"): it gets a replica id, and each user table its system fields s_GUID,
  // s_Lineage, s_Generation and a Gen_<field> for each memo or binary field. Once only.
  void MakeReplicable();

  // SQL.
  int Execute(const std::string& jetSql, const void* writer = nullptr);
  // Prepares a SELECT (Jet SQL, a table or a query name) for reading.
  sql::Statement PrepareSelect(const std::string& jetSql);
  void CheckDenyWrite(const std::string& table, const void* writer) const;
  void EnsureLinksAttached();

  // Validation rules and texts of a table's field, or of the table itself when `field` is
  // empty. They live in the property store beside the object's other properties, so they go
  // along when it is renamed or dropped. Setting one rebuilds the table's rule triggers.
  struct Validation {
    std::string rule;
    std::string text;
  };
  Validation GetValidation(const std::string& table, const std::string& field) const;
  void SetValidation(const std::string& table, const std::string& field,
                     const Validation& validation);

  // Rebuilds the SQLite-side helpers of a table: indexes and rule triggers.
  void RebuildRules(const std::string& table);
  void RecreateTable(const std::string& table);  // after a change of defaults or field order

  void Touch(int type, const std::string& name);
  void TouchTableGroup(const std::string& name);  // a table or query, whatever its type
};

// The catalog tables' names.
namespace catalog {
inline constexpr const char* kObjects = "~catalog_objects";
inline constexpr const char* kFields = "~catalog_fields";
inline constexpr const char* kIndexes = "~catalog_indexes";
inline constexpr const char* kRelations = "~catalog_relations";
inline constexpr const char* kRelationFields = "~catalog_relfields";
inline constexpr const char* kQueries = "~catalog_queries";
inline constexpr const char* kProperties = "~catalog_properties";
inline constexpr const char* kMeta = "~catalog_meta";
}  // namespace catalog

// Registers the host's SQL functions (jet_left ...) on a connection.
void RegisterFunctions(sqlite3* db);

// Errors in the host's wording.
[[noreturn]] void ThrowNotFound(const std::string& name);  // 3078
[[noreturn]] void ThrowItemNotFound();                     // 3265

// Makes the DAO view of a file.
std::shared_ptr<host::dao::Database> MakeDaoDatabase(std::shared_ptr<DatabaseFile> file);
// A record set over a table, query or SELECT.
std::shared_ptr<host::dao::Recordset> MakeRecordset(std::shared_ptr<DatabaseFile> file,
                                                    const std::string& source, int type,
                                                    int options);

}  // namespace standin
