#pragma once
// XML helpers over pugixml: value elements, attributes with defaults, loading with clear
// errors and saving with a chosen declaration, indentation, line ends and encoding.
//
// A value element is an element named after a key with one attribute `value`:
//   <Language value="2000"/>
// Reading one gives the default when the element or the attribute is missing or its text is
// not readable as the asked type. Booleans are written "True"/"False" and read as Delphi
// reads them ("True"/"False" in any case, or a number: 0 false, other true).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace platform {

// A document that cannot be read or written; the message names the file.
class XmlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Value elements ----------------------------------------------------------------------

// Appends <key value="..."/> to parent and returns it.
pugi::xml_node AddValueElement(pugi::xml_node parent, std::string_view key, std::string_view value);

// The `value` attribute of parent's first child named key, or the default.
std::string ReadValueElement(pugi::xml_node parent, std::string_view key,
                             std::string_view defaultValue);
std::string ReadValueElement(pugi::xml_node parent, std::string_view key, const char* defaultValue);
int ReadValueElement(pugi::xml_node parent, std::string_view key, int defaultValue);
std::int64_t ReadValueElement(pugi::xml_node parent, std::string_view key,
                              std::int64_t defaultValue);
bool ReadValueElement(pugi::xml_node parent, std::string_view key, bool defaultValue);
double ReadValueElement(pugi::xml_node parent, std::string_view key, double defaultValue);

// Sets the `value` attribute of parent's first child named key, adding the child (and the
// attribute) when missing. Returns the child.
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, std::string_view value);
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, const char* value);
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, int value);
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, std::int64_t value);
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, bool value);
pugi::xml_node SetValueElement(pugi::xml_node parent, std::string_view key, double value);

// ---- Attributes with defaults ------------------------------------------------------------

// The attribute's text, or the default when the attribute is missing.
std::string AttributeText(pugi::xml_node node, std::string_view name,
                          std::string_view defaultValue = {});
// The attribute as a number or Boolean, or the default when missing or not readable.
int AttributeInt(pugi::xml_node node, std::string_view name, int defaultValue = 0);
std::int64_t AttributeInt64(pugi::xml_node node, std::string_view name,
                            std::int64_t defaultValue = 0);
bool AttributeBool(pugi::xml_node node, std::string_view name, bool defaultValue = false);
double AttributeDouble(pugi::xml_node node, std::string_view name, double defaultValue = 0.0);

// ---- Declaration -------------------------------------------------------------------------

enum class XmlEncoding {
  Utf8,    // "utf-8"
  Latin1,  // "iso-8859-1"; characters beyond Latin-1 are written as &#x...; references
};

struct XmlDeclaration {
  std::string version = "1.0";
  XmlEncoding encoding = XmlEncoding::Utf8;
  bool standalone = true;  // standalone="yes"; false writes no standalone attribute
};

// Puts the declaration first in the document, replacing one that is there.
void SetDeclaration(pugi::xml_document& doc, const XmlDeclaration& declaration);
// The document's declaration; nullopt when it has none. An encoding other than UTF-8 and
// ISO-8859-1 (or Latin-1) throws XmlError naming it.
std::optional<XmlDeclaration> GetDeclaration(const pugi::xml_document& doc);

// ---- Saving and loading ------------------------------------------------------------------

struct XmlSaveOptions {
  // The declaration written; when empty, the document's own (or version 1.0, UTF-8, no
  // standalone when the document has none). Decides the bytes of the file.
  std::optional<XmlDeclaration> declaration;
  std::string indent = "  ";  // per level; empty writes everything on one line
  bool crlf = false;          // CR LF line ends instead of LF
  bool atomic = true;         // temporary file beside the target, renamed over it
};

// Writes the document. Throws XmlError naming the file when it cannot be written, or naming
// the character when a character outside Latin-1 stands where no reference is allowed (an
// element or attribute name, a comment, a CDATA section, a processing instruction).
void SaveXmlDocument(const pugi::xml_document& doc, const std::filesystem::path& file,
                     const XmlSaveOptions& options = {});
// The bytes SaveXmlDocument would write.
std::string XmlDocumentToString(const pugi::xml_document& doc, const XmlSaveOptions& options = {});

// The parse options used by default: pugixml's defaults plus the declaration.
inline constexpr unsigned kDefaultXmlParse = pugi::parse_default | pugi::parse_declaration;

// Reads a document. A missing file or one that is not well-formed throws XmlError with the
// file name, the line, column and byte offset of the fault and pugixml's description.
pugi::xml_document LoadXmlDocument(const std::filesystem::path& file,
                                   unsigned parseOptions = kDefaultXmlParse);
// The same for text in memory; `name` stands for the source in error messages.
pugi::xml_document LoadXmlString(std::string_view text, std::string_view name = "XML text",
                                 unsigned parseOptions = kDefaultXmlParse);

}  // namespace platform
