#pragma once
// One database object and its file in the project folder: the engine's entry points.
//
// ExportObject and ImportObject move one object of a kind (uObjectKinds.h) between the open
// database and its file. Tables go to the table format (uTableFormat.h); queries, forms,
// reports, macros, modules, data access pages and the data macros of tables go through the
// host's SaveAsText and LoadFromText; views, stored procedures and functions of a server
// project are written from the server's catalogue and read back by running their text.
// Around that: the object's description in a ".description" file beside the object file,
// the object's last change as the file's date (UseObjectDate), object files kept outside the
// project folder (remembered by the project property "svn:external|<kind>|<name>"), the
// rename of an existing object before an import that must not overwrite it, and two repairs
// of the text that depend on the host version.
//
// Every function here returns its result and never throws. Failures are written to the log
// once, naming the object or the file and the fault.
//
// Text forms: a description file is text in the ANSI code page (Windows-1252) with CR LF line
// ends; a description holding characters that the code page lacks is written as UTF-8 with a
// byte-order mark instead, so nothing is lost (readers detect the encoding). Dates read from
// the host are local wall-clock times (com::DateTime); file dates are set from them through
// the time zone rules of that date.
#include <filesystem>
#include <string>
#include <string_view>

#include "foundation/uAccessUtils.h"  // IsJetProject
#include "platform/com/Variant.h"

namespace host {
class AccessObject;
template <typename T>
class Collection;
using AllObjects = Collection<AccessObject>;
}  // namespace host
namespace host::dao {
class PropertyOwner;
}

namespace tavro {

// --- the entry points ---

// Writes the object `name` of `kind` to its file: the path remembered by its external-file
// property, else the project folder joined with ObjectFileName of the name cut at its first
// ";". specId is used by kind 14 only (an import/export specification's number). Logs "-> Export:
// <path>" after each attempt (not when a locked VBA project refuses a form, report or module). True
// when the file was written.
bool ExportObject(int kind, const std::string& name, int specId = 0);

// Reads the object `name` of `kind` from its file in the project folder (false without a log
// line when there is no file), or from
// `externalFile` (a full path outside the project folder, remembered afterwards in the
// external-file property so that later exports go there too). With Overwrite off an existing
// object of that name is renamed first (name1, name2, ...). A failed load leaves the database
// as it was: the renamed object gets its name back. True when the object was read.
bool ImportObject(int kind, const std::string& name, const std::string& externalFile = {});

// Removes one object from the database; logs "Deleted: <name>" or the error.
bool DeleteObject(int kind, const std::string& name);

// --- descriptions, dates, existence, renames ---

// The Description property of the object's document (kinds with a container: 0-6, 11); empty
// when there is none or it cannot be reached (always in a server project).
std::string GetObjectDescription(int kind, const std::string& name);
// Sets the Description of the object (kinds 1-6) from a description file (a final CR LF is
// dropped). False, leaving the object as it was, on any failure.
bool SetObjectDescription(int kind, const std::string& name,
                          const std::filesystem::path& descriptionFile);
// The description file beside an object file: the extension replaced by ".description".
std::filesystem::path DescriptionFile(const std::filesystem::path& objectFile);

// The creation date (which 0) or the date of the last change (which 1) of the object, local
// time; a DateTime of 0 days when neither can be read.
com::DateTime GetObjectDate(int kind, const std::string& name, int which);

// The document container that holds the objects of a kind ("Tables" for tables and queries,
// "Forms", "Reports", "Scripts", "Modules", "DataAccessPages", "Relationships"); empty for the
// kinds without one.
std::string_view ContainerName(int kind);

// The host's list of all objects of a kind (0-10): tables, queries, views, diagrams, stored
// procedures and functions of the current data, forms, reports, macros, modules and data access
// pages of the current project; nullptr for other kinds. Throws when the host has no project.
std::shared_ptr<host::AllObjects> AllObjectsOf(int kind);

// Kinds 0-10: the host's list of all objects of the kind holds `name` exactly (case
// included); kind 11: the "Relationships" container does; kind 12: the host's command bars
// do; kind 14: the import/export specifications do. Any other kind or failure: false.
bool ObjectExists(int kind, const std::string& name);

// Gives an existing object the first free name of name1, name2, ... (Jet projects, kinds
// 0-6 and command bars). False when there is nothing to rename or the rename fails.
bool RenameExistingObject(int kind, const std::string& name);

// --- properties ---

// Sets the property `propertyName` (matched exactly, case included) of a DAO object, or
// creates it with that type (10: text) and value and appends it. Any failure gives false.
bool SetObjectProperty(host::dao::PropertyOwner& object, const std::string& propertyName,
                       const com::Variant& value, int propertyType = 10);
// Sets, or adds, a property of the current project. Any failure gives false.
bool SetProjectProperty(const std::string& propertyName, const std::string& value);

// "svn:external|<kind>|<name>": the project property that remembers an external file.
std::string ExternalPropertyName(int kind, std::string_view name);
// The value of the external-file property of the object; empty when there is none.
std::string ExternalFileOf(int kind, const std::string& name);

// The standard file of an object: the project folder joined with ObjectFileName of the kind's
// letter and the name cut at its first ";" (the naming style in force).
std::filesystem::path StandardObjectFile(int kind, std::string_view name);

// --- version-dependent repairs ---

// Removes the lines that begin (after blanks) with "NoSaveCTIWhenDisabled" from a form or
// report file. The kept lines are written back with CR LF in the ANSI code page, or in the
// file's own Unicode encoding when a character does not fit the code page. Throws on failure.
void StripNoSaveCTILines(const std::filesystem::path& file);
// Whether a query file contains "dbLongBinary" or "dbBinary" (case-sensitive), which older
// hosts cannot load. When it does, logs text 550 as a warning and throws std::runtime_error
// with the same text; otherwise false. A file that cannot be read throws.
bool QueryHasBinaryElements(const std::filesystem::path& file);

// --- server objects (views 7, stored procedures 9, functions 10) ---

// The type filter of sys.objects for a server kind: "'V'", "'P'", "'IF','FN','TF'"; empty
// for other kinds.
std::string_view ServerTypeFilter(int kind);
// Writes the text of the server object `name` (a schema prefix is dropped) from the catalogue
// to `file`: the rows of syscomments joined in order (they are consecutive pieces of one
// text), followed by CR LF, in the ANSI code page. True when the object has text; when it has
// none, the file is written empty, the fault logged (text 663) and the result is false.
bool ExportServerObject(const std::string& name, const std::filesystem::path& file,
                        std::string_view typeFilter);
// Runs the text of `file` on the server: an existing object of the same name is dropped first
// and restored from its old text when the new text fails. True when the object exists
// afterwards.
bool ImportServerObject(const std::filesystem::path& file, int kind);
bool ServerObjectExists(int kind, const std::string& name);
// DROP VIEW / PROCEDURE / FUNCTION; true when the object is gone afterwards.
bool DropServerObject(int kind, const std::string& name);
// Runs a statement on the project's connection; the number of rows it affected. Throws on
// failure (host::HostError with the server's message).
int ExecuteServerSql(const std::string& sqlText);

// --- file dates ---

// The point in time of a local wall-clock date, by the time zone rules in force at that date.
std::filesystem::file_time_type LocalDateToFileTime(com::DateTime local);

}  // namespace tavro
