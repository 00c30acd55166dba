#pragma once
// The text form of design objects (queries, forms, reports, macros, modules, data access pages,
// data macros), in the shape of the host's own save-as-text files: header lines, nested
// "Begin ... End" blocks, `dbMemo "SQL"` lines in queries, `Attribute VB_Name` in modules,
// "CodeBehindForm" before the code of a form or report, an XML document for data macros.
//
// Text in memory is UTF-8 with LF line ends. The file encoding depends on the host version.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/text/TextFile.h"

namespace standin {

// Design-object kinds by their host object-type numbers.
enum class DesignKind {
  Query = 1,
  Form = 2,
  Report = 3,
  Macro = 4,
  Module = 5,
  DataAccessPage = 6,
  DataMacro = 12,
};

// The kind of a host object type, when it is kept as text.
std::optional<DesignKind> DesignKindOf(int hostType);
// "query", "form", "report", "macro", "module", "data access page", "data macros".
std::string_view DesignKindName(DesignKind kind);

// A text that cannot be read as the expected kind; `line` is 1-based (0 when not tied to one).
class DesignTextError : public std::runtime_error {
 public:
  DesignTextError(const std::string& message, int line)
      : std::runtime_error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// What a checked text tells about its object.
struct DesignInfo {
  DesignKind kind = DesignKind::Form;
  std::string sql;           // queries: the dbMemo "SQL" line, or the designer's blocks as SQL
  std::string vbName;        // modules: the name of Attribute VB_Name
  bool classModule = false;  // modules: a class module (VERSION 1.0 CLASS header)
  bool hasCode = false;      // forms and reports: a CodeBehindForm section follows
  std::string code;          // modules, forms and reports: the VBA code (attribute lines dropped)
};

// The kind a text looks like, by its structure; nullopt when it looks like none.
std::optional<DesignKind> DetectDesignKind(std::string_view text);

// Checks that `text` is a complete text of kind `expected` (Begin/End blocks closed, required
// lines present) and reads what the stand-in keeps from it. Throws DesignTextError.
DesignInfo ParseDesignText(DesignKind expected, std::string_view text);

// The text of a new, empty object of a kind.
std::string NewDesignText(DesignKind kind, std::string_view name);

// The text as it is kept: LF line ends; forms and reports without "NoSaveCTIWhenDisabled" and
// "Checksum =" lines (the host version decides on those when the text is written).
std::string CanonicalDesignText(DesignKind kind, std::string_view text);

// The text as a host of `version` writes it: version 14 forms and reports carry a "Checksum ="
// header line and "NoSaveCTIWhenDisabled =1" once, as the last property of the form or report
// block.
std::string DesignTextForVersion(DesignKind kind, std::string_view canonical, int version);

// The encoding of a save-as-text file: from version 12 UTF-16 LE with byte-order mark for
// everything but modules; modules and everything below version 12 in the ANSI code page.
platform::TextEncoding SaveAsTextEncoding(DesignKind kind, int version);

// Query text in the SQL form with `sql` as its statement: the dbMemo "SQL" line first, then
// dbMemo "Connect" and the query's other lines; the designer's lines (Operation, Option, Where,
// Having and the InputTables, OutputColumns, Joins, Groups and OrderBy blocks) are dropped.
std::string WithQuerySql(std::string_view text, std::string_view sql);
// Module text with its Attribute VB_Name line set to `name`.
std::string WithModuleName(std::string_view text, std::string_view name);
// Form or report text with its code section replaced (removed when `code` is empty).
std::string WithCodeBehind(std::string_view text, std::string_view code);
// Module text with only its header lines (VERSION/BEGIN/END and attributes): the code removed.
std::string WithoutModuleCode(std::string_view text);

// A value of a text line: "..." with \" \\ and \015 \012 \011 escapes as the host writes them.
std::string QuoteDesignString(std::string_view value);
std::string UnquoteDesignString(std::string_view quoted);

}  // namespace standin
