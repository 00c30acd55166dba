#pragma once
// Database properties and references as one file of the project folder, and the property
// table that lists their entries.
//
// Every entry belongs to a context: the properties of the current database (0), of the
// current project (1), of the "SummaryInfo" (2) and "UserDefined" (3) documents, the settings
// of the VBA project (4), the host's options (5), the VBA references (6) and the project's
// connection (7). The properties file is UTF-8 XML with the declaration version "1.0",
// encoding "utf-8", standalone "yes", indented by two blanks, lines ended by CR LF:
//
//   <Properties>
//     <CurrentDb context="0">
//       <AppTitle name="AppTitle" type="10" value="Kunden {Date}" sort="1" />
//     </CurrentDb>
//     <References context="6">
//       <Reference> <Name value="DAO 5.0" /> <FullPath value="/lib/dao360.dll" />
//                   <Position value="3" /> </Reference>
//     </References>
//   </Properties>
//
// Values are written as the database holds them; placeholders ({Date}, {WinUser}, ...) are
// expanded when the file is read. Connection entries are written but never read back.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace tavro {

enum TPropertyContext : int {
  pcCurrentDb = 0,
  pcCurrentProject = 1,
  pcSummaryInfo = 2,
  pcUserDefined = 3,
  pcVBProject = 4,
  pcOptions = 5,
  pcReferences = 6,
  pcConnection = 7,
};

// The element name of a context ("CurrentDb", ...); empty outside 0-7.
std::string_view ContextElementName(int context);
// The sort key of a context: 0 for the connection, the context plus 1 for the others.
int ContextSortKey(int context);

// One entry of the property table.
struct TPropertyRow {
  std::string ObjectName;  // the property's, option's or reference's name
  int PropertyType = 0;    // data type; an option's index; a reference's position
  std::string PropertyValue;
  int ObjectType = 0;  // the context
  int ImageIndex = 0;  // the context's icon
  bool Selected = false;
  int Sort = 0;
  friend bool operator==(const TPropertyRow&, const TPropertyRow&) = default;
};

// The entries of the properties page: rows in the order appended, a current row, and a
// notification after each change (held back between BeginUpdate and EndUpdate).
class TPropertyTable {
 public:
  void Append(TPropertyRow row);
  void Clear();
  const std::vector<TPropertyRow>& Rows() const { return rows_; }
  // The rows in the order the page shows them: by Sort, ImageIndex, then ObjectName.
  std::vector<TPropertyRow> SortedRows() const;

  // The current row's position; nothing when the table is empty.
  std::optional<std::size_t> Current() const { return current_; }
  void First();

  void BeginUpdate() { ++updating_; }
  void EndUpdate();
  std::function<void()> Changed;

 private:
  void Notify();

  std::vector<TPropertyRow> rows_;
  std::optional<std::size_t> current_;
  int updating_ = 0;
  bool pending_ = false;
};

// The properties document of one export: entries are added one by one and written with the
// last of them.
class TPropertiesExport {
 public:
  // Adds an entry under its context's element (references as <Reference>, typeOrPosition being
  // the position); when fileName is not empty, writes the document there (folders made) and
  // starts a new one with the next entry. False on failure; the document keeps what was added.
  bool AddPropertyEntry(const std::string& name, int typeOrPosition, const std::string& value,
                        const std::string& fileName, int context);

 private:
  std::optional<pugi::xml_document> document_;
};

// The standard properties file of the project folder (object "Properties" of its kind).
std::filesystem::path PropertiesFile();

// Reads a properties file into the table: every entry but those of the connection, values with
// their placeholders expanded, none selected; the first row becomes current. A file whose name
// is not that of a properties file (in the naming style in force) is ignored: false, no log. A
// file that cannot be read, is not well-formed or holds another kind of document gives false
// with one log line naming the file and the fault, and leaves the table as it was.
bool LoadPropertiesFile(const std::filesystem::path& path, TPropertyTable& table);

// Sets one entry in the open database. False only when the database object of contexts 0, 2
// and 3 cannot be reached; a property, setting or option that is refused is skipped.
bool ApplyPropertyRow(const std::string& name, int type, const std::string& value, int context);

// Adds a VBA reference to the library file at `path`, or, for a "{GUID}" text, to the
// registered library of that GUID. Logs "<- Import: <path>" or the warning with the fault.
bool AddReference(const std::string& path);

// Appends a row per reference of the VBA project that is not built in (name and version,
// position, full path or, without a file, the GUID). A broken reference is listed too and
// reported by name in the log.
void AddReferenceRows(TPropertyTable& table);

}  // namespace tavro
