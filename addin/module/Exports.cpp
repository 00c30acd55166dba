// The module's four exports: class objects of the two add-in classes, registration and the
// unload check.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <vector>

#include "addin/uAddInClasses.h"
#include "addin/uRegistration.h"
#include "platform/com/ClassFactory.h"
#include "platform/registry/Registry.h"

namespace {

// The module's one lock count (see com::ModuleLock).
com::ModuleLock& Lock() {
  static com::ModuleLock lock;
  return lock;
}

// The factories of the two classes, made when the module is first asked for one.
const std::vector<tavro::TOfficeAddInFactory>& Factories() {
  static const std::vector<tavro::TOfficeAddInFactory> factories = tavro::AddInFactories();
  return factories;
}

// The full path of this module, as the loader found it.
std::filesystem::path ThisModule() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&ThisModule), &info) == 0 || !info.dli_fname) {
    throw std::runtime_error("The add-in module cannot find its own file");
  }
  return std::filesystem::absolute(info.dli_fname);
}

// Registration failures reach the registering program as SELFREG_E_CLASS; their text goes to
// its error output, as nothing else would show it.
template <class F>
com::HRESULT Registration(F&& step) {
  try {
    platform::Registry registry;
    step(registry);
    return com::S_OK;
  } catch (const std::exception& e) {
    std::cerr << "tavro_svn: " << e.what() << '\n';
    return com::SELFREG_E_CLASS;
  }
}

}  // namespace

#define TAVRO_EXPORT extern "C" __attribute__((visibility("default")))

TAVRO_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                            void** out) {
  if (!out) return com::E_POINTER;
  *out = nullptr;
  try {
    for (const tavro::TOfficeAddInFactory& factory : Factories()) {
      if (factory.ClassId == clsid) {
        return factory.MakeClassFactory(Lock())->QueryInterface(iid, out);
      }
    }
    return com::CLASS_E_CLASSNOTAVAILABLE;
  } catch (const std::exception&) {
    return com::E_UNEXPECTED;
  }
}

TAVRO_EXPORT com::HRESULT DllRegisterServer() {
  return Registration([](platform::Registry& registry) {
    tavro::RegisterServer(registry, Factories(), ThisModule());
  });
}

TAVRO_EXPORT com::HRESULT DllUnregisterServer() {
  return Registration(
      [](platform::Registry& registry) { tavro::UnregisterServer(registry, Factories()); });
}

TAVRO_EXPORT com::HRESULT DllCanUnloadNow() {
  return Lock().CanUnloadNow();
}
