#pragma once
// The VBA editor's add-in object. It shares the Access add-in's services; its menu, toolbar and
// project-window entries come with the editor extension.
#include <memory>
#include <vector>

#include "addin/host/AddIn.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"

namespace host::vbe {
class VBE;
}

namespace tavro {

class ITAVRO_VB : public host::IDTExtensibility2 {
 public:
  static constexpr const char* kIid = "{553CE716-361B-4112-87BF-AF98D0382496}";

 protected:
  ~ITAVRO_VB() = default;
};

class TVBEExt final : public com::DispatchImpl<ITAVRO_VB> {
 public:
  explicit TVBEExt(com::ModuleLock& lock);

  // Keeps the editor's interface; an application that is not the editor is written to the log
  // (text 800). The host always sees S_OK.
  com::HRESULT OnConnection(com::IDispatch* application, host::ext_ConnectMode mode,
                            com::IDispatch* addInInst, std::vector<com::Variant>& custom) override;
  com::HRESULT OnDisconnection(host::ext_DisconnectMode mode,
                               std::vector<com::Variant>& custom) override;
  com::HRESULT OnAddInsUpdate(std::vector<com::Variant>& custom) override;
  com::HRESULT OnStartupComplete(std::vector<com::Variant>& custom) override;
  com::HRESULT OnBeginShutdown(std::vector<com::Variant>& custom) override;

  // The editor, while connected.
  const std::shared_ptr<host::vbe::VBE>& Vbe() const { return vbe_; }

 private:
  com::ModuleReference module_;
  std::shared_ptr<host::vbe::VBE> vbe_;
};

}  // namespace tavro
