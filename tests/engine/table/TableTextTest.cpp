// The text pieces of table files that need no database: line-break escapes, element names,
// the streaming XML writer against the XML writer's own output, and the data file reader's
// refusal of malformed text.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include "engine/uTableData.h"
#include "engine/uTableFormat.h"
#include "platform/xml/Xml.h"
#include "support/TempDir.h"

namespace {

using namespace tavro;

TEST(TableText, LineBreakEscapesRoundTrip) {
  struct Case {
    std::string text, escaped;
  };
  const Case cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"a\r\nb", "a/#013//#010/b"},
      {"\n\n", "/#010//#010/"},
      {"\r", "/#013/"},
      {"tail\r\n", "tail/#013//#010/"},
      // Control characters XML 1.0 cannot carry, even as references, in the same style.
      {"a\vb", "a/#011/b"},
      {std::string("\x01\x08\x0c\x0e\x1f"), "/#001//#008//#012//#014//#031/"},
      {"tab\tstays", "tab\tstays"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EscapeLineBreaks(c.text), c.escaped) << c.text;
    EXPECT_EQ(UnescapeLineBreaks(c.escaped), c.text) << c.escaped;
  }
  // Text that itself holds the escape comes back with the character in its place.
  EXPECT_EQ(UnescapeLineBreaks("x/#010/y/#013/z/#01/"), "x\ny\rz/#01/");
  // Codes that are never written stay text: tab, NUL, printable characters.
  EXPECT_EQ(UnescapeLineBreaks("/#009//#000//#032//#099/"), "/#009//#000//#032//#099/");
  // Property values keep their line breaks for the XML writer; only the forbidden ones go.
  EXPECT_EQ(EscapeControlCharacters("a\r\nb\vc"), "a\r\nb/#011/c");
  EXPECT_EQ(UnescapeControlCharacters("a/#013//#010/b/#011/c"), "a/#013//#010/b\vc");
}

// A control character XML 1.0 forbids is never written as a reference ("&#11;"), which other
// readers refuse: the stream writer and the shared XML writer both refuse it.
TEST(TableText, WritersRefuseForbiddenControlCharacters) {
  std::string text;
  TXmlStreamWriter out(text, {}, true);
  out.StartElement("A");
  EXPECT_THROW(out.Attribute("value", "a\vb"), std::runtime_error);
  pugi::xml_document doc;
  doc.append_child("A").append_attribute("value").set_value(
      "a\x01"
      "b");
  try {
    platform::XmlDocumentToString(doc);
    ADD_FAILURE() << "written";
  } catch (const platform::XmlError& e) {
    EXPECT_NE(std::string(e.what()).find("U+0001"), std::string::npos) << e.what();
  }
}

TEST(TableText, CleanTagNameAndRowElementName) {
  EXPECT_EQ(CleanTagName("Input Mask"), "InputMask");
  EXPECT_EQ(CleanTagName("a (b)-c/d[e]\\f"), "abcdef");
  EXPECT_EQ(CleanTagName("Ünïcode_1.x"), "Ünïcode_1.x");
  // Row elements must be readable XML names whatever the field is called.
  EXPECT_EQ(RowElementName("First Name"), "FirstName");
  EXPECT_EQ(RowElementName("Order#"), "Order_");
  EXPECT_EQ(RowElementName("1st"), "_1st");
  EXPECT_EQ(RowElementName("()"), "_");
}

// The streamed text must be byte for byte what the XML writer makes of the same tree, or files
// written by the two paths would differ.
TEST(TableText, StreamWriterMatchesXmlWriter) {
  std::string values = "\t\n\r";
  for (int c = 32; c < 128; ++c) values += static_cast<char>(c);
  values += "äöü€😀";
  for (const bool crlf : {false, true}) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("TableData");
    pugi::xml_node rows = root.append_child("Rows");
    pugi::xml_node row = rows.append_child("Row_1");
    pugi::xml_node a = row.append_child("A");
    a.append_attribute("name").set_value("A b");
    a.append_attribute("value").set_value(values.c_str());
    row.append_child("B").append_attribute("name").set_value("B");
    rows.append_child("Row_2");
    platform::XmlSaveOptions options;
    options.declaration = platform::XmlDeclaration{};
    options.crlf = crlf;
    const std::string expected = platform::XmlDocumentToString(doc, options);

    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>";
    text += crlf ? "\r\n" : "\n";
    TXmlStreamWriter out(text, {}, crlf);
    out.StartElement("TableData");
    out.StartElement("Rows");
    out.StartElement("Row_1");
    out.StartElement("A");
    out.Attribute("name", "A b");
    out.Attribute("value", values);
    out.EndElement();
    out.StartElement("B");
    out.Attribute("name", "B");
    out.EndElement();
    out.EndElement();
    out.StartElement("Row_2");
    out.EndElement();
    out.EndElement();
    out.EndElement();
    EXPECT_EQ(text, expected) << "crlf " << crlf;
  }
}

std::vector<std::vector<TFieldValue>> ReadAll(const std::string& text) {
  testsupport::TempDir tmp;
  testsupport::WriteBytes(tmp / "T.dat", text);
  TXmlRowReader reader(tmp / "T.dat", "TableData");
  std::vector<std::vector<TFieldValue>> rows;
  std::vector<TFieldValue> row;
  while (reader.Next(row)) rows.push_back(row);
  return rows;
}

TEST(TableText, DataFileReaderDecodesValues) {
  const auto rows = ReadAll(
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\r\n"
      "<!-- note -->\n<TableData>\n  <Rows>\n"
      "    <Row_1>\n"
      "      <A name=\"A b\" value=\"x &amp; &lt;y&gt; &quot;z&quot; &apos;&#65;&#x20AC;\" />\n"
      "      <B name='B' value=\"1/#013//#010/2\"></B>\n"
      "      <C name=\"C\" value=\"\" />\n"
      "      <D name=\"D\" />\n"
      "    </Row_1>\n"
      "    <Row_2 />\n"
      "  </Rows>\n</TableData>\n");
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(rows[0].size(), 4u);
  EXPECT_EQ(rows[0][0].Name, "A b");
  EXPECT_EQ(rows[0][0].Value, "x & <y> \"z\" 'A€");
  EXPECT_EQ(rows[0][1].Value, "1\r\n2");
  EXPECT_EQ(rows[0][2].Value, "");  // an empty value: the field is left as a new record has it
  EXPECT_EQ(rows[0][3].Value, std::nullopt);  // no value: a null
  EXPECT_TRUE(rows[1].empty());
}

TEST(TableText, DataFileReaderRefusesMalformedText) {
  const std::string head = "<?xml version=\"1.0\"?>\n";
  struct Case {
    const char* what;
    std::string text;
    const char* fault;
  };
  const Case cases[] = {
      {"wrong root", head + "<TableDef><Rows/></TableDef>", "not 'TableData'"},
      {"wrong child", head + "<TableData><Row/></TableData>", "instead of 'Rows'"},
      {"mismatched tag", head + "<TableData><Rows><Row_1></Row_2></Rows></TableData>", "mismatch"},
      {"unclosed value", head + "<TableData><Rows><Row_1><A name=\"A/>", "ends"},
      {"unknown entity",
       head + "<TableData><Rows><Row_1><A name=\"&bad;\"/></Row_1></Rows></TableData>",
       "not declared"},
      {"text in a record", head + "<TableData><Rows><Row_1>x</Row_1></Rows></TableData>",
       "unexpected text"},
      {"field without name",
       head + "<TableData><Rows><Row_1><A value=\"1\"/></Row_1></Rows></TableData>", "no 'name'"},
      {"truncated", head + "<TableData><Rows><Row_1><A name=\"A\"/>", "ends"},
      {"trailing element", head + "<TableData/><More/>", "Extra content"},
      {"trailing element after rows", head + "<TableData><Rows/></TableData><More/>",
       "Extra content"},
      {"broken declaration",
       "<?xml version=\"1.0\" standalone=\"maybe\"?><TableData><Rows/></TableData>", "line 1"},
      {"raw control character",
       head + "<TableData><Rows><Row_1><A name=\"A\" value=\"a\x01"
              "b\"/></Row_1></Rows></TableData>",
       "line 2"},
      {"doctype", head + "<!DOCTYPE x [<!ENTITY e \"e\">]><TableData/>", "not allowed"},
  };
  for (const Case& c : cases) {
    try {
      ReadAll(c.text);
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("T.dat"), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.fault), std::string::npos) << c.what << ": " << message;
    }
  }
}

}  // namespace
