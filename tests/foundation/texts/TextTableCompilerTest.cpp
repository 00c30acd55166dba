// The build tool that turns the editable text table into C++: escapes and refusals.
#include <gtest/gtest.h>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace {

// exitCode stays -1 when the tool did not finish; wroteOutput tells whether out.cpp exists after
// the run.
struct RunResult {
  int exitCode = -1;
  std::string errors;
  bool wroteOutput = false;
  std::string output;
};

class TextTableCompiler : public ::testing::Test {
 protected:
  // Writes the table to table.txt, runs the built compiler on it and out.cpp, and collects the
  // exit code, standard error and the generated file.
  RunResult Compile(const std::string& table) {
    const auto input = dir_ / "table.txt";
    const auto output = dir_ / "out.cpp";
    testsupport::WriteBytes(input, table);
    // The old output is removed first, so wroteOutput reflects only this run.
    std::filesystem::remove(output);
    const auto tool =
        std::filesystem::path(TAVRO_BINARY_DIR) / "resources" / "texts" / "tavro_text_compiler";
    QProcess process;
    process.start(QString::fromStdString(tool.string()), {QString::fromStdString(input.string()),
                                                          QString::fromStdString(output.string())});
    RunResult result;
    // Waits 30 seconds at most; a tool that cannot start or does not finish fails the test and
    // yields the default result.
    if (!process.waitForFinished(30000)) {
      ADD_FAILURE() << "cannot run " << tool;
      return result;
    }
    result.exitCode = process.exitCode();
    result.errors = process.readAllStandardError().toStdString();
    result.wroteOutput = std::filesystem::exists(output);
    if (result.wroteOutput) result.output = testsupport::ReadBytes(output);
    return result;
  }

  testsupport::TempDir dir_;
};

TEST_F(TextTableCompiler, KeepsQuotesBackslashesPercentAndUmlautsExact) {
  // The de line ends in CRLF and the en line in trailing spaces; the comment line and the blank
  // line are skipped.
  const auto result = Compile(
      "# comment\r\n"
      "7 de \"Pfad C:\\Daten\\\\r \"zitiert\" 100%% Größe %s\\rZeile?\"\r\n"
      "7 en \"Path C:\\Data\\\\r \"quoted\" 100%% size %s\\rline?\"  \n"
      "\n"
      "3 de \"\"\n"
      "3 en \"\"\n");
  ASSERT_EQ(result.exitCode, 0) << result.errors;
  ASSERT_TRUE(result.wroteOutput);
  // "\r" is a line break, "\\" one backslash, any other backslash stays; quotes and "??" are
  // escaped so that the C++ literal holds exactly the text.
  EXPECT_NE(result.output.find(R"({7, "Pfad C:\\Daten\\r \"zitiert\" 100%% Größe %s\rZeile\?"sv, )"
                               R"("Path C:\\Data\\r \"quoted\" 100%% size %s\rline\?"sv},)"),
            std::string::npos)
      << result.output;
  // An empty text compiles to empty literals on both sides.
  EXPECT_NE(result.output.find(R"({3, ""sv, ""sv},)"), std::string::npos);
  // kNumbers is ascending even though 7 came first in the table.
  EXPECT_NE(result.output.find("kNumbers[] = {3, 7};"), std::string::npos) << result.output;
}

TEST_F(TextTableCompiler, RefusesFaultyTablesNamingTheLine) {
  // 256 characters, one more than the 255 a text may have.
  const std::string longText(256, 'x');
  const struct {
    const char* fault;
    std::string table;
    std::string expected;  // part of the message, after "table.txt:<line>: "
  } cases[] = {
      {"directives differ", "1 de \"%s und %d\"\n1 en \"%d and %s\"\n", ":2: text 1: the format"},
      {"English missing", "1 de \"a\"\n2 de \"b\"\n2 en \"b\"\n", ":1: text 1 has no English"},
      {"given twice", "1 de \"a\"\n1 en \"a\"\n1 de \"b\"\n", ":3: text 1 (de) is already given"},
      {"number out of range", "1000 de \"a\"\n", ":1: expected a text number"},
      {"unknown language", "1 fr \"a\"\n", ":1: expected the language"},
      {"no quotes", "1 de a\n", ":1: expected the text in double quotes"},
      {"lone percent", "1 de \"50% mehr\"\n1 en \"50% more\"\n", ":1: the text holds a '%'"},
      {"invalid UTF-8", "1 de \"\xC3\x28\"\n1 en \"a\"\n", ":1: the text is not valid UTF-8"},
      {"outside the code page", "1 de \"\xCE\xA9\"\n1 en \"a\"\n",
       ":1: the text holds the character"},
      {"too long", "1 de \"" + longText + "\"\n1 en \"a\"\n", ":1: the text has 256 characters"},
      {"control character", "1 de \"a\tb\"\n1 en \"a\"\n", ":1: the text holds the control"},
      {"log marker differs", "1 de \"Fehler: %s\"\n1 en \"[ERR] Error: %s\"\n",
       ":2: text 1: the log"},
      {"empty table", "# nothing\n", "the text table holds no text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    const auto result = Compile(c.table);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(result.wroteOutput);
    EXPECT_NE(result.errors.find("table.txt"), std::string::npos) << result.errors;
    EXPECT_NE(result.errors.find(c.expected), std::string::npos) << result.errors;
  }
}

}  // namespace
