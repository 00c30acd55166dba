#include "engine/uTableFormat.h"

#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/Dao.h"
#include "engine/uObjectIO.h"
#include "engine/uRelationFormat.h"
#include "engine/uSqlStatements.h"
#include "engine/uTableData.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/text/AtomicFile.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

constexpr int kTableKind = 0;
// The root's attribute that names the fingerprint of the data file written with the definition.
constexpr const char* kDataStampAttribute = "dataStamp";
// Access allows table names of up to 64 characters.
constexpr std::size_t kMaxTableName = 64;

TSettingsManager& Settings() {
  TSettingsManager* settings = Globals().SettingsManager.get();
  if (settings == nullptr) throw std::runtime_error("no settings manager");
  return *settings;
}

std::shared_ptr<dao::Database> CurrentDatabase() {
  const auto& application = Globals().Application;
  if (!application) throw std::runtime_error("no host application");
  auto db = application->CurrentDb();
  if (!db) throw std::runtime_error("no database is open");
  return db;
}

// Whether `name` can stand as an element name: an XML name without a namespace colon.
bool IsElementName(std::string_view name) {
  if (name.empty()) return false;
  auto start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
  };
  if (!start(static_cast<unsigned char>(name.front()))) return false;
  if (name.size() >= 3 && (name[0] == 'x' || name[0] == 'X') &&
      (name[1] == 'm' || name[1] == 'M') && (name[2] == 'l' || name[2] == 'L')) {
    return false;
  }
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (!start(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return true;
}

void Log(const std::string& text) {
  LogOrTrace(text);
}

// ---- Export --------------------------------------------------------------------------------

void AddTableProperties(pugi::xml_node root, dao::TableDef& table) {
  pugi::xml_node properties = root.append_child("Properties");
  const auto collection = table.Properties();
  for (const std::string& name : Settings().TableProperties) {
    try {
      if (!IsElementName(name)) continue;
      const auto property = collection->Find(name);
      if (!property) continue;
      const int type = property->Type();
      const std::string value = EscapeControlCharacters(ValueText(property->Value()));
      pugi::xml_node child = properties.append_child(name.c_str());
      child.append_attribute("type").set_value(type);
      child.append_attribute("value").set_value(value.c_str());
    } catch (const std::exception&) {
      // A property that cannot be read is left out.
    }
  }
}

void AddFieldDefs(pugi::xml_node root, dao::TableDef& table) {
  pugi::xml_node fieldDefs = root.append_child("FieldDefs");
  const auto fields = table.Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    const auto field = fields->Item(i);
    if (field->Attributes() & dao::dbSystemField) continue;
    pugi::xml_node element = fieldDefs.append_child(("Field_" + std::to_string(i)).c_str());
    element.append_attribute("name").set_value(field->Name().c_str());
    const auto properties = field->Properties();
    for (int p = 0; p < properties->Count(); ++p) {
      try {
        const auto property = properties->Item(p);
        const int type = property->Type();
        if (type == dao::dbBinary) continue;
        const std::string name = property->Name();
        const std::string tag = CleanTagName(name);
        if (!IsElementName(tag)) continue;
        const std::string value = EscapeControlCharacters(ValueText(property->Value()));
        pugi::xml_node child = element.append_child(tag.c_str());
        child.append_attribute("name").set_value(name.c_str());
        child.append_attribute("type").set_value(type);
        child.append_attribute("value").set_value(value.c_str());
      } catch (const std::exception&) {
        // A property whose value cannot be read is left out.
      }
    }
  }
}

void AddIndexes(pugi::xml_node root, dao::TableDef& table) {
  const auto indexes = table.Indexes();
  if (indexes->Count() == 0) return;
  pugi::xml_node element = root.append_child("Indexes");
  for (int i = 0; i < indexes->Count(); ++i) {
    const auto index = indexes->Item(i);
    if (index->Foreign()) continue;
    pugi::xml_node child = element.append_child(("Index_" + std::to_string(i)).c_str());
    child.append_attribute("name").set_value(index->Name().c_str());
    const auto properties = index->Properties();
    for (int p = 0; p < properties->Count(); ++p) {
      try {
        const auto property = properties->Item(p);
        const std::string name = property->Name();
        if (!IsElementName(name)) continue;
        const std::string value = EscapeControlCharacters(ValueText(property->Value()));
        child.append_child(name.c_str()).append_attribute("value").set_value(value.c_str());
      } catch (const std::exception&) {
        // An index property that cannot be read is left out.
      }
    }
    child.append_child("Fields")
        .append_child("FieldNames")
        .append_attribute("value")
        .set_value(index->FieldList().c_str());
  }
}

// Whether records go into the definition file itself (rather than a data file).
bool SeparateDataFor(bool linked) {
  const TSettingsManager& settings = Settings();
  return linked ? settings.SeparateDataLinked : settings.SeparateData;
}

// The record limits of an export: for the definition file and for the data file (below 0:
// none).
struct TRecordLimits {
  int definition = -1;
  int dataFile = -1;
};

TRecordLimits ChooseRecordLimits(bool linked) {
  const TSettingsManager& settings = Settings();
  TRecordLimits limits;
  if (!settings.ExportData) return limits;
  if (linked && settings.StructureOnly) return limits;
  const int limit = linked ? settings.MaxRecordsLinked : settings.MaxRecords;
  if (SeparateDataFor(linked)) {
    limits.dataFile = limit;
  } else {
    limits.definition = limit;
  }
  return limits;
}

bool ExportServerTable(const std::string& tableName, const fs::path& file) {
  const auto tables = Globals().Application->CurrentData()->AllTables();
  const auto entry = tables->Item(tableName);
  platform::WriteFileAtomically(file, entry->Name() + "\r\n" + entry->FullName() + "\r\n");
  return true;
}

// ---- Import --------------------------------------------------------------------------------

// A field as the first pass of the import builds it.
struct TFieldSpec {
  pugi::xml_node element;
  std::string name;
  int type = 0;
  int size = 0;
  int attributes = 0;
};

// What a definition file asks for, read and checked before the database is touched.
struct TTableFile {
  pugi::xml_document document;          // without the records of `Rows`
  std::unique_ptr<TXmlRowReader> rows;  // the records of `Rows`, read where the document ends
  std::string name;
  std::string dataStamp;  // the fingerprint of the data file written with this definition
  bool foreign = false;
  std::string connect;
  std::string sourceTableName;
  std::vector<TFieldSpec> fields;
};

std::string Describe(const fs::path& file, const std::string& fault) {
  return "'" + file.string() + "': " + fault;
}

int RequiredInt(const fs::path& file, pugi::xml_node fieldElement, const char* child) {
  const pugi::xml_node node = fieldElement.child(child);
  const pugi::xml_attribute value = node.attribute("value");
  const std::string where =
      std::string(fieldElement.name()) + " ('" + fieldElement.attribute("name").value() + "')";
  if (!node || !value) {
    throw std::runtime_error(Describe(file, where + " has no " + child + " value"));
  }
  try {
    std::size_t used = 0;
    const std::string text = value.value();
    const long long number = std::stoll(text, &used);
    if (used != text.size() || number < INT32_MIN || number > UINT32_MAX)
      throw std::out_of_range(text);
    return static_cast<int>(static_cast<std::int64_t>(number));
  } catch (const std::exception&) {
    throw std::runtime_error(Describe(
        file, where + " has the " + child + " value '" + value.value() + "', not a number"));
  }
}

TTableFile ReadTableFile(const fs::path& file) {
  TTableFile table;
  TDefinitionFile definition = ReadDefinitionFile(file);
  table.document = std::move(definition.Document);
  table.rows = std::move(definition.Rows);
  const pugi::xml_node root = table.document.document_element();
  if (std::string_view(root.name()) != "TableDef") {
    throw std::runtime_error(
        Describe(file, "not a table definition (root element '" + std::string(root.name()) + "')"));
  }
  table.name = root.attribute("name").value();
  if (table.name.empty()) throw std::runtime_error(Describe(file, "the table has no name"));
  const pugi::xml_attribute foreign = root.attribute("foreign");
  if (!foreign) throw std::runtime_error(Describe(file, "the attribute 'foreign' is missing"));
  table.foreign = platform::AttributeBool(root, "foreign", false);
  table.dataStamp = root.attribute(kDataStampAttribute).value();
  if (std::string_view(root.child("SQL").text().get()).empty()) {
    throw std::runtime_error(Describe(file, "the SQL text is missing"));
  }
  if (table.foreign) {
    const pugi::xml_node source = root.child("Source");
    table.connect = source.attribute("Connect").value();
    table.sourceTableName = source.attribute("SourceTableName").value();
  }
  for (pugi::xml_node element : root.child("FieldDefs").children()) {
    if (element.type() != pugi::node_element) continue;
    TFieldSpec spec;
    spec.element = element;
    spec.name = element.attribute("name").value();
    if (spec.name.empty()) {
      throw std::runtime_error(Describe(file, std::string(element.name()) + " has no field name"));
    }
    spec.type = RequiredInt(file, element, "Type");
    spec.size = RequiredInt(file, element, "Size");
    spec.attributes = RequiredInt(file, element, "Attributes");
    table.fields.push_back(std::move(spec));
  }
  return table;
}

// Sets the property `name` of `owner` to the text `value`, or creates and appends it with
// `type` when the owner has none. Failures (read-only properties among them) propagate.
void SetOrAppendProperty(dao::PropertyOwner& owner, const std::string& name, int type,
                         const std::string& value) {
  const auto properties = owner.Properties();
  if (const auto property = properties->Find(name)) {
    property->SetValue(com::Variant(value));
    return;
  }
  properties->Append(owner.CreateProperty(name, type, com::Variant(value)));
}

void SetFieldProperties(dao::TableDef& table, const std::vector<TFieldSpec>& specs) {
  const auto fields = table.Fields();
  for (const TFieldSpec& spec : specs) {
    const auto field = fields->Item(spec.name);
    for (pugi::xml_node child : spec.element.children()) {
      if (child.type() != pugi::node_element) continue;
      const pugi::xml_attribute value = child.attribute("value");
      if (!value) continue;
      try {
        SetOrAppendProperty(*field, child.name(), child.attribute("type").as_int(dao::dbText),
                            UnescapeControlCharacters(value.value()));
      } catch (const std::exception&) {
        // Read-only properties (Name, Type, Size ...) and refused values are skipped.
      }
    }
  }
}

void AddIndexes(dao::TableDef& table, pugi::xml_node indexes) {
  int position = 0;
  for (pugi::xml_node element : indexes.children()) {
    if (element.type() != pugi::node_element) continue;
    const pugi::xml_attribute nameAttribute = element.attribute("name");
    const std::string name =
        nameAttribute ? std::string(nameAttribute.value()) : "Index_" + std::to_string(position);
    ++position;
    const auto index = table.CreateIndex(name);
    for (pugi::xml_node child : element.children()) {
      if (child.type() != pugi::node_element) continue;
      try {
        if (std::string_view(child.name()) == "Fields") {
          std::string list;
          for (pugi::xml_node field : child.children()) list += field.attribute("value").value();
          if (!list.empty()) index->SetFieldList(list);
          continue;
        }
        const pugi::xml_attribute value = child.attribute("value");
        if (!value) continue;
        SetOrAppendProperty(*index, child.name(), child.attribute("type").as_int(dao::dbText),
                            UnescapeControlCharacters(value.value()));
      } catch (const std::exception&) {
        // An index property that cannot be set is skipped.
      }
    }
    table.Indexes()->Append(index);
  }
}

// A name no table or query has, for building a table beside the one it replaces.
std::string FreeTableName(dao::Database& db, const std::string& base, const char* tag) {
  const auto tables = db.TableDefs();
  const auto queries = db.QueryDefs();
  for (int n = 1;; ++n) {
    std::string candidate = "~" + std::string(tag) + std::to_string(n) + "_" + base;
    if (candidate.size() > kMaxTableName) candidate.resize(kMaxTableName);
    if (!tables->Find(candidate) && !queries->Find(candidate)) return candidate;
  }
}

// Drops the table being built unless the import completed.
class TTableUnderConstruction {
 public:
  TTableUnderConstruction(std::shared_ptr<dao::Database> db, std::string name)
      : db_(std::move(db)), name_(std::move(name)) {}
  ~TTableUnderConstruction() {
    if (done_) return;
    try {
      const auto tables = db_->TableDefs();
      tables->Refresh();
      if (tables->Find(name_)) tables->Delete(name_);
    } catch (const std::exception& e) {
      Log("[ERR] The unfinished table '" + name_ + "' could not be removed: " + e.what());
    }
  }
  TTableUnderConstruction(const TTableUnderConstruction&) = delete;
  TTableUnderConstruction& operator=(const TTableUnderConstruction&) = delete;

  const std::string& Name() const { return name_; }
  void Done() { done_ = true; }

 private:
  std::shared_ptr<dao::Database> db_;
  std::string name_;
  bool done_ = false;
};

void RenameTable(dao::Database& db, const std::string& from, const std::string& to) {
  const auto tables = db.TableDefs();
  tables->Item(from)->SetName(to);
  tables->Refresh();
}

// Puts the complete table `built` in the place of `name`. An existing table of that name is
// deleted (overwrite) or renamed to the next free "name1", "name2" ... name; when a step fails,
// the steps before it are undone and the error propagates.
void ReplaceTable(dao::Database& db, const std::string& built, const std::string& name,
                  bool overwrite) {
  const auto tables = db.TableDefs();
  tables->Refresh();
  const auto existing = tables->Find(name);
  if (!existing) {
    RenameTable(db, built, name);
    return;
  }
  const std::string existingName = existing->Name();
  if (!overwrite) {
    if (!RenameExistingObject(kTableKind, existingName)) {
      throw std::runtime_error("the existing table '" + existingName + "' could not be renamed");
    }
    RenameTable(db, built, name);
    return;
  }
  // One transaction: a crash or a failing step leaves the old table under its name, with its
  // relations.
  const std::string backup = FreeTableName(db, name, "old");
  db.BeginTrans();
  try {
    // The table's relations leave with it and come back on its successor; should a step fail,
    // the rollback puts them back as they were.
    TTableRelations relations(db, existingName);
    relations.Keep();
    RenameTable(db, existingName, backup);
    RenameTable(db, built, name);
    relations.PutBack(name);
    tables->Delete(backup);
    db.CommitTrans();
  } catch (...) {
    db.Rollback();
    tables->Refresh();
    throw;
  }
}

// Tables that an interrupted import of `name` left behind: a half-built "~newN_name" is
// removed; a "~oldN_name" (a swap interrupted before swaps were one transaction) takes its
// name back when no table has it, and is removed otherwise.
// Clears one leftover of an interrupted import of `name`: a half-built table (`built`) is
// removed; a copy of the replaced table takes the name back when no table has it, else it goes.
void ClearLeftover(dao::Database& db, const std::string& leftover, bool built,
                   const std::string& name) {
  const auto tables = db.TableDefs();
  if (built || tables->Find(name)) {
    Log("[WRN] Removing the table '" + leftover + "' of an interrupted import.");
    tables->Delete(leftover);
  } else {
    Log("[WRN] Restoring the table '" + name + "' from '" + leftover +
        "' of an interrupted import.");
    RenameTable(db, leftover, name);
  }
  tables->Refresh();
}

void ClearInterruptedImport(dao::Database& db, const std::string& name) {
  const auto tables = db.TableDefs();
  for (int n = 1;; ++n) {
    const std::string suffix = std::to_string(n) + "_" + name;
    const auto built = tables->Find(("~new" + suffix).substr(0, kMaxTableName));
    const auto old = tables->Find(("~old" + suffix).substr(0, kMaxTableName));
    if (!built && !old) return;
    if (built) ClearLeftover(db, built->Name(), true, name);
    if (old) ClearLeftover(db, old->Name(), false, name);
  }
}

std::optional<fs::path> RecordsDataFile(const fs::path& file, const TTableFile& table) {
  const TSettingsManager& settings = Settings();
  const bool separate = table.foreign ? settings.SeparateDataLinked && !settings.StructureOnly
                                      : settings.SeparateData;
  if (!separate) return std::nullopt;
  return fs::path(ChangeFileExt(file.string(), ".dat"));
}

void BuildLocalTable(dao::Database& db, const std::string& buildName, const TTableFile& spec) {
  const auto definition = db.CreateTableDef(buildName);
  const auto fields = definition->Fields();
  for (const TFieldSpec& field : spec.fields) {
    const auto created = definition->CreateField(field.name, field.type, field.size);
    created->SetAttributes(field.attributes);
    fields->Append(created);
  }
  const auto tables = db.TableDefs();
  tables->Append(definition);
  tables->Refresh();
}

// Adds the records of the definition's data file or of its `Rows` element. What ReadRows did.
TReadRowsResult AddRecords(dao::TableDef& table, const fs::path& file, TTableFile& spec) {
  const std::string& name = spec.name;
  if (const auto dataFile = RecordsDataFile(file, spec)) {
    if (!fs::exists(*dataFile)) {
      Log(GetTextFmt(139, dataFile->string()));
      return {};
    }
    TXmlRowReader reader(*dataFile, "TableData");
    const TReadRowsResult result = ReadRows(table, reader, name);
    if (!spec.dataStamp.empty() && reader.Stamp() != spec.dataStamp) {
      throw std::runtime_error("the data file '" + dataFile->string() +
                               "' was not written with the definition '" + file.string() +
                               "' (an export was interrupted, or one of the two files was "
                               "changed on its own): export the table again");
    }
    return result;
  }
  if (!spec.rows) return {};
  return ReadRows(table, *spec.rows, name);
}

void SetTableProperties(dao::TableDef& table, pugi::xml_node properties) {
  for (pugi::xml_node child : properties.children()) {
    if (child.type() != pugi::node_element) continue;
    SetObjectProperty(table, child.name(),
                      com::Variant(UnescapeControlCharacters(child.attribute("value").value())),
                      child.attribute("type").as_int(dao::dbText));
  }
}

bool ImportJetTable(const fs::path& file, std::string& tableName) {
  TTableFile spec = ReadTableFile(file);
  tableName = spec.name;
  const auto db = CurrentDatabase();
  const TSettingsManager& settings = Settings();
  const bool asLink = spec.foreign && !settings.ImportAsLocal;

  ClearInterruptedImport(*db, spec.name);
  TTableUnderConstruction building(db, FreeTableName(*db, spec.name, "new"));
  TReadRowsResult records;
  if (asLink) {
    const auto definition = db->CreateTableDef(building.Name());
    definition->SetConnect(spec.connect);
    definition->SetSourceTableName(spec.sourceTableName);
    const auto tables = db->TableDefs();
    tables->Append(definition);
    tables->Refresh();
  } else {
    BuildLocalTable(*db, building.Name(), spec);
  }
  const auto table = db->TableDefs()->Item(building.Name());
  const pugi::xml_node root = spec.document.document_element();
  if (!asLink) {
    SetFieldProperties(*table, spec.fields);
    const pugi::xml_node indexes = root.child("Indexes");
    if (indexes.first_child()) AddIndexes(*table, indexes);
    if (settings.ExportData) records = AddRecords(*table, file, spec);
  }
  SetTableProperties(*table, root.child("Properties"));
  ReplaceTable(*db, building.Name(), spec.name, settings.Overwrite);
  building.Done();
  // The table stands, but without values the file holds: the import counts as failed. (Fields
  // the table lacks were warned about and are not a failure.)
  if (records.RefusedValues > 0) {
    const std::string fault = std::to_string(records.RefusedValues) + " value(s) were not accepted";
    Log(GetTextFmt(669, spec.name, Describe(file, fault + " (see the warnings above)")));
    return false;
  }
  return true;
}

}  // namespace

// ---- Public functions ----------------------------------------------------------------------

std::string CleanTagName(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case ' ':
      case '(':
      case ')':
      case '-':
      case '/':
      case '[':
      case '\\':
      case ']':
        break;
      default:
        result += c;
    }
  }
  return result;
}

void ClearInterruptedImports(dao::Database& db) {
  std::vector<std::string> leftovers;
  {
    const auto records =
        db.OpenRecordset("SELECT Name FROM MSysObjects WHERE Type=1 AND Left$(Name,1)='~'",
                         dao::dbOpenSnapshot, dao::dbReadOnly);
    for (; !records->Eof(); records->MoveNext()) {
      leftovers.push_back(records->Value("Name").toString());
    }
  }
  for (const std::string& leftover : leftovers) {
    // "~new" or "~old", a number, "_" and the name of the table the import was for.
    const std::string_view tag = std::string_view(leftover).substr(0, 4);
    if (tag != "~new" && tag != "~old") continue;
    std::size_t at = 4;
    while (at < leftover.size() && leftover[at] >= '0' && leftover[at] <= '9') ++at;
    if (at == 4 || at + 1 >= leftover.size() || leftover[at] != '_') continue;
    const bool built = tag == "~new";
    if (!built && leftover.size() >= kMaxTableName) {
      // The table's name may be cut short here: which table the copy belongs to is not known
      // for sure, so it stays.
      Log("[WRN] The table '" + leftover +
          "' of an interrupted import is kept: its name is too long to tell its table.");
      continue;
    }
    ClearLeftover(db, leftover, built, leftover.substr(at + 1));
  }
}

bool TableExists(const std::string& name) {
  try {
    const auto table = CurrentDatabase()->TableDefs()->Find(name);
    return table && table->Name() == name;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsLinkedTableFile(const fs::path& file) {
  try {
    const TDefinitionFile definition = ReadDefinitionFile(file);
    return platform::AttributeBool(definition.Document.document_element(), "foreign", false);
  } catch (const std::exception&) {
    return false;
  }
}

void WriteTableDefinition(dao::TableDef& table, bool withIndexes, int maxRecords,
                          const std::function<void(std::string_view)>& sink,
                          const std::string& dataStamp) {
  pugi::xml_document document;
  platform::XmlDeclaration declaration;  // version 1.0, utf-8, standalone
  platform::SetDeclaration(document, declaration);
  pugi::xml_node root = document.append_child("TableDef");
  const std::string name = table.Name();
  const std::string connect = table.Connect();
  const bool linked = !connect.empty();
  root.append_attribute("name").set_value(name.c_str());
  root.append_attribute("foreign").set_value(linked ? "True" : "False");
  if (!dataStamp.empty()) root.append_attribute(kDataStampAttribute).set_value(dataStamp.c_str());
  AddTableProperties(root, table);
  if (linked) {
    pugi::xml_node source = root.append_child("Source");
    source.append_attribute("Connect").set_value(connect.c_str());
    source.append_attribute("SourceTableName").set_value(table.SourceTableName().c_str());
  }
  root.append_child("SQL").text().set(CreateTableStatement(table).c_str());
  AddFieldDefs(root, table);
  if (withIndexes) AddIndexes(root, table);

  platform::XmlSaveOptions options;
  options.declaration = declaration;
  options.crlf = true;
  std::string text = platform::XmlDocumentToString(document, options);
  if (maxRecords < 0 || !Settings().IsDataTable(name) || SeparateDataFor(linked)) {
    sink(text);
    return;
  }

  // The records are streamed in place of the closing tag of the root.
  constexpr std::string_view kClose = "</TableDef>\r\n";
  if (!std::string_view(text).ends_with(kClose)) {
    throw std::logic_error("unexpected end of the table definition text");
  }
  text.resize(text.size() - kClose.size());
  TXmlStreamWriter out(text, sink, true, 1);
  WriteRows(out, table, maxRecords);
  text += kClose;
  out.Flush();
}

std::string WriteTableDefinition(dao::TableDef& table, bool withIndexes, int maxRecords) {
  std::string text;
  WriteTableDefinition(table, withIndexes, maxRecords,
                       [&text](std::string_view bytes) { text.append(bytes); });
  return text;
}

bool ExportTable(const std::string& tableName, const fs::path& file) {
  try {
    if (!IsJetProject()) return ExportServerTable(tableName, file);
    const auto table = CurrentDatabase()->TableDefs()->Item(tableName);
    if (table->Fields()->Count() == 0) return true;
    const bool linked = !table->Connect().empty();
    if (linked && !Settings().ExportLinked) return true;
    const TRecordLimits limits = ChooseRecordLimits(linked);
    const fs::path dataFile = ChangeFileExt(file.string(), ".dat");
    // Files of exports that were killed before they were complete.
    platform::RemoveStaleTemporaries(file);
    platform::RemoveStaleTemporaries(dataFile);
    // The definition is begun first, so a read-only definition file is refused before any
    // work; it takes its place after the data file, naming the data file's fingerprint.
    platform::AtomicFile output(file);
    std::string dataStamp;
    if (limits.dataFile >= 0 && Settings().IsDataTable(tableName)) {
      TRowStamp stamp;
      WriteTableDataFile(*table, dataFile, limits.dataFile, &stamp);
      dataStamp = stamp.Text();
    }
    WriteTableDefinition(
        *table, Settings().ExportIndexes, limits.definition,
        [&output](std::string_view bytes) { output.Write(bytes); }, dataStamp);
    output.Commit();
    return true;
  } catch (const std::exception& e) {
    Log(GetTextFmt(663, tableName, e.what()));
    return false;
  }
}

bool ImportTable(const fs::path& file) {
  std::string tableName = file.stem().string();
  try {
    if (!IsJetProject()) {
      throw std::runtime_error(Describe(file, "tables are imported only into file databases"));
    }
    return ImportJetTable(file, tableName);
  } catch (const std::exception& e) {
    Log(GetTextFmt(669, tableName, e.what()));
    return false;
  }
}

}  // namespace tavro
