#include "addin/uAddInClasses.h"

#include "addin/uTavro.h"
#include "addin/uVBEExt.h"

namespace tavro {

std::vector<TOfficeAddInFactory> AddInFactories() {
  return MakeAddInFactories(
      [](com::ModuleLock& lock) -> com::ComPtr<com::IUnknown> {
        // Its identity is that of its first interface (it also offers the ribbon's).
        return com::ComPtr<ITavro>(com::MakeObject<TTavro>(lock));
      },
      [](com::ModuleLock& lock) -> com::ComPtr<com::IUnknown> {
        return com::MakeObject<TVBEExt>(lock);
      });
}

}  // namespace tavro
