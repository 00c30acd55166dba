#include "engine/uObjectIO.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "engine/uCommandBarFormat.h"
#include "engine/uRelationFormat.h"
#include "engine/uSpecFormat.h"
#include "engine/uTableFormat.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/text/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextFile.h"
#include "platform/util/Util.h"

namespace fs = std::filesystem;

namespace tavro {
namespace {

// A failure whose log line has been written already; callers only turn it into false.
class TLoggedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void Log(std::string_view text) {
  LogOrTrace(text);
}

host::Application& Host() {
  auto& app = Globals().Application;
  if (!app) throw std::runtime_error("No host application is connected.");
  return *app;
}

const TSettingsManager& Settings() {
  const auto& settings = Globals().SettingsManager;
  if (!settings) throw std::runtime_error("No settings manager exists.");
  return *settings;
}

std::shared_ptr<host::dao::Database> RequireDb() {
  auto db = Host().CurrentDb();
  if (!db) throw std::runtime_error("No file database is open.");
  return db;
}

// The document of an object in the container of its kind; nullptr when the kind has no
// container or the document does not exist. Host errors propagate.
std::shared_ptr<host::dao::Document> FindDocument(int kind, const std::string& name) {
  const std::string_view container = ContainerName(kind);
  if (container.empty()) return nullptr;
  auto db = RequireDb();
  return db->Containers()->Item(std::string(container))->Documents()->Find(name);
}

}  // namespace

std::string_view ContainerName(int kind) {
  switch (kind) {
    case okTable:
    case okQuery:
      return "Tables";
    case okForm:
      return "Forms";
    case okReport:
      return "Reports";
    case okMacro:
      return "Scripts";
    case okModule:
      return "Modules";
    case okPage:
      return "DataAccessPages";
    case okRelation:
      return "Relationships";
    default:
      return {};
  }
}

std::shared_ptr<host::AllObjects> AllObjectsOf(int kind) {
  host::Application& app = Host();
  switch (kind) {
    case okTable:
      return app.CurrentData()->AllTables();
    case okQuery:
      return app.CurrentData()->AllQueries();
    case okView:
      return app.CurrentData()->AllViews();
    case okDiagram:
      return app.CurrentData()->AllDatabaseDiagrams();
    case okProc:
      return app.CurrentData()->AllStoredProcedures();
    case okFunction:
      return app.CurrentData()->AllFunctions();
    case okForm:
      return app.CurrentProject()->AllForms();
    case okReport:
      return app.CurrentProject()->AllReports();
    case okMacro:
      return app.CurrentProject()->AllMacros();
    case okModule:
      return app.CurrentProject()->AllModules();
    case okPage:
      return app.CurrentProject()->AllDataAccessPages();
    default:
      return nullptr;
  }
}

namespace {

bool IsCodeKind(int kind) {
  return kind == okForm || kind == okReport || kind == okModule;
}
bool IsDesignKind(int kind) {
  return (kind >= okQuery && kind <= okPage) || kind == okDataMacro;
}
bool IsServerKind(int kind) {
  return kind == okView || kind == okProc || kind == okFunction;
}

// Whether the database's VBA project is locked for viewing.
bool VbaProjectLocked() {
  auto vbe = Host().VBE();
  if (!vbe) return false;
  auto project = vbe->ActiveVBProject();
  return project && project->Protection() != host::vbe::vbext_pp_none;
}

std::string QuoteSqlText(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size());
  for (char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted;
}

// A server object name with its schema in brackets, each part quoted: "dbo.vw" -> "[dbo].[vw]".
std::string QuoteServerName(std::string_view name) {
  std::string quoted;
  for (const std::string& part : platform::Split(name, ".")) {
    if (!quoted.empty()) quoted += '.';
    quoted += '[';
    for (char c : part) {
      quoted += c;
      if (c == ']') quoted += ']';
    }
    quoted += ']';
  }
  return quoted;
}

// The name after its last "." (a schema prefix dropped).
std::string WithoutSchema(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos ? name : name.substr(dot + 1));
}

std::shared_ptr<host::ado::Connection> ServerConnection() {
  auto project = Host().CurrentProject();
  auto connection = project ? project->Connection() : nullptr;
  if (!connection) throw std::runtime_error("The project has no server connection.");
  return connection;
}

// True when every character of the text has a byte in the ANSI code page.
bool FitsAnsi(std::string_view text) {
  try {
    (void)platform::Utf8ToAnsi(text);
    return true;
  } catch (const platform::EncodingError&) {
    return false;
  }
}

// Writes text in the ANSI code page when it fits, else in `fallback` (a Unicode encoding with
// a byte-order mark that readers detect), so that no character is lost.
void WriteTextKeepingCharacters(const fs::path& file, std::string_view text,
                                platform::TextEncoding fallback) {
  platform::TextWriteOptions options;
  options.encoding = FitsAnsi(text) ? platform::TextEncoding::Ansi : fallback;
  options.lineEnds = platform::LineEnds::CrLf;
  options.atomic = true;
  platform::WriteTextFile(file, text, options);
}

std::string ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read the file '" + file.string() + "'.");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A text file written in the ANSI code page, or in a Unicode encoding marked by its
// byte-order mark.
std::string ReadAnsiOrMarkedText(const fs::path& file) {
  const std::string bytes = ReadBytes(file);
  const platform::TextEncoding encoding = platform::DetectEncoding(bytes);
  if (encoding == platform::TextEncoding::Utf8) {
    return platform::DecodeText(bytes, platform::TextEncoding::Ansi);
  }
  return platform::DecodeText(bytes, encoding);
}

// The file-name part of a path replaced by its escaped form; the folder part unchanged.
fs::path WithEscapedFileName(const fs::path& path) {
  return path.parent_path() / EscapeFileName(path.filename().string());
}

// Sets the file's last-write time to the object's last change; false when the object has no
// date. Throws when the date cannot be converted or set.
bool SetFileDateFromObject(int kind, const std::string& name, const fs::path& file) {
  const com::DateTime date = GetObjectDate(kind, name, 1);
  if (date.days == 0.0) return false;
  fs::last_write_time(file, LocalDateToFileTime(date));
  return true;
}

void WriteDescriptionFile(const fs::path& objectFile, const std::string& description) {
  WriteTextKeepingCharacters(DescriptionFile(objectFile), description + "\r\n",
                             platform::TextEncoding::Utf8Bom);
}

// Renames an existing object to the first free name of name1, name2, ...; the new name, or
// nothing when there was nothing to rename.
std::optional<std::string> RenameToFreeName(int kind, const std::string& name) {
  if (!IsJetProject()) return std::nullopt;
  if (kind < okTable || kind > okPage) return std::nullopt;
  auto documents = RequireDb()->Containers()->Item(std::string(ContainerName(kind)))->Documents();
  std::string candidate;
  for (int n = 1;; ++n) {
    candidate = platform::Format("%s%d", name, n);
    if (!documents->Contains(candidate)) break;
  }
  try {
    Host().DoCmd()->Rename(candidate, static_cast<host::AcObjectType>(kind), name);
  } catch (const host::HostError&) {
    return std::nullopt;  // no object of that name
  }
  return candidate;
}

// Loads a design object (kinds 1-6, 15) from its file: the rename before the load when the
// object must not be overwritten, the repair check of queries on old hosts, the description.
// On failure a renamed object gets its name back and the error propagates.
void LoadDesignObject(int kind, const std::string& name, const fs::path& path,
                      const std::string& objectName) {
  std::optional<std::string> renamed;
  if (!Settings().Overwrite) renamed = RenameToFreeName(kind, name);
  try {
    if (kind == okQuery && Globals().AccessVersion <= 11) QueryHasBinaryElements(path);
    Host().LoadFromText(static_cast<host::AcObjectType>(HostObjectType(kind)), objectName,
                        path.string());
  } catch (...) {
    if (renamed) {
      try {
        Host().DoCmd()->Rename(name, static_cast<host::AcObjectType>(kind), *renamed);
      } catch (const std::exception& error) {
        Log(platform::Format("[ERR] The object '%s' keeps the name '%s': %s", name, *renamed,
                             std::string(error.what())));
      }
    }
    throw;
  }
  const fs::path description = DescriptionFile(path);
  if (platform::PathExists(description)) SetObjectDescription(kind, objectName, description);
}

// The object name a file stands for, checked to lead back to the same file name in the naming
// style in force. Throws (logged) when the file name cannot be decoded.
std::string DecodeObjectName(int kind, const fs::path& path) {
  const std::string fileName = path.filename().string();
  const std::string objectName = ObjectNameFromFile(fileName);
  const fs::path again(ObjectFileName(KindLetter(kind), objectName));
  if (objectName.empty() || !platform::IsValidUtf8(fileName) ||
      !platform::EqualsNoCase(again.filename().string(), fileName)) {
    const std::string message = platform::Format(
        "[ERR] The file name of '%s' cannot be decoded to the name of an object of this kind.",
        path.string());
    Log(message);
    throw TLoggedError(message);
  }
  return objectName;
}

// What a kind without a file format in this build is called; empty for every other kind.
std::string_view KindWithoutFormat(int kind) {
  switch (kind) {
    case okDiagram:
      return "database diagram";
    case okProperties:
      return "database properties";
    default:
      return {};
  }
}

// Logs that `name` of a kind without a file format here cannot be exported or imported
// (`direction`); always false. Database diagrams are not supported at all; the other kinds
// belong to formats this build does not include.
bool KindNotAvailable(int kind, const std::string& name, std::string_view direction) {
  const std::string_view kindName = KindWithoutFormat(kind);
  if (kindName.empty()) {
    Log(platform::Format("[ERR] '%s' cannot be %s: there is no object kind %d.", name,
                         std::string(direction), kind));
    return false;
  }
  const std::string reason = kind == okDiagram ? "database diagrams are not supported"
                             : kind == okProperties
                                 ? "the database properties are written and read entry by entry"
                                 : "this object kind is not available in this build";
  Log(platform::Format("[ERR] The %s '%s' (kind %d) cannot be %s: %s.", std::string(kindName), name,
                       kind, std::string(direction), reason));
  return false;
}

bool ExportDesignObject(int kind, const std::string& name, const fs::path& target) {
  try {
    // The host writes beside the target; the target is replaced only by a complete file, and
    // never when it is read-only.
    platform::CheckWritableTarget(target);
    fs::path partial = target;
    partial += ".tmp~";
    Host().SaveAsText(static_cast<host::AcObjectType>(HostObjectType(kind)), name,
                      partial.string());
    try {
      if (Globals().AccessVersion == 14 && (kind == okForm || kind == okReport)) {
        StripNoSaveCTILines(partial);
      }
      platform::ReplaceFileAtomically(partial, target);
    } catch (...) {
      std::error_code ignored;
      fs::remove(partial, ignored);
      throw;
    }
    // A description file that outlived the object's description would bring it back on the
    // next import: it goes with the description.
    const std::string description = GetObjectDescription(kind, name);
    if (!description.empty()) {
      WriteDescriptionFile(target, description);
    } else if (std::error_code error; !fs::remove(DescriptionFile(target), error) && error) {
      // The object file is written; only the stale description stays behind.
      Log(platform::Format("[WRN] The old description file '%s' of '%s' could not be removed: %s",
                           DescriptionFile(target).string(), name, error.message()));
    }
    return true;
  } catch (const std::exception& error) {
    Log(GetTextFmt(663, name, std::string(error.what())));
    return false;
  }
}

std::string TrimBlanks(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// The rows of the catalogue query for a server object's text, in order.
std::vector<std::string> ServerObjectText(std::string_view bareName, std::string_view typeFilter) {
  const std::string sql = platform::Format(
      "SELECT c.colid as ROWNUM, c.text FROM sys.objects o INNER JOIN syscomments c ON "
      "o.object_id = c.id WHERE (o.name = '%s') AND (o.type IN (%s)) ORDER BY c.colid",
      QuoteSqlText(bareName), std::string(typeFilter));
  auto rows = ServerConnection()->OpenRecordset(sql);
  std::vector<std::string> lines;
  while (!rows->Eof()) {
    lines.push_back(rows->Value("text").toStringOr(""));
    rows->MoveNext();
  }
  rows->Close();
  return lines;
}

}  // namespace

// --- the entry points ---

bool ExportObject(int kind, const std::string& name, int specId) {
  fs::path target;
  bool locked = false;
  bool ok = false;
  try {
    const std::string external = ExternalFileOf(kind, name);
    target = external.empty() ? StandardObjectFile(kind, name) : fs::path(external);
    // A kind without a file format gets no folder.
    if (KindWithoutFormat(kind).empty()) fs::create_directories(target.parent_path());
    target = WithEscapedFileName(target);

    if (kind == okTable) {
      ok = ExportTable(name, target);
    } else if (IsServerKind(kind)) {
      ok = ExportServerObject(name, target, ServerTypeFilter(kind));
    } else if (kind == okRelation) {
      ok = ExportRelation(name, target);
    } else if (kind == okSpec) {
      ok = ExportSpecification(specId, target);
    } else if (kind == okBar) {
      ok = ExportCommandBar(name, target);
    } else if (kind == okProperties) {
      ok = KindNotAvailable(kind, name, "exported");
    } else if (IsDesignKind(kind)) {
      locked = IsCodeKind(kind) && VbaProjectLocked();
      if (locked) {
        Log(GetTextFmt(458, name));
        return false;
      }
      ok = ExportDesignObject(kind, name, target);
    } else {
      ok = KindNotAvailable(kind, name, "exported");
    }

    if (ok && Settings().UseObjectDate && fs::exists(target)) {
      SetFileDateFromObject(kind, name, target);
    }
  } catch (const std::exception& error) {
    Log(GetTextFmt(663, name, std::string(error.what())));
    ok = false;
  }
  if (!locked && !target.empty()) Log(GetTextFmt(664, target.string()));
  return ok;
}

bool ImportObject(int kind, const std::string& name, const std::string& externalFile) {
  try {
    const fs::path path = externalFile.empty() ? WithEscapedFileName(StandardObjectFile(kind, name))
                                               : WithEscapedFileName(fs::path(externalFile));
    // A missing file is no error of its own: the caller counts the false result.
    if (!fs::exists(path)) return false;

    bool ok = false;
    if (kind == okTable) {
      ok = ImportTable(path);
    } else if (IsServerKind(kind)) {
      ok = ImportServerObject(path, kind);
    } else if (kind == okRelation) {
      ok = ReadRelation(path);
    } else if (kind == okSpec) {
      ok = ReadSpecification(path);
    } else if (kind == okBar) {
      ok = ReadCommandBar(path);
    } else if (IsDesignKind(kind)) {
      const std::string objectName = DecodeObjectName(kind, path);
      if (externalFile.empty() && objectName != platform::BeforeSemicolon(name)) {
        const std::string message =
            platform::Format("[ERR] The file name of '%s' stands for '%s', not for '%s'.",
                             path.string(), objectName, name);
        Log(message);
        return false;
      }
      try {
        LoadDesignObject(kind, name, path, objectName);
      } catch (const TLoggedError&) {
        return false;
      } catch (const std::exception& error) {
        Log(platform::Format("[ERR] Error loading object '%s' from '%s': %s", name, path.string(),
                             std::string(error.what())));
        return false;
      }
      Log(GetTextFmt(665, path.string()));
      ok = true;
    } else {
      return KindNotAvailable(kind, name, "imported");
    }
    if (!ok) return false;

    if (!externalFile.empty() &&
        !SetProjectProperty(ExternalPropertyName(kind, name), externalFile)) {
      Log(platform::Format("[WRN] The external file of '%s' could not be remembered: %s", name,
                           externalFile));
    }
    if (Settings().UseObjectDate) {
      try {
        SetFileDateFromObject(kind, name, path);
      } catch (const std::exception&) {
        // The file keeps its own date; the object is imported all the same.
      }
    }
    return true;
  } catch (const TLoggedError&) {
    return false;
  } catch (const std::exception& error) {
    Log(platform::Format("[ERR] Error importing '%s': %s", name, std::string(error.what())));
    return false;
  }
}

bool DeleteObject(int kind, const std::string& name) {
  try {
    switch (kind) {
      case okRelation:
        RequireDb()->Relations()->Delete(name);
        break;
      case okSpec:
        DeleteSpecification(name);
        break;
      case okBar: {
        auto bar = CommandBarByName(name);
        if (!bar) throw std::runtime_error("there is no command bar of this name");
        bar->Delete();
        break;
      }
      case okProperties:
        throw std::runtime_error(
            "the database properties are applied entry by entry, not deleted as one object");
      default: {
        const int type = HostObjectType(kind);
        if (type < 0) throw std::runtime_error("no object kind " + std::to_string(kind));
        Host().DoCmd()->DeleteObject(static_cast<host::AcObjectType>(type), name);
      }
    }
    Log(GetTextFmt(661, name));
    return true;
  } catch (const std::exception& error) {
    Log(GetTextFmt(662, name, std::string(error.what())));
    return false;
  }
}

// --- descriptions, dates, existence, renames ---

std::string GetObjectDescription(int kind, const std::string& name) {
  try {
    if (!IsJetProject()) return {};
    auto document = FindDocument(kind, name);
    if (!document) return {};
    auto property = document->Properties()->Find("Description");
    return property ? property->Value().toStringOr("") : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

bool SetObjectDescription(int kind, const std::string& name, const fs::path& descriptionFile) {
  try {
    if (kind < okQuery || kind > okPage) return false;
    std::string text = ReadAnsiOrMarkedText(descriptionFile);
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0) {
      text.resize(text.size() - 2);
    }
    if (IsJetProject()) {
      auto document = FindDocument(kind, name);
      return document && SetObjectProperty(*document, "Description", text, host::dao::dbText);
    }
    auto list = AllObjectsOf(kind);
    auto item = list ? list->Find(name) : nullptr;
    if (!item) return false;
    auto properties = item->Properties();
    if (auto property = properties->Find("Description")) {
      property->SetValue(text);
    } else {
      properties->Add("Description", text);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

fs::path DescriptionFile(const fs::path& objectFile) {
  return fs::path(ChangeFileExt(objectFile.string(), ".description"));
}

com::DateTime GetObjectDate(int kind, const std::string& name, int which) {
  try {
    if (kind >= okTable && kind <= okFunction) {
      auto item = AllObjectsOf(kind)->Find(IsServerKind(kind) ? WithoutSchema(name) : name);
      if (item) return which == 0 ? item->DateCreated() : item->DateModified();
    } else if (kind == okRelation) {
      auto document = FindDocument(kind, name);
      if (document) return which == 0 ? document->DateCreated() : document->LastUpdated();
    }
  } catch (const std::exception&) {
    // Try the container below.
  }
  try {
    if (((kind >= okTable && kind <= okPage) || kind == okRelation) && IsJetProject()) {
      auto document = FindDocument(kind, name);
      if (document) return which == 0 ? document->DateCreated() : document->LastUpdated();
    }
  } catch (const std::exception&) {
    // No date.
  }
  return com::DateTime{};
}

bool ObjectExists(int kind, const std::string& name) {
  try {
    if (kind >= okTable && kind <= okFunction) {
      auto item = AllObjectsOf(kind)->Find(name);
      return item && item->Name() == name;
    }
    if (kind == okRelation) {
      auto document = FindDocument(kind, name);
      return document && document->Name() == name;
    }
    if (kind == okBar) {
      auto bar = CommandBarByName(name);
      return bar && bar->Name() == name;
    }
    if (kind == okSpec) {
      return CountRecords("MSysIMEXSpecs", "SpecName='" + QuoteSpecText(name) + "'") > 0;
    }
  } catch (const std::exception&) {
    // Not reachable: not there.
  }
  return false;
}

bool RenameExistingObject(int kind, const std::string& name) {
  try {
    if (kind == okBar) return IsJetProject() && RenameCommandBar(name).has_value();
    return RenameToFreeName(kind, name).has_value();
  } catch (const std::exception& error) {
    Log(platform::Format("[ERR] The object '%s' could not be renamed: %s", name,
                         std::string(error.what())));
    return false;
  }
}

// --- properties ---

bool SetObjectProperty(host::dao::PropertyOwner& object, const std::string& propertyName,
                       const com::Variant& value, int propertyType) {
  try {
    auto properties = object.Properties();
    auto property = properties->Find(propertyName);
    if (property && property->Name() == propertyName) {
      property->SetValue(value);
    } else {
      properties->Append(object.CreateProperty(propertyName, propertyType, value));
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool SetProjectProperty(const std::string& propertyName, const std::string& value) {
  try {
    auto properties = Host().CurrentProject()->Properties();
    if (auto property = properties->Find(propertyName)) {
      property->SetValue(value);
    } else {
      properties->Add(propertyName, value);
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string ExternalPropertyName(int kind, std::string_view name) {
  return platform::Format("%s|%d|%s", "svn:external", kind, name);
}

std::string ExternalFileOf(int kind, const std::string& name) {
  try {
    const std::string propertyName = ExternalPropertyName(kind, name);
    auto property = Host().CurrentProject()->Properties()->Find(propertyName);
    if (!property || property->Name() != propertyName) return {};
    return property->Value().toStringOr("");
  } catch (const std::exception&) {
    return {};
  }
}

fs::path StandardObjectFile(int kind, std::string_view name) {
  const std::string folder = Settings().GetProjectFolder();
  if (folder.empty()) throw std::runtime_error("No project folder is set for the database.");
  const std::string file = ObjectFileName(KindLetter(kind), platform::BeforeSemicolon(name));
  if (file.empty()) throw std::runtime_error("No file name for kind " + std::to_string(kind));
  return fs::path(folder) / fs::path(file);
}

// --- version-dependent repairs ---

void StripNoSaveCTILines(const fs::path& file) {
  static constexpr std::string_view kMarker = "NoSaveCTIWhenDisabled";
  const platform::TextEncoding original = platform::DetectFileEncoding(file);
  std::string kept;
  for (const std::string& line : platform::ReadTextLines(file)) {
    if (TrimBlanks(line).compare(0, kMarker.size(), kMarker) == 0) continue;
    kept += line;
    kept += "\r\n";
  }
  const platform::TextEncoding fallback =
      original == platform::TextEncoding::Ansi || original == platform::TextEncoding::Utf8
          ? platform::TextEncoding::Utf8Bom
          : original;
  WriteTextKeepingCharacters(file, kept, fallback);
}

bool QueryHasBinaryElements(const fs::path& file) {
  const std::string text = platform::ReadTextFile(file);
  if (text.find("dbLongBinary") == std::string::npos &&
      text.find("dbBinary") == std::string::npos) {
    return false;
  }
  const std::string message = GetTextFmt(550, file.string());
  Log(message);
  throw TLoggedError(message);
}

// --- server objects ---

std::string_view ServerTypeFilter(int kind) {
  switch (kind) {
    case okView:
      return "'V'";
    case okProc:
      return "'P'";
    case okFunction:
      return "'IF','FN','TF'";
    default:
      return {};
  }
}

bool ExportServerObject(const std::string& name, const fs::path& file,
                        std::string_view typeFilter) {
  try {
    const std::string bareName = platform::BeforeSemicolon(WithoutSchema(name));
    const std::vector<std::string> rows = ServerObjectText(bareName, typeFilter);
    if (rows.empty()) {
      // The file stands for the object all the same: it is written empty.
      WriteTextKeepingCharacters(file, {}, platform::TextEncoding::Utf8Bom);
      Log(GetTextFmt(663, name, std::string("the server has no text for this object")));
      return false;
    }
    // The rows are consecutive pieces of one text (long texts are split every 4000
    // characters): they are joined as they are, without line breaks between them.
    std::string text;
    for (const std::string& row : rows) text += row;
    text += "\r\n";
    WriteTextKeepingCharacters(file, text, platform::TextEncoding::Utf8Bom);
    return true;
  } catch (const std::exception& error) {
    Log(GetTextFmt(663, name, std::string(error.what())));
    return false;
  }
}

bool ServerObjectExists(int kind, const std::string& name) {
  try {
    const std::string_view filter = ServerTypeFilter(kind);
    if (filter.empty()) return false;
    auto rows = ServerConnection()->OpenRecordset(platform::Format(
        "SELECT object_id FROM sys.objects WHERE ([name] = '%s') AND ([type] IN (%s))",
        QuoteSqlText(name), std::string(filter)));
    const bool found = !rows->Eof();
    rows->Close();
    return found;
  } catch (const std::exception&) {
    return false;
  }
}

bool DropServerObject(int kind, const std::string& name) {
  try {
    const char* what = kind == okView ? "VIEW" : kind == okProc ? "PROCEDURE" : "FUNCTION";
    if (!IsServerKind(kind)) return false;
    ExecuteServerSql(platform::Format("DROP %s %s", what, QuoteServerName(name)));
    return !ServerObjectExists(kind, WithoutSchema(name));
  } catch (const std::exception&) {
    return false;
  }
}

int ExecuteServerSql(const std::string& sqlText) {
  return ServerConnection()->Execute(sqlText);
}

bool ImportServerObject(const fs::path& file, int kind) {
  std::string objectName;
  try {
    objectName = DecodeObjectName(kind, file);
    const std::string bareName = WithoutSchema(objectName);

    std::string statement;
    for (const std::string& line : platform::ReadTextLines(file)) {
      statement += '\r';
      statement += line;
    }

    // The old object is dropped only with its text in hand, to be restored when the new text
    // fails.
    std::string oldText;
    if (ServerObjectExists(kind, bareName)) {
      for (const std::string& part : ServerObjectText(bareName, ServerTypeFilter(kind))) {
        oldText += part;
      }
      if (!DropServerObject(kind, objectName)) {
        throw std::runtime_error("the existing object could not be dropped");
      }
    }
    // Restores the old object when the new text failed or made no object of this name.
    const auto restoreOld = [&] {
      if (!oldText.empty() && !ServerObjectExists(kind, bareName)) ExecuteServerSql(oldText);
    };
    try {
      ExecuteServerSql(statement);
    } catch (...) {
      restoreOld();
      throw;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!ServerObjectExists(kind, bareName)) {
      restoreOld();
      throw std::runtime_error("the text did not create the object '" + bareName + "'");
    }
    return true;
  } catch (const TLoggedError&) {
    return false;
  } catch (const std::exception& error) {
    Log(platform::Format("[ERR] Error importing server object '%s' from '%s': %s", objectName,
                         file.string(), std::string(error.what())));
    return false;
  }
}

// --- file dates ---

fs::file_time_type LocalDateToFileTime(com::DateTime local) {
  const com::DateTime::Parts parts = local.ToParts();
  std::tm tm{};
  tm.tm_year = parts.year - 1900;
  tm.tm_mon = parts.month - 1;
  tm.tm_mday = parts.day;
  tm.tm_hour = parts.hour;
  tm.tm_min = parts.minute;
  tm.tm_sec = parts.second;
  tm.tm_isdst = -1;  // the rules in force at that date decide
  const std::time_t seconds = std::mktime(&tm);
  if (seconds == static_cast<std::time_t>(-1) && !(parts.year == 1969 || parts.year == 1970)) {
    throw std::runtime_error("Error converting to UTC time. Time zone could not be determined");
  }
  const auto point = std::chrono::system_clock::from_time_t(seconds) +
                     std::chrono::milliseconds(parts.millisecond);
  return std::chrono::file_clock::from_sys(point);
}

}  // namespace tavro
