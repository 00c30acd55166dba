#pragma once
// What the stand-in reads from VBA code: its procedures, a structural compile check, the lines
// of the declarations section, and the unit tests of a test class.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

struct VbaProcedure {
  std::string name;
  std::string kind;  // "Sub", "Function", "Property"
  bool isPublic = true;
  int line = 0;          // 1-based line of the declaration
  std::string body;      // the lines between declaration and End, LF-separated
  bool ignored = false;  // the line above is the test framework's ignore marker
};

struct VbaCodeInfo {
  std::vector<VbaProcedure> procedures;
  int lineCount = 0;
  int declarationLines = 0;
  // The first compile error ("line 12: 'End Sub' expected"), when the structure is broken.
  std::optional<std::string> compileError;
  bool isTestClass = false;  // holds the test framework's class marker line
};

// Reads code (LF or CR LF line ends). Procedures without Public/Private are public.
VbaCodeInfo AnalyzeVbaCode(std::string_view code);

// The number of lines of code as the editor counts them (a last line without a line end
// counts; an empty text has none).
int CountCodeLines(std::string_view code);

// Lines `start` (1-based) to start+count-1, joined by CR LF.
std::string CodeLines(std::string_view code, int start, int count);

}  // namespace standin
