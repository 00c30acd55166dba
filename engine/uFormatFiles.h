#pragma once
// What the small object formats (relations, command bars, import/export specifications,
// database properties) share: the open database and host, the engine's XML document with its
// declaration, its text with CR LF line ends, atomic writes and error texts that name the file.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include <pugixml.hpp>

namespace host {
class Application;
namespace dao {
class Database;
}
}  // namespace host

namespace tavro {

// The connected host; throws when there is none.
host::Application& FormatHost();
// The open file database; throws when none is open (or the project is a server project).
std::shared_ptr<host::dao::Database> FormatDatabase();

// A new document with the declaration version "1.0", encoding "utf-8", standalone "yes".
pugi::xml_document NewFormatDocument();
// The document's bytes: UTF-8 as declared, indented by two blanks, every line ended by CR LF.
std::string FormatDocumentText(const pugi::xml_document& document);
// Writes bytes to `file` through a temporary file beside it, so that a failure leaves the old
// file untouched. Throws naming the file.
void WriteFormatFile(const std::filesystem::path& file, std::string_view bytes);
// Loads an object file as XML and checks its root element's name. Throws naming the file and
// the fault (not well-formed, another root).
pugi::xml_document LoadFormatDocument(const std::filesystem::path& file, std::string_view root);

// "'<file>': <fault>", the error text of a fault in a file.
std::string DescribeFileFault(const std::filesystem::path& file, std::string_view fault);

}  // namespace tavro
