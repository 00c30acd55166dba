#pragma once
// Relations as files of the project folder, and relations kept across the replacement of a
// table.
//
// The relation file is UTF-8 XML with the declaration version "1.0", encoding "utf-8",
// standalone "yes", indented by two blanks, every line ended by CR LF:
//
//   <Relation>
//     <Name value="CustomersOrders"/>
//     <Table value="Customers"/>              the primary (referenced) table
//     <ForeignTable value="Orders"/>          the referencing table
//     <Attributes value="4352"/>              the relation's attribute bits
//     <PartialReplica value="False"/>         "False" unless the database is a replica
//     <Fields>
//       <Field_0 name="ID" foreignname="CustomerID"/>   one per field pair, in order
//     </Fields>
//   </Relation>
//
// An imported relation replaces the relation of the same name; when the new one is refused
// the old one is put back, so a failed import leaves the database as it was.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace host::dao {
class Database;
class Relation;
}  // namespace host::dao

namespace tavro {

// A relation as a value: what the file holds and what is needed to make it again.
struct TRelationDef {
  std::string name;
  std::string table;
  std::string foreignTable;
  int attributes = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // name, foreign name
  // Kept when a relation is taken out and put back; the file's reader does not use it.
  bool partialReplica = false;
};

// The definition of a relation of the database.
TRelationDef RelationDefOf(host::dao::Relation& relation);
// Creates the relation in the database. Throws the host's error when it is refused.
void AppendRelation(host::dao::Database& db, const TRelationDef& relation);

// The text of the relation file of the relation `name` of the open database. On failure logs
// "[ERR] Error reading relation ..." and throws.
std::string WriteRelation(const std::string& name);
// Writes the relation file of `name` to `file`. False (logged) on failure.
bool ExportRelation(const std::string& name, const std::filesystem::path& file);
// Creates the relation that the file describes, replacing one of the same name. False
// (logged once, naming the file and the fault) on failure, with the database as it was.
bool ReadRelation(const std::filesystem::path& file);

// The relations in which one table takes part, taken out of the database while the table is
// replaced and put back on its successor: all of them or none.
//
//   TTableRelations relations(db, "Orders");   // the relations are out
//   ... the table "Orders" is replaced ...
//   relations.PutBack("Orders");               // on the new table, all or none (throws)
//   relations.Keep();                          // done
//
// Destroyed without Keep(), it removes what PutBack made and puts the original relations back
// as they were (on a table of the original name); a failure there is logged.
class TTableRelations {
 public:
  // Takes the relations out; when one cannot be taken out, those taken already go back and the
  // error propagates.
  TTableRelations(host::dao::Database& db, std::string table);
  ~TTableRelations();
  TTableRelations(const TTableRelations&) = delete;
  TTableRelations& operator=(const TTableRelations&) = delete;

  // Makes the relations again with the table's name replaced by `table`. When one is refused
  // the others made here are removed and the error propagates, naming the relation and
  // `table`.
  void PutBack(const std::string& table);
  void Keep() { kept_ = true; }
  bool Empty() const { return relations_.empty(); }

 private:
  void Restore() noexcept;

  host::dao::Database& db_;
  std::string table_;
  std::vector<TRelationDef> relations_;
  std::vector<std::string> madeAgain_;
  bool kept_ = false;
};

}  // namespace tavro
