#pragma once
// Facts about the user, the machine and where per-user data lives.
#include <filesystem>
#include <string>

namespace platform {

// The per-user application-data folder: $APPDATA when set; else $XDG_CONFIG_HOME; else
// $HOME/.config; only when none of them is set (or all are empty), the folder of the module
// that holds this code. Throws std::runtime_error when not even that folder can be found.
std::filesystem::path AppDataFolder();

// The folder of the executable or shared module that contains this code.
std::filesystem::path ModuleFolder();

// The login name of the user running this process (from the password database; $USER when the
// user has no entry there). Throws std::runtime_error when neither names the user.
std::string UserName();

// The host name of this machine. Throws std::runtime_error when the system does not tell it.
std::string ComputerName();

}  // namespace platform
