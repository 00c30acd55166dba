/*
 * Serves DllGetClassObject by scanning the entries in order. The first entry with a matching clsid
 * builds its factory, which is then queried for iid. Thrown errors become HRESULTs, mapped the
 * same way as in ClassFactory::CreateInstance.
 */
#include "platform/com/ClassFactory.h"

namespace com {

HRESULT GetClassObject(std::span<const ClassEntry> classes, const CLSID& clsid, const IID& iid,
                       void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& entry : classes) {
    if (entry.clsid != clsid) continue;
    try {
      // A new factory is built on every request.
      const ComPtr<IClassFactory> factory = entry.factory();
      if (!factory) return E_UNEXPECTED;
      return factory->QueryInterface(iid, out);
    } catch (const ComError& e) {
      return e.code();
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (const std::exception&) {
      return E_FAIL;
    }
  }
  // No entry matched, which includes an empty span.
  return CLASS_E_CLASSNOTAVAILABLE;
}

}  // namespace com
