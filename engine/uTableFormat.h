#pragma once
// Tables as files of the project folder: the table definition file (name, link, selected
// table properties, a CREATE TABLE text for people, every field with its properties, the
// indexes and, optionally, the records), its export and its import.
//
// The definition file is UTF-8 XML with the declaration version "1.0", encoding "utf-8",
// standalone "yes", indented by two blanks per level, every line ended by CR LF:
//
//   <TableDef name="..." foreign="True|False">
//     <Properties> <Description type="10" value="..."/> ... </Properties>
//     <Source Connect="..." SourceTableName="..."/>          (linked tables only)
//     <SQL>CREATE TABLE [...] (...);</SQL>
//     <FieldDefs> <Field_0 name="..."> <Type name="Type" type="3" value="4"/> ... </FieldDefs>
//     <Indexes> <Index_0 name="..."> <Primary value="True"/> ...
//                 <Fields><FieldNames value="+ID"/></Fields> </Index_0> </Indexes>
//     <Rows> ... </Rows>                                      (records in this file only)
//   </TableDef>
//
// Value text is locale-free and read back by the host's own conversion: Booleans "True" and
// "False", whole numbers in decimal, fractional numbers with "." and the shortest digits that
// read back to the same value, dates "yyyy-mm-dd hh:nn:ss" (always with the time, so a date
// alone is written with 00:00:00).
//
// Every function here returns its result and never throws; failures are logged once, naming
// the table or the file and the fault.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace host::dao {
class Database;
class TableDef;
}  // namespace host::dao

namespace tavro {

// Writes the table `tableName` of the open database to `file` (and, when the options ask for
// it, its records to the data file beside it, extension ".dat"). In a server project writes
// the short two-line file. True when written or when the options say the table is not to be
// written (no fields, linked with ExportLinked off).
bool ExportTable(const std::string& tableName, const std::filesystem::path& file);

// Builds the table described by the definition file `file` in the open database, with its
// field properties, indexes, records and table properties. An existing table of that name is
// kept intact until the new one is complete: with Overwrite on it is then replaced, otherwise
// it is renamed first (name1, name2, ...). On any failure the database is left as it was.
bool ImportTable(const std::filesystem::path& file);

// Clears what imports killed half-way left in `db`: every half-built "~newN_name" table is
// removed, and every "~oldN_name" copy takes its table's name back when no table has it and is
// removed otherwise. Each step is logged as a warning; throws when the database refuses one.
void ClearInterruptedImports(host::dao::Database& db);

// True when the open database has a table whose name equals `name` exactly (case included);
// any failure gives false.
bool TableExists(const std::string& name);

// `text` without blanks, "(", ")", "-", "/", "[", "\" and "]": the element name of a field or
// field property.
std::string CleanTagName(std::string_view text);

// The root's `foreign` attribute of the definition file `file` as a Boolean; false when the
// file cannot be read.
bool IsLinkedTableFile(const std::filesystem::path& file);

// The definition document of `table` as text (CR LF line ends). withIndexes adds the indexes
// (those made by relations excepted). maxRecords below 0 writes no records; 0 or more writes
// records into the document (0 all, n the first n) when the table is selected for data
// (IsDataTable) and SeparateData is off. Throws on failure (the caller logs).
std::string WriteTableDefinition(host::dao::TableDef& table, bool withIndexes, int maxRecords);
// The same, streamed to `sink` piece by piece (records are never held all at once).
// `dataStamp`, when not empty, is written as the root's `dataStamp` attribute: the fingerprint
// of the data file written with the definition (TRowStamp), which the import checks.
void WriteTableDefinition(host::dao::TableDef& table, bool withIndexes, int maxRecords,
                          const std::function<void(std::string_view)>& sink,
                          const std::string& dataStamp = {});

}  // namespace tavro
