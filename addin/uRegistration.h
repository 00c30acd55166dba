#pragma once
// Registration of the module's two classes: the Access add-in (TTavro) and the VBA-editor
// add-in (TVBEExt). Each class has a factory that knows, besides how to make its objects, the
// friendly name, load behaviour and description of its add-in entry; registration writes the
// class keys of an in-process automation server, the type library keys and the add-in key by
// which the host finds the class.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"

namespace platform {
class Registry;
}

namespace tavro {

struct TTypeLibrary;

class TOfficeAddInFactory {
 public:
  // Makes a new object of the class; the object keeps the module locked while it lives.
  using Creator = std::function<com::ComPtr<com::IUnknown>(com::ModuleLock&)>;

  TOfficeAddInFactory(std::string coClassName, std::string progId, std::string friendlyName,
                      std::uint32_t loadBehavior, std::string description, Creator creator);

  const std::string CoClassName;  // the class in the type library ("TAVRO")
  const com::CLSID ClassId;
  const std::string ProgId;  // "tavro_svn.TAVRO"
  const std::string FriendlyName;
  const std::uint32_t LoadBehavior;
  const std::string Description;

  com::ComPtr<com::IClassFactory> MakeClassFactory(com::ModuleLock& lock) const;

  // The add-in key of the ProgID, relative to a hive root; empty for a ProgID that is neither
  // of the module's two classes (which then gets no add-in entry).
  std::string AddInKey() const;

  // Writes the class keys (HKEY_CLASSES_ROOT) for the module at `moduleFile`, then the add-in
  // key: under HKEY_LOCAL_MACHINE, else under HKEY_CURRENT_USER. Throws std::runtime_error
  // "Der Registrierungsschlüssel '…' konnte nicht geöffnet werden!" when neither can be written.
  void Register(platform::Registry& registry, const std::filesystem::path& moduleFile) const;
  // Removes the class keys and the add-in key under HKEY_CURRENT_USER and, where the rights
  // allow, under HKEY_LOCAL_MACHINE.
  void Unregister(platform::Registry& registry) const;

 private:
  Creator creator_;
};

// The friendly names, load behaviour and description of the two classes; `tavro` and `vbe`
// make their objects.
std::vector<TOfficeAddInFactory> MakeAddInFactories(TOfficeAddInFactory::Creator tavro,
                                                    TOfficeAddInFactory::Creator vbe);

// The product's long title, the Description of both add-in entries.
inline constexpr std::string_view kProductTitle =
    "TAVRO-SVN - Versionskontrolle für Access-Datenbanken mit Subversion";

// The keys of the type library (library, dual interfaces) for the module at `moduleFile`.
void RegisterTypeLibrary(platform::Registry& registry, const TTypeLibrary& library,
                         const std::filesystem::path& moduleFile);
void UnregisterTypeLibrary(platform::Registry& registry, const TTypeLibrary& library);

// The whole module: the type library, then every factory. Registration stops at the first
// failure with its exception; unregistration goes on and throws the first failure at the end.
void RegisterServer(platform::Registry& registry, const std::vector<TOfficeAddInFactory>& factories,
                    const std::filesystem::path& moduleFile);
void UnregisterServer(platform::Registry& registry,
                      const std::vector<TOfficeAddInFactory>& factories);

}  // namespace tavro
