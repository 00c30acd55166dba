// The access-standin program, headless, as demos and end-to-end tests drive it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteBytes;

struct Result {
  int code = -1;
  std::string output;
};

// Runs the program with the arguments (already quoted for the shell), stdout and stderr joined.
Result RunProgram(const std::string& arguments) {
  const std::string program =
      std::string(TAVRO_BINARY_DIR) + "/standins/access/program/access-standin";
  Result result;
  FILE* pipe = ::popen((program + " " + arguments + " 2>&1").c_str(), "r");
  if (!pipe) return result;
  std::array<char, 4096> buffer{};
  std::size_t n = 0;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.output.append(buffer.data(), n);
  const int status = ::pclose(pipe);
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

TEST(AccessStandinProgram, RunsAScriptAndReportsTheFirstFailure) {
  TempDir dir;
  const std::string db = (dir / "demo.accdb").string();
  const std::string exported = (dir / "frmStart.txt").string();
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
  for (const char* line :
       {"created table Customers", "table\tCustomers\t", "query\tqryNames\t", "form\tfrmStart\t",
        "module\tbasMain\t", "ran Main", "error 2517", "version 12.0", "selected form frmStart"}) {
    EXPECT_NE(ok.output.find(line), std::string::npos) << line << "\n" << ok.output;
  }
  EXPECT_EQ(testsupport::ReadBytes(exported).substr(0, 2), "\xFF\xFE");

  // The database stays; a second run opens it and stops at the first failing command.
  WriteBytes(dir / "second.txt", "list form\ndelete form frmNone\nprint not reached\n");
  const Result failed =
      RunProgram(db + " --headless --access-version 12 --script " + (dir / "second.txt").string());
  EXPECT_EQ(failed.code, 1);
  EXPECT_NE(failed.output.find("form\tfrmStart"), std::string::npos) << failed.output;
  EXPECT_NE(failed.output.find("second.txt:2: delete: error 7874"), std::string::npos)
      << failed.output;
  EXPECT_EQ(failed.output.find("not reached"), std::string::npos);
}

TEST(AccessStandinProgram, HelpAndBadArguments) {
  const Result help = RunProgram("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--access-version N"), std::string::npos);
  EXPECT_NE(help.output.find("save-as-text KIND NAME FILE"), std::string::npos);
  EXPECT_EQ(RunProgram("--access-version 13 --headless").code, 2);
}

}  // namespace
