// Design objects as text and the object commands: SaveAsText, LoadFromText, DeleteObject,
// Rename, SelectObject, and the Modules lookup.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/text/TextFile.h"
#include "standins/access/app/AppInternal.h"
#include "standins/access/app/Store.h"
#include "standins/access/app/VbaCode.h"

namespace fs = std::filesystem;

namespace standin {
namespace {

// Forms, reports and modules are the kinds a locked VBA project guards: SaveAsText and
// LoadFromText refuse them while a password is set, but queries, macros, data macros and pages
// still pass.
bool IsCodeKind(DesignKind kind) {
  return kind == DesignKind::Form || kind == DesignKind::Report || kind == DesignKind::Module;
}

// The project counts as locked when the stored VBA password setting is present and not empty; a
// missing setting reads as unlocked, and UnlockProject stores an empty string rather than removing
// the setting.
bool ProjectLocked(DatabaseFile& db) {
  return !store::GetSetting(db, setting::kVbaPassword).value_or("").empty();
}

// Only the exact setting value "1" marks the file as compiled; a missing setting or any other text
// leaves it editable.
bool IsCompiledFile(DatabaseFile& db) {
  return store::GetSetting(db, setting::kCompiledFile).value_or("") == "1";
}

// A compiled file (MDE/ACCDE/ADE) keeps its forms, reports, pages and modules as they are.
void RefuseInCompiledFile(DatabaseFile& db, DesignKind kind, const std::string& name) {
  // Queries, macros and data macros stay changeable even in a compiled file; every other kind
  // raises once the file is compiled.
  if (kind != DesignKind::Query && kind != DesignKind::Macro && kind != DesignKind::DataMacro &&
      IsCompiledFile(db)) {
    Raise(apperr::kCompiledFileRefuses,
          "You can't import, create, modify or rename forms, reports, pages or modules in a "
          "compiled database ('" +
              name + "' in '" + db.path().string() + "').");
  }
}

// A name is refused when it is empty, longer than 64 bytes, starts with a space, contains any of .
// ! ` [ ], or holds a control byte below 32. For example, "Sales.Q1" fails on the dot, while
// "Sales Q1" passes. The cast to unsigned char keeps bytes of 0x80 and above from being read as
// negative and counted as control bytes.
void CheckName(const std::string& name) {
  const bool bad = name.empty() || name.size() > 64 || name.front() == ' ' ||
                   name.find_first_of(".!`[]") != std::string::npos ||
                   std::any_of(name.begin(), name.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 32; });
  if (bad) {
    Raise(apperr::kNotValidName,
          "'" + name +
              "' isn't a valid name. Make sure that it doesn't include "
              "invalid characters or punctuation and that it isn't too long.");
  }
}

// Marked [[noreturn]], so callers can use it to end a path, as in RequireChangeableDesign before
// it returns.
[[noreturn]] void NotFound(const std::string& name) {
  Raise(apperr::kObjectNotFound, "The host cannot find the object '" + name + "'.");
}

[[noreturn]] void InvalidObjectType(host::AcObjectType type, const std::string& action) {
  Raise(apperr::kInvalidObjectType, "The Object Type argument for the action or method '" + action +
                                        "' is blank or invalid (" +
                                        std::to_string(static_cast<int>(type)) + ").");
}

// Types with no design kind, and data macros below version 14, raise the invalid-type error, so
// the dereference on return only happens with a value.
DesignKind RequireKind(host::AcObjectType type, int version, const std::string& action) {
  auto kind = DesignKindOf(type);
  if (!kind || (*kind == DesignKind::DataMacro && version < 14)) InvalidObjectType(type, action);
  return *kind;
}

// A form, report, macro, module or page that exists and may be changed in this file.
struct ChangeableDesign {
  DesignKind kind;
  // The system-table type number that MsysTypeOf gives for the host type, used for FindObject,
  // RenameObject and DeleteObject on the file.
  int msysType;
};

// Called only from the form, report, macro, module and page cases of DeleteObject and Rename, and
// the dereference of DesignKindOf relies on those types. The compiled-file check comes before the
// existence check, so a compiled file refuses even a name that does not exist.
ChangeableDesign RequireChangeableDesign(DatabaseFile& db, host::AcObjectType type,
                                         const std::string& name) {
  const DesignKind kind = *DesignKindOf(type);
  RefuseInCompiledFile(db, kind, name);
  const int msysType = MsysTypeOf(type);
  if (!db.FindObject(msysType, name)) NotFound(name);
  return {kind, msysType};
}

// A view, stored procedure or function of the server: its statement word and sys.objects types.
struct ServerKind {
  const char* word;
  // A ready-made list for the IN clause of ServerObjectText, quotes included; functions cover the
  // inline, scalar and table-valued object types.
  const char* types;
};

// Any type other than a view or a stored procedure is taken as a function; callers pass only the
// three server types.
ServerKind ServerKindOf(host::AcObjectType type) {
  if (type == host::acServerView) return {"VIEW", "'V'"};
  if (type == host::acStoredProcedure) return {"PROCEDURE", "'P'"};
  return {"FUNCTION", "'IF','FN','TF'"};
}

// A name in brackets as the server reads it: a "]" inside is doubled.
std::string BracketName(const std::string& name) {
  // For example, a]b becomes [a]]b].
  std::string quoted = "[";
  for (const char c : name) {
    quoted += c;
    if (c == ']') quoted += ']';
  }
  return quoted + "]";
}

// For example, the name My]View with the word VIEW gives DROP VIEW [My]]View].
std::string DropStatement(const char* word, const std::string& name) {
  return std::string("DROP ") + word + " " + BracketName(name);
}

// The server connection a command needs; raises when the project has none.
host::ado::Connection& RequireServer(const std::shared_ptr<host::ado::Connection>& server,
                                     const std::string& command) {
  // A project with no connected server raises command-not-available instead of running the
  // statement.
  if (!server) {
    Raise(apperr::kCommandNotAvailable,
          "The command or action '" + command + "' isn't available: no server is connected.");
  }
  return *server;
}

// Doubles each single quote, so that O'Brien becomes 'O''Brien' and can sit inside the WHERE
// clause built by ServerObjectText.
std::string SqlLiteral(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

bool IsNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Bytes that may appear in an unbracketed server name: letters, digits, _, @, # and $, plus
  // every byte of 0x80 or above, so non-ASCII text is not cut apart.
  return std::isalnum(u) || u >= 0x80 || c == '_' || c == '@' || c == '#' || c == '$';
}

// The stored text of a server object, or nothing when the server has no such object of
// that kind.
std::optional<std::string> ServerObjectText(host::ado::Connection& server, ServerKind kind,
                                            const std::string& name) {
  // Both queries share this filter on name and type list, so a view and a procedure with the same
  // name are told apart.
  const std::string where =
      " WHERE o.name = " + SqlLiteral(name) + " AND o.type IN (" + kind.types + ")";
  // Existence is checked in sys.objects first, so an object that has no rows in syscomments gives
  // an empty string instead of nullopt.
  auto found = server.OpenRecordset("SELECT o.name FROM sys.objects o" + where);
  const bool exists = !found->Eof();
  found->Close();
  if (!exists) return std::nullopt;
  auto rows = server.OpenRecordset(
      "SELECT c.text FROM syscomments c JOIN sys.objects o ON c.id = o.object_id" + where +
      " ORDER BY c.colid");
  std::string text;
  for (; !rows->Eof(); rows->MoveNext()) text += rows->Value("text").toString();
  rows->Close();
  return text;
}

// The statement that creates a server object under a new name: its stored CREATE (or ALTER)
// statement with the head "CREATE <kind> [<new name>]"; a schema before the name and the
// body stay as they are.
std::string RenamedServerText(const std::string& text, const std::string& oldName,
                              const std::string& newName) {
  const auto malformed = [&]() {
    Raise(host::errors::kServerError, "The text of the server object '" + oldName +
                                          "' does not start with CREATE or ALTER and its name; it "
                                          "cannot be renamed.");
  };
  std::size_t i = 0;
  // Skips whitespace, then takes a run of name bytes starting at i and moves i past it; it returns
  // an empty string when the next byte is not a name byte.
  const auto word = [&]() {
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && IsNameByte(text[i])) ++i;
    return text.substr(start, i - start);
  };
  // The head must start with CREATE or ALTER, in any case. The kind word is kept as written, so
  // ALTER PROCEDURE p AS ... becomes CREATE PROCEDURE [new] AS ....
  const std::string verb = word();
  if (!EqualsNoCase(verb, "CREATE") && !EqualsNoCase(verb, "ALTER")) malformed();
  const std::string kind = word();
  if (kind.empty()) malformed();
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const std::size_t nameStart = i;
  std::size_t lastPart = i;
  // Walks the dotted parts of the name. For CREATE VIEW dbo.[Old View] AS SELECT 1, the loop
  // passes dbo and its dot, sets lastPart at the bracket, jumps past ] and stops at the space; the
  // result is CREATE VIEW dbo.[New] AS SELECT 1.
  while (i < text.size()) {
    lastPart = i;
    if (text[i] == '[') {
      // A bracketed part runs to the next ]; a bracket that is never closed makes the text
      // malformed.
      const auto end = text.find(']', i);
      if (end == std::string::npos) malformed();
      i = end + 1;
    } else {
      while (i < text.size() && IsNameByte(text[i])) ++i;
    }
    if (i < text.size() && text[i] == '.') {
      ++i;
      continue;
    }
    break;
  }
  // An empty last part leaves i at lastPart and is refused. This happens with a trailing dot, or
  // with a name that starts with a byte that is neither a bracket nor a name byte.
  if (i == lastPart) malformed();
  // Everything after the old name, including parameters and body, is copied unchanged from
  // text.substr(i).
  return "CREATE " + kind + " " + text.substr(nameStart, lastPart - nameStart) +
         BracketName(newName) + text.substr(i);
}

// Renames a view, procedure or function of the server: the object is created under the new
// name first and the old one dropped after, so a failure on the way keeps the old object.
// Only a change of case goes the other way round (the server's names ignore case), with the
// old object restored when the new one cannot be made.
void RenameServerObject(host::ado::Connection& server, host::AcObjectType type,
                        const std::string& oldName, const std::string& newName) {
  const ServerKind kind = ServerKindOf(type);
  const auto text = ServerObjectText(server, kind, oldName);
  if (!text) NotFound(oldName);
  // An identical name does nothing, but only after the lookup, so a missing object still raises
  // not-found.
  if (oldName == newName) return;
  const std::string created = RenamedServerText(*text, oldName, newName);
  const std::string drop = DropStatement(kind.word, oldName);
  // When the names differ by more than case, the new object is created and the old one dropped. If
  // that drop fails, the new copy is dropped again so only the old object remains, and the
  // original error is rethrown.
  if (!EqualsNoCase(oldName, newName)) {
    server.Execute(created);
    try {
      server.Execute(drop);
    } catch (...) {
      server.Execute(DropStatement(kind.word, newName));
      throw;
    }
    return;
  }
  // Built from the same stored text before anything is dropped, so the old object can be recreated
  // under its old name if the create under the new spelling fails.
  const std::string restore = RenamedServerText(*text, oldName, oldName);
  server.Execute(drop);
  try {
    server.Execute(created);
  } catch (...) {
    server.Execute(restore);
    throw;
  }
}

std::string ReadBytes(const std::string& file) {
  // Binary mode keeps byte-order marks and CR LF pairs intact for DecodeDesignFile; a file that
  // cannot be opened raises file-not-found.
  std::ifstream in(file, std::ios::binary);
  if (!in) Raise(apperr::kFileNotFound, "File not found: '" + file + "'.");
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Save-as-text files carry a byte-order mark when they are Unicode; without one they are in
// the ANSI code page, as the host reads them.
std::string DecodeDesignFile(const std::string& bytes) {
  // A file shorter than a mark simply fails that test; an empty file falls through to ANSI.
  auto starts = [&](std::string_view bom) { return bytes.compare(0, bom.size(), bom) == 0; };
  if (starts("\xFF\xFE")) return platform::DecodeText(bytes, platform::TextEncoding::Utf16Le);
  if (starts("\xFE\xFF")) return platform::DecodeText(bytes, platform::TextEncoding::Utf16Be);
  if (starts("\xEF\xBB\xBF")) return platform::DecodeText(bytes, platform::TextEncoding::Utf8Bom);
  return platform::DecodeText(bytes, platform::TextEncoding::Ansi);
}

// The table (local or linked) of that name, or nullptr.
std::optional<ObjectRecord> FindTable(DatabaseFile& db, const std::string& name) {
  // Local, linked and ODBC-linked tables are tried in that order, and the first kind that holds
  // the name wins.
  for (int type : {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable}) {
    if (auto record = db.FindObject(type, name)) return record;
  }
  return std::nullopt;
}

// True when the data macro text defines at least one macro.
bool DefinesDataMacros(const std::string& text) {
  // A plain substring test for the opening tag, with or without attributes.
  return text.find("<DataMacro ") != std::string::npos ||
         text.find("<DataMacro>") != std::string::npos;
}

}  // namespace

void StandinApplication::SaveAsText(host::AcObjectType type, const std::string& name,
                                    const std::string& fileName) {
  // Needs an open file. The version decides whether data macros are allowed, and which encoding
  // and text form are written.
  DatabaseFile& db = state_->RequireFile("SaveAsText");
  const int version = state_->options.version;
  const DesignKind kind = RequireKind(type, version, "SaveAsText");
  // Kinds that carry code are refused while the project is locked, before any lookup, so a locked
  // project raises even for a name that does not exist.
  if (IsCodeKind(kind) && ProjectLocked(db)) {
    Raise(apperr::kProjectProtected, "Can't perform operation since the project is protected: '" +
                                         name + "' cannot be saved as text.");
  }
  std::string text;
  if (kind == DesignKind::Query) {
    auto query = state_->RequireDao("SaveAsText")->QueryDefs()->Find(name);
    if (!query) NotFound(name);
    // The SQL comes from the DAO query definition and is merged into the stored design text, or
    // into fresh design text when none was stored. The stored text is looked up under the query's
    // own spelling of the name.
    text = WithQuerySql(
        store::LoadText(db, kind, query->Name()).value_or(NewDesignText(kind, name)), query->SQL());
  } else if (kind == DesignKind::DataMacro) {
    // A data macro needs its table to exist and stored text for it; a table that has none raises
    // its own message.
    if (!FindTable(db, name)) NotFound(name);
    auto stored = store::LoadText(db, kind, name);
    if (!stored) Raise(apperr::kObjectNotFound, "The table '" + name + "' has no data macros.");
    text = *stored;
  } else {
    auto stored = store::LoadText(db, kind, name);
    // Forms, reports, macros, modules and pages need both stored text and an object record of the
    // matching system type.
    if (!stored || !db.FindObject(MsysTypeOf(type), name)) NotFound(name);
    text = *stored;
  }
  platform::TextWriteOptions options;
  // The file gets CR LF line ends and is written atomically, in the encoding SaveAsTextEncoding
  // picks for the kind and version; text that encoding cannot hold makes the write throw.
  options.encoding = SaveAsTextEncoding(kind, version);
  options.lineEnds = platform::LineEnds::CrLf;
  options.atomic = true;
  options.unmappable = platform::Unmappable::Throw;
  // Any write error, unmappable text included, is raised again as the host's cannot-save error
  // with the cause appended.
  try {
    platform::WriteTextFile(fileName, DesignTextForVersion(kind, text, version), options);
  } catch (const std::exception& error) {
    Raise(apperr::kCannotSaveOutput, "The output data of '" + name +
                                         "' cannot be saved to the file '" + fileName +
                                         "': " + error.what());
  }
}

void StandinApplication::LoadFromText(host::AcObjectType type, const std::string& name,
                                      const std::string& fileName) {
  DatabaseFile& db = state_->RequireFile("LoadFromText");
  const DesignKind kind = RequireKind(type, state_->options.version, "LoadFromText");
  // The compiled-file and lock checks run before the file is even read.
  RefuseInCompiledFile(db, kind, name);
  if (IsCodeKind(kind) && ProjectLocked(db)) {
    Raise(apperr::kProjectProtected, "Can't perform operation since the project is protected: '" +
                                         name + "' cannot be loaded from text.");
  }
  const std::string bytes = ReadBytes(fileName);
  const auto importError = [&](const std::string& detail) {
    Raise(apperr::kCannotImport, "The host encountered errors while importing '" + name +
                                     "' from the file '" + fileName + "': " + detail + ".");
  };
  std::string text;
  try {
    text = DecodeDesignFile(bytes);
  } catch (const std::exception& error) {
    importError(error.what());
  }
  DesignInfo info;
  try {
    info = ParseDesignText(kind, text);
  } catch (const DesignTextError& error) {
    importError((error.line() > 0 ? "line " + std::to_string(error.line()) + ": " : "") +
                error.what());
  }
  // The canonical form of the text is what gets stored, not the bytes of the file.
  std::string canonical = CanonicalDesignText(kind, text);
  std::string objectName = name;
  if (kind == DesignKind::Module) {
    // A module loaded with an empty name takes the VB name parsed from its text, and the stored
    // text is rewritten to carry the final name. CheckName runs only after this, so an empty name
    // with no VB name still fails.
    if (objectName.empty()) objectName = info.vbName;
    canonical = WithModuleName(canonical, objectName);
  }
  CheckName(objectName);

  // The whole object is read; now it replaces the old one in one step.
  DatabaseFile::Transaction transaction(db);
  if (kind == DesignKind::Query) {
    auto dao = state_->RequireDao("LoadFromText");
    // An existing query keeps its own spelling of the name and gets the new SQL; otherwise a new
    // query definition is created. The text is stored under the resulting name.
    if (auto query = dao->QueryDefs()->Find(objectName)) {
      query->SetSQL(info.sql);
      objectName = query->Name();
    } else {
      dao->CreateQueryDef(objectName, info.sql);
    }
    store::SaveText(db, kind, objectName, canonical);
  } else if (kind == DesignKind::DataMacro) {
    auto table = FindTable(db, objectName);
    if (!table) NotFound(objectName);
    // The text is stored under the table's own spelling. SetLvExtra gets the bytes of the text
    // while it defines a macro, and nullopt otherwise; then the table record is touched.
    store::SaveText(db, kind, table->name, canonical);
    if (DefinesDataMacros(canonical)) {
      db.SetLvExtra(table->name, std::vector<std::uint8_t>(canonical.begin(), canonical.end()));
    } else {
      db.SetLvExtra(table->name, std::nullopt);
    }
    db.TouchObject(table->type, table->name);
  } else {
    const int msysType = MsysTypeOf(type);
    const auto old = store::LoadText(db, kind, objectName);
    // An existing object keeps its stored spelling and is touched; a new one is added.
    if (auto existing = db.FindObject(msysType, objectName)) {
      objectName = existing->name;
      db.TouchObject(msysType, objectName);
    } else {
      db.AddObject(objectName, msysType);
    }
    store::SaveText(db, kind, objectName, canonical);
    // The compiled state is cleared when either the new or the replaced text holds code, so taking
    // every procedure out of a module clears it too.
    if (HasCode(kind, canonical) || (old && HasCode(kind, *old))) ClearCompiled(db);
  }
  // The transaction is committed only after every step above has succeeded; listeners are notified
  // after the commit.
  transaction.Commit();
  state_->Changed();
}

void StandinApplication::DeleteObject(host::AcObjectType type, const std::string& name) {
  DatabaseFile& db = state_->RequireFile("DeleteObject");
  // Tables and queries go through DAO and also drop their stored data-macro or query text. Design
  // objects are checked for a compiled file and for existence first. Server objects are dropped on
  // the connection.
  switch (type) {
    case host::acTable:
    case host::acQuery: {
      auto dao = state_->RequireDao("DeleteObject");
      DatabaseFile::Transaction transaction(db);
      if (type == host::acTable) {
        if (!dao->TableDefs()->Find(name)) NotFound(name);
        store::DeleteText(db, DesignKind::DataMacro, name);
        dao->TableDefs()->Delete(name);
      } else {
        if (!dao->QueryDefs()->Find(name)) NotFound(name);
        store::DeleteText(db, DesignKind::Query, name);
        dao->QueryDefs()->Delete(name);
      }
      transaction.Commit();
      break;
    }
    case host::acForm:
    case host::acReport:
    case host::acMacro:
    case host::acModule:
    case host::acDataAccessPage: {
      const auto [kind, msysType] = RequireChangeableDesign(db, type, name);
      DatabaseFile::Transaction transaction(db);
      // The text is read before the deletion, so the compiled state can be cleared if the deleted
      // object held code.
      const auto text = store::LoadText(db, kind, name);
      db.DeleteObject(msysType, name);
      store::DeleteText(db, kind, name);
      if (text && HasCode(kind, *text)) ClearCompiled(db);
      transaction.Commit();
      break;
    }
    case host::acServerView:
    case host::acStoredProcedure:
    case host::acFunction: {
      // No lookup comes first here; a missing server object surfaces as whatever error the DROP
      // statement raises.
      RequireServer(ServerConnection(), "DeleteObject")
          .Execute(DropStatement(ServerKindOf(type).word, name));
      break;
    }
    default:
      InvalidObjectType(type, "DeleteObject");
  }
  // When the deleted object was the selected one, the selection and the VBA editor's component are
  // cleared; names are compared ignoring case.
  if (state_->selectedType == type && EqualsNoCase(state_->selectedName, name)) {
    state_->selectedType = host::acDefault;
    state_->selectedName.clear();
    state_->selectedComponent.clear();
  }
  state_->Changed();
}

void StandinApplication::Rename(const std::string& newName, host::AcObjectType type,
                                const std::string& oldName) {
  DatabaseFile& db = state_->RequireFile("Rename");
  // The new name is checked before anything else, for every type, server objects included.
  CheckName(newName);
  switch (type) {
    case host::acTable:
    case host::acQuery: {
      auto dao = state_->RequireDao("Rename");
      DatabaseFile::Transaction transaction(db);
      if (type == host::acTable) {
        auto table = dao->TableDefs()->Find(oldName);
        if (!table) NotFound(oldName);
        table->SetName(newName);
        store::RenameText(db, DesignKind::DataMacro, oldName, newName);
      } else {
        auto query = dao->QueryDefs()->Find(oldName);
        if (!query) NotFound(oldName);
        query->SetName(newName);
        store::RenameText(db, DesignKind::Query, oldName, newName);
      }
      transaction.Commit();
      break;
    }
    case host::acForm:
    case host::acReport:
    case host::acMacro:
    case host::acModule:
    case host::acDataAccessPage: {
      const auto [kind, msysType] = RequireChangeableDesign(db, type, oldName);
      // Another object of the same type with the new name blocks the rename, unless the two names
      // differ only in case, which renames the object to a new spelling of its own name.
      if (db.FindObject(msysType, newName) && !EqualsNoCase(oldName, newName)) {
        Raise(host::errors::kObjectExists, "Object '" + newName + "' already exists.");
      }
      DatabaseFile::Transaction transaction(db);
      // The record is renamed, then the text moves from the old name to the new one. A module's
      // text is rewritten to carry its new name, and code in the text clears the compiled state.
      db.RenameObject(msysType, oldName, newName);
      const auto text = store::LoadText(db, kind, oldName);
      store::DeleteText(db, kind, oldName);
      if (text) {
        store::SaveText(db, kind, newName,
                        kind == DesignKind::Module ? WithModuleName(*text, newName) : *text);
        if (HasCode(kind, *text)) ClearCompiled(db);
      }
      transaction.Commit();
      break;
    }
    case host::acServerView:
    case host::acStoredProcedure:
    case host::acFunction: {
      RenameServerObject(RequireServer(ServerConnection(), "Rename"), type, oldName, newName);
      break;
    }
    default:
      InvalidObjectType(type, "Rename");
  }
  // A selected object follows its rename. SelectObject looks it up under the new name, recomputes
  // the VBA component and notifies listeners, before the notice below.
  if (state_->selectedType == type && EqualsNoCase(state_->selectedName, oldName)) {
    SelectObject(type, newName);
  }
  state_->Changed();
}

void StandinApplication::SelectObject(host::AcObjectType type, const std::string& name) {
  DatabaseFile& db = state_->RequireFile("SelectObject");
  std::string found;
  switch (type) {
    case host::acTable:
      // Tables are looked up among local and linked tables, and design types by their system type,
      // keeping the stored spelling. Server objects and diagrams are taken as given, with no
      // lookup.
      if (auto table = FindTable(db, name)) found = table->name;
      break;
    case host::acQuery:
    case host::acForm:
    case host::acReport:
    case host::acMacro:
    case host::acModule:
    case host::acDataAccessPage:
      if (auto record = db.FindObject(MsysTypeOf(type), name)) found = record->name;
      break;
    case host::acServerView:
    case host::acStoredProcedure:
    case host::acFunction:
    case host::acDiagram:
      found = name;
      break;
    default:
      InvalidObjectType(type, "SelectObject");
  }
  // An empty name given for a server type or a diagram also lands here as not found.
  if (found.empty()) NotFound(name);
  state_->selectedType = type;
  state_->selectedName = found;
  state_->selectedComponent.clear();
  // The VBA component follows the selection. A module selects itself; a form or report selects its
  // class module only when its text has code. For example, selecting the form Orders with code
  // gives Form_Orders.
  if (type == host::acModule) {
    state_->selectedComponent = found;
  } else if (type == host::acForm || type == host::acReport) {
    const DesignKind kind = *DesignKindOf(type);
    const auto text = store::LoadText(db, kind, found);
    if (text && HasCode(kind, *text)) {
      state_->selectedComponent = (type == host::acForm ? "Form_" : "Report_") + found;
    }
  }
  state_->Changed();
}

namespace {

class StandinModule : public host::Module {
 public:
  // The constructor takes the component by value, so each module holds its own copy; name, type
  // and line count come from that copy, not from later edits.
  StandinModule(ComponentCode component) : component_(std::move(component)) {}
  std::string Name() const override { return component_.name; }
  host::AcModuleType Type() const override {
    // Any component that is not a standard module reports as a class module.
    return component_.type == host::vbe::vbext_ct_StdModule ? host::acStandardModule
                                                            : host::acClassModule;
  }
  int CountOfLines() const override { return CountCodeLines(component_.code); }

 private:
  ComponentCode component_;
};

}  // namespace

std::shared_ptr<host::Module> StandinApplication::Modules(const std::string& name) {
  DatabaseFile& db = state_->RequireFile("Modules");
  // The first component whose name matches, ignoring case, is returned; when none matches, the
  // module-not-found error is raised.
  for (ComponentCode& component : ListComponents(db)) {
    if (EqualsNoCase(component.name, name)) return std::make_shared<StandinModule>(component);
  }
  Raise(apperr::kModuleNotFound, "The host cannot find the module '" + name + "'.");
}

void StandinApplication::LockProject(const std::string& password) {
  DatabaseFile& db = state_->RequireFile("LockProject");
  // An empty password is refused because an empty setting reads as unlocked. Locking also clears
  // the component selected in the VBA editor.
  if (password.empty()) {
    Raise(apperr::kInvalidArgument, "A project is locked with a password that is not empty.");
  }
  store::SetSetting(db, setting::kVbaPassword, password);
  state_->selectedComponent.clear();
  state_->Changed();
}

void StandinApplication::UnlockProject(const std::string& password) {
  DatabaseFile& db = state_->RequireFile("UnlockProject");
  const std::string stored = store::GetSetting(db, setting::kVbaPassword).value_or("");
  // Unlocking an unlocked project does nothing, whatever password is given; a wrong password
  // raises, and a correct one stores an empty setting.
  if (stored.empty()) return;
  if (stored != password) {
    Raise(apperr::kInvalidArgument,
          "The password of the project '" + db.path().string() + "' is not correct.");
  }
  store::SetSetting(db, setting::kVbaPassword, "");
  state_->Changed();
}

}  // namespace standin
