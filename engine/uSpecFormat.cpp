/*
 * Stores import/export specifications as SQL text files and applies such files back to the two
 * system tables. WriteSpecification reads one specification row and its column rows and builds the
 * DELETE and INSERT lines, which ExportSpecification writes atomically, retrying as UTF-8 with a
 * byte-order mark when the ANSI write fails. ReadSpecification checks every line with
 * CheckedStatements before anything runs, creates the tables when the specifications table is
 * missing, and records every specification as file text in TSpecificationsBefore. It then runs
 * each line through RunSpecStatement, and on the first failure calls Restore and reports that
 * line's number. Column rows find their specification by name through DFirst, so no SpecID from
 * the file has to survive an import.
 */
#include "engine/uSpecFormat.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "addin/host/Dao.h"
#include "engine/uFormatFiles.h"
#include "engine/uTableData.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/text/TextFile.h"
#include "platform/util/Util.h"

namespace tavro {

namespace fs = std::filesystem;
namespace dao = host::dao;

namespace {

constexpr const char* kSpecsTable = "MSysIMEXSpecs";
constexpr const char* kColumnsTable = "MSysIMEXColumns";

// Run by ReadSpecification only when the specifications table is missing; SpecID is an autonumber
// there, so imported INSERT lines never set it.
constexpr const char* kCreateSpecs =
    "CREATE TABLE [MSysIMEXSpecs] ( [DateDelim] TEXT (2), [DateFourDigitYear] BIT, "
    "[DateLeadingZeros] BIT, [DateOrder] SHORT, [DecimalPoint] TEXT (2), [FieldSeparator] TEXT "
    "(2), [FileType] SHORT, [SpecID] AUTOINCREMENT, [SpecName] TEXT (64), [SpecType] BYTE, "
    "[StartRow] LONG, [TextDelim] TEXT (2), [TimeDelim] TEXT (2));";
constexpr const char* kCreateColumns =
    "CREATE TABLE [MSysIMEXColumns] ( [Attributes] LONG, [DataType] SHORT, [FieldName] TEXT "
    "(64), [IndexType] BYTE, [SkipColumn] BIT, [SpecID] LONG, [Start] SHORT, [Width] SHORT);";

// The four statements of a specification file, in the order in which they stand.
enum class TSpecLine { DeleteColumns, DeleteSpec, InsertSpec, InsertColumns };

// Matches by exact prefix, spacing and case included, so only lines in the form WriteSpecification
// produces are recognised; a lower-case "delete * from ..." gives nothing and is refused.
std::optional<TSpecLine> SpecLineKind(std::string_view line) {
  static constexpr std::pair<std::string_view, TSpecLine> kStarts[] = {
      {"DELETE * FROM [MSysIMEXColumns] WHERE ", TSpecLine::DeleteColumns},
      {"DELETE * FROM [MSysIMEXSpecs] WHERE ", TSpecLine::DeleteSpec},
      {"INSERT INTO [MSysIMEXSpecs] (", TSpecLine::InsertSpec},
      {"INSERT INTO [MSysIMEXColumns] (", TSpecLine::InsertColumns},
  };
  for (const auto& [start, kind] : kStarts) {
    if (line.starts_with(start)) return kind;
  }
  return std::nullopt;
}

// The two DELETE kinds, which ReadSpecification skips while no specification of the file's name
// exists and which Restore never runs again.
bool IsDelete(TSpecLine kind) {
  return kind == TSpecLine::DeleteColumns || kind == TSpecLine::DeleteSpec;
}

// What is wrong with the quoting and the statement end of a line; empty when nothing is. A ";"
// outside quotes may only end the line.
std::string StatementEndFault(std::string_view line) {
  // Inside quotes every character is passed over until the same quote character comes again; in
  // VALUES('a;b'); the first ';' is quoted and ignored.
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and opens again
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';' && line.find_first_not_of(" \t", i + 1) != std::string_view::npos) {
      return "holds a second statement after ';'";
    }
  }
  return quote != 0 ? "ends inside a quoted text" : std::string();
}

// One checked line: its 1-based number in the file, kept for error reports, its kind and its full
// text.
struct TSpecStatement {
  int lineNumber = 0;
  TSpecLine kind = TSpecLine::DeleteColumns;
  std::string text;
};

// A fault of one line of a specification file.
class TSpecLineError : public std::runtime_error {
 public:
  TSpecLineError(int line, const std::string& message) : std::runtime_error(message), line_(line) {}
  int Line() const { return line_; }

 private:
  int line_;
};

// The statements of a specification file, each checked to be one of the four, in their order,
// with nothing after its ";". Throws TSpecLineError for the first line that is not.
std::vector<TSpecStatement> CheckedStatements(const fs::path& file) {
  std::vector<TSpecStatement> statements;
  const std::vector<std::string> lines = platform::ReadTextLines(file);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Blank lines are skipped but still counted, so the numbers stay those of the file's own
    // lines.
    const int number = static_cast<int>(i) + 1;
    const std::string& line = lines[i];
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    const auto kind = SpecLineKind(line);
    if (!kind) {
      throw TSpecLineError(number, DescribeFileFault(file,
                                                     "the line is not one of the four "
                                                     "statements of a specification"));
    }
    // Kinds may repeat or be missing but never go back: DeleteColumns, DeleteSpec, InsertSpec,
    // InsertColumns, InsertColumns passes, while an InsertSpec after an InsertColumns line is
    // refused.
    if (!statements.empty() && *kind < statements.back().kind) {
      throw TSpecLineError(number, DescribeFileFault(file, "the statement stands out of order"));
    }
    if (const std::string fault = StatementEndFault(line); !fault.empty()) {
      throw TSpecLineError(number, DescribeFileFault(file, "the line " + fault));
    }
    statements.push_back({number, *kind, line});
  }
  // A file of blank lines only fails here without a line number, so it takes the general error
  // path of ReadSpecification.
  if (statements.empty()) {
    throw std::runtime_error(DescribeFileFault(file, "the file holds no statement"));
  }
  return statements;
}

bool TableExists(dao::Database& db, const std::string& name) {
  const auto table = db.TableDefs()->Find(name);
  return table != nullptr;
}

// The value text of one field of a specification's row.
std::string SpecValue(dao::Field& field, bool columnsTable, const std::string& specName) {
  // A column row refers to its specification by name, since the autonumber differs after import.
  // The name is quoted twice, once for the criteria text and once for the SQL literal around it;
  // for the name x'y the lookup reads DFirst('SpecID','MSysIMEXSpecs','SpecName=''x''''y''').
  if (columnsTable && field.Name() == "SpecID") {
    return "DFirst('SpecID','MSysIMEXSpecs','SpecName=''" + QuoteSpecText(QuoteSpecText(specName)) +
           "''')";
  }
  const com::Variant value = field.Value();
  const int type = field.Type();
  // Only text and memo values are quoted; numbers, booleans and dates come unquoted from
  // ValueText, and a null gives '' for text and nothing for other types.
  if (type == dao::dbText || type == dao::dbMemo) {
    return "'" + QuoteSpecText(ValueText(value)) + "'";
  }
  return ValueText(value);
}

// "INSERT INTO [table] ([a],[b]) VALUES(x,y);" for the current record.
std::string InsertLine(dao::Recordset& records, const char* table, bool columnsTable,
                       const std::string& specName) {
  std::string columns;
  std::string values;
  const auto fields = records.Fields();
  for (int i = 0, count = fields->Count(); i < count; ++i) {
    const auto field = fields->Item(i);
    // The specifications table's own SpecID is left out so the database assigns a new autonumber
    // on import.
    if (!columnsTable && field->Name() == "SpecID") continue;
    columns += "[" + field->Name() + "],";
    values += SpecValue(*field, columnsTable, specName) + ",";
  }
  // Each entry was added with a trailing comma, so the last comma is dropped; with no written
  // field both lists stay empty.
  if (!columns.empty()) columns.pop_back();
  if (!values.empty()) values.pop_back();
  return platform::Format("INSERT INTO [%s] (%s) VALUES(%s);", std::string(table), columns, values);
}

// The columns are found through a subquery on the specification row, so this line has to run
// before DeleteSpecLine removes that row.
std::string DeleteColumnsLine(const std::string& name) {
  return platform::Format(
      "DELETE * FROM [MSysIMEXColumns] WHERE SpecID=(SELECT SpecID FROM [MSysIMEXSpecs] WHERE "
      "SpecName='%s');",
      QuoteSpecText(name));
}
std::string DeleteSpecLine(const std::string& name) {
  return platform::Format("DELETE * FROM [MSysIMEXSpecs] WHERE SpecName='%s';",
                          QuoteSpecText(name));
}

// Turns a false result into an exception carrying the host's error text, for callers that must
// stop at the first failure.
void RunOrThrow(const std::string& statement) {
  std::string error;
  if (!RunSpecStatement(statement, error)) throw std::runtime_error(error);
}

// Every specification of the database by name, as the text of its file; what a failed import
// compares with and puts back.
std::map<std::string, std::string> SpecificationTexts(dao::Database& db) {
  std::map<std::string, std::string> texts;
  if (!TableExists(db, kSpecsTable)) return texts;
  const auto records =
      db.OpenRecordset("SELECT SpecID, SpecName FROM [MSysIMEXSpecs]", dao::dbOpenSnapshot);
  std::vector<std::pair<int, std::string>> specs;
  for (; !records->Eof(); records->MoveNext()) {
    specs.emplace_back(records->Value("SpecID").toInt32(),
                       records->Value("SpecName").toStringOr(""));
  }
  // All IDs and names are read and the snapshot closed before WriteSpecification opens its own
  // record sets for each of them.
  records->Close();
  // Two specifications of the same name keep only the text of the one read last.
  for (const auto& [id, name] : specs) texts[name] = WriteSpecification(id);
  return texts;
}

// The state of the specifications before an import, and how to return to it.
class TSpecificationsBefore {
 public:
  // Has to be built after the tables are created and before any statement runs: it keeps the text
  // of every specification and the count of column rows that already have no SpecID.
  TSpecificationsBefore(dao::Database& db, bool tablesCreated)
      : db_(db),
        tablesCreated_(tablesCreated),
        texts_(SpecificationTexts(db)),
        unattachedColumns_(CountRecords(kColumnsTable, "SpecID Is Null")) {}

  // Removes what the import changed and puts back what it removed. Throws when that fails.
  void Restore() {
    // When this import created the tables, dropping both returns the database to having none;
    // nothing else is compared.
    if (tablesCreated_) {
      db_.Execute("DROP TABLE [MSysIMEXColumns];");
      db_.Execute("DROP TABLE [MSysIMEXSpecs];");
      return;
    }
    // A specification present now that was absent before, or whose text differs, is deleted whole.
    const auto now = SpecificationTexts(db_);
    for (const auto& [name, text] : now) {
      const auto old = texts_.find(name);
      if (old == texts_.end() || old->second != text) DeleteSpecification(name);
    }
    // Each earlier specification that is now missing or different is made again from the INSERT
    // lines of its saved text; its DELETE lines are skipped because the deletion above has already
    // run. The new row gets a new SpecID, which the DFirst lookups of its column lines find by
    // name.
    for (const auto& [name, text] : texts_) {
      const auto current = now.find(name);
      if (current != now.end() && current->second == text) continue;
      for (const std::string& line : platform::SplitLines(text)) {
        if (const auto kind = SpecLineKind(line); kind && !IsDelete(*kind)) RunOrThrow(line);
      }
    }
    // Column rows whose specification row was never made.
    if (unattachedColumns_ == 0 && CountRecords(kColumnsTable, "SpecID Is Null") > 0) {
      // Done only when no such rows existed before the import, so column rows that already lacked
      // a SpecID are kept.
      RunOrThrow("DELETE * FROM [MSysIMEXColumns] WHERE SpecID Is Null;");
    }
  }

 private:
  dao::Database& db_;
  bool tablesCreated_;
  std::map<std::string, std::string> texts_;
  int unattachedColumns_;
};

}  // namespace

// Reserves room for one doubled apostrophe; more just grow the string. O'Brien becomes O''Brien.
std::string QuoteSpecText(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  for (const char c : text) {
    quoted += c;
    if (c == '\'') quoted += '\'';
  }
  return quoted;
}

std::string WriteSpecification(int specId) {
  const auto db = FormatDatabase();
  const auto spec = db->OpenRecordset(
      platform::Format("SELECT * FROM MSysIMEXSpecs WHERE SpecID=%d", specId), dao::dbOpenSnapshot);
  if (spec->Eof()) return {};
  const std::string name = spec->Value("SpecName").toStringOr("");
  // The lines are joined by a lone CR with none after the last; ExportSpecification splits on CR
  // to get them back.
  std::string text = DeleteColumnsLine(name) + "\r" + DeleteSpecLine(name) + "\r" +
                     InsertLine(*spec, kSpecsTable, false, name);
  spec->Close();
  const auto columns =
      db->OpenRecordset(platform::Format("SELECT * FROM MSysIMEXColumns WHERE SpecID=%d", specId),
                        dao::dbOpenSnapshot);
  // One INSERT line per column row, in the order the snapshot returns them.
  for (; !columns->Eof(); columns->MoveNext()) {
    text += "\r" + InsertLine(*columns, kColumnsTable, true, name);
  }
  columns->Close();
  return text;
}

bool ExportSpecification(int specId, const fs::path& file) {
  try {
    const std::string text = WriteSpecification(specId);
    // An empty text means no row has this SpecID; it becomes an error so it is logged like any
    // other failure.
    if (text.empty()) throw std::runtime_error("there is no specification with this SpecID");
    std::vector<std::string> lines = platform::Split(text, "\r");
    platform::TextWriteOptions options;
    options.atomic = true;
    try {
      platform::WriteTextLines(file, lines, options);
    } catch (const platform::EncodingError&) {
      // A name or value beyond the ANSI code page: UTF-8 marked by its byte-order mark, which
      // the reader detects, rather than a lost character.
      options.encoding = platform::TextEncoding::Utf8Bom;
      platform::WriteTextLines(file, lines, options);
    }
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(695, specId, std::string(error.what())));
    return false;
  }
}

bool ReadSpecification(const fs::path& file) {
  // The specification's name comes from the file name, not from the file's lines; it decides
  // whether the DELETE lines run.
  const std::string name = ObjectNameFromFile(file.filename().string());
  try {
    // Every line is checked before the database is touched, so a malformed file changes nothing,
    // not even the system tables.
    const std::vector<TSpecStatement> statements = CheckedStatements(file);
    const auto db = FormatDatabase();
    bool created = false;
    // The tables count as created only when the specifications table was missing; the columns
    // table is then created only if it is missing too.
    if (!TableExists(*db, kSpecsTable)) {
      db->Execute(kCreateSpecs);
      if (!TableExists(*db, kColumnsTable)) db->Execute(kCreateColumns);
      created = true;
    }
    TSpecificationsBefore before(*db, created);
    // The count is taken again for each DELETE line, with the name's apostrophes doubled for the
    // WHERE clause.
    const std::string exists = platform::Format("SpecName='%s'", QuoteSpecText(name));
    for (const TSpecStatement& statement : statements) {
      // The DELETE lines matter only when the specification exists.
      if (IsDelete(statement.kind) && CountRecords(kSpecsTable, exists) == 0) continue;
      std::string error;
      if (RunSpecStatement(statement.text, error)) continue;
      std::string message = DescribeFileFault(file, error);
      try {
        // A failure while putting things back does not replace the statement's error; its text is
        // appended so both reach the log.
        before.Restore();
      } catch (const std::exception& restore) {
        message += std::string("; the specifications could not be put back: ") + restore.what();
      }
      // Thrown inside the try so that the handler below logs it with the number of the failed
      // line.
      throw TSpecLineError(statement.lineNumber, message);
    }
    LogOrTrace(GetTextFmt(665, file.string()));
    return true;
  } catch (const TSpecLineError& error) {
    LogOrTrace(GetTextFmt(675, name, error.Line(), std::string(error.what())));
    return false;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(676, name, std::string(error.what())));
    return false;
  }
}

bool RunSpecStatement(const std::string& sqlText, std::string& errorText) {
  try {
    const auto db = FormatDatabase();
    const auto queries = db->QueryDefs();
    // A query left by an earlier run is deleted first so that CreateQueryDef does not meet an
    // existing name.
    if (QueryExists(kSpecQueryName)) queries->Delete(kSpecQueryName);
    const auto query = db->CreateQueryDef(kSpecQueryName, sqlText);
    try {
      // dbFailOnError makes a statement that hits an error throw; the query is deleted on both
      // paths, so it exists only while the statement runs.
      query->Execute(dao::dbFailOnError);
    } catch (...) {
      queries->Delete(kSpecQueryName);
      throw;
    }
    queries->Delete(kSpecQueryName);
    return true;
  } catch (const std::exception& error) {
    errorText = error.what();
    return false;
  }
}

bool QueryExists(const std::string& name) {
  try {
    const auto query = FormatDatabase()->QueryDefs()->Find(name);
    // Whatever Find returns, the query's name must also equal `name` exactly to count.
    return query && query->Name() == name;
  } catch (const std::exception&) {
    return false;
  }
}

int CountRecords(const std::string& tableName, const std::string& whereClause) {
  try {
    const auto db = FormatDatabase();
    // A missing table gives 0 before any SQL runs.
    if (!TableExists(*db, tableName)) return 0;
    std::string sql = "SELECT * FROM [" + tableName + "]";
    if (!whereClause.empty()) sql += " WHERE " + whereClause;
    const auto records = db->OpenRecordset(sql, dao::dbOpenSnapshot);
    if (records->Eof()) return 0;
    // A snapshot's RecordCount covers only the records reached so far, so the set moves to its
    // last record before counting.
    records->MoveLast();
    const int count = records->RecordCount();
    records->Close();
    return count;
  } catch (const std::exception&) {
    return 0;
  }
}

void DeleteSpecification(const std::string& name) {
  // Checked first because a DELETE that matches no rows still succeeds; without this a missing
  // name would pass without an error.
  if (CountRecords(kSpecsTable, "SpecName='" + QuoteSpecText(name) + "'") == 0) {
    throw std::runtime_error("there is no import/export specification named '" + name + "'");
  }
  // The columns go first, since their DELETE finds the SpecID through the specification row.
  RunOrThrow(DeleteColumnsLine(name));
  RunOrThrow(DeleteSpecLine(name));
}

}  // namespace tavro
