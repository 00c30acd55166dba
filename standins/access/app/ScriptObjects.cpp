/*
 * Implements the script commands that build relations, custom command bars and their controls, and
 * import/export specifications, plus the name lists that `list` shows. Each command gets the split
 * words of its line, with words[0] as the command word, and checks their count with Require. Kind
 * and place words are looked up in small tables, and bad input raises std::invalid_argument with a
 * usage or reason text; success returns a one-line report. Specifications become rows in two host
 * tables that are created on first use and joined by the SpecID read back after the specification
 * row is stored. Control commands find their target by walking a slash-separated path from a bar
 * through popup captions.
 */
#include "standins/access/app/ScriptObjects.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <stdexcept>

#include "standins/access/app/Script.h"

namespace standin {

namespace office = host::office;
namespace dao = host::dao;

namespace {

// True only for a non-empty run of ASCII digits, so "-1" and "" are not numbers. The cast to
// unsigned char keeps isdigit defined for negative char values.
bool IsNumber(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c));
  });
}

// Conversion runs only after IsNumber passes, but a digit string too long for int still makes
// std::stoi throw std::out_of_range rather than std::invalid_argument.
int NumberOf(const std::string& word, const std::string& what) {
  if (!IsNumber(word)) throw std::invalid_argument(what + " '" + word + "' is not a number");
  return std::stoi(word);
}

// Checks only a minimum count, with the command word included; extra words are left for the caller
// to judge or ignore.
void Require(const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() < count) throw std::invalid_argument(std::string("usage: ") + usage);
}

// The text of a value inside a Jet SQL string literal.
std::string Quoted(const std::string& text) {
  // Doubles each single quote, so O'Neil becomes 'O''Neil' and stays one literal inside the
  // criteria text built from it.
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

struct BarKind {
  const char* word;
  office::MsoBarPosition position;
  bool menuBar;
};

// The first entry is the default when no kind word is given. Only popup carries msoBarPopup, which
// CreateCommandBar uses to refuse a place word.
constexpr BarKind kBarKinds[] = {
    {"toolbar", office::msoBarTop, false},
    {"menubar", office::msoBarTop, true},
    {"popup", office::msoBarPopup, false},
};

struct BarPlace {
  const char* word;
  office::MsoBarPosition position;
};

constexpr BarPlace kBarPlaces[] = {
    {"top", office::msoBarTop},           {"bottom", office::msoBarBottom},
    {"left", office::msoBarLeft},         {"right", office::msoBarRight},
    {"floating", office::msoBarFloating},
};

struct ControlKind {
  const char* word;
  office::MsoControlType type;
};

constexpr ControlKind kControlKinds[] = {
    {"button", office::msoControlButton},     {"popup", office::msoControlPopup},
    {"edit", office::msoControlEdit},         {"combo", office::msoControlComboBox},
    {"dropdown", office::msoControlDropdown},
};

// Searches by exact, case-sensitive word. On a miss the message lists every known word in table
// order, e.g. "unknown bar kind 'tool' (toolbar, menubar, popup)".
template <typename Entry, std::size_t N>
const Entry& Lookup(const Entry (&table)[N], const std::string& word, const std::string& what) {
  for (const Entry& entry : table) {
    if (word == entry.word) return entry;
  }
  std::string known;
  for (const Entry& entry : table) known += (known.empty() ? "" : ", ") + std::string(entry.word);
  throw std::invalid_argument("unknown " + what + " '" + word + "' (" + known + ")");
}

// The parts of a text between the separators.
std::vector<std::string> Split(const std::string& text, char separator) {
  // Empty parts are kept: "a//b" gives a, "", b, and "" gives one empty part, so the result is
  // never empty and front() is valid. When the separator is missing, at is npos and substr takes
  // the rest of the text.
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The controls of the bar or popup at a path of a bar's name and popup captions.
std::shared_ptr<office::CommandBarControls> ControlsAt(office::CommandBars& bars,
                                                       const std::string& path) {
  // For example, "Main/File/Export" finds bar Main, then popup File among its controls, then popup
  // Export inside File, and returns Export's controls. A caption naming a control that is not a
  // popup fails the cast and raises like a missing one.
  const auto parts = Split(path, '/');
  auto bar = bars.Find(parts.front());
  if (!bar) throw std::invalid_argument("no command bar '" + parts.front() + "'");
  auto controls = bar->Controls();
  for (std::size_t i = 1; i < parts.size(); ++i) {
    auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(controls->Find(parts[i]));
    if (!popup) {
      throw std::invalid_argument("no popup '" + parts[i] + "' in '" + path + "'");
    }
    controls = popup->Controls();
  }
  return controls;
}

constexpr const char* kSpecsTable = "MSysIMEXSpecs";
constexpr const char* kColumnsTable = "MSysIMEXColumns";

// The host's own tables of import/export specifications, made as the host makes them when
// the first specification is saved.
void EnsureSpecificationTables(dao::Database& db) {
  // Each table is made only when it is absent, so a database with one table but not the other gets
  // just the missing one, and repeated calls change nothing.
  if (!db.TableDefs()->Find(kSpecsTable)) {
    db.Execute(
        "CREATE TABLE [MSysIMEXSpecs] ([DateDelim] TEXT (2), [DateFourDigitYear] BIT, "
        "[DateLeadingZeros] BIT, [DateOrder] SHORT, [DecimalPoint] TEXT (2), [FieldSeparator] "
        "TEXT (2), [FileType] SHORT, [SpecID] AUTOINCREMENT, [SpecName] TEXT (64), [SpecType] "
        "BYTE, [StartRow] LONG, [TextDelim] TEXT (2), [TimeDelim] TEXT (2))");
  }
  if (!db.TableDefs()->Find(kColumnsTable)) {
    db.Execute(
        "CREATE TABLE [MSysIMEXColumns] ([Attributes] LONG, [DataType] SHORT, [FieldName] TEXT "
        "(64), [IndexType] BYTE, [SkipColumn] BIT, [SpecID] LONG, [Start] SHORT, [Width] "
        "SHORT)");
  }
}

struct SpecColumn {
  std::string name;
  int type = 0;
  int width = 0;
};

// For example, "Code:text:5" gives width 5, and in a delimited specification "Code:text" takes the
// text type's standard size. A fixed specification has no default, so it needs the third part.
SpecColumn ParseColumn(const std::string& word, bool fixed) {
  const auto parts = Split(word, ':');
  if (parts.size() < 2 || parts.size() > 3 || parts[0].empty()) {
    throw std::invalid_argument("column '" + word + "' is not NAME:TYPE[:WIDTH]");
  }
  SpecColumn column;
  column.name = parts[0];
  const FieldTypeWord& type = FieldTypeOfWord(parts[1]);
  column.type = type.type;
  if (parts.size() == 3) {
    column.width = NumberOf(parts[2], "the width of column '" + parts[0] + "'");
  } else if (fixed) {
    throw std::invalid_argument("the fixed-width column '" + parts[0] +
                                "' needs a width (NAME:TYPE:WIDTH)");
  } else {
    column.width = type.size;
  }
  // This also rejects a type word whose standard size is 0, so such a delimited column needs an
  // explicit width.
  if (column.width <= 0) {
    throw std::invalid_argument("the width of column '" + parts[0] + "' must be above 0");
  }
  return column;
}

}  // namespace

std::string CreateRelation(dao::Database& db, const std::vector<std::string>& words) {
  Require(words, 5,
          "create-relation NAME TABLE FOREIGN-TABLE FIELD[=FOREIGN-FIELD]... [ATTRIBUTES]");
  std::size_t end = words.size();
  int attributes = 0;
  // A trailing all-digit word counts as attributes only when at least one field pair comes before
  // it (end > 5), so with five words the last word is always a field. With more words, a last
  // field named only by digits is read as attributes.
  if (end > 5 && IsNumber(words.back())) {
    attributes = std::stoi(words.back());
    --end;
  }
  // The relation is completed before it is appended at the end, so a malformed pair raises before
  // anything is added to the database.
  auto relation = db.CreateRelation(words[1], words[2], words[3], attributes);
  for (std::size_t i = 4; i < end; ++i) {
    const std::string& pair = words[i];
    const std::size_t equals = pair.find('=');
    const std::string field = pair.substr(0, equals);
    const std::string foreign = equals == std::string::npos ? field : pair.substr(equals + 1);
    if (field.empty() || foreign.empty()) {
      throw std::invalid_argument("field pair '" + pair + "' is not FIELD=FOREIGN-FIELD");
    }
    auto column = relation->CreateField(field);
    column->SetForeignName(foreign);
    relation->Fields()->Append(column);
  }
  db.Relations()->Append(relation);
  // end - 4 is the number of pairs. For example, "create-relation R A B ID 3" gives attributes 3,
  // end 5 and "1 fields".
  return "created relation " + words[1] + " (" + std::to_string(end - 4) + " fields)";
}

std::string CreateCommandBar(office::CommandBars& bars, const std::vector<std::string>& words) {
  Require(words, 2,
          "create-commandbar NAME [toolbar|menubar|popup] [top|bottom|left|right|floating]");
  const BarKind& kind = Lookup(kBarKinds, words.size() > 2 ? words[2] : "toolbar", "bar kind");
  office::BarOptions options;
  options.name = words[1];
  options.position = kind.position;
  options.menuBar = kind.menuBar;
  if (words.size() > 3) {
    // The place word is checked against the kind's position, so only popup bars refuse it;
    // toolbars and menu bars move from the default top to the named place.
    if (kind.position == office::msoBarPopup) {
      throw std::invalid_argument("a popup bar has no place ('" + words[3] + "')");
    }
    options.position = Lookup(kBarPlaces, words[3], "bar place").position;
  }
  // The duplicate check comes after both lookups, so a bad kind or place word is reported even
  // when the name is taken.
  if (bars.Find(words[1])) {
    throw std::invalid_argument("a command bar named '" + words[1] + "' exists already");
  }
  auto bar = bars.Add(options);
  return "created command bar " + bar->Name() + " (type " + std::to_string(bar->Type()) + ")";
}

std::string AddControl(office::CommandBars& bars, const std::vector<std::string>& words) {
  Require(words, 4,
          "add-control BAR[/POPUP...] button|popup|edit|combo|dropdown CAPTION [ACTION [FACE-ID]]");
  const ControlKind& kind = Lookup(kControlKinds, words[2], "control kind");
  // The action and face id are validated before ControlsAt and Add, so a usage error leaves the
  // bars unchanged.
  if (words.size() > 4 && kind.type != office::msoControlButton) {
    throw std::invalid_argument("only a button takes an action ('" + words[4] + "')");
  }
  std::optional<int> face;
  if (words.size() > 5) face = NumberOf(words[5], "the face id");
  auto controls = ControlsAt(bars, words[1]);
  office::ControlOptions options;
  options.type = kind.type;
  auto control = controls->Add(options);
  control->SetCaption(words[3]);
  // Add returns a general control, and only a button gets the action and face id; the check above
  // already limits those words to the button kind.
  if (auto button = std::dynamic_pointer_cast<office::CommandBarButton>(control)) {
    if (words.size() > 4) button->SetOnAction(words[4]);
    if (face) button->SetFaceId(*face);
  }
  return "added " + words[2] + " " + words[3] + " to " + words[1];
}

std::string CreateSpecification(host::Application& app, dao::Database& db,
                                const std::vector<std::string>& words) {
  Require(words, 4, "create-specification NAME delimited|fixed FIELD:TYPE[:WIDTH]...");
  const std::string& name = words[1];
  if (words[2] != "delimited" && words[2] != "fixed") {
    throw std::invalid_argument("unknown specification kind '" + words[2] + "' (delimited, fixed)");
  }
  const bool fixed = words[2] == "fixed";
  std::vector<SpecColumn> columns;
  for (std::size_t i = 3; i < words.size(); ++i) columns.push_back(ParseColumn(words[i], fixed));

  // All column words are parsed before this, so a bad column raises before any table or row is
  // written.
  EnsureSpecificationTables(db);
  const std::string which = "SpecName=" + Quoted(name);
  // DCount with the quoted name refuses a duplicate, and that uniqueness is what makes the DFirst
  // lookup below return this specification.
  if (app.DCount("*", kSpecsTable, which) > 0) {
    throw std::invalid_argument("a specification named '" + name + "' exists already");
  }
  auto specs = db.OpenRecordset(kSpecsTable);
  specs->AddNew();
  specs->SetValue("SpecName", com::Variant(name));
  // Only SpecType, FieldSeparator, TextDelim and StartRow depend on the kind; the date, decimal
  // and time settings are the same for both kinds.
  specs->SetValue("SpecType", com::Variant(fixed ? 2 : 1));
  specs->SetValue("FileType", com::Variant(1252));
  specs->SetValue("FieldSeparator", com::Variant(fixed ? "" : ","));
  specs->SetValue("TextDelim", com::Variant(fixed ? "" : "\""));
  specs->SetValue("DateDelim", com::Variant("-"));
  specs->SetValue("DateOrder", com::Variant(2));  // year, month, day
  specs->SetValue("DateFourDigitYear", com::Variant(true));
  specs->SetValue("DateLeadingZeros", com::Variant(true));
  specs->SetValue("DecimalPoint", com::Variant("."));
  specs->SetValue("TimeDelim", com::Variant(":"));
  specs->SetValue("StartRow", com::Variant(fixed ? 0 : 1));
  specs->Update();
  specs->Close();
  // SpecID is an AUTOINCREMENT value that exists only after Update, so it is read back by name and
  // then copied into every column row.
  const com::Variant id = app.DFirst("SpecID", kSpecsTable, which);

  auto rows = db.OpenRecordset(kColumnsTable);
  int start = 1;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const SpecColumn& column = columns[i];
    rows->AddNew();
    rows->SetValue("SpecID", id);
    rows->SetValue("FieldName", com::Variant(column.name));
    rows->SetValue("DataType", com::Variant(column.type));
    // Fixed specifications store the running offset from 1: widths 5, 10 and 3 give starts 1, 6
    // and 16. Delimited specifications number their columns 1, 2, 3 in order instead.
    rows->SetValue("Start", com::Variant(fixed ? start : static_cast<int>(i) + 1));
    rows->SetValue("Width", com::Variant(column.width));
    rows->SetValue("Attributes", com::Variant(0));
    rows->SetValue("IndexType", com::Variant(0));
    rows->SetValue("SkipColumn", com::Variant(false));
    rows->Update();
    start += column.width;
  }
  rows->Close();
  return "created specification " + name + " (" + std::to_string(columns.size()) + " columns)";
}

std::vector<std::string> RelationNames(dao::Database& db) {
  std::vector<std::string> names;
  auto relations = db.Relations();
  // Relations are read by 0-based index here, while the command bars below run from 1 to Count.
  for (int i = 0; i < relations->Count(); ++i) {
    const std::string name = relations->Item(i)->Name();
    // The host names the relations it makes itself by an identifier "{...}".
    if (name.size() == 38 && name.front() == '{' && name.back() == '}') continue;
    names.push_back(name);
  }
  return names;
}

std::vector<std::string> CustomBarNames(office::CommandBars& bars) {
  std::vector<std::string> names;
  // Bars are indexed from 1 through Count inclusive, and only bars whose BuiltIn is false are
  // listed.
  for (int i = 1; i <= bars.Count(); ++i) {
    auto bar = bars.Item(i);
    if (!bar->BuiltIn()) names.push_back(bar->Name());
  }
  return names;
}

std::vector<std::string> SpecificationNames(dao::Database& db) {
  std::vector<std::string> names;
  // The list is empty until the specification table has been made, and the query below needs that
  // table.
  if (!db.TableDefs()->Find(kSpecsTable)) return names;
  auto specs = db.OpenRecordset("SELECT SpecName FROM MSysIMEXSpecs ORDER BY SpecName");
  for (; !specs->Eof(); specs->MoveNext()) names.push_back(specs->Value("SpecName").toString());
  specs->Close();
  return names;
}

}  // namespace standin
