#include "addin/uVBEExt.h"

#include "addin/host/Vbe.h"
#include "addin/uTypeLibrary.h"
#include "foundation/uLogWriter.h"
#include "foundation/uTexts.h"

namespace tavro {

TVBEExt::TVBEExt(com::ModuleLock& lock) : module_(lock) {
  AnswerAsDispatch(com::IidOf<host::IDTExtensibility2>());
  using Args = const com::DispatchArgs&;
  const auto call = [this](auto method) {
    return [this, method](Args) {
      std::vector<com::Variant> custom;
      (this->*method)(custom);
      return com::Variant();
    };
  };
  for (const auto& member : TypeLibMembers(
           "ITAVRO_VB", {{"OnConnection",
                          [this](Args args) {
                            std::vector<com::Variant> custom;
                            OnConnection(args.Dispatch(0).get(),
                                         static_cast<host::ext_ConnectMode>(args.Int32(1)),
                                         args.Dispatch(2).get(), custom);
                            return com::Variant();
                          }},
                         {"OnDisconnection",
                          [this](Args args) {
                            std::vector<com::Variant> custom;
                            OnDisconnection(static_cast<host::ext_DisconnectMode>(args.Int32(0)),
                                            custom);
                            return com::Variant();
                          }},
                         {"OnAddInsUpdate", call(&TVBEExt::OnAddInsUpdate)},
                         {"OnStartupComplete", call(&TVBEExt::OnStartupComplete)},
                         {"OnBeginShutdown", call(&TVBEExt::OnBeginShutdown)}})) {
    AddMember(member);
  }
}

com::HRESULT TVBEExt::OnConnection(com::IDispatch* application, host::ext_ConnectMode,
                                   com::IDispatch*, std::vector<com::Variant>&) {
  try {
    com::ComPtr<host::IVBE> editor;
    if (application == nullptr ||
        com::Failed(application->QueryInterface(com::IidOf<host::IVBE>(),
                                                reinterpret_cast<void**>(editor.put()))) ||
        !editor) {
      throw std::runtime_error(GetText(800));
    }
    vbe_ = editor->VBE();
  } catch (const std::exception& e) {
    LogOrTrace(std::string("[ERR] ") + e.what());
  }
  return com::S_OK;
}

// The editor's menus, toolbar and their position come with the editor extension; until then
// start-up completion, shutdown and the add-ins' update have nothing to do.
com::HRESULT TVBEExt::OnAddInsUpdate(std::vector<com::Variant>&) {
  return com::S_OK;
}
com::HRESULT TVBEExt::OnStartupComplete(std::vector<com::Variant>&) {
  return com::S_OK;
}
com::HRESULT TVBEExt::OnBeginShutdown(std::vector<com::Variant>&) {
  return com::S_OK;
}

com::HRESULT TVBEExt::OnDisconnection(host::ext_DisconnectMode, std::vector<com::Variant>&) {
  vbe_.reset();
  return com::S_OK;
}

}  // namespace tavro
