// The VBA editor's view of the open database: its project settings, references and components.
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/process/Environment.h"
#include "platform/text/AtomicFile.h"
#include "standins/access/app/AppInternal.h"
#include "standins/access/app/Store.h"
#include "standins/access/app/VbaCode.h"
#include "standins/access/data/ListCache.h"

namespace fs = std::filesystem;

namespace standin {

using host::vbe::ComponentType;

// Appends the VBA library and then the host library after any references already stored. The host
// library's minor comes from accessMinor indexed by version - 9, clamped to 0..5. Version 12 gives
// index 3 and minor 3, version 8 clamps to index 0 and minor 0, and version 16 clamps to index 5
// and minor 4. VBA's minor is 1 from version 14 on.
void AddBuiltInReferences(DatabaseFile& file, int version) {
  static const int accessMinor[] = {0, 1, 2, 3, 3, 4};  // versions 9, 10, 11, 12, 13, 14
  // The paths are relative, so FullPathOf resolves them under LibraryFolder and writes the
  // description files there on first use.
  store::ReferenceRow vba{
      "VBA", "Visual Basic For Applications", "{000204EF-0000-0000-C000-000000000046}",
      4,     version >= 14 ? 1 : 0,           "vbe/vba.tlb",
      true,  host::vbe::vbext_rk_TypeLib};
  store::ReferenceRow access{"Access",
                             "Host Object Library",
                             "{4AFFC9A0-5F99-101B-AF4E-00AA003F0F07}",
                             9,
                             accessMinor[std::clamp(version - 9, 0, 5)],
                             "access/host.tlb",
                             true,
                             host::vbe::vbext_rk_TypeLib};
  store::AppendReference(file, vba);
  store::AppendReference(file, access);
}

namespace {

// A library described by a file: a stand-in database (a project reference), a type library
// description ("[TypeLib]" with Name=, GUID=, Major=, Minor=, Description= lines), or any other
// file, which is taken as a library named after the file.
store::ReferenceRow DescribeLibrary(const fs::path& path) {
  store::ReferenceRow row;
  // An absolute, normalized path lets Add see one file reached by two spellings, such as
  // 'lib/../x.tlb' and 'x.tlb', as the same path.
  row.path = fs::absolute(path).lexically_normal().string();
  row.name = path.stem().string();
  row.kind = host::vbe::vbext_rk_TypeLib;
  // A database file becomes a project reference named by its stored project name, or by its file
  // stem when it has none.
  if (DatabaseFile::IsDatabaseFile(path)) {
    row.kind = host::vbe::vbext_rk_Project;
    auto db = DatabaseFile::Open(path, false, true);
    row.name = store::GetSetting(*db, setting::kVbaName).value_or(row.name);
    db->Close();
    return row;
  }
  std::ifstream in(path);
  std::string line;
  // rfind at position 0 tests for a prefix. A file whose first line does not start with
  // '[TypeLib]' falls through to the path-derived identity below.
  if (std::getline(in, line) && line.rfind("[TypeLib]", 0) == 0) {
    while (std::getline(in, line)) {
      // CR is stripped so files with CR LF line ends give clean values. Lines without '=' are
      // skipped, keys match exactly, a repeated key keeps its last value, and atoi turns a
      // non-number into 0.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto eq = line.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = line.substr(0, eq);
      const std::string value = line.substr(eq + 1);
      if (key == "Name") row.name = value;
      if (key == "GUID") row.guid = value;
      if (key == "Description") row.description = value;
      if (key == "Major") row.major = std::atoi(value.c_str());
      if (key == "Minor") row.minor = std::atoi(value.c_str());
    }
    return row;
  }
  // Any other file: a stable identity from its path.
  const std::size_t hash = std::hash<std::string>{}(row.path);
  char guid[40];
  // The GUID text is built from the hash of the normalized path: its low 32 bits, the next two
  // 16-bit groups, a fixed group, and its low 48 bits.
  std::snprintf(
      guid, sizeof guid, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(hash & 0xFFFFFFFFu),
      static_cast<unsigned>((hash >> 32) & 0xFFFF), static_cast<unsigned>((hash >> 48) & 0xFFFF),
      0x8000u, static_cast<unsigned long long>(hash & 0xFFFFFFFFFFFFull));
  row.guid = guid;
  row.major = 1;
  return row;
}

// Libraries the stand-in knows by GUID (AddFromGuid).
std::optional<store::ReferenceRow> RegisteredLibrary(const std::string& guid) {
  // Lookup compares GUIDs ignoring case and returns a copy, so callers may change its version.
  static const store::ReferenceRow known[] = {
      {"AccUnit", "Unit-test framework", kTestFrameworkGuid, 0, 9, "accunit/AccUnit.tlb", false,
       host::vbe::vbext_rk_TypeLib},
      {"DAO", "Data access objects", "{00025E01-0000-0000-C000-000000000046}", 5, 0,
       "dao/dao360.dll", false, host::vbe::vbext_rk_TypeLib},
      {"ADODB", "ActiveX data objects", "{2A75196C-D9EB-4129-B803-931327F72D5C}", 2, 8,
       "ado/msado28.tlb", false, host::vbe::vbext_rk_TypeLib},
      {"stdole", "OLE Automation", "{00020430-0000-0000-C000-000000000046}", 2, 0,
       "stdole/stdole2.tlb", false, host::vbe::vbext_rk_TypeLib},
  };
  for (const auto& row : known) {
    if (EqualsNoCase(row.guid, guid)) return row;
  }
  return std::nullopt;
}

// The stand-in's own type libraries (VBA's, the host's and those it knows by GUID) are library
// descriptions in a folder of the application-data folder, put there on first use as an
// installation would have put them. Their references keep the path below that folder.
fs::path LibraryFolder() {
  return platform::AppDataFolder() / "access-standin" / "libraries";
}

// Writes the '[TypeLib]' format DescribeLibrary reads, so a library file written here reads back
// with the same name, GUID, version and description.
std::string LibraryDescription(const store::ReferenceRow& row) {
  return "[TypeLib]\nName=" + row.name + "\nGUID=" + row.guid +
         "\nMajor=" + std::to_string(row.major) + "\nMinor=" + std::to_string(row.minor) +
         "\nDescription=" + row.description + "\n";
}

// The full path of a reference's file; the stand-in's own libraries are written when missing.
// One that cannot be written stays missing, and its reference shows as broken.
std::string FullPathOf(const store::ReferenceRow& row) {
  // Paths from DescribeLibrary are absolute and returned as they are; only the relative paths of
  // built-in and registered libraries are resolved under LibraryFolder.
  if (row.path.empty() || fs::path(row.path).is_absolute()) return row.path;
  const fs::path file = LibraryFolder() / row.path;
  std::error_code ec;
  // The error_code overload makes a failed check count as missing, which leads to a write attempt
  // rather than a throw.
  if (!fs::exists(file, ec)) {
    try {
      fs::create_directories(file.parent_path());
      platform::WriteFileAtomically(file, LibraryDescription(row));
    } catch (const std::exception&) {
      // Reported by IsBroken, which finds no file.
    }
  }
  return file.string();
}

// Holds a copy of the row taken when it was made; later changes to the store do not show through
// it.
class StandinReference : public host::vbe::Reference {
 public:
  explicit StandinReference(store::ReferenceRow row) : row_(std::move(row)) {}
  std::string Name() const override { return row_.name; }
  std::string Description() const override { return row_.description; }
  std::string GUID() const override { return row_.guid; }
  int Major() const override { return row_.major; }
  int Minor() const override { return row_.minor; }
  std::string FullPath() const override { return FullPathOf(row_); }
  bool BuiltIn() const override { return row_.builtIn; }
  // FullPath may first write a missing library of its own. Such a reference therefore shows broken
  // only when that write failed, and a file-based one only when its file is gone.
  bool IsBroken() const override {
    std::error_code ec;
    return !fs::exists(FullPath(), ec);
  }
  host::vbe::RefKind Type() const override { return static_cast<host::vbe::RefKind>(row_.kind); }

 private:
  store::ReferenceRow row_;
};

class StandinReferences : public host::vbe::References {
 public:
  StandinReferences(std::shared_ptr<StandinApplication> app, std::shared_ptr<DatabaseFile> file)
      : app_(std::move(app)), file_(std::move(file)) {}

  int Count() const override { return static_cast<int>(Rows().size()); }
  // Indexes are 1-based like the host's collections; 0 or Count + 1 raise item-not-found.
  ItemPtr Item(int index) const override {
    const auto& rows = Rows();
    if (index < 1 || index > static_cast<int>(rows.size())) {
      throw host::HostError(host::errors::kItemNotFound, "Subscript out of range.");
    }
    return std::make_shared<StandinReference>(rows[static_cast<std::size_t>(index - 1)]);
  }
  using host::Collection<host::vbe::Reference>::Item;
  // Queries the store directly rather than the cached rows, and returns null when no reference has
  // that name, ignoring case.
  ItemPtr Find(const std::string& name) const override {
    auto row = store::FindReference(*file_, name);
    return row ? std::make_shared<StandinReference>(std::move(*row)) : nullptr;
  }

  std::shared_ptr<host::vbe::Reference> AddFromFile(const std::string& path) override {
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
      Raise(apperr::kFileNotFound, "File not found: '" + path + "'.");
    }
    return Add(DescribeLibrary(path));
  }

  std::shared_ptr<host::vbe::Reference> AddFromGuid(const std::string& guid, int major,
                                                    int minor) override {
    auto row = RegisteredLibrary(guid);
    // An unknown GUID raises; the known ones are those in RegisteredLibrary's table.
    if (!row) Raise(-2147319779, "Object library not registered: " + guid + ".");
    // A positive major replaces both numbers of the table's version, so major 2 with minor 5
    // stores 2.5; major 0 keeps the table's own version.
    if (major > 0) {
      row->major = major;
      row->minor = minor;
    }
    return Add(*row);
  }

  void Remove(const std::shared_ptr<host::vbe::Reference>& reference) override {
    if (!reference) Raise(apperr::kInvalidArgument, "No reference was given to remove.");
    // The reference is looked up again by name, so a name absent from this project raises instead
    // of deleting nothing.
    if (!Find(reference->Name())) {
      Raise(host::errors::kItemNotFound,
            "The reference '" + reference->Name() + "' is not a reference of this project.");
    }
    // BuiltIn is read from the object passed in, which for StandinReference is the stored flag.
    if (reference->BuiltIn()) {
      Raise(apperr::kInvalidArgument,
            "Can't remove control or reference; in use: '" + reference->Name() + "'.");
    }
    store::RemoveReference(*file_, reference->Name());
    ClearCompiled(*file_);
  }

 private:
  std::shared_ptr<host::vbe::Reference> Add(const store::ReferenceRow& row) {
    for (const auto& existing : store::ListReferences(*file_)) {
      // A row conflicts on the same name, on the same GUID when the new row has one, or on an
      // identical path. For example, a second file named Utils.tlb in another folder conflicts by
      // the name 'Utils'.
      const bool sameGuid = !row.guid.empty() && EqualsNoCase(existing.guid, row.guid);
      if (EqualsNoCase(existing.name, row.name) || sameGuid ||
          (!row.path.empty() && existing.path == row.path)) {
        Raise(
            apperr::kNameConflict,
            "Name conflicts with existing module, project, or object library: '" + row.name + "'.");
      }
    }
    // A reference may not carry the project's own name either.
    if (EqualsNoCase(row.name, store::GetSetting(*file_, setting::kVbaName).value_or(""))) {
      Raise(apperr::kNameConflict,
            "Name conflicts with existing module, project, or object library: '" + row.name + "'.");
    }
    // The new row and the ClearCompiled call are committed together, and Commit is reached only if
    // both succeeded.
    DatabaseFile::Transaction transaction(*file_);
    store::AppendReference(*file_, row);
    ClearCompiled(*file_);
    transaction.Commit();
    return std::make_shared<StandinReference>(row);
  }

  const std::vector<store::ReferenceRow>& Rows() const {
    // Count and Item go through this cache, while Find, Add and Remove query the store directly.
    return rows_.Get(file_.get(), [this] { return store::ListReferences(*file_); });
  }

  std::shared_ptr<StandinApplication> app_;
  std::shared_ptr<DatabaseFile> file_;
  ListCache<store::ReferenceRow> rows_;
};

class StandinCodeModule : public host::vbe::CodeModule {
 public:
  // Each call works on the copy of the code taken when the module was made, and
  // CountOfDeclarationLines parses the whole module again.
  explicit StandinCodeModule(ComponentCode component) : component_(std::move(component)) {}
  std::string Name() const override { return component_.name; }
  int CountOfLines() const override { return CountCodeLines(component_.code); }
  std::string Lines(int startLine, int count) const override {
    return CodeLines(component_.code, startLine, count);
  }
  int CountOfDeclarationLines() const override {
    return AnalyzeVbaCode(component_.code).declarationLines;
  }

 private:
  ComponentCode component_;
};

class StandinComponent : public host::vbe::VBComponent {
 public:
  explicit StandinComponent(ComponentCode component) : component_(std::move(component)) {}
  std::string Name() const override { return component_.name; }
  ComponentType Type() const override { return component_.type; }
  std::shared_ptr<host::vbe::CodeModule> CodeModule() const override {
    return std::make_shared<StandinCodeModule>(component_);
  }

 private:
  ComponentCode component_;
};

class StandinComponents : public host::Collection<host::vbe::VBComponent> {
 public:
  explicit StandinComponents(std::shared_ptr<DatabaseFile> file) : file_(std::move(file)) {}
  int Count() const override { return static_cast<int>(Components().size()); }
  ItemPtr Item(int index) const override {
    const auto& components = Components();
    if (index < 1 || index > static_cast<int>(components.size())) {
      throw host::HostError(host::errors::kItemNotFound, "Subscript out of range.");
    }
    return std::make_shared<StandinComponent>(components[static_cast<std::size_t>(index - 1)]);
  }
  using host::Collection<host::vbe::VBComponent>::Item;
  ItemPtr Find(const std::string& name) const override {
    auto component = FindComponent(*file_, name);
    return component ? std::make_shared<StandinComponent>(std::move(*component)) : nullptr;
  }

 private:
  // Every component's code, parsed from its design text once while the file stays as it was.
  const std::vector<ComponentCode>& Components() const {
    return components_.Get(file_.get(), [this] { return ListComponents(*file_); });
  }
  std::shared_ptr<DatabaseFile> file_;
  ListCache<ComponentCode> components_;
};

class StandinVBProject : public host::vbe::VBProject {
 public:
  StandinVBProject(std::shared_ptr<StandinApplication> app, std::shared_ptr<DatabaseFile> file)
      : app_(std::move(app)), file_(std::move(file)) {}

  std::string Name() const override {
    // Falls back to the database file's stem when no project name is stored.
    return Get(setting::kVbaName, file_->path().stem().string());
  }
  void SetName(const std::string& name) override {
    // A valid name has 1 to 40 characters, a letter first and then letters, digits or underscores.
    // 'My_Project1' passes, while '2Project' and 'My Project' raise.
    const bool valid = !name.empty() && name.size() <= 40 &&
                       std::isalpha(static_cast<unsigned char>(name.front())) &&
                       std::all_of(name.begin(), name.end(), [](char c) {
                         return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
                       });
    if (!valid) Raise(apperr::kInvalidArgument, "'" + name + "' is not a valid project name.");
    Set(setting::kVbaName, name);
  }
  std::string Description() const override { return Get(setting::kVbaDescription, ""); }
  void SetDescription(const std::string& text) override { Set(setting::kVbaDescription, text); }
  int HelpContextID() const override {
    // atoi turns a stored non-number into 0, the same as no setting.
    return std::atoi(Get(setting::kVbaHelpContext, "0").c_str());
  }
  void SetHelpContextID(int id) override { Set(setting::kVbaHelpContext, std::to_string(id)); }
  std::string HelpFile() const override { return Get(setting::kVbaHelpFile, ""); }
  void SetHelpFile(const std::string& path) override { Set(setting::kVbaHelpFile, path); }
  // Any non-empty stored password counts as locked; these are the only two states returned.
  host::vbe::ProjectProtection Protection() const override {
    return Get(setting::kVbaPassword, "").empty() ? host::vbe::vbext_pp_none
                                                  : host::vbe::vbext_pp_locked;
  }
  std::string FileName() const override { return file_->path().string(); }
  // References stays reachable on a locked project; only VBComponents and the setters raise.
  std::shared_ptr<host::vbe::References> References() override {
    return std::make_shared<StandinReferences>(app_, file_);
  }
  std::shared_ptr<host::Collection<host::vbe::VBComponent>> VBComponents() override {
    RefuseWhenLocked();
    return std::make_shared<StandinComponents>(file_);
  }

 private:
  void RefuseWhenLocked() const {
    if (Protection() == host::vbe::vbext_pp_locked) {
      Raise(apperr::kProjectProtected, "Can't perform operation since the project is protected.");
    }
  }
  std::string Get(const char* key, const std::string& fallback) const {
    return store::GetSetting(*file_, key).value_or(fallback);
  }
  // Every setter goes through here, so all of them, SetName included, raise on a locked project
  // while the getters keep working.
  void Set(const char* key, const std::string& value) {
    RefuseWhenLocked();
    store::SetSetting(*file_, key, value);
  }

  std::shared_ptr<StandinApplication> app_;
  std::shared_ptr<DatabaseFile> file_;
};

class StandinVBE : public host::vbe::VBE {
 public:
  explicit StandinVBE(std::shared_ptr<StandinApplication> app) : app_(std::move(app)) {}
  std::string Version() const override {
    // Version 14 and above report 7.00, 10 to 13 report 6.05, and anything lower reports 6.00.
    return app_->Version() >= 14 ? "7.00" : app_->Version() >= 10 ? "6.05" : "6.00";
  }
  std::shared_ptr<host::vbe::VBProject> ActiveVBProject() override {
    auto file = app_->CurrentFile();
    // When no database is open there is no active project, and null is returned rather than
    // raised.
    if (!file) return nullptr;
    return std::make_shared<StandinVBProject>(app_, file);
  }
  std::shared_ptr<host::vbe::VBComponent> SelectedVBComponent() override {
    auto file = app_->CurrentFile();
    const std::string name = app_->SelectedComponentName();
    if (!file || name.empty()) return nullptr;
    // A locked project hides its selected component by returning null, instead of raising as
    // VBComponents does.
    if (!store::GetSetting(*file, setting::kVbaPassword).value_or("").empty()) return nullptr;
    // The temporary collection only serves Find, which reads the store without filling its cache.
    return StandinComponents(file).Find(name);
  }
  std::shared_ptr<host::office::CommandBars> CommandBars() override {
    return app_->VbeCommandBars();
  }

 private:
  std::shared_ptr<StandinApplication> app_;
};

}  // namespace

std::shared_ptr<host::vbe::VBE> MakeVbe(std::shared_ptr<StandinApplication> app) {
  return std::make_shared<StandinVBE>(std::move(app));
}

}  // namespace standin
