#pragma once
// What identifies this installation to the update server: the installed version and a random
// installation id, made once and kept in the configuration folder.
#include <filesystem>
#include <string>

namespace tavro {

// The file of the installation id: "installation.id" in the add-in's configuration folder
// (<application data>/TAVRO, or beside the module when there is no application-data folder).
std::filesystem::path InstallationIdFile();

// The installation id kept in `file` (32 lowercase hexadecimal digits). Made and saved on first
// use; a file that holds no valid id is replaced. Throws std::runtime_error naming the file
// when it can be neither read nor written.
std::string InstallationId(const std::filesystem::path& file);

// The value of the "param" query of the version request: "<version>-<installation id>". When
// the id cannot be kept, a fresh one is used for this request and the failure is logged.
std::string InstallationParam();

}  // namespace tavro
