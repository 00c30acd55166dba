#pragma once
// Small functions that ask the host about the open database.
#include <filesystem>
#include <string>
#include <string_view>

namespace tavro {

// True when the host has a current project whose type is not acNull; any failure is false.
bool IsDatabaseOpen();
// The open database's full name: for a file database the DAO database's Name, else the project
// folder, a separator and the project's file name; empty when there is no current project.
std::string CurrentDatabaseName();
// True when a project is open, connected, and is a file database (project type 2).
bool IsJetProject();
// The current project's folder joined with its file name whose extension is replaced by `ext`
// (".tavro", ".build"). Throws std::runtime_error when no database is open.
std::filesystem::path CurrentProjectSideFile(std::string_view ext);

}  // namespace tavro
