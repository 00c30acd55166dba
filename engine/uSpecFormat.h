#pragma once
// Import/export specifications as files of the project folder.
//
// The host keeps its saved text import/export specifications in two system tables:
// MSysIMEXSpecs (one row per specification, SpecID an autonumber) and MSysIMEXColumns (one row
// per column, joined by SpecID). A specification named N is stored as a text file of SQL lines
// in the ANSI code page, each ended by CR LF, which run in order replace its rows:
//
//   DELETE * FROM [MSysIMEXColumns] WHERE SpecID=(SELECT SpecID FROM [MSysIMEXSpecs] WHERE
//   SpecName='N'); DELETE * FROM [MSysIMEXSpecs] WHERE SpecName='N'; INSERT INTO [MSysIMEXSpecs]
//   ([DateDelim],...) VALUES('/',...);          every field but SpecID INSERT INTO
//   [MSysIMEXColumns] ([Attributes],...,[SpecID],...) VALUES(0,...,
//       DFirst('SpecID','MSysIMEXSpecs','SpecName=''N'''),...);          one per column
//
// Text values are quoted with apostrophes doubled; other values are written as they are (True,
// False, decimal numbers); a null value is empty ('' for a text field). Every statement runs as
// the saved query "___TAVRO_Import_SPEC___", which exists only while it runs.
//
// A specification file is applied whole or not at all: every line is checked before the first
// runs, and when a statement fails the specifications are put back as they were.
#include <filesystem>
#include <string>

namespace tavro {

// The name of the saved query through which every statement runs.
inline constexpr const char* kSpecQueryName = "___TAVRO_Import_SPEC___";

// The text of the specification file of the specification `specId`: its lines separated by CR
// (no CR after the last). Empty when there is no such specification. Throws on failure.
std::string WriteSpecification(int specId);
// Writes the specification file of `specId` to `file`. False (logged with the number) on
// failure, also when there is no specification of that number.
bool ExportSpecification(int specId, const std::filesystem::path& file);
// Runs the statements of a specification file; creates the two system tables when the
// database has none. False (logged once, naming the specification, the line and the fault),
// with the specifications as they were, on failure.
bool ReadSpecification(const std::filesystem::path& file);

// Runs one statement through the temporary saved query (a leftover one from an earlier run is
// deleted first). False with the host's error text in errorText on failure.
bool RunSpecStatement(const std::string& sqlText, std::string& errorText);
// The database holds a saved query whose name equals `name` exactly; any failure gives false.
bool QueryExists(const std::string& name);
// The number of records of the table (0 when it does not exist) where `whereClause` holds (all
// of them when it is empty); any error gives 0.
int CountRecords(const std::string& tableName, const std::string& whereClause);
// Removes the specification `name` (its columns and its row). Throws the host's error, or when
// there is no specification of that name.
void DeleteSpecification(const std::string& name);

// `text` with every apostrophe doubled, for a quoted SQL text.
std::string QuoteSpecText(std::string_view text);

}  // namespace tavro
