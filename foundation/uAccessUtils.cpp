/*
 * Answers questions about the host's current project and reads machine-wide registry strings.
 * Every project query starts from CurrentProjectOrNull, which gives null while no global state or
 * host application exists. IsDatabaseOpen and IsJetProject turn any exception into false, while
 * CurrentDatabaseName and CurrentProjectSideFile let host errors reach the caller.
 * ReadMachineString asks IsWow64 whether the 64-bit registry view has to be requested.
 */
#include "foundation/uAccessUtils.h"

#include <stdexcept>

#include "addin/host/Access.h"
#include "foundation/uGlobals.h"
#include "foundation/uObjectKinds.h"

namespace tavro {

namespace {

// Null when the global state is not installed or the host has not connected; otherwise whatever
// the application returns, which may itself be null.
std::shared_ptr<host::CurrentProject> CurrentProjectOrNull() {
  const TGlobals* globals = GlobalsOrNull();
  if (globals == nullptr || globals->Application == nullptr) return nullptr;
  return globals->Application->CurrentProject();
}

}  // namespace

bool IsDatabaseOpen() {
  try {
    const auto project = CurrentProjectOrNull();
    return project != nullptr && project->ProjectType() != host::acNull;
  } catch (const std::exception&) {
    return false;
  }
}

bool IsJetProject() {
  try {
    const auto project = CurrentProjectOrNull();
    return project != nullptr && project->IsConnected() && project->ProjectType() == host::acMDB;
  } catch (const std::exception&) {
    return false;
  }
}

std::string CurrentDatabaseName() {
  const auto project = CurrentProjectOrNull();
  if (project == nullptr || project->ProjectType() == host::acNull) return {};
  // IsJetProject also demands a connected project, so an unconnected file database takes the
  // folder-and-name form below.
  if (IsJetProject()) {
    // When CurrentDb gives null the function falls through to the folder-and-name form as well.
    if (const auto db = Globals().Application->CurrentDb()) return db->Name();
  }
  return project->Path() + "/" + project->Name();
}

std::filesystem::path CurrentProjectSideFile(std::string_view ext) {
  const auto project = CurrentProjectOrNull();
  if (project == nullptr || project->ProjectType() == host::acNull) {
    throw std::runtime_error("No database is open in the host");
  }
  // For example a project named "app.accdb" in "/data" with ext ".build" gives "/data/app.build".
  return std::filesystem::path(project->Path()) / ChangeFileExt(project->Name(), ext);
}

}  // namespace tavro

// --- Machine-wide registry values ---

#include <sys/utsname.h>

#include <cstdint>

#include "platform/registry/Registry.h"

namespace tavro {

bool IsWow64() {
  utsname system{};
  if (::uname(&system) != 0) throw std::runtime_error("IsWow64: bad process handle");
  const std::string_view machine = system.machine;
  // Only a machine from this list counted as 64-bit together with 4-byte pointers, meaning a
  // 32-bit process, gives true.
  const bool system64 = machine == "x86_64" || machine == "aarch64" || machine == "ppc64le" ||
                        machine == "s390x" || machine == "riscv64";
  return system64 && sizeof(void*) == 4;
}

std::string ReadMachineString(std::string_view key, std::string_view name,
                              std::string_view defaultValue) {
  constexpr std::uint32_t kReadView64 = 0x20119;  // read access plus the 64-bit view
  constexpr std::uint32_t kRead = 0x20019;
  const platform::Registry registry;
  const auto opened =
      registry.OpenKey(platform::Hive::LocalMachine, key, IsWow64() ? kReadView64 : kRead);
  // A key that cannot be opened gives an empty string, not defaultValue.
  if (!opened) return {};
  try {
    // An empty optional, meaning the value does not exist, falls through to defaultValue; a read
    // error is rethrown with the key's full name and the value name added.
    if (auto value = opened->ReadString(name)) return std::move(*value);
  } catch (const platform::RegistryError& e) {
    throw platform::RegistryError("cannot read the value '" + std::string(name) + "' of " +
                                  opened->FullName() + ": " + e.what());
  }
  return std::string(defaultValue);
}

}  // namespace tavro
