/*
 * Saves a table relation of the open database to an XML file and recreates it from one, and
 * temporarily removes and puts back the relations of a table. RelationDefOf turns a live relation
 * into a TRelationDef, and AppendRelation builds a relation from one; both file directions and
 * TTableRelations go through these two. ReadRelation replaces a relation of the same name and
 * reinstates the old one if the new one is refused. TTableRelations takes a table's relations out
 * on construction and puts them back on destruction unless kept_ is set; in between, PutBack can
 * recreate them against a renamed table.
 */
#include "engine/uRelationFormat.h"

#include <charconv>
#include <optional>
#include <stdexcept>

#include "addin/host/Dao.h"
#include "engine/uFormatFiles.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uTexts.h"
#include "platform/util/Util.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

std::string BuildRelationText(dao::Database& db, const std::string& name) {
  const auto relation = db.Relations()->Item(name);
  const TRelationDef def = RelationDefOf(*relation);

  // The flag means something only in a replica.
  const bool partialReplica = !db.ReplicaID().empty() && def.partialReplica;

  pugi::xml_document document = NewFormatDocument();
  pugi::xml_node root = document.append_child("Relation");
  platform::AddValueElement(root, "Name", def.name);
  platform::AddValueElement(root, "Table", def.table);
  platform::AddValueElement(root, "ForeignTable", def.foreignTable);
  platform::AddValueElement(root, "Attributes", std::to_string(def.attributes));
  platform::AddValueElement(root, "PartialReplica", partialReplica ? "True" : "False");
  pugi::xml_node fields = root.append_child("Fields");
  for (std::size_t i = 0; i < def.fields.size(); ++i) {
    // The element names Field_0, Field_1, ... are only labels; the reader takes the name and
    // foreignname attributes and ignores the element name.
    pugi::xml_node field = fields.append_child(("Field_" + std::to_string(i)).c_str());
    field.append_attribute("name").set_value(def.fields[i].first.c_str());
    field.append_attribute("foreignname").set_value(def.fields[i].second.c_str());
  }
  return FormatDocumentText(document);
}

// The `value` of the root's child `key`; throws naming the file when it is missing or empty.
std::string RequiredValue(const fs::path& file, pugi::xml_node root, const char* key) {
  const pugi::xml_attribute value = root.child(key).attribute("value");
  if (!value || *value.value() == '\0') {
    throw std::runtime_error(DescribeFileFault(file, std::string("<") + key + "> has no value"));
  }
  return value.value();
}

TRelationDef ReadRelationFile(const fs::path& file) {
  const pugi::xml_document document = LoadFormatDocument(file, "Relation");
  const pugi::xml_node root = document.document_element();
  TRelationDef def;
  const std::string attributes = RequiredValue(file, root, "Attributes");
  // from_chars also stops at the first non-digit, so the end check below rejects text such as
  // "258x", which would otherwise parse as 258.
  const auto [end, error] =
      std::from_chars(attributes.data(), attributes.data() + attributes.size(), def.attributes);
  if (error != std::errc() || end != attributes.data() + attributes.size()) {
    throw std::runtime_error(
        DescribeFileFault(file, "<Attributes> is not a whole number: '" + attributes + "'"));
  }
  def.foreignTable = RequiredValue(file, root, "ForeignTable");
  def.table = RequiredValue(file, root, "Table");
  def.name = RequiredValue(file, root, "Name");
  // A missing <Fields> element yields a relation with no fields rather than an error.
  for (pugi::xml_node field : root.child("Fields").children()) {
    if (field.type() != pugi::node_element) continue;
    const pugi::xml_attribute name = field.attribute("name");
    const pugi::xml_attribute foreignName = field.attribute("foreignname");
    if (!name || !foreignName) {
      throw std::runtime_error(DescribeFileFault(
          file, "<" + std::string(field.name()) + "> lacks its name or foreignname"));
    }
    def.fields.emplace_back(name.value(), foreignName.value());
  }
  return def;
}

// `def` with every reference to `from` (any letter case) turned into `to`.
TRelationDef OnTable(TRelationDef def, const std::string& from, const std::string& to) {
  // Matching ignores letter case, e.g. "orders" with from "Orders" and to "Orders2" becomes
  // "Orders2".
  if (platform::EqualsNoCase(def.table, from)) def.table = to;
  if (platform::EqualsNoCase(def.foreignTable, from)) def.foreignTable = to;
  return def;
}

}  // namespace

TRelationDef RelationDefOf(dao::Relation& relation) {
  TRelationDef def;
  def.name = relation.Name();
  def.table = relation.Table();
  def.foreignTable = relation.ForeignTable();
  def.attributes = relation.Attributes();
  try {
    // Outside a replica this property throws; the fallback keeps the def usable there.
    def.partialReplica = relation.PartialReplica();
  } catch (const std::exception&) {
    def.partialReplica = false;  // meaningful only in a replica
  }
  const auto fields = relation.Fields();
  const int count = fields->Count();
  def.fields.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const auto field = fields->Item(i);
    def.fields.emplace_back(field->Name(), field->ForeignName());
  }
  return def;
}

void AppendRelation(dao::Database& db, const TRelationDef& def) {
  // The relation is fully built before Relations()->Append, which makes it part of the database.
  const auto relation = db.CreateRelation(def.name, def.table, def.foreignTable, def.attributes);
  if (def.partialReplica) relation->SetPartialReplica(true);
  const auto fields = relation->Fields();
  for (const auto& [name, foreignName] : def.fields) {
    const auto field = relation->CreateField(name);
    field->SetForeignName(foreignName);
    fields->Append(field);
  }
  db.Relations()->Append(relation);
}

std::string WriteRelation(const std::string& name) {
  try {
    return BuildRelationText(*FormatDatabase(), name);
  } catch (const std::exception& error) {
    // Logs and rethrows, so ExportRelation adds its own log line for the same failure.
    LogOrTrace(GetTextFmt(668, name, std::string(error.what())));
    throw;
  }
}

bool ExportRelation(const std::string& name, const fs::path& file) {
  try {
    WriteFormatFile(file, WriteRelation(name));
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(689, name, std::string(error.what())));
    return false;
  }
}

bool ReadRelation(const fs::path& file) {
  // Computed before the try so the failure log can name the object even when the file cannot be
  // read.
  const std::string objectName = ObjectNameFromFile(file.filename().string());
  try {
    const TRelationDef def = ReadRelationFile(file);
    const auto db = FormatDatabase();
    const auto relations = db->Relations();
    // The relation of that name is replaced; it comes back when the new one is refused.
    std::optional<TRelationDef> old;
    if (const auto existing = relations->Find(def.name)) {
      // The old definition is captured before deletion so it can be recreated if the new one
      // fails.
      old = RelationDefOf(*existing);
      relations->Delete(old->name);
    }
    try {
      AppendRelation(*db, def);
    } catch (const std::exception& error) {
      // If recreating the old relation throws as well, that error goes to the outer handler
      // instead of the file fault.
      if (old) AppendRelation(*db, *old);
      throw std::runtime_error(DescribeFileFault(file, error.what()));
    }
    LogOrTrace(GetTextFmt(665, file.string()));
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(670, objectName, std::string(error.what())));
    return false;
  }
}

// ---- TTableRelations ------------------------------------------------------------------------

TTableRelations::TTableRelations(dao::Database& db, std::string table)
    : db_(db), table_(std::move(table)) {
  const auto relations = db_.Relations();
  std::vector<TRelationDef> involved;
  // Matching relations are collected first and deleted afterwards, so the deletions do not shift
  // the indexes being walked.
  for (int i = 0, count = relations->Count(); i < count; ++i) {
    const auto relation = relations->Item(i);
    if (platform::EqualsNoCase(relation->Table(), table_) ||
        platform::EqualsNoCase(relation->ForeignTable(), table_)) {
      involved.push_back(RelationDefOf(*relation));
    }
  }
  for (TRelationDef& def : involved) {
    try {
      relations->Delete(def.name);
    } catch (const std::exception& error) {
      // A throwing constructor never runs the destructor, so the relations already taken out are
      // restored here; relations_ holds only those deleted so far.
      Restore();
      throw std::runtime_error("the relation '" + def.name + "' of the table '" + table_ +
                               "' could not be taken out: " + error.what());
    }
    relations_.push_back(std::move(def));
  }
}

TTableRelations::~TTableRelations() {
  // Unless kept_ is set, the originals return on their first table even after a successful
  // PutBack, because Restore first deletes the relations made again.
  if (!kept_) Restore();
}

void TTableRelations::PutBack(const std::string& table) {
  for (const TRelationDef& original : relations_) {
    // Each relation is recreated against the new table name; relations_ keeps the originals for
    // Restore.
    const TRelationDef def = OnTable(original, table_, table);
    try {
      AppendRelation(db_, def);
    } catch (const std::exception& error) {
      std::string message = "the relation '" + def.name +
                            "' could not be made again on the table '" + table +
                            "': " + error.what();
      try {
        // Undoes only this call's relations; the originals stay in relations_, so the destructor
        // can still restore them.
        for (const std::string& made : madeAgain_) db_.Relations()->Delete(made);
        madeAgain_.clear();
      } catch (const std::exception& undo) {
        message += std::string("; the relations made again could not be removed: ") + undo.what();
      }
      throw std::runtime_error(message);
    }
    madeAgain_.push_back(def.name);
  }
}

void TTableRelations::Restore() noexcept {
  try {
    const auto relations = db_.Relations();
    for (const std::string& made : madeAgain_) {
      // Find skips names already gone, so a relation removed elsewhere does not stop the loop.
      if (relations->Find(made)) relations->Delete(made);
    }
    madeAgain_.clear();
  } catch (const std::exception& error) {
    LogOrTrace("[ERR] The relations made again for the table '" + table_ +
               "' could not be removed: " + error.what());
  }
  for (const TRelationDef& def : relations_) {
    try {
      // Each failure is logged and the loop goes on, so one refused relation does not keep the
      // rest out.
      AppendRelation(db_, def);
    } catch (const std::exception& error) {
      LogOrTrace("[ERR] The relation '" + def.name + "' of the table '" + table_ +
                 "' could not be put back: " + error.what());
    }
  }
  // Clearing makes a second Restore, e.g. from the destructor after a failed constructor step, do
  // nothing.
  relations_.clear();
}

}  // namespace tavro
