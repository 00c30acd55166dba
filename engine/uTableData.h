#pragma once
// The records of a table as XML: the `Rows` element, either inside the table definition file
// or as the only child of `TableData` in a data file of its own (extension ".dat").
//
//   <Rows>
//     <Row_1>
//       <FirstName name="First Name" value="Ann"/>
//       <Notes name="Notes" value="line 1/#013//#010/line 2"/>
//       <Photo name="Photo"/>                  (null, or binary data: no value)
//     </Row_1>
//   </Rows>
//
// Element names are the field names without the characters CleanTagName removes (and made
// valid XML names); the import finds a field by its `name` attribute. Text and memo values keep
// every record on one line: CR is written "/#013/" and LF "/#010/". Other values are written in
// the locale-free text form of the automation value (see uTableFormat.h).
//
// Records are streamed: the writer produces the bytes of the indented document element by
// element, and the data file reader walks the file's text without building a tree.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace com {
class Variant;
}
namespace host::dao {
class Recordset;
class TableDef;
}  // namespace host::dao

namespace tavro {

// CR to "/#013/", then LF to "/#010/", every occurrence.
std::string EscapeLineBreaks(std::string_view text);
// "/#013/" to CR, then "/#010/" to LF, every occurrence.
std::string UnescapeLineBreaks(std::string_view text);

// The locale-free text of a value: empty for null; dates "yyyy-mm-dd hh:nn:ss" (always with
// the time, so a time alone reads back as one of day 0, 1899-12-30); everything else as the
// automation value converts it to text.
std::string ValueText(const com::Variant& value);

// Data types whose values are never written: binary (9), long binary (11), variable binary
// (17) and attachment (101).
bool IsUnsupportedDataType(int type);
// True when a field of the record set has such a type.
bool HasUnsupportedFields(host::dao::Recordset& records);

// An element name for a field of a record: CleanTagName of the name, every character that
// cannot stand in an XML name replaced by "_", and "_" in front when it cannot begin one.
std::string RowElementName(std::string_view fieldName);

// Writes indented XML, element by element, in the bytes the XML writer gives a document:
// two blanks per level, " />" for an empty element, attribute values with "&", "<", '"' and
// control characters escaped. The text grows in a buffer that is handed to `stream` whenever
// it is large (and by Flush), or stays there when there is no stream.
class TXmlStreamWriter {
 public:
  TXmlStreamWriter(std::string& buffer, std::ostream* stream, bool crlf, int depth = 0);
  ~TXmlStreamWriter() = default;
  TXmlStreamWriter(const TXmlStreamWriter&) = delete;
  TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

  void StartElement(std::string_view name);
  // An attribute of the element started last (before any child).
  void Attribute(std::string_view name, std::string_view value);
  void EndElement();
  // Writes the buffer to the stream (nothing without a stream). Throws when the stream fails.
  void Flush();

  static void AppendEscapedAttribute(std::string& out, std::string_view value);

 private:
  void CloseStartTag();
  void NewLine();
  void Indent();
  void FlushWhenLarge();

  std::string& out_;
  std::ostream* stream_;
  bool crlf_;
  int baseDepth_;
  std::vector<std::string> open_;
  bool startTagOpen_ = false;
};

// Adds the `Rows` element with the records of `table` to `out`: limit below 0 none, 0 all, n
// the first n. Logs text 688 when the table has fields of unsupported types (their values are
// left out). Gives the number of records written. Host errors propagate.
int WriteRows(TXmlStreamWriter& out, host::dao::TableDef& table, int limit);

// Writes the data file of `table` to `file` (declaration, `TableData`, `Rows`), streaming the
// records into it. Gives the number of records written. Throws naming the file when it cannot
// be written; a partly written file is removed.
int WriteTableDataFile(host::dao::TableDef& table, const std::filesystem::path& file, int limit);

// One field of a record read from a file: the field's name (the `name` attribute) and its value
// text with the line-break escapes undone; no value when the attribute is missing or empty.
struct TFieldValue {
  std::string Name;
  std::optional<std::string> Value;
};

// A source of records to import, read one record at a time.
class TRowSource {
 public:
  virtual ~TRowSource() = default;
  // Fills `row` with the next record; false after the last. Throws std::runtime_error naming
  // the file and the fault when the text is not a valid list of records.
  virtual bool Next(std::vector<TFieldValue>& row) = 0;
  // The file the records come from, for messages.
  virtual std::string SourceName() const = 0;
};

// The records of a data file, read from its text without building a document tree: the file is
// checked to be well-formed XML whose root is `TableData` holding one `Rows` element.
class TDataFileReader : public TRowSource {
 public:
  // Reads the file's text; throws naming the file when it cannot be read.
  explicit TDataFileReader(const std::filesystem::path& file);
  ~TDataFileReader() override;
  bool Next(std::vector<TFieldValue>& row) override;
  std::string SourceName() const override;

 private:
  class Parser;
  std::unique_ptr<Parser> parser_;
};

// What ReadRows did.
struct TReadRowsResult {
  int Records = 0;        // records saved
  int RefusedValues = 0;  // values the database did not take (logged as warnings)
};

// Adds the records of `rows` to `table` through a dynaset opened deny-write. A value the
// database refuses is left out of its record and logged as a warning (the first few one by one,
// then a count). Throws std::runtime_error naming the record (and field) for a field the table
// does not have or a record the database does not save; records saved before stay, so callers
// import into a table they can drop.
// `tableName` names the table in messages (the table may be built under another name).
TReadRowsResult ReadRows(host::dao::TableDef& table, TRowSource& rows, std::string_view tableName);

}  // namespace tavro
