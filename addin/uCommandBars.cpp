/*
 * Puts the add-in's commands into Office command bars and connects their clicks to handlers
 * through COM connection points. TOfficeEBaseSink owns a dispatch sink plus the connection point
 * and cookie it is advised on. TEventSink binds one button's click event to a handler run through
 * RunTrapped. TCommandBarControls creates the main-menu popup, the database toolbar and the
 * context-menu entries, all as temporary controls. It records each control either in its own list
 * or in the shared ControlList of the globals, and keeps every click sink alive in sinks_. Refresh
 * recomputes each control's visibility and enabling from facts gathered once per call, keyed by
 * HelpContextId. Clear drops the sinks before the controls.
 */
#include "addin/uCommandBars.h"

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "addin/uEventHandlers.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "resources/CommandIcons.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

// The event sink: answers the event interface and calls the handler on the event's member.
class TOfficeEBaseSink::Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  // The sink reports itself for the event interface's IID. It exposes a single member at the
  // event's dispid, marked variadic so any argument list is accepted. The arguments are ignored
  // and an empty Variant is returned.
  Sink(const com::IID& eventIid, com::DISPID dispid) {
    AnswerAsDispatch(eventIid);
    AddMember({.name = "Event",
               .dispid = dispid,
               .variadic = true,
               .method = [this](const com::DispatchArgs&) {
                 // An event that arrives before SetHandler, or after the handler was cleared, does
                 // nothing.
                 if (handler_) handler_();
                 return com::Variant();
               }});
  }
  std::function<void()> handler_;
};

// The sink object exists from construction, so SetHandler may be called before Connect.
TOfficeEBaseSink::TOfficeEBaseSink(const char* eventIid, com::DISPID dispid)
    : eventIid_(com::Guid::Parse(eventIid)), sink_(com::MakeObject<Sink>(eventIid_, dispid)) {}

TOfficeEBaseSink::~TOfficeEBaseSink() {
  // Unadvising here stops the source from calling a sink whose owner is gone.
  Disconnect();
}

void TOfficeEBaseSink::SetHandler(std::function<void()> handler) {
  sink_->handler_ = std::move(handler);
}

void TOfficeEBaseSink::Connect(com::IConnectionPointContainer& source) {
  // Any earlier connection is dropped first, so one owner is advised at most once.
  Disconnect();
  try {
    com::ComPtr<com::IConnectionPoint> point;
    com::ThrowIfFailed(source.FindConnectionPoint(
                           eventIid_, reinterpret_cast<com::IConnectionPoint**>(point.put())),
                       "Finding the event " + eventIid_.ToString());
    std::uint32_t cookie = 0;
    com::ThrowIfFailed(point->Advise(static_cast<com::IDispatch*>(sink_.get()), &cookie),
                       "Connecting to the event " + eventIid_.ToString());
    // point_ and cookie_ are stored only after both calls succeed, so a failed Connect leaves the
    // object disconnected.
    point_ = std::move(point);
    cookie_ = cookie;
  } catch (const com::ComError& e) {
    // The failure is rethrown with the same HRESULT and a message naming the class.
    throw com::ComError(
        e.code(), platform::Format("Unable to connect %s.\r%s", "TOfficeEBaseSink", e.what()));
  }
}

void TOfficeEBaseSink::Disconnect() noexcept {
  if (!point_) return;
  // The result of Unadvise is ignored, which keeps this noexcept.
  point_->Unadvise(cookie_);
  point_.reset();
  cookie_ = 0;
}

TOfficeCommandBarsEvents::TOfficeCommandBarsEvents()
    : TOfficeEBaseSink(host::office::kCommandBarsEventsIid, host::office::kDispidOnUpdate) {}

TEventSink::TEventSink(host::office::CommandBarButton& button, THandlerMethod handler)
    : TOfficeEBaseSink(host::office::kCommandBarButtonEventsIid, host::office::kDispidClick) {
  SetHandler([handler] {
    // The globals are looked up at click time, not at construction, so a click that arrives after
    // they are gone is dropped.
    if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers && handler) {
      RunTrapped(*globals->EventHandlers, handler);
    }
  });
  const auto events = button.Events();
  // A button without an event source fails with a COM connect error, which ConnectClick's trapped
  // step catches.
  if (!events) {
    throw com::ComError(com::CONNECT_E_CANNOTCONNECT,
                        "The button '" + button.Caption() + "' offers no click event");
  }
  Connect(*events);
}

}  // namespace tavro

// ---- the add-in's controls ------------------------------------------------------------------

namespace tavro {

namespace {

using host::office::CommandBarControl;
using host::office::CommandBarControls;

// The command of a CommandId; a missing one is a fault of the catalogue.
const TCommand& CommandOf(int id) {
  const TCommand* command = FindCommandById(id);
  // A missing id throws std::logic_error, which the trapped steps and menu builders catch like any
  // other std::exception.
  if (command == nullptr) throw std::logic_error("No command with the id " + std::to_string(id));
  return *command;
}

// Runs one step of a control's set-up; what it throws goes to the debug trace.
template <class F>
void TrappedStep(const char* what, F&& step) {
  // Only std::exception is caught, and the step is abandoned where it threw.
  try {
    step();
  } catch (const std::exception& e) {
    DebugTrace(std::string(what) + ": " + e.what());
  }
}

std::shared_ptr<CommandBarControl> AddTemporary(CommandBarControls& parent, bool popup) {
  host::office::ControlOptions options;
  options.type = popup ? host::office::msoControlPopup : host::office::msoControlButton;
  // Controls are created as temporary, so Office removes them when the host closes and they are
  // not saved with the bars.
  options.temporary = true;
  return parent.Add(options);
}

std::shared_ptr<CommandBarControls> PopupControls(CommandBarControl& popup) {
  // dynamic_cast to a reference throws std::bad_cast when the control is not a popup.
  return dynamic_cast<host::office::CommandBarPopup&>(popup).Controls();
}

// The milliseconds since the system started, which make the main-menu tags unique.
long long TickCount() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// What the enabling rules ask of the host and the settings, read once per refresh.
struct TRefreshFacts {
  // open means a database is open. found means TortoiseSVN is available. workingCopy means the
  // project folder is a working copy. Refresh sets all fields, leaving found and workingCopy false
  // when there is no TortoiseSVN runner.
  bool open = false;
  bool found = false;
  bool workingCopy = false;
  bool showButtons = true;
  bool jet = true;
  std::string projectFolder;
};

bool KindEnabled(int type) {
  // The range check keeps KindBit to types 0 to 15, so -1 and other values count as disabled.
  return type >= 0 && type <= 15 &&
         Globals().SettingsManager->IsKindEnabled(TSettingsManager::KindBit(type));
}

void RefreshControl(CommandBarControl& control, const TRefreshFacts& facts) {
  host::Application& app = *Globals().Application;
  const int id = control.HelpContextId();
  // The current object type is read from the host only in the branches that need it.
  const auto type = [&app] { return app.CurrentObjectType(); };
  bool visible = true;
  // From version 12 on, in a non-Jet project, a control starts visible only for object types 2 to
  // 6.
  if (Globals().AccessVersion >= 12 && !facts.jet) {
    const int t = type();
    visible = t >= 2 && t <= 6;
  }
  control.SetVisible(visible);
  // Enabling starts false for every id except 4, 20 and 23. The switch overrides it for the ids it
  // handles.
  control.SetEnabled(id == 4 || id == 20 || id == 23);
  switch (id) {
    case 0:
    case 1:
    case 2:
      control.SetEnabled(facts.open);
      break;
    case 3:
      control.SetEnabled(facts.open);
      control.SetTooltipText(GetText(624));
      // The project folder is added to the tooltip only while the control is enabled.
      if (control.Enabled()) {
        control.SetTooltipText(platform::Format("%s\r[%s]", GetText(624), facts.projectFolder));
      }
      break;
    case 5:
    case 6:
    case 25:
    case 26: {
      const int t = type();
      // An object type of -1 hides these entries outright.
      if (t == -1) {
        control.SetVisible(false);
      } else {
        control.SetVisible(facts.open && KindEnabled(t));
        control.SetEnabled(t >= 0 && t <= 14);
      }
      break;
    }
    case 7:
    case 8:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35: {
      const int t = type();
      // With type -1, the baseline visibility and enabling set above are kept.
      if (t == -1) break;
      // The plain "SQL-Statement" button (8, and 7 where the menu has no statement popup)
      // copies a query's SQL; as a button 7 also copies a table's CREATE TABLE statement.
      const bool plainButton = id == 7 && control.Type() == host::office::msoControlButton;
      // For example, id 8 shows only for a query, and id 7 as a plain button shows for a table or
      // a query. Id 7 as a popup, and ids 29 to 35, show only for a table.
      const bool wanted = id == 8       ? t == host::acQuery
                          : plainButton ? t == host::acTable || t == host::acQuery
                                        : t == host::acTable;
      control.SetVisible(facts.open && wanted);
      // Only visible entries are touched. They are enabled only when the host names a current
      // object.
      if (control.Visible()) control.SetEnabled(!app.CurrentObjectName().empty());
      break;
    }
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 21:
    case 22:
      control.SetEnabled(facts.open && facts.workingCopy);
      break;
    case 18:
    case 19:
      control.SetEnabled(facts.found);
      break;
    case 24:
      control.SetEnabled(facts.open && facts.found);
      break;
    case 27:
      control.SetVisible(facts.found);
      control.SetEnabled(facts.found);
      break;
    case 28:
      control.SetEnabled(true);
      break;
    case 36: {
      const int t = type();
      if (t == -1) {
        control.SetVisible(false);
      } else {
        control.SetVisible(facts.open && KindEnabled(t));
        control.SetEnabled(facts.found && facts.workingCopy);
      }
      break;
    }
    default:
      break;
  }
  // Main-menu entries, which are marked with the "MainMenu" parameter, ignore ShowButtons. Toolbar
  // and context entries are hidden when it is off.
  if (control.Parameter() != "MainMenu") {
    control.SetVisible(control.Visible() && facts.showButtons);
  }
}

}  // namespace

std::shared_ptr<host::office::CommandBar> FindCommandBar(const std::string& name) {
  try {
    const auto bars = Globals().Application->CommandBars();
    // A missing bar collection or bar gives nullptr, and any exception is traced and also gives
    // nullptr.
    return bars ? bars->Find(name) : nullptr;
  } catch (const std::exception& e) {
    DebugTrace("Command bar '" + name + "': " + e.what());
    return nullptr;
  }
}

void SetButtonFace(host::office::CommandBarButton& button, int commandId) {
  try {
    QImage face = resources::CommandIcon(commandId);
    if (face.isNull()) return;
    // The colour of the bottom-left pixel counts as transparent.
    const QRgb transparent = face.pixel(0, face.height() - 1);
    // The face on the button-face colour where the list is transparent, and its mask: white
    // where the face lets the bar show through.
    const QColor buttonFace(240, 240, 240);
    QImage mask(face.size(), QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = 0; y < face.height(); ++y) {
      for (int x = 0; x < face.width(); ++x) {
        // Each pixel of the transparent colour becomes (240,240,240) in the face and white in the
        // mask. Every other pixel keeps its colour and stays black in the mask.
        if (face.pixel(x, y) != transparent) continue;
        face.setPixelColor(x, y, buttonFace);
        mask.setPixelColor(x, y, Qt::white);
      }
    }
    // Up to version 10, the face goes through the clipboard and PasteFace, which replaces the
    // clipboard's contents. Later versions take the picture and mask directly.
    if (Globals().AccessVersion <= 10) {
      QClipboard* clipboard = QGuiApplication::clipboard();
      if (clipboard == nullptr) return;
      clipboard->setImage(face);
      button.PasteFace();
    } else {
      button.SetPicture(face);
      button.SetMask(mask);
    }
  } catch (const std::exception& e) {
    DebugTrace("Face of '" + button.Caption() + "': " + e.what());
  }
}

// ownList_ chooses between list_ and the globals' shared ControlList for every later Controls()
// call.
TCommandBarControls::TCommandBarControls(bool ownList) : ownList_(ownList) {}
TCommandBarControls::~TCommandBarControls() = default;

TCommandBarControls::TControlList& TCommandBarControls::Controls() {
  return ownList_ ? list_ : Globals().ControlList;
}

void TCommandBarControls::ConnectClick(CommandBarControl& control, THandlerMethod handler) {
  auto* button = dynamic_cast<host::office::CommandBarButton*>(&control);
  // Popups and controls without a handler get no sink.
  if (button == nullptr || handler == nullptr) return;
  TrappedStep("Click of a command-bar button",
              [&] { sinks_.push_back(std::make_unique<TEventSink>(*button, handler)); });
}

void TCommandBarControls::CreateMainMenu(host::office::CommandBar& menuBar) {
  const auto bar = menuBar.Controls();
  // The menu is placed under the first of these two captions that exists. With neither, no main
  // menu is built.
  auto tools = bar->Find("E&xtras");
  if (!tools) tools = bar->Find("&Tools");
  if (!tools) return;
  const auto menu = AddTemporary(*PopupControls(*tools), true);
  menu->SetCaption("TAVRO-SVN");
  menu->SetBeginGroup(true);
  const auto add = [this](CommandBarControl& popup, int id, bool enabled, bool beginGroup) {
    const TCommand& command = CommandOf(id);
    const auto control = AddTemporary(*PopupControls(popup), false);
    // Each entry joins Controls() before its properties are set, so Refresh reaches it.
    Controls().push_back(control);
    const std::string caption = CommandCaption(command);
    control->SetBeginGroup(beginGroup);
    control->SetCaption(caption);
    control->SetHelpContextId(id);
    auto& button = dynamic_cast<host::office::CommandBarButton&>(*control);
    button.SetStyle(host::office::msoButtonIconAndCaption);
    // The tag has the form "<caption>-<milliseconds>-<id>". The tick count keeps tags apart
    // between builds, so clicks are not shared with other controls of the same tag.
    control->SetTag(platform::Format("%s-%d-%d", caption, TickCount(), id));
    control->SetEnabled(enabled);
    control->SetParameter("MainMenu");
    SetButtonFace(button, id);
    ConnectClick(*control, command.Handler);
  };
  for (const auto& [id, enabled] : {std::pair{0, false},
                                    {1, false},
                                    {24, false},
                                    {2, false},
                                    {20, true},
                                    {3, false},
                                    {23, true}}) {
    add(*menu, id, enabled, false);
  }
  const TTortoiseSVN* runner = Globals().TortoiseSVN.get();
  // The TortoiseSVN popup exists only when the runner was available at build time. The popup
  // itself is not added to Controls(), so Refresh never changes it.
  if (runner != nullptr && runner->IsAvailable()) {
    const auto tortoise = AddTemporary(*PopupControls(*menu), true);
    tortoise->SetCaption("&TortoiseSVN");
    tortoise->SetHelpContextId(27);
    tortoise->SetBeginGroup(true);
    for (const int id : {12, 13, 9, 10, 21, 15, 11, 22, 16, 17, 18, 19}) {
      add(*tortoise, id, false, id == 9 || id == 19);
    }
  }
  // The entry with id 4 comes last, in a group of its own.
  add(*menu, 4, true, true);
}

void TCommandBarControls::CreateDatabaseToolbar(host::office::CommandBar& toolbar) {
  // ShowButtons is read once, when the toolbar is built. Refresh later re-applies it.
  const bool showButtons = Globals().SettingsManager->ShowButtons;
  // One control on the toolbar; its properties, face and sink each trapped.
  const auto addButton = [&](CommandBarControls& parent, int id, bool enabled, bool beginGroup,
                             bool popup) {
    const TCommand& command = CommandOf(id);
    const auto control = AddTemporary(parent, popup);
    Controls().push_back(control);
    // This cast is null for the popup, which gets neither face nor click.
    auto* button = dynamic_cast<host::office::CommandBarButton*>(control.get());
    TrappedStep("Toolbar control", [&] {
      control->SetHelpContextId(id);
      control->SetBeginGroup(beginGroup);
      control->SetCaption(CommandCaption(command));
      control->SetTooltipText(CommandTooltip(command));
      control->SetTag(std::string(command.Name));
      control->SetEnabled(enabled);
      control->SetVisible(showButtons);
      if (button != nullptr) button->SetStyle(host::office::msoButtonIcon);
    });
    if (button != nullptr) {
      SetButtonFace(*button, id);
      ConnectClick(*control, command.Handler);
    }
    // Returned so that the popup's own controls can be filled.
    return control;
  };
  // One entry of the TortoiseSVN popup.
  const auto addSubButton = [&](CommandBarControls& parent, int id, bool enabled, bool beginGroup) {
    const TCommand& command = CommandOf(id);
    const auto control = AddTemporary(parent, false);
    Controls().push_back(control);
    auto& button = dynamic_cast<host::office::CommandBarButton&>(*control);
    TrappedStep("Toolbar menu entry", [&] {
      const std::string tooltip = CommandTooltip(command);
      control->SetHelpContextId(id);
      control->SetBeginGroup(beginGroup);
      control->SetCaption(CommandCaption(command));
      control->SetTooltipText(tooltip);
      button.SetStyle(host::office::msoButtonIconAndCaption);
      control->SetTag(std::string(command.Name));
      control->SetEnabled(enabled);
      control->SetDescriptionText(tooltip);
    });
    SetButtonFace(button, id);
    ConnectClick(*control, command.Handler);
  };
  const auto bar = toolbar.Controls();
  addButton(*bar, 0, false, true, false);
  for (const int id : {1, 24, 2, 20, 3, 23}) addButton(*bar, id, false, false, false);
  // The TortoiseSVN popup (27) starts enabled and, unlike in the main menu, is in Controls(), so
  // Refresh shows or enables it by whether TortoiseSVN was found.
  const auto tortoise = addButton(*bar, 27, true, false, true);
  const auto sub = PopupControls(*tortoise);
  // Entries 17, 18 and 19 start enabled, and entries 9 and 19 start a group.
  for (const auto& [id, enabled, beginGroup] : {std::tuple{12, false, false},
                                                {13, false, false},
                                                {9, false, true},
                                                {10, false, false},
                                                {21, false, false},
                                                {15, false, false},
                                                {11, false, false},
                                                {22, false, false},
                                                {16, false, false},
                                                {17, true, false},
                                                {18, true, false},
                                                {19, true, true}}) {
    addSubButton(*sub, id, enabled, beginGroup);
  }
  addButton(*bar, 4, true, true, false);
}

std::shared_ptr<CommandBarControl> TCommandBarControls::AddContextControl(
    CommandBarControls& menu, const std::string& menuName, const TCommand& command, bool popup,
    bool enabled, bool beginGroup) {
  // Office sends a click to the sinks of every control with the same tag: the entry name alone
  // would run a handler once for each menu that has the entry, so the menu is part of the tag.
  return AddContextEntry(menu, CommandCaption(command), popup, enabled, beginGroup,
                         command.CommandId, std::string(command.ContextEntry) + "@" + menuName,
                         command.ContextMenuHandler());
}

std::shared_ptr<CommandBarControl> TCommandBarControls::AddContextEntry(
    CommandBarControls& menu, const std::string& caption, bool popup, bool enabled, bool beginGroup,
    int commandId, const std::string& tag, THandlerMethod handler) {
  // This follows the same pattern as the toolbar: record the control, set its properties in a
  // trapped step, then give a face and a click only to buttons.
  auto control = AddTemporary(menu, popup);
  Controls().push_back(control);
  auto* button = dynamic_cast<host::office::CommandBarButton*>(control.get());
  TrappedStep("Context menu entry", [&] {
    control->SetCaption(caption);
    control->SetEnabled(enabled);
    control->SetHelpContextId(commandId);
    control->SetBeginGroup(beginGroup);
    if (button != nullptr) button->SetStyle(host::office::msoButtonIconAndCaption);
    control->SetTag(tag);
  });
  if (button != nullptr) {
    SetButtonFace(*button, commandId);
    ConnectClick(*control, handler);
  }
  return control;
}

void TCommandBarControls::ExtendContextMenu(CommandBarControls& menu, const std::string& menuName) {
  const auto entry = CommandOf;
  // The entries are 5, 6, 25 and 26, then popup 36 holding 12, 21, 13 and 15. The first entry
  // opens a group.
  AddContextControl(menu, menuName, entry(5), false, false, true);
  AddContextControl(menu, menuName, entry(6), false, false, false);
  AddContextControl(menu, menuName, entry(25), false, false, false);
  AddContextControl(menu, menuName, entry(26), false, false, false);
  const auto popup = AddContextControl(menu, menuName, entry(36), true, true, false);
  const auto sub = dynamic_cast<host::office::CommandBarPopup&>(*popup).Controls();
  // The sub-menu name extends the menu's name, so the popup's tags differ from those of the same
  // commands at the top level.
  const std::string subName = menuName + "/TortoiseSub";
  AddContextControl(*sub, subName, entry(12), false, true, false);
  AddContextControl(*sub, subName, entry(21), false, true, false);
  AddContextControl(*sub, subName, entry(13), false, true, false);
  AddContextControl(*sub, subName, entry(15), false, true, true);
}

void TCommandBarControls::CreateContextMenus() {
  const int version = Globals().AccessVersion;
  // Each menu is built in its own trapped step, so one missing or failing menu does not stop the
  // others.
  const auto trapped = [](const char* menu, auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      DebugTrace(std::string("Context menu ") + menu + ": " + e.what());
    }
  };
  const auto sqlEntry = [](int id) -> const TCommand& { return *FindCommandById(id); };
  // Version 12 and later use the navigation-pane menu names.
  const char* tableMenu = version > 11 ? "Navigation Pane List Pop-up" : "Database Table/Query";
  trapped(tableMenu, [&] {
    const auto bar = FindCommandBar(tableMenu);
    if (!bar) return;
    const auto controls = bar->Controls();
    // Below version 12, the table menu also gets entry 8 as its own button. In both cases, 7 is a
    // popup, which Refresh shows only for tables.
    if (version < 12) AddContextControl(*controls, tableMenu, sqlEntry(8), false, true, true);
    const auto popup = AddContextControl(*controls, tableMenu, sqlEntry(7), true, true, true);
    const auto sub = dynamic_cast<host::office::CommandBarPopup&>(*popup).Controls();
    const std::string subName = std::string(tableMenu) + "/CopyTableSQL";
    for (int id = 29; id <= 35; ++id) {
      // Sub-entries 29 to 35 start disabled, with a group break before 32.
      AddContextControl(*sub, subName, sqlEntry(id), false, false, id == 32);
    }
    ExtendContextMenu(*controls, tableMenu);
  });
  std::vector<std::string> objectMenus;
  // The object pop-up is added from version 12, and the query-or-macro pop-up from version 13.
  if (version > 11) objectMenus.push_back("Navigation Pane object Pop-up");
  if (version > 12) objectMenus.push_back("Navigation Pane query or macro Pop-up");
  for (const std::string& name : objectMenus) {
    trapped(name.c_str(), [&] {
      const auto bar = FindCommandBar(name);
      if (!bar) return;
      const auto controls = bar->Controls();
      // Here 7 is a plain button, so Refresh shows it for both tables and queries.
      AddContextControl(*controls, name, sqlEntry(7), false, false, true);
      ExtendContextMenu(*controls, name);
    });
  }
  std::vector<std::string> plainMenus{
      version > 11 ? "Navigation Pane View Pop-up" : "Database Form", "Database Report",
      "Database Macro", "Database Module", "Database Page Popup"};
  if (version > 11) plainMenus.push_back("Navigation Pane data page Pop-up");
  // These three menus are always attempted. A version without them is passed over because
  // FindCommandBar returns nullptr.
  for (const char* name : {"Database View", "Database Diagram", "Database Stored Procedure"}) {
    plainMenus.push_back(name);
  }
  for (const std::string& name : plainMenus) {
    trapped(name.c_str(), [&] {
      if (const auto bar = FindCommandBar(name)) ExtendContextMenu(*bar->Controls(), name);
    });
  }
}

void TCommandBarControls::Refresh() {
  TGlobals& globals = Globals();
  // With no controls recorded, the host and TortoiseSVN are not queried at all.
  if (Controls().empty()) return;
  TRefreshFacts facts;
  facts.open = IsDatabaseOpen();
  facts.jet = IsJetProject();
  facts.showButtons = globals.SettingsManager->ShowButtons;
  facts.projectFolder = globals.SettingsManager->GetProjectFolder();
  // TortoiseSVN availability and the working-copy test are asked once per refresh, not once per
  // control.
  if (const auto& runner = globals.TortoiseSVN) {
    facts.found = runner->IsAvailable();
    facts.workingCopy = runner->IsWorkingCopy(facts.projectFolder);
  }
  for (const auto& control : Controls()) {
    // One control that throws is traced and skipped, and the rest are still refreshed.
    try {
      RefreshControl(*control, facts);
    } catch (const std::exception& e) {
      DebugTrace("Refreshing the control '" + control->Caption() + "': " + e.what());
    }
  }
}

void TCommandBarControls::Clear() {
  // The sinks go first. Destroying each TEventSink unadvises it before its control is released.
  sinks_.clear();
  list_.clear();
  // The shared list is cleared only when this instance uses it and the globals still exist.
  if (TGlobals* globals = GlobalsOrNull(); globals && !ownList_) globals->ControlList.clear();
}

}  // namespace tavro
