#pragma once
// The application side's own tables in a stand-in database file ("~standin_..."): the text of
// design objects, project settings (VBA project, compile state, server connection), host
// options, VBA references and the log of procedures run.
#include <optional>
#include <string>
#include <vector>

#include "standins/access/app/DesignText.h"
#include "standins/access/data/DatabaseFile.h"

namespace standin::store {

// Creates the tables when they are missing (idempotent).
void EnsureSchema(DatabaseFile& db);

// Design texts by kind and name (names compare case-insensitively).
std::optional<std::string> LoadText(DatabaseFile& db, DesignKind kind, const std::string& name);
void SaveText(DatabaseFile& db, DesignKind kind, const std::string& name, const std::string& text);
void RenameText(DatabaseFile& db, DesignKind kind, const std::string& oldName,
                const std::string& newName);
void DeleteText(DatabaseFile& db, DesignKind kind, const std::string& name);
struct StoredText {
  std::string name;
  std::string text;
};
std::vector<StoredText> ListTexts(DatabaseFile& db, DesignKind kind);
// One design text with its name as stored.
std::optional<StoredText> FindText(DatabaseFile& db, DesignKind kind, const std::string& name);

// Settings of the project (string values by key).
std::optional<std::string> GetSetting(DatabaseFile& db, const std::string& key);
void SetSetting(DatabaseFile& db, const std::string& key, const std::string& value);

// Host options changed from their defaults: value as text and its automation type code.
struct StoredOption {
  std::string text;
  int varType = 0;
};
std::optional<StoredOption> GetOption(DatabaseFile& db, const std::string& name);
void SetOption(DatabaseFile& db, const std::string& name, const StoredOption& value);

// VBA references in priority order.
struct ReferenceRow {
  std::string name;
  std::string description;
  std::string guid;
  int major = 0;
  int minor = 0;
  std::string path;
  bool builtIn = false;
  int kind = 0;  // vbext_rk_TypeLib or vbext_rk_Project
};
std::vector<ReferenceRow> ListReferences(DatabaseFile& db);
std::optional<ReferenceRow> FindReference(DatabaseFile& db, const std::string& name);
void AppendReference(DatabaseFile& db, const ReferenceRow& row);
void RemoveReference(DatabaseFile& db, const std::string& name);

// Procedures run through Application.Run, oldest first.
void AppendRun(DatabaseFile& db, const std::string& procedure);
std::vector<std::string> ListRuns(DatabaseFile& db);

}  // namespace standin::store
