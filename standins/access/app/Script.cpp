/*
 * Runs a line-oriented command script against a StandinApplication. Run reads the script stream,
 * skips blank and comment lines, strips a leading "try" and passes the rest to Execute. Execute
 * splits the line into words, picks the action by the first word and prints a short result line to
 * the output stream. A failure is reported on the error stream with the source name, line and
 * command word. It stops the script unless the line was marked "try". The "add" command can read
 * further lines from the same stream as inline text, so Execute advances Run's line counter.
 * Commands no branch knows are offered to the registered extensions in turn.
 */
#include "standins/access/app/Script.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "addin/host/HostError.h"
#include "standins/access/app/DesignText.h"
#include "standins/access/app/ScriptObjects.h"

namespace standin {
namespace {

// Maps a script word to a host object-type number. 11 has no word, so that type can only be named
// by its number.
struct KindWord {
  const char* word;
  int type;
};

// ObjectTypeOfWord also accepts each word with an "s" added. WordOfObjectType returns the first
// word listed for a number.
constexpr KindWord kKindWords[] = {
    {"table", 0},   {"query", 1},     {"form", 2},      {"report", 3},
    {"macro", 4},   {"module", 5},    {"page", 6},      {"view", 7},
    {"diagram", 8}, {"procedure", 9}, {"function", 10}, {"datamacro", 12},
};

// Folds letters through unsigned char, because passing a negative char to tolower is undefined.
std::string Lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Formats as "YYYY-MM-DD hh:mm:ss" with zero padding. The 32-byte buffer holds that form with room
// to spare, and snprintf truncates rather than overflowing.
std::string FormatDate(const com::DateTime& date) {
  const auto p = date.ToParts();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                p.minute, p.second);
  return text;
}

// The rest of the line after `count` words (blanks after them skipped).
std::string RestAfterWords(const std::string& line, int count) {
  // Skips count words the way SplitCommandLine does: blanks, then either a quoted run up to the
  // next quote or a run of non-blanks. Unlike SplitCommandLine it knows no \" escape, and an
  // unclosed quote simply takes the rest of the line. The remainder keeps its quotes and inner
  // spacing. For example, with count 2 the line create-query Q1 SELECT * FROM T gives "SELECT *
  // FROM T".
  std::size_t pos = 0;
  for (int i = 0; i < count; ++i) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos < line.size() && line[pos] == '"') {
      pos = line.find('"', pos + 1);
      pos = pos == std::string::npos ? line.size() : pos + 1;
    } else {
      while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    }
  }
  while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
  return line.substr(pos);
}

// Each entry gives a type word, its DAO type, the size used when the script gives none, and
// whether the field auto-increments. "autonumber" is a long with the auto-increment flag, and
// memo's size is 0.
constexpr FieldTypeWord kFieldTypes[] = {
    {"text", host::dao::dbText, 255, false},       {"memo", host::dao::dbMemo, 0, false},
    {"long", host::dao::dbLong, 4, false},         {"integer", host::dao::dbInteger, 2, false},
    {"byte", host::dao::dbByte, 1, false},         {"boolean", host::dao::dbBoolean, 1, false},
    {"currency", host::dao::dbCurrency, 8, false}, {"single", host::dao::dbSingle, 4, false},
    {"double", host::dao::dbDouble, 8, false},     {"date", host::dao::dbDate, 8, false},
    {"guid", host::dao::dbGUID, 16, false},        {"binary", host::dao::dbBinary, 255, false},
    {"autonumber", host::dao::dbLong, 4, true},
};

// Checks only a minimum word count, the command word included. Extra words pass. Too few throw
// invalid_argument with the usage text, which Run prints after the command word.
void Require(const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() < count) throw std::invalid_argument(std::string("usage: ") + usage);
}

}  // namespace

// Splits on whitespace. A word that starts with a double quote runs to the next unescaped quote
// and may hold blanks. Inside it, \" gives a quote and any other backslash is kept. For example,
// add form "My Form" f.txt gives add, form, My Form and f.txt, and "" gives an empty word. A quote
// in the middle of a bare word is just a character, and an unclosed quoted word throws.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> words;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && std::isspace(static_cast<unsigned char>(line[pos]))) ++pos;
    if (pos >= line.size()) break;
    std::string word;
    if (line[pos] == '"') {
      ++pos;
      while (pos < line.size() && line[pos] != '"') {
        // Only a backslash directly before a quote is dropped; the quote after it is then taken as
        // text instead of ending the word.
        if (line[pos] == '\\' && pos + 1 < line.size() && line[pos + 1] == '"') ++pos;
        word += line[pos++];
      }
      if (pos >= line.size()) throw std::invalid_argument("a quoted word is not closed");
      ++pos;
    } else {
      while (pos < line.size() && !std::isspace(static_cast<unsigned char>(line[pos]))) {
        word += line[pos++];
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Matches case-insensitively against the table; an unknown word throws invalid_argument naming it.
const FieldTypeWord& FieldTypeOfWord(const std::string& word) {
  const std::string lower = Lower(word);
  for (const auto& candidate : kFieldTypes) {
    if (lower == candidate.word) return candidate;
  }
  throw std::invalid_argument("unknown field type '" + word + "'");
}

// Accepts a kind word or its plural in any case, or a string of digits taken as the number itself;
// for example "Forms" gives 2 and "12" gives 12. A digit string too large for int makes std::stoi
// throw out_of_range, which Run reports like any other error.
int ObjectTypeOfWord(const std::string& word) {
  const std::string lower = Lower(word);
  for (const auto& kind : kKindWords) {
    if (lower == kind.word || lower == std::string(kind.word) + "s") return kind.type;
  }
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
      })) {
    return std::stoi(word);
  }
  throw std::invalid_argument("unknown object kind '" + word +
                              "' (table, query, form, report, macro, module, page, view, "
                              "diagram, procedure, function, datamacro)");
}

// The inverse of ObjectTypeOfWord for printing. A number without a word is printed in decimal.
std::string WordOfObjectType(int type) {
  for (const auto& kind : kKindWords) {
    if (kind.type == type) return kind.word;
  }
  return std::to_string(type);
}

ScriptRunner::ScriptRunner(std::shared_ptr<StandinApplication> app, std::ostream& out,
                           std::ostream& err)
    : app_(std::move(app)), out_(out), err_(err) {}

std::string ScriptRunner::Help() {
  return R"TEXT(Commands (one per line; "#" starts a comment; "try COMMAND" goes on after a failure):
  new-database FILE [FORMAT]          create a database (FORMAT 9, 10 or 12) and open it
  new-project FILE CONNECTION         create a server project and open it
  open FILE [exclusive]               open a database or project
  close                               close the current database
  create-table NAME FIELD:TYPE[:SIZE]...
                                      types: text memo long integer byte boolean currency
                                      single double date guid binary autonumber
  add-row TABLE VALUE...              append a record (values in field order)
  execute SQL                         run a statement on the current database
  create-query NAME SQL               save a query
  create-relation NAME TABLE FOREIGN-TABLE FIELD[=FOREIGN-FIELD]... [ATTRIBUTES]
                                      relate TABLE's fields to FOREIGN-TABLE's; ATTRIBUTES
                                      the relation's bits (256 cascade updates, 4096 deletes)
  create-specification NAME delimited|fixed FIELD:TYPE[:WIDTH]...
                                      save an import/export specification
  create-commandbar NAME [toolbar|menubar|popup] [top|bottom|left|right|floating]
                                      add a custom command bar to the database
  add-control BAR[/POPUP...] button|popup|edit|combo|dropdown CAPTION [ACTION [FACE-ID]]
                                      add a control to a custom bar or to a popup on it
  add KIND NAME [FILE]                add or replace a design object from its text file;
  add KIND NAME <<MARK                ... or from the lines up to MARK; without either, an
                                      empty object (kinds: query form report macro module
                                      page datamacro)
  save-as-text KIND NAME FILE         write a design object's text
  load-from-text KIND NAME FILE       read a design object's text
  rename KIND OLD NEW                 rename an object
  delete KIND NAME                    delete an object
  select KIND NAME                    select an object in the navigation pane
  select-component NAME               select a component in the VBA editor
  list [KIND]                         list objects: kind, name, created, modified; then
                                      relations, custom command bars and specifications
                                      (kind and name; KIND: relation commandbar specification)
  text KIND NAME                      print a design object's text as it is kept
  set-option NAME VALUE               set a host option      get-option NAME
  set-property NAME VALUE             set a property of the current project
  add-reference FILE                  add a VBA reference    references
  lock-project PASSWORD               lock the VBA project   unlock-project PASSWORD
  compile                             compile all modules
  make-compiled SOURCE TARGET         write the compiled file (MDE/ACCDE/ADE)
  run PROCEDURE                       run a public procedure of a standard module
  run-tests                           run the unit tests of the database
  status                              version, database, selection, compile state
  print TEXT                          print a line
  quit                                close everything and stop
)TEXT";
}

// Extensions are tried in the order they were added, and only for words no built-in command takes.
void ScriptRunner::AddExtension(Extension extension) {
  extensions_.push_back(std::move(extension));
}

// Returns 0 at the end of input or after quit, and 1 at the first failure on a line not marked
// "try". Any output already written stays.
int ScriptRunner::Run(std::istream& in, const std::string& sourceName) {
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Drops a trailing CR so scripts with CRLF line ends read the same as LF ones.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    std::string command = line.substr(first);
    bool mayFail = false;
    // Only a lowercase "try" followed by a space counts as the marker; "TRY x" or "try" alone
    // reach Execute unchanged.
    if (command.rfind("try ", 0) == 0) {
      mayFail = true;
      command = command.substr(4);
    }
    // Saved before Execute because an inline text block moves lineNumber past its own lines, while
    // an error must point at the command line.
    const int commandLine = lineNumber;
    try {
      Execute(command, in, lineNumber);
    } catch (const host::HostError& error) {
      // Host errors also print their number. The command word is the text before the first space,
      // or the whole command when there is none.
      err_ << sourceName << ":" << commandLine << ": " << command.substr(0, command.find(' '))
           << ": error " << error.Number() << ": " << error.what() << "\n";
      if (!mayFail) return 1;
    } catch (const std::exception& error) {
      err_ << sourceName << ":" << commandLine << ": " << command.substr(0, command.find(' '))
           << ": " << error.what() << "\n";
      if (!mayFail) return 1;
    }
    // Checked after every command, failed ones included, so quit stops the script at once.
    if (app_->QuitRequested()) break;
  }
  return 0;
}

// Command bars need a host with a user interface and an open file; each missing one gets its own
// message.
host::office::CommandBars& ScriptRunner::Bars() const {
  auto bars = app_->CommandBars();
  if (!bars) throw std::runtime_error("the host has no command bars (no user interface)");
  if (!app_->CurrentFile()) throw std::runtime_error("no database is open");
  return *bars;
}

// An empty only lists all three extra kinds. Otherwise a kind is listed when only starts with its
// word, so "relations" matches "relation". Relations and specifications need a DAO database, and
// command bars need bars and an open file.
void ScriptRunner::ListExtras(const std::string& only) const {
  auto want = [&](const char* kind) { return only.empty() || only.rfind(kind, 0) == 0; };
  auto print = [this](const char* kind, const std::vector<std::string>& names) {
    for (const auto& name : names) out_ << kind << "\t" << name << "\n";
  };
  auto db = app_->CurrentDb();
  if (db && want("relation")) print("relation", RelationNames(*db));
  auto bars = app_->CommandBars();
  if (bars && app_->CurrentFile() && want("commandbar")) print("commandbar", CustomBarNames(*bars));
  if (db && want("specification")) print("specification", SpecificationNames(*db));
}

// Expects the line to split into at least one word; the first word picks the branch, and the rest
// are its arguments by position.
void ScriptRunner::Execute(const std::string& line, std::istream& in, int& lineNumber) {
  const std::vector<std::string> words = SplitCommandLine(line);
  const std::string& command = words.front();
  // Turns the word at index into an object type, throwing for unknown kinds. It is only called
  // after the word count is checked.
  auto type = [&](std::size_t index) {
    return static_cast<host::AcObjectType>(ObjectTypeOfWord(words[index]));
  };
  // Commands on tables, queries and SQL need the DAO database of a file; without one they fail
  // with this message.
  auto dao = [&]() {
    auto db = app_->CurrentDb();
    if (!db) throw std::runtime_error("no file database is open");
    return db;
  };

  if (command == "new-database") {
    Require(words, 2, "new-database FILE [FORMAT]");
    // Without a FORMAT word, 0 is passed and the application chooses the format.
    const int format = words.size() > 2 ? std::stoi(words[2]) : 0;
    app_->NewCurrentDatabase(words[1], static_cast<host::AcNewDatabaseFormat>(format));
    out_ << "created database " << words[1] << "\n";
  } else if (command == "new-project") {
    Require(words, 3, "new-project FILE CONNECTION");
    app_->NewAccessProject(words[1], words[2]);
    out_ << "created project " << words[1] << "\n";
  } else if (command == "open") {
    Require(words, 2, "open FILE [exclusive]");
    // Only the exact lowercase word "exclusive" asks for exclusive mode; any other third word
    // opens shared.
    app_->OpenCurrentDatabase(words[1], words.size() > 2 && words[2] == "exclusive");
    out_ << "opened " << words[1] << "\n";
  } else if (command == "close") {
    app_->CloseCurrentDatabase();
    out_ << "closed\n";
  } else if (command == "create-table") {
    // Each field is NAME:TYPE or NAME:TYPE:SIZE. The part after the first colon is lowercased, and
    // a second colon splits off the size. For example, Name:TEXT:50 gives a text field of size 50,
    // and Price:currency gets the table's default of 8. A size of 0 also falls back to that
    // default. The table is appended only after every field is made, so a bad field leaves no
    // table behind.
    Require(words, 3, "create-table NAME FIELD:TYPE[:SIZE]...");
    auto db = dao();
    auto table = db->CreateTableDef(words[1]);
    for (std::size_t i = 2; i < words.size(); ++i) {
      const auto colon = words[i].find(':');
      if (colon == std::string::npos) {
        throw std::invalid_argument("field '" + words[i] + "' needs a type (NAME:TYPE)");
      }
      const std::string name = words[i].substr(0, colon);
      std::string typeWord = Lower(words[i].substr(colon + 1));
      int size = 0;
      if (auto sizeColon = typeWord.find(':'); sizeColon != std::string::npos) {
        size = std::stoi(typeWord.substr(sizeColon + 1));
        typeWord.resize(sizeColon);
      }
      const FieldTypeWord& fieldType = FieldTypeOfWord(typeWord);
      auto field = table->CreateField(name, fieldType.type, size ? size : fieldType.size);
      if (fieldType.autoIncrement) {
        field->SetAttributes(field->Attributes() | host::dao::dbAutoIncrField);
      }
      table->Fields()->Append(field);
    }
    db->TableDefs()->Append(table);
    out_ << "created table " << words[1] << " (" << words.size() - 2 << " fields)\n";
  } else if (command == "add-row") {
    Require(words, 3, "add-row TABLE VALUE...");
    auto db = dao();
    auto table = db->TableDefs()->Item(words[1]);
    auto fields = table->Fields();
    auto records = db->OpenRecordset(words[1]);
    records->AddNew();
    std::size_t value = 2;
    for (int i = 0; i < fields->Count() && value < words.size(); ++i) {
      auto field = fields->Item(i);
      if (field->Attributes() & host::dao::dbAutoIncrField) continue;
      records->SetValue(field->Name(), com::Variant(words[value++]));
    }
    records->Update();
    records->Close();
    out_ << "added a row to " << words[1] << "\n";
  } else if (command == "execute") {
    // The SQL is the raw rest of the line rather than the split words, so its quotes and spacing
    // stay as written.
    const std::string sql = RestAfterWords(line, 1);
    auto db = dao();
    db->Execute(sql);
    out_ << "executed (" << db->RecordsAffected() << " rows affected)\n";
  } else if (command == "create-query") {
    Require(words, 3, "create-query NAME SQL");
    dao()->CreateQueryDef(words[1], RestAfterWords(line, 2));
    out_ << "created query " << words[1] << "\n";
  } else if (command == "add") {
    // The text comes from one of three sources. A fourth word beginning "<<" reads the following
    // script lines up to an exact match of the mark. Any other fourth word names a file. With no
    // fourth word, the application's empty text for the kind is used. Kinds without a text form
    // are refused before anything is read.
    Require(words, 3, "add KIND NAME [FILE | <<MARK]");
    const auto objectType = type(1);
    const auto kind = DesignKindOf(objectType);
    if (!kind) throw std::invalid_argument("'" + words[1] + "' is not kept as text");
    std::string text;
    std::string file;
    if (words.size() > 3 && words[3].rfind("<<", 0) == 0) {
      const std::string mark = words[3].substr(2);
      std::string textLine;
      bool closed = false;
      // Each consumed line advances the script's line counter and loses a trailing CR, and lines
      // are joined with LF. An empty mark ("<<" alone) ends at the first empty line. Input that
      // ends before the mark throws.
      while (std::getline(in, textLine)) {
        ++lineNumber;
        if (!textLine.empty() && textLine.back() == '\r') textLine.pop_back();
        if (textLine == mark) {
          closed = true;
          break;
        }
        text += textLine + "\n";
      }
      if (!closed) throw std::invalid_argument("the text ends before its mark '" + mark + "'");
    } else if (words.size() > 3) {
      file = words[3];
    } else {
      text = NewDesignText(*kind, words[2]);
    }
    if (file.empty()) {
      // The text goes through a file, as the host reads design objects only from files.
      char name[] = "/tmp/access-standin-textXXXXXX";
      const int fd = ::mkstemp(name);
      if (fd < 0) throw std::runtime_error("cannot make a temporary file");
      ::close(fd);
      file = name;
      {
        std::ofstream outFile(file, std::ios::binary);
        // The text is written in binary mode, after the UTF-8 byte-order mark bytes, so its LF
        // line ends stay as they are.
        outFile << "\xEF\xBB\xBF" << text;
      }
      // The temporary file is removed whether loading succeeds or throws, and the error is then
      // passed on.
      try {
        app_->LoadFromText(objectType, words[2], file);
      } catch (...) {
        std::remove(file.c_str());
        throw;
      }
      std::remove(file.c_str());
    } else {
      app_->LoadFromText(objectType, words[2], file);
    }
    out_ << "added " << WordOfObjectType(objectType) << " " << words[2] << "\n";
  } else if (command == "create-relation") {
    // The four object commands are handled by helpers that parse the remaining words and return
    // the line to print.
    out_ << CreateRelation(*dao(), words) << "\n";
  } else if (command == "create-specification") {
    out_ << CreateSpecification(*app_, *dao(), words) << "\n";
  } else if (command == "create-commandbar") {
    out_ << CreateCommandBar(Bars(), words) << "\n";
  } else if (command == "add-control") {
    out_ << AddControl(Bars(), words) << "\n";
  } else if (command == "save-as-text") {
    Require(words, 4, "save-as-text KIND NAME FILE");
    app_->SaveAsText(type(1), words[2], words[3]);
    out_ << "saved " << words[1] << " " << words[2] << " as " << words[3] << "\n";
  } else if (command == "load-from-text") {
    Require(words, 4, "load-from-text KIND NAME FILE");
    app_->LoadFromText(type(1), words[2], words[3]);
    out_ << "loaded " << words[1] << " " << words[2] << " from " << words[3] << "\n";
  } else if (command == "rename") {
    Require(words, 4, "rename KIND OLD NEW");
    app_->Rename(words[3], type(1), words[2]);
    out_ << "renamed " << words[1] << " " << words[2] << " to " << words[3] << "\n";
  } else if (command == "delete") {
    Require(words, 3, "delete KIND NAME");
    app_->DeleteObject(type(1), words[2]);
    out_ << "deleted " << words[1] << " " << words[2] << "\n";
  } else if (command == "select") {
    Require(words, 3, "select KIND NAME");
    app_->SelectObject(type(1), words[2]);
    // Prints the name the application reports as selected, rather than the word typed.
    out_ << "selected " << words[1] << " " << app_->CurrentObjectName() << "\n";
  } else if (command == "select-component") {
    Require(words, 2, "select-component NAME");
    app_->SelectVBComponent(words[1]);
    out_ << "selected component " << words[1] << "\n";
  } else if (command == "list") {
    // A word starting with one of these extra kinds lists only extras (only becomes -2). No word
    // lists everything (-1). Any other word is an object kind. In that last case ListExtras gets
    // the kind word, which starts with no extra kind, so no extras are printed.
    const std::string extraKinds[] = {"relation", "commandbar", "specification"};
    const std::string onlyWord = words.size() > 1 ? Lower(words[1]) : "";
    const bool extraOnly =
        std::any_of(std::begin(extraKinds), std::end(extraKinds),
                    [&](const std::string& k) { return onlyWord.rfind(k, 0) == 0; });
    std::vector<std::pair<int, std::shared_ptr<host::AllObjects>>> lists;
    auto project = app_->CurrentProject();
    auto data = app_->CurrentData();
    const int only = extraOnly ? -2 : words.size() > 1 ? ObjectTypeOfWord(words[1]) : -1;
    auto want = [&](int t) { return only == -1 || only == t; };
    if (want(0)) lists.emplace_back(0, data->AllTables());
    if (want(1)) lists.emplace_back(1, data->AllQueries());
    if (want(2)) lists.emplace_back(2, project->AllForms());
    if (want(3)) lists.emplace_back(3, project->AllReports());
    if (want(4)) lists.emplace_back(4, project->AllMacros());
    if (want(5)) lists.emplace_back(5, project->AllModules());
    if (want(6)) lists.emplace_back(6, project->AllDataAccessPages());
    // Views, procedures and functions are asked for only in a server project. In a file database
    // those lists would raise or come back empty.
    if (app_->ProjectType() == host::acADP) {
      if (want(7)) lists.emplace_back(7, data->AllViews());
      if (want(9)) lists.emplace_back(9, data->AllStoredProcedures());
      if (want(10)) lists.emplace_back(10, data->AllFunctions());
    }
    for (const auto& [objectType, list] : lists) {
      for (int i = 0; i < list->Count(); ++i) {
        auto item = list->Item(i);
        const std::string name = item->Name();
        // Objects whose names begin with "msys" in any case, or with "~", are left out of the
        // listing.
        if (Lower(name).rfind("msys", 0) == 0 || name.rfind('~', 0) == 0) continue;
        out_ << WordOfObjectType(objectType) << "\t" << name << "\t"
             << FormatDate(item->DateCreated()) << "\t" << FormatDate(item->DateModified()) << "\n";
      }
    }
    ListExtras(only == -1 ? std::string() : onlyWord);
  } else if (command == "text") {
    Require(words, 3, "text KIND NAME");
    const auto kind = DesignKindOf(type(1));
    if (!kind) throw std::invalid_argument("'" + words[1] + "' is not kept as text");
    // nullopt from the application means the object has no kept text; this becomes an error rather
    // than empty output.
    auto text = app_->DesignObjectText(*kind, words[2]);
    if (!text) throw std::runtime_error("no text is kept for " + words[1] + " " + words[2]);
    out_ << *text;
  } else if (command == "set-option") {
    Require(words, 3, "set-option NAME VALUE");
    // The value is always passed as a string variant. The line printed comes back from GetOption,
    // so it shows the value as the application stored it.
    app_->SetOption(words[1], com::Variant(words[2]));
    out_ << "option " << words[1] << " = " << app_->GetOption(words[1]).toString() << "\n";
  } else if (command == "get-option") {
    Require(words, 2, "get-option NAME");
    out_ << words[1] << " = " << app_->GetOption(words[1]).toString() << "\n";
  } else if (command == "set-property") {
    Require(words, 3, "set-property NAME VALUE");
    // An existing property is updated in place; otherwise it is added. In both cases the value is
    // the string variant of the word.
    auto properties = app_->CurrentProject()->Properties();
    if (auto property = properties->Find(words[1])) {
      property->SetValue(com::Variant(words[2]));
    } else {
      properties->Add(words[1], com::Variant(words[2]));
    }
    out_ << "property " << words[1] << " = " << words[2] << "\n";
  } else if (command == "add-reference") {
    Require(words, 2, "add-reference FILE");
    auto project = app_->VBE()->ActiveVBProject();
    if (!project) throw std::runtime_error("no database is open");
    auto reference = project->References()->AddFromFile(words[1]);
    out_ << "added reference " << reference->Name() << " " << reference->GUID() << "\n";
  } else if (command == "references") {
    auto project = app_->VBE()->ActiveVBProject();
    if (!project) throw std::runtime_error("no database is open");
    auto references = project->References();
    // The references collection is 1-based here, unlike the 0-based object lists; built-in
    // references print "built-in" in place of a path.
    for (int i = 1; i <= references->Count(); ++i) {
      auto r = references->Item(i);
      out_ << i << "\t" << r->Name() << "\t" << r->GUID() << "\t" << r->Major() << "." << r->Minor()
           << "\t" << (r->BuiltIn() ? "built-in" : r->FullPath()) << "\n";
    }
  } else if (command == "lock-project") {
    Require(words, 2, "lock-project PASSWORD");
    app_->LockProject(words[1]);
    out_ << "project locked\n";
  } else if (command == "unlock-project") {
    Require(words, 2, "unlock-project PASSWORD");
    app_->UnlockProject(words[1]);
    out_ << "project unlocked\n";
  } else if (command == "compile") {
    // Compiling runs the host's compile-and-save-all-modules command; any compile error comes back
    // as an exception.
    app_->RunCommand(host::acCmdCompileAndSaveAllModules);
    out_ << "compiled\n";
  } else if (command == "make-compiled") {
    Require(words, 3, "make-compiled SOURCE TARGET");
    app_->SysCmd(host::acSysCmdMakeCompiledFile, com::Variant(words[1]), com::Variant(words[2]));
    out_ << "made " << words[2] << "\n";
  } else if (command == "run") {
    Require(words, 2, "run PROCEDURE");
    app_->Run(words[1]);
    out_ << "ran " << words[1] << "\n";
  } else if (command == "run-tests") {
    // Each result adds one to the counter the nested conditional picks, so the total printed at
    // the end equals the number of results.
    int passed = 0, failed = 0, ignored = 0;
    for (const auto& result : app_->RunUnitTests()) {
      const char* outcome = result.outcome == UnitTestResult::Outcome::Passed   ? "passed"
                            : result.outcome == UnitTestResult::Outcome::Failed ? "failed"
                                                                                : "ignored";
      (result.outcome == UnitTestResult::Outcome::Passed   ? passed
       : result.outcome == UnitTestResult::Outcome::Failed ? failed
                                                           : ignored)++;
      out_ << result.testClass << "." << result.test << "\t" << outcome << "\n";
    }
    out_ << "tests: " << passed + failed + ignored << " total, " << passed << " passed, " << failed
         << " failed, " << ignored << " ignored\n";
  } else if (command == "status") {
    out_ << "version " << app_->VersionText() << " (build " << app_->Build() << ")\n";
    auto file = app_->CurrentFile();
    out_ << "database " << (file ? file->path().string() : std::string("(none)")) << "\n";
    // A negative object type means nothing is selected.
    const int selected = app_->CurrentObjectType();
    out_ << "selected "
         << (selected < 0 ? std::string("(none)")
                          : WordOfObjectType(selected) + " " + app_->CurrentObjectName())
         << "\n";
    out_ << "compiled " << (app_->IsCompiled() ? "yes" : "no") << "\n";
  } else if (command == "print") {
    out_ << RestAfterWords(line, 1) << "\n";
  } else if (command == "quit") {
    // Only records the request; Run sees QuitRequested after this command and stops reading.
    app_->Quit();
  } else {
    // any_of stops at the first extension that returns true, so later extensions never see a
    // command an earlier one took.
    const bool ran =
        std::any_of(extensions_.begin(), extensions_.end(),
                    [&](const Extension& extension) { return extension(words, out_); });
    if (!ran) throw std::invalid_argument("unknown command '" + command + "' (see --help)");
  }
  // Output is flushed after each command that succeeds; a command that throws skips this flush.
  out_.flush();
}

}  // namespace standin
