// A tiny component module: one dispatch class ("Counter") behind a class factory, and
// registration that records itself in the file named by TAVRO_TEST_MODULE_MARKER.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"

namespace {

const com::CLSID kCounterClsid = com::Guid::Parse("{8F0C5E21-4B7A-4C55-9D3E-2A61B0C4D7E1}");

// The module's one lock count (see ModuleLock).
com::ModuleLock& Lock() {
  // A function-local static, so each Counter, each class factory and DllCanUnloadNow share one
  // lock, created on first use.
  static com::ModuleLock lock;
  return lock;
}

// Exposes an "Add" method that adds its Amount argument to a running total and returns the new
// total, and a "Total" property under DISPID_VALUE that can be read or set.
class Counter final : public com::DispatchImpl<com::IDispatch> {
 public:
  Counter() {
    AddMember(
        {.name = "Add", .params = {"Amount"}, .method = [this](const com::DispatchArgs& args) {
           total_ += args.Int64(0);
           return com::Variant(total_);
         }});
    AddMember({.name = "Total",
               .dispid = com::DISPID_VALUE,
               .get = [this](const com::DispatchArgs&) { return com::Variant(total_); },
               .put =
                   [this](const com::DispatchArgs& args) {
                     total_ = args.Int64(0);
                     return com::Variant();
                   }});
  }

 private:
  // Each Counter holds a com::ModuleReference made from the shared Lock() for as long as it lives.
  com::ModuleReference module_{Lock()};
  std::int64_t total_ = 0;
};

std::filesystem::path MarkerFile() {
  const char* path = std::getenv("TAVRO_TEST_MODULE_MARKER");
  // An unset variable gives an empty path, which both registration functions answer with E_FAIL.
  return path ? std::filesystem::path(path) : std::filesystem::path();
}

}  // namespace

#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT com::HRESULT DllGetClassObject(const com::CLSID& clsid, const com::IID& iid,
                                                  void** out) {
  // Built on each call. Its only entry maps kCounterClsid to a factory for Counter, and
  // GetClassObject answers by `clsid`.
  const std::array classes{
      com::ClassEntry{kCounterClsid, [] { return com::MakeClassFactoryFor<Counter>(Lock()); }}};
  return com::GetClassObject(classes, clsid, iid, out);
}

TEST_MODULE_EXPORT com::HRESULT DllRegisterServer() {
  const auto marker = MarkerFile();
  if (marker.empty()) return com::E_FAIL;
  // Truncates, so registering twice still leaves a single "registered <clsid>" line.
  std::ofstream file(marker, std::ios::trunc);
  file << "registered " << kCounterClsid.ToString() << '\n';
  file.close();
  // The stream is checked after close, so a failure to open, write or flush returns
  // E_ACCESSDENIED.
  return file ? com::S_OK : com::E_ACCESSDENIED;
}

TEST_MODULE_EXPORT com::HRESULT DllUnregisterServer() {
  const auto marker = MarkerFile();
  if (marker.empty()) return com::E_FAIL;
  std::error_code ec;
  // The error_code overload does not throw. Removing a marker that does not exist sets no error,
  // so unregistering twice still gives S_OK.
  std::filesystem::remove(marker, ec);
  return ec ? com::E_ACCESSDENIED : com::S_OK;
}

TEST_MODULE_EXPORT com::HRESULT DllCanUnloadNow() {
  return Lock().CanUnloadNow();
}
