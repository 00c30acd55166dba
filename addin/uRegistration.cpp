/*
 * Writes and removes the Windows registry entries that let the host find and load the add-in's COM
 * classes. Each TOfficeAddInFactory describes one class, takes its class id from the add-in type
 * library by class name, and writes the ProgID, CLSID and, for the two known ProgIDs, the host's
 * add-in key. RegisterServer writes the type library first and then every factory.
 * UnregisterServer tries every removal through FirstFailure, so one failed step does not stop the
 * rest, and rethrows the first message at the end.
 */
#include "addin/uRegistration.h"

#include <optional>
#include <stdexcept>

#include "addin/uTypeLibrary.h"
#include "platform/format/Format.h"
#include "platform/registry/Registry.h"

namespace tavro {

namespace {

using platform::Hive;
using platform::Registry;
using platform::RegistryKey;

constexpr std::string_view kAccessAddInKey = "\\Software\\Microsoft\\Office\\Access\\AddIns\\%s";
constexpr std::string_view kVbeAddInKey = "\\Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\%s";
constexpr std::string_view kAccessProgId = "tavro_svn.TAVRO";
constexpr std::string_view kVbeProgId = "tavro_svn.TAVRO_VB";
// The marshaller of dual interfaces (the automation proxy).
constexpr std::string_view kAutomationProxy = "{00020424-0000-0000-C000-000000000046}";

// Registry paths below a hive have no leading separator.
std::string RelativeKey(std::string_view key) {
  // For example, "\Software\Microsoft\..." becomes "Software\Microsoft\..."; a key without the
  // separator is returned unchanged.
  return std::string(key.starts_with('\\') ? key.substr(1) : key);
}

RegistryKey CreateOrThrow(Registry& registry, Hive hive, const std::string& path) {
  auto key = registry.CreateKey(hive, path);
  if (!key) {
    // The message names the hive and the full path of the key that could not be created.
    throw std::runtime_error(
        platform::Format("Der Registrierungsschlüssel '%s' konnte nicht geöffnet werden!",
                         std::string(platform::HiveName(hive)) + "\\" + path));
  }
  return *key;
}

// A key with its default value and optionally one more string value.
void WriteKey(Registry& registry, Hive hive, const std::string& path, std::string_view value,
              std::string_view name = {}, std::string_view namedValue = {}) {
  const RegistryKey key = CreateOrThrow(registry, hive, path);
  // An empty value name writes the key's default value.
  key.WriteString("", value);
  if (!name.empty()) key.WriteString(name, namedValue);
}

std::string ClassKey(const com::CLSID& clsid) {
  return "CLSID\\" + clsid.ToString();
}

// Collects the first failure of a series of removals that all have to be tried.
class FirstFailure {
 public:
  template <class F>
  void Try(F&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      // Only the first message is kept; later failures are dropped.
      if (message_.empty()) message_ = e.what();
    }
  }
  void ThrowIfAny() const {
    if (!message_.empty()) throw std::runtime_error(message_);
  }

 private:
  std::string message_;
};

}  // namespace

TOfficeAddInFactory::TOfficeAddInFactory(std::string coClassName, std::string progId,
                                         std::string friendlyName, std::uint32_t loadBehavior,
                                         std::string description, Creator creator)
    : CoClassName(std::move(coClassName)),
      ClassId(AddInTypeLibrary().Class(CoClassName).Clsid),
      ProgId(std::move(progId)),
      FriendlyName(std::move(friendlyName)),
      LoadBehavior(loadBehavior),
      Description(std::move(description)),
      creator_(std::move(creator)) {}

com::ComPtr<com::IClassFactory> TOfficeAddInFactory::MakeClassFactory(com::ModuleLock& lock) const {
  // The creator is copied into the factory, but the lock is captured by reference and must outlive
  // it.
  return com::MakeClassFactory(lock, [creator = creator_, &lock] { return creator(lock); });
}

std::string TOfficeAddInFactory::AddInKey() const {
  // For example, the Access ProgID gives
  // "Software\Microsoft\Office\Access\AddIns\tavro_svn.TAVRO"; any ProgID other than the two known
  // ones gives an empty key.
  if (ProgId == kAccessProgId) return RelativeKey(platform::Format(kAccessAddInKey, ProgId));
  if (ProgId == kVbeProgId) return RelativeKey(platform::Format(kVbeAddInKey, ProgId));
  return {};
}

void TOfficeAddInFactory::Register(Registry& registry,
                                   const std::filesystem::path& moduleFile) const {
  const TTypeLibrary& library = AddInTypeLibrary();
  const std::string clsid = ClassId.ToString();
  WriteKey(registry, Hive::ClassesRoot, ProgId, Description);
  WriteKey(registry, Hive::ClassesRoot, ProgId + "\\Clsid", clsid);
  const std::string classKey = ClassKey(ClassId);
  WriteKey(registry, Hive::ClassesRoot, classKey, Description);
  // The in-process server path is the module file, with the apartment threading model.
  WriteKey(registry, Hive::ClassesRoot, classKey + "\\InprocServer32", moduleFile.string(),
           "ThreadingModel", "Apartment");
  WriteKey(registry, Hive::ClassesRoot, classKey + "\\ProgID", ProgId);
  WriteKey(registry, Hive::ClassesRoot, classKey + "\\TypeLib", library.LibId.ToString());
  WriteKey(registry, Hive::ClassesRoot, classKey + "\\Version", library.Version);

  const std::string addInKey = AddInKey();
  // Without an add-in key the class is registered for COM but not announced to a host.
  if (addInKey.empty()) return;
  std::optional<RegistryKey> key = registry.CreateKey(Hive::LocalMachine, addInKey);
  // The machine-wide key is tried first; when it cannot be created the current user's key is used,
  // and failing that the registration throws.
  if (!key) key = CreateOrThrow(registry, Hive::CurrentUser, addInKey);
  key->WriteString("FriendlyName", FriendlyName);
  key->WriteString("Description", Description);
  key->WriteDword("LoadBehavior", LoadBehavior);
  key->WriteDword("CommandLineSafe", 0);
}

void TOfficeAddInFactory::Unregister(Registry& registry) const {
  FirstFailure failure;
  failure.Try([&] { registry.DeleteKey(Hive::ClassesRoot, ProgId); });
  failure.Try([&] { registry.DeleteKey(Hive::ClassesRoot, ClassKey(ClassId)); });
  const std::string addInKey = AddInKey();
  if (!addInKey.empty()) {
    failure.Try([&] {
      if (const auto key =
              registry.OpenKey(Hive::CurrentUser, addInKey, platform::KeyAccess::Write)) {
        // Empties the key value by value before deleting it.
        for (const std::string& name : key->ValueNames()) key->DeleteValue(name);
        registry.DeleteKey(Hive::CurrentUser, addInKey);
      }
    });
    // The machine-wide key goes too where the rights allow it: left behind, it would make the
    // host try to load a module that is no longer registered.
    if (!registry.IsReadOnly(Hive::LocalMachine)) {
      failure.Try([&] { registry.DeleteKey(Hive::LocalMachine, addInKey); });
    }
  }
  failure.ThrowIfAny();
}

std::vector<TOfficeAddInFactory> MakeAddInFactories(TOfficeAddInFactory::Creator tavro,
                                                    TOfficeAddInFactory::Creator vbe) {
  std::vector<TOfficeAddInFactory> factories;
  // Both factories use load behaviour 3 and the product title as their description.
  factories.emplace_back("TAVRO", std::string(kAccessProgId), "TAVRO SVN", 3,
                         std::string(kProductTitle), std::move(tavro));
  factories.emplace_back("TAVRO_VB", std::string(kVbeProgId), "TAVRO SVN für VBA", 3,
                         std::string(kProductTitle), std::move(vbe));
  return factories;
}

void RegisterTypeLibrary(Registry& registry, const TTypeLibrary& library,
                         const std::filesystem::path& moduleFile) {
  const std::string libId = library.LibId.ToString();
  // Entries go below TypeLib\{library id}\{version}, with the module file as the win32 path and
  // its folder as the help folder.
  const std::string versionKey = "TypeLib\\" + libId + "\\" + library.Version;
  WriteKey(registry, Hive::ClassesRoot, versionKey, library.HelpString);
  WriteKey(registry, Hive::ClassesRoot, versionKey + "\\0\\win32", moduleFile.string());
  WriteKey(registry, Hive::ClassesRoot, versionKey + "\\FLAGS", "0");
  WriteKey(registry, Hive::ClassesRoot, versionKey + "\\HELPDIR",
           moduleFile.parent_path().string());
  for (const TTypeLibInterface& itf : library.Interfaces) {
    // Imported interfaces are skipped here and in UnregisterTypeLibrary alike, so registration and
    // removal cover the same keys.
    if (itf.Imported) continue;
    const std::string key = "Interface\\" + itf.Iid.ToString();
    WriteKey(registry, Hive::ClassesRoot, key, itf.Name);
    // Both proxy-stub keys name the automation proxy as the interface's marshaller.
    WriteKey(registry, Hive::ClassesRoot, key + "\\ProxyStubClsid", kAutomationProxy);
    WriteKey(registry, Hive::ClassesRoot, key + "\\ProxyStubClsid32", kAutomationProxy);
    WriteKey(registry, Hive::ClassesRoot, key + "\\TypeLib", libId, "Version", library.Version);
  }
}

void UnregisterTypeLibrary(Registry& registry, const TTypeLibrary& library) {
  FirstFailure failure;
  for (const TTypeLibInterface& itf : library.Interfaces) {
    if (itf.Imported) continue;
    failure.Try([&] { registry.DeleteKey(Hive::ClassesRoot, "Interface\\" + itf.Iid.ToString()); });
  }
  failure.Try(
      [&] { registry.DeleteKey(Hive::ClassesRoot, "TypeLib\\" + library.LibId.ToString()); });
  failure.ThrowIfAny();
}

void RegisterServer(Registry& registry, const std::vector<TOfficeAddInFactory>& factories,
                    const std::filesystem::path& moduleFile) {
  // Not undone on failure: keys written before an exception stay in the registry.
  RegisterTypeLibrary(registry, AddInTypeLibrary(), moduleFile);
  for (const TOfficeAddInFactory& factory : factories) factory.Register(registry, moduleFile);
}

void UnregisterServer(Registry& registry, const std::vector<TOfficeAddInFactory>& factories) {
  FirstFailure failure;
  for (const TOfficeAddInFactory& factory : factories) {
    // Each factory is tried even after an earlier one has failed; the type library comes last.
    failure.Try([&] { factory.Unregister(registry); });
  }
  failure.Try([&] { UnregisterTypeLibrary(registry, AddInTypeLibrary()); });
  failure.ThrowIfAny();
}

}  // namespace tavro
