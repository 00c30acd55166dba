/*
 * Tests the pugixml helpers: saving with a chosen declaration, encoding (Latin-1 or UTF-8) and
 * line ending, loading with errors that name the file and line, and reading and writing 'value'
 * elements and typed attributes with defaults. A Latin-1 save writes letters within its range as
 * single bytes and other characters as character references where XML allows them. Where XML does
 * not allow references, the save fails with XmlError. SaveXmlDocument keeps the old file when
 * writing fails.
 */
#include <gtest/gtest.h>

#include "platform/xml/Xml.h"
#include "support/TempDir.h"

namespace {

using platform::XmlDeclaration;
using platform::XmlEncoding;
using platform::XmlError;
using platform::XmlSaveOptions;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A settings document as the system writes it: declaration, root, value elements.
pugi::xml_document SettingsDocument(XmlEncoding encoding) {
  pugi::xml_document doc;
  // The last field sets standalone; the document's declaration decides a later save's encoding
  // unless the options give another.
  platform::SetDeclaration(doc, XmlDeclaration{"1.0", encoding, true});
  pugi::xml_node root = doc.append_child("TAVRO");
  // AddValueElement stores the text in a 'value' attribute, as the expected output shows; Notiz
  // holds plain element text instead.
  platform::AddValueElement(root, "Name", "Café €");
  root.append_child("Notiz").text().set("Größe");
  return doc;
}

// True when no bare LF occurs, i.e. every line break is CR LF.
bool EveryLfFollowsCr(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return false;
  }
  return true;
}

TEST(Xml, Latin1FileHasOneByteLettersReferencesBeyondAndCrLf) {
  TempDir dir;
  const auto file = dir / "tavro.cfg";
  XmlSaveOptions options;
  // CRLF is chosen explicitly; the UTF-8 test below shows plain LF without it.
  options.crlf = true;
  platform::SaveXmlDocument(SettingsDocument(XmlEncoding::Latin1), file, options);
  const std::string bytes = ReadBytes(file);
  // Two-space indentation, a space before '/>', and the euro sign as a hexadecimal character
  // reference, since Latin-1 has no byte for it.
  EXPECT_EQ(bytes,
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>\r\n"
            "<TAVRO>\r\n"
            "  <Name value=\"Caf\xE9 &#x20AC;\" />\r\n"
            "  <Notiz>Gr\xF6\xDF"
            "e</Notiz>\r\n"
            "</TAVRO>\r\n");
  EXPECT_TRUE(EveryLfFollowsCr(bytes));
  // Read back: the declaration is kept and the text is whole again.
  const pugi::xml_document loaded = platform::LoadXmlDocument(file);
  const auto declaration = platform::GetDeclaration(loaded);
  ASSERT_TRUE(declaration);
  EXPECT_EQ(declaration->encoding, XmlEncoding::Latin1);
  EXPECT_TRUE(declaration->standalone);
  EXPECT_EQ(platform::ReadValueElement(loaded.child("TAVRO"), "Name", ""), "Café €");
  EXPECT_STREQ(loaded.child("TAVRO").child("Notiz").text().get(), "Größe");
  // Saved again without options it keeps its own declaration and bytes.
  XmlSaveOptions again;
  again.crlf = true;
  // Line endings are an option of the save, not of the document, so crlf is set again to get the
  // same bytes.
  EXPECT_EQ(platform::XmlDocumentToString(loaded, again), bytes);
}

TEST(Xml, Utf8FileKeepsMultiByteCharactersAndLf) {
  TempDir dir;
  const auto file = dir / "table.xml";
  XmlSaveOptions options;
  // The options' declaration overrides the Latin-1 one in the document: UTF-8, no standalone
  // attribute, and multi-byte sequences instead of references.
  options.declaration = XmlDeclaration{"1.0", XmlEncoding::Utf8, false};
  platform::SaveXmlDocument(SettingsDocument(XmlEncoding::Latin1), file, options);
  EXPECT_EQ(ReadBytes(file),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<TAVRO>\n"
            "  <Name value=\"Caf\xC3\xA9 \xE2\x82\xAC\" />\n"
            "  <Notiz>Gr\xC3\xB6\xC3\x9F"
            "e</Notiz>\n"
            "</TAVRO>\n");
}

TEST(Xml, Latin1RefusesCharactersWhereNoReferenceIsAllowed) {
  // Saving must fail with an XmlError that names both the code point and the kind of node where it
  // occurred.
  const auto failsNaming = [](pugi::xml_document& doc, const char* what) {
    try {
      XmlSaveOptions options;
      options.declaration = XmlDeclaration{"1.0", XmlEncoding::Latin1, true};
      platform::XmlDocumentToString(doc, options);
      ADD_FAILURE() << "no error for " << what;
    } catch (const XmlError& error) {
      EXPECT_NE(std::string(error.what()).find("U+20AC"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find(what), std::string::npos) << error.what();
    }
  };
  pugi::xml_document name;
  // Names, comments and CDATA sections cannot hold character references, so a character outside
  // Latin-1 cannot be written there.
  name.append_child("Preis€");
  failsNaming(name, "name");
  pugi::xml_document comment;
  comment.append_child("a").append_child(pugi::node_comment).set_value("kostet €");
  failsNaming(comment, "comment");
  pugi::xml_document cdata;
  cdata.append_child("a").append_child(pugi::node_cdata).set_value("€");
  failsNaming(cdata, "CDATA");
  // In text and attribute values, with quotes and markup characters around, it is fine.
  pugi::xml_document fine;
  pugi::xml_node a = fine.append_child("a");
  // Attribute values and text can use references, and escaping quotes and markup characters must
  // still work alongside them.
  a.append_attribute("q").set_value("say \"€\" <x> & '€'");
  a.text().set("> € <");
  XmlSaveOptions options;
  options.declaration = XmlDeclaration{"1.0", XmlEncoding::Latin1, true};
  const std::string bytes = platform::XmlDocumentToString(fine, options);
  // The UTF-8 form of the character must not leak into the Latin-1 output.
  EXPECT_EQ(bytes.find("\xE2"), std::string::npos) << bytes;
  const pugi::xml_document back = platform::LoadXmlString(bytes);
  EXPECT_STREQ(back.child("a").attribute("q").value(), "say \"€\" <x> & '€'");
  EXPECT_STREQ(back.child("a").text().get(), "> € <");
}

TEST(Xml, FailedSaveLeavesTheOldFile) {
  TempDir dir;
  const auto file = dir / "build.xml";
  WriteBytes(file, "old");
  pugi::xml_document doc;
  platform::SetDeclaration(doc, XmlDeclaration{"1.0", XmlEncoding::Latin1, true});
  // An element name outside Latin-1 makes the save fail, since the declaration demands Latin-1.
  doc.append_child("Ω");
  try {
    platform::SaveXmlDocument(doc, file);
    FAIL() << "no error";
  } catch (const XmlError& error) {
    EXPECT_NE(std::string(error.what()).find("build.xml"), std::string::npos) << error.what();
  }
  // The old content survives and no temporary file is left behind: the folder still holds exactly
  // one entry.
  EXPECT_EQ(ReadBytes(file), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // A missing target folder also raises XmlError rather than another exception type.
  EXPECT_THROW(platform::SaveXmlDocument(SettingsDocument(XmlEncoding::Utf8), dir / "no" / "x.xml"),
               XmlError);
}

TEST(Xml, MalformedDocumentErrorNamesFileLineAndFault) {
  TempDir dir;
  const auto file = dir / "broken.xml";
  WriteBytes(file, "<?xml version=\"1.0\"?>\n<TAVRO>\n  <a>\n</TAVRO>\n");
  try {
    platform::LoadXmlDocument(file);
    FAIL() << "no error";
  } catch (const XmlError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("broken.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("line 4"), std::string::npos) << message;
    EXPECT_NE(message.find("mismatch"), std::string::npos) << message;  // pugixml's words
  }
  try {
    platform::LoadXmlDocument(dir / "absent.xml");
    FAIL() << "no error";
  } catch (const XmlError& error) {
    EXPECT_NE(std::string(error.what()).find("absent.xml"), std::string::npos) << error.what();
  }
  // Loading from a string fails the same way for an unclosed element.
  EXPECT_THROW(platform::LoadXmlString("<a>", "the reply"), XmlError);
}

TEST(Xml, ValueElementsReadWithDefaultsAndSetWithoutDuplicates) {
  pugi::xml_document doc = platform::LoadXmlString(
      "<S><Language value=\"2000\"/><Flag value=\"True\"/><Bad value=\"12x\"/><Empty/>"
      "<Ratio value=\"0,5\"/></S>");
  const pugi::xml_node s = doc.child("S");
  // Reads parse the 'value' attribute as the default's type; a missing element, a missing
  // attribute or text that is not wholly a number returns the default.
  EXPECT_EQ(platform::ReadValueElement(s, "Language", 1000), 2000);
  EXPECT_EQ(platform::ReadValueElement(s, "Missing", 1000), 1000);
  EXPECT_EQ(platform::ReadValueElement(s, "Bad", 7), 7);
  EXPECT_EQ(platform::ReadValueElement(s, "Empty", 7), 7);
  EXPECT_EQ(platform::ReadValueElement(s, "Empty", "dflt"), "dflt");
  // With a string default the raw text comes back, even when it is a number.
  EXPECT_EQ(platform::ReadValueElement(s, "Language", std::string_view("x")), "2000");
  EXPECT_TRUE(platform::ReadValueElement(s, "Flag", false));
  // A comma as decimal separator is accepted: '0,5' reads as 0.5.
  EXPECT_DOUBLE_EQ(platform::ReadValueElement(s, "Ratio", 1.0), 0.5);
  EXPECT_EQ(platform::ReadValueElement(s, "Language", std::int64_t{0}), 2000);

  // True, true and -1 read as true; False and 0 read as false; any other text returns the default.
  const std::pair<const char*, bool> bools[] = {{"True", true}, {"False", false}, {"true", true},
                                                {"-1", true},   {"0", false},     {"yes", true}};
  for (const auto& [text, expected] : bools) {
    platform::SetValueElement(s, "B", text);
    // "yes" is not readable: the default (true) comes back.
    EXPECT_EQ(platform::ReadValueElement(s, "B", true), expected) << text;
    EXPECT_EQ(platform::ReadValueElement(s, "B", false),
              std::string(text) == "yes" ? false : expected)
        << text;
  }

  // SetValueElement replaces an existing element's value instead of adding a second one, creates
  // the element when missing, and writes a bool as 'True'.
  platform::SetValueElement(s, "Language", 1000);
  platform::SetValueElement(s, "New", true);
  platform::SetValueElement(s, "Empty", 2.5);
  EXPECT_EQ(std::distance(s.children("Language").begin(), s.children("Language").end()), 1);
  EXPECT_STREQ(s.child("New").attribute("value").value(), "True");
  EXPECT_STREQ(s.child("Empty").attribute("value").value(), "2.5");
  EXPECT_EQ(platform::ReadValueElement(s, "Language", 0), 1000);
  // Unlike SetValueElement, AddValueElement always appends, so duplicates are allowed.
  platform::AddValueElement(s, "Item", "a");
  platform::AddValueElement(s, "Item", "b");
  EXPECT_EQ(std::distance(s.children("Item").begin(), s.children("Item").end()), 2);
}

TEST(Xml, AttributesWithDefaults) {
  const pugi::xml_document doc = platform::LoadXmlString(
      "<f name=\"ID\" size=\"4\" req=\"False\" scale=\"1.25\" big=\"5000000000\" odd=\"x\"/>");
  const pugi::xml_node f = doc.child("f");
  EXPECT_EQ(platform::AttributeText(f, "name"), "ID");
  EXPECT_EQ(platform::AttributeText(f, "none", "d"), "d");
  EXPECT_EQ(platform::AttributeInt(f, "size"), 4);
  // 5000000000 overflows int, so AttributeInt returns its default while AttributeInt64 reads the
  // number.
  EXPECT_EQ(platform::AttributeInt(f, "big", -1), -1);  // beyond int: the default
  EXPECT_EQ(platform::AttributeInt64(f, "big"), 5000000000);
  EXPECT_EQ(platform::AttributeInt(f, "odd", 3), 3);
  // Boolean attributes accept the same 'False' spelling as value elements.
  EXPECT_FALSE(platform::AttributeBool(f, "req", true));
  EXPECT_DOUBLE_EQ(platform::AttributeDouble(f, "scale"), 1.25);
}

TEST(Xml, UnsupportedDeclaredEncodingIsNamed) {
  // Loading accepts the unsupported encoding name; only saving refuses it, naming it in the error.
  const pugi::xml_document doc =
      platform::LoadXmlString("<?xml version=\"1.0\" encoding=\"windows-1252\"?><a/>");
  try {
    platform::XmlDocumentToString(doc);
    FAIL() << "no error";
  } catch (const XmlError& error) {
    EXPECT_NE(std::string(error.what()).find("windows-1252"), std::string::npos) << error.what();
  }
}

}  // namespace
