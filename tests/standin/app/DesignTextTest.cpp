/*
 * Tests the text functions behind LoadFromText and SaveAsText directly on strings, with no
 * application. DetectDesignKind names a text's kind, and ParseDesignText checks the text against a
 * kind and returns a DesignInfo with its code, module name, class flag and query SQL, throwing
 * DesignTextError on mismatch or damage. CanonicalDesignText and DesignTextForVersion remove and
 * add the version 14 lines of forms and reports, and WithQuerySql, WithModuleName, WithCodeBehind,
 * WithoutModuleCode and NewDesignText edit or create texts that must parse again.
 * SaveAsTextEncoding and AnalyzeVbaCode are checked on fixed inputs.
 */
#include "standins/access/app/DesignText.h"

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "standins/access/app/VbaCode.h"

namespace standin {
namespace {

struct KindCase {
  const char* label;
  const std::string* text;
  DesignKind kind;
};

// Both the standard module and the test class fixture are of kind Module; the class is told apart
// only by DesignInfo.classModule.
const KindCase kKinds[] = {
    {"form", &fixtures::kForm, DesignKind::Form},
    {"report", &fixtures::kReport, DesignKind::Report},
    {"macro", &fixtures::kMacro, DesignKind::Macro},
    {"module", &fixtures::kModule, DesignKind::Module},
    {"class", &fixtures::kTestClass, DesignKind::Module},
    {"query", &fixtures::kQuery, DesignKind::Query},
    {"page", &fixtures::kPage, DesignKind::DataAccessPage},
    {"datamacros", &fixtures::kDataMacros, DesignKind::DataMacro},
};

TEST(DesignText, EveryKindIsRecognisedAndRefusedAsAnyOther) {
  const DesignKind all[] = {DesignKind::Form,     DesignKind::Report,         DesignKind::Macro,
                            DesignKind::Module,   DesignKind::DataAccessPage, DesignKind::Query,
                            DesignKind::DataMacro};
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DetectDesignKind(*c.text), c.kind);
    EXPECT_NO_THROW(ParseDesignText(c.kind, *c.text));
    for (DesignKind other : all) {
      if (other == c.kind) continue;
      // Each fixture must be refused as every kind other than its own.
      EXPECT_THROW(ParseDesignText(other, *c.text), DesignTextError);
    }
  }
}

TEST(DesignText, ReadsWhatTheObjectNeeds) {
  const DesignInfo form = ParseDesignText(DesignKind::Form, fixtures::kForm);
  EXPECT_TRUE(form.hasCode);
  EXPECT_NE(form.code.find("Private Sub cmdOK_Click()"), std::string::npos);
  // The code behind a form excludes the Attribute VB_ lines.
  EXPECT_EQ(form.code.find("Attribute VB_"), std::string::npos);
  EXPECT_FALSE(ParseDesignText(DesignKind::Report, fixtures::kReport).hasCode);

  const DesignInfo module = ParseDesignText(DesignKind::Module, fixtures::kModule);
  EXPECT_EQ(module.vbName, "basTools");
  EXPECT_FALSE(module.classModule);
  const DesignInfo test = ParseDesignText(DesignKind::Module, fixtures::kTestClass);
  EXPECT_EQ(test.vbName, "CustomerTests");
  EXPECT_TRUE(test.classModule);

  // The query's SQL comes back with CRLF line ends.
  EXPECT_EQ(ParseDesignText(DesignKind::Query, fixtures::kQuery).sql,
            "SELECT Customers.ID, Customers.Name\r\nFROM Customers;\r\n");
}

TEST(DesignText, BrokenTextsAreRefusedWithTheirLine) {
  struct Broken {
    const char* label;
    DesignKind kind;
    std::string text;
  };
  const std::string form = fixtures::kForm;
  const Broken cases[] = {
      {"form cut inside its blocks", DesignKind::Form, form.substr(0, form.find("        End\n"))},
      {"form with an extra End", DesignKind::Form,
       form.substr(0, form.find("CodeBehindForm")) + "End\n"},
      {"form with text after its block", DesignKind::Form,
       form.substr(0, form.find("CodeBehindForm")) + "Caption =\"x\"\n"},
      {"report without Begin Report", DesignKind::Report, "Version =20\nBegin\nEnd\n"},
      {"macro without version", DesignKind::Macro, "Begin\n    Action =\"Beep\"\nEnd\n"},
      {"macro cut", DesignKind::Macro, "Version =196611\nBegin\n    Action =\"Beep\"\n"},
      {"query without SQL", DesignKind::Query, "Operation =1\nOption =0\nBegin\nEnd\n"},
      {"query with an open quote", DesignKind::Query, "Operation =1\ndbMemo \"SQL\" =\"SELECT 1\n"},
      {"module without name", DesignKind::Module, "Attribute VB_Name\nOption Explicit\n"},
      {"class without END", DesignKind::Module, "VERSION 1.0 CLASS\nBEGIN\n  MultiUse = -1\n"},
      {"data macros cut", DesignKind::DataMacro,
       fixtures::kDataMacros.substr(0, fixtures::kDataMacros.size() / 2)},
      {"page cut", DesignKind::DataAccessPage, "<HTML>\n<BODY>\n"},
      {"empty", DesignKind::Form, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_THROW(ParseDesignText(c.kind, c.text), DesignTextError);
  }
  try {
    // The first case is parsed again to check the error's line number and message.
    ParseDesignText(DesignKind::Form, cases[0].text);
    FAIL() << "a cut form was accepted";
  } catch (const DesignTextError& error) {
    EXPECT_GT(error.line(), 0);
    EXPECT_NE(std::string(error.what()).find("expected 'End'"), std::string::npos);
  }
}

TEST(DesignText, Version14FormsAndReportsCarryAChecksumAndOneNoSaveCtiLine) {
  for (DesignKind kind : {DesignKind::Form, DesignKind::Report}) {
    const std::string& text = kind == DesignKind::Form ? fixtures::kForm : fixtures::kReport;
    // The canonical text carries no version 14 lines, which DesignTextForVersion adds for version
    // 14 only.
    const std::string canonical = CanonicalDesignText(kind, text);
    const std::string v14 = DesignTextForVersion(kind, canonical, 14);
    // Once, as the last property of the form or report block: right before its first block.
    const std::string block = kind == DesignKind::Form ? "Begin Form\n" : "Begin Report\n";
    const auto cti = v14.find("NoSaveCTIWhenDisabled =1");
    ASSERT_NE(cti, std::string::npos) << v14;
    EXPECT_EQ(v14.find("NoSaveCTIWhenDisabled", cti + 1), std::string::npos) << v14;
    // 39 characters: 4 spaces plus "NoSaveCTIWhenDisabled =1\n" (25) plus "    Begin\n" (10), so
    // the line sits right before the first nested block.
    EXPECT_EQ(v14.substr(cti - 4, 39), "    NoSaveCTIWhenDisabled =1\n    Begin\n") << v14;
    // The checksum is a header line before the block, and changes with the design.
    const auto checksum = v14.find("Checksum =");
    ASSERT_NE(checksum, std::string::npos);
    // The checksum line ends exactly where the form or report block begins.
    EXPECT_EQ(v14.find('\n', checksum) + 1, v14.find(block));
    std::string changed = canonical;
    // "Width =" becomes "Width =1", which puts a 1 in front of the first width's value.
    changed.replace(changed.find("Width ="), 7, "Width =1");
    const std::string v14b = DesignTextForVersion(kind, changed, 14);
    // 20 characters cover "Checksum =" and the first 10 characters of its value.
    EXPECT_NE(v14b.substr(v14b.find("Checksum ="), 20), v14.substr(checksum, 20));

    EXPECT_NO_THROW(ParseDesignText(kind, v14));
    // Canonicalising the version 14 text removes both lines again, and a version 12 text has
    // neither.
    EXPECT_EQ(CanonicalDesignText(kind, v14), canonical);
    const std::string v12 = DesignTextForVersion(kind, CanonicalDesignText(kind, v14), 12);
    EXPECT_EQ(v12.find("NoSaveCTI"), std::string::npos);
    EXPECT_EQ(v12.find("Checksum"), std::string::npos);
  }
  // A block without nested blocks gets the line before its End.
  const std::string bare =
      "Version =20\nBegin Form\n    Width =10\n    Pic = Begin\n        0x00\n"
      "    End\nEnd\n";
  // The line goes after the last nested End, right before the block's own End.
  EXPECT_NE(DesignTextForVersion(DesignKind::Form, bare, 14)
                .find("    End\n    NoSaveCTIWhenDisabled =1\nEnd\n"),
            std::string::npos);
  // Only that property line goes: a longer name, or a value that opens a block, is kept, so the
  // kept text reads again.
  const std::string similar =
      "Version =20\nVersionRequired =20\nBegin Form\n    NoSaveCTIWhenDisabledX =1\n"
      "    NoSaveCTIWhenDisabled = Begin\n    End\nEnd\n";
  ASSERT_NO_THROW(ParseDesignText(DesignKind::Form, similar));
  const std::string kept = CanonicalDesignText(DesignKind::Form, similar);
  EXPECT_NE(kept.find("NoSaveCTIWhenDisabledX =1"), std::string::npos) << kept;
  EXPECT_NO_THROW(ParseDesignText(DesignKind::Form, kept)) << kept;
  // Code after CodeBehindForm is never touched.
  const std::string code = "CodeBehindForm\nNoSaveCTIWhenDisabled = 1 ' a comment\n";
  EXPECT_NE(CanonicalDesignText(DesignKind::Form, "Version =20\n" + code).find("' a comment"),
            std::string::npos);
}

// Queries saved by the host's designer carry their SQL as blocks, without a dbMemo "SQL" line.
TEST(DesignText, QueriesInTheDesignersFormAreRead) {
  struct Case {
    const char* label;
    const char* text;
    const char* sql;
  };
  // The cases pair Flag =1 under OrderBy with DESC, Option =2 with DISTINCT and Option =1 with
  // SELECT *. Join Flag =2 gives LEFT JOIN and Flag =1 INNER JOIN, with earlier joins in
  // parentheses and names containing spaces in brackets.
  const Case cases[] = {
      {"columns, criteria and order",
       "Operation =1\nOption =0\nWhere =\"(((Customers.ID)>5))\"\nBegin InputTables\n"
       "    Name =\"Customers\"\nEnd\nBegin OutputColumns\n    Expression =\"Customers.ID\"\n"
       "    Alias =\"Kunde Name\"\n    Expression =\"Customers.Name\"\nEnd\nBegin OrderBy\n"
       "    Expression =\"Customers.Name\"\n    Flag =1\nEnd\n"
       "dbBoolean \"ReturnsRecords\" =\"-1\"\nBegin\n    Begin\n        dbText \"Name\" =\"ID\"\n"
       "    End\nEnd\n",
       "SELECT Customers.ID, Customers.Name AS [Kunde Name]\r\nFROM Customers\r\nWHERE "
       "(((Customers.ID)>5))\r\nORDER BY Customers.Name DESC;\r\n"},
      {"joins, aliases, groups and distinct",
       "Operation =1\nOption =2\nBegin InputTables\n    Name =\"Customers\"\n    Alias =\"c\"\n"
       "    Name =\"Orders\"\n    Name =\"Order Lines\"\nEnd\nBegin OutputColumns\n"
       "    Expression =\"c.Name\"\nEnd\nBegin Joins\n    LeftTable =\"c\"\n"
       "    RightTable =\"Orders\"\n    Expression =\"c.ID = Orders.CustomerID\"\n    Flag =2\n"
       "    LeftTable =\"Orders\"\n    RightTable =\"Order Lines\"\n"
       "    Expression =\"Orders.ID = [Order Lines].OrderID\"\n    Flag =1\nEnd\n"
       "Begin Groups\n    Expression =\"c.Name\"\n    GroupLevel =0\nEnd\n",
       "SELECT DISTINCT c.Name\r\nFROM (Customers AS c LEFT JOIN Orders ON c.ID = "
       "Orders.CustomerID) INNER JOIN [Order Lines] ON Orders.ID = [Order Lines].OrderID\r\n"
       "GROUP BY c.Name;\r\n"},
      {"all fields of two tables",
       "Operation =1\nOption =1\nBegin InputTables\n    Name =\"A\"\n    Name =\"B\"\nEnd\n",
       "SELECT *\r\nFROM A, B;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(DetectDesignKind(c.text), DesignKind::Query);
    EXPECT_EQ(ParseDesignText(DesignKind::Query, c.text).sql, c.sql);
    // Saved again, it is in the SQL form only: the designer's lines describe the old SQL.
    const std::string saved = WithQuerySql(c.text, "SELECT 2;");
    EXPECT_EQ(saved.rfind("dbMemo \"SQL\" =\"SELECT 2;\"\ndbMemo \"Connect\" =\"\"\n", 0), 0u)
        << saved;
    for (const char* gone : {"Operation =", "Option =", "InputTables", "OutputColumns",
                             "Where =", "Begin Joins", "Begin OrderBy", "Begin Groups"}) {
      EXPECT_EQ(saved.find(gone), std::string::npos) << gone << " in\n" << saved;
    }
    EXPECT_EQ(ParseDesignText(DesignKind::Query, saved).sql, "SELECT 2;");
  }
  // An action query needs its SQL line; the designer's form of it is refused, naming why.
  try {
    // Operation =4 with no SQL line is refused, and the message names that line.
    ParseDesignText(DesignKind::Query,
                    "Operation =4\nOption =0\nBegin InputTables\n"
                    "    Name =\"A\"\nEnd\n");
    FAIL() << "an update query without SQL was read";
  } catch (const DesignTextError& error) {
    EXPECT_NE(std::string(error.what()).find("Operation =4"), std::string::npos);
  }
}

TEST(DesignText, QuerySqlRoundTripsThroughEscapesAndContinuationLines) {
  const std::string sql =
      "SELECT [Name], \"quoted\" AS Q, 'C:\\path' AS P\nFROM Customers WHERE Name LIKE 'A*' AND "
      "Remark <> 'a very long remark that forces the value onto continuation lines';";
  // The SQL holds double quotes, a backslash and enough length to need continuation lines, which
  // start with four spaces and a quote.
  const std::string text = WithQuerySql(fixtures::kQuery, sql);
  EXPECT_NE(text.find("\n    \""), std::string::npos) << text;
  std::string expected = sql;
  // The parsed SQL returns the bare LF as CRLF.
  expected.replace(expected.find('\n'), 1, "\r\n");
  EXPECT_EQ(ParseDesignText(DesignKind::Query, text).sql, expected);
  // The other lines of the query stay.
  EXPECT_NE(text.find("dbInteger \"ODBCTimeout\" =\"60\""), std::string::npos);
}

TEST(DesignText, SaveAsTextEncodingByVersionAndKind) {
  // Forms switch from ANSI to UTF-16LE at version 12, while modules stay ANSI even at version 14.
  EXPECT_EQ(SaveAsTextEncoding(DesignKind::Form, 11), platform::TextEncoding::Ansi);
  EXPECT_EQ(SaveAsTextEncoding(DesignKind::Form, 12), platform::TextEncoding::Utf16Le);
  EXPECT_EQ(SaveAsTextEncoding(DesignKind::Query, 14), platform::TextEncoding::Utf16Le);
  EXPECT_EQ(SaveAsTextEncoding(DesignKind::Module, 14), platform::TextEncoding::Ansi);
}

TEST(DesignText, EditsKeepTheRestOfTheText) {
  const std::string renamed = WithModuleName(fixtures::kModule, "basOther");
  EXPECT_EQ(ParseDesignText(DesignKind::Module, renamed).vbName, "basOther");
  // WithoutModuleCode leaves the class text with empty code.
  EXPECT_EQ(ParseDesignText(DesignKind::Module, WithoutModuleCode(fixtures::kTestClass)).code, "");
  const std::string bare = WithCodeBehind(fixtures::kForm, "");
  // An empty code behind makes hasCode false; adding code again restores it exactly.
  EXPECT_FALSE(ParseDesignText(DesignKind::Form, bare).hasCode);
  const std::string again = WithCodeBehind(bare, "Option Compare Database\n");
  EXPECT_EQ(ParseDesignText(DesignKind::Form, again).code, "Option Compare Database\n");
  for (const auto& c : kKinds) {
    SCOPED_TRACE(c.label);
    // A new text made for each kind, under any name, must parse as that kind.
    EXPECT_NO_THROW(ParseDesignText(c.kind, NewDesignText(c.kind, "Neu")));
  }
}

TEST(VbaCode, ProceduresScopesAndCompileErrors) {
  const VbaCodeInfo info =
      AnalyzeVbaCode(ParseDesignText(DesignKind::Module, fixtures::kModule).code);
  // The module's three procedures come back in text order, with scope and kind; the four lines
  // before the first procedure are its declarations.
  ASSERT_EQ(info.procedures.size(), 3u);
  EXPECT_EQ(info.procedures[0].name, "Greet");
  EXPECT_TRUE(info.procedures[0].isPublic);
  EXPECT_FALSE(info.procedures[1].isPublic);
  EXPECT_EQ(info.procedures[2].kind, "Function");
  EXPECT_FALSE(info.compileError);
  EXPECT_EQ(info.declarationLines, 4);

  // Each unbalanced procedure structure counts as a compile error.
  const char* broken[] = {
      "Sub A()\n",                    // never ended
      "Sub A()\nEnd Function\n",      // wrong end
      "End Sub\n",                    // end without a procedure
      "Sub A()\nSub B()\nEnd Sub\n",  // nested
  };
  for (const char* code : broken) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(AnalyzeVbaCode(code).compileError);
  }
  // A Declare Function line does not open a procedure, so it needs no End.
  EXPECT_FALSE(AnalyzeVbaCode("Private Declare Function F Lib \"x\" () As Long\n").compileError);
}

}  // namespace
}  // namespace standin
