#pragma once
// The stand-in's ribbon: it asks each add-in for its custom UI XML, checks it as Office does
// (well-formed, the custom UI namespace of the version, known elements, attributes and callback
// names - each problem reported with its line, the rest still loaded), calls onLoad with a
// ribbon object, asks the get... callbacks by name through the add-in's IDispatch and keeps the
// answers until the add-in invalidates them, and calls onAction on a click. The host's own tabs
// and groups are there for idMso, insertBeforeMso and insertAfterMso to refer to.
#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin/host/Ribbon.h"
#include "platform/com/Dispatch.h"
#include "standins/access/ui/CommandBars.h"

namespace standin {

// A problem found in an add-in's XML or while calling its callbacks ("add-in user interface
// errors"): the add-in, the line (0: not tied to one) and Office's wording.
struct RibbonIssue {
  std::string addIn;
  int line = 0;
  std::string message;
};

// One control as the user sees it, its callbacks answered.
struct RibbonItem {
  std::string id;
  std::string element;   // tab, group, button, menu, separator, menuSeparator, labelControl, ...
  bool builtIn = false;  // the host's own (idMso)
  std::string label;
  bool enabled = true;
  bool visible = true;
  std::string size;  // "large" or "normal"
  std::string imageMso;
  QImage image;  // the add-in's picture (loadImage or getImage)
  std::string description;
  std::string supertip;
  std::string screentip;
  std::vector<RibbonItem> children;
};

// What the ribbon shows: the tabs with their groups and controls, the Office menu (version 12)
// and the backstage (from version 14).
struct RibbonView {
  std::vector<RibbonItem> tabs;
  std::vector<RibbonItem> officeMenu;
  std::vector<RibbonItem> backstage;
};

class RibbonHost {
 public:
  RibbonHost(int version, HostLanguage language, com::ComPtr<com::IDispatch> context);
  ~RibbonHost();
  RibbonHost(const RibbonHost&) = delete;
  RibbonHost& operator=(const RibbonHost&) = delete;

  // Asks an add-in for its XML (ribbon id "Microsoft.Access.Database"), checks and loads it and
  // calls its onLoad. `callbacks` is the add-in's IDispatch.
  void AddAddIn(const std::string& name, host::office::IRibbonExtensibility& extensibility,
                com::ComPtr<com::IDispatch> callbacks);
  // Loads an add-in's XML as it stands (what AddAddIn does after asking for it).
  void LoadXml(const std::string& name, const std::string& xml,
               com::ComPtr<com::IDispatch> callbacks);

  // Takes away what the add-ins of that name added (an add-in that failed after connecting).
  void RemoveAddIn(const std::string& name);

  // The ribbon as the user sees it; callbacks are asked for answers not kept yet.
  RibbonView View();
  // Clicks a control by id: raises std::runtime_error for an unknown, hidden or disabled
  // control and for one without onAction; the add-in's error from onAction is reported and
  // raised.
  void Click(const std::string& id);
  // The answers kept (all add-ins); a window redraws when Revision changes.
  void InvalidateAll();
  std::uint64_t Revision() const;

  std::vector<RibbonIssue> Issues() const;
  // Runs after every click (the host's update event).
  void SetAfterCommand(std::function<void()> afterCommand);

  // One line per visible control: depth, id, label, enabled, visible.
  std::string Dump();

  struct State;

 private:
  std::shared_ptr<State> state_;
};

// A small picture for an imageMso name (our own drawings; a plain picture for unknown names).
QImage ImageOfMso(const std::string& imageMso);

}  // namespace standin
