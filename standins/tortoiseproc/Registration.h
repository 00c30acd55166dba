#pragma once
// Makes this program findable as TortoiseSVN: its path as the string value "ProcPath" of
// HKEY_LOCAL_MACHINE\SOFTWARE\TortoiseSVN in the registry.
#include <filesystem>

namespace tortoiseproc {

inline constexpr const char* kRegistryKey = "SOFTWARE\\TortoiseSVN";
inline constexpr const char* kRegistryValue = "ProcPath";

// Writes `program` as ProcPath. Throws std::runtime_error (or platform::RegistryError) naming
// the key when it cannot be written, e.g. because the hive is read-only.
void RegisterProgram(const std::filesystem::path& program);

}  // namespace tortoiseproc
