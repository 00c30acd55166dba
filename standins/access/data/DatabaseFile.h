#pragma once
// A database file of the Access stand-in: an SQLite database marked by its application_id.
//
// User tables are SQLite tables of the same name. What DAO knows and SQLite does not lives in
// catalog tables whose names begin with "~catalog_": the object catalog (what MSysObjects
// shows), field definitions, indexes, relations, query text and a property store for any
// object. Other parts of the stand-in may keep their own tables in the same file through
// Handle(); such tables must have names beginning with "~standin_" (never "~catalog_"). Every
// listing of user tables (TableDefs, MSysObjects, the "Tables" container) hides both kinds.
//
// Every change runs in a Transaction: a change that fails leaves the file as it was.
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "platform/com/Variant.h"

namespace standin {

enum class FileFormat {
  Access2000,       // ".mdb", Jet 4
  Access2002_2003,  // ".mdb", Jet 4
  Access2007,       // ".accdb"
};

// Object types of MSysObjects.
namespace msys {
inline constexpr int kTable = 1;
inline constexpr int kSystemTable = 1;  // MSys tables are type 1 with the system flag
inline constexpr int kDatabase = 2;
inline constexpr int kContainer = 3;
inline constexpr int kOdbcLinkedTable = 4;
inline constexpr int kQuery = 5;
inline constexpr int kLinkedTable = 6;
inline constexpr int kRelation = 8;
inline constexpr int kForm = -32768;
inline constexpr int kReport = -32764;
inline constexpr int kMacro = -32766;
inline constexpr int kModule = -32761;
inline constexpr int kDataAccessPage = -32756;
inline constexpr int kSystemFlag = static_cast<int>(0x80000000u);  // Flags bit of system objects
inline constexpr int kHiddenFlag = 8;                              // Flags bit of hidden objects
}  // namespace msys

// One entry of the object catalog.
struct ObjectRecord {
  std::string name;
  int type = 0;
  int flags = 0;
  com::DateTime dateCreate;
  com::DateTime dateUpdate;
  std::optional<std::vector<std::uint8_t>> lvExtra;  // set for tables with data macros
};

// One stored property of an object.
struct StoredProperty {
  std::string name;
  int type = host::dao::dbText;  // a DAO data type number
  com::Variant value;
};

// Owners of stored properties. An owner is a kind and a name; documents of the containers use
// the container's name as kind ("Forms", "Reports", "Scripts", "Modules", "DataAccessPages",
// "Tables" for tables and queries, "Relationships", "Databases" for "SummaryInfo" and
// "UserDefined"), so that a form's Description is the property "Description" of owner
// ("Forms", "frmMain"). The database's own properties are ("Databases", "MSysDb").
namespace owner {
inline constexpr const char* kDatabase = "Databases";
inline constexpr const char* kDatabaseDocument = "MSysDb";
inline constexpr const char* kField = "Field";      // name: FieldOwner(table, field)
inline constexpr const char* kIndex = "Index";      // name: FieldOwner(table, index)
inline constexpr const char* kProject = "Project";  // CurrentProject.Properties
}  // namespace owner

// The owner name of a field or index property: table and member joined by a separator that
// cannot occur in names.
std::string FieldOwner(const std::string& table, const std::string& member);

// The container name that shows objects of an MSysObjects type; empty when none does.
std::string ContainerOfType(int msysType);

class DatabaseFile : public std::enable_shared_from_this<DatabaseFile> {
 public:
  // Makes a new, empty database file; raises 3012 ("Database '<path>' already exists.") when
  // the file exists.
  static std::shared_ptr<DatabaseFile> Create(const std::filesystem::path& path, FileFormat format);
  // Opens a stand-in database file. Raises 3024 when the file is missing, 3343 ("Unrecognized
  // database format '<path>'.") when it is not a stand-in database, 3045 when another
  // connection holds it exclusively (or it is open and exclusive is asked).
  static std::shared_ptr<DatabaseFile> Open(const std::filesystem::path& path, bool exclusive,
                                            bool readOnly = false);
  // True when the file is a stand-in database (it can be opened).
  static bool IsDatabaseFile(const std::filesystem::path& path);

  ~DatabaseFile();
  DatabaseFile(const DatabaseFile&) = delete;
  DatabaseFile& operator=(const DatabaseFile&) = delete;

  // Commits pending record-set writes and closes the file; later calls raise 3420.
  void Close();
  bool IsOpen() const;
  const std::filesystem::path& path() const;
  FileFormat format() const;
  bool readOnly() const;
  bool exclusive() const;

  // The SQLite connection, for the stand-in's own tables ("~standin_..."). Use a Transaction
  // around changes.
  sqlite3* Handle() const;

  // A change as one unit: rolled back when destroyed without Commit. Nests (as savepoints).
  class Transaction {
   public:
    explicit Transaction(DatabaseFile& file);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void Commit();

   private:
    DatabaseFile& file_;
    std::string name_;
    bool done_ = false;
  };

  // Writes that record sets leave pending (the engine's lazy writes) are committed here, at
  // Close, by the next outermost Transaction's Commit, after every 1000 rows, and when another
  // connection of this thread finds the file locked (State::kLazyBatchRows in Engine.h). A
  // connection of another process waits up to 2 s for one of those, then gets 3211.
  void Flush();

  // Where the file's contents stand as this connection sees them. The mark changes with every
  // change made through this connection (one rolled back too) and with every change another
  // connection commits, so a list read from the file stays right while the mark is the same.
  struct ChangeMark {
    std::int64_t changes = 0;      // rows this connection changed
    std::uint64_t rollbacks = 0;   // units it rolled back
    std::int64_t dataVersion = 0;  // commits of other connections
    bool operator==(const ChangeMark&) const = default;
  };
  // The mark now; nullopt when the file is closed (nothing read from it can be kept).
  std::optional<ChangeMark> Changes() const;

  // The DAO view of the file; the same object on every call.
  std::shared_ptr<host::dao::Database> Dao();

  // The object catalog (MSysObjects). Names compare case-insensitively. AddObject raises 3012
  // when an object of that name and type group exists; Rename and Delete raise 3011 when it
  // does not. Every change sets DateUpdate to now (Touch too).
  void AddObject(const std::string& name, int msysType, int flags = 0);
  void RenameObject(int msysType, const std::string& oldName, const std::string& newName);
  void DeleteObject(int msysType, const std::string& name);
  void TouchObject(int msysType, const std::string& name);
  std::optional<ObjectRecord> FindObject(int msysType, const std::string& name) const;
  // Objects of one type, or of every type when msysType is 0, ordered by name. Hidden catalog
  // and stand-in tables never appear.
  std::vector<ObjectRecord> ListObjects(int msysType = 0) const;
  // Marks a table as having data macros (bytes) or not (nullopt).
  void SetLvExtra(const std::string& table, std::optional<std::vector<std::uint8_t>> bytes);

  // The property store. SetProperty creates or replaces; DeleteProperty raises 3265 when
  // there is none. Renaming or deleting a catalog object carries its document's properties.
  std::vector<StoredProperty> ListProperties(const std::string& ownerKind,
                                             const std::string& ownerName) const;
  std::optional<StoredProperty> GetProperty(const std::string& ownerKind,
                                            const std::string& ownerName,
                                            const std::string& name) const;
  void SetProperty(const std::string& ownerKind, const std::string& ownerName,
                   const StoredProperty& property);
  void DeleteProperty(const std::string& ownerKind, const std::string& ownerName,
                      const std::string& name);

  // The domain functions of the host: DCount(expression, domain, criteria) and
  // DFirst(expression, domain, criteria) over a table or query, criteria in the SQL subset.
  int DCount(const std::string& expression, const std::string& domain,
             const std::string& criteria = {});
  com::Variant DFirst(const std::string& expression, const std::string& domain,
                      const std::string& criteria = {});

  // Internal state, shared with the DAO objects of this file.
  struct State;
  State& state() const;

 private:
  explicit DatabaseFile(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace standin
