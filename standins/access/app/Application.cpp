/*
 * Acts as the host application behind the add-in: it opens, creates and closes one database file
 * at a time, keeps the per-session state (project type, server connection, selection, options,
 * window and quit hooks), and answers the host object model's calls against that file. Most calls
 * first go through State::RequireFile or RequireDao, which raise a host error when no suitable
 * file is open. VBA components are built from the stored design texts of modules, forms and
 * reports, and feed compiling, running procedures and making compiled files. Each change that
 * observers should see ends with State::Changed, which calls every registered listener in the
 * order added.
 */
#include "standins/access/app/Application.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "platform/text/Ascii.h"
#include "standins/access/app/AppInternal.h"
#include "standins/access/app/HostOptions.h"
#include "standins/access/app/Store.h"
#include "standins/access/app/VbaCode.h"
#include "standins/access/data/ServerDatabase.h"

namespace fs = std::filesystem;

namespace standin {

// The comparison ignores ASCII case only.
bool EqualsNoCase(const std::string& a, const std::string& b) {
  return platform::EqualsAsciiNoCase(a, b);
}

// Tables return 0 because they have several MSysObjects types; any other type not listed here also
// gets 0.
int MsysTypeOf(host::AcObjectType type) {
  switch (type) {
    case host::acQuery:
      return msys::kQuery;
    case host::acForm:
      return msys::kForm;
    case host::acReport:
      return msys::kReport;
    case host::acMacro:
      return msys::kMacro;
    case host::acModule:
      return msys::kModule;
    case host::acDataAccessPage:
      return msys::kDataAccessPage;
    default:
      return 0;
  }
}

// Version 13 is not in the list, so 13 is rejected like any other unlisted number.
bool IsSupportedVersion(int version) {
  return version == 9 || version == 10 || version == 11 || version == 12 || version == 14;
}

// An unset or empty variable yields the fallback unchanged, without checking that it is supported.
// Any other value must name a supported version or this throws.
int VersionFromEnvironment(int fallback) {
  const char* value = std::getenv("ACCESS_STANDIN_VERSION");
  if (!value || !*value) return fallback;
  std::string text(value);
  // A trailing ".0" is dropped only when something comes before it: "12.0" becomes "12" and "9.0"
  // becomes "9", but ".0" stays as it is and then fails to parse.
  if (text.size() > 2 && text.substr(text.size() - 2) == ".0") text.resize(text.size() - 2);
  int version = 0;
  try {
    std::size_t used = 0;
    version = std::stoi(text, &used);
    // Trailing characters make the whole value invalid: "12.5" parses 12 but uses only 2 of 4
    // characters, so the version becomes 0 and is rejected below.
    if (used != text.size()) version = 0;
  } catch (const std::exception&) {
    version = 0;
  }
  if (!IsSupportedVersion(version)) {
    throw std::invalid_argument("ACCESS_STANDIN_VERSION='" + std::string(value) +
                                "' is not a supported host version (9, 10, 11, 12 or 14)");
  }
  return version;
}

// --- State ---

DatabaseFile& StandinApplication::State::RequireFile(const std::string& action) const {
  if (!file) {
    Raise(apperr::kCommandNotAvailable,
          "The command or action '" + action + "' isn't available now: no database is open.");
  }
  return *file;
}

std::shared_ptr<host::dao::Database> StandinApplication::State::RequireDao(
    const std::string& action) const {
  // RequireFile runs first, so with no file open the message is about that and not about the
  // project type.
  DatabaseFile& db = RequireFile(action);
  // Any type other than acMDB raises, and that includes an open server project (acADP).
  if (projectType != host::acMDB) {
    Raise(apperr::kCommandNotAvailable,
          "The command or action '" + action + "' isn't available in a server project.");
  }
  return db.Dao();
}

void StandinApplication::State::Changed() const {
  // Listeners run in registration order; an exception from one stops the rest and passes to the
  // caller.
  for (const auto& listener : listeners) listener();
}

bool HasCode(DesignKind kind, const std::string& text) {
  // Modules always count as having code. Forms and reports count only when a line holding just
  // "CodeBehindForm" is present. All other kinds never do.
  if (kind == DesignKind::Module) return true;
  if (kind != DesignKind::Form && kind != DesignKind::Report) return false;
  // The marker may start the text or follow a newline, and it must be followed by a newline, so a
  // text ending in "CodeBehindForm" with no newline after it does not match.
  return text.find("\nCodeBehindForm\n") != std::string::npos ||
         text.rfind("CodeBehindForm\n", 0) == 0;
}

// Compile state is kept as the text "0" or "1" in the project settings. IsCompiled treats a
// missing setting as "1".
void ClearCompiled(DatabaseFile& file) {
  store::SetSetting(file, setting::kCompiled, "0");
}

namespace {

constexpr const char* kFormPrefix = "Form_";
constexpr const char* kReportPrefix = "Report_";

// The component of a module, form or report, from its design text; none for a form or report
// without code.
std::optional<ComponentCode> ComponentOf(DesignKind kind, const std::string& name,
                                         const std::string& text) {
  // Modules are always listed. If the design text cannot be parsed, the whole raw text is used as
  // the code of a standard module, so such a module still shows up.
  if (kind == DesignKind::Module) {
    try {
      const DesignInfo info = ParseDesignText(DesignKind::Module, text);
      return ComponentCode{
          name, info.classModule ? host::vbe::vbext_ct_ClassModule : host::vbe::vbext_ct_StdModule,
          info.code, name, DesignKind::Module};
    } catch (const DesignTextError&) {
      return ComponentCode{name, host::vbe::vbext_ct_StdModule, text, name, DesignKind::Module};
    }
  }
  // A form or report without code gets no component. One whose code cannot be parsed is still
  // listed, with empty code.
  if (!HasCode(kind, text)) return std::nullopt;
  std::string code;
  try {
    code = ParseDesignText(kind, text).code;
  } catch (const DesignTextError&) {
  }
  // Document components are named with a prefix, so form "Orders" becomes "Form_Orders".
  // FindComponent relies on this when it strips the prefix again.
  return ComponentCode{(kind == DesignKind::Form ? kFormPrefix : kReportPrefix) + name,
                       host::vbe::vbext_ct_Document, code, name, kind};
}

}  // namespace

// Collects modules, then forms, then reports, and sorts everything by name at the end, so the kind
// order above does not survive.
std::vector<ComponentCode> ListComponents(DatabaseFile& file) {
  std::vector<ComponentCode> components;
  for (DesignKind kind : {DesignKind::Module, DesignKind::Form, DesignKind::Report}) {
    for (const auto& [name, text] : store::ListTexts(file, kind)) {
      if (auto component = ComponentOf(kind, name, text))
        components.push_back(std::move(*component));
    }
  }
  // The comparison is std::string byte order and is case-sensitive. "Form_A" sorts before
  // "Module1" and before "Report_B", and every uppercase initial sorts before any lowercase one.
  // CompileProject and Run see components in this order.
  std::sort(components.begin(), components.end(),
            [](const ComponentCode& a, const ComponentCode& b) { return a.name < b.name; });
  return components;
}

std::optional<ComponentCode> FindComponent(DatabaseFile& file, const std::string& name) {
  // A module is looked up first, so a module that happens to be named "Form_X" wins over the code
  // behind form X.
  if (auto module = store::FindText(file, DesignKind::Module, name)) {
    return ComponentOf(DesignKind::Module, module->name, module->text);
  }
  // The module of a form or report is named after it.
  for (const auto& [kind, prefix] : {std::pair{DesignKind::Form, std::string(kFormPrefix)},
                                     std::pair{DesignKind::Report, std::string(kReportPrefix)}}) {
    // The prefix is matched without regard to case and must be followed by at least one character.
    // "form_Orders" looks up form "Orders", while a bare "Form_" is skipped.
    if (name.size() <= prefix.size() || !EqualsNoCase(name.substr(0, prefix.size()), prefix)) {
      continue;
    }
    if (auto object = store::FindText(file, kind, name.substr(prefix.size()))) {
      return ComponentOf(kind, object->name, object->text);
    }
  }
  return std::nullopt;
}

// --- construction ---

StandinApplication::StandinApplication(ApplicationOptions options)
    : state_(std::make_unique<State>()) {
  // The version is checked before anything else is stored, so a rejected version leaves no partly
  // built application.
  if (!IsSupportedVersion(options.version)) {
    throw std::invalid_argument("host version " + std::to_string(options.version) +
                                " is not supported (9, 10, 11, 12 or 14)");
  }
  state_->options = std::move(options);
  // When no server factory is supplied, a default ServerConnectionFactory is created, so
  // ServerConnection always has a factory unless one is cleared later.
  if (!state_->options.servers) {
    state_->options.servers = std::make_shared<ServerConnectionFactory>();
  }
}

std::shared_ptr<StandinApplication> StandinApplication::Create(ApplicationOptions options) {
  // The object must be owned by a shared_ptr, because DoCmd, CurrentProject, CurrentData, VBE and
  // CreateTestSuite call shared_from_this.
  return std::shared_ptr<StandinApplication>(new StandinApplication(std::move(options)));
}

StandinApplication::~StandinApplication() {
  // Only std::exception is caught here; anything else thrown by Close would escape the destructor.
  if (state_->file) {
    try {
      state_->file->Close();
    } catch (const std::exception&) {
      // Closing at teardown: the file's own Close reports nothing we could act on here.
    }
  }
}

int StandinApplication::Version() const {
  return state_->options.version;
}

std::string StandinApplication::VersionText() const {
  // The version number with ".0" appended, e.g. 12 gives "12.0". SysCmd reports this as the host
  // version.
  return std::to_string(state_->options.version) + ".0";
}

int StandinApplication::Build() const {
  // Gives a fixed build number for each version; 14, the only other supported version, takes the
  // default branch.
  switch (state_->options.version) {
    case 9:
      return 2719;
    case 10:
      return 2627;
    case 11:
      return 5614;
    case 12:
      return 4518;
    default:
      return 4750;
  }
}

std::shared_ptr<DatabaseFile> StandinApplication::CurrentFile() const {
  return state_->file;
}
host::AcProjectType StandinApplication::ProjectType() const {
  return state_->projectType;
}
std::string StandinApplication::ServerConnectionString() const {
  return state_->connectionString;
}

std::shared_ptr<host::ado::Connection> StandinApplication::ServerConnection() {
  // Only server projects have a connection. The first call connects with the stored connection
  // string and caches the result; OpenCurrentDatabase and CloseCurrentDatabase reset it.
  if (state_->projectType != host::acADP) return nullptr;
  if (!state_->server && state_->options.servers) {
    state_->server = state_->options.servers->Connect(state_->connectionString);
  }
  return state_->server;
}

int StandinApplication::DCount(const std::string& expression, const std::string& domain,
                               const std::string& criteria) {
  // Used only for its check. It raises with no file or a server project, and the DAO object it
  // returns is not needed.
  state_->RequireDao("DCount");
  return state_->file->DCount(expression, domain, criteria);
}

com::Variant StandinApplication::DFirst(const std::string& expression, const std::string& domain,
                                        const std::string& criteria) {
  state_->RequireDao("DFirst");
  return state_->file->DFirst(expression, domain, criteria);
}

// --- opening and closing ---

namespace {

std::string LowerExtension(const fs::path& path) {
  std::string ext = path.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

}  // namespace

void StandinApplication::OpenCurrentDatabase(const std::string& file, bool exclusive,
                                             const std::string& password) {
  (void)password;  // the stand-in's files carry no database password
  // Only one file can be open at a time; the caller must close it first.
  if (state_->file) {
    Raise(apperr::kAlreadyOpen,
          "You already have the database '" + state_->file->path().string() + "' open.");
  }
  std::shared_ptr<DatabaseFile> db;
  try {
    db = DatabaseFile::Open(file, exclusive);
  } catch (const host::HostError& error) {
    // An unrecognized-format error passes through unchanged. Every other host error becomes
    // "cannot open", with the original text appended.
    if (error.Number() == host::errors::kUnrecognizedFormat) throw;
    Raise(apperr::kCannotOpenDatabase,
          "The database '" + file +
              "' cannot be opened: it is missing, opened exclusively by another user, or not a "
              "database file (" +
              error.what() + ")");
  }
  // A file in the 2007 format is refused by versions below 12. The file is closed before raising,
  // so it is not left open.
  if (db->format() == FileFormat::Access2007 && state_->options.version < 12) {
    db->Close();
    Raise(host::errors::kUnrecognizedFormat, "Unrecognized database format '" + file + "'.");
  }
  // The schema is ensured before any setting is read, since the settings live in it.
  store::EnsureSchema(*db);
  // A project counts as a server project only when its ProjectType setting is exactly "ADP"; a
  // missing or different value makes it a file database.
  const bool server = store::GetSetting(*db, setting::kProjectType).value_or("") == "ADP";
  state_->file = db;
  state_->projectType = server ? host::acADP : host::acMDB;
  state_->connectionString =
      server ? store::GetSetting(*db, setting::kConnection).value_or("") : "";
  // State from an earlier file is cleared: the cached connection, the selection and the last
  // compile error.
  state_->server.reset();
  state_->selectedType = host::acDefault;
  state_->selectedName.clear();
  state_->selectedComponent.clear();
  state_->lastCompileError.reset();
  // References are added only to a file that has none and can be written. A read-only file without
  // references stays without them.
  if (store::ListReferences(*db).empty() && !db->readOnly()) {
    AddBuiltInReferences(*db, state_->options.version);
  }
  state_->Changed();
}

void StandinApplication::CloseCurrentDatabase() {
  if (!state_->file) return;
  // The state is cleared before Close, so if Close throws the application already counts as
  // closed, but listeners are not told.
  auto file = std::move(state_->file);
  state_->file.reset();
  state_->projectType = host::acNull;
  state_->connectionString.clear();
  state_->server.reset();
  state_->selectedType = host::acDefault;
  state_->selectedName.clear();
  state_->selectedComponent.clear();
  file->Close();
  state_->Changed();
}

void StandinApplication::NewCurrentDatabase(const std::string& file,
                                            host::AcNewDatabaseFormat format) {
  if (state_->file) {
    Raise(apperr::kAlreadyOpen,
          "You already have the database '" + state_->file->path().string() + "' open.");
  }
  const int version = state_->options.version;
  FileFormat fileFormat;
  // The format is worked out before the existence check, so an unknown or unavailable format
  // raises even when the file already exists.
  switch (format) {
    case host::acNewDatabaseFormatAccess2007:
      if (version < 12) {
        Raise(host::errors::kWrongTypeOfArgument,
              "The file format 12 is not available in version " + VersionText() + ".");
      }
      fileFormat = FileFormat::Access2007;
      break;
    case host::acNewDatabaseFormatAccess2000:
      fileFormat = FileFormat::Access2000;
      break;
    case host::acNewDatabaseFormatAccess2002:
      fileFormat = FileFormat::Access2002_2003;
      break;
    case host::acNewDatabaseFormatUserDefault: {
      const std::string ext = LowerExtension(file);
      // Example: version 12 with "db.ACCDB" gives the 2007 format, because the extension is
      // lowercased first. Version 11 with "db.accdb" gives 2002/2003, and version 9 with any
      // extension gives 2000.
      if (version >= 12 && (ext == ".accdb" || ext == ".accde")) {
        fileFormat = FileFormat::Access2007;
      } else {
        fileFormat = version == 9 ? FileFormat::Access2000 : FileFormat::Access2002_2003;
      }
      break;
    }
    default:
      Raise(host::errors::kWrongTypeOfArgument,
            "The file format " + std::to_string(static_cast<int>(format)) + " is not known.");
  }
  // Existing files are never overwritten.
  if (fs::exists(file))
    Raise(apperr::kDatabaseExists, "The database '" + file + "' already exists.");
  auto db = DatabaseFile::Create(file, fileFormat);
  store::EnsureSchema(*db);
  {
    // The settings and references are written in one transaction, so an exception before Commit
    // leaves none of them.
    DatabaseFile::Transaction transaction(*db);
    store::SetSetting(*db, setting::kVbaName, fs::path(file).stem().string());
    // A new project starts as compiled.
    store::SetSetting(*db, setting::kCompiled, "1");
    AddBuiltInReferences(*db, version);
    transaction.Commit();
  }
  // The new file is closed and then reopened through OpenCurrentDatabase, so the state is set up
  // the same way as for any file that is opened.
  db->Close();
  OpenCurrentDatabase(file, false);
}

void StandinApplication::NewAccessProject(const std::string& file, const std::string& connection) {
  if (state_->file) {
    Raise(apperr::kAlreadyOpen,
          "You already have the database '" + state_->file->path().string() + "' open.");
  }
  if (fs::exists(file))
    Raise(apperr::kDatabaseExists, "The project '" + file + "' already exists.");
  // Server projects use the 2007 format from version 12 on, and the 2002/2003 format below that.
  auto db = DatabaseFile::Create(
      file, state_->options.version >= 12 ? FileFormat::Access2007 : FileFormat::Access2002_2003);
  store::EnsureSchema(*db);
  {
    DatabaseFile::Transaction transaction(*db);
    // OpenCurrentDatabase later reads this "ADP" setting to make the project a server project.
    store::SetSetting(*db, setting::kProjectType, "ADP");
    store::SetSetting(*db, setting::kConnection, connection);
    store::SetSetting(*db, setting::kVbaName, fs::path(file).stem().string());
    store::SetSetting(*db, setting::kCompiled, "1");
    AddBuiltInReferences(*db, state_->options.version);
    transaction.Commit();
  }
  db->Close();
  OpenCurrentDatabase(file, false);
  // A server that cannot be reached leaves the project open but not connected, and says so.
  if (!connection.empty() && state_->options.servers) ServerConnection();
}

// --- selection ---

int StandinApplication::CurrentObjectType() {
  // With no file open the type is acDefault, whatever selection is left over.
  if (!state_->file || state_->selectedType == host::acDefault) return host::acDefault;
  return state_->selectedType;
}

std::string StandinApplication::CurrentObjectName() {
  return CurrentObjectType() == host::acDefault ? std::string() : state_->selectedName;
}

void StandinApplication::SelectVBComponent(const std::string& name) {
  // The name is stored as given, without checking that such a component exists.
  state_->selectedComponent = name;
  state_->Changed();
}

std::string StandinApplication::SelectedComponentName() const {
  return state_->selectedComponent;
}

// --- options ---

com::Variant StandinApplication::GetOption(const std::string& name) {
  // Unknown option names raise "invalid name" before the open file or the session options are
  // consulted.
  const HostOption* option = FindHostOption(name);
  if (!option) Raise(apperr::kInvalidName, "'" + name + "' is an invalid name.");
  if (state_->file) {
    // The lookup order is: a value stored in the open file, then a session value, then the
    // option's default. Stored values are kept as text plus a type number and are converted back
    // to that type here.
    if (auto stored = store::GetOption(*state_->file, std::string(option->name))) {
      return com::Variant(stored->text).changeType(static_cast<com::VarType>(stored->varType));
    }
  }
  for (const auto& [key, value] : state_->sessionOptions) {
    // Keys are compared without case; SetOption always stores the option's canonical name.
    if (EqualsNoCase(key, std::string(option->name))) return value;
  }
  return option->defaultValue;
}

void StandinApplication::SetOption(const std::string& name, const com::Variant& value) {
  const HostOption* option = FindHostOption(name);
  if (!option) Raise(apperr::kInvalidName, "'" + name + "' is an invalid name.");
  com::Variant converted;
  try {
    // The value is converted to the type of the option's default. Any conversion failure becomes a
    // type mismatch error.
    converted = value.changeType(option->defaultValue.type());
  } catch (const std::exception& error) {
    Raise(host::errors::kTypeMismatch, "Type mismatch: the option '" + name +
                                           "' cannot take the value given (" + error.what() + ").");
  }
  // With a writable file open, the value goes into the file only. A read-only file, or no file,
  // keeps it in the session list instead.
  if (state_->file && !state_->file->readOnly()) {
    store::SetOption(*state_->file, std::string(option->name),
                     {converted.toString(), static_cast<int>(converted.type())});
    return;
  }
  // An existing session entry is replaced rather than added again, so each option appears at most
  // once.
  for (auto& [key, stored] : state_->sessionOptions) {
    if (EqualsNoCase(key, std::string(option->name))) {
      stored = converted;
      return;
    }
  }
  state_->sessionOptions.emplace_back(std::string(option->name), converted);
}

// --- SysCmd, compile, run ---

void MakeCompiledFile(StandinApplication& app, const fs::path& source, const fs::path& target);

com::Variant StandinApplication::SysCmd(int action, const com::Variant& argument1,
                                        const com::Variant& argument2) {
  switch (action) {
    case 1:  // acSysCmdInitMeter
    case 2:  // acSysCmdUpdateMeter
    case 3:  // acSysCmdRemoveMeter
    case 4:  // acSysCmdSetStatus
    case 5:  // acSysCmdClearStatus
      // Meter and status actions are accepted but do nothing, and return an Empty variant.
      return {};
    case 6:
      return com::Variant(false);  // acSysCmdRuntime
    case host::acSysCmdAccessVer:
      return com::Variant(VersionText());
    case 8:  // acSysCmdIniFile
      return com::Variant(std::string());
    case 9: {  // acSysCmdAccessDir
      std::error_code ec;
      // The directory of the running executable. If the link cannot be read, the error code is set
      // and the result is an empty string.
      return com::Variant(fs::read_symlink("/proc/self/exe", ec).parent_path().string());
    }
    case host::acSysCmdMakeCompiledFile: {
      // Both paths must be given; an empty argument raises before any file is touched.
      if (argument1.isEmpty() || argument2.isEmpty()) {
        Raise(apperr::kInvalidArgument,
              "SysCmd 603 needs the source database and the file to create.");
      }
      MakeCompiledFile(*this, argument1.toString(), argument2.toString());
      return com::Variant(true);
    }
    default:
      Raise(apperr::kInvalidArgument, "Invalid procedure call or argument: SysCmd action " +
                                          std::to_string(action) + " is not offered by this host.");
  }
}

namespace {

// The first compile error of the project's code, if any.
std::optional<std::string> CompileProject(DatabaseFile& file) {
  // Stops at the first component, in ListComponents' name order, whose code has a compile error.
  // The message starts with the component's name.
  for (const ComponentCode& component : ListComponents(file)) {
    const VbaCodeInfo info = AnalyzeVbaCode(component.code);
    if (info.compileError) return "'" + component.name + "', " + *info.compileError;
  }
  return std::nullopt;
}

}  // namespace

void MakeCompiledFile(StandinApplication& app, const fs::path& source, const fs::path& target) {
  const std::string what = "'" + target.string() + "' from '" + source.string() + "'";
  // The source must exist and the target must not; both are checked before any file is opened.
  if (!fs::exists(source)) {
    Raise(apperr::kCannotCreateCompiled,
          "The compiled file " + what + " cannot be made: the source does not exist.");
  }
  if (fs::exists(target)) {
    Raise(apperr::kCannotCreateCompiled,
          "The compiled file " + what + " cannot be made: the target exists already.");
  }
  std::shared_ptr<DatabaseFile> db;
  const auto current = app.CurrentFile();
  // When the source is the open file, that open file is used and flushed first, so pending writes
  // are part of the copy.
  if (current && fs::equivalent(current->path(), source)) {
    db = current;
    db->Flush();
  } else {
    db = DatabaseFile::Open(source, false, true);
  }
  // A project that does not compile produces no file at all.
  if (auto error = CompileProject(*db)) {
    Raise(apperr::kCannotCreateCompiled, "The compiled file " + what +
                                             " cannot be made: the project does not compile (" +
                                             *error + ").");
  }
  {
    sqlite3_stmt* stmt = nullptr;
    // VACUUM INTO writes a full copy of the database to the path bound below.
    if (sqlite3_prepare_v2(db->Handle(), "VACUUM INTO ?", -1, &stmt, nullptr) != SQLITE_OK) {
      Raise(apperr::kCannotCreateCompiled,
            "The compiled file " + what + " cannot be made: " + sqlite3_errmsg(db->Handle()));
    }
    const std::string path = target.string();
    sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(stmt);
    // The error message is read before the statement is finalized, since finalizing can change
    // what sqlite3_errmsg returns.
    std::string message = rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(db->Handle());
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
      Raise(apperr::kCannotCreateCompiled,
            "The compiled file " + what + " cannot be made: " + message);
    }
  }
  // Only a file opened here is closed; the application's current file stays open.
  if (db != current) db->Close();
  try {
    // The copy is opened exclusively and changed in one transaction. Module code is removed and
    // code behind forms and reports is replaced with an empty list, so the compiled file keeps the
    // objects but not their code.
    auto compiled = DatabaseFile::Open(target, true);
    store::EnsureSchema(*compiled);
    DatabaseFile::Transaction transaction(*compiled);
    for (const auto& [name, text] : store::ListTexts(*compiled, DesignKind::Module)) {
      store::SaveText(*compiled, DesignKind::Module, name, WithoutModuleCode(text));
    }
    for (DesignKind kind : {DesignKind::Form, DesignKind::Report}) {
      for (const auto& [name, text] : store::ListTexts(*compiled, kind)) {
        if (HasCode(kind, text)) store::SaveText(*compiled, kind, name, WithCodeBehind(text, {}));
      }
    }
    store::SetSetting(*compiled, setting::kCompiled, "1");
    // CompiledFile marks the copy; RunCommand then leaves its Compiled setting alone.
    store::SetSetting(*compiled, setting::kCompiledFile, "1");
    transaction.Commit();
    compiled->Close();
  } catch (...) {
    // Any failure while adjusting the copy deletes the target and rethrows, so a half-made
    // compiled file is not left behind.
    std::error_code ec;
    fs::remove(target, ec);
    throw;
  }
}

bool StandinApplication::IsCompiled() {
  if (!state_->file) return false;
  // With no setting stored, the project counts as compiled.
  return store::GetSetting(*state_->file, setting::kCompiled).value_or("1") == "1";
}

std::optional<std::string> StandinApplication::LastCompileError() const {
  return state_->lastCompileError;
}

void StandinApplication::RunCommand(int command) {
  switch (command) {
    case host::acCmdAppMaximize:
      state_->maximized = true;
      state_->Changed();
      return;
    case host::acCmdCompileAllModules:
    case host::acCmdCompileAndSaveAllModules: {
      DatabaseFile& db =
          state_->RequireFile(command == host::acCmdCompileAllModules ? "CompileAllModules"
                                                                      : "CompileAndSaveAllModules");
      // The result is kept even when it is an error, so LastCompileError reports it after the
      // raise below.
      state_->lastCompileError = CompileProject(db);
      const bool compiledFile = store::GetSetting(db, setting::kCompiledFile).value_or("") == "1";
      // In a compiled file the Compiled setting is never changed; elsewhere it is set to "0" or
      // "1" from the result.
      if (!compiledFile) {
        store::SetSetting(db, setting::kCompiled, state_->lastCompileError ? "0" : "1");
      }
      if (state_->lastCompileError) {
        Raise(apperr::kCommandNotAvailable, "The project cannot be compiled: compile error in " +
                                                *state_->lastCompileError + ".");
      }
      return;
    }
    case host::acCmdSaveAllModules:
      // Modules are written to the file when they change; nothing is left to save.
      state_->RequireFile("SaveAllModules").Flush();
      return;
    default:
      Raise(apperr::kCommandNotAvailable,
            "The command or action '" + std::to_string(command) + "' isn't available now.");
  }
}

com::Variant StandinApplication::Run(const std::string& procedure,
                                     const std::vector<com::Variant>& arguments) {
  (void)arguments;
  DatabaseFile& db = state_->RequireFile("Run");
  std::string moduleName;
  std::string name = procedure;
  // The name is split at the last dot: "Module1.Main" looks in Module1 for Main, and "A.B.C" looks
  // in module "A.B" for C. Without a dot, every standard module is searched.
  if (auto dot = procedure.rfind('.'); dot != std::string::npos) {
    moduleName = procedure.substr(0, dot);
    name = procedure.substr(dot + 1);
  }
  for (const ComponentCode& component : ListComponents(db)) {
    // Only standard modules are searched, so class modules and form or report code are never run.
    if (component.type != host::vbe::vbext_ct_StdModule) continue;
    if (!moduleName.empty() && !EqualsNoCase(component.name, moduleName)) continue;
    const VbaCodeInfo info = AnalyzeVbaCode(component.code);
    for (const VbaProcedure& p : info.procedures) {
      // Only public procedures that are not properties match. The first match in sorted component
      // order is used.
      if (!p.isPublic || p.kind == "Property" || !EqualsNoCase(p.name, name)) continue;
      // The call is recorded as "Module.Procedure" using the stored spellings, not the caller's;
      // RunCalls returns these records. A read-only file records nothing.
      if (!db.readOnly()) store::AppendRun(db, component.name + "." + p.name);
      // A procedure whose code raises an error fails the call with that error.
      const auto raise = p.body.find("Err.Raise");
      if (raise != std::string::npos) {
        int number = 0;
        try {
          // The text after "Err.Raise" (9 characters) is parsed as the number, leading spaces
          // skipped. "Err.Raise 513, , \"Bad\"" gives 513, while "Err.Raise vbObjectError + 1"
          // fails to parse and gives 0.
          number = std::stoi(p.body.substr(raise + 9));
        } catch (const std::exception&) {
          number = 0;
        }
        std::string message = "Application-defined or object-defined error";
        const auto quote = p.body.find('"', raise);
        const auto lineEnd = p.body.find('\n', raise);
        // The message is taken from the first quoted string on the same line as Err.Raise, and
        // only when both quotes are found there; otherwise the generic message stays.
        if (quote != std::string::npos && quote < lineEnd) {
          const auto close = p.body.find('"', quote + 1);
          if (close != std::string::npos && close < lineEnd) {
            message = p.body.substr(quote + 1, close - quote - 1);
          }
        }
        // When the parsed number is 0, 1004 is raised in its place.
        Raise(number == 0 ? 1004 : number, message);
      }
      // The arguments are ignored; a procedure without Err.Raise just returns an Empty variant.
      return {};
    }
  }
  Raise(apperr::kProcedureNotFound, "The host cannot find the procedure '" + procedure + "'.");
}

std::vector<std::string> StandinApplication::RunCalls() {
  if (!state_->file) return {};
  return store::ListRuns(*state_->file);
}

// --- window, process, quitting ---

void StandinApplication::Echo(bool on, const std::string& statusBarText) {
  state_->echo = on;
  // The text is stored even when empty; an empty text means the host's own status text.
  state_->statusText = statusBarText;
  state_->Changed();
}

std::string StandinApplication::StatusText() const {
  return state_->statusText;
}

void StandinApplication::RefreshDatabaseWindow() {
  state_->Changed();
}

void StandinApplication::Quit(host::AcQuitOption option) {
  (void)option;  // everything is saved as it changes
  // The flag is set before closing, so it holds even if CloseCurrentDatabase throws. The quit
  // handler runs only after the file has been closed.
  state_->quitRequested = true;
  CloseCurrentDatabase();
  if (state_->quitHandler) state_->quitHandler();
}

void StandinApplication::SetExitStatus(int status) {
  state_->exitStatus = status;
}

int StandinApplication::ExitStatus() const {
  return state_->exitStatus;
}

bool StandinApplication::QuitRequested() const {
  return state_->quitRequested;
}
bool StandinApplication::EchoOn() const {
  return state_->echo;
}
bool StandinApplication::Maximized() const {
  return state_->maximized;
}

std::intptr_t StandinApplication::hWndAccessApp() {
  // Returns 0 until SetMainWindow supplies a handle function.
  return state_->windowHandle ? state_->windowHandle() : 0;
}

std::optional<host::Rect> StandinApplication::MainWindowRect() {
  // Returns nothing until SetMainWindow supplies a rectangle function.
  return state_->windowRect ? state_->windowRect() : std::nullopt;
}

std::vector<std::string> StandinApplication::CommandLineArguments() {
  return state_->options.commandLine;
}

std::int64_t StandinApplication::ProcessId() {
  return static_cast<std::int64_t>(::getpid());
}

void StandinApplication::SetMainWindow(std::function<std::intptr_t()> handle,
                                       std::function<std::optional<host::Rect>()> rect) {
  state_->windowHandle = std::move(handle);
  state_->windowRect = std::move(rect);
}

void StandinApplication::SetCommandBars(std::shared_ptr<host::office::CommandBars> bars) {
  state_->commandBars = std::move(bars);
}

void StandinApplication::SetQuitHandler(std::function<void()> handler) {
  state_->quitHandler = std::move(handler);
}

void StandinApplication::AddChangeListener(std::function<void()> listener) {
  state_->listeners.push_back(std::move(listener));
}

// --- the object model ---

std::shared_ptr<host::DoCmd> StandinApplication::DoCmd() {
  return MakeDoCmd(shared_from_this());
}

std::shared_ptr<host::CurrentProject> StandinApplication::CurrentProject() {
  return MakeCurrentProject(shared_from_this());
}

std::shared_ptr<host::CurrentData> StandinApplication::CurrentData() {
  return MakeCurrentData(shared_from_this());
}

std::shared_ptr<host::dao::Database> StandinApplication::CurrentDb() {
  // Server projects have no DAO database, so this returns null for them, just as it does when no
  // file is open.
  if (!state_->file || state_->projectType != host::acMDB) return nullptr;
  return state_->file->Dao();
}

std::shared_ptr<host::vbe::VBE> StandinApplication::VBE() {
  return MakeVbe(shared_from_this());
}

std::shared_ptr<host::office::CommandBars> StandinApplication::CommandBars() {
  return state_->commandBars;
}

void StandinApplication::SetVbeCommandBars(std::shared_ptr<host::office::CommandBars> bars) {
  state_->vbeCommandBars = std::move(bars);
}

std::shared_ptr<host::office::CommandBars> StandinApplication::VbeCommandBars() const {
  return state_->vbeCommandBars;
}

void StandinApplication::SetCOMAddIns(std::shared_ptr<host::office::COMAddIns> addIns) {
  state_->comAddIns = std::move(addIns);
}

std::shared_ptr<host::office::COMAddIns> StandinApplication::COMAddIns() {
  return state_->comAddIns;
}

std::shared_ptr<host::TestSuite> StandinApplication::CreateTestSuite() {
  if (!state_->file) return nullptr;
  // A test suite is offered only when the open project references the test framework library,
  // matched by GUID without regard to case.
  for (const auto& reference : store::ListReferences(*state_->file)) {
    if (EqualsNoCase(reference.guid, kTestFrameworkGuid)) return MakeTestSuite(shared_from_this());
  }
  return nullptr;
}

std::optional<std::string> StandinApplication::DesignObjectText(DesignKind kind,
                                                                const std::string& name) {
  // With no file open there is no design text to return, so the result is empty.
  if (!state_->file) return std::nullopt;
  return store::LoadText(*state_->file, kind, name);
}

}  // namespace standin
