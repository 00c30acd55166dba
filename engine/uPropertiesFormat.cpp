/*
 * Moves database properties, host options and VBA references between the open database and a
 * properties XML file, and keeps them in a TPropertyTable for display. On export,
 * TPropertiesExport::AddPropertyEntry gathers entries into one document under per-context elements
 * and writes it once a file name is passed. On import, RowsOf checks every entry before
 * LoadPropertiesFile appends any, so a bad file leaves the table as it was. ApplyPropertyRow then
 * pushes single rows into the database, the VBA project or the host. The context numbers 0-7 index
 * kContextElements and also give the sort keys.
 */
#include "engine/uPropertiesFormat.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "addin/host/Access.h"
#include "engine/uFormatFiles.h"
#include "engine/uObjectIO.h"
#include "engine/uTableData.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

// Indexed by context number, so the order must match TPropertyContext (index 4 is the VBA project,
// 5 the options).
constexpr std::string_view kContextElements[] = {
    "CurrentDb",       "CurrentProject", "SummaryInfo", "UserDefined",
    "ActiveVBProject", "GetOptions",     "References",  "Connection",
};

bool IsContext(int context) {
  // Relies on the contexts being the contiguous range 0-7, which also keeps kContextElements
  // indexes in bounds.
  return context >= pcCurrentDb && context <= pcConnection;
}

// Whether the file name is that of a properties file in the naming style in force.
bool IsPropertiesFileName(const std::string& fileName) {
  const TSettingsManager* settings = Globals().SettingsManager.get();
  // Without a settings manager the prefix style is assumed.
  const int style = settings ? static_cast<int>(settings->EffectiveNamingPref()) : nsPrefix;
  const char letter = KindLetter(okProperties);
  switch (style) {
    case nsPrefix:
      return !fileName.empty() && fileName.front() == letter;
    case nsSuffix:
      return !fileName.empty() && fileName.back() == letter;
    case nsFolder:
      // In the folder style the kind is given by the folder, so any name is accepted.
      return true;
    default:
      return false;
  }
}

std::string ValueOf(pugi::xml_node parent, const char* child) {
  // Yields an empty string when the child or its attribute is missing.
  return parent.child(child).attribute("value").value();
}

// The rows of a properties document, checked whole before any reaches the table.
std::vector<TPropertyRow> RowsOf(const fs::path& path, const pugi::xml_document& document) {
  std::vector<TPropertyRow> rows;
  for (pugi::xml_node group : document.document_element().children()) {
    if (group.type() != pugi::node_element) continue;
    const pugi::xml_attribute contextAttribute = group.attribute("context");
    // The -1 fallback lies outside 0-7, so a non-numeric context also fails the check below.
    const int context = contextAttribute.as_int(-1);
    if (!contextAttribute || !IsContext(context)) {
      throw std::runtime_error(DescribeFileFault(
          path, "<" + std::string(group.name()) + "> has no context of a properties file"));
    }
    // Connection entries are skipped, so they never reach the table.
    if (context == pcConnection) continue;
    for (pugi::xml_node entry : group.children()) {
      if (entry.type() != pugi::node_element) continue;
      TPropertyRow row;
      row.ObjectType = context;
      row.ImageIndex = context;
      if (context == pcReferences) {
        row.ObjectName = ValueOf(entry, "Name");
        // For references PropertyType holds the position, not a data type.
        row.PropertyType = platform::ReadValueElement(entry, "Position", 0);
        row.PropertyValue = ValueOf(entry, "FullPath");
        row.Sort = ContextSortKey(pcReferences);
      } else {
        row.ObjectName = entry.attribute("name").value();
        row.PropertyType = entry.attribute("type").as_int();
        // Placeholders are expanded here, on reading; the file keeps them unexpanded.
        row.PropertyValue =
            ExpandPlaceholders(com::Variant(std::string(entry.attribute("value").value())))
                .toStringOr("");
        // A missing sort attribute falls back to the context's key, e.g. 3 for SummaryInfo (2 +
        // 1).
        row.Sort = entry.attribute("sort").as_int(ContextSortKey(context));
      }
      // Checked for both entry shapes; one nameless entry throws and discards every row gathered
      // so far.
      if (row.ObjectName.empty()) {
        throw std::runtime_error(
            DescribeFileFault(path, "an entry of <" + std::string(group.name()) + "> has no name"));
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

std::shared_ptr<dao::Document> DatabasesDocument(dao::Database& db, const char* name) {
  // Reaches the SummaryInfo or UserDefined document of the Databases container, whose properties
  // contexts 2 and 3 set.
  return db.Containers()->Item("Databases")->Documents()->Item(name);
}

void SetProjectSetting(const std::string& name, const std::string& value) {
  const auto vbe = FormatHost().VBE();
  const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
  // Without an open VBA project the setting is dropped silently.
  if (!project) return;
  if (name == "Name") {
    project->SetName(value);
  } else if (name == "Description") {
    project->SetDescription(value);
  } else if (name == "HelpContextID") {
    // std::stoi throws on non-numeric text; the caller catches that and skips the setting.
    project->SetHelpContextID(std::stoi(value));
  } else if (name == "HelpFile") {
    // Names other than these four are ignored.
    project->SetHelpFile(value);
  }
}

bool IsGuidText(std::string_view text) {
  // A braced GUID is 38 characters: 32 hex digits, 4 hyphens and the two braces; only length and
  // braces are checked.
  return text.size() == 38 && text.front() == '{' && text.back() == '}';
}

}  // namespace

std::string_view ContextElementName(int context) {
  return IsContext(context) ? kContextElements[context] : std::string_view();
}

int ContextSortKey(int context) {
  // Puts the connection first (0); the others follow in context order, e.g. CurrentDb 1,
  // References 7.
  return context == pcConnection ? 0 : context + 1;
}

// ---- TPropertyTable -------------------------------------------------------------------------

void TPropertyTable::Append(TPropertyRow row) {
  rows_.push_back(std::move(row));
  // The appended row becomes current, so after a series of appends the last row is current.
  current_ = rows_.size() - 1;
  Notify();
}

void TPropertyTable::Clear() {
  rows_.clear();
  current_.reset();
  Notify();
}

std::vector<TPropertyRow> TPropertyTable::SortedRows() const {
  std::vector<TPropertyRow> sorted = rows_;
  // stable_sort keeps rows with equal keys in their appended order; Selected and the values play
  // no part.
  std::stable_sort(sorted.begin(), sorted.end(), [](const TPropertyRow& a, const TPropertyRow& b) {
    return std::tie(a.Sort, a.ImageIndex, a.ObjectName) <
           std::tie(b.Sort, b.ImageIndex, b.ObjectName);
  });
  return sorted;
}

void TPropertyTable::First() {
  if (rows_.empty()) {
    current_.reset();
  } else {
    current_ = 0;
  }
  Notify();
}

void TPropertyTable::EndUpdate() {
  // Calls nest: two BeginUpdate calls need two EndUpdate calls before the held-back notification
  // fires, and only if something changed in between. Extra EndUpdate calls at zero do nothing.
  if (updating_ > 0 && --updating_ == 0 && pending_) Notify();
}

void TPropertyTable::Notify() {
  if (updating_ > 0) {
    // Collapses any number of changes inside an update into a single Changed call at the end.
    pending_ = true;
    return;
  }
  pending_ = false;
  if (Changed) Changed();
}

// ---- writing --------------------------------------------------------------------------------

bool TPropertiesExport::AddPropertyEntry(const std::string& name, int typeOrPosition,
                                         const std::string& value, const std::string& fileName,
                                         int context) {
  try {
    const std::string_view element = ContextElementName(context);
    if (element.empty()) {
      throw std::runtime_error("there is no property context " + std::to_string(context));
    }
    if (!document_) {
      // The document is created lazily by the first entry after construction or after a write.
      document_.emplace(NewFormatDocument());
      document_->append_child("Properties");
    }
    pugi::xml_node root = document_->document_element();
    pugi::xml_node group = root.child(std::string(element).c_str());
    if (!group) {
      // The context attribute is written only when the group is created, so later entries of the
      // same context share one element.
      group = root.append_child(std::string(element).c_str());
      group.append_attribute("context").set_value(context);
    }
    if (context == pcReferences) {
      pugi::xml_node reference = group.append_child("Reference");
      platform::AddValueElement(reference, "Name", name);
      platform::AddValueElement(reference, "FullPath", value);
      platform::AddValueElement(reference, "Position", std::to_string(typeOrPosition));
    } else {
      // The element's name is only a label (the reader takes the attribute); it is made a valid
      // XML name so that no property name can spoil the document.
      pugi::xml_node entry = group.append_child(RowElementName(name).c_str());
      entry.append_attribute("name").set_value(name.c_str());
      entry.append_attribute("type").set_value(typeOrPosition);
      entry.append_attribute("value").set_value(value.c_str());
      entry.append_attribute("sort").set_value(ContextSortKey(context));
    }
    if (!fileName.empty()) {
      const fs::path file(fileName);
      if (file.has_parent_path()) fs::create_directories(file.parent_path());
      WriteFormatFile(file, FormatDocumentText(*document_));
      // After a successful write the next entry starts a fresh document; if writing throws, the
      // document is kept.
      document_.reset();
    }
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(platform::Format("[ERR] The property '%s' could not be written: %s", name,
                                std::string(error.what())));
    return false;
  }
}

fs::path PropertiesFile() {
  return StandardObjectFile(okProperties, "Properties");
}

// ---- reading --------------------------------------------------------------------------------

bool LoadPropertiesFile(const fs::path& path, TPropertyTable& table) {
  // Checked before any read so a foreign file gives false without a log line.
  if (!IsPropertiesFileName(path.filename().string())) return false;
  try {
    const pugi::xml_document document = LoadFormatDocument(path, "Properties");
    // All rows are built first; a fault here throws before the table is touched.
    std::vector<TPropertyRow> rows = RowsOf(path, document);
    table.BeginUpdate();
    for (TPropertyRow& row : rows) table.Append(std::move(row));
    // Moves current from the last appended row to row 0; with no rows it clears current. Inside
    // the update, so observers get one notification.
    table.First();
    table.EndUpdate();
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(platform::Format("[ERR] Error reading the properties file '%s': %s", path.string(),
                                std::string(error.what())));
    return false;
  }
}

bool ApplyPropertyRow(const std::string& name, int type, const std::string& value, int context) {
  try {
    switch (context) {
      case pcCurrentDb:
        SetObjectProperty(*FormatDatabase(), name, com::Variant(value), type);
        break;
      case pcCurrentProject:
        SetProjectProperty(name, value);
        break;
      case pcSummaryInfo:
      case pcUserDefined: {
        const auto db = FormatDatabase();
        const auto document =
            DatabasesDocument(*db, context == pcSummaryInfo ? "SummaryInfo" : "UserDefined");
        SetObjectProperty(*document, name, com::Variant(value), type);
        break;
      }
      // Exceptions of the VBA project and options cases are swallowed inside, so these contexts
      // return true even when refused.
      case pcVBProject:
        try {
          SetProjectSetting(name, value);
        } catch (const std::exception&) {
          // A setting the project refuses is skipped.
        }
        break;
      case pcOptions:
        try {
          FormatHost().SetOption(name, com::Variant(value));
        } catch (const std::exception&) {
          // An option the host does not know or refuses is skipped.
        }
        break;
      // References and connection rows are not applied here and still count as success.
      default:
        break;
    }
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(platform::Format("[ERR] The property '%s' could not be set: %s", name,
                                std::string(error.what())));
    return false;
  }
}

bool AddReference(const std::string& path) {
  try {
    const auto vbe = FormatHost().VBE();
    const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
    if (!project) throw std::runtime_error("no VBA project is open");
    if (IsGuidText(path)) {
      // Version 0.0 is passed for a GUID reference.
      project->References()->AddFromGuid(path, 0, 0);
    } else {
      project->References()->AddFromFile(path);
    }
    LogOrTrace(GetTextFmt(665, path));
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(696, path, std::string(error.what())));
    return false;
  }
}

void AddReferenceRows(TPropertyTable& table) {
  const auto vbe = FormatHost().VBE();
  const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
  if (!project) return;
  const auto references = project->References();
  table.BeginUpdate();
  // References are numbered from 1, and that number is stored as the row's position.
  for (int position = 1, count = references->Count(); position <= count; ++position) {
    const auto reference = references->Item(position);
    // Built-in references are left out of the table.
    if (reference->BuiltIn()) continue;
    TPropertyRow row;
    row.ObjectName =
        platform::Format("%s %d.%d", reference->Name(), reference->Major(), reference->Minor());
    row.PropertyType = position;
    // A reference without a file path is identified by its GUID instead.
    row.PropertyValue = reference->FullPath().empty() ? reference->GUID() : reference->FullPath();
    row.ObjectType = pcReferences;
    row.ImageIndex = pcReferences;
    row.Sort = ContextSortKey(pcReferences);
    if (reference->IsBroken()) {
      LogOrTrace(platform::Format("[WRN] The reference '%s' is broken: its file '%s' is missing.",
                                  reference->Name(), reference->FullPath()));
    }
    // Broken references are still appended after the warning, so they remain in the table.
    table.Append(std::move(row));
  }
  // No First call here, so the last appended row stays current.
  table.EndUpdate();
}

}  // namespace tavro
