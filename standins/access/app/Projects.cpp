// CurrentProject, CurrentData, their lists of all objects of a kind, and DoCmd.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>

#include "standins/access/app/AppInternal.h"
#include "standins/access/app/Store.h"
#include "standins/access/data/ListCache.h"

namespace fs = std::filesystem;

namespace standin {
namespace {

// Shared by the File and Require helpers below whenever the application has no current file. It is
// marked noreturn because Raise is expected to throw, which lets callers go on to use the file
// without a null branch.
[[noreturn]] void Closed() {
  Raise(apperr::kObjectClosed,
        "The expression you entered refers to an object that is closed or doesn't exist.");
}

// A property of the property store, read and written through the file.
class StoredAccessProperty : public host::AccessObjectProperty {
 public:
  // Holds its own copy of the stored property, taken when the collection made it. Value therefore
  // returns that snapshot and does not see later writes by others. The kind and owner strings are
  // the key under which SetValue writes back.
  StoredAccessProperty(std::shared_ptr<DatabaseFile> file, std::string kind, std::string owner,
                       StoredProperty property)
      : file_(std::move(file)),
        kind_(std::move(kind)),
        owner_(std::move(owner)),
        property_(std::move(property)) {}
  std::string Name() const override { return property_.name; }
  com::Variant Value() const override { return property_.value; }
  // Updates the local copy first, so Value reflects the new value at once, then writes the whole
  // property, name and DAO type included, through the file under the same kind and owner.
  void SetValue(const com::Variant& value) override {
    property_.value = value;
    file_->SetProperty(kind_, owner_, property_);
  }

 private:
  std::shared_ptr<DatabaseFile> file_;
  std::string kind_;
  std::string owner_;
  StoredProperty property_;
};

// Chooses the DAO type stored with a new property from the variant's own type. Strings, empty
// values and any type not listed fall to dbText; for example, a 32-bit integer variant is stored
// as dbLong.
int DaoTypeOf(const com::Variant& value) {
  switch (value.type()) {
    case com::VarType::Bool:
      return host::dao::dbBoolean;
    case com::VarType::UI1:
      return host::dao::dbByte;
    case com::VarType::I2:
      return host::dao::dbInteger;
    case com::VarType::I4:
      return host::dao::dbLong;
    case com::VarType::Currency:
      return host::dao::dbCurrency;
    case com::VarType::R4:
      return host::dao::dbSingle;
    case com::VarType::R8:
      return host::dao::dbDouble;
    case com::VarType::Date:
      return host::dao::dbDate;
    default:
      return host::dao::dbText;
  }
}

// The property collection of one owner in the file. Count and Item read a cached list of every
// property of that owner, while Find, Add and Remove go straight to the file by name.
class StoredAccessProperties : public host::AccessObjectProperties {
 public:
  StoredAccessProperties(std::shared_ptr<DatabaseFile> file, std::string kind, std::string owner)
      : file_(std::move(file)), kind_(std::move(kind)), owner_(std::move(owner)) {}

  int Count() const override { return static_cast<int>(List().size()); }
  // Positions are 0-based. Anything outside 0..Count()-1 throws kItemNotFound instead of clamping.
  ItemPtr Item(int index) const override {
    const auto& all = List();
    if (index < 0 || index >= static_cast<int>(all.size())) {
      throw host::HostError(host::errors::kItemNotFound, "Item not found in this collection.");
    }
    return Make(all[static_cast<std::size_t>(index)]);
  }
  using host::Collection<host::AccessObjectProperty>::Item;
  // Asks the file for that one property and does not use the cached list, so a property added
  // since the list was read is still found. nullptr means no such property.
  ItemPtr Find(const std::string& name) const override {
    if (auto property = file_->GetProperty(kind_, owner_, name)) return Make(*property);
    return nullptr;
  }
  // Rejects an empty name and refuses a name that Find already sees. The file is then given the
  // property with a DAO type taken from the value, so a string value becomes a dbText property.
  void Add(const std::string& name, const com::Variant& value) override {
    if (name.empty()) Raise(apperr::kInvalidArgument, "A property needs a name.");
    if (Find(name)) {
      Raise(host::errors::kCannotAppend,
            "Cannot append. An object with the name '" + name + "' is already in the collection.");
    }
    file_->SetProperty(kind_, owner_, StoredProperty{name, DaoTypeOf(value), value});
  }
  // Checks existence first, so removing an unknown name raises kItemNotFound instead of passing a
  // delete of nothing to the file.
  void Remove(const std::string& name) override {
    if (!Find(name)) {
      Raise(host::errors::kItemNotFound, "Item not found in this collection ('" + name + "').");
    }
    file_->DeleteProperty(kind_, owner_, name);
  }

 private:
  // Read through list_, keyed by the file pointer, with a loader that lists every property of this
  // kind and owner.
  const std::vector<StoredProperty>& List() const {
    return list_.Get(file_.get(), [this] { return file_->ListProperties(kind_, owner_); });
  }
  // Each call builds a new item around a copy of the property, so two items for the same name do
  // not share state.
  ItemPtr Make(const StoredProperty& property) const {
    return std::make_shared<StoredAccessProperty>(file_, kind_, owner_, property);
  }
  std::shared_ptr<DatabaseFile> file_;
  std::string kind_;
  std::string owner_;
  ListCache<StoredProperty> list_;
};

// One row of an object list. For catalog rows name and fullName are the same; server rows prefix
// fullName with "dbo.". propertyKind decides where the object's stored properties are looked up.
struct ObjectEntry {
  std::string name;
  std::string fullName;
  com::DateTime created;
  com::DateTime modified;
  host::AcObjectType type = host::acTable;
  int attributes = 0;
  std::string propertyKind;  // the owner kind of its properties
};

// An object as the lists report it. Every field comes from the entry captured when it was made.
// IsLoaded is always false and the view is always design, whatever the object is. Properties are
// keyed by the entry's propertyKind and name.
class StandinAccessObject : public host::AccessObject {
 public:
  StandinAccessObject(std::shared_ptr<DatabaseFile> file, ObjectEntry entry)
      : file_(std::move(file)), entry_(std::move(entry)) {}
  std::string Name() const override { return entry_.name; }
  std::string FullName() const override { return entry_.fullName; }
  com::DateTime DateCreated() const override { return entry_.created; }
  com::DateTime DateModified() const override { return entry_.modified; }
  host::AcObjectType Type() const override { return entry_.type; }
  int Attributes() const override { return entry_.attributes; }
  bool IsLoaded() const override { return false; }  // the stand-in opens no object views
  host::AcCurrentView CurrentView() const override { return host::acCurViewDesign; }
  std::shared_ptr<host::AccessObjectProperties> Properties() override {
    return std::make_shared<StoredAccessProperties>(file_, entry_.propertyKind, entry_.name);
  }

 private:
  std::shared_ptr<DatabaseFile> file_;
  ObjectEntry entry_;
};

// A list of all objects of a kind. The entries are read on the first use of the count or a
// position and kept while the file stays as it was; a lookup by name reads only that object
// when the list has a finder.
class ObjectList : public host::AllObjects {
 public:
  using Lister = std::function<std::vector<ObjectEntry>()>;
  using Finder = std::function<std::optional<ObjectEntry>(const std::string&)>;
  // A list read from the file through Lister, with an optional Finder for single lookups by name.
  // The second constructor instead takes a fixed vector that is never reread.
  ObjectList(std::shared_ptr<DatabaseFile> file, Lister list, Finder find = {})
      : file_(std::move(file)), list_(std::move(list)), find_(std::move(find)) {}
  // A list read once, from elsewhere than the file (a server's catalog).
  ObjectList(std::shared_ptr<DatabaseFile> file, std::vector<ObjectEntry> entries)
      : file_(std::move(file)), fixed_(std::move(entries)) {}
  int Count() const override { return static_cast<int>(Entries().size()); }
  // Positions are 0-based; an index outside the entries throws kItemNotFound.
  ItemPtr Item(int index) const override {
    const auto& entries = Entries();
    if (index < 0 || index >= static_cast<int>(entries.size())) {
      throw host::HostError(host::errors::kItemNotFound, "Item not found in this collection.");
    }
    return std::make_shared<StandinAccessObject>(file_, entries[static_cast<std::size_t>(index)]);
  }
  using host::AllObjects::Item;
  // When a finder exists it alone decides, so its name matching applies and the cached entries are
  // not touched. Without one, the entries are scanned with EqualsNoCase and the first match is
  // returned.
  ItemPtr Find(const std::string& name) const override {
    if (find_) {
      auto entry = find_(name);
      return entry ? std::make_shared<StandinAccessObject>(file_, std::move(*entry)) : nullptr;
    }
    for (const auto& entry : Entries()) {
      if (EqualsNoCase(entry.name, name))
        return std::make_shared<StandinAccessObject>(file_, entry);
    }
    return nullptr;
  }

 private:
  // A fixed list always wins. Otherwise entries_ holds what the lister returned, keyed by the file
  // pointer.
  const std::vector<ObjectEntry>& Entries() const {
    if (fixed_) return *fixed_;
    return entries_.Get(file_.get(), list_);
  }
  std::shared_ptr<DatabaseFile> file_;
  Lister list_;
  Finder find_;
  std::optional<std::vector<ObjectEntry>> fixed_;
  ListCache<ObjectEntry> entries_;
};

// The list of one kind from the catalog of the file.
std::shared_ptr<host::AllObjects> CatalogList(const std::shared_ptr<DatabaseFile>& file,
                                              host::AcObjectType type,
                                              std::initializer_list<int> msysTypes) {
  // The initializer list is copied into a vector because its backing array ends with this call,
  // while the lambdas below keep using the types after CatalogList returns.
  const std::vector<int> types(msysTypes);
  // Builds an entry from a catalog record. The container kind of the record's catalog type becomes
  // the property owner kind, so properties are looked up per container.
  const auto entry = [type](const ObjectRecord& record, int msysType) {
    return ObjectEntry{record.name, record.name,  record.dateCreate,        record.dateUpdate,
                       type,        record.flags, ContainerOfType(msysType)};
  };
  // A null file gives an empty list. Otherwise records of every requested catalog type are
  // gathered in that order and then sorted by name with std::string's byte order, so "Zeta" sorts
  // before "alpha".
  auto list = [file, types, entry] {
    std::vector<ObjectEntry> entries;
    if (!file) return entries;
    for (int msysType : types) {
      for (const ObjectRecord& record : file->ListObjects(msysType))
        entries.push_back(entry(record, msysType));
    }
    std::sort(entries.begin(), entries.end(),
              [](const ObjectEntry& a, const ObjectEntry& b) { return a.name < b.name; });
    return entries;
  };
  // Tries each catalog type in the order given and returns the first record found, so when two
  // kinds share a name, the earlier type in the list wins.
  auto find = [file, types, entry](const std::string& name) -> std::optional<ObjectEntry> {
    if (!file) return std::nullopt;
    for (int msysType : types) {
      if (auto record = file->FindObject(msysType, name)) return entry(*record, msysType);
    }
    return std::nullopt;
  };
  return std::make_shared<ObjectList>(file, std::move(list), std::move(find));
}

// The list of one kind of server object, from the server's catalog.
std::shared_ptr<host::AllObjects> ServerList(StandinApplication& app, host::AcObjectType type,
                                             const std::string& filter) {
  // The list stays empty unless the project is an ADP with a live connection. The filter is pasted
  // into the SQL as it stands, and the callers pass only fixed type-code literals.
  std::vector<ObjectEntry> entries;
  auto file = app.CurrentFile();
  auto server = app.ProjectType() == host::acADP ? app.ServerConnection() : nullptr;
  if (server) {
    auto rows = server->OpenRecordset(
        "SELECT name, create_date, modify_date FROM sys.objects WHERE type IN (" + filter +
        ") ORDER BY name");
    // Reads every row. Attributes are 0, and the property owner kind is "Server" followed by the
    // decimal number of the object type.
    while (!rows->Eof()) {
      const std::string name = rows->Value("name").toString();
      entries.push_back({name, "dbo." + name, rows->Value("create_date").toDate(),
                         rows->Value("modify_date").toDate(), type, 0,
                         "Server" + std::to_string(static_cast<int>(type))});
      rows->MoveNext();
    }
    rows->Close();
  }
  // A fixed list, read once now and never refreshed; the ListCache path is not used.
  return std::make_shared<ObjectList>(file, std::move(entries));
}

class StandinCurrentProject : public host::CurrentProject {
 public:
  explicit StandinCurrentProject(std::shared_ptr<StandinApplication> app) : app_(std::move(app)) {}

  host::AcProjectType ProjectType() const override { return app_->ProjectType(); }
  // Path, Name and FullName all go through File, which raises the closed-object error when no file
  // is open. For example, a current file at /db/app.accdb gives Path "/db", Name "app.accdb" and
  // FullName "/db/app.accdb".
  std::string Path() const override { return File().path().parent_path().string(); }
  std::string Name() const override { return File().path().filename().string(); }
  std::string FullName() const override { return File().path().string(); }
  // No file means not connected, and an MDB with a file always counts as connected. For other
  // project types, a HostError from building the server connection is taken as not connected
  // instead of being passed on.
  bool IsConnected() const override {
    if (!app_->CurrentFile()) return false;
    if (app_->ProjectType() == host::acMDB) return true;
    try {
      return app_->ServerConnection() != nullptr;
    } catch (const host::HostError&) {
      return false;
    }
  }
  // File() is called only for its check, so a closed project raises instead of returning a
  // connection string.
  std::string BaseConnectionString() const override {
    File();
    return app_->ServerConnectionString();
  }
  std::shared_ptr<host::ado::Connection> Connection() override {
    File();
    return app_->ServerConnection();
  }
  // Project properties live in the file under the project owner kind with the fixed owner name
  // "CurrentProject".
  std::shared_ptr<host::AccessObjectProperties> Properties() override {
    return std::make_shared<StoredAccessProperties>(Require(), owner::kProject, "CurrentProject");
  }
  std::shared_ptr<host::AllObjects> AllForms() override {
    return CatalogList(Require(), host::acForm, {msys::kForm});
  }
  std::shared_ptr<host::AllObjects> AllReports() override {
    return CatalogList(Require(), host::acReport, {msys::kReport});
  }
  std::shared_ptr<host::AllObjects> AllMacros() override {
    return CatalogList(Require(), host::acMacro, {msys::kMacro});
  }
  std::shared_ptr<host::AllObjects> AllModules() override {
    return CatalogList(Require(), host::acModule, {msys::kModule});
  }
  std::shared_ptr<host::AllObjects> AllDataAccessPages() override {
    return CatalogList(Require(), host::acDataAccessPage, {msys::kDataAccessPage});
  }

 private:
  // File gives a reference for reading paths. Require gives a shared pointer, which the lists need
  // so they can keep the file alive.
  const DatabaseFile& File() const {
    auto file = app_->CurrentFile();
    if (!file) Closed();
    return *file;
  }
  std::shared_ptr<DatabaseFile> Require() const {
    auto file = app_->CurrentFile();
    if (!file) Closed();
    return file;
  }
  std::shared_ptr<StandinApplication> app_;
};

class StandinCurrentData : public host::CurrentData {
 public:
  explicit StandinCurrentData(std::shared_ptr<StandinApplication> app) : app_(std::move(app)) {}

  // In an ADP, tables come from the server's user tables. Otherwise local, linked and ODBC-linked
  // tables are merged into one list sorted by name.
  std::shared_ptr<host::AllObjects> AllTables() override {
    if (app_->ProjectType() == host::acADP) return ServerList(*app_, host::acTable, "'U'");
    return CatalogList(Require(), host::acTable,
                       {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable});
  }
  std::shared_ptr<host::AllObjects> AllQueries() override {
    // An ADP keeps no queries in the catalog, so it gets an empty list; no open file is required
    // in that case.
    if (app_->ProjectType() == host::acADP) return CatalogList(nullptr, host::acQuery, {});
    return CatalogList(Require(), host::acQuery, {msys::kQuery});
  }
  // Require runs first, so a closed database raises here instead of quietly giving the empty list
  // ServerList would return.
  std::shared_ptr<host::AllObjects> AllViews() override {
    Require();
    return ServerList(*app_, host::acServerView, "'V'");
  }
  std::shared_ptr<host::AllObjects> AllStoredProcedures() override {
    Require();
    return ServerList(*app_, host::acStoredProcedure, "'P'");
  }
  // Diagrams are never listed; after the check for an open file the list is always empty.
  std::shared_ptr<host::AllObjects> AllDatabaseDiagrams() override {
    Require();
    return CatalogList(nullptr, host::acDiagram, {});
  }
  // Functions match three server type codes in one list.
  std::shared_ptr<host::AllObjects> AllFunctions() override {
    Require();
    return ServerList(*app_, host::acFunction, "'IF','FN','TF'");
  }

 private:
  std::shared_ptr<DatabaseFile> Require() const {
    auto file = app_->CurrentFile();
    if (!file) Closed();
    return file;
  }
  std::shared_ptr<StandinApplication> app_;
};

// Each method forwards unchanged to the application, which does the checks and raises the errors.
class StandinDoCmd : public host::DoCmd {
 public:
  explicit StandinDoCmd(std::shared_ptr<StandinApplication> app) : app_(std::move(app)) {}
  void RunCommand(int command) override { app_->RunCommand(command); }
  void DeleteObject(host::AcObjectType type, const std::string& name) override {
    app_->DeleteObject(type, name);
  }
  void Rename(const std::string& newName, host::AcObjectType type,
              const std::string& oldName) override {
    app_->Rename(newName, type, oldName);
  }
  void SelectObject(host::AcObjectType type, const std::string& name,
                    bool inDatabaseWindow) override {
    (void)inDatabaseWindow;  // the navigation pane is the only place objects are selected
    app_->SelectObject(type, name);
  }
  void Quit(host::AcQuitOption option) override { app_->Quit(option); }

 private:
  std::shared_ptr<StandinApplication> app_;
};

}  // namespace

// The three factories wrap the shared application; each object keeps it alive and reads the
// current file again on every call.
std::shared_ptr<host::CurrentProject> MakeCurrentProject(std::shared_ptr<StandinApplication> app) {
  return std::make_shared<StandinCurrentProject>(std::move(app));
}

std::shared_ptr<host::CurrentData> MakeCurrentData(std::shared_ptr<StandinApplication> app) {
  return std::make_shared<StandinCurrentData>(std::move(app));
}

std::shared_ptr<host::DoCmd> MakeDoCmd(std::shared_ptr<StandinApplication> app) {
  return std::make_shared<StandinDoCmd>(std::move(app));
}

}  // namespace standin
