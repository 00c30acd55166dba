/*
 * Keeps the add-in's settings in two stores and moves them between memory and disk. One is a
 * global XML configuration file, whose Settings elements are read and written through one table of
 * keys mapping element names to members. The other is a per-database text file of twelve
 * positional lines for the project folder, object mask, naming style and similar values.
 * LoadSettings reads the configuration into a kept XML document, then the per-database file, then
 * the GetOptions list; SaveSettings writes the keys back into that document, so elements it does
 * not handle stay, then writes both files. Several values exist in a global and a per-database
 * form, and the Effective and Set methods pick one by whether a database is open.
 */
#include "foundation/uSettingsManager.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <type_traits>
#include <variant>

#include <pugixml.hpp>

#include "foundation/uAccessUtils.h"
#include "foundation/uAppData.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "platform/format/Convert.h"
#include "platform/text/CodePage.h"
#include "platform/text/TextFile.h"
#include "platform/util/Util.h"
#include "platform/xml/Xml.h"

namespace tavro {

// ---- delimited list text ------------------------------------------------------------------

std::string DelimitedText(const std::vector<std::string>& list, char delimiter) {
  // A list of one empty entry is written as two quotes so it reads back as one empty entry; an
  // empty list gives "", which SplitDelimitedText turns back into an empty list.
  if (list.size() == 1 && list.front().empty()) return "\"\"";
  std::string result;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const std::string& entry = list[i];
    // An entry is quoted when it holds a control or space character, a quote or the delimiter,
    // since SplitDelimitedText ends an unquoted entry at any of these. With ';' the list [a b,
    // x"y] gives "a b";"x""y".
    const bool quote = std::any_of(entry.begin(), entry.end(), [delimiter](char c) {
      return static_cast<unsigned char>(c) <= ' ' || c == '"' || c == delimiter;
    });
    if (i > 0) result += delimiter;
    if (!quote) {
      result += entry;
      continue;
    }
    result += '"';
    for (char c : entry) {
      if (c == '"') result += '"';
      result += c;
    }
    result += '"';
  }
  return result;
}

// Blanks (bytes up to space) around entries are dropped. An unquoted entry ends at a blank as well
// as at the delimiter, so "a b;c" splits into a, b and c.
std::vector<std::string> SplitDelimitedText(std::string_view text, char delimiter) {
  std::vector<std::string> list;
  // As in Delphi's list text, a NUL character ends the text.
  text = text.substr(0, text.find('\0'));
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  std::size_t p = 0;
  const std::size_t n = text.size();
  while (p < n && blank(text[p])) ++p;
  while (p < n) {
    std::string entry;
    if (text[p] == '"') {
      // Quoted entry: doubled quotes stand for one; it ends at a single quote (or the end).
      ++p;
      while (p < n) {
        if (text[p] == '"') {
          // A doubled quote inside a quoted entry is one literal quote. The closing quote is
          // consumed, and any text after it up to the next blank or delimiter starts another
          // entry, so "ab"cd gives ab and cd.
          if (p + 1 < n && text[p + 1] == '"') {
            entry += '"';
            p += 2;
            continue;
          }
          ++p;
          break;
        }
        entry += text[p++];
      }
    } else {
      const std::size_t start = p;
      while (p<n&& static_cast<unsigned char>(text[p])> ' ' && text[p] != delimiter) ++p;
      entry.assign(text.substr(start, p - start));
    }
    list.push_back(std::move(entry));
    while (p < n && blank(text[p])) ++p;
    if (p < n && text[p] == delimiter) {
      // A delimiter at the very end adds an empty last entry, so "a;" reads as a and an empty
      // entry; a delimiter at the very start gives an empty first entry through the unquoted
      // branch.
      if (p + 1 == n) list.emplace_back();
      do {
        ++p;
      } while (p < n && blank(text[p]));
    }
  }
  return list;
}

// ---- the keys of the configuration file -----------------------------------------------------

namespace {

// Tag types for keys whose text needs more than a plain member conversion: the two list setters
// and the naming style limited to 0-2.
struct AdditionalFoldersKey {};
struct TablePropertiesKey {};
struct NamingPrefKey {};  // the global NamingPref, limited to the three styles

using Field = std::variant<bool TSettingsManager::*, int TSettingsManager::*,
                           std::uint8_t TSettingsManager::*, std::uint16_t TSettingsManager::*,
                           std::string TSettingsManager::*, AdditionalFoldersKey,
                           TablePropertiesKey, NamingPrefKey>;

// LoadSettings skips keys with read false; SaveSettings and WriteDefaultConfiguration skip keys
// with write false.
struct Key {
  const char* name;
  Field field;
  bool read = true;   // read by LoadSettings
  bool write = true;  // written by SaveSettings
};

// In the order of a new file; TortoiseProc is only read, AdditionalFolders only written.
const std::vector<Key>& Keys() {
  using S = TSettingsManager;
  // Built once on first call; WriteDefaultConfiguration appends the elements in this order.
  static const std::vector<Key> keys{
      {"AdditionalFolders", AdditionalFoldersKey{}, false, true},
      {"AllInOne", &S::AllInOne},
      {"ApplicationMaximize", &S::ApplicationMaximize},
      {"AutoCommit", &S::AutoCommit},
      {"AutoUpdate", &S::AutoUpdate},
      {"ClearRegistry", &S::ClearRegistry},
      {"CurrentIndex", &S::CurrentIndex},
      {"DisableCorrection", &S::DisableCorrection},
      {"EnableTortoise", &S::EnableTortoise},
      {"ExportData", &S::ExportData},
      {"ExportIndexes", &S::ExportIndexes},
      {"ExportLinked", &S::ExportLinked},
      {"ForceCompile", &S::ForceCompile},
      {"Language", &S::Language},
      {"LogErrorsOnly", &S::LogErrorsOnly},
      {"LogFileFormat", &S::LogFileFormat},
      {"Logging", &S::Logging},
      {"MaxRecords", &S::MaxRecords},
      {"MaxRecordsLinked", &S::MaxRecordsLinked},
      {"NamingPref", NamingPrefKey{}},
      {"OpenLastDB", &S::OpenLastDB},
      {"Overwrite", &S::Overwrite},
      {"OwnRibbon", &S::OwnRibbon},
      {"SelectObjects", &S::SelectObjects},
      {"SeparateData", &S::SeparateData},
      {"SeparateDataLinked", &S::SeparateDataLinked},
      {"ShowButtons", &S::ShowButtons},
      {"StructureOnly", &S::StructureOnly},
      {"TableProperties", TablePropertiesKey{}},
      {"TortoiseProc", &S::TortoiseProc, true, false},
      {"UseObjectDate", &S::UseObjectDate},
      {"UseProjectPath", &S::UseProjectPath},
      {"ValidObjects", &S::ValidObjects},
      {"VersionCheck", &S::VersionCheck},
      {"PruvitWarnLevel", &S::PruvitWarnLevel},
      {"WarnOptical", &S::WarnOptical},
  };
  return keys;
}

// A value that does not convert: LoadSettings stops there and gives false.
class BadValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws BadValue naming the key, so LoadSettings stops and logs which value was wrong.
bool ToBool(std::string_view text, std::string_view what) {
  if (const auto value = platform::TryStrToBool(text)) return *value;
  throw BadValue("'" + std::string(text) + "' is no Boolean value for " + std::string(what));
}

// Values outside T's range are rejected rather than truncated; "70000" read into a std::uint16_t
// member throws BadValue.
template <typename T>
T ToInteger(std::string_view text, std::string_view what) {
  const auto value = platform::TryStrToInt(text);
  if (!value || *value < std::numeric_limits<T>::min() || *value > std::numeric_limits<T>::max()) {
    throw BadValue("'" + std::string(text) + "' is no valid number for " + std::string(what));
  }
  return static_cast<T>(*value);
}

// A naming style: 0, 1 or 2; anything else would give every object an empty file name.
std::uint8_t ToNamingPref(std::string_view text, std::string_view what) {
  const auto value = platform::TryStrToInt(text);
  if (!value || !TSettingsManager::IsNamingPref(*value)) {
    throw BadValue("'" + std::string(text) + "' is no naming style (0, 1 or 2) for " +
                   std::string(what));
  }
  return static_cast<std::uint8_t>(*value);
}

// Configuration booleans are written as "True"/"False"; the per-database file uses DatabaseBool's
// "-1"/"0" instead.
std::string BoolText(bool value) {
  return value ? "True" : "False";
}
std::string DatabaseBool(bool value) {
  return value ? "-1" : "0";
}

// Strips bytes up to space, tabs and stray line-end characters included, at both ends only.
std::string Trim(std::string_view text) {
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Whether every line has its bytes in the ANSI code page. A per-database file that holds a
// character beyond it (a project folder "Проект") is written as UTF-8 with a byte-order mark
// instead, which the reader recognises.
bool FitsAnsi(const std::vector<std::string>& lines) {
  // Converts each line with replacement and counts the replaced characters; a single replacement
  // in any line makes the whole file UTF-8.
  for (const std::string& line : lines) {
    std::size_t replaced = 0;
    platform::Utf8ToAnsi(line, {platform::Unmappable::Replace, &replaced});
    if (replaced != 0) return false;
  }
  return true;
}

const platform::XmlDeclaration kLatin1Declaration{"1.0", platform::XmlEncoding::Latin1, true};

// The text a key is written with.
std::string ValueText(const TSettingsManager& s, const Key& key) {
  return std::visit(
      [&](auto&& field) -> std::string {
        using F = std::decay_t<decltype(field)>;
        if constexpr (std::is_same_v<F, bool TSettingsManager::*>) {
          return BoolText(s.*field);
        } else if constexpr (std::is_same_v<F, std::string TSettingsManager::*>) {
          return s.*field;
        } else if constexpr (std::is_same_v<F, TablePropertiesKey>) {
          return s.GetTableProperties();
        } else if constexpr (std::is_same_v<F, AdditionalFoldersKey>) {
          return s.GetAdditionalFolders();
        } else if constexpr (std::is_same_v<F, NamingPrefKey>) {
          return std::to_string(s.NamingPref);
        } else {
          // All integer member types go through long long, so each is written as a plain decimal
          // number by one to_string overload.
          return std::to_string(static_cast<long long>(s.*field));
        }
      },
      key.field);
}

// The XML reader keeps the bytes of a document read as UTF-8 as they are, also bytes that are
// no UTF-8; such a document could never be written again. Throws XmlError naming the file and
// the element of the first such text.
void CheckUtf8Text(pugi::xml_document& doc, const std::filesystem::path& file) {
  // Visits every node; the first node whose name, value, or any attribute name or value is not
  // valid UTF-8 ends the walk by throwing. A non-element node is reported through its parent,
  // since only elements carry a name to show.
  class Walker : public pugi::xml_tree_walker {
   public:
    explicit Walker(const std::filesystem::path& file) : file_(file) {}
    bool for_each(pugi::xml_node& node) override {
      bool valid = platform::IsValidUtf8(node.name()) && platform::IsValidUtf8(node.value());
      for (const pugi::xml_attribute attribute : node.attributes()) {
        valid = valid && platform::IsValidUtf8(attribute.name()) &&
                platform::IsValidUtf8(attribute.value());
      }
      if (!valid) Refuse(node.type() == pugi::node_element ? node : node.parent());
      return true;
    }

   private:
    [[noreturn]] void Refuse(const pugi::xml_node& element) const {
      const std::string name = element.name();
      throw platform::XmlError(
          "The configuration file '" + file_.string() +
          "' is read as UTF-8 but holds bytes that are no UTF-8 (in the element " +
          (platform::IsValidUtf8(name) ? "<" + name + ">" : std::string("with that name")) +
          "); save it as UTF-8 or declare the encoding it has");
    }
    // A reference is enough because the walker lives only within this call.
    const std::filesystem::path& file_;
  } walker(file);
  doc.traverse(walker);
}

// Both the default file and later saves get a Latin-1 declaration and CRLF line ends.
platform::XmlSaveOptions ConfigSaveOptions() {
  platform::XmlSaveOptions options;
  options.declaration = kLatin1Declaration;
  options.crlf = true;
  return options;
}

}  // namespace

// ---- document -----------------------------------------------------------------------------

struct TSettingsManager::Document {
  // The configuration as last loaded or written. SaveSettings edits it and writes it back, so
  // GetOptions and elements outside Keys() stay in the file.
  pugi::xml_document xml;
  // The configuration file on disk did not parse at the last LoadSettings.
  bool fileUnreadable = false;
};

// The configuration file is the module path with ".cfg". When AppDataRoot gives a folder, it moves
// to that folder's TAVRO subfolder under the same file name, e.g. tavro_svn.so gives
// TAVRO/tavro_svn.cfg. Failing to create TAVRO/Source is only traced and does not stop the move.
TSettingsManager::TSettingsManager(bool loadNow) : doc_(std::make_unique<Document>()) {
  const TGlobals* globals = GlobalsOrNull();
  const std::filesystem::path module = std::filesystem::absolute(
      globals != nullptr ? globals->ModuleFile : std::filesystem::path("tavro_svn.so"));
  ConfigFile = ChangeFileExt(module.string(), ".cfg");
  if (const auto appData = AppDataRoot()) {
    std::error_code error;
    std::filesystem::create_directories(*appData / "TAVRO" / "Source", error);
    if (error) {
      DebugTrace("Folder " + (*appData / "TAVRO" / "Source").string() +
                 " could not be created: " + error.message());
    }
    ConfigFile = *appData / "TAVRO" / ConfigFile.filename();
  }
  // A missing file is replaced by defaults taken from the members as they stand. A write failure
  // is only traced; LoadSettings then finds no file and reads nothing.
  if (!platform::PathExists(ConfigFile)) {
    try {
      WriteDefaultConfiguration();
    } catch (const std::exception& e) {
      DebugTrace(std::string("Default configuration not written: ") + e.what());
    }
  }
  if (loadNow) LoadSettings({});
}

TSettingsManager::~TSettingsManager() = default;

bool TSettingsManager::LoadSettings(const std::string& databaseFile) {
  // Without a configuration file nothing is read, the per-database file neither.
  if (!platform::PathExists(ConfigFile)) {
    SettingsLoaded = true;
    return true;
  }
  bool result = true;
  try {
    pugi::xml_node root;
    {
      // Parsing into a local document first keeps doc_->xml and every member unchanged when the
      // file is malformed or not UTF-8.
      pugi::xml_document loaded;
      try {
        loaded = platform::LoadXmlDocument(ConfigFile);
        CheckUtf8Text(loaded, ConfigFile);
      } catch (const std::exception&) {
        // The document and values in memory stay; SaveSettings keeps the file's content.
        doc_->fileUnreadable = true;
        SettingsLoaded = false;
        // The rethrown error reaches the outer handlers: an XmlError goes on to the caller, and
        // any other exception is logged and makes the result false.
        throw;
      }
      // pugixml's reset with a document copies it, so root and the nodes under it stay valid after
      // loaded goes out of scope at the end of this block.
      doc_->xml.reset(loaded);
      doc_->fileUnreadable = false;
      root = doc_->xml.document_element();
      const pugi::xml_node settings = root.child("Settings");
      // Without a Settings element the load fails at once, before the per-database file and
      // GetOptions are read.
      if (!settings) {
        SettingsLoaded = false;
        return false;
      }
      // A BadValue stops the loop at that key: earlier keys already hold the new values, later
      // ones keep theirs, and the per-database file and GetOptions are not read.
      for (const Key& key : Keys()) {
        if (!key.read) continue;
        const pugi::xml_node node = settings.child(key.name);
        const pugi::xml_attribute attribute = node.attribute("value");
        // A missing element or value attribute keeps the member's current value.
        if (!attribute) {
          // TortoiseProc is added by hand only; without it the path is looked up afresh.
          if (std::string_view(key.name) == "TortoiseProc") TortoiseProc.clear();
          continue;
        }
        const std::string_view text = attribute.value();
        // The member pointer's type picks the conversion. A std::uint8_t member gets only a range
        // check, while NamingPref is limited to the three styles.
        std::visit(
            [&](auto&& field) {
              using F = std::decay_t<decltype(field)>;
              if constexpr (std::is_same_v<F, bool TSettingsManager::*>) {
                this->*field = ToBool(text, key.name);
              } else if constexpr (std::is_same_v<F, int TSettingsManager::*>) {
                this->*field = ToInteger<int>(text, key.name);
              } else if constexpr (std::is_same_v<F, std::uint8_t TSettingsManager::*>) {
                this->*field = ToInteger<std::uint8_t>(text, key.name);
              } else if constexpr (std::is_same_v<F, std::uint16_t TSettingsManager::*>) {
                this->*field = ToInteger<std::uint16_t>(text, key.name);
              } else if constexpr (std::is_same_v<F, std::string TSettingsManager::*>) {
                this->*field = std::string(text);
              } else if constexpr (std::is_same_v<F, TablePropertiesKey>) {
                SetTableProperties(text);
              } else if constexpr (std::is_same_v<F, NamingPrefKey>) {
                NamingPref = ToNamingPref(text, key.name);
              } else {
                SetAdditionalFolders(text);
              }
            },
            key.field);
      }
    }

    // The per-database file.
    std::string file = databaseFile;
    // An empty databaseFile means the open database's own side file, e.g. a database "app.mdb"
    // gives "app.tavro".
    if (file.empty() && IsDatabaseOpen()) file = ChangeFileExt(CurrentDatabaseName(), ".tavro");
    if (!file.empty()) {
      if (platform::PathExists(file)) {
        // A bad line throws BadValue out of ApplyDatabaseLines, with the same effect as a bad key
        // above.
        ApplyDatabaseLines(platform::ReadTextLines(file));
      } else {
        // A database without its own file must not inherit the project folder of the one
        // loaded before: its exports would land in another database's working copy.
        ResetDatabaseValues();
      }
    } else {
      // No database: no database's naming style is in force.
      DatabaseNamingPref.reset();
    }

    // GetOptions is replaced only when the element exists. An option counts only when its active
    // attribute is present and reads true, and an unreadable flag ends the load with false.
    if (const pugi::xml_node options = root.child("GetOptions")) {
      GetOptions.clear();
      for (const pugi::xml_node option : options.children()) {
        const pugi::xml_attribute active = option.attribute("active");
        if (active && ToBool(active.value(), "the active flag of a host option")) {
          GetOptions.emplace_back(option.attribute("name").value());
        }
      }
    }
  } catch (const platform::XmlError&) {
    throw;
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Settings could not be loaded completely: " + std::string(e.what()));
    result = false;
  }
  SettingsLoaded = result;
  return result;
}

// Lines are read by position, and a missing line keeps the member's current value. The exceptions
// are data tables, which default to "*" (every table), and the database's object mask, which
// defaults to the global ValidObjects. A three-line file thus sets the project folder, additional
// folders and data tables, copies ValidObjects, and leaves methods and flags as they were.
void TSettingsManager::ApplyDatabaseLines(const std::vector<std::string>& lines) {
  const auto has = [&](std::size_t count) { return lines.size() >= count; };
  // The style of the database read before must not outlive it, also when a line below is bad.
  DatabaseNamingPref.reset();
  if (has(1)) ProjectFolder = lines[0];
  if (has(2)) SetAdditionalFolders(lines[1]);
  SetDataTables(has(3) ? std::string_view(lines[2]) : std::string_view("*"));
  DatabaseValidObjects =
      has(4) ? ToInteger<std::uint16_t>(lines[3], "line 4 (object kinds) of the database settings")
             : ValidObjects;
  if (has(5)) ExportMethod = Trim(lines[4]);
  if (has(6)) ExportAsk = ToBool(lines[5], "line 6 of the database settings");
  if (has(7)) ImportMethod = Trim(lines[6]);
  if (has(8)) RunOnDialog = ToBool(lines[7], "line 8 of the database settings");
  if (has(9)) ImportAsk = ToBool(lines[8], "line 9 of the database settings");
  if (has(10)) RunOnBuild = ToBool(lines[9], "line 10 of the database settings");
  if (has(11)) MDEName = Trim(lines[10]);
  if (has(12)) {
    DatabaseNamingPref = ToNamingPref(lines[11], "line 12 (naming style) of the database settings");
  }
}

// With a database open and the mask at 0, IsKindEnabled is false for every kind bit until the mask
// is set again.
void TSettingsManager::ResetDatabaseValues() {
  ProjectFolder.clear();
  AdditionalFolders.clear();
  DataTables.clear();
  DatabaseValidObjects = 0;
  ExportMethod.clear();
  ExportAsk = false;
  ImportMethod.clear();
  RunOnDialog = false;
  ImportAsk = false;
  RunOnBuild = false;
  MDEName.clear();
  DatabaseNamingPref.reset();
}

// An empty document gets a Latin-1 declaration and a TAVRO root before the keys are set; keys
// marked not to write, such as TortoiseProc, are not touched.
bool TSettingsManager::SaveSettings() {
  try {
    pugi::xml_node root = doc_->xml.document_element();
    if (!root) {
      platform::SetDeclaration(doc_->xml, kLatin1Declaration);
      root = doc_->xml.append_child("TAVRO");
    }
    pugi::xml_node settings = root.child("Settings");
    if (!settings) settings = root.append_child("Settings");
    for (const Key& key : Keys()) {
      if (!key.write) continue;
      const std::string value = ValueText(*this, key);
      platform::SetValueElement(settings, key.name, value);
    }
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Settings could not be saved: " + std::string(e.what()));
    return false;
  }
  // Both files are written whatever the other's fate; a failure of either is a failed save.
  const bool databaseSaved =
      !IsDatabaseOpen() || WriteDatabaseSettings(ProjectFolder, GetAdditionalFolders());
  const bool configSaved = SaveConfigDocument();
  return databaseSaved && configSaved;
}

bool TSettingsManager::SaveConfigDocument() {
  try {
    // Backup names run .unreadable, .unreadable1, .unreadable2 and on, taking the first that does
    // not exist, so an earlier backup is never overwritten.
    if (doc_->fileUnreadable && platform::PathExists(ConfigFile)) {
      // The file on disk could not be read: keep its content beside it before replacing it.
      std::filesystem::path backup = ConfigFile;
      backup += ".unreadable";
      for (int n = 1; platform::PathExists(backup); ++n) {
        backup = ConfigFile;
        backup += ".unreadable" + std::to_string(n);
      }
      std::filesystem::copy_file(ConfigFile, backup);
      LogOrTrace("[WRN] The unreadable configuration file " + ConfigFile.string() +
                 " was kept as " + backup.string());
    }
    platform::SaveXmlDocument(doc_->xml, ConfigFile, ConfigSaveOptions());
    // After a successful save the file matches memory again, so the next save makes no backup.
    doc_->fileUnreadable = false;
    return true;
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Settings could not be saved: " + std::string(e.what()));
    return false;
  }
}

// Keys are written from the members as they stand, except AdditionalFolders, which is written
// empty. Every default host option is stored active, and GetOptions in memory is set to the same
// list.
void TSettingsManager::WriteDefaultConfiguration() {
  pugi::xml_document doc;
  platform::SetDeclaration(doc, kLatin1Declaration);
  pugi::xml_node root = doc.append_child("TAVRO");
  pugi::xml_node settings = root.append_child("Settings");
  for (const Key& key : Keys()) {
    if (!key.write) continue;
    const bool additional = std::holds_alternative<AdditionalFoldersKey>(key.field);
    platform::AddValueElement(settings, key.name,
                              additional ? std::string() : ValueText(*this, key));
  }
  pugi::xml_node options = root.append_child("GetOptions");
  GetOptions = DefaultGetOptions();
  for (const std::string& name : GetOptions) {
    pugi::xml_node option = options.append_child("Option");
    option.append_attribute("name").set_value(name.c_str());
    option.append_attribute("active").set_value("True");
  }
  // Only the configuration file: the per-database values are not loaded yet, and writing them
  // would wipe the settings file of a database that is open already.
  platform::SaveXmlDocument(doc, ConfigFile, ConfigSaveOptions());
  // Adopted only after the save succeeded; a failed save throws to the caller and leaves doc_->xml
  // as it was.
  doc_->xml.reset(doc);
  doc_->fileUnreadable = false;
}

// ---- the effective project folder and masks ---------------------------------------------------

std::string TSettingsManager::GetProjectFolder() const {
  // With UseProjectPath set and a Jet project, ProjectFolder is taken relative to the database's
  // folder. Database "/data/app.mdb" with ProjectFolder "src" gives "/data/src", then "/data/src/"
  // if that folder exists. A path that is not an existing directory is returned as built, without
  // normalising or a trailing slash.
  if (ProjectFolder.empty() && !UseProjectPath) return {};
  std::string path = ProjectFolder;
  if (UseProjectPath && IsJetProject()) {
    const std::string database = CurrentDatabaseName();
    // Only '/' counts as a separator when cutting the database name.
    const std::size_t slash = database.find_last_of('/');
    path = (slash == std::string::npos ? std::string() : database.substr(0, slash + 1)) +
           ProjectFolder;
  }
  std::error_code error;
  if (!path.empty() && std::filesystem::is_directory(path, error)) {
    const std::filesystem::path canonical = std::filesystem::absolute(path, error);
    if (!error) path = canonical.lexically_normal().string();
    if (path.empty() || path.back() != '/') path += '/';
  }
  return path;
}

// Kind 2 gives 4 and kind 15 gives 0x8000. Outside 0-15 the result has all sixteen bits set, which
// IsKindEnabled accepts only when every kind is enabled.
std::uint16_t TSettingsManager::KindBit(int kind) {
  return kind >= 0 && kind < kKindCount ? static_cast<std::uint16_t>(1u << kind) : 0xFFFF;
}

// An open database uses its own mask, otherwise the global one; EnableKind and SetValidObjects
// follow the same choice.
std::uint16_t TSettingsManager::EffectiveValidObjects() const {
  return IsDatabaseOpen() ? DatabaseValidObjects : ValidObjects;
}

// True only when every bit of bits is set, so a mask of several kinds asks for all of them.
bool TSettingsManager::IsKindEnabled(std::uint16_t bits) const {
  return (EffectiveValidObjects() & bits) == bits;
}

void TSettingsManager::EnableKind(std::uint16_t bits) {
  if (IsKindEnabled(bits)) return;
  if (IsDatabaseOpen()) {
    DatabaseValidObjects |= bits;
  } else {
    ValidObjects |= bits;
  }
}

// Returns true when the mask went to the database's settings, false when it changed the global
// ValidObjects.
bool TSettingsManager::SetValidObjects(std::uint16_t mask) {
  if (IsDatabaseOpen()) {
    DatabaseValidObjects = mask;
    return true;
  }
  ValidObjects = mask;
  return false;
}

bool TSettingsManager::IsNamingPref(int style) {
  return style >= 0 && style <= 2;
}

// The database's style when one was read or set, otherwise the global NamingPref.
std::uint8_t TSettingsManager::EffectiveNamingPref() const {
  return DatabaseNamingPref.value_or(NamingPref);
}

// With a database open only the database's style changes (true). Otherwise the global style is set
// and any database style is dropped (false), so the new global style is the one in force.
bool TSettingsManager::SetNamingPref(int style) {
  if (!IsNamingPref(style)) {
    throw std::out_of_range(std::to_string(style) + " is no naming style (0, 1 or 2)");
  }
  if (IsDatabaseOpen()) {
    DatabaseNamingPref = static_cast<std::uint8_t>(style);
    return true;
  }
  NamingPref = static_cast<std::uint8_t>(style);
  DatabaseNamingPref.reset();
  return false;
}

// ---- lists ---------------------------------------------------------------------------------

std::string TSettingsManager::GetAdditionalFolders() const {
  return DelimitedText(AdditionalFolders, ';');
}
void TSettingsManager::SetAdditionalFolders(std::string_view text) {
  AdditionalFolders = SplitDelimitedText(text, ';');
}

// One trailing slash or backslash is removed from the queried folder only, and comparison ignores
// case. So "Lib/" matches an entry "lib" but not an entry "lib/".
bool TSettingsManager::IsAdditionalFolder(std::string_view folder) const {
  try {
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
      folder.remove_suffix(1);
    }
    return std::any_of(AdditionalFolders.begin(), AdditionalFolders.end(),
                       [&](const std::string& f) { return platform::EqualsNoCase(f, folder); });
  } catch (const std::exception&) {
    return false;
  }
}

std::string TSettingsManager::GetDataTables() const {
  return DelimitedText(DataTables, ',');
}
void TSettingsManager::SetDataTables(std::string_view text) {
  DataTables = SplitDelimitedText(text, ',');
}

bool TSettingsManager::IsDataTable(std::string_view table) const {
  // Every table matches only when the list text is exactly "*". An empty list matches none, and a
  // "*" among other names is compared as a name.
  if (GetDataTables() == "*") return true;
  return std::any_of(DataTables.begin(), DataTables.end(),
                     [&](const std::string& t) { return platform::EqualsNoCase(t, table); });
}

std::string TSettingsManager::GetTableProperties() const {
  return DelimitedText(TableProperties, '|');
}
void TSettingsManager::SetTableProperties(std::string_view text) {
  TableProperties = SplitDelimitedText(text, '|');
}

// ---- the per-database file ------------------------------------------------------------------

std::filesystem::path TSettingsManager::DatabaseSettingsFile() {
  return CurrentProjectSideFile(".tavro");
}

// lines is left untouched when the file is missing or cannot be read; a read error is only logged.
void TSettingsManager::ReadDatabaseSettings(std::vector<std::string>& lines,
                                            const std::string& file) const {
  const std::filesystem::path path =
      file.empty() ? DatabaseSettingsFile() : std::filesystem::path(file);
  try {
    if (platform::PathExists(path)) lines = platform::ReadTextLines(path);
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Database settings could not be read: " + std::string(e.what()));
  }
}

bool TSettingsManager::WriteDatabaseSettings(const std::string& projectFolder,
                                             const std::string& additionalFolders) {
  try {
    const std::vector<std::string> lines{
        projectFolder,           additionalFolders,
        GetDataTables(),         std::to_string(DatabaseValidObjects),
        Trim(ExportMethod),      DatabaseBool(ExportAsk),
        Trim(ImportMethod),      DatabaseBool(RunOnDialog),
        DatabaseBool(ImportAsk), DatabaseBool(RunOnBuild),
        Trim(MDEName),           std::to_string(EffectiveNamingPref()),
    };
    const std::filesystem::path file = DatabaseSettingsFile();
    platform::TextWriteOptions options;
    options.encoding =
        FitsAnsi(lines) ? platform::TextEncoding::Ansi : platform::TextEncoding::Utf8Bom;
    options.lineEnds = platform::LineEnds::CrLf;
    options.atomic = true;
    options.unmappable = platform::Unmappable::Throw;
    platform::WriteTextLines(file, lines, options);
    return true;
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Database settings could not be written: " + std::string(e.what()));
    return false;
  }
}

// Host option names stored active in a new configuration file; LoadSettings later replaces
// GetOptions with the active names found in the file.
const std::vector<std::string>& TSettingsManager::DefaultGetOptions() {
  static const std::vector<std::string> names{"Active Server Pages Session Timeout",
                                              "Active Server Pages URL",
                                              "Always Use Event Procedures",
                                              "Arrow Key Behavior",
                                              "Auto Compact",
                                              "Auto Compact Percentage",
                                              "AutoIndex on Import/Create",
                                              "Behavior Entering Field",
                                              "Bottom Margin",
                                              "Break on All Errors",
                                              "Built-In Toolbars Available",
                                              "Can Customize Toolbars",
                                              "Command-Line Arguments",
                                              "Conditional Compilation Arguments",
                                              "Confirm Action Queries",
                                              "Confirm Document Deletions",
                                              "Confirm Record Changes",
                                              "Control Wizards",
                                              "Cursor Stops at First/Last Field",
                                              "Data Source Name",
                                              "DataAssistant",
                                              "Database Explorer Click Behavior",
                                              "DatapageSortingGroupingState",
                                              "Debug Window On Top",
                                              "Default Background Color",
                                              "Default Cell Effect",
                                              "Default Column Width",
                                              "Default Database Directory",
                                              "Default Field Type",
                                              "Default Find/Replace Behavior",
                                              "Default Font Color",
                                              "Default Font Italic",
                                              "Default Font Name",
                                              "Default Font Size",
                                              "Default Font Underline",
                                              "Default Font Weight",
                                              "Default Gridlines Color",
                                              "Default Gridlines Horizontal",
                                              "Default Gridlines Vertical",
                                              "Default Number Field Size",
                                              "Default Open Mode for Databases",
                                              "Default Record Locking",
                                              "Default Text Field Size",
                                              "DPPopPropST",
                                              "ECLST",
                                              "Enable AutoJoin",
                                              "Enable DDE Refresh",
                                              "Enable Font Switching",
                                              "Enable MRU File List",
                                              "Error Trapping",
                                              "FDCategory",
                                              "Followed Hyperlink Color",
                                              "Form Template",
                                              "Four-Digit Year Formatting",
                                              "Four-Digit Year Formatting All Databases",
                                              "General Alignment",
                                              "HlinkTab",
                                              "HTML Template",
                                              "Hyperlink Color",
                                              "Ignore DDE Requests",
                                              "Ime Autocommit",
                                              "IndexesST",
                                              "IPaneST",
                                              "Key Assignment Macro",
                                              "Large Toolbar Buttons",
                                              "Last User",
                                              "Left Margin",
                                              "Log Name AutoCorrect Changes",
                                              "Maximized",
                                              "Move After Enter",
                                              "Move Enclosed Controls",
                                              "NavPane Category",
                                              "NavPane Category Name",
                                              "NavPane Closed",
                                              "NavPane Sort By",
                                              "NavPane View By",
                                              "NavPane Width",
                                              "New Database Sort Order",
                                              "Number of Update Retries",
                                              "Objects Snap to Grid",
                                              "ODBC Refresh Interval (sec)",
                                              "OLE/DDE Timeout (sec)",
                                              "Output All Fields",
                                              "Password",
                                              "Perform Name AutoCorrect",
                                              "Prefs Migrated",
                                              "Project Name",
                                              "Provide Feedback with Sound",
                                              "Refresh Interval (sec)",
                                              "Report Template",
                                              "Right Margin",
                                              "Row Limit",
                                              "Run Permissions",
                                              "Save Login and Password",
                                              "Selection Behavior",
                                              "SGST",
                                              "Show Animations",
                                              "Show Conditions Column",
                                              "Show Grid",
                                              "Show Hidden Objects",
                                              "Show Macro Names Column",
                                              "Show New Object Shortcuts",
                                              "Show Ruler",
                                              "Show Startup Dialog Box",
                                              "Show Status Bar",
                                              "Show System Objects",
                                              "Show Table Names",
                                              "Show Values in Indexed",
                                              "Show Values in Non-Indexed",
                                              "Show Values in Remote",
                                              "Show Values in Server",
                                              "Show Values in Snapshot",
                                              "Show Values Limit",
                                              "ShowWindowsInTaskbar",
                                              "Size of MRU File List",
                                              "Substitute Font Name",
                                              "Syntax Checking",
                                              "Top Margin",
                                              "Track Name AutoCorrect Info",
                                              "Underline Hyperlinks",
                                              "Update Retry Interval (msec)",
                                              "Use Default Printer Setup",
                                              "Use Row Level Locking",
                                              "User Name",
                                              "Warn Width"};
  return names;
}

}  // namespace tavro
