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

// --- Machine-wide registry values ---

namespace tavro {

// True when this process is a 32-bit program on a 64-bit system, the case in which a registry
// read has to ask for the 64-bit view explicitly. Throws std::runtime_error
// "IsWow64: bad process handle" when the system does not tell its architecture.
bool IsWow64();

// The string value `name` of `key` under HKEY_LOCAL_MACHINE, opened read-only (with the 64-bit
// view under IsWow64): `defaultValue` when the value does not exist, empty when the key cannot
// be opened. A value of another type throws platform::RegistryError naming the key and value.
std::string ReadMachineString(std::string_view key, std::string_view name,
                              std::string_view defaultValue = {});

}  // namespace tavro
