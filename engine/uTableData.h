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
// every record on one line: CR is written "/#013/" and LF "/#010/". The other control
// characters that XML 1.0 cannot carry at all (U+0001 to U+001F but tab, LF and CR) are written
// in the same style with their three-digit code ("/#011/" for a vertical tab), so every file is
// well-formed XML 1.0 and the value comes back exactly. Other values are written in the
// locale-free text form of the automation value (see uTableFormat.h).
//
// A null value has no `value` attribute and is set to null on import; an empty `value` leaves
// the field as the database fills a new record (null or the field's default).
//
// Records are streamed both ways: the writer produces the bytes of the indented document
// element by element, and the reader (Qt's streaming XML reader) hands over one record at a
// time, so neither holds more than a record in memory.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace com {
class Variant;
}
namespace host::dao {
class Recordset;
class TableDef;
}  // namespace host::dao

namespace tavro {

// CR to "/#013/", then LF to "/#010/", every occurrence; the control characters that XML 1.0
// forbids (U+0001 to U+001F but tab, LF and CR) to "/#0nn/" with their decimal code.
std::string EscapeLineBreaks(std::string_view text);
// The inverse: "/#013/" to CR, then "/#010/" to LF, then "/#0nn/" of a forbidden control
// character back to the character, every occurrence.
std::string UnescapeLineBreaks(std::string_view text);

// Only the control characters that XML 1.0 forbids, to "/#0nn/" and back (for texts whose
// line breaks the XML writer keeps, such as property values).
std::string EscapeControlCharacters(std::string_view text);
std::string UnescapeControlCharacters(std::string_view text);

// The locale-free text of a value: empty for null; dates "yyyy-mm-dd hh:nn:ss" (always with
// the time, so a time alone reads back as one of day 0, 1899-12-30), with ".zzz" milliseconds
// when they are not zero; everything else as the automation value converts it to text.
std::string ValueText(const com::Variant& value);

// The value to give a field of data type `type` for the text of a file: dates in the form
// ValueText writes are read here (milliseconds included); a number written with a decimal comma
// ("1,5", as a German Windows writes it) is read with a point when the text has no other
// separator; every other text goes to the database as it stands, which converts it.
com::Variant FieldValueFromText(int type, std::string_view text);

// Data types whose values are never written: binary (9), long binary (11), variable binary
// (17) and attachment (101).
bool IsUnsupportedDataType(int type);
// True when a field of the record set has such a type.
bool HasUnsupportedFields(host::dao::Recordset& records);

// An element name for a field of a record: CleanTagName of the name, every character that
// cannot stand in an XML name replaced by "_", and "_" in front when it cannot begin one.
std::string RowElementName(std::string_view fieldName);

// Receives the bytes of a streamed document, piece by piece.
using TByteSink = std::function<void(std::string_view)>;

// Writes indented XML, element by element, in the bytes the XML writer gives a document:
// two blanks per level, " />" for an empty element, attribute values with "&", "<", '"', tab,
// CR and LF escaped. A control character that XML 1.0 forbids is refused (callers escape them
// first). The text grows in a buffer that is handed to `sink` whenever it is large (and by
// Flush), or stays there when there is no sink.
class TXmlStreamWriter {
 public:
  TXmlStreamWriter(std::string& buffer, TByteSink sink, bool crlf, int depth = 0);
  ~TXmlStreamWriter() = default;
  TXmlStreamWriter(const TXmlStreamWriter&) = delete;
  TXmlStreamWriter& operator=(const TXmlStreamWriter&) = delete;

  void StartElement(std::string_view name);
  // An attribute of the element started last (before any child).
  void Attribute(std::string_view name, std::string_view value);
  void EndElement();
  // Hands the buffer to the sink (nothing without a sink).
  void Flush();

  static void AppendEscapedAttribute(std::string& out, std::string_view value);

 private:
  void CloseStartTag();
  void NewLine();
  void Indent();
  void FlushWhenLarge();

  std::string& out_;
  TByteSink sink_;
  bool crlf_;
  int baseDepth_;
  std::vector<std::string> open_;
  bool startTagOpen_ = false;
};

// A fingerprint of records as they stand in a file (field names and value texts, record by
// record), the same for the writer and the reader: a table definition names the fingerprint of
// its data file, so that a data file of another export is recognised.
class TRowStamp {
 public:
  void StartRecord();
  void AddField(std::string_view name, const std::string* valueText);
  // 16 hexadecimal digits.
  std::string Text() const;

 private:
  void Add(std::string_view bytes);
  std::uint64_t hash_ = 14695981039346656037ull;
};

// Adds the `Rows` element with the records of `table` to `out`: limit below 0 none, 0 all, n
// the first n. Logs text 688 when the table has fields of unsupported types (their values are
// left out). Gives the number of records written; `stamp`, when given, takes in every record.
// Host errors propagate.
int WriteRows(TXmlStreamWriter& out, host::dao::TableDef& table, int limit,
              TRowStamp* stamp = nullptr);

// Writes the data file of `table` to `file` (declaration, `TableData`, `Rows`; CR LF line
// ends), streaming the records into it. Gives the number of records written. Throws naming
// the file when it cannot be written (a read-only file among them); a partly written file is
// removed.
int WriteTableDataFile(host::dao::TableDef& table, const std::filesystem::path& file, int limit,
                       TRowStamp* stamp = nullptr);

// One field of a record read from a file: the field's name (the `name` attribute) and its value
// text with the escapes undone; no value when the attribute is missing (a null), the empty text
// when it is empty (the field is left as the database fills a new record).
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

struct TDefinitionFile;

// The records of the `Rows` element of a file, read with a streaming XML reader: a data file
// (root `TableData`, whose only child is `Rows`) or a table definition file (root `TableDef`,
// where `Rows` stands among other elements). The file is checked to be well-formed XML as far
// as it is read; a data file is read to its end. Document type declarations are refused.
class TXmlRowReader : public TRowSource {
 public:
  // Opens the file and moves to its records; throws std::runtime_error naming the file when it
  // cannot be opened or does not begin as a file of that root.
  TXmlRowReader(const std::filesystem::path& file, std::string_view rootName);
  ~TXmlRowReader() override;
  TXmlRowReader(const TXmlRowReader&) = delete;
  TXmlRowReader& operator=(const TXmlRowReader&) = delete;
  bool Next(std::vector<TFieldValue>& row) override;
  std::string SourceName() const override;
  // The fingerprint of the records read so far.
  std::string Stamp() const;

  class Impl;

 private:
  friend TDefinitionFile ReadDefinitionFile(const std::filesystem::path& file);
  explicit TXmlRowReader(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// A table definition file read in one pass up to its records: the document of the root and
// every element before `Rows`, and the reader of the records, which continues where the
// document ends (nothing when the file has no `Rows`). `Rows` is the last child of the root;
// an element after it fails the reading of the records.
struct TDefinitionFile {
  pugi::xml_document Document;
  std::unique_ptr<TXmlRowReader> Rows;
};
// Throws std::runtime_error naming the file, the line, column and offset of a fault.
TDefinitionFile ReadDefinitionFile(const std::filesystem::path& file);

// What ReadRows did.
struct TReadRowsResult {
  int Records = 0;        // records saved
  int RefusedValues = 0;  // values the database did not take (logged as warnings)
  int UnknownFields = 0;  // fields of the file the table lacks (logged as warnings, skipped)
};

// Adds the records of `rows` to `table` through a dynaset opened deny-write. A value the
// database refuses is left out of its record and logged as a warning (the first few one by one,
// then a count); a field the table does not have is skipped with one warning per field name.
// A missing value sets the field to null; an empty one leaves it as the database fills a new
// record. Throws std::runtime_error naming the record for a record the database does not save;
// records saved before stay, so callers import into a table they can drop.
// `tableName` names the table in messages (the table may be built under another name).
TReadRowsResult ReadRows(host::dao::TableDef& table, TRowSource& rows, std::string_view tableName);

}  // namespace tavro
