#pragma once
// The VBA editor's add-in object. It shares the Access add-in's services; its menu, toolbar and
// project-window entries come with the editor extension.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "addin/host/AddIn.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"

namespace host::vbe {
class VBE;
}
namespace host::office {
class CommandBar;
class CommandBarControl;
}  // namespace host::office

namespace tavro {

class TCommandBarControls;
class TOfficeCommandBarsEvents;

// The object behind the component selected in the editor: a module for standard and class
// modules, a form or report for the document modules "Form_x" and "Report_x"; kind -1 (none)
// for anything else or no selection.
struct TComponentObject {
  int Kind = -1;
  std::string Name;
};
TComponentObject SelectedComponentObject(host::vbe::VBE& editor);
// The settings' kind flag of a component's kind (4 form, 8 report, 32 module; 255 for none).
std::uint16_t ComponentKindFlag(int kind);

class ITAVRO_VB : public host::IDTExtensibility2 {
 public:
  static constexpr const char* kIid = "{553CE716-361B-4112-87BF-AF98D0382496}";

 protected:
  ~ITAVRO_VB() = default;
};

class TVBEExt final : public com::DispatchImpl<ITAVRO_VB> {
 public:
  explicit TVBEExt(com::ModuleLock& lock);
  ~TVBEExt() override;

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

  // The enabled and visible states of the project-window entries by the selected component;
  // also the menu and toolbar controls by the Access rules while the Access add-in runs.
  void UpdateProjectWindowMenu();

 private:
  void StartupComplete();
  void CreateProjectWindowMenu();
  void RestoreToolbarPosition();
  void SaveToolbarPosition();
  std::shared_ptr<host::office::CommandBar> FindVbeCommandBar(const std::string& name) const;

  com::ModuleReference module_;
  std::shared_ptr<host::vbe::VBE> vbe_;
  // The editor's controls, in a list of their own: the Access add-in's ControlList is neither
  // replaced nor freed by the editor, nor the reverse.
  std::unique_ptr<TCommandBarControls> controls_;
  std::vector<std::shared_ptr<host::office::CommandBarControl>> projectWindowControls_;
  std::unique_ptr<TOfficeCommandBarsEvents> vbeCommandBarsEvents_;
};

}  // namespace tavro
