#pragma once
// The VBA editor as the add-in sees it: the active VBA project with its settings, protection,
// references and components, and the component selected in the project window.
#include <memory>
#include <string>

#include "addin/host/Collection.h"
#include "addin/host/Office.h"

namespace host::vbe {

// Kinds of component (vbext_ComponentType).
enum ComponentType : int {
  vbext_ct_StdModule = 1,
  vbext_ct_ClassModule = 2,
  vbext_ct_MSForm = 3,
  vbext_ct_ActiveXDesigner = 11,
  vbext_ct_Document = 100,
};

// Protection of a project (vbext_ProjectProtection).
enum ProjectProtection : int {
  vbext_pp_none = 0,
  vbext_pp_locked = 1,
};

// How a reference was made (vbext_RefKind).
enum RefKind : int {
  vbext_rk_TypeLib = 0,
  vbext_rk_Project = 1,
};

// The code of one component.
class CodeModule {
 public:
  virtual ~CodeModule() = default;
  virtual std::string Name() const = 0;
  virtual int CountOfLines() const = 0;
  // `count` lines from line `startLine` (1-based), joined by CR LF.
  virtual std::string Lines(int startLine, int count) const = 0;
  // Lines of the declarations section (before the first procedure).
  virtual int CountOfDeclarationLines() const = 0;
};

class VBComponent {
 public:
  virtual ~VBComponent() = default;
  virtual std::string Name() const = 0;
  virtual ComponentType Type() const = 0;
  virtual std::shared_ptr<vbe::CodeModule> CodeModule() const = 0;
};

class Reference {
 public:
  virtual ~Reference() = default;
  virtual std::string Name() const = 0;
  virtual std::string Description() const = 0;
  virtual std::string GUID() const = 0;  // "{...}"; empty for a project reference
  virtual int Major() const = 0;
  virtual int Minor() const = 0;
  virtual std::string FullPath() const = 0;
  virtual bool BuiltIn() const = 0;   // cannot be removed (the VBA and host libraries)
  virtual bool IsBroken() const = 0;  // the referenced file is missing
  virtual RefKind Type() const = 0;
};

// The project's references, in priority order (Item(1) is the first).
class References : public Collection<Reference> {
 public:
  // Adds a reference to the type library or project at `path`. Raises when the file does not
  // exist, cannot be read as a library, or is referenced already.
  virtual std::shared_ptr<Reference> AddFromFile(const std::string& path) = 0;
  // Adds a reference to a registered library by its GUID and version.
  virtual std::shared_ptr<Reference> AddFromGuid(const std::string& guid, int major, int minor) = 0;
  // Removes a reference; built-in references cannot be removed.
  virtual void Remove(const std::shared_ptr<Reference>& reference) = 0;
};

class VBProject {
 public:
  virtual ~VBProject() = default;
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string Description() const = 0;
  virtual void SetDescription(const std::string& text) = 0;
  virtual int HelpContextID() const = 0;
  virtual void SetHelpContextID(int id) = 0;
  virtual std::string HelpFile() const = 0;
  virtual void SetHelpFile(const std::string& path) = 0;
  virtual ProjectProtection Protection() const = 0;
  virtual std::string FileName() const = 0;  // the database file
  // Reading these of a locked project raises, as the editor does.
  virtual std::shared_ptr<vbe::References> References() = 0;
  virtual std::shared_ptr<Collection<VBComponent>> VBComponents() = 0;
};

class VBE {
 public:
  virtual ~VBE() = default;
  virtual std::string Version() const = 0;
  // The project of the open database; nullptr when none is open.
  virtual std::shared_ptr<VBProject> ActiveVBProject() = 0;
  // The component selected in the project window; nullptr when none is.
  virtual std::shared_ptr<VBComponent> SelectedVBComponent() = 0;
  // The editor's own command bars ("Menu Bar" or "Menüleiste", "Project Window", ...); their
  // update event fires when the selection of the project window changes. nullptr while the
  // editor has none to offer.
  virtual std::shared_ptr<office::CommandBars> CommandBars() = 0;
};

}  // namespace host::vbe
