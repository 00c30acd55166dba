/*
 * Supplies the shared pieces of the small object formats. It resolves the connected host and open
 * database, throwing when they are absent, and creates documents that carry the fixed declaration.
 * It serializes them with CR LF, writes them atomically as UTF-8, and loads them back with a check
 * of the root element. Every file error text has the form built by DescribeFileFault.
 */
#include "engine/uFormatFiles.h"

#include <stdexcept>

#include "addin/host/Access.h"
#include "foundation/uGlobals.h"
#include "platform/text/TextFile.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;

host::Application& FormatHost() {
  const auto& application = Globals().Application;
  if (!application) throw std::runtime_error("No host application is connected.");
  return *application;
}

std::shared_ptr<host::dao::Database> FormatDatabase() {
  auto db = FormatHost().CurrentDb();
  if (!db) throw std::runtime_error("No file database is open.");
  return db;
}

pugi::xml_document NewFormatDocument() {
  pugi::xml_document document;
  platform::SetDeclaration(document, platform::XmlDeclaration{});
  return document;
}

std::string FormatDocumentText(const pugi::xml_document& document) {
  platform::XmlSaveOptions options;
  options.declaration = platform::XmlDeclaration{};
  options.crlf = true;
  return platform::XmlDocumentToString(document, options);
}

void WriteFormatFile(const fs::path& file, std::string_view bytes) {
  platform::TextWriteOptions options;
  options.encoding = platform::TextEncoding::Utf8;
  // Line ends are left unchanged because FormatDocumentText already produced CR LF.
  options.lineEnds = platform::LineEnds::Unchanged;
  options.atomic = true;
  platform::WriteTextFile(file, bytes, options);
}

pugi::xml_document LoadFormatDocument(const fs::path& file, std::string_view root) {
  pugi::xml_document document = platform::LoadXmlDocument(file);
  const std::string_view found = document.document_element().name();
  // For example, loading a file whose root is <Controls> as "CommandBar" throws a message naming
  // both <Controls> and <CommandBar>.
  if (found != root) {
    throw std::runtime_error(DescribeFileFault(
        file, "the root element is <" + std::string(found) + ">, not <" + std::string(root) +
                  ">: the file holds another kind of object"));
  }
  return document;
}

std::string DescribeFileFault(const fs::path& file, std::string_view fault) {
  // For example, a file bars/a.xml and the fault "the bar has no name" give 'bars/a.xml': the bar
  // has no name.
  return "'" + file.string() + "': " + std::string(fault);
}

}  // namespace tavro
