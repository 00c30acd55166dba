/*
 * Loads a shared object with dlopen, looks up the four server exports once in the constructor, and
 * forwards calls to them. A failed load or an absent export becomes a ComError that names the
 * file. The handle and the four function pointers move together, and a moved-from Module holds
 * only nulls, so its destructor does nothing. Close asks DllCanUnloadNow before calling dlclose
 * and leaves the library mapped when the answer is not S_OK.
 */
#include "platform/com/Module.h"

#include <dlfcn.h>

#include <utility>

namespace com {

namespace {

// dlerror returns null when nothing has failed since its last call, so fallback text stands in.
std::string LoaderMessage() {
  const char* message = dlerror();
  return message ? message : "unknown loader error";
}

// A null result is kept as is; HasExport and the call wrappers later read it as an absent export.
template <class Fn>
Fn Resolve(void* handle, const char* name) {
  dlerror();  // clear any earlier message
  return reinterpret_cast<Fn>(dlsym(handle, name));
}

}  // namespace

Module::Module(const std::filesystem::path& file) {
  std::error_code ec;
  // When absolute fails, the path is used as given.
  file_ = std::filesystem::absolute(file, ec);
  if (ec) file_ = file;
  // An absolute path: dlopen must not go looking in the library search path.
  handle_ = dlopen(file_.c_str(), RTLD_NOW | RTLD_LOCAL);
  // Throwing here means no destructor runs, and handle_ is null, so nothing is left open.
  if (!handle_) {
    throw ComError(E_MODULE_NOT_FOUND,
                   "Cannot load module " + file_.string() + ": " + LoaderMessage());
  }
  getClassObject_ = Resolve<GetClassObjectFn>(handle_, "DllGetClassObject");
  registerServer_ = Resolve<ServerFn>(handle_, "DllRegisterServer");
  unregisterServer_ = Resolve<ServerFn>(handle_, "DllUnregisterServer");
  canUnloadNow_ = Resolve<ServerFn>(handle_, "DllCanUnloadNow");
}

Module::~Module() {
  Close();
}

// The exchanges leave other with a null handle, so its destructor skips Close.
Module::Module(Module&& other) noexcept
    : file_(std::move(other.file_)),
      handle_(std::exchange(other.handle_, nullptr)),
      getClassObject_(std::exchange(other.getClassObject_, nullptr)),
      registerServer_(std::exchange(other.registerServer_, nullptr)),
      unregisterServer_(std::exchange(other.unregisterServer_, nullptr)),
      canUnloadNow_(std::exchange(other.canUnloadNow_, nullptr)) {}

Module& Module::operator=(Module&& other) noexcept {
  if (this != &other) {
    // The module this object held is released before it takes over the other's.
    Close();
    file_ = std::move(other.file_);
    handle_ = std::exchange(other.handle_, nullptr);
    getClassObject_ = std::exchange(other.getClassObject_, nullptr);
    registerServer_ = std::exchange(other.registerServer_, nullptr);
    unregisterServer_ = std::exchange(other.unregisterServer_, nullptr);
    canUnloadNow_ = std::exchange(other.canUnloadNow_, nullptr);
  }
  return *this;
}

void Module::Close() noexcept {
  if (!handle_) return;
  // handle_ is cleared before asking, so a second Close returns at once even when the library
  // stays mapped.
  void* handle = std::exchange(handle_, nullptr);
  // Without a DllCanUnloadNow export, the library is always closed.
  if (canUnloadNow_ && canUnloadNow_() != S_OK) return;  // still in use: stays mapped
  dlclose(handle);
}

bool Module::HasExport(const std::string& name) const {
  if (name == "DllGetClassObject") return getClassObject_ != nullptr;
  if (name == "DllRegisterServer") return registerServer_ != nullptr;
  if (name == "DllUnregisterServer") return unregisterServer_ != nullptr;
  if (name == "DllCanUnloadNow") return canUnloadNow_ != nullptr;
  return false;
}

void Module::ThrowMissing(const char* name) const {
  throw ComError(E_PROC_NOT_FOUND, "Module " + file_.string() + " does not export " + name);
}

void Module::ThrowClassObjectError(const CLSID& clsid, HRESULT hr) const {
  throw ComError(hr, "DllGetClassObject of " + file_.string() + " for class " + clsid.ToString() +
                         " failed: " + HResultName(hr));
}

HRESULT Module::RegisterServer() const {
  // ThrowMissing never returns, so a null pointer is never called.
  if (!registerServer_) ThrowMissing("DllRegisterServer");
  return registerServer_();
}

HRESULT Module::UnregisterServer() const {
  if (!unregisterServer_) ThrowMissing("DllUnregisterServer");
  return unregisterServer_();
}

HRESULT Module::CanUnloadNow() const {
  if (!canUnloadNow_) ThrowMissing("DllCanUnloadNow");
  return canUnloadNow_();
}

HRESULT Module::GetClassObject(const CLSID& clsid, const IID& iid, void** out) const {
  if (!getClassObject_) ThrowMissing("DllGetClassObject");
  return getClassObject_(clsid, iid, out);
}

}  // namespace com
