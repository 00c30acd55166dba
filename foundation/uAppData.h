#pragma once
// Where the add-in keeps its per-user files.
#include <filesystem>
#include <optional>

namespace tavro {

// The user's application-data folder: $APPDATA when set and not empty; else $XDG_CONFIG_HOME;
// else $HOME/.config. Nothing when none of them is set, in which case the add-in keeps its
// configuration and log beside its module.
std::optional<std::filesystem::path> AppDataRoot();

}  // namespace tavro
