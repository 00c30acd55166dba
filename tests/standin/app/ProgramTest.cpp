// The access-standin program, headless, as demos and end-to-end tests drive it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "addin/host/Dao.h"
#include "standins/access/app/Application.h"
#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

// The code stays -1 when the pipe cannot be opened or the child ends without a normal exit.
// Otherwise it holds the exit status, which is 0, 1 or 2 in these tests. Output holds stdout and
// stderr in the order the shell delivered them.
struct Result {
  int code = -1;
  std::string output;
};

// Runs the program with the arguments (already quoted for the shell), stdout and stderr joined.
Result RunProgram(const std::string& arguments) {
  // The program is taken from the build tree that TAVRO_BINARY_DIR names, so it has to be built
  // before these tests can run.
  const std::string program =
      std::string(TAVRO_BINARY_DIR) + "/standins/access/program/access-standin";
  Result result;
  // The command line passes through the shell, where 2>&1 folds error reports into the pipe.
  // Nothing is quoted here, so callers quote any path that holds spaces.
  FILE* pipe = ::popen((program + " " + arguments + " 2>&1").c_str(), "r");
  // On failure the code stays -1 and the output stays empty, so every test's exit-code check
  // reports it.
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  // The pipe is drained to end of file before pclose. This keeps a child with much output from
  // blocking on a full pipe, and pclose then waits for it.
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  // A child killed by a signal maps to -1, which keeps it apart from the codes 0, 1 and 2 that the
  // tests expect.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// The try prefix lets run Missing report error 2517 without stopping the script. The run still
// exits 0, and the later list and status lines still appear.
TEST(AccessStandinProgram, RunsAScriptAndReportsTheFirstFailure) {
  TempDir dir;
  const std::string db = (dir / "demo.accdb").string();
  const std::string exported = (dir / "frmStart.txt").string();
  // The lines between <<END and END form the module's text. The 12 after the database path is the
  // version the database is made for.
  WriteBytes(dir / "script.txt",
             "# a small database\n"
             "new-database " +
                 db +
                 " 12\n"
                 "create-table Customers ID:autonumber Name:text:50\n"
                 "add-row Customers Alice\n"
                 "create-query qryNames SELECT Name FROM Customers;\n"
                 "add form frmStart\n"
                 "add module basMain <<END\n"
                 "Attribute VB_Name = \"basMain\"\n"
                 "Public Sub Main()\n"
                 "End Sub\n"
                 "END\n"
                 "select form frmStart\n"
                 "run Main\n"
                 "save-as-text form frmStart " +
                 exported +
                 "\n"
                 "try run Missing\n"
                 "list\n"
                 "status\n");
  const Result ok =
      RunProgram("--headless --access-version 12 --script " + (dir / "script.txt").string());
  EXPECT_EQ(ok.code, 0) << ok.output;
  // List lines are tab-separated with the kind first and the name next. The status command reports
  // the version as 12.0.
  for (const char* line :
       {"created table Customers", "table\tCustomers\t", "query\tqryNames\t", "form\tfrmStart\t",
        "module\tbasMain\t", "ran Main", "error 2517", "version 12.0", "selected form frmStart"}) {
    EXPECT_NE(ok.output.find(line), std::string::npos) << line << "\n" << ok.output;
  }
  // The exported file starts with FF FE, the UTF-16 little-endian byte-order mark.
  EXPECT_EQ(testsupport::ReadBytes(exported).substr(0, 2), "\xFF\xFE");

  // The database stays; a second run opens it and stops at the first failing command.
  WriteBytes(dir / "second.txt", "list form\ndelete form frmNone\nprint not reached\n");
  // A path given before the options opens that existing database rather than making a new one.
  const Result failed =
      RunProgram(db + " --headless --access-version 12 --script " + (dir / "second.txt").string());
  // A failing command ends the run with 1. Refused arguments end it with 2, as the next test
  // shows.
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.output.find("form\tfrmStart"), std::string::npos) << failed.output;
  // A failure is reported as file:line: command: error number. The failed delete is the second
  // line of second.txt.
  EXPECT_NE(failed.output.find("second.txt:2: delete: error 7874"), std::string::npos)
      << failed.output;
  EXPECT_EQ(failed.output.find("not reached"), std::string::npos);
}

// Help goes to the joined output and exits 0. The usage text lists both options and commands.
TEST(AccessStandinProgram, HelpAndBadArguments) {
  const Result help = RunProgram("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--access-version N"), std::string::npos);
  EXPECT_NE(help.output.find("save-as-text KIND NAME FILE"), std::string::npos);
  // An --access-version that the program refuses ends the run with code 2.
  EXPECT_EQ(RunProgram("--access-version 13 --headless").code, 2);
}

// What a database holds besides its design objects, made by a script: a relation, a custom
// toolbar with a popup, a popup menu, a specification and a reference. A second run finds them
// all again, and the database's own objects say what the script asked for.
TEST(AccessStandinProgram, ScriptMakesRelationsBarsSpecificationsAndReferences) {
  TempDir dir;
  const std::string db = (dir / "orders.accdb").string();
  const std::string library = (dir / "tools.accdb").string();
  // The library database is made and closed first, so add-reference names a file that already
  // exists. Primary keys go on the primary tables before the relations, because without a unique
  // index the host refuses with 3372, as a BadLines case shows. The 4352 sets the relation's
  // Attributes, which are checked further down, and the 59 is a button's face id. tbOrders/Reports
  // addresses the popup Reports inside tbOrders.
  WriteBytes(
      dir / "make.txt",
      "new-database \"" + library + "\" 12\nclose\nnew-database \"" + db +
          "\" 12\n"
          "create-table Customers ID:autonumber Name:text:50\n"
          "create-table Orders ID:autonumber CustomerID:long Country:text:2 Amount:currency\n"
          "create-table Countries Code:text:2\n"
          "execute CREATE INDEX PrimaryKey ON Customers (ID) WITH PRIMARY\n"
          "execute CREATE INDEX PrimaryKey ON Countries (Code) WITH PRIMARY\n"
          "create-relation CustomersOrders Customers Orders ID=CustomerID 4352\n"
          "create-relation CountriesOrders Countries Orders Code=Country\n"
          "create-specification \"Orders Fixed\" fixed CustomerID:long:6 Amount:currency:12\n"
          "create-commandbar tbOrders toolbar bottom\n"
          "add-control tbOrders button Customers \"=OpenCustomers()\" 59\n"
          "add-control tbOrders popup Reports\n"
          "add-control tbOrders/Reports button Orders mcrOrders\n"
          "create-commandbar mnuOrders popup\n"
          "add-control mnuOrders button Print\n"
          "add-reference \"" +
          library + "\"\n");
  // ASSERT stops here, because the second run needs the database this one made.
  const Result made =
      RunProgram("--headless --access-version 12 --script " + (dir / "make.txt").string());
  ASSERT_EQ(made.code, 0) << made.output;

  // The second run opens the same database with a fresh process, so everything it lists was stored
  // in the file.
  WriteBytes(dir / "look.txt", "list\nbar tbOrders\nreferences\n");
  const Result looked = RunProgram("\"" + db + "\" --headless --access-version 12 --script " +
                                   (dir / "look.txt").string());
  ASSERT_EQ(looked.code, 0) << looked.output;
  // The bar listing indents controls inside a popup by two spaces, as "  button | Orders" shows.
  // The reference list shows the library by its file's base name, tools.
  for (const char* line :
       {"relation\tCustomersOrders\n", "relation\tCountriesOrders\n", "commandbar\ttbOrders\n",
        "commandbar\tmnuOrders\n", "specification\tOrders Fixed\n", "button | Customers | enabled",
        "popup | Reports", "  button | Orders", "\ttools\t"}) {
    EXPECT_NE(looked.output.find(line), std::string::npos) << line << "\n" << looked.output;
  }

  // The database is then opened in-process at the same version, so its objects can be read
  // directly rather than through the program's output.
  auto app = standin::StandinApplication::Create({12, {}, nullptr});
  app->OpenCurrentDatabase(db);
  auto relation = app->CurrentDb()->Relations()->Item("CustomersOrders");
  EXPECT_EQ(relation->Table(), "Customers");
  EXPECT_EQ(relation->ForeignTable(), "Orders");
  // This is the number the script gave after the field pair.
  EXPECT_EQ(relation->Attributes(), 4352);
  ASSERT_EQ(relation->Fields()->Count(), 1);
  EXPECT_EQ(relation->Fields()->Item(0)->Name(), "ID");
  EXPECT_EQ(relation->Fields()->Item(0)->ForeignName(), "CustomerID");
  // A fixed-width specification: each column starts where the one before ends.
  auto columns = app->CurrentDb()->OpenRecordset(
      "SELECT FieldName, DataType, Start, Width FROM MSysIMEXColumns ORDER BY Start");
  // Start is 1-based. CustomerID of width 6 takes columns 1 to 6, so Amount starts at 1 + 6 = 7.
  std::vector<std::tuple<std::string, int, int, int>> rows;
  for (; !columns->Eof(); columns->MoveNext()) {
    rows.emplace_back(columns->Value("FieldName").toString(), columns->Value("DataType").toInt32(),
                      columns->Value("Start").toInt32(), columns->Value("Width").toInt32());
  }
  columns->Close();
  const std::vector<std::tuple<std::string, int, int, int>> expected = {
      {"CustomerID", host::dao::dbLong, 1, 6}, {"Amount", host::dao::dbCurrency, 7, 12}};
  EXPECT_EQ(rows, expected);
  // The fixed kind asked for by the script is stored as SpecType 2.
  EXPECT_EQ(app->DFirst("SpecType", "MSysIMEXSpecs", "SpecName='Orders Fixed'").toInt32(), 2);
  app->CloseCurrentDatabase();
}

// A line the script cannot use stops it with the script's name, the line's number, the command
// and what is wrong; nothing after it runs.
class ScriptObjectErrorTest : public ::testing::TestWithParam<std::pair<const char*, const char*>> {
};

TEST_P(ScriptObjectErrorTest, NamesTheLineAndWhatIsWrong) {
  TempDir dir;
  const std::string db = (dir / "bad.accdb").string();
  // tbOrders exists before the bad line runs, which the duplicate-bar case depends on.
  WriteBytes(dir / "bad.txt", "new-database \"" + db +
                                  "\" 12\n"
                                  "create-table Customers ID:autonumber Name:text:50\n"
                                  "create-table Orders ID:autonumber CustomerID:long\n"
                                  "create-commandbar tbOrders\n" +
                                  GetParam().first + "\nprint not reached\n");
  const Result run =
      RunProgram("--headless --access-version 12 --script " + (dir / "bad.txt").string());
  EXPECT_EQ(run.code, 1) << run.output;
  const std::size_t at = run.output.find("bad.txt:5: ");
  ASSERT_NE(at, std::string::npos) << run.output;
  // If no newline follows, find gives npos and substr takes the rest of the output.
  const std::string report = run.output.substr(at, run.output.find('\n', at) - at);
  EXPECT_NE(report.find(GetParam().second), std::string::npos) << report;
  EXPECT_EQ(run.output.find("not reached"), std::string::npos) << run.output;
}

// Every second text is searched for within the report line, so each one may be a part of the
// message. No primary key is made here, which is why the well-formed relation fails with 3372.
// tbOrders has no popups, so the path tbOrders/Reports names nothing.
INSTANTIATE_TEST_SUITE_P(
    BadLines, ScriptObjectErrorTest,
    ::testing::Values(
        std::pair{"create-relation R Customers Orders",
                  "create-relation: usage: create-relation NAME TABLE FOREIGN-TABLE"},
        std::pair{"create-relation R Customers Orders ID=",
                  "field pair 'ID=' is not FIELD=FOREIGN"},
        // The primary table's field has no unique index: the host refuses as Access does.
        std::pair{"create-relation R Customers Orders ID=CustomerID",
                  "create-relation: error 3372: No unique index"},
        std::pair{"create-relation R Customers Nowhere ID=CustomerID", "error 3078"},
        std::pair{"create-specification S fixed Amount:currency",
                  "the fixed-width column 'Amount' needs a width"},
        std::pair{"create-specification S delimited Amount", "column 'Amount' is not NAME:TYPE"},
        std::pair{"create-specification S delimited Amount:money", "unknown field type 'money'"},
        std::pair{"create-specification S csv Amount:currency", "unknown specification kind 'csv'"},
        std::pair{"create-commandbar tbOrders", "a command bar named 'tbOrders' exists already"},
        std::pair{"create-commandbar mnu popup top", "a popup bar has no place ('top')"},
        std::pair{"create-commandbar tb ribbon", "unknown bar kind 'ribbon'"},
        std::pair{"add-control tbNone button Go", "no command bar 'tbNone'"},
        std::pair{"add-control tbOrders/Reports button Go",
                  "no popup 'Reports' in 'tbOrders/Reports'"},
        std::pair{"add-control tbOrders slider Go", "unknown control kind 'slider'"},
        std::pair{"add-control tbOrders popup Go Macro", "only a button takes an action"},
        std::pair{"add-control tbOrders button Go Macro face",
                  "the face id 'face' is not a number"}));

}  // namespace
