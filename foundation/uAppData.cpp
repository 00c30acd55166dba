/*
 * Finds the per-user configuration folder from the environment, trying APPDATA, then
 * XDG_CONFIG_HOME, then HOME with ".config" appended; Env treats an unset and an empty variable
 * alike, so an empty APPDATA falls through to the next.
 */
#include "foundation/uAppData.h"

#include <cstdlib>
#include <string_view>

namespace tavro {

namespace {
std::optional<std::string_view> Env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string_view(value);
}
}  // namespace

std::optional<std::filesystem::path> AppDataRoot() {
  if (const auto appData = Env("APPDATA")) return std::filesystem::path(*appData);
  if (const auto xdg = Env("XDG_CONFIG_HOME")) return std::filesystem::path(*xdg);
  if (const auto home = Env("HOME")) return std::filesystem::path(*home) / ".config";
  return std::nullopt;
}

}  // namespace tavro
