#pragma once
// A loaded component module (a shared object with the four server exports), as dlopen keeps it.
#include <filesystem>
#include <string>

#include "platform/com/ClassFactory.h"
#include "platform/com/Guid.h"
#include "platform/com/HResult.h"
#include "platform/com/Unknown.h"

namespace com {

// The exports, all `extern "C"` and returning HRESULT:
//   DllGetClassObject(const CLSID&, const IID&, void**)
//   DllRegisterServer(), DllUnregisterServer(), DllCanUnloadNow()
class Module {
 public:
  // Loads the file (a relative path is taken from the current folder). Throws ComError
  // (E_MODULE_NOT_FOUND) naming the file and the loader's message.
  explicit Module(const std::filesystem::path& file);
  // Unloads the module, unless it says through DllCanUnloadNow that objects or locks of it are
  // still alive: then its code stays mapped, as unloading it would leave them dangling.
  ~Module();
  Module(Module&& other) noexcept;
  Module& operator=(Module&& other) noexcept;
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const std::filesystem::path& file() const { return file_; }
  // Whether the module has the export of that name (one of the four).
  bool HasExport(const std::string& name) const;

  // Each calls the export and returns its HRESULT; a missing export throws ComError
  // (E_PROC_NOT_FOUND) naming the file and the export.
  HRESULT RegisterServer() const;
  HRESULT UnregisterServer() const;
  HRESULT CanUnloadNow() const;
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** out) const;

  // The class object of `clsid` as I; throws ComError naming the file and the class.
  template <class I>
  ComPtr<I> GetClassObject(const CLSID& clsid) const {
    ComPtr<I> result;
    const HRESULT hr = GetClassObject(clsid, IidOf<I>(), result.put());
    if (Failed(hr) || !result) ThrowClassObjectError(clsid, Failed(hr) ? hr : E_POINTER);
    return result;
  }

 private:
  using GetClassObjectFn = HRESULT (*)(const CLSID&, const IID&, void**);
  using ServerFn = HRESULT (*)();

  [[noreturn]] void ThrowClassObjectError(const CLSID& clsid, HRESULT hr) const;
  [[noreturn]] void ThrowMissing(const char* name) const;
  void Close() noexcept;

  std::filesystem::path file_;
  void* handle_ = nullptr;
  GetClassObjectFn getClassObject_ = nullptr;
  ServerFn registerServer_ = nullptr;
  ServerFn unregisterServer_ = nullptr;
  ServerFn canUnloadNow_ = nullptr;
};

}  // namespace com
