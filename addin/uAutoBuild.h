#pragma once
// Auto-build: a new database made from a project folder, interactively (the command
// "create project") or unattended from the host's command line ("TAVRO#<database file>").
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/uDlgImExport.h"

namespace tavro {

// 1 for ".adp"/".ade", 5 for ".accdb"/".accde", 2 for anything else (lower-cased extension).
int ProjectTypeOfFile(const std::string& file);
// The kind of project to build, by the lower-cased extension: 1 .adp, 2 .mdb, 3 .ade, 4 .mde,
// 5 .accdb, 6 .accde; 0 for any other.
int ProjectKindOfFile(const std::string& file);

// The hooks through which the import/export dialog reads, writes and applies the database
// properties file.
TPropertiesHooks PropertiesHooks();

// The command: asks for the file, builds the database through the dialog's create mode,
// compiles it and, for a compiled kind, makes the compiled file.
void CreateProject();

// What an unattended build came to.
struct TBuildResult {
  bool Succeeded = false;
  std::string Message;  // why it failed; empty on success
};

// The database file that the host's command-line arguments ask to build: from the first argument
// beginning with "TAVRO#" (any case), that argument and all after it joined by blanks, split at
// "#" into exactly "TAVRO" and the file. Nothing when there is no such request.
std::optional<std::filesystem::path> BuildRequestFile(const std::vector<std::string>& arguments);

// The build request of the host's command line, looked for once at start-up. Nothing when
// there is none (or its settings file is missing); otherwise the build's result, which is also
// in the log. Sets QuitAfterBuild when a build ran.
std::optional<TBuildResult> RunCommandLineBuild();

// Builds the database `projectFile` of `projectKind` (1-6) from its project folder without
// asking anything. A build that fails leaves no half-built database behind: a database that
// was there before is put back.
TBuildResult BuildProjectUnattended(const std::filesystem::path& projectFile, int projectKind);

}  // namespace tavro
