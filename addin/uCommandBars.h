#pragma once
// The add-in's side of the host's command bars: sinks for their events. TOfficeCommandBarsEvents
// receives the update event of the host's CommandBars collection; TEventSink binds the click of
// one command-bar button to one handler of the command handler object.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin/uCommandCatalogue.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"

namespace host::office {
class CommandBarButton;
}

namespace tavro {

// One event of an event source: a sink that calls `handler` when the source fires member
// `dispid` of the event interface `eventIid`, connected while this object lives (or until
// Disconnect).
class TOfficeEBaseSink {
 public:
  TOfficeEBaseSink(const char* eventIid, com::DISPID dispid);
  ~TOfficeEBaseSink();
  TOfficeEBaseSink(const TOfficeEBaseSink&) = delete;
  TOfficeEBaseSink& operator=(const TOfficeEBaseSink&) = delete;

  // What runs on the event; nothing while empty.
  void SetHandler(std::function<void()> handler);
  // Connects to an event source, leaving a source connected before. Throws com::ComError
  // naming the step that failed.
  void Connect(com::IConnectionPointContainer& source);
  void Disconnect() noexcept;
  bool Connected() const { return point_ != nullptr; }

 private:
  class Sink;
  com::IID eventIid_;
  com::ComPtr<Sink> sink_;
  com::ComPtr<com::IConnectionPoint> point_;
  std::uint32_t cookie_ = 0;
};

// The host's update event (after every selection, window or database change).
class TOfficeCommandBarsEvents : public TOfficeEBaseSink {
 public:
  TOfficeCommandBarsEvents();
};

// The click of one button, running one handler of the process-wide command handler object;
// what the handler throws is shown to the user and goes no further.
class TEventSink : public TOfficeEBaseSink {
 public:
  // Connects at once; throws com::ComError when the button offers no click event.
  TEventSink(host::office::CommandBarButton& button, THandlerMethod handler);
};

}  // namespace tavro

namespace host::office {
class CommandBar;
class CommandBarControl;
class CommandBarControls;
}  // namespace host::office

namespace tavro {

// The add-in's controls in the host's command bars: the entries it adds to the context menus of
// the database window or navigation pane, each button bound to its handler by a TEventSink, and
// the refresh of every control in ControlList on the host's update event.
class TCommandBarControls {
 public:
  using TControlList = std::vector<std::shared_ptr<host::office::CommandBarControl>>;

  // Keeps the controls in the process-wide ControlList (the Access add-in) or, with
  // `ownList`, in a list of its own (the VBA editor's controls, so that neither add-in object
  // replaces or frees the other's).
  explicit TCommandBarControls(bool ownList = false);
  ~TCommandBarControls();
  TCommandBarControls(const TCommandBarControls&) = delete;
  TCommandBarControls& operator=(const TCommandBarControls&) = delete;

  // Adds the add-in's entries to the host's context menus (a menu the host lacks is skipped;
  // an error ends only the menu it happened in).
  void CreateContextMenus();
  // The popup "TAVRO-SVN" with the add-in's commands in the menu bar's "E&xtras" (else
  // "&Tools") menu; its TortoiseSVN popup only when TortoiseProc was found. An error ends the
  // building.
  void CreateMainMenu(host::office::CommandBar& menuBar);
  // The add-in's buttons and TortoiseSVN popup on a toolbar ("Database", or the editor's own).
  // An error ends the building.
  void CreateDatabaseToolbar(host::office::CommandBar& toolbar);
  // The controls this object created or refreshes.
  TControlList& Controls();
  // Adds a context-menu entry (caption, enabled, CommandId, begin group, icon-and-caption style,
  // a tag of its own) with its face and, for a button with a handler, its click sink. Property
  // errors are trapped so that face and sink still come.
  std::shared_ptr<host::office::CommandBarControl> AddContextEntry(
      host::office::CommandBarControls& menu, const std::string& caption, bool popup, bool enabled,
      bool beginGroup, int commandId, const std::string& tag, THandlerMethod handler);
  // Enabled and visible state of every control in ControlList by its CommandId; an error
  // affects only the control being refreshed.
  void Refresh();
  // Drops the click sinks and the controls (the host discards the temporary controls itself).
  void Clear();

 private:
  void ExtendContextMenu(host::office::CommandBarControls& menu, const std::string& menuName);
  // Adds an entry to a menu (named `menuName` in its tag) and, for a button, its click sink.
  std::shared_ptr<host::office::CommandBarControl> AddContextControl(
      host::office::CommandBarControls& menu, const std::string& menuName, const TCommand& command,
      bool popup, bool enabled, bool beginGroup);

  // A button's click sink; an error goes to the debug trace and leaves the button in place.
  void ConnectClick(host::office::CommandBarControl& control, THandlerMethod handler);

  bool ownList_ = false;
  TControlList list_;
  std::vector<std::unique_ptr<TEventSink>> sinks_;
};

// Gives a button the picture of `commandId` from the add-in's icon image list, transparent where
// the picture has the colour of its bottom-left pixel: through the clipboard's PasteFace up to
// version 10, as picture and mask from 11 on. Errors are ignored (the button keeps its face).
void SetButtonFace(host::office::CommandBarButton& button, int commandId);

// The host's command bar of that name; nullptr when it has none or the host cannot be asked.
std::shared_ptr<host::office::CommandBar> FindCommandBar(const std::string& name);

}  // namespace tavro
