#pragma once
// Build configurations: the saved selection of objects per kind, kept in the build file beside
// the database ("<database>.build", XML declared "iso-8859-1"):
//
//   <TAVRO><Imports><Forms><Forms_0 name="frmMain"/>…</Forms>…</Imports></TAVRO>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tavro {

class TImportConfig {
 public:
  // The build file of the open database; throws std::runtime_error when no database is open.
  TImportConfig();
  // The build file at the given path.
  explicit TImportConfig(std::filesystem::path buildFile);
  ~TImportConfig();
  TImportConfig(const TImportConfig&) = delete;
  TImportConfig& operator=(const TImportConfig&) = delete;

  std::filesystem::path BuildFile;

  // An empty configuration: root TAVRO with one empty Imports.
  void NewDocument();
  // Adds an object (name as the host shows it) under its kind; true when its element exists
  // afterwards. False for a kind outside 0-15 or when the document has no Imports.
  bool AddObject(int kind, std::string_view name);
  // Whether the name is listed under the kind.
  bool ContainsObject(int kind, std::string_view name) const;
  bool HasDocument() const;
  bool IsMissing() const;
  // Loads BuildFile; false (and no document) when it is missing or not well-formed, with a log
  // line naming the fault for the latter.
  bool LoadBuildFile();
  // Writes the document to BuildFile, replacing it; false on any error (logged). Characters
  // beyond Latin-1 in names are written as character references, so every name reads back.
  bool SaveBuildFile();

 private:
  struct Document;
  std::unique_ptr<Document> doc_;
};

// Whether the build file of the open database exists (false when no database is open).
bool BuildFileExists();
// The build file of the open database; throws when no database is open.
std::filesystem::path CurrentBuildFile();

}  // namespace tavro
