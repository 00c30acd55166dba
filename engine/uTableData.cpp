/*
 * Writes a table's records to XML and reads them back. WriteRows walks a record set and emits a
 * Rows element with one Row_n element per record and one element per non-system field, carrying
 * name and value attributes, through TXmlStreamWriter, which hands its buffer to a sink in pieces;
 * WriteTableDataFile wraps this in a TableData document written through an AtomicFile. Text values
 * pass through an escape of the form "/#0nn/" so that line breaks and control characters survive
 * the XML attribute rules. TXmlRowReader::Impl reads the same shape with QXmlStreamReader one row
 * at a time, and ReadRows adds each row as a new record. Writer and reader feed a TRowStamp the
 * same name and value texts, escapes included.
 */
#include "engine/uTableData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <QFile>
#include <QXmlStreamReader>

#include "addin/host/Dao.h"
#include "engine/uTableFormat.h"
#include "foundation/uLogWriter.h"
#include "foundation/uTexts.h"
#include "platform/text/AtomicFile.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

// Refused values reported one by one before only a count is given.
constexpr int kRefusedValuesReported = 10;
// The writer hands its text to the stream in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

// Bytes from 0x80 up count as name characters, so UTF-8 encoded letters pass unchanged.
constexpr bool IsNameStartChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

constexpr bool IsNameChar(unsigned char c) {
  return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// The column of a record set that WriteRows writes.
struct RowColumn {
  std::shared_ptr<dao::Field> field;
  std::string name;
  // `element` is the tag name and `name` the field name written into the name attribute; they
  // differ when the field name is not a valid XML name.
  std::string element;
  int type = 0;
};

}  // namespace

namespace {

// Whether XML 1.0 forbids the character even as a reference.
constexpr bool IsForbiddenControl(unsigned char c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Appends the escapes of `text`: the forbidden control characters always, CR and LF when
// `lineBreaks`.
void AppendEscaped(std::string& out, std::string_view text, bool lineBreaks) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool lineBreak = c == '\r' || c == '\n';
    if (!(IsForbiddenControl(c) || (lineBreaks && lineBreak))) continue;
    out.append(text.substr(start, i - start));
    // The code goes into two decimal digits; CR (13) becomes "/#013/" and the control 0x01 becomes
    // "/#001/". Unchanged runs are copied with one append each.
    const char escape[] = {
        '/', '#', '0', static_cast<char>('0' + c / 10), static_cast<char>('0' + c % 10), '/'};
    out.append(escape, sizeof escape);
    start = i + 1;
  }
  out.append(text.substr(start));
}

// The character of the escape at the start of `text` ("/#0nn/"), or 0 when there is none or it
// is not one `lineBreaks` asks to undo.
unsigned char EscapedCharacter(std::string_view text, bool lineBreaks) {
  // Only codes 00 to 39 are read, and of these just the forbidden controls other than 0, and CR or
  // LF when `lineBreaks`, are undone; "/#000/" and "/#009/" stay as written.
  if (text.size() < 6 || text[0] != '/' || text[1] != '#' || text[2] != '0' || text[5] != '/') {
    return 0;
  }
  if (text[3] < '0' || text[3] > '3' || text[4] < '0' || text[4] > '9') return 0;
  const auto c = static_cast<unsigned char>((text[3] - '0') * 10 + (text[4] - '0'));
  if (IsForbiddenControl(c) && c != 0) return c;
  if (lineBreaks && (c == '\r' || c == '\n')) return c;
  return 0;
}

// Undoes the escapes of `text` into `out` (cleared first).
void UnescapeInto(std::string_view text, std::string& out, bool lineBreaks) {
  out.clear();
  std::size_t start = 0;
  // On a match that is not an escape the search resumes one character later, so in "/#0/#013/" the
  // escape at position 3 is still found.
  std::size_t pos = text.find("/#0");
  while (pos != std::string_view::npos) {
    if (const unsigned char c = EscapedCharacter(text.substr(pos), lineBreaks)) {
      out.append(text.substr(start, pos - start));
      out += static_cast<char>(c);
      start = pos + 6;
      pos = text.find("/#0", start);
    } else {
      pos = text.find("/#0", pos + 1);
    }
  }
  out.append(text.substr(start));
}

bool NeedsEscape(std::string_view text, bool lineBreaks) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsForbiddenControl(c) || (lineBreaks && (c == '\r' || c == '\n'))) return true;
  }
  return false;
}

std::string Escaped(std::string_view text, bool lineBreaks) {
  // Text with nothing to escape is returned as it is, without building a new string piece by
  // piece.
  if (!NeedsEscape(text, lineBreaks)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 16);
  AppendEscaped(out, text, lineBreaks);
  return out;
}

std::string Unescaped(std::string_view text, bool lineBreaks) {
  std::string out;
  // With no "/#0" anywhere there is nothing to undo.
  if (text.find("/#0") == std::string_view::npos) return std::string(text);
  UnescapeInto(text, out, lineBreaks);
  return out;
}

// Reads "yyyy-mm-dd hh:nn:ss" with optional ".z" to ".zzz"; nothing for any other text.
std::optional<com::DateTime> ParseDateText(std::string_view text) {
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t length, int& value) {
    value = 0;
    for (std::size_t i = at; i < at + length; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return true;
  };
  int year, month, day, hour, minute, second, millisecond = 0;
  if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day) || !number(11, 2, hour) ||
      !number(14, 2, minute) || !number(17, 2, second)) {
    return std::nullopt;
  }
  if (text.size() > 19) {
    const std::size_t digits = text.size() - 20;
    if (text[19] != '.' || digits < 1 || digits > 3 || !number(20, digits, millisecond)) {
      return std::nullopt;
    }
    // The fraction is scaled to milliseconds: ".5" gives 500, ".25" gives 250 and ".250" gives
    // 250.
    for (std::size_t i = digits; i < 3; ++i) millisecond *= 10;
  }
  // The day is checked only against 31, not against the length of its month.
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }
  return com::DateTime::FromParts(year, month, day, hour, minute, second, millisecond);
}

bool IsNumericType(int type) {
  switch (type) {
    case dao::dbByte:
    case dao::dbInteger:
    case dao::dbLong:
    case dao::dbCurrency:
    case dao::dbSingle:
    case dao::dbDouble:
    case dao::dbDecimal:
    case dao::dbBigInt:
    case dao::dbNumeric:
    case dao::dbFloat:
      return true;
    default:
      return false;
  }
}

// "1,5" or "-1234,56": digits, one comma, digits, and nothing else (a sign in front).
bool HasOnlyDecimalComma(std::string_view text) {
  // A leading sign is dropped before the check: "-1234,56" passes, while "1.234,5", ",5" and "5,"
  // do not.
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos || comma == 0 || comma + 1 == text.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i != comma && (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace

// EscapeLineBreaks also escapes the forbidden controls; EscapeControlCharacters escapes only those
// and leaves CR and LF.
std::string EscapeLineBreaks(std::string_view text) {
  return Escaped(text, true);
}

std::string UnescapeLineBreaks(std::string_view text) {
  return Unescaped(text, true);
}

std::string EscapeControlCharacters(std::string_view text) {
  return Escaped(text, false);
}

std::string UnescapeControlCharacters(std::string_view text) {
  return Unescaped(text, false);
}

std::string ValueText(const com::Variant& value) {
  if (value.isNull() || value.isEmpty()) return {};
  if (value.type() != com::VarType::Date) return value.toString();
  const com::DateTime::Parts p = value.toDate().ToParts();
  char text[40];
  // Milliseconds are written only when non-zero, matching both forms ParseDateText accepts; 5 ms
  // gives ".005".
  if (p.millisecond != 0) {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.millisecond);
  } else {
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                  p.hour, p.minute, p.second);
  }
  return text;
}

// A date that does not parse, and every other value, is passed as text; when the field refuses it,
// ReadRows counts and reports the value.
com::Variant FieldValueFromText(int type, std::string_view text) {
  if (type == dao::dbDate) {
    if (const auto date = ParseDateText(text)) return com::Variant(*date);
  } else if (IsNumericType(type) && HasOnlyDecimalComma(text)) {
    std::string withPoint(text);
    // Only the one comma is swapped: "-1234,56" becomes "-1234.56".
    withPoint[withPoint.find(',')] = '.';
    return com::Variant(std::move(withPoint));
  }
  return com::Variant(std::string(text));
}

// Values of these types are never written: WriteRows leaves out their value attribute, and
// ReadRows does not set them to null.
bool IsUnsupportedDataType(int type) {
  return type == dao::dbBinary || type == dao::dbLongBinary || type == dao::dbVarBinary ||
         type == dao::dbAttachment;
}

bool HasUnsupportedFields(dao::Recordset& records) {
  const auto fields = records.Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    if (IsUnsupportedDataType(fields->Item(i)->Type())) return true;
  }
  return false;
}

std::string RowElementName(std::string_view fieldName) {
  // Characters left by CleanTagName that are not XML name characters become '_', and '_' goes in
  // front of an empty name or one starting with a digit, '-' or '.'; a cleaned "2nd" becomes
  // "_2nd".
  std::string name = CleanTagName(fieldName);
  for (char& c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) c = '_';
  }
  if (name.empty() || !IsNameStartChar(static_cast<unsigned char>(name.front()))) {
    name.insert(name.begin(), '_');
  }
  return name;
}

// ---- TXmlStreamWriter ----------------------------------------------------------------------

TXmlStreamWriter::TXmlStreamWriter(std::string& buffer, TByteSink sink, bool crlf, int depth)
    : out_(buffer), sink_(std::move(sink)), crlf_(crlf), baseDepth_(depth) {}

void TXmlStreamWriter::NewLine() {
  if (crlf_) out_ += '\r';
  out_ += '\n';
}

void TXmlStreamWriter::Indent() {
  // Two blanks per level of base depth plus open elements; with base 0, a field start tag inside
  // TableData, Rows and Row_1 gets 6 blanks.
  const std::size_t depth = static_cast<std::size_t>(baseDepth_) + open_.size();
  out_.append(2 * depth, ' ');
}

void TXmlStreamWriter::CloseStartTag() {
  // The start tag stays open after its name so attributes can still be added, and so an element
  // with nothing inside can end as " />".
  if (!startTagOpen_) return;
  out_ += '>';
  NewLine();
  startTagOpen_ = false;
}

void TXmlStreamWriter::StartElement(std::string_view name) {
  CloseStartTag();
  // Flushing only before a new element keeps pieces at element boundaries; each piece except the
  // last holds at least kFlushSize bytes.
  FlushWhenLarge();
  Indent();
  out_ += '<';
  out_.append(name);
  open_.emplace_back(name);
  startTagOpen_ = true;
}

void TXmlStreamWriter::Attribute(std::string_view name, std::string_view value) {
  if (!startTagOpen_)
    throw std::logic_error("XML attribute outside a start tag: " + std::string(name));
  out_ += ' ';
  out_.append(name);
  out_ += "=\"";
  AppendEscapedAttribute(out_, value);
  out_ += '"';
}

void TXmlStreamWriter::EndElement() {
  if (open_.empty()) throw std::logic_error("XML end tag without an open element");
  if (startTagOpen_) {
    out_ += " />";
    NewLine();
    startTagOpen_ = false;
    open_.pop_back();
    return;
  }
  // The name is taken before pop_back, so Indent counts only the elements still open and the end
  // tag lines up with its start tag.
  const std::string name = std::move(open_.back());
  open_.pop_back();
  Indent();
  out_ += "</";
  out_ += name;
  out_ += '>';
  NewLine();
}

void TXmlStreamWriter::FlushWhenLarge() {
  // Without a sink the whole document stays in the caller's buffer.
  if (sink_ && out_.size() >= kFlushSize) Flush();
}

void TXmlStreamWriter::Flush() {
  if (!sink_ || out_.empty()) return;
  sink_(out_);
  out_.clear();
}

void TXmlStreamWriter::AppendEscapedAttribute(std::string& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    const char* replacement = nullptr;
    char reference[6];
    // Only &, < and " are replaced; > and ' may stand as they are inside a double-quoted value.
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '"') {
      replacement = "&quot;";
    } else if (IsForbiddenControl(c)) {
      // Text and memo values arrive escaped by EscapeLineBreaks, so they never reach this branch.
      char code[8];
      std::snprintf(code, sizeof code, "U+%04X", c);
      throw std::runtime_error(std::string("the control character ") + code +
                               " cannot be written in XML 1.0");
    } else if (c < 32) {
      reference[0] = '&';
      reference[1] = '#';
      reference[2] = static_cast<char>('0' + c / 10);
      reference[3] = static_cast<char>('0' + c % 10);
      reference[4] = ';';
      reference[5] = '\0';
      replacement = reference;
    } else {
      continue;
    }
    out.append(value.substr(start, i - start));
    out.append(replacement);
    start = i + 1;
  }
  out.append(value.substr(start));
}

// ---- Writing records -----------------------------------------------------------------------

void TRowStamp::Add(std::string_view bytes) {
  // Each byte is XORed into hash_, which is then multiplied by a fixed 64-bit constant.
  for (const char c : bytes) {
    hash_ ^= static_cast<unsigned char>(c);
    hash_ *= 1099511628211ull;
  }
}

void TRowStamp::StartRecord() {
  // A marker per record makes the stamp depend on where records begin, not only on the run of
  // fields.
  Add(std::string_view("\x1eR", 2));
}

void TRowStamp::AddField(std::string_view name, const std::string* valueText) {
  Add(name);
  // A missing value adds only the terminator, so a null field and a field with empty text give
  // different stamps.
  if (valueText != nullptr) {
    Add(std::string_view("\x1f=", 2));
    Add(*valueText);
  }
  Add(std::string_view("\x1f", 1));
}

std::string TRowStamp::Text() const {
  char text[17];
  // Always 16 lowercase hexadecimal digits, zero-padded.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
  return text;
}

int WriteRows(TXmlStreamWriter& out, dao::TableDef& table, int limit, TRowStamp* stamp) {
  out.StartElement("Rows");
  // A negative limit writes an empty Rows element without opening the table; 0 means every record,
  // a positive number at most that many.
  if (limit < 0) {
    out.EndElement();
    return 0;
  }
  const auto records = table.OpenRecordset();
  struct CloseOnExit {
    dao::Recordset& records;
    // Closes the record set on every exit, exceptions included; a close error is only traced,
    // since a destructor must not throw.
    ~CloseOnExit() {
      try {
        records.Close();
      } catch (const std::exception& e) {
        DebugTrace(std::string("Record set not closed: ") + e.what());
      }
    }
  } closer{*records};

  // Logged once per table, before any row; such fields still get an element with a name but no
  // value.
  if (HasUnsupportedFields(*records)) LogOrTrace(GetTextFmt(688, table.Name()));

  std::vector<RowColumn> columns;
  const auto fields = records->Fields();
  for (int i = 0; i < fields->Count(); ++i) {
    auto field = fields->Item(i);
    if (field->Attributes() & dao::dbSystemField) continue;
    RowColumn column;
    column.name = field->Name();
    column.element = RowElementName(column.name);
    column.type = field->Type();
    column.field = std::move(field);
    columns.push_back(std::move(column));
  }

  int count = 0;
  std::string rowName;
  std::string valueText;
  while (!records->Eof()) {
    ++count;
    rowName = "Row_";
    // Rows are named Row_1, Row_2, ... by position; the reader never looks at these names.
    rowName += std::to_string(count);
    out.StartElement(rowName);
    if (stamp != nullptr) stamp->StartRecord();
    for (const RowColumn& column : columns) {
      out.StartElement(column.element);
      out.Attribute("name", column.name);
      valueText.clear();
      bool hasValue = false;
      if (!IsUnsupportedDataType(column.type)) {
        const com::Variant value = column.field->Value();
        if (!value.isNull() && !value.isEmpty()) {
          hasValue = true;
          // Text and memo values are escaped; other types come from ValueText, so dates read
          // "yyyy-mm-dd hh:nn:ss[.zzz]".
          valueText = column.type == dao::dbText || column.type == dao::dbMemo
                          ? EscapeLineBreaks(value.toString())
                          : ValueText(value);
          out.Attribute("value", valueText);
        }
      }
      // The stamp gets the text exactly as it stands in the file, escapes included, which is what
      // the reader hashes as well.
      if (stamp != nullptr) stamp->AddField(column.name, hasValue ? &valueText : nullptr);
      out.EndElement();
    }
    out.EndElement();
    // The check comes before MoveNext, so with limit 3 the loop stops right after the third row
    // and returns 3.
    if (limit > 0 && count == limit) break;
    records->MoveNext();
  }
  out.EndElement();
  return count;
}

int WriteTableDataFile(dao::TableDef& table, const fs::path& file, int limit, TRowStamp* stamp) {
  try {
    platform::AtomicFile output(file);
    // The declaration is put in the buffer before the writer starts, so it is the first thing the
    // sink receives.
    std::string buffer = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n";
    TXmlStreamWriter out(
        buffer, [&output](std::string_view bytes) { output.Write(bytes); }, true);
    out.StartElement("TableData");
    const int count = WriteRows(out, table, limit, stamp);
    out.EndElement();
    // Flush hands over the remainder below kFlushSize; Commit comes after it and runs only when
    // every row was written without an exception.
    out.Flush();
    output.Commit();
    return count;
  } catch (const std::exception& e) {
    // Any failure, whether XML, host or file, is rethrown with the file's name in front.
    throw std::runtime_error("data file '" + file.string() + "': " + e.what());
  }
}

// ---- Reading records -----------------------------------------------------------------------

class TXmlRowReader::Impl {
 public:
  // Opens the file and reads up to the records. With `document`, the root and every element
  // before `Rows` are copied into it (a table definition); without, they are skipped.
  Impl(const fs::path& file, std::string_view rootName, pugi::xml_document* document)
      : path_(file),
        file_(QString::fromStdString(file.string())),
        dataFile_(rootName == "TableData") {
    if (!file_.open(QIODevice::ReadOnly)) {
      throw std::runtime_error("'" + path_.string() +
                               "' could not be opened: " + file_.errorString().toStdString());
    }
    reader_.setDevice(&file_);
    if (!NextElement()) Fail("the document has no root element");
    // The root's name must equal rootName exactly; dataFile_ comes from rootName, not from what
    // the file holds.
    if (reader_.name() != QLatin1StringView(rootName.data(), rootName.size())) {
      const std::string found = reader_.name().toString().toStdString();
      Fail(dataFile_ ? "the root element is '" + found + "', not 'TableData'"
                     : "not a table definition (root element '" + found + "')");
    }
    pugi::xml_node root;
    // With a document, the root is copied first and every element before Rows is copied under it
    // in file order.
    if (document != nullptr) root = StartCopy(*document);
    // The records: the `Rows` child of the root (in a data file its only child; in a table
    // definition the last).
    while (NextElement()) {
      if (reader_.name() == u"Rows") {
        // Rows is entered but not read; Next then pulls the records one at a time.
        inRows_ = true;
        return;
      }
      if (dataFile_) {
        Fail("'TableData' holds '" + reader_.name().toString().toStdString() +
             "' instead of 'Rows'");
      }
      if (root) {
        CopyElement(StartCopy(root));
      } else {
        reader_.skipCurrentElement();
        CheckError();
      }
    }
    // A file without Rows is read to its end here and HasRows stays false, so ReadDefinitionFile
    // gives no row reader.
    FinishDocument();
  }

  bool Next(std::vector<TFieldValue>& row) {
    // `row` is reused across calls: entries are overwritten in place and Trim cuts it to this
    // record's fields on every exit, so a call returning false leaves it empty.
    std::size_t used = 0;
    struct Trim {
      std::vector<TFieldValue>& row;
      std::size_t& used;
      ~Trim() { row.resize(used); }
    } trim{row, used};
    if (!inRows_) return false;
    if (!NextElement()) {
      // The end of `Rows`: nothing but the end of the root may follow.
      inRows_ = false;
      // A further element after Rows is refused; otherwise the root's end was reached and
      // FinishDocument checks the rest of the file.
      if (NextElement()) {
        Fail("'" + std::string(dataFile_ ? "TableData" : "TableDef") + "' holds '" +
             reader_.name().toString().toStdString() + "' after 'Rows'");
      }
      FinishDocument();
      return false;
    }
    // record_ counts rows from 1 for messages.
    ++record_;
    stamp_.StartRecord();
    // Each child of the row is a field; attributes other than name and value are ignored.
    while (NextElement()) {
      QStringView fieldName;
      QStringView fieldValue;
      bool hasName = false;
      bool hasValue = false;
      const QXmlStreamAttributes attributes = reader_.attributes();
      for (const QXmlStreamAttribute& attribute : attributes) {
        if (attribute.name() == u"name") {
          fieldName = attribute.value();
          hasName = true;
        } else if (attribute.name() == u"value") {
          fieldValue = attribute.value();
          hasValue = true;
        }
      }
      if (!hasName) {
        Fail("record " + std::to_string(record_) + ": the element '" +
             reader_.name().toString().toStdString() + "' has no 'name' attribute");
      }
      // The vector grows only when this record has more fields than any earlier one.
      if (used == row.size()) row.emplace_back();
      TFieldValue& value = row[used++];
      text_ = fieldName.toUtf8();
      value.Name.assign(text_.constData(), static_cast<std::size_t>(text_.size()));
      // A value is kept unescaped; a missing value attribute gives an empty optional, which
      // ReadRows takes as null.
      if (hasValue) {
        if (!value.Value) value.Value.emplace();
        text_ = fieldValue.toUtf8();
        written_.assign(text_.constData(), static_cast<std::size_t>(text_.size()));
        UnescapeInto(written_, *value.Value, true);
        // The stamp gets the escaped text, as the writer stamped it.
        stamp_.AddField(value.Name, &written_);
      } else {
        value.Value.reset();
        stamp_.AddField(value.Name, nullptr);
      }
      // A field element holds nothing.
      if (NextElement()) Fail("record " + std::to_string(record_) + ": a field holds an element");
    }
    return true;
  }

  std::string SourceName() const { return path_.string(); }
  std::string Stamp() const { return stamp_.Text(); }
  bool HasRows() const { return inRows_; }

 private:
  [[noreturn]] void Fail(const std::string& fault) const {
    // Every fault carries the line, column and character offset where the reader stands.
    throw std::runtime_error("'" + path_.string() + "' line " +
                             std::to_string(reader_.lineNumber()) + ", column " +
                             std::to_string(reader_.columnNumber()) + ", offset " +
                             std::to_string(reader_.characterOffset()) + ": " + fault);
  }

  void CheckError() const {
    if (reader_.hasError()) {
      std::string message = reader_.errorString().toStdString();
      if (reader_.error() == QXmlStreamReader::PrematureEndOfDocumentError) {
        message = "the document ends too early (" + message + ")";
      }
      Fail(message);
    }
  }

  // Moves to the next child element of the current element; false at the current element's
  // end. Text other than blanks between elements is a fault.
  bool NextElement() {
    while (true) {
      // Comments, processing instructions and other tokens are passed over; DTDs and entity
      // references the reader cannot resolve are refused.
      switch (reader_.readNext()) {
        case QXmlStreamReader::StartElement:
          return true;
        case QXmlStreamReader::EndElement:
        case QXmlStreamReader::EndDocument:
          return false;
        case QXmlStreamReader::Characters:
          if (!reader_.isWhitespace()) Fail("unexpected text");
          break;
        case QXmlStreamReader::DTD:
          Fail("document type declarations are not allowed");
        case QXmlStreamReader::EntityReference:
          Fail("the entity '&" + reader_.name().toString().toStdString() + ";' is not known");
        case QXmlStreamReader::Invalid:
          CheckError();
          Fail("the text is not XML");
        default:
          break;
      }
    }
  }

  // A copy of the element at the reader (name and attributes) appended to `parent`.
  pugi::xml_node StartCopy(pugi::xml_node parent) {
    // Names and values pass through std::string copies because pugixml takes C strings.
    pugi::xml_node node = parent.append_child(reader_.name().toString().toStdString().c_str());
    for (const QXmlStreamAttribute& attribute : reader_.attributes()) {
      node.append_attribute(attribute.name().toString().toStdString().c_str())
          .set_value(attribute.value().toString().toStdString().c_str());
    }
    return node;
  }

  // Copies the content of the element at the reader into `node`, up to its end tag.
  void CopyElement(pugi::xml_node node) {
    while (true) {
      switch (reader_.readNext()) {
        case QXmlStreamReader::StartElement:
          CopyElement(StartCopy(node));
          break;
        case QXmlStreamReader::EndElement:
          return;
        case QXmlStreamReader::Characters:
          // Whitespace-only text is dropped; text the reader hands over in several pieces is
          // joined into one text node.
          if (!reader_.isWhitespace()) {
            const std::string text = reader_.text().toString().toStdString();
            pugi::xml_node last = node.last_child();
            if (last.type() == pugi::node_pcdata) {
              last.set_value((std::string(last.value()) + text).c_str());
            } else {
              node.append_child(pugi::node_pcdata).set_value(text.c_str());
            }
          }
          break;
        case QXmlStreamReader::Invalid:
          CheckError();
          Fail("the text is not XML");
        case QXmlStreamReader::EntityReference:
          Fail("the entity '&" + reader_.name().toString().toStdString() + ";' is not known");
        default:
          break;
      }
    }
  }

  // Reads to the end of the document, which must hold nothing more than comments and blanks.
  void FinishDocument() {
    // Comments and blanks after the root are read past; a second element is refused, and any parse
    // error is reported after the loop.
    while (!reader_.atEnd()) {
      if (reader_.readNext() == QXmlStreamReader::StartElement) {
        Fail("text follows the root element");
      }
    }
    CheckError();
  }

  fs::path path_;
  QFile file_;
  QXmlStreamReader reader_;
  bool dataFile_;
  bool inRows_ = false;
  int record_ = 0;
  QByteArray text_;
  std::string written_;  // a value as the file has it, escapes included
  TRowStamp stamp_;
};

TXmlRowReader::TXmlRowReader(const fs::path& file, std::string_view rootName)
    : impl_(std::make_unique<Impl>(file, rootName, nullptr)) {}

TXmlRowReader::TXmlRowReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

TDefinitionFile ReadDefinitionFile(const fs::path& file) {
  TDefinitionFile definition;
  // The Impl is built with the document so the definition's elements are copied before the
  // records; the row reader then takes over the same Impl, already standing at Rows.
  auto impl = std::make_unique<TXmlRowReader::Impl>(file, "TableDef", &definition.Document);
  if (impl->HasRows()) definition.Rows.reset(new TXmlRowReader(std::move(impl)));
  return definition;
}

TXmlRowReader::~TXmlRowReader() = default;

bool TXmlRowReader::Next(std::vector<TFieldValue>& row) {
  return impl_->Next(row);
}

std::string TXmlRowReader::SourceName() const {
  return impl_->SourceName();
}

std::string TXmlRowReader::Stamp() const {
  return impl_->Stamp();
}

// ---- Adding records ------------------------------------------------------------------------

TReadRowsResult ReadRows(dao::TableDef& table, TRowSource& rows, std::string_view name) {
  TReadRowsResult result;
  const std::string tableName(name);
  // Opened as a dynaset with dbDenyWrite, so others cannot write to the table while the records
  // are added.
  const auto records = table.OpenRecordset(dao::dbOpenDynaset, dao::dbDenyWrite);
  struct CloseOnExit {
    dao::Recordset& records;
    ~CloseOnExit() {
      try {
        // An AddNew left pending by an exception is cancelled before the set is closed.
        if (records.EditMode() != dao::dbEditNone) records.CancelUpdate();
        records.Close();
      } catch (const std::exception& e) {
        DebugTrace(std::string("Record set not closed: ") + e.what());
      }
    }
  } closer{*records};

  // A field of the file as found in the table: nullptr when the table lacks it.
  struct Target {
    std::string name;
    std::shared_ptr<dao::Field> field;
    int type = 0;
    bool looked = false;
  };
  const auto fields = records->Fields();
  std::vector<std::string> unknown;  // names of fields the table lacks, warned about once
  // Looks a name up once; each name the table lacks is warned about and kept once in `unknown`,
  // whose size becomes UnknownFields.
  const auto find = [&](const std::string& fieldName) {
    Target target{fieldName, fields->Find(fieldName), 0, true};
    if (target.field) {
      target.type = target.field->Type();
    } else if (std::find(unknown.begin(), unknown.end(), fieldName) == unknown.end()) {
      unknown.push_back(fieldName);
      LogOrTrace("[WRN] Table '" + tableName + "': the field '" + fieldName + "' of '" +
                 rows.SourceName() + "' is not in the table; its values are left out");
    }
    return target;
  };
  // Records of a file name their fields in the same order, so the field found at a position is
  // tried first for the next record.
  std::vector<Target> byPosition;
  // Records naming A, B, C fill positions 0 to 2; a record listing C first looks C up again and
  // replaces entry 0. The reference returned lasts only until the next lookup, which may resize
  // byPosition.
  const auto lookup = [&](std::size_t position, const std::string& fieldName) -> const Target& {
    if (position >= byPosition.size()) byPosition.resize(position + 1);
    Target& cached = byPosition[position];
    if (!cached.looked || cached.name != fieldName) cached = find(fieldName);
    return cached;
  };

  std::vector<TFieldValue> row;
  int number = 0;
  while (rows.Next(row)) {
    ++number;
    records->AddNew();
    for (std::size_t i = 0; i < row.size(); ++i) {
      const TFieldValue& value = row[i];
      const Target& target = lookup(i, value.Name);
      if (!target.field) continue;
      // An empty value leaves the field as the database fills a new record.
      if (value.Value && value.Value->empty()) continue;
      // Binary values are never written: the field keeps what a new record gets.
      if (!value.Value && IsUnsupportedDataType(target.type)) continue;
      // A null value clears the field. A refused value is counted, logged for the first
      // kRefusedValuesReported, and the record is still saved without it.
      try {
        target.field->SetValue(value.Value ? FieldValueFromText(target.type, *value.Value)
                                           : com::Variant::Null());
      } catch (const std::exception& e) {
        ++result.RefusedValues;
        if (result.RefusedValues <= kRefusedValuesReported) {
          const std::string shown = value.Value ? "'" + *value.Value + "'" : "null";
          LogOrTrace("[WRN] Table '" + tableName + "', record " + std::to_string(number) +
                     ": the value " + shown + " of field '" + value.Name +
                     "' was not accepted and is left out: " + e.what());
        }
      }
    }
    try {
      // A record the table refuses stops the whole read; records saved before it stay, since
      // nothing here removes them.
      records->Update();
    } catch (const std::exception& e) {
      throw std::runtime_error("'" + rows.SourceName() + "', record " + std::to_string(number) +
                               " could not be saved: " + e.what());
    }
    ++result.Records;
  }
  // Beyond the values logged one by one, only this total is given.
  if (result.RefusedValues > kRefusedValuesReported) {
    LogOrTrace("[WRN] Table '" + tableName + "': " + std::to_string(result.RefusedValues) +
               " values in all were not accepted and are left out");
  }
  result.UnknownFields = static_cast<int>(unknown.size());
  return result;
}

}  // namespace tavro
