/*
 * Helpers over pugixml for reading and writing small XML documents: value elements and attributes
 * that fall back to defaults, the XML declaration, saving and loading. Saving goes through Print.
 * Print first checks the whole tree for forbidden control characters, then writes its own
 * declaration line. It then prints each top-level node in UTF-8 into OutputFilter, which turns the
 * text into the file's bytes and passes them to a sink: a string, an AtomicFile or an ofstream.
 * Loading turns pugixml's byte offset of a parse error into a line and column so the message can
 * point at the fault.
 */
#include "platform/xml/Xml.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <system_error>

#include "platform/format/Convert.h"
#include "platform/text/Ascii.h"
#include "platform/text/AtomicFile.h"
#include "platform/text/CodePage.h"
#include "platform/text/Utf.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

// pugixml takes NUL-terminated C strings and a string_view need not end in one, so every key and
// value is copied first.
std::string Str(std::string_view text) {
  return std::string(text);
}

// A missing child gives pugixml's empty node, whose attribute is empty too, so callers test a
// single result.
pugi::xml_attribute ValueAttribute(pugi::xml_node parent, std::string_view key) {
  return parent.child(Str(key).c_str()).attribute("value");
}

std::optional<std::int64_t> ReadInt(pugi::xml_attribute attribute) {
  if (!attribute) return std::nullopt;
  return TryStrToInt(attribute.value());
}

std::optional<bool> ReadBool(pugi::xml_attribute attribute) {
  if (!attribute) return std::nullopt;
  return TryStrToBool(attribute.value());
}

// Written with "."; a "," from a German machine is read as well.
std::optional<double> ReadDouble(pugi::xml_attribute attribute) {
  if (!attribute) return std::nullopt;
  if (const auto value = TryStrToFloat(attribute.value())) return value;
  // Only the decimal separator changes; the other settings stay as in the default, so "2,5" is
  // read as 2.5 on this second try.
  FormatSettings comma = FormatSettings::Default();
  comma.decimalSeparator = ",";
  return TryStrToFloat(attribute.value(), comma);
}

// A value outside int's range gives the fallback rather than a wrapped number: 3000000000 read for
// an int gives the default.
int ToInt(std::optional<std::int64_t> value, int fallback) {
  if (!value || *value < std::numeric_limits<int>::min() ||
      *value > std::numeric_limits<int>::max()) {
    return fallback;
  }
  return static_cast<int>(*value);
}

// Every encoding but Latin1 is named "utf-8", for the declaration line and for SetDeclaration
// alike.
std::string_view EncodingName(XmlEncoding encoding) {
  return encoding == XmlEncoding::Latin1 ? "iso-8859-1" : "utf-8";
}

// ---- Output ------------------------------------------------------------------------------

// Receives pugixml's UTF-8 output and turns it into the bytes of the file: LF to CR LF when
// asked, and for Latin-1 every character to its byte, or to a character reference where the
// XML allows one. A small state machine tracks where in the markup each character stands.
class OutputFilter : public pugi::xml_writer {
 public:
  OutputFilter(XmlEncoding encoding, bool crlf, std::function<void(std::string_view)> sink)
      : latin1_(encoding == XmlEncoding::Latin1), crlf_(crlf), sink_(std::move(sink)) {}

  // pugixml may split its output between calls in the middle of a multi-byte character; the
  // incomplete tail is kept in carry_ and put in front of the next call's bytes.
  void write(const void* data, std::size_t size) override {
    std::string_view bytes(static_cast<const char*>(data), size);
    std::string out;
    out.reserve(size + size / 16);
    // From here on, bytes may view carry_, so carry_ must not change until the rest has been
    // copied out below.
    if (!carry_.empty()) {
      carry_.append(bytes);
      bytes = carry_;
    }
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      const auto byte = static_cast<unsigned char>(bytes[pos]);
      if (byte < 0x80) {
        track(static_cast<char>(byte));
        // A CR is added only before a bare LF, so "\n" becomes "\r\n" while an existing "\r\n" is
        // not doubled.
        if (byte == '\n' && crlf_ && previous_ != '\r') out += '\r';
        out += static_cast<char>(byte);
        previous_ = static_cast<char>(byte);
        ++pos;
        continue;
      }
      const std::size_t start = pos;
      char32_t cp = 0;
      const utf::Step step = utf::DecodeUtf8(bytes, pos, cp);
      if (step == utf::Step::Truncated) break;  // the rest comes with the next call
      if (step == utf::Step::Invalid) {
        // The position is 1-based and counted in pugixml's UTF-8 output, not in the bytes of the
        // file.
        throw XmlError("invalid UTF-8 byte in the document at output byte " +
                       std::to_string(written_ + start + 1));
      }
      track('a');  // a non-ASCII character changes no state
      previous_ = 'a';
      // For UTF-8 the sequence is copied unchanged. For Latin-1, U+00E9 becomes the byte 0xE9, and
      // U+20AC becomes "&#x20AC;" in text or an attribute value; anywhere else it is an error.
      if (!latin1_) {
        out.append(bytes.substr(start, pos - start));
      } else if (cp <= 0xFF) {
        out += static_cast<char>(cp);
      } else if (state_ == State::Text || state_ == State::AttributeValue) {
        char reference[16];
        // Sixteen bytes hold the longest reference, "&#x10FFFF;", and its NUL.
        std::snprintf(reference, sizeof reference, "&#x%X;", static_cast<unsigned>(cp));
        out += reference;
      } else {
        throw XmlError("the character " + DescribeCodePoint(cp) + " in " + StateName() +
                       " cannot be written in ISO-8859-1");
      }
    }
    // Copied before carry_ is assigned, because bytes may still point into carry_.
    const std::string rest(bytes.substr(pos));
    written_ += pos;
    carry_ = rest;
    // The sink is called once per write, even when out is empty because everything went into
    // carry_.
    sink_(out);
  }

  // Output ended inside a character: pugixml never does that, but say so rather than cut it.
  void finish() const {
    if (!carry_.empty()) throw XmlError("the document's text ends inside a UTF-8 sequence");
  }

 private:
  // TagStart follows "<", and Bang follows "<!"; the next character decides which construct has
  // begun.
  enum class State { Text, TagStart, Tag, AttributeValue, Bang, Comment, CData, Pi, Doctype };

  std::string StateName() const {
    switch (state_) {
      case State::Comment:
        return "a comment";
      case State::CData:
        return "a CDATA section";
      case State::Pi:
        return "a processing instruction";
      case State::Doctype:
        return "the document type";
      default:
        return "an element or attribute name";
    }
  }

  // history_ holds the two characters before c, since c is appended only after the switch. So at
  // the '>' of "-->" history_ is "--", and at the '>' of "]]>" it is "]]".
  void track(char c) {
    switch (state_) {
      case State::Text:
        if (c == '<') state_ = State::TagStart;
        break;
      case State::TagStart:
        // Both a closing tag "</" and an opening tag go to Tag; only "<!" and "<?" differ.
        state_ = c == '!' ? State::Bang : c == '?' ? State::Pi : State::Tag;
        break;
      case State::Tag:
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::AttributeValue;
        } else if (c == '>') {
          state_ = State::Text;
        }
        break;
      case State::AttributeValue:
        if (c == quote_) state_ = State::Tag;
        break;
      case State::Bang:
        // After "<!", a '-' starts a comment and a '[' starts "<![CDATA["; anything else is taken
        // as a document type declaration.
        state_ = c == '-' ? State::Comment : c == '[' ? State::CData : State::Doctype;
        history_.clear();
        break;
      case State::Comment:
        if (c == '>' && history_.ends_with("--")) state_ = State::Text;
        break;
      case State::CData:
        if (c == '>' && history_.ends_with("]]")) state_ = State::Text;
        break;
      case State::Pi:
        if (c == '>' && history_.ends_with("?")) state_ = State::Text;
        break;
      case State::Doctype:
        // depth_ counts open brackets of an internal subset, so a '>' inside "[...]" does not end
        // the document type.
        if (c == '[') ++depth_;
        if (c == ']' && depth_ > 0) --depth_;
        if (c == '>' && depth_ == 0) state_ = State::Text;
        break;
    }
    history_ += c;
    // Only the last two characters are ever needed for the end checks.
    if (history_.size() > 2) history_.erase(0, history_.size() - 2);
  }

  bool latin1_;
  bool crlf_;
  std::function<void(std::string_view)> sink_;
  State state_ = State::Text;
  // Remembers which quote opened the value, so the other kind inside it does not close the value.
  char quote_ = '"';
  int depth_ = 0;
  std::string history_;
  std::string carry_;
  // UTF-8 bytes consumed by earlier calls, used only for the position in error messages.
  std::size_t written_ = 0;
  // The last character emitted, checked so that a CR is not added twice.
  char previous_ = 0;
};

// Precedence: the options' declaration, then the document's own, then version 1.0 and UTF-8.
// standalone is set to false here because the struct defaults to true.
XmlDeclaration EffectiveDeclaration(const pugi::xml_document& doc, const XmlSaveOptions& options) {
  if (options.declaration) return *options.declaration;
  if (auto own = GetDeclaration(doc)) return *own;
  XmlDeclaration plain;
  plain.standalone = false;
  return plain;
}

// The first character of `text` that XML 1.0 forbids even as a reference: the controls below
// U+0020 other than tab, LF and CR.
std::optional<unsigned char> ForbiddenCharacter(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return c;
  }
  return std::nullopt;
}

// Refuses a document that would be written with a character XML 1.0 forbids (the writer would
// make "&#11;" of it, which other XML readers refuse): the error names the node.
void CheckCharacters(pugi::xml_node node) {
  // Captures node so the message can give its path, for example "/root/item".
  const auto check = [&](std::string_view text, std::string_view where) {
    if (const auto c = ForbiddenCharacter(text)) {
      char code[8];
      // An offending byte 0x0B is shown as "U+000B".
      std::snprintf(code, sizeof code, "U+%04X", *c);
      throw XmlError("the control character " + std::string(code) + " in " + std::string(where) +
                     " of the element '" + node.path() + "' cannot be written in XML 1.0");
    }
  };
  check(node.name(), "the name");
  check(node.value(), "the text");
  for (const pugi::xml_attribute attribute : node.attributes()) {
    check(attribute.name(), "an attribute name");
    check(attribute.value(), "the attribute '" + std::string(attribute.name()) + "'");
  }
  // Every descendant is checked, one level of recursion per level of the tree.
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    CheckCharacters(child);
  }
}

void Print(const pugi::xml_document& doc, const XmlSaveOptions& options,
           const std::function<void(std::string_view)>& sink) {
  // The whole tree is checked before anything reaches the sink, so a refused document writes no
  // bytes at all.
  CheckCharacters(doc);
  const XmlDeclaration declaration = EffectiveDeclaration(doc, options);
  const bool raw = options.indent.empty();
  std::string head = "<?xml version=\"" + declaration.version + "\" encoding=\"" +
                     std::string(EncodingName(declaration.encoding)) + "\"";
  if (declaration.standalone) head += " standalone=\"yes\"";
  head += "?>";
  // With an empty indent the whole document, declaration included, stays on one line.
  if (!raw) head += options.crlf ? "\r\n" : "\n";
  sink(head);
  OutputFilter filter(declaration.encoding, options.crlf, sink);
  // format_no_declaration, together with the skip below, keeps the document's own declaration node
  // from being written a second time after the line built above.
  const unsigned flags =
      (raw ? pugi::format_raw : pugi::format_indent) | pugi::format_no_declaration;
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
    if (node.type() == pugi::node_declaration) continue;
    // Output is asked for in UTF-8 so that OutputFilter alone decides the file's encoding.
    node.print(filter, options.indent.c_str(), flags, pugi::encoding_utf8, 0);
  }
  // Called after the last node, once no further output can complete a held-back sequence.
  filter.finish();
}

// Where a parse error lies: line and column (1-based) of a byte offset in the file.
std::string Position(const fs::path& file, std::ptrdiff_t offset) {
  std::ifstream in(file, std::ios::binary);
  std::size_t line = 1, column = 1;
  char c;
  for (std::ptrdiff_t i = 0; i < offset && in.get(c); ++i) {
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ", offset " +
         std::to_string(offset);
}

std::string Position(std::string_view text, std::ptrdiff_t offset) {
  std::size_t line = 1, column = 1;
  // Counting stops at the end of the text when the offset lies beyond it.
  for (std::ptrdiff_t i = 0; i < offset && static_cast<std::size_t>(i) < text.size(); ++i) {
    if (text[static_cast<std::size_t>(i)] == '\n') {
      ++line;
      column = 1;
    } else if ((static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column) + ", offset " +
         std::to_string(offset);
}

}  // namespace

// ---- Value elements ----------------------------------------------------------------------

pugi::xml_node AddValueElement(pugi::xml_node parent, std::string_view key,
                               std::string_view value) {
  pugi::xml_node child = parent.append_child(Str(key).c_str());
  // pugixml returns an empty node when no child can be added, for example under an empty parent.
  if (!child) throw XmlError("Cannot add the element '" + Str(key) + "'");
  child.append_attribute("value").set_value(Str(value).c_str());
  return child;
}

std::string ReadValueElement(pugi::xml_node parent, std::string_view key,
                             std::string_view defaultValue) {
  const pugi::xml_attribute attribute = ValueAttribute(parent, key);
  // An attribute that is present but empty gives "", not the default.
  return attribute ? std::string(attribute.value()) : Str(defaultValue);
}

std::string ReadValueElement(pugi::xml_node parent, std::string_view key,
                             const char* defaultValue) {
  // A null default counts as an empty string.
  return ReadValueElement(parent, key, std::string_view(defaultValue ? defaultValue : ""));
}

int ReadValueElement(pugi::xml_node parent, std::string_view key, int defaultValue) {
  // Text outside int's range gives the default here, while the int64 overload reads it.
  return ToInt(ReadInt(ValueAttribute(parent, key)), defaultValue);
}

std::int64_t ReadValueElement(pugi::xml_node parent, std::string_view key,
                              std::int64_t defaultValue) {
  return ReadInt(ValueAttribute(parent, key)).value_or(defaultValue);
}

bool ReadValueElement(pugi::xml_node parent, std::string_view key, bool defaultValue) {
  return ReadBool(ValueAttribute(parent, key)).value_or(defaultValue);
}

double ReadValueElement(pugi::xml_node parent, std::string_view key, double defaultValue) {
  return ReadDouble(ValueAttribute(parent, key)).value_or(defaultValue);
}

pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key,
                               std::string_view value) {
  const std::string name = Str(key);
  // Only the first child with this name is changed; later ones of the same name are left as they
  // are.
  pugi::xml_node child = parent.child(name.c_str());
  if (!child) child = parent.append_child(name.c_str());
  if (!child) throw XmlError("Cannot add the element '" + name + "'");
  pugi::xml_attribute attribute = child.attribute("value");
  if (!attribute) attribute = child.append_attribute("value");
  attribute.set_value(Str(value).c_str());
  return child;
}

pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, const char* value) {
  return SetValueElement(parent, key, std::string_view(value ? value : ""));
}
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, int value) {
  return SetValueElement(parent, key, std::string_view(IntToStr(value)));
}
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, std::int64_t value) {
  return SetValueElement(parent, key, std::string_view(IntToStr(value)));
}
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, bool value) {
  return SetValueElement(parent, key, std::string_view(BoolToStr(value)));
}
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, double value) {
  return SetValueElement(parent, key, std::string_view(FloatToStr(value)));
}

// ---- Attributes --------------------------------------------------------------------------

std::string AttributeText(pugi::xml_node node, std::string_view name,
                          std::string_view defaultValue) {
  const pugi::xml_attribute attribute = node.attribute(Str(name).c_str());
  // As with value elements, present but empty text is returned as is.
  return attribute ? std::string(attribute.value()) : Str(defaultValue);
}

int AttributeInt(pugi::xml_node node, std::string_view name, int defaultValue) {
  return ToInt(ReadInt(node.attribute(Str(name).c_str())), defaultValue);
}

std::int64_t AttributeInt64(pugi::xml_node node, std::string_view name, std::int64_t defaultValue) {
  return ReadInt(node.attribute(Str(name).c_str())).value_or(defaultValue);
}

bool AttributeBool(pugi::xml_node node, std::string_view name, bool defaultValue) {
  return ReadBool(node.attribute(Str(name).c_str())).value_or(defaultValue);
}

double AttributeDouble(pugi::xml_node node, std::string_view name, double defaultValue) {
  return ReadDouble(node.attribute(Str(name).c_str())).value_or(defaultValue);
}

// ---- Declaration -------------------------------------------------------------------------

void SetDeclaration(pugi::xml_document& doc, const XmlDeclaration& declaration) {
  for (pugi::xml_node node = doc.first_child(); node;) {
    // The next sibling is taken before removal, because a removed node can no longer lead to its
    // siblings.
    const pugi::xml_node next = node.next_sibling();
    if (node.type() == pugi::node_declaration) doc.remove_child(node);
    node = next;
  }
  // Prepended, so the declaration stands before every other node.
  pugi::xml_node node = doc.prepend_child(pugi::node_declaration);
  node.append_attribute("version").set_value(declaration.version.c_str());
  node.append_attribute("encoding")
      .set_value(std::string(EncodingName(declaration.encoding)).c_str());
  if (declaration.standalone) node.append_attribute("standalone").set_value("yes");
}

std::optional<XmlDeclaration> GetDeclaration(const pugi::xml_document& doc) {
  for (pugi::xml_node node = doc.first_child(); node; node = node.next_sibling()) {
    if (node.type() != pugi::node_declaration) continue;
    XmlDeclaration declaration;
    // A missing version reads as "1.0" and a missing encoding as UTF-8; only the first declaration
    // node is looked at.
    declaration.version = node.attribute("version").as_string("1.0");
    const std::string_view encoding = node.attribute("encoding").as_string("utf-8");
    // The names compare without regard to ASCII case, so "UTF-8" and "Latin1" are accepted.
    if (EqualsAsciiNoCase(encoding, "utf-8") || EqualsAsciiNoCase(encoding, "utf8")) {
      declaration.encoding = XmlEncoding::Utf8;
    } else if (EqualsAsciiNoCase(encoding, "iso-8859-1") || EqualsAsciiNoCase(encoding, "latin1") ||
               EqualsAsciiNoCase(encoding, "latin-1")) {
      declaration.encoding = XmlEncoding::Latin1;
    } else {
      throw XmlError("The XML encoding '" + std::string(encoding) +
                     "' is not supported (only utf-8 and iso-8859-1)");
    }
    // A missing standalone attribute reads as "", so it gives false.
    declaration.standalone = EqualsAsciiNoCase(node.attribute("standalone").as_string(), "yes");
    return declaration;
  }
  return std::nullopt;
}

// ---- Saving and loading ------------------------------------------------------------------

std::string XmlDocumentToString(const pugi::xml_document& doc, const XmlSaveOptions& options) {
  std::string out;
  Print(doc, options, [&out](std::string_view bytes) { out.append(bytes); });
  return out;
}

void SaveXmlDocument(const pugi::xml_document& doc, const fs::path& file,
                     const XmlSaveOptions& options) {
  try {
    // Commit runs only after Print has finished, so an exception from Print or from a write skips
    // it.
    if (options.atomic) {
      AtomicFile out(file);
      Print(doc, options, [&](std::string_view bytes) { out.Write(bytes); });
      out.Commit();
      return;
    }
    // The target is truncated at once, so an error later on leaves whatever was written before it.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(std::strerror(errno));
    Print(doc, options, [&](std::string_view bytes) {
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
      if (!out) throw std::runtime_error(std::strerror(errno));
    });
    out.close();
    // Closing flushes the stream's buffer, so a write error can first show up here.
    if (out.fail()) throw std::runtime_error("closing failed");
  } catch (const std::exception& error) {
    // The file helper's messages name the file already.
    if (std::string_view(error.what()).starts_with("Cannot write")) throw XmlError(error.what());
    // XmlError is a runtime_error, so errors from Print, such as a refused character, are caught
    // too and get the file's name added.
    throw XmlError("Cannot write the XML file '" + file.string() + "': " + error.what());
  }
}

pugi::xml_document LoadXmlDocument(const fs::path& file, unsigned parseOptions) {
  pugi::xml_document doc;
  const pugi::xml_parse_result result = doc.load_file(file.c_str(), parseOptions);
  if (result) return doc;
  // A missing file is told apart from other read errors with exists. The error_code form keeps
  // exists from throwing.
  if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error) {
    std::error_code ignored;
    const std::string why =
        fs::exists(file, ignored) ? result.description() : std::string("the file does not exist");
    throw XmlError("Cannot read the XML file '" + file.string() + "': " + why);
  }
  // All other statuses are parse errors, and the message gives pugixml's offset as a line and
  // column.
  throw XmlError("The XML file '" + file.string() + "' is not well-formed (" +
                 Position(file, result.offset) + "): " + result.description());
}

pugi::xml_document LoadXmlString(std::string_view text, std::string_view name,
                                 unsigned parseOptions) {
  pugi::xml_document doc;
  // load_buffer takes the length, so the text needs no terminating NUL.
  const pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), parseOptions);
  if (result) return doc;
  throw XmlError("The XML of " + Str(name) + " is not well-formed (" +
                 Position(text, result.offset) + "): " + result.description());
}

}  // namespace platform
