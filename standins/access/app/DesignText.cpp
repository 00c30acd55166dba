/*
 * Reads, checks and rewrites the saved text of design objects: queries, forms, reports, macros,
 * modules, data access pages and data macros. DetectDesignKind guesses the kind from the text.
 * ParseDesignText checks that guess against the expected kind and hands the split lines to a
 * per-kind parser, which checks Begin/End structure through WalkBlocks and fills a DesignInfo.
 * Errors raise DesignTextError with a 1-based line, or 0 when no single line applies.
 * CanonicalDesignText drops the version-dependent form and report lines, and DesignTextForVersion
 * puts them back with a checksum of that canonical text. The With... functions replace one part of
 * a text and keep the rest.
 */
#include "standins/access/app/DesignText.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <vector>

#include "platform/text/Ascii.h"

namespace standin {
namespace {

// Spaces and tabs are stripped at both ends, and CR only at the back; any other whitespace stays
// part of the text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  // substr clamps to the size of s, so a prefix longer than s compares unequal instead of
  // throwing.
  return s.substr(0, prefix.size()) == prefix;
}

bool ContainsNoCase(std::string_view s, std::string_view needle) {
  if (needle.size() > s.size()) return false;
  // Tries each start position in turn, so the cost grows with the product of both lengths.
  for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
    if (platform::StartsWithAsciiNoCase(s.substr(i), needle)) return true;
  }
  return false;
}

// Lines of the text without their line ends (CR LF, LF).
std::vector<std::string_view> SplitLines(std::string_view text) {
  // Splits the text at LF and drops one CR before it. A final LF adds no empty last line: "a\nb\n"
  // gives {"a","b"}, while "a\n\nb" gives {"a","","b"}. The views point into text, which must
  // outlive them.
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Every line gets an LF, the last one included. A SplitLines/JoinLines round trip therefore turns
// CR LF into LF and adds a missing final LF.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) {
    out += line;
    out += '\n';
  }
  return out;
}

// Letters, digits and underscore, as std::isalnum reads them in the current C locale. A leading
// digit passes here; SqlName checks for it separately.
bool IsIdentifier(std::string_view s) {
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  });
}

// "Begin", "Begin Name" or a value that opens a block ("PrtMip = Begin").
bool OpensBlock(std::string_view trimmed) {
  // Cases: "Begin Label" opens a block. "Begin Two Words" does not, because the name has a space.
  // "PrtMip = Begin" opens a value block, since the text before "Begin" ends with '='. "XBegin"
  // does not.
  if (trimmed == "Begin") return true;
  if (StartsWith(trimmed, "Begin ") && IsIdentifier(Trim(trimmed.substr(6)))) return true;
  if (trimmed.size() > 5 && trimmed.substr(trimmed.size() - 5) == "Begin") {
    std::string_view before = Trim(trimmed.substr(0, trimmed.size() - 5));
    return !before.empty() && before.back() == '=';
  }
  return false;
}

bool ClosesBlock(std::string_view trimmed) {
  return trimmed == "End";
}

// The word after "Begin", empty for a nameless block or a value block.
std::string_view BlockName(std::string_view trimmed) {
  // A value block such as "PrtMip = Begin" also gives an empty name, the same as a nameless
  // "Begin".
  if (StartsWith(trimmed, "Begin ")) return Trim(trimmed.substr(6));
  return {};
}

bool IsBlank(std::string_view line) {
  return Trim(line).empty();
}

// Line numbers are 1-based; callers pass 0 when the error concerns the text as a whole.
[[noreturn]] void Fail(const std::string& message, int line) {
  throw DesignTextError(message, line);
}

// Wording for the messages of ParseDesignText. The value after the switch is reached only for a
// number outside the enumerators.
std::string KindArticle(DesignKind kind) {
  switch (kind) {
    case DesignKind::Query:
      return "a query";
    case DesignKind::Form:
      return "a form";
    case DesignKind::Report:
      return "a report";
    case DesignKind::Macro:
      return "a macro";
    case DesignKind::Module:
      return "a module";
    case DesignKind::DataAccessPage:
      return "a data access page";
    case DesignKind::DataMacro:
      return "data macros";
  }
  return "an object";
}

// Walks the depth-0 lines and blocks of a Begin/End text. Calls `topLine` for every line at
// depth 0 that is neither a block opener nor a closer; stops early when it returns false
// (the index of that line is returned). Raises on an End without a block and on blocks left
// open at the end.
template <typename TopLine>
std::size_t WalkBlocks(const std::vector<std::string_view>& lines, std::size_t from,
                       TopLine&& topLine, std::vector<std::string_view>* topBlocks = nullptr) {
  // A stack of the open blocks' names and 0-based opener indices, kept so that an unclosed block
  // can be reported by name and line.
  std::vector<std::pair<std::string_view, std::size_t>> open;
  for (std::size_t i = from; i < lines.size(); ++i) {
    std::string_view t = Trim(lines[i]);
    if (OpensBlock(t)) {
      // Only depth-0 openers are recorded, so nested blocks do not count toward a caller's block
      // count.
      if (open.empty() && topBlocks) topBlocks->push_back(BlockName(t));
      open.emplace_back(BlockName(t), i);
    } else if (ClosesBlock(t)) {
      if (open.empty()) Fail("'End' without a matching 'Begin'", static_cast<int>(i + 1));
      open.pop_back();
    } else if (open.empty() && !t.empty()) {
      // Blank lines and lines inside any block never reach topLine.
      if (!topLine(t, i)) return i;
    }
  }
  if (!open.empty()) {
    std::string what = open.back().first.empty() ? std::string("Begin")
                                                 : "Begin " + std::string(open.back().first);
    Fail("the file ends inside the block '" + what + "' opened at line " +
             std::to_string(open.back().second + 1) + "; expected 'End'",
         static_cast<int>(lines.size()));
  }
  return lines.size();
}

// Header lines are allowed before a form or report block and at depth 0 of a macro.
bool IsHeaderLine(std::string_view t) {
  return StartsWith(t, "Version =") || StartsWith(t, "VersionRequired =") ||
         StartsWith(t, "PublishOption =") || StartsWith(t, "Checksum =") ||
         StartsWith(t, "ColumnsShown =");
}

// Forms and reports: header lines, one "Begin Form"/"Begin Report" block, optional code.
DesignInfo ParseFormOrReport(DesignKind kind, const std::vector<std::string_view>& lines) {
  const std::string_view word = kind == DesignKind::Form ? "Form" : "Report";
  DesignInfo info;
  info.kind = kind;
  // Leading blank and header lines are skipped. The form or report block must come next, matched
  // exactly after trimming.
  std::size_t i = 0;
  while (i < lines.size() && (IsBlank(lines[i]) || IsHeaderLine(Trim(lines[i])))) ++i;
  if (i >= lines.size()) Fail("the text ends before 'Begin " + std::string(word) + "'", 0);
  if (Trim(lines[i]) != "Begin " + std::string(word)) {
    Fail("expected 'Begin " + std::string(word) + "', found '" + std::string(Trim(lines[i])) + "'",
         static_cast<int>(i + 1));
  }
  std::vector<std::string_view> blocks;
  std::size_t codeLine = lines.size();
  // The walk stops at CodeBehindForm, so the code after it is never read as Begin/End structure.
  // Any other depth-0 text after the block raises.
  WalkBlocks(
      lines, i,
      [&](std::string_view t, std::size_t index) {
        if (t == "CodeBehindForm") {
          codeLine = index;
          return false;
        }
        Fail("unexpected text after the end of the " + std::string(DesignKindName(kind)) + ": '" +
                 std::string(t) + "'",
             static_cast<int>(index + 1));
      },
      &blocks);
  // Counts the depth-0 blocks before the code. For example, "Begin Form … End" followed by "Begin
  // … End" gives 2 and fails.
  if (blocks.size() != 1) {
    Fail("expected one 'Begin " + std::string(word) + "' block, found " +
             std::to_string(blocks.size()),
         0);
  }
  if (codeLine < lines.size()) {
    // Set even when nothing follows CodeBehindForm.
    info.hasCode = true;
    for (std::size_t k = codeLine + 1; k < lines.size(); ++k) {
      // Attribute lines are dropped only when they start in the first column, because the match is
      // on the untrimmed line. WithCodeBehind writes them back there.
      if (StartsWith(lines[k], "Attribute VB_")) continue;
      info.code += lines[k];
      info.code += '\n';
    }
  }
  return info;
}

DesignInfo ParseMacro(const std::vector<std::string_view>& lines) {
  DesignInfo info;
  info.kind = DesignKind::Macro;
  bool version = false;
  std::vector<std::string_view> blocks;
  // A "Version =" line and other header lines may stand at depth 0. Every top-level block must be
  // nameless: "Begin", or a value block.
  WalkBlocks(
      lines, 0,
      [&](std::string_view t, std::size_t index) {
        if (StartsWith(t, "Version =")) {
          version = true;
          return true;
        }
        if (IsHeaderLine(t)) return true;
        Fail("unexpected text outside the macro's blocks: '" + std::string(t) + "'",
             static_cast<int>(index + 1));
      },
      &blocks);
  if (!version) Fail("the 'Version =' line of the macro is missing", 1);
  if (blocks.empty()) Fail("the macro has no 'Begin' block", 0);
  for (std::string_view name : blocks) {
    if (!name.empty()) Fail("unexpected block 'Begin " + std::string(name) + "' in a macro", 0);
  }
  return info;
}

// The string of a `dbXxx "Name" ="..."` line and its continuation lines.
std::string ReadQuotedValue(const std::vector<std::string_view>& lines, std::size_t index,
                            std::size_t* last) {
  std::string_view t = Trim(lines[index]);
  // The value starts at the quote after "=", so the quoted text includes its first piece and
  // whatever follows on that line.
  std::size_t eq = t.find("=\"");
  std::string quoted(t.substr(eq + 1));
  std::size_t k = index + 1;
  while (k < lines.size()) {
    std::string_view next = Trim(lines[k]);
    // A continuation is a line that is indented by a space or tab and whose trimmed text starts
    // with a quote. The first line that is not both ends the value.
    if (next.empty() || next.front() != '"' || lines[k].empty() ||
        (lines[k].front() != ' ' && lines[k].front() != '\t')) {
      break;
    }
    quoted += next;
    ++k;
  }
  *last = k - 1;
  // The pieces are quoted one by one: drop the inner `""` joints.
  std::string value;
  std::size_t pos = 0;
  while (pos < quoted.size()) {
    // Pieces must follow each other directly; any other character between them means the value is
    // malformed.
    if (quoted[pos] != '"') {
      Fail("a quoted value is malformed", static_cast<int>(index + 1));
    }
    // A backslash skips the next character, so an escaped quote does not end the piece. Example:
    // `dbMemo "SQL" ="SELECT a"` with the continuation `    " FROM t;"` joins to `"SELECT a"" FROM
    // t;"`, which gives "SELECT a FROM t;".
    std::size_t end = pos + 1;
    while (end < quoted.size() && quoted[end] != '"') end += quoted[end] == '\\' ? 2 : 1;
    if (end >= quoted.size()) Fail("a quoted value is not closed", static_cast<int>(index + 1));
    value += UnquoteDesignString(std::string_view(quoted).substr(pos, end - pos + 1));
    pos = end + 1;
  }
  return value;
}

// A name as the host's SQL reads it: in brackets unless it is a plain identifier.
std::string SqlName(std::string_view name) {
  // "Orders" stays as it is, "Order Details" becomes "[Order Details]", and "1st" becomes "[1st]"
  // because it starts with a digit.
  if (IsIdentifier(name) && !std::isdigit(static_cast<unsigned char>(name.front())))
    return std::string(name);
  return "[" + std::string(name) + "]";
}

// The blocks and lines of a query saved in the designer's form ("Operation =", "Option =",
// "Begin InputTables", "Begin OutputColumns", "Begin Joins", "Where =", "Begin Groups",
// "Having =", "Begin OrderBy"), gathered to make its SQL.
struct DesignerQuery {
  // Operation and Option come from the depth-0 lines. Only Operation 1 is turned into SQL, and the
  // Option bits are those below.
  int operation = 0;
  int option = 0;
  struct Table {
    std::string name, alias;
  };
  // Filled in order from Name lines; an Alias line sets the alias of the table named last.
  std::vector<Table> tables;
  std::vector<std::string> columns;  // expressions with their "AS alias"
  struct Join {
    std::string left, right, expression;
    // 1 gives INNER JOIN in DesignerQuerySql, as do all values other than 2 (LEFT) and 3 (RIGHT).
    int flag = 1;
  };
  std::vector<Join> joins;
  std::string where, having;
  // Order items may carry a " DESC" suffix added while reading.
  std::vector<std::string> groups, orders;
};

// Option bits of a designer query.
constexpr int kOptionAllFields = 1;
// kOptionAllFields puts "*" among the columns; the DISTINCT and OWNERACCESS bits add their
// keywords to the SQL.
constexpr int kOptionDistinct = 2;
constexpr int kOptionOwnerAccess = 4;
constexpr int kOptionDistinctRow = 8;
// Two bits; if either is set, the query is refused as a TOP query.
constexpr int kOptionTop = 16 | 32;

DesignerQuery ReadDesignerQuery(const std::vector<std::string_view>& lines) {
  DesignerQuery q;
  // Lines at depth 1 belong to the block named here. Lines nested deeper are skipped, and a value
  // block gives an empty name that matches no case below.
  std::string block;  // the named block at depth 1, if any
  int depth = 0;
  std::string pendingAlias;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = Trim(lines[i]);
    const int line = static_cast<int>(i + 1);
    if (OpensBlock(t)) {
      if (depth == 0) block = std::string(BlockName(t));
      ++depth;
      continue;
    }
    if (ClosesBlock(t)) {
      // Structure errors were already raised by WalkBlocks in ParseQuery, so a stray End only
      // stops the depth from going negative here.
      if (depth > 0) --depth;
      continue;
    }
    if (depth > 1 || t.empty()) continue;
    const std::size_t eq = t.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string key(Trim(t.substr(0, eq)));
    std::string value;
    // A quoted value may span continuation lines; i moves to the last of them so they are not read
    // again as keys.
    if (t.find("=\"") != std::string_view::npos) {
      std::size_t last = i;
      value = ReadQuotedValue(lines, i, &last);
      i = last;
    } else {
      value = std::string(Trim(t.substr(eq + 1)));
    }
    // Parsed only for the keys that need a number. std::stoi reads a leading number, so "12abc"
    // gives 12; text without one raises through Fail.
    const auto number = [&] {
      try {
        return std::stoi(value);
      } catch (const std::exception&) {
        Fail("'" + key + "' needs a number, found '" + value + "'", line);
      }
    };
    if (depth == 0) {
      if (key == "Operation") q.operation = number();
      if (key == "Option") q.option = number();
      if (key == "Where") q.where = value;
      if (key == "Having") q.having = value;
    } else if (block == "InputTables") {
      if (key == "Name") q.tables.push_back({value, {}});
      if (key == "Alias" && !q.tables.empty()) q.tables.back().alias = value;
    } else if (block == "OutputColumns") {
      // Within OutputColumns an Alias precedes its Expression: Alias "Total" then Expression
      // "[a]+[b]" gives "[a]+[b] AS Total". The alias is then cleared.
      if (key == "Alias") pendingAlias = value;
      if (key == "Expression") {
        q.columns.push_back(pendingAlias.empty() ? value : value + " AS " + SqlName(pendingAlias));
        pendingAlias.clear();
      }
    } else if (block == "Joins") {
      // Each LeftTable starts a new join, and the keys after it fill that join. Keys before the
      // first LeftTable are ignored.
      if (key == "LeftTable") q.joins.push_back({value, {}, {}, 1});
      if (q.joins.empty()) continue;
      if (key == "RightTable") q.joins.back().right = value;
      if (key == "Expression") q.joins.back().expression = value;
      if (key == "Flag") q.joins.back().flag = number();
    } else if (block == "Groups") {
      if (key == "Expression") q.groups.push_back(value);
    } else if (block == "OrderBy") {
      if (key == "Expression") q.orders.push_back(value);
      // number() is called only when an order item exists, through short-circuiting; a Flag of 1
      // marks the item just read as descending.
      if (key == "Flag" && !q.orders.empty() && number() == 1) q.orders.back() += " DESC";
    }
  }
  return q;
}

// The separator goes only between parts; an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const auto& part : parts) {
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// The SQL of a select query saved in the designer's form.
std::string DesignerQuerySql(const DesignerQuery& q) {
  // Other operations have no designer-form reader here, so their text must carry the SQL itself.
  if (q.operation != 1) {
    Fail(
        "only select queries (Operation =1) can be read in the designer's form; this one has "
        "Operation =" +
            std::to_string(q.operation) + " and no dbMemo \"SQL\" line",
        0);
  }
  if (q.option & kOptionTop) {
    Fail("a TOP query in the designer's form cannot be read without its dbMemo \"SQL\" line", 0);
  }
  if (q.tables.empty()) Fail("the query has no 'Begin InputTables' block", 0);
  std::vector<std::string> columns = q.columns;
  // "*" goes first. For example, the all-fields bit with columns {"a"} gives "*, a"; no columns at
  // all gives "*".
  if ((q.option & kOptionAllFields) || columns.empty()) columns.insert(columns.begin(), "*");
  // A table by the name the other blocks use for it (its alias, if it has one).
  const auto source = [&](const std::string& used) {
    // Matches the name used elsewhere, which is the alias if there is one and the table name
    // otherwise, ignoring ASCII case. The result is "Name AS Alias" or the name alone, and an
    // unknown name is passed through SqlName as is.
    for (const auto& table : q.tables) {
      const std::string& known = table.alias.empty() ? table.name : table.alias;
      if (platform::EqualsAsciiNoCase(known, used)) {
        return table.alias.empty() ? SqlName(table.name)
                                   : SqlName(table.name) + " AS " + SqlName(table.alias);
      }
    }
    return SqlName(used);
  };
  std::vector<std::string> joined;  // names (as used) already in the join chain
  const auto inChain = [&](const std::string& used) {
    return std::any_of(joined.begin(), joined.end(),
                       [&](const std::string& n) { return platform::EqualsAsciiNoCase(n, used); });
  };
  std::string chain;
  // The first join gives "A INNER JOIN B ON e1". Each later join adds the side not yet in the
  // chain, the right one if the left is already present, and wraps the earlier chain in
  // parentheses. Joins (A,B) then (B,C) give "(A INNER JOIN B ON e1) INNER JOIN C ON e2".
  for (const auto& join : q.joins) {
    const char* kind = join.flag == 2   ? " LEFT JOIN "
                       : join.flag == 3 ? " RIGHT JOIN "
                                        : " INNER JOIN ";
    if (chain.empty()) {
      chain = source(join.left) + kind + source(join.right) + " ON " + join.expression;
      joined = {join.left, join.right};
      continue;
    }
    const std::string& added = inChain(join.left) ? join.right : join.left;
    chain = "(" + chain + ")" + kind + source(added) + " ON " + join.expression;
    joined.push_back(added);
  }
  std::vector<std::string> from;
  if (!chain.empty()) from.push_back(chain);
  // Tables not reached by any join follow the chain, separated by commas.
  for (const auto& table : q.tables) {
    const std::string& used = table.alias.empty() ? table.name : table.alias;
    if (!inChain(used)) from.push_back(source(used));
  }
  std::string sql = "SELECT ";
  if (q.option & kOptionDistinct) sql += "DISTINCT ";
  if (q.option & kOptionDistinctRow) sql += "DISTINCTROW ";
  // Clauses are separated by CR LF, the same line end that WithQuerySql writes into a statement.
  sql += Joined(columns, ", ") + "\r\nFROM " + Joined(from, ", ");
  if (!q.where.empty()) sql += "\r\nWHERE " + q.where;
  if (!q.groups.empty()) sql += "\r\nGROUP BY " + Joined(q.groups, ", ");
  if (!q.having.empty()) sql += "\r\nHAVING " + q.having;
  if (!q.orders.empty()) sql += "\r\nORDER BY " + Joined(q.orders, ", ");
  if (q.option & kOptionOwnerAccess) sql += "\r\nWITH OWNERACCESS OPTION";
  return sql + ";\r\n";
}

DesignInfo ParseQuery(const std::vector<std::string_view>& lines) {
  DesignInfo info;
  info.kind = DesignKind::Query;
  bool haveSql = false;
  bool designer = false;
  std::size_t skipTo = 0;
  // WalkBlocks passes only non-empty depth-0 lines, so t.front() below has a character to read.
  WalkBlocks(lines, 0, [&](std::string_view t, std::size_t index) {
    // Skips the continuation lines of the SQL value. The skipTo != 0 test excludes the initial
    // value; an SQL line at index 0 with no continuations leaves skipTo at 0 and has nothing to
    // skip.
    if (index <= skipTo && skipTo != 0) return true;  // continuation lines of a value
    if (StartsWith(t, "dbMemo \"SQL\" =")) {
      std::size_t last = index;
      info.sql = ReadQuotedValue(lines, index, &last);
      skipTo = last;
      haveSql = true;
      return true;
    }
    if (StartsWith(t, "Operation =")) designer = true;
    // Other dbXxx property lines and quoted continuation lines of other values are accepted as
    // they are.
    if (StartsWith(t, "Operation =") || StartsWith(t, "Option =") || StartsWith(t, "Where =") ||
        StartsWith(t, "Having =") || StartsWith(t, "db") || t.front() == '"') {
      return true;
    }
    Fail("unexpected text in a query: '" + std::string(t) + "'", static_cast<int>(index + 1));
  });
  // Without a dbMemo "SQL" line the designer form is read again from the start and turned into
  // SQL.
  if (!haveSql) {
    if (!designer) Fail("the query has neither a dbMemo \"SQL\" line nor an 'Operation =' line", 0);
    info.sql = DesignerQuerySql(ReadDesignerQuery(lines));
  }
  return info;
}

DesignInfo ParseModule(const std::vector<std::string_view>& lines) {
  DesignInfo info;
  info.kind = DesignKind::Module;
  std::size_t i = 0;
  while (i < lines.size() && IsBlank(lines[i])) ++i;
  // The class header is optional, and the lines between BEGIN and END are skipped without being
  // checked.
  if (i < lines.size() && Trim(lines[i]) == "VERSION 1.0 CLASS") {
    info.classModule = true;
    ++i;
    if (i >= lines.size() || Trim(lines[i]) != "BEGIN") {
      Fail("expected 'BEGIN' after 'VERSION 1.0 CLASS'", static_cast<int>(i + 1));
    }
    ++i;
    while (i < lines.size() && Trim(lines[i]) != "END") ++i;
    if (i >= lines.size()) Fail("the class header's 'END' is missing", static_cast<int>(i));
    ++i;
  }
  bool named = false;
  // Attribute lines must start in the first column and follow each other; the first other line
  // begins the code.
  for (; i < lines.size() && StartsWith(lines[i], "Attribute VB_"); ++i) {
    std::string_view t = Trim(lines[i]);
    if (StartsWith(t, "Attribute VB_Name")) {
      std::size_t q = t.find('"');
      // The name lies between the first and the last quote: `Attribute VB_Name = "Utils"` gives
      // Utils. A line with a single quote fails.
      std::size_t q2 = q == std::string_view::npos ? q : t.rfind('"');
      if (q == std::string_view::npos || q2 == q) {
        Fail("the module name of 'Attribute VB_Name' is not quoted", static_cast<int>(i + 1));
      }
      info.vbName = std::string(t.substr(q + 1, q2 - q - 1));
      named = true;
    }
  }
  // An empty quoted name fails the same way as a missing line.
  if (!named || info.vbName.empty()) Fail("the module's 'Attribute VB_Name' line is missing", 0);
  for (; i < lines.size(); ++i) {
    info.code += lines[i];
    info.code += '\n';
  }
  return info;
}

DesignInfo ParseDataMacros(std::string_view text) {
  pugi::xml_document doc;
  // The text is UTF-8 in memory whatever its declaration says.
  pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  // Only well-formedness and the root element's name are checked; the returned info carries no
  // content.
  if (!result) {
    Fail(std::string("the data macro XML cannot be read: ") + result.description() + " at offset " +
             std::to_string(result.offset),
         0);
  }
  if (std::string_view(doc.document_element().name()) != "DataMacros") {
    Fail("the data macro XML has no 'DataMacros' root element", 0);
  }
  DesignInfo info;
  info.kind = DesignKind::DataMacro;
  return info;
}

DesignInfo ParsePage(std::string_view text) {
  // Both tags are searched anywhere in the text, ignoring ASCII case, and their order is not
  // checked.
  if (!ContainsNoCase(text, "<html")) Fail("the page has no '<HTML>' element", 0);
  if (!ContainsNoCase(text, "</html>")) Fail("the page ends before '</HTML>'", 0);
  DesignInfo info;
  info.kind = DesignKind::DataAccessPage;
  return info;
}

}  // namespace

// Maps the host's numeric object type to a kind; any other number gives nullopt.
std::optional<DesignKind> DesignKindOf(int hostType) {
  switch (hostType) {
    case 1:
      return DesignKind::Query;
    case 2:
      return DesignKind::Form;
    case 3:
      return DesignKind::Report;
    case 4:
      return DesignKind::Macro;
    case 5:
      return DesignKind::Module;
    case 6:
      return DesignKind::DataAccessPage;
    case 12:
      return DesignKind::DataMacro;
    default:
      return std::nullopt;
  }
}

// Lower-case names for messages, such as those of ParseFormOrReport.
std::string_view DesignKindName(DesignKind kind) {
  switch (kind) {
    case DesignKind::Query:
      return "query";
    case DesignKind::Form:
      return "form";
    case DesignKind::Report:
      return "report";
    case DesignKind::Macro:
      return "macro";
    case DesignKind::Module:
      return "module";
    case DesignKind::DataAccessPage:
      return "data access page";
    case DesignKind::DataMacro:
      return "data macros";
  }
  return "object";
}

std::optional<DesignKind> DetectDesignKind(std::string_view text) {
  // The order of the tests decides the kind. Module markers are looked for first, and only on the
  // first non-blank line. XML needs both a matching first line and a DataMacros element somewhere.
  // After that, "<html" anywhere in the text, in any case, makes it a page before the Begin/End
  // scan runs.
  const auto lines = SplitLines(text);
  std::size_t first = 0;
  while (first < lines.size() && IsBlank(lines[first])) ++first;
  if (first >= lines.size()) return std::nullopt;
  std::string_view head = Trim(lines[first]);
  if (head == "VERSION 1.0 CLASS" || StartsWith(head, "Attribute VB_")) return DesignKind::Module;
  if (StartsWith(head, "<?xml") || StartsWith(head, "<DataMacros")) {
    if (text.find("<DataMacros") != std::string_view::npos) return DesignKind::DataMacro;
  }
  if (ContainsNoCase(text, "<html")) return DesignKind::DataAccessPage;
  bool version = false;
  int depth = 0;
  // Only depth-0 lines are checked, and the first decisive one wins. A macro needs its "Version ="
  // line before a bare "Begin".
  for (std::size_t i = first; i < lines.size(); ++i) {
    std::string_view t = Trim(lines[i]);
    if (depth == 0) {
      if (t == "Begin Form") return DesignKind::Form;
      if (t == "Begin Report") return DesignKind::Report;
      if (StartsWith(t, "dbMemo \"SQL\"") || StartsWith(t, "Operation =")) {
        return DesignKind::Query;
      }
      if (StartsWith(t, "Version =")) version = true;
      if (t == "Begin" && version) return DesignKind::Macro;
    }
    if (OpensBlock(t)) ++depth;
    // Depth is only tracked here; a stray End does not raise, and it cannot push depth below zero.
    if (ClosesBlock(t) && depth > 0) --depth;
  }
  return std::nullopt;
}

DesignInfo ParseDesignText(DesignKind expected, std::string_view text) {
  // Detection runs first so that a mismatch can name both the found kind and the expected kind.
  const std::optional<DesignKind> found = DetectDesignKind(text);
  if (!found) {
    Fail("the text is not the text of " + KindArticle(expected) + " (its kind is not recognised)",
         0);
  }
  if (*found != expected) {
    Fail("the text is the text of " + KindArticle(*found) + ", not of " + KindArticle(expected), 0);
  }
  switch (expected) {
    case DesignKind::Form:
    case DesignKind::Report:
      return ParseFormOrReport(expected, SplitLines(text));
    case DesignKind::Macro:
      return ParseMacro(SplitLines(text));
    case DesignKind::Query:
      return ParseQuery(SplitLines(text));
    case DesignKind::Module:
      return ParseModule(SplitLines(text));
    case DesignKind::DataMacro:
      return ParseDataMacros(text);
    case DesignKind::DataAccessPage:
      return ParsePage(text);
  }
  // Reached only for a value outside the enumerators.
  Fail("unknown kind", 0);
}

std::string NewDesignText(DesignKind kind, std::string_view name) {
  switch (kind) {
    case DesignKind::Form:
    case DesignKind::Report: {
      const bool form = kind == DesignKind::Form;
      // A minimal form or report: a single section named "Detail", inside a nameless block within
      // the main block.
      std::string text = "Version =20\nVersionRequired =20\n";
      text += form ? "Begin Form\n" : "Begin Report\n";
      text += "    DividingLines = NotDefault\n";
      text += "    Width =9070\n";
      if (form) text += "    DefaultView =0\n";
      // The caption is quoted and escaped, so a name containing quotes or backslashes survives a
      // later UnquoteDesignString.
      text += "    Caption =" + QuoteDesignString(name) + "\n";
      text +=
          "    Begin\n"
          "        Begin Label\n"
          "            BackStyle =0\n"
          "        End\n"
          "        Begin Section\n"
          "            Height =2268\n"
          "            Name =\"Detail\"\n"
          "        End\n"
          "    End\n"
          "End\n";
      return text;
    }
    case DesignKind::Macro:
      return "Version =196611\nColumnsShown =0\nBegin\n    Action =\"Beep\"\nEnd\n";
    case DesignKind::Module:
      // The module and page names are inserted without any escaping.
      return "Attribute VB_Name = \"" + std::string(name) +
             "\"\nOption Compare Database\nOption Explicit\n";
    case DesignKind::Query:
      // Built through WithQuerySql, so the template also gets its dbMemo "Connect" line.
      return WithQuerySql(
          "dbBoolean \"ReturnsRecords\" =\"-1\"\ndbInteger \"ODBCTimeout\" =\"60\"\n", "SELECT 1;");
    case DesignKind::DataAccessPage:
      return "<HTML>\n<HEAD>\n<TITLE>" + std::string(name) +
             "</TITLE>\n</HEAD>\n<BODY>\n</BODY>\n</HTML>\n";
    case DesignKind::DataMacro:
      // ParseDataMacros reads text as UTF-8 in memory whatever this declaration says.
      return "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n"
             "<DataMacros xmlns=\"http://schemas.microsoft.com/office/accessservices/2009/11/"
             "application\"/>\n";
  }
  return {};
}

namespace {

// The "NoSaveCTIWhenDisabled =<value>" property line; not a longer name that begins the same
// way, nor a value that opens a block.
bool IsNoSaveCtiLine(std::string_view trimmed) {
  // "NoSaveCTIWhenDisabled =1" matches. "NoSaveCTIWhenDisabledX =1" does not, because "X" follows
  // the name. "NoSaveCTIWhenDisabled = Begin" is a value block and does not match.
  constexpr std::string_view kName = "NoSaveCTIWhenDisabled";
  if (!StartsWith(trimmed, kName) || OpensBlock(trimmed)) return false;
  return StartsWith(Trim(trimmed.substr(kName.size())), "=");
}

}  // namespace

std::string CanonicalDesignText(DesignKind kind, std::string_view text) {
  std::vector<std::string> kept;
  // Only forms and reports lose lines. Other kinds come back line for line, with line ends made LF
  // and a final LF added.
  const bool strip = kind == DesignKind::Form || kind == DesignKind::Report;
  bool inCode = false;
  int depth = 0;
  for (std::string_view line : SplitLines(text)) {
    const std::string_view t = Trim(line);
    // The flag is set before the test, so the CodeBehindForm line and every later line are kept
    // untouched.
    if (t == "CodeBehindForm") inCode = true;
    if (strip && !inCode) {
      // The property is dropped at any depth, but a Checksum line only at depth 0, so a nested
      // property of that name is kept.
      if (IsNoSaveCtiLine(t)) continue;
      if (depth == 0 && StartsWith(t, "Checksum =")) continue;
      if (OpensBlock(t)) ++depth;
      if (ClosesBlock(t) && depth > 0) --depth;
    }
    kept.emplace_back(line);
  }
  return JoinLines(kept);
}

namespace {

// The number of a "Checksum =" line: a 32-bit FNV-1a hash of the kept text, as a signed
// number, so that it changes whenever the design does. Loading does not check it.
std::int32_t DesignChecksum(std::string_view canonical) {
  // Offset basis and prime of 32-bit FNV-1a; unsigned multiplication wraps modulo 2^32. Empty
  // input returns the basis, which is above INT32_MAX and so gives -2128831035 as a signed number.
  std::uint32_t hash = 2166136261u;
  for (const char c : canonical) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash);
}

}  // namespace

std::string DesignTextForVersion(DesignKind kind, std::string_view canonical, int version) {
  // Below version 14, and for every kind other than form and report, the canonical text is
  // returned unchanged.
  if (version < 14 || (kind != DesignKind::Form && kind != DesignKind::Report)) {
    return std::string(canonical);
  }
  // Version 14 writes a "Checksum =" header line before the form or report block, and
  // "NoSaveCTIWhenDisabled =1" once, as the last property of that block: before its first
  // nested block, or before its End when it has none.
  const std::string noSaveCti = "    NoSaveCTIWhenDisabled =1";
  std::vector<std::string> out;
  int depth = 0;
  bool inCode = false;
  bool placed = false;
  for (std::string_view line : SplitLines(canonical)) {
    const std::string_view t = Trim(line);
    if (t == "CodeBehindForm") inCode = true;
    if (!inCode) {
      // The hash covers the whole canonical text. The input should therefore come from
      // CanonicalDesignText, or the number will differ from what a round trip gives.
      if (depth == 0 && BlockName(t) == (kind == DesignKind::Form ? "Form" : "Report")) {
        out.push_back("Checksum =" + std::to_string(DesignChecksum(canonical)));
      }
      // A value block ("PrtMip = Begin") is a property; "Begin ..." opens a nested block.
      const bool nestedBlock = depth == 1 && OpensBlock(t) && StartsWith(t, "Begin");
      // Example: "Begin Form", "    Width =9070", "    Begin" puts the property line before "
      // Begin". placed keeps it to a single line even when more nested blocks follow.
      if (!placed && depth == 1 && (nestedBlock || ClosesBlock(t))) {
        out.push_back(noSaveCti);
        placed = true;
      }
      if (OpensBlock(t)) ++depth;
      if (ClosesBlock(t) && depth > 0) --depth;
    }
    out.emplace_back(line);
  }
  return JoinLines(out);
}

platform::TextEncoding SaveAsTextEncoding(DesignKind kind, int version) {
  // Modules and versions below 12 are written as ANSI; every other kind from version 12 on is
  // written as UTF-16 LE.
  if (version >= 12 && kind != DesignKind::Module) return platform::TextEncoding::Utf16Le;
  return platform::TextEncoding::Ansi;
}

std::string QuoteDesignString(std::string_view value) {
  // Example: a"b followed by LF becomes "a\"b\012". Only CR, LF and tab become octal escapes;
  // other control characters are copied as they are.
  std::string out = "\"";
  for (char c : value) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\r':
        out += "\\015";
        break;
      case '\n':
        out += "\\012";
        break;
      case '\t':
        out += "\\011";
        break;
      default:
        out += c;
    }
  }
  out += '"';
  return out;
}

std::string UnquoteDesignString(std::string_view quoted) {
  std::string_view s = Trim(quoted);
  // One pair of outer quotes is removed after trimming; a string without them is unescaped as it
  // stands.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') s = s.substr(1, s.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out += s[i];
      continue;
    }
    char next = s[i + 1];
    // At most three octal digits are read: "\012" gives LF, and "\7x" gives the character 7
    // followed by x.
    if (next >= '0' && next <= '7') {
      int code = 0;
      std::size_t k = i + 1;
      for (; k < s.size() && k < i + 4 && s[k] >= '0' && s[k] <= '7'; ++k) {
        code = code * 8 + (s[k] - '0');
      }
      out += static_cast<char>(code);
      i = k - 1;
    } else {
      // Any other escape yields the next character itself, so "\"" gives a quote. A lone backslash
      // at the end is kept as is.
      out += next;
      ++i;
    }
  }
  return out;
}

std::string WithQuerySql(std::string_view text, std::string_view sql) {
  // Line ends inside the statement are written as the host writes them: CR LF escapes.
  std::string normalized;
  // CR is dropped and LF becomes CR LF, so "a\r\nb" and "a\nb" both end up with a single CR LF.
  // QuoteDesignString then writes it as \015\012.
  for (std::size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '\r') continue;
    if (sql[i] == '\n') {
      normalized += "\r\n";
    } else {
      normalized += sql[i];
    }
  }
  const std::string quoted = QuoteDesignString(normalized);
  // Long values are continued on indented lines of at most 80 characters, never inside an
  // escape sequence.
  std::vector<std::string> pieces;
  // Works on the text between the outer quotes; each piece gets its own pair of quotes, which
  // ReadQuotedValue joins back together.
  std::string inner = quoted.substr(1, quoted.size() - 2);
  std::size_t pos = 0;
  // The loop runs at least once, so an empty statement still gives one "" piece for the dbMemo
  // line.
  while (pos < inner.size() || pieces.empty()) {
    std::size_t end = pos;
    // An escape is taken whole, so a piece can run a few characters past 80, at most 83.
    while (end < inner.size() && end - pos < 80) {
      if (inner[end] == '\\') {
        // The only digit escapes QuoteDesignString writes are three-digit octal ones, so 4 covers
        // the backslash and its digits.
        end += std::isdigit(static_cast<unsigned char>(inner[end + 1])) ? 4 : 2;
      } else {
        ++end;
      }
    }
    end = std::min(end, inner.size());
    pieces.push_back("\"" + inner.substr(pos, end - pos) + "\"");
    pos = end;
    if (pos >= inner.size()) break;
  }
  std::vector<std::string> sqlLines;
  // Later pieces are indented by four spaces, which is what ReadQuotedValue needs to treat them as
  // continuations.
  sqlLines.push_back("dbMemo \"SQL\" =" + pieces.front());
  for (std::size_t i = 1; i < pieces.size(); ++i) sqlLines.push_back("    " + pieces[i]);

  // The host writes a query in one of two shapes: the designer's (Operation, tables, columns
  // and clauses as blocks) or, as here, the SQL form: the statement first, then the query's
  // properties and column blocks. The designer's lines describe the old SQL, so they go.
  const auto lines = SplitLines(text);
  std::vector<std::string> out = sqlLines;
  bool hasConnect = false;
  int depth = 0;
  bool skipBlock = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view t = Trim(lines[i]);
    // The depth-0 block decides whether all its lines are dropped; nested blocks follow that
    // choice. Value blocks and nameless blocks have an empty name and are kept.
    if (depth == 0 && OpensBlock(t)) {
      const std::string_view name = BlockName(t);
      skipBlock = name == "InputTables" || name == "OutputColumns" || name == "Joins" ||
                  name == "OrderBy" || name == "Groups";
    }
    if (OpensBlock(t)) ++depth;
    // Computed after the opener raises the depth and before an End lowers it, so both the opener
    // and its End count as inside the block.
    const bool inBlock = depth > 0;
    if (ClosesBlock(t) && depth > 0) --depth;
    if (inBlock) {
      if (!skipBlock) out.emplace_back(lines[i]);
      continue;
    }
    const bool quoted = t.find("=\"") != std::string_view::npos;
    // The old statement and the designer's clause lines go, along with their quoted continuation
    // lines; ReadQuotedValue is called only to find where those end.
    if (StartsWith(t, "dbMemo \"SQL\" =") || StartsWith(t, "Operation =") ||
        StartsWith(t, "Option =") || StartsWith(t, "Where =") || StartsWith(t, "Having =")) {
      if (quoted) {
        std::size_t last = i;
        ReadQuotedValue(lines, i, &last);
        i = last;
      }
      continue;
    }
    if (StartsWith(t, "dbMemo \"Connect\" =")) hasConnect = true;
    out.emplace_back(lines[i]);
  }
  // A missing Connect line is added with an empty value directly after the SQL lines.
  if (!hasConnect)
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(sqlLines.size()),
               "dbMemo \"Connect\" =\"\"");
  return JoinLines(out);
}

// Every Attribute VB_Name line that starts in the first column is replaced; if there is none, no
// line is added. The name is not escaped.
std::string WithModuleName(std::string_view text, std::string_view name) {
  std::vector<std::string> out;
  for (std::string_view line : SplitLines(text)) {
    if (StartsWith(line, "Attribute VB_Name")) {
      out.push_back("Attribute VB_Name = \"" + std::string(name) + "\"");
    } else {
      out.emplace_back(line);
    }
  }
  return JoinLines(out);
}

std::string WithCodeBehind(std::string_view text, std::string_view code) {
  std::vector<std::string> out;
  for (std::string_view line : SplitLines(text)) {
    // Everything from CodeBehindForm on is replaced. An empty code string leaves the text with no
    // code section.
    if (Trim(line) == "CodeBehindForm") break;
    out.emplace_back(line);
  }
  if (!code.empty()) {
    out.push_back("CodeBehindForm");
    // These attribute lines are the ones ParseFormOrReport skips, so parsing the result gives back
    // the code as it was passed in here.
    out.push_back("Attribute VB_GlobalNameSpace = False");
    out.push_back("Attribute VB_Creatable = True");
    out.push_back("Attribute VB_PredeclaredId = True");
    out.push_back("Attribute VB_Exposed = False");
    for (std::string_view line : SplitLines(code)) out.emplace_back(line);
  }
  return JoinLines(out);
}

std::string WithoutModuleCode(std::string_view text) {
  std::vector<std::string> out;
  bool header = true;
  bool inClassHeader = false;
  // Keeps the class header and the attribute lines that directly follow it. The first other line
  // clears header, so every later line is dropped, attribute lines included.
  for (std::string_view line : SplitLines(text)) {
    std::string_view t = Trim(line);
    if (t == "VERSION 1.0 CLASS") inClassHeader = true;
    if (inClassHeader) {
      out.emplace_back(line);
      if (t == "END") inClassHeader = false;
      continue;
    }
    if (header && StartsWith(line, "Attribute VB_")) {
      out.emplace_back(line);
      continue;
    }
    header = false;
  }
  return JoinLines(out);
}

}  // namespace standin
