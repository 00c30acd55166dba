#include "addin/uVBEExt.h"

#include "addin/uTypeLibrary.h"

namespace tavro {

TVBEExt::TVBEExt(com::ModuleLock& lock) : module_(lock) {
  // The editor's connection methods do nothing yet: its menus come with the editor extension.
  const auto none = [](const com::DispatchArgs&) { return com::Variant(); };
  for (const auto& member : TypeLibMembers("ITAVRO_VB", {{"OnConnection", none},
                                                         {"OnDisconnection", none},
                                                         {"OnAddInsUpdate", none},
                                                         {"OnStartupComplete", none},
                                                         {"OnBeginShutdown", none}})) {
    AddMember(member);
  }
}

}  // namespace tavro
