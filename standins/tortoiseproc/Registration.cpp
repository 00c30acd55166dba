/*
 * Records the program's path as a string value under a fixed key of the local-machine hive of the
 * platform registry.
 */
#include "standins/tortoiseproc/Registration.h"

#include "platform/registry/Registry.h"

#include <stdexcept>

namespace tortoiseproc {

void RegisterProgram(const std::filesystem::path& program) {
  platform::Registry registry;
  const auto key = registry.CreateKey(platform::Hive::LocalMachine, kRegistryKey);
  // An empty key means the hive could not be written. The error names the registry folder.
  if (!key) {
    throw std::runtime_error("cannot write HKEY_LOCAL_MACHINE\\" + std::string(kRegistryKey) +
                             " in the registry at " + registry.Folder().string() +
                             ": the hive is read-only");
  }
  key->WriteString(kRegistryValue, program.string());
}

}  // namespace tortoiseproc
