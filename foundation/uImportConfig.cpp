/*
 * Keeps a build configuration as a pugixml document behind the opaque Document, so the header
 * needs no XML library. Construction starts with an empty TAVRO/Imports tree; LoadBuildFile
 * replaces it with the file's content or leaves no document at all. AddObject and ContainsObject
 * work below the kind element named by KindBuildElement, and SaveBuildFile writes the whole tree
 * back. Failures are logged through LogOrTrace and returned as false.
 */
#include "foundation/uImportConfig.h"

#include <pugixml.hpp>

#include "foundation/uAccessUtils.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "platform/format/Format.h"
#include "platform/util/Util.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace {
// The same declaration is set on new documents and passed to every save, so a saved file carries
// it whatever the loaded file declared.
const platform::XmlDeclaration kDeclaration{"1.0", platform::XmlEncoding::Latin1, true};
}  // namespace

struct TImportConfig::Document {
  pugi::xml_document xml;
};

// CurrentBuildFile throws when no database is open, and that exception leaves this constructor.
TImportConfig::TImportConfig() : TImportConfig(CurrentBuildFile()) {}

TImportConfig::TImportConfig(std::filesystem::path buildFile)
    : BuildFile(std::move(buildFile)), doc_(std::make_unique<Document>()) {
  NewDocument();
}

TImportConfig::~TImportConfig() = default;

void TImportConfig::NewDocument() {
  doc_->xml.reset();
  platform::SetDeclaration(doc_->xml, kDeclaration);
  doc_->xml.append_child("TAVRO").append_child("Imports");
}

bool TImportConfig::AddObject(int kind, std::string_view name) {
  try {
    const std::string_view word = KindBuildElement(kind);
    if (word.empty()) return false;
    pugi::xml_node imports = doc_->xml.document_element().child("Imports");
    if (!imports) return false;
    const std::string kindName(word);
    pugi::xml_node kindNode = imports.child(kindName.c_str());
    if (!kindNode) kindNode = imports.append_child(kindName.c_str());
    // The suffix is the number of element children already under the kind: with Forms_0 and
    // Forms_1 present the new one is Forms_2.
    int count = 0;
    for (pugi::xml_node child = kindNode.first_child(); child; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) ++count;
    }
    const std::string elementName = platform::Format("%s_%d", kindName, count);
    pugi::xml_node element = kindNode.child(elementName.c_str());
    // A name already taken gets its name attribute overwritten rather than a second element; the
    // same object added twice gives two elements, since no existing entry is looked for.
    if (!element) element = kindNode.append_child(elementName.c_str());
    if (!element) return false;
    pugi::xml_attribute attribute = element.attribute("name");
    if (!attribute) attribute = element.append_attribute("name");
    attribute.set_value(std::string(name).c_str());
    return true;
  } catch (const std::exception& e) {
    LogOrTrace("[ERR] Object '" + std::string(name) +
               "' not added to the build configuration: " + e.what());
    return false;
  }
}

bool TImportConfig::ContainsObject(int kind, std::string_view name) const {
  const std::string_view word = KindBuildElement(kind);
  if (word.empty()) return false;
  // A missing Imports or kind element gives a null node whose child range is empty, so the loop
  // finds nothing and the result is false.
  const pugi::xml_node kindNode =
      doc_->xml.document_element().child("Imports").child(std::string(word).c_str());
  for (const pugi::xml_node child : kindNode.children()) {
    const pugi::xml_attribute attribute = child.attribute("name");
    // The comparison is exact, case included.
    if (attribute && name == attribute.value()) return true;
  }
  return false;
}

bool TImportConfig::HasDocument() const {
  return bool(doc_->xml.document_element());
}

bool TImportConfig::IsMissing() const {
  return !platform::PathExists(BuildFile);
}

bool TImportConfig::LoadBuildFile() {
  // Emptied first, so after a failed load HasDocument is false and AddObject returns false until
  // NewDocument is called.
  doc_->xml.reset();
  if (IsMissing()) return false;
  try {
    pugi::xml_document loaded = platform::LoadXmlDocument(BuildFile);
    // This reset overload copies the loaded document into the held one.
    doc_->xml.reset(loaded);
    return true;
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] Build configuration not read: ") + e.what());
    return false;
  }
}

bool TImportConfig::SaveBuildFile() {
  try {
    platform::XmlSaveOptions options;
    options.declaration = kDeclaration;
    options.crlf = true;
    platform::SaveXmlDocument(doc_->xml, BuildFile, options);
    return true;
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] Build configuration not saved: ") + e.what());
    return false;
  }
}

std::filesystem::path CurrentBuildFile() {
  return CurrentProjectSideFile(".build");
}

bool BuildFileExists() {
  // Checked first so the common no-database case gives false without an exception; other failures
  // go to the debug trace only.
  if (!IsDatabaseOpen()) return false;
  try {
    return platform::PathExists(CurrentBuildFile());
  } catch (const std::exception& e) {
    DebugTrace(std::string("Build file not found: ") + e.what());
    return false;
  }
}

}  // namespace tavro
