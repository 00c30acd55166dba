/*
 * Turns the host's SQL subset into SQLite SQL. Tokenize splits the text into words, bracketed
 * names, quoted strings, numbers, #dates# and symbols. Translate picks the statement kind by its
 * first words: CREATE/DROP TABLE and INDEX are parsed into Statement fields, while SELECT, INSERT,
 * UPDATE and DELETE are rewritten token by token by Translator, which quotes names, maps
 * functions, turns TOP into LIMIT and converts LIKE wildcards. Anything outside the subset raises
 * kUnsupportedSql. TranslateForQuery turns that one error into nullopt, and QueryTypeOf then falls
 * back to the statement's first verb.
 */
#include "standins/access/data/JetSql.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "addin/host/Dao.h"
#include "addin/host/HostError.h"
#include "standins/access/data/Sqlite.h"
#include "standins/access/data/Types.h"

namespace standin::jet {

namespace {

using host::HostError;
using types::EqualsNoCase;
using types::ToLower;

// kUnsupportedSql is the one error TranslateForQuery swallows. SyntaxError's kSyntaxInExpression
// always propagates.
[[noreturn]] void Unsupported(const std::string& what) {
  throw HostError(host::errors::kUnsupportedSql,
                  "The database engine's SQL subset does not support " + what + ".");
}

[[noreturn]] void SyntaxError(const std::string& what) {
  throw HostError(host::errors::kSyntaxInExpression, "Syntax error " + what + ".");
}

struct Token {
  enum class Kind { Word, Name, String, Number, Date, Symbol };
  Kind kind;
  std::string text;  // Word: as written; Name: without brackets; String: the value
};

// A bracketed name ends at the first ']' and has no escape for ']'. A Date token keeps the raw
// text between the '#' marks; Translator parses it later.
std::vector<Token> Tokenize(const std::string& sql) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '[') {
      const auto end = sql.find(']', i + 1);
      if (end == std::string::npos) SyntaxError("(missing ']') in '" + sql + "'");
      tokens.push_back({Token::Kind::Name, sql.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == '\'' || c == '"') {
      std::string value;
      std::size_t j = i + 1;
      for (;;) {
        if (j >= n) SyntaxError("(missing closing quote) in '" + sql + "'");
        // Either quote kind may open a string, and a doubled quote inside it stands for one quote
        // character. Example: 'it''s' gives it's.
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            value += c;
            j += 2;
            continue;
          }
          break;
        }
        value += sql[j++];
      }
      tokens.push_back({Token::Kind::String, value});
      i = j + 1;
    } else if (c == '#') {
      const auto end = sql.find('#', i + 1);
      if (end == std::string::npos) SyntaxError("in date in '" + sql + "'");
      tokens.push_back({Token::Kind::Date, sql.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
      // A number may start with '.' and also takes letters, so "1e5" and "12abc" each form one
      // token. Translator rejects the latter through ParseNumber.
      std::size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '.')) ++j;
      tokens.push_back({Token::Kind::Number, sql.substr(i, j - i)});
      i = j;
    } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_' ||
               static_cast<unsigned char>(c) >= 0x80) {
      std::size_t j = i;
      while (j < n && (std::isalnum(static_cast<unsigned char>(sql[j])) || sql[j] == '_' ||
                       static_cast<unsigned char>(sql[j]) >= 0x80))
        ++j;
      // A trailing '$' stays part of the word, as in Left$, which SimpleFunctions maps like Left.
      if (j < n && sql[j] == '$') ++j;
      tokens.push_back({Token::Kind::Word, sql.substr(i, j - i)});
      i = j;
    } else {
      std::string sym(1, c);
      if (i + 1 < n) {
        const std::string two = sql.substr(i, 2);
        // Only <>, <= and >= are two-character symbols; everything else is taken one character at
        // a time.
        if (two == "<>" || two == "<=" || two == ">=") sym = two;
      }
      tokens.push_back({Token::Kind::Symbol, sym});
      i += sym.size();
    }
  }
  return tokens;
}

bool IsWord(const Token& t, const char* word) {
  return t.kind == Token::Kind::Word && EqualsNoCase(t.text, word);
}
bool IsSymbol(const Token& t, const char* sym) {
  return t.kind == Token::Kind::Symbol && t.text == sym;
}

// Maps lower-case keywords to the upper-case form that is written out. Being in this map also
// keeps a word from being quoted as a name or read as a function call.
const std::map<std::string, std::string>& PassKeywords() {
  static const std::map<std::string, std::string> words = [] {
    std::map<std::string, std::string> m;
    for (const char* w :
         {"select", "distinct", "from",    "where",  "and",    "or",    "not",    "in",    "is",
          "null",   "like",     "between", "order",  "by",     "group", "having", "as",    "asc",
          "desc",   "insert",   "into",    "values", "update", "set",   "delete", "inner", "left",
          "right",  "outer",    "join",    "on",     "union",  "all",   "exists", "xor"}) {
      std::string upper = w;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      m[w] = upper;
    }
    return m;
  }();
  return words;
}

// Maps host function names, with and without '$', to SQLite functions; the jet_ names are the ones
// RegisterFunctions installs. CInt and CSng share jet_clng and jet_cdbl, so they convert the same
// way as CLng and CDbl.
const std::map<std::string, std::string>& SimpleFunctions() {
  static const std::map<std::string, std::string> functions = {
      {"left", "jet_left"}, {"left$", "jet_left"},  {"right", "jet_right"}, {"right$", "jet_right"},
      {"mid", "jet_mid"},   {"mid$", "jet_mid"},    {"len", "jet_len"},     {"ucase", "upper"},
      {"ucase$", "upper"},  {"lcase", "lower"},     {"lcase$", "lower"},    {"trim", "trim"},
      {"trim$", "trim"},    {"ltrim", "ltrim"},     {"ltrim$", "ltrim"},    {"rtrim", "rtrim"},
      {"rtrim$", "rtrim"},  {"instr", "jet_instr"}, {"nz", "jet_nz"},       {"now", "jet_now"},
      {"date", "jet_date"}, {"time", "jet_time"},   {"cstr", "jet_cstr"},   {"clng", "jet_clng"},
      {"cint", "jet_clng"}, {"cdbl", "jet_cdbl"},   {"csng", "jet_cdbl"},   {"cbool", "jet_cbool"},
      {"val", "jet_val"},   {"abs", "abs"},         {"int", "jet_int"},     {"round", "round"},
      {"count", "COUNT"},   {"sum", "SUM"},         {"min", "MIN"},         {"max", "MAX"},
      {"avg", "AVG"}};
  return functions;
}

// Its flags carry across the tokens of one Range call. likePending_ changes the next string
// literal after LIKE. selectSeen_ and insertSeen_ decide whether INTO means a make-table query.
// afterInto_ keeps "INSERT INTO T (a, b)" from reading T as a function call. Function arguments
// are translated by fresh Translators, so these flags do not leak into them.
class Translator {
 public:
  explicit Translator(std::vector<Token> tokens) : t_(std::move(tokens)) {}

  // Translates tokens [b, e) as one statement or expression.
  std::string Range(std::size_t b, std::size_t e, bool topLevel) {
    std::string out;
    std::optional<std::string> limit;
    // Puts a space before each piece unless it is glued or follows '(' or '.'. Because ')' and ','
    // are appended bare (see below), the tokens ( a , b ) come out as "(a, b)".
    auto emit = [&out](const std::string& text, bool glue = false) {
      if (!out.empty() && !glue && out.back() != '(' && out.back() != '.') out += ' ';
      out += text;
    };
    for (std::size_t i = b; i < e; ++i) {
      const Token& tok = t_[i];
      switch (tok.kind) {
        case Token::Kind::Name:
          // A name after '.' is glued to it, so [T].[F] becomes two quoted names joined by '.'.
          emit(sql::Quote(tok.text), !out.empty() && out.back() == '.');
          break;
        case Token::Kind::String: {
          std::string value = tok.text;
          // Only the first string after LIKE has its host wildcards converted: '*' becomes '%' and
          // '?' becomes '_'. Example: LIKE 'A*' becomes LIKE 'A%'.
          if (likePending_) {
            for (char& ch : value) {
              if (ch == '*')
                ch = '%';
              else if (ch == '?')
                ch = '_';
            }
            likePending_ = false;
          }
          emit(sql::Literal(value));
          break;
        }
        case Token::Kind::Number:
          if (!types::ParseNumber(tok.text)) SyntaxError("in number '" + tok.text + "'");
          emit(tok.text);
          break;
        case Token::Kind::Date: {
          // The date text becomes the day number from types::ParseDate, written with ten decimal
          // places.
          const auto days = types::ParseDate(tok.text);
          if (!days) SyntaxError("in date '#" + tok.text + "#'");
          char buffer[40];
          std::snprintf(buffer, sizeof buffer, "%.10f", *days);
          emit(buffer);
          break;
        }
        case Token::Kind::Symbol:
          if (tok.text == "&") {
            emit("||");
          } else if (tok.text == "!") {
            Unsupported("the '!' operator (references to forms or controls)");
          } else if (tok.text == ";") {
            // A ';' is accepted only as the last token and is left out of the output.
            if (i + 1 != e) Unsupported("several statements in one");
          } else if (tok.text == ".") {
            out += '.';
          } else if (tok.text == "(") {
            emit("(");
          } else if (tok.text == ")" || tok.text == ",") {
            out += tok.text;
          } else if (tok.text == "?") {
            Unsupported("'?' parameters");
          } else {
            emit(tok.text);
          }
          break;
        case Token::Kind::Word: {
          const std::string lower = ToLower(tok.text);
          // True, False and Mod count as keywords here, so a following '(' does not make them
          // calls.
          const bool keyword = PassKeywords().count(lower) > 0 || lower == "true" ||
                               lower == "false" || lower == "mod";
          // A word before "(" calls a function, except keywords and the table of INSERT INTO.
          const bool call = i + 1 < e && IsSymbol(t_[i + 1], "(") && !keyword && !afterInto_;
          // A word right after '.' is always quoted and glued as a name, even a keyword. Example:
          // T.Select stays a column reference.
          const bool qualified = !out.empty() && out.back() == '.';
          // This is reset by every word, so only the word directly after INTO escapes the call
          // check.
          afterInto_ = lower == "into";
          if (qualified) {
            out += sql::Quote(tok.text);
          } else if (call) {
            i = Function(lower, tok.text, i, e, out);
          } else if (lower == "true") {
            emit("-1");
          } else if (lower == "false") {
            emit("0");
          } else if (lower == "mod") {
            emit("%");
          } else if (lower == "distinctrow") {
            // Rows are distinct in whole records already.
          } else if (lower == "top") {
            // TOP n is allowed only in the top-level range. The count is kept and written as LIMIT
            // at the very end, after any ORDER BY, and ++i skips the number. Example: "SELECT TOP
            // 5 * FROM T ORDER BY A" ends in "ORDER BY ... LIMIT 5".
            if (!topLevel) Unsupported("TOP in a subquery");
            if (i + 1 >= e || t_[i + 1].kind != Token::Kind::Number) SyntaxError("after TOP");
            if (i + 2 < e && IsWord(t_[i + 2], "percent")) Unsupported("TOP ... PERCENT");
            limit = t_[i + 1].text;
            ++i;
          } else if (lower == "like") {
            emit("LIKE");
            likePending_ = true;
          } else if (lower == "into" && selectSeen_ && !insertSeen_) {
            Unsupported("SELECT ... INTO (make-table queries)");
          } else if (lower == "in" && i + 1 < e && t_[i + 1].kind == Token::Kind::String) {
            Unsupported("IN '<database>' (tables of other databases)");
          } else if (lower == "transform" || lower == "pivot" || lower == "parameters" ||
                     lower == "procedure" || lower == "alter" || lower == "with" ||
                     lower == "owneraccess" || lower == "create" || lower == "drop") {
            Unsupported("'" + tok.text + "' here");
          } else if (auto it = PassKeywords().find(lower); it != PassKeywords().end()) {
            if (lower == "select") selectSeen_ = true;
            if (lower == "insert") insertSeen_ = true;
            emit(it->second);
          } else {
            // Any other word becomes a quoted name, unless it is one of SQLite's own keywords used
            // as a keyword.
            if (UsedAsKeyword(lower, i, e)) Unsupported("the keyword '" + tok.text + "'");
            emit(sql::Quote(tok.text));
          }
          break;
        }
      }
    }
    if (limit) out += " LIMIT " + *limit;
    return out;
  }

  // A word of SQLite's dialect that the host's SQL does not have, used as a keyword: at the
  // start of the statement, or followed by a value or another word (as in "LIMIT 5" or
  // "x GLOB 'a*'"). As a plain column name ("SELECT Limit, Offset FROM T") it stays a name.
  bool UsedAsKeyword(const std::string& lower, std::size_t i, std::size_t e) const {
    static const std::set<std::string> words = {
        "limit",   "offset", "returning", "pragma",  "attach",  "detach",    "vacuum",
        "explain", "glob",   "regexp",    "match",   "collate", "escape",    "reindex",
        "analyze", "cast",   "indexed",   "natural", "using",   "intersect", "except"};
    if (!words.count(lower)) return false;
    if (i == 0) return true;
    if (i + 1 >= e) return false;
    const Token& next = t_[i + 1];
    switch (next.kind) {
      case Token::Kind::Number:
      case Token::Kind::String:
      case Token::Kind::Name:
      case Token::Kind::Date:
        return true;
      case Token::Kind::Word:
        return !PassKeywords().count(ToLower(next.text));
      default:
        return IsSymbol(next, "(");
    }
  }

  // Counts parentheses from the '(' at `open`, and splits only on commas at depth 1. Example: f(a,
  // g(b, c)) gives two argument ranges. An empty list "f()" gives no ranges. `close` receives the
  // index of the matching ')'. Running out of tokens raises a syntax error.
  std::vector<std::pair<std::size_t, std::size_t>> Arguments(std::size_t open, std::size_t e,
                                                             std::size_t& close) {
    std::vector<std::pair<std::size_t, std::size_t>> args;
    int depth = 0;
    std::size_t start = open + 1;
    for (std::size_t i = open; i < e; ++i) {
      if (IsSymbol(t_[i], "(")) {
        ++depth;
      } else if (IsSymbol(t_[i], ")")) {
        if (--depth == 0) {
          if (i > start) args.emplace_back(start, i);
          close = i;
          return args;
        }
      } else if (IsSymbol(t_[i], ",") && depth == 1) {
        args.emplace_back(start, i);
        start = i + 1;
      }
    }
    SyntaxError("(missing ')')");
  }

  // Returns the index of the closing ')', so the caller's loop resumes after the call.
  std::size_t Function(const std::string& lower, const std::string& written, std::size_t i,
                       std::size_t e, std::string& out) {
    std::size_t close = 0;
    const auto args = Arguments(i + 1, e, close);
    auto arg = [&](std::size_t k) {
      Translator inner(t_);
      return inner.Range(args[k].first, args[k].second, false);
    };
    auto space = [&out] {
      if (!out.empty() && out.back() != '(' && out.back() != '.') out += ' ';
    };
    space();
    // IsNull becomes an IS NULL test and IIf a CASE expression, with each argument parenthesised
    // so operator precedence is kept.
    if (lower == "isnull") {
      if (args.size() != 1) SyntaxError("in IsNull: one argument expected");
      out += "((" + arg(0) + ") IS NULL)";
    } else if (lower == "iif") {
      if (args.size() != 3) SyntaxError("in IIf: three arguments expected");
      out += "(CASE WHEN (" + arg(0) + ") THEN (" + arg(1) + ") ELSE (" + arg(2) + ") END)";
    } else if (lower == "dcount" || lower == "dfirst" || lower == "dlookup" || lower == "dmin" ||
               lower == "dmax" || lower == "dsum" || lower == "dlast") {
      // Domain functions are inlined as scalar subqueries.
      out += "(" + DomainQuery(lower, written, args) + ")";
    } else if (auto it = SimpleFunctions().find(lower); it != SimpleFunctions().end()) {
      std::string text = it->second + "(";
      // Count(*) keeps the bare '*'. Every other argument list is translated one argument at a
      // time.
      if (lower == "count" && args.size() == 1 && args[0].second == args[0].first + 1 &&
          IsSymbol(t_[args[0].first], "*")) {
        text += "*";
      } else {
        for (std::size_t k = 0; k < args.size(); ++k) text += (k ? ", " : "") + arg(k);
      }
      out += text + ")";
    } else {
      // Any function not listed makes the statement unsupported, so TranslateForQuery returns
      // nullopt for it.
      Unsupported("the function '" + written + "'");
    }
    return close;
  }

  // Each argument must be a single string token, because its text is translated on its own as an
  // expression. Example: DCount("*", "Orders", "Qty > 5") becomes SELECT COUNT(*) FROM the quoted
  // Orders WHERE the translated criteria.
  std::string DomainQuery(const std::string& lower, const std::string& written,
                          const std::vector<std::pair<std::size_t, std::size_t>>& args) {
    if (args.size() < 2 || args.size() > 3)
      SyntaxError("in " + written + ": two or three arguments expected");
    std::vector<std::string> texts;
    for (const auto& [b, e] : args) {
      if (e != b + 1 || t_[b].kind != Token::Kind::String)
        Unsupported(written + " with arguments other than text literals");
      texts.push_back(t_[b].text);
    }
    return DomainSql(lower, texts[0], texts[1], texts.size() > 2 ? texts[2] : std::string());
  }

  // DFirst and DLookup take whichever row comes first, since there is no ORDER BY. DLast takes the
  // highest rowid. Other functions fall through with the bare expression. Example: the domain
  // "[Order Details]" loses its brackets before it is quoted.
  static std::string DomainSql(const std::string& function, const std::string& expression,
                               const std::string& domain, const std::string& criteria) {
    std::string expr = expression == "*" ? "*" : TranslateExpression(expression);
    std::string select;
    if (function == "dcount")
      select = "COUNT(" + expr + ")";
    else if (function == "dmin")
      select = "MIN(" + expr + ")";
    else if (function == "dmax")
      select = "MAX(" + expr + ")";
    else if (function == "dsum")
      select = "SUM(" + expr + ")";
    else
      select = expr;
    std::string d = domain;
    if (d.size() > 1 && d.front() == '[' && d.back() == ']') d = d.substr(1, d.size() - 2);
    std::string sql = "SELECT " + select + " FROM " + sql::Quote(d);
    if (!criteria.empty()) sql += " WHERE " + TranslateExpression(criteria);
    if (function == "dfirst" || function == "dlookup") sql += " LIMIT 1";
    if (function == "dlast") sql += " ORDER BY rowid DESC LIMIT 1";
    return sql;
  }

  const std::vector<Token>& tokens() const { return t_; }

 private:
  std::vector<Token> t_;
  bool likePending_ = false;
  bool selectSeen_ = false;
  bool insertSeen_ = false;
  bool afterInto_ = false;
};

// Accepts a bracketed name or a bare word. Anything else, or running past the end, raises
// kSyntaxInCreateTable.
std::string NameAt(const std::vector<Token>& t, std::size_t i, const char* what) {
  if (i >= t.size() || (t[i].kind != Token::Kind::Name && t[i].kind != Token::Kind::Word))
    throw HostError(host::errors::kSyntaxInCreateTable,
                    "Syntax error: " + std::string(what) + " expected.");
  return t[i].text;
}

// Looks up a lower-cased type word. nullopt means an unknown type, which CreateTable reports as
// unsupported.
std::optional<int> JetType(const std::string& word) {
  using namespace host::dao;
  static const std::map<std::string, int> names = {{"text", dbText},
                                                   {"varchar", dbText},
                                                   {"char", dbText},
                                                   {"string", dbText},
                                                   {"alphanumeric", dbText},
                                                   {"nvarchar", dbText},
                                                   {"short", dbInteger},
                                                   {"smallint", dbInteger},
                                                   {"integer2", dbInteger},
                                                   {"long", dbLong},
                                                   {"int", dbLong},
                                                   {"integer", dbLong},
                                                   {"integer4", dbLong},
                                                   {"byte", dbByte},
                                                   {"tinyint", dbByte},
                                                   {"integer1", dbByte},
                                                   {"bit", dbBoolean},
                                                   {"yesno", dbBoolean},
                                                   {"logical", dbBoolean},
                                                   {"boolean", dbBoolean},
                                                   {"currency", dbCurrency},
                                                   {"money", dbCurrency},
                                                   {"single", dbSingle},
                                                   {"real", dbSingle},
                                                   {"float4", dbSingle},
                                                   {"double", dbDouble},
                                                   {"float", dbDouble},
                                                   {"float8", dbDouble},
                                                   {"number", dbDouble},
                                                   {"datetime", dbDate},
                                                   {"date", dbDate},
                                                   {"time", dbDate},
                                                   {"timestamp", dbDate},
                                                   {"memo", dbMemo},
                                                   {"longtext", dbMemo},
                                                   {"longchar", dbMemo},
                                                   {"note", dbMemo},
                                                   {"longbinary", dbLongBinary},
                                                   {"oleobject", dbLongBinary},
                                                   {"general", dbLongBinary},
                                                   {"image", dbLongBinary},
                                                   {"binary", dbBinary},
                                                   {"varbinary", dbBinary},
                                                   {"uniqueidentifier", dbGUID},
                                                   {"guid", dbGUID},
                                                   {"bigint", dbBigInt},
                                                   {"decimal", dbDecimal},
                                                   {"numeric", dbDecimal}};
  if (auto it = names.find(word); it != names.end()) return it->second;
  return std::nullopt;
}

// Parses "(A, B DESC)" starting at the '(' at i, and leaves i just past the ')'. Each pair is a
// name and a descending flag; ASC or no word gives false. Commas between names are optional.
std::vector<std::pair<std::string, bool>> ColumnList(const std::vector<Token>& t, std::size_t& i) {
  std::vector<std::pair<std::string, bool>> fields;
  if (i >= t.size() || !IsSymbol(t[i], "("))
    throw HostError(host::errors::kSyntaxInCreateTable, "Syntax error: '(' expected.");
  ++i;
  while (i < t.size() && !IsSymbol(t[i], ")")) {
    std::string name = NameAt(t, i, "field name");
    ++i;
    bool desc = false;
    if (i < t.size() && (IsWord(t[i], "asc") || IsWord(t[i], "desc"))) {
      desc = IsWord(t[i], "desc");
      ++i;
    }
    fields.emplace_back(name, desc);
    if (i < t.size() && IsSymbol(t[i], ",")) ++i;
  }
  if (i >= t.size())
    throw HostError(host::errors::kSyntaxInCreateTable, "Syntax error: ')' expected.");
  ++i;
  return fields;
}

Statement CreateTable(const std::vector<Token>& t) {
  Statement s;
  s.kind = Statement::Kind::CreateTable;
  // Tokens 0 and 1 are CREATE TABLE, as Translate checked before calling.
  std::size_t i = 2;
  s.table = NameAt(t, i++, "table name");
  if (i >= t.size() || !IsSymbol(t[i], "("))
    throw HostError(host::errors::kSyntaxInCreateTable, "Syntax error in CREATE TABLE statement.");
  ++i;
  while (i < t.size() && !IsSymbol(t[i], ")")) {
    // A table-level CONSTRAINT name PRIMARY KEY (...) or UNIQUE (...) becomes an index of the
    // table. Any other item is a column definition.
    if (IsWord(t[i], "constraint")) {
      IndexSpec index;
      index.name = NameAt(t, i + 1, "constraint name");
      i += 2;
      if (i < t.size() && IsWord(t[i], "primary")) {
        index.primary = index.unique = true;
        // The second word is skipped without a check that it is KEY.
        i += 2;  // PRIMARY KEY
      } else if (i < t.size() && IsWord(t[i], "unique")) {
        index.unique = true;
        ++i;
      } else {
        Unsupported("this CONSTRAINT clause (only PRIMARY KEY and UNIQUE)");
      }
      index.fields = ColumnList(t, i);
      index.table = s.table;
      s.indexes.push_back(index);
    } else {
      ColumnSpec column;
      column.name = NameAt(t, i++, "field name");
      if (i >= t.size() || t[i].kind != Token::Kind::Word)
        throw HostError(host::errors::kSyntaxInCreateTable,
                        "Syntax error in field definition of '" + column.name + "'.");
      const std::string typeWord = ToLower(t[i].text);
      ++i;
      // Counter types become Long with auto increment. Any (seed, increment) that follows is
      // skipped.
      if (typeWord == "autoincrement" || typeWord == "counter" || typeWord == "identity") {
        column.type = host::dao::dbLong;
        column.autoIncrement = true;
        if (i < t.size() && IsSymbol(t[i], "(")) {
          while (i < t.size() && !IsSymbol(t[i], ")")) ++i;
          ++i;
        }
      } else if (auto type = JetType(typeWord)) {
        column.type = *type;
        if (i < t.size() && IsSymbol(t[i], "(")) {
          if (i + 2 >= t.size() || t[i + 1].kind != Token::Kind::Number)
            throw HostError(host::errors::kSyntaxInCreateTable,
                            "Syntax error in the size of '" + column.name + "'.");
          // Only the first number is kept as the size; a scale after it is skipped.
          column.size = std::atoi(t[i + 1].text.c_str());
          i += 2;
          while (i < t.size() && !IsSymbol(t[i], ")")) ++i;  // (precision, scale)
          ++i;
        }
        // Text longer than 255 becomes Memo, and Memo has no size. Example: TEXT(300) becomes Memo
        // with size 0, while TEXT(255) stays Text.
        if (column.type == host::dao::dbText && column.size > 255) column.type = host::dao::dbMemo;
        if (column.type == host::dao::dbMemo) column.size = 0;
      } else {
        Unsupported("the data type '" + t[i - 1].text + "'");
      }
      while (i < t.size() && !IsSymbol(t[i], ",") && !IsSymbol(t[i], ")")) {
        if (IsWord(t[i], "not") && i + 1 < t.size() && IsWord(t[i + 1], "null")) {
          column.notNull = true;
          i += 2;
        } else if (IsWord(t[i], "null")) {
          ++i;
        } else if (IsWord(t[i], "default") && i + 1 < t.size()) {
          const Token& d = t[i + 1];
          if (d.kind == Token::Kind::String)
            column.defaultValue = sql::Literal(d.text);
          else if (IsSymbol(d, "-") && i + 2 < t.size()) {
            column.defaultValue = "-" + t[i + 2].text;
            ++i;
          } else
            column.defaultValue = d.text;
          i += 2;
        } else if (IsWord(t[i], "primary") && i + 1 < t.size() && IsWord(t[i + 1], "key")) {
          column.primaryKey = true;
          i += 2;
        } else if (IsWord(t[i], "unique")) {
          column.unique = true;
          ++i;
        } else if (IsWord(t[i], "constraint") && i + 2 < t.size()) {
          if (IsWord(t[i + 2], "primary")) {
            column.primaryKey = true;
            i += 4;
          } else if (IsWord(t[i + 2], "unique")) {
            column.unique = true;
            i += 3;
          } else {
            Unsupported("this CONSTRAINT clause (only PRIMARY KEY and UNIQUE)");
          }
        } else if (IsWord(t[i], "with") && i + 1 < t.size() && IsWord(t[i + 1], "compression")) {
          // WITH COMPRESSION is accepted and has no effect.
          i += 2;
        } else {
          Unsupported("'" + t[i].text + "' in the definition of field '" + column.name + "'");
        }
      }
      s.columns.push_back(column);
    }
    if (i < t.size() && IsSymbol(t[i], ",")) ++i;
  }
  if (i >= t.size())
    throw HostError(host::errors::kSyntaxInCreateTable, "Syntax error in CREATE TABLE statement.");
  ++i;
  // Only an optional ';' may follow the closing ')'.
  if (i < t.size() && IsSymbol(t[i], ";")) ++i;
  if (i != t.size()) Unsupported("text after the CREATE TABLE statement");
  return s;
}

// Parses CREATE [UNIQUE] INDEX name ON table (fields), with options after WITH. Translate calls
// this only when more than three tokens exist, so t[1] is present.
Statement CreateIndex(const std::vector<Token>& t) {
  Statement s;
  s.kind = Statement::Kind::CreateIndex;
  std::size_t i = 1;
  IndexSpec index;
  if (IsWord(t[i], "unique")) {
    index.unique = true;
    ++i;
  }
  ++i;  // INDEX
  index.name = NameAt(t, i++, "index name");
  if (i >= t.size() || !IsWord(t[i], "on")) SyntaxError("in CREATE INDEX: ON expected");
  index.table = NameAt(t, ++i, "table name");
  ++i;
  index.fields = ColumnList(t, i);
  if (i < t.size() && IsWord(t[i], "with")) {
    ++i;
    while (i < t.size() && !IsSymbol(t[i], ";")) {
      // DISALLOW NULL and IGNORE NULL skip their second word without checking it.
      if (IsWord(t[i], "primary"))
        index.primary = index.unique = true, ++i;
      else if (IsWord(t[i], "disallow"))
        index.disallowNull = true, i += 2;
      else if (IsWord(t[i], "ignore"))
        index.ignoreNull = true, i += 2;
      else
        Unsupported("'" + t[i].text + "' in CREATE INDEX");
    }
  }
  s.table = index.table;
  s.indexes.push_back(index);
  return s;
}

}  // namespace

// Only kUnsupportedSql becomes nullopt. Syntax and other errors still propagate to the caller.
std::optional<Statement> TranslateForQuery(const std::string& jetSql) {
  try {
    return Translate(jetSql);
  } catch (const HostError& error) {
    if (error.Number() != host::errors::kUnsupportedSql) throw;
    return std::nullopt;
  }
}

int QueryTypeOf(const std::string& jetSql) {
  // Empty text counts as a select query.
  if (jetSql.empty()) return host::dao::dbQSelect;
  if (const auto st = TranslateForQuery(jetSql)) {
    switch (st->kind) {
      case Statement::Kind::Select:
        return host::dao::dbQSelect;
      case Statement::Kind::Insert:
        return host::dao::dbQAppend;
      case Statement::Kind::Update:
        return host::dao::dbQUpdate;
      case Statement::Kind::Delete:
        return host::dao::dbQDelete;
      default:
        return host::dao::dbQDDL;
    }
  }
  // Outside the subset: the first statement word decides (after a PARAMETERS declaration,
  // whose types are words too).
  const std::vector<std::string> verbs = {"select", "transform", "insert", "update", "delete"};
  std::vector<std::string> words;
  for (const Token& token : Tokenize(jetSql)) {
    if (token.kind == Token::Kind::Word) words.push_back(ToLower(token.text));
  }
  auto at = words.begin();
  if (at != words.end() && *at == "parameters") {
    at = std::find_first_of(at, words.end(), verbs.begin(), verbs.end());
  }
  const std::string verb = at == words.end() ? std::string() : *at;
  const bool into = std::find(at, words.end(), "into") != words.end();
  if (verb == "transform") return host::dao::dbQCrosstab;
  if (verb == "insert") return host::dao::dbQAppend;
  if (verb == "update") return host::dao::dbQUpdate;
  if (verb == "delete") return host::dao::dbQDelete;
  if (verb == "select") return into ? host::dao::dbQMakeTable : host::dao::dbQSelect;
  return host::dao::dbQDDL;
}

// DDL forms fill the Statement's fields, while the four data statements get their SQLite text.
// Empty text and unknown first words raise kInvalidSqlStatement.
Statement Translate(const std::string& jetSql) {
  std::vector<Token> t = Tokenize(jetSql);
  if (t.empty()) {
    throw HostError(host::errors::kInvalidSqlStatement,
                    "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                    "'UPDATE'.");
  }
  Statement s;
  const Token& first = t[0];
  if (IsWord(first, "create") && t.size() > 2 && IsWord(t[1], "table")) return CreateTable(t);
  if (IsWord(first, "create") && t.size() > 3 &&
      (IsWord(t[1], "index") || (IsWord(t[1], "unique") && IsWord(t[2], "index"))))
    return CreateIndex(t);
  if (IsWord(first, "drop") && t.size() >= 3 && IsWord(t[1], "table")) {
    s.kind = Statement::Kind::DropTable;
    s.table = NameAt(t, 2, "table name");
    // Only an optional ';' may follow DROP TABLE name.
    if (t.size() > 4 || (t.size() == 4 && !IsSymbol(t[3], ";")))
      Unsupported("text after DROP TABLE");
    return s;
  }
  // DROP INDEX name ON table; tokens after the table name are not checked.
  if (IsWord(first, "drop") && t.size() >= 5 && IsWord(t[1], "index") && IsWord(t[3], "on")) {
    s.kind = Statement::Kind::DropIndex;
    s.indexName = NameAt(t, 2, "index name");
    s.table = NameAt(t, 4, "table name");
    return s;
  }
  // A leading '(' is taken as a select, such as a parenthesised union.
  if (IsWord(first, "select") || IsSymbol(first, "(")) {
    s.kind = Statement::Kind::Select;
  } else if (IsWord(first, "insert")) {
    s.kind = Statement::Kind::Insert;
  } else if (IsWord(first, "update")) {
    s.kind = Statement::Kind::Update;
  } else if (IsWord(first, "delete")) {
    // The tokens between DELETE and FROM are removed. Example: "DELETE * FROM T WHERE X = 1"
    // becomes "DELETE FROM T WHERE X = 1".
    s.kind = Statement::Kind::Delete;
    // DELETE * FROM t and DELETE t.* FROM t are DELETE FROM t.
    std::size_t from = 1;
    while (from < t.size() && !IsWord(t[from], "from")) ++from;
    if (from == t.size()) SyntaxError("in DELETE statement: FROM expected");
    t.erase(t.begin() + 1, t.begin() + static_cast<std::ptrdiff_t>(from));
  } else {
    if (first.kind == Token::Kind::Word &&
        (EqualsNoCase(first.text, "alter") || EqualsNoCase(first.text, "transform") ||
         EqualsNoCase(first.text, "parameters") || EqualsNoCase(first.text, "procedure") ||
         EqualsNoCase(first.text, "create") || EqualsNoCase(first.text, "drop"))) {
      Unsupported("'" + first.text + "' statements of this form");
    }
    throw HostError(host::errors::kInvalidSqlStatement,
                    "Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT', or "
                    "'UPDATE'.");
  }
  // The table an action statement changes: after INTO, UPDATE or FROM.
  if (s.kind != Statement::Kind::Select) {
    // The table is the token after the first INTO (insert), after UPDATE (update) or after the
    // first FROM (delete). It is taken only when it is a name or a word; otherwise s.table stays
    // empty.
    for (std::size_t i = 0; i + 1 < t.size(); ++i) {
      if ((s.kind == Statement::Kind::Insert && IsWord(t[i], "into")) ||
          (s.kind == Statement::Kind::Update && i == 0) ||
          (s.kind == Statement::Kind::Delete && IsWord(t[i], "from"))) {
        if (t[i + 1].kind == Token::Kind::Name || t[i + 1].kind == Token::Kind::Word) {
          s.table = t[i + 1].text;
        }
        break;
      }
    }
  }
  Translator translator(t);
  // The possibly edited token list is translated as top level, so TOP is allowed here.
  s.sqlite = translator.Range(0, t.size(), true);
  return s;
}

// Translated as not top level, so TOP raises unsupported. DomainSql translates both the expression
// and the criteria this way.
std::string TranslateExpression(const std::string& jetExpression) {
  std::vector<Token> t = Tokenize(jetExpression);
  Translator translator(t);
  return translator.Range(0, t.size(), false);
}

}  // namespace standin::jet
