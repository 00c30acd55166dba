#include "engine/uTableData.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "addin/host/Dao.h"
#include "engine/uTableFormat.h"
#include "foundation/uLogWriter.h"
#include "foundation/uTexts.h"
#include "platform/text/Utf.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

constexpr std::string_view kCrEscape = "/#013/";
constexpr std::string_view kLfEscape = "/#010/";
// Refused values reported one by one before only a count is given.
constexpr int kRefusedValuesReported = 10;
// The writer hands its text to the stream in pieces of about this size.
constexpr std::size_t kFlushSize = 1 << 16;

constexpr bool IsNameStartChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

constexpr bool IsNameChar(unsigned char c) {
  return IsNameStartChar(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

// A table of 256 flags, one per byte value, made from a test of a byte.
struct ByteClass {
  bool of[256] = {};
  template <class Test>
  constexpr explicit ByteClass(Test test) {
    for (int c = 0; c < 256; ++c) of[c] = test(static_cast<unsigned char>(c));
  }
  bool operator()(char c) const { return of[static_cast<unsigned char>(c)]; }
};

constexpr ByteClass kNameChar([](unsigned char c) { return IsNameChar(c); });
// The characters that end a plain run inside an attribute value in double or single quotes.
constexpr ByteClass kDoubleQuotedStop([](unsigned char c) {
  return c == '"' || c == '<' || c == '&' || c == '\r' || c == '\n' || c == '\t';
});
constexpr ByteClass kSingleQuotedStop([](unsigned char c) {
  return c == '\'' || c == '<' || c == '&' || c == '\r' || c == '\n' || c == '\t';
});

// Appends `text` with every `from` replaced by `to`.
void AppendReplaced(std::string& out, std::string_view text, std::string_view from,
                    std::string_view to) {
  std::size_t pos = 0;
  while (true) {
    const std::size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
}

// The column of a record set that WriteRows writes.
struct RowColumn {
  std::shared_ptr<dao::Field> field;
  std::string name;
  std::string element;
  int type = 0;
};

}  // namespace

namespace {

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string result;
  result.reserve(text.size());
  AppendReplaced(result, text, from, to);
  return result;
}

// UnescapeLineBreaks into `out`, with `scratch` for the step between; both keep their buffers.
void UnescapeLineBreaksInto(std::string_view text, std::string& out, std::string& scratch) {
  scratch.clear();
  AppendReplaced(scratch, text, kCrEscape, "\r");
  out.clear();
  AppendReplaced(out, scratch, kLfEscape, "\n");
}

}  // namespace

std::string EscapeLineBreaks(std::string_view text) {
  if (text.find_first_of("\r\n") == std::string_view::npos) return std::string(text);
  return ReplaceAll(ReplaceAll(text, "\r", kCrEscape), "\n", kLfEscape);
}

std::string UnescapeLineBreaks(std::string_view text) {
  if (text.find("/#01") == std::string_view::npos) return std::string(text);
  return ReplaceAll(ReplaceAll(text, kCrEscape, "\r"), kLfEscape, "\n");
}

std::string ValueText(const com::Variant& value) {
  if (value.isNull() || value.isEmpty()) return {};
  if (value.type() != com::VarType::Date) return value.toString();
  const com::DateTime::Parts p = value.toDate().ToParts();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  return text;
}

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

TXmlStreamWriter::TXmlStreamWriter(std::string& buffer, std::ostream* stream, bool crlf, int depth)
    : out_(buffer), stream_(stream), crlf_(crlf), baseDepth_(depth) {}

void TXmlStreamWriter::NewLine() {
  if (crlf_) out_ += '\r';
  out_ += '\n';
}

void TXmlStreamWriter::Indent() {
  const std::size_t depth = static_cast<std::size_t>(baseDepth_) + open_.size();
  out_.append(2 * depth, ' ');
}

void TXmlStreamWriter::CloseStartTag() {
  if (!startTagOpen_) return;
  out_ += '>';
  NewLine();
  startTagOpen_ = false;
}

void TXmlStreamWriter::StartElement(std::string_view name) {
  CloseStartTag();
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
  const std::string name = std::move(open_.back());
  open_.pop_back();
  Indent();
  out_ += "</";
  out_ += name;
  out_ += '>';
  NewLine();
}

void TXmlStreamWriter::FlushWhenLarge() {
  if (stream_ != nullptr && out_.size() >= kFlushSize) Flush();
}

void TXmlStreamWriter::Flush() {
  if (stream_ == nullptr || out_.empty()) return;
  stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
  if (!*stream_) throw std::runtime_error("the text could not be written");
  out_.clear();
}

void TXmlStreamWriter::AppendEscapedAttribute(std::string& out, std::string_view value) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const auto c = static_cast<unsigned char>(value[i]);
    const char* replacement = nullptr;
    char reference[6];
    if (c == '&') {
      replacement = "&amp;";
    } else if (c == '<') {
      replacement = "&lt;";
    } else if (c == '"') {
      replacement = "&quot;";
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

int WriteRows(TXmlStreamWriter& out, dao::TableDef& table, int limit) {
  out.StartElement("Rows");
  if (limit < 0) {
    out.EndElement();
    return 0;
  }
  const auto records = table.OpenRecordset();
  struct CloseOnExit {
    dao::Recordset& records;
    ~CloseOnExit() {
      try {
        records.Close();
      } catch (const std::exception& e) {
        DebugTrace(std::string("Record set not closed: ") + e.what());
      }
    }
  } closer{*records};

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
  while (!records->Eof()) {
    ++count;
    rowName = "Row_";
    rowName += std::to_string(count);
    out.StartElement(rowName);
    for (const RowColumn& column : columns) {
      out.StartElement(column.element);
      out.Attribute("name", column.name);
      if (!IsUnsupportedDataType(column.type)) {
        const com::Variant value = column.field->Value();
        if (!value.isNull() && !value.isEmpty()) {
          if (column.type == dao::dbText || column.type == dao::dbMemo) {
            out.Attribute("value", EscapeLineBreaks(value.toString()));
          } else {
            out.Attribute("value", ValueText(value));
          }
        }
      }
      out.EndElement();
    }
    out.EndElement();
    if (limit > 0 && count == limit) break;
    records->MoveNext();
  }
  out.EndElement();
  return count;
}

int WriteTableDataFile(dao::TableDef& table, const fs::path& file, int limit) {
  fs::path partial = file;
  partial += ".part";
  int count = 0;
  try {
    std::ofstream stream(partial, std::ios::binary | std::ios::trunc);
    if (!stream) throw std::runtime_error("the file could not be created");
    std::string buffer = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n";
    TXmlStreamWriter out(buffer, &stream, false);
    out.StartElement("TableData");
    count = WriteRows(out, table, limit);
    out.EndElement();
    out.Flush();
    stream.close();
    if (!stream) throw std::runtime_error("the file could not be written");
    fs::rename(partial, file);
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(partial, ignored);
    throw std::runtime_error("data file '" + file.string() + "': " + e.what());
  }
  return count;
}

// ---- Reading a data file -------------------------------------------------------------------

// Walks the text of a data file: prolog, <TableData>, <Rows>, one element per record holding
// one empty element per field, and the closing tags. Every step checks the markup, so a file
// that is not well-formed is refused with the line and column of the fault.
class TDataFileReader::Parser {
 public:
  Parser(fs::path file, std::string text) : file_(std::move(file)), text_(std::move(text)) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
    SkipMisc();
    Tag root;
    ReadStartTag(root);
    if (root.name != "TableData") {
      Fail("the root element is '" + root.name + "', not 'TableData'");
    }
    if (root.empty) {
      FinishDocument();
      return;
    }
    SkipMisc();
    if (AtEndTag()) {
      ReadEndTag("TableData");
      FinishDocument();
      return;
    }
    Tag rows;
    ReadStartTag(rows);
    if (rows.name != "Rows") Fail("'TableData' holds '" + rows.name + "' instead of 'Rows'");
    if (rows.empty) {
      CloseTableData();
      return;
    }
    inRows_ = true;
  }

  bool Next(std::vector<TFieldValue>& row) {
    // The entries of the previous record are reused, so their text buffers are too.
    std::size_t used = 0;
    struct Trim {
      std::vector<TFieldValue>& row;
      std::size_t& used;
      ~Trim() { row.resize(used); }
    } trim{row, used};
    if (!inRows_) return false;
    SkipMisc();
    if (AtEndTag()) {
      ReadEndTag("Rows");
      inRows_ = false;
      CloseTableData();
      return false;
    }
    ++record_;
    ReadStartTag(record_tag_);
    if (record_tag_.empty) return true;
    while (true) {
      SkipMisc();
      if (AtEndTag()) {
        ReadEndTag(record_tag_.name);
        return true;
      }
      ReadStartTag(field_tag_);
      if (!field_tag_.empty) {
        SkipMisc();
        ReadEndTag(field_tag_.name);
      }
      if (!field_tag_.hasName) {
        Fail("record " + std::to_string(record_) + ": the element '" + field_tag_.name +
             "' has no 'name' attribute");
      }
      if (used == row.size()) row.emplace_back();
      // The tag's texts go to the entry without a copy of long texts; every buffer is reused.
      TFieldValue& value = row[used++];
      TakeText(value.Name, field_tag_.nameValue);
      if (field_tag_.hasValue && !field_tag_.value.empty()) {
        if (!value.Value) value.Value.emplace();
        if (field_tag_.value.find("/#01") == std::string::npos) {
          TakeText(*value.Value, field_tag_.value);
        } else {
          UnescapeLineBreaksInto(field_tag_.value, *value.Value, unescaped_);
        }
      } else {
        value.Value.reset();
      }
    }
  }

  std::string SourceName() const { return file_.string(); }

 private:
  struct Tag {
    std::string name;
    bool empty = false;
    bool hasName = false;
    bool hasValue = false;
    std::string nameValue;
    std::string value;
  };

  // Gives `to` the text of `from`: short texts are copied, long ones change places with it.
  static void TakeText(std::string& to, std::string& from) {
    if (from.size() <= kShortText) {
      to.assign(from);
    } else {
      to.swap(from);
    }
  }
  static constexpr std::size_t kShortText = 15;

  [[noreturn]] void Fail(const std::string& fault) const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw std::runtime_error("'" + file_.string() + "' line " + std::to_string(line) + ", column " +
                             std::to_string(column) + ": " + fault);
  }

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool LookingAt(std::string_view s) const {
    return std::string_view(text_).substr(pos_).starts_with(s);
  }
  bool AtEndTag() const { return LookingAt("</"); }

  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

  void SkipSpace() {
    while (!AtEnd() && IsSpace(text_[pos_])) ++pos_;
  }

  // Blanks, comments and processing instructions; anything else between elements is a fault.
  void SkipMisc() {
    while (true) {
      SkipSpace();
      // Most often a tag follows: "<" and a name or "/".
      if (pos_ + 1 < text_.size() && text_[pos_] == '<' && text_[pos_ + 1] != '!' &&
          text_[pos_ + 1] != '?') {
        return;
      }
      if (LookingAt("<!--")) {
        const std::size_t end = text_.find("-->", pos_ + 4);
        if (end == std::string::npos) Fail("a comment is not closed");
        pos_ = end + 3;
      } else if (LookingAt("<?")) {
        const std::size_t end = text_.find("?>", pos_ + 2);
        if (end == std::string::npos) Fail("a processing instruction is not closed");
        pos_ = end + 2;
      } else if (LookingAt("<!")) {
        Fail("document type declarations and CDATA sections are not allowed here");
      } else if (!AtEnd() && Peek() != '<') {
        Fail("unexpected text");
      } else {
        return;
      }
    }
  }

  std::string_view ReadName() {
    const std::size_t start = pos_;
    if (AtEnd() || !IsNameStartChar(static_cast<unsigned char>(Peek()))) Fail("a name is expected");
    const std::size_t size = text_.size();
    std::size_t end = pos_ + 1;
    while (end < size && kNameChar(text_[end])) ++end;
    pos_ = end;
    return std::string_view(text_).substr(start, pos_ - start);
  }

  void ReadStartTag(Tag& tag) {
    if (AtEnd()) Fail("the document ends too early");
    if (Peek() != '<') Fail("an element is expected");
    ++pos_;
    tag.name.assign(ReadName());
    tag.empty = tag.hasName = tag.hasValue = false;
    while (true) {
      const bool spaced = !AtEnd() && IsSpace(Peek());
      SkipSpace();
      if (AtEnd()) Fail("the document ends inside the tag '" + tag.name + "'");
      if (LookingAt("/>")) {
        pos_ += 2;
        tag.empty = true;
        return;
      }
      if (Peek() == '>') {
        ++pos_;
        return;
      }
      if (!spaced) Fail("a blank is expected before an attribute of '" + tag.name + "'");
      const std::string_view attribute = ReadName();
      SkipSpace();
      if (Peek() != '=')
        Fail("'=' is expected after the attribute '" + std::string(attribute) + "'");
      ++pos_;
      SkipSpace();
      if (attribute == "name") {
        if (tag.hasName) Fail("the attribute 'name' is given twice");
        tag.hasName = true;
        ReadAttributeValue(tag.nameValue);
      } else if (attribute == "value") {
        if (tag.hasValue) Fail("the attribute 'value' is given twice");
        tag.hasValue = true;
        ReadAttributeValue(tag.value);
      } else {
        ReadAttributeValue(other_);
      }
    }
  }

  void ReadAttributeValue(std::string& value) {
    const char quote = Peek();
    if (quote != '"' && quote != '\'') Fail("an attribute value in quotes is expected");
    ++pos_;
    value.clear();
    while (true) {
      if (AtEnd()) Fail("an attribute value is not closed");
      const char c = text_[pos_];
      if (c == quote) {
        ++pos_;
        return;
      }
      if (c == '<') Fail("'<' is not allowed in an attribute value");
      if (c == '&') {
        AppendReference(value);
        continue;
      }
      // Line ends and tabs written as such stand for blanks, as XML readers take them.
      if (c == '\r' || c == '\n' || c == '\t') {
        if (c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
        value += ' ';
        ++pos_;
        continue;
      }
      // Plain characters up to the next special one go in one piece.
      const ByteClass& stop = quote == '"' ? kDoubleQuotedStop : kSingleQuotedStop;
      const std::size_t size = text_.size();
      std::size_t end = pos_ + 1;
      while (end < size && !stop(text_[end])) ++end;
      value.append(text_, pos_, end - pos_);
      pos_ = end;
    }
  }

  void AppendReference(std::string& out) {
    const std::size_t end = text_.find(';', pos_);
    if (end == std::string::npos || end - pos_ > 12) Fail("an entity reference is not closed");
    const std::string_view ref = std::string_view(text_).substr(pos_ + 1, end - pos_ - 1);
    if (ref == "amp") {
      out += '&';
    } else if (ref == "lt") {
      out += '<';
    } else if (ref == "gt") {
      out += '>';
    } else if (ref == "quot") {
      out += '"';
    } else if (ref == "apos") {
      out += '\'';
    } else if (ref.size() >= 2 && ref[0] == '#') {
      const bool hex = ref[1] == 'x';
      const std::string_view digits = ref.substr(hex ? 2 : 1);
      std::uint32_t cp = 0;
      if (digits.empty()) Fail("an empty character reference");
      for (char d : digits) {
        int v;
        if (d >= '0' && d <= '9') {
          v = d - '0';
        } else if (hex && d >= 'a' && d <= 'f') {
          v = d - 'a' + 10;
        } else if (hex && d >= 'A' && d <= 'F') {
          v = d - 'A' + 10;
        } else {
          Fail("a character reference is malformed");
        }
        cp = cp * (hex ? 16 : 10) + static_cast<std::uint32_t>(v);
        if (cp > 0x10FFFF) Fail("a character reference is out of range");
      }
      if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) Fail("a character reference is not allowed");
      platform::utf::AppendUtf8(out, static_cast<char32_t>(cp));
    } else {
      Fail("the entity '&" + std::string(ref) + ";' is not known");
    }
    pos_ = end + 1;
  }

  void ReadEndTag(const std::string& name) {
    if (!AtEndTag()) Fail("'</" + name + ">' is expected");
    pos_ += 2;
    const std::string_view found = ReadName();
    if (found != name) Fail("'</" + std::string(found) + ">' closes '" + name + "'");
    SkipSpace();
    if (Peek() != '>') Fail("'>' is expected");
    ++pos_;
  }

  void CloseTableData() {
    SkipMisc();
    ReadEndTag("TableData");
    FinishDocument();
  }

  void FinishDocument() {
    SkipMisc();
    if (!AtEnd()) Fail("text follows the root element");
  }

  fs::path file_;
  std::string text_;
  std::size_t pos_ = 0;
  bool inRows_ = false;
  int record_ = 0;
  Tag record_tag_;
  Tag field_tag_;
  std::string other_;
  std::string unescaped_;
};

TDataFileReader::TDataFileReader(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("data file '" + file.string() + "' could not be opened");
  std::string text;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    text.resize(static_cast<std::size_t>(size));
    in.read(text.data(), size);
  }
  if (!in) throw std::runtime_error("data file '" + file.string() + "' could not be read");
  parser_ = std::make_unique<Parser>(file, std::move(text));
}

TDataFileReader::~TDataFileReader() = default;

bool TDataFileReader::Next(std::vector<TFieldValue>& row) {
  return parser_->Next(row);
}

std::string TDataFileReader::SourceName() const {
  return parser_->SourceName();
}

// ---- Adding records ------------------------------------------------------------------------

TReadRowsResult ReadRows(dao::TableDef& table, TRowSource& rows, std::string_view name) {
  TReadRowsResult result;
  const std::string tableName(name);
  const auto records = table.OpenRecordset(dao::dbOpenDynaset, dao::dbDenyWrite);
  struct CloseOnExit {
    dao::Recordset& records;
    ~CloseOnExit() {
      try {
        if (records.EditMode() != dao::dbEditNone) records.CancelUpdate();
        records.Close();
      } catch (const std::exception& e) {
        DebugTrace(std::string("Record set not closed: ") + e.what());
      }
    }
  } closer{*records};

  const auto fields = records->Fields();
  // Records of a file name their fields in the same order, so the field found at a position is
  // tried first for the next record.
  std::vector<std::pair<std::string, std::shared_ptr<dao::Field>>> byPosition;
  auto lookup = [&](std::size_t position, const std::string& name) -> dao::Field* {
    if (position < byPosition.size() && byPosition[position].first == name) {
      return byPosition[position].second.get();
    }
    if (position >= byPosition.size()) byPosition.resize(position + 1);
    byPosition[position] = {name, fields->Find(name)};
    return byPosition[position].second.get();
  };

  std::vector<TFieldValue> row;
  int number = 0;
  while (rows.Next(row)) {
    ++number;
    records->AddNew();
    for (std::size_t i = 0; i < row.size(); ++i) {
      const TFieldValue& value = row[i];
      dao::Field* field = lookup(i, value.Name);
      if (field == nullptr) {
        throw std::runtime_error("'" + rows.SourceName() + "', record " + std::to_string(number) +
                                 ": the table has no field '" + value.Name + "'");
      }
      if (!value.Value) continue;
      try {
        field->SetValue(com::Variant(*value.Value));
      } catch (const std::exception& e) {
        ++result.RefusedValues;
        if (result.RefusedValues <= kRefusedValuesReported) {
          LogOrTrace("[WRN] Table '" + tableName + "', record " + std::to_string(number) +
                     ": the value '" + *value.Value + "' of field '" + value.Name +
                     "' was not accepted and is left out: " + e.what());
        }
      }
    }
    try {
      records->Update();
    } catch (const std::exception& e) {
      throw std::runtime_error("'" + rows.SourceName() + "', record " + std::to_string(number) +
                               " could not be saved: " + e.what());
    }
    ++result.Records;
  }
  if (result.RefusedValues > kRefusedValuesReported) {
    LogOrTrace("[WRN] Table '" + tableName + "': " + std::to_string(result.RefusedValues) +
               " values in all were not accepted and are left out");
  }
  return result;
}

}  // namespace tavro
