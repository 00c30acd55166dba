#include "addin/uCommandBars.h"

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "addin/uEventHandlers.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

// The event sink: answers the event interface and calls the handler on the event's member.
class TOfficeEBaseSink::Sink final : public com::DispatchImpl<com::IDispatch> {
 public:
  Sink(const com::IID& eventIid, com::DISPID dispid) {
    AnswerAsDispatch(eventIid);
    AddMember({.name = "Event",
               .dispid = dispid,
               .variadic = true,
               .method = [this](const com::DispatchArgs&) {
                 if (handler_) handler_();
                 return com::Variant();
               }});
  }
  std::function<void()> handler_;
};

TOfficeEBaseSink::TOfficeEBaseSink(const char* eventIid, com::DISPID dispid)
    : eventIid_(com::Guid::Parse(eventIid)), sink_(com::MakeObject<Sink>(eventIid_, dispid)) {}

TOfficeEBaseSink::~TOfficeEBaseSink() {
  Disconnect();
}

void TOfficeEBaseSink::SetHandler(std::function<void()> handler) {
  sink_->handler_ = std::move(handler);
}

void TOfficeEBaseSink::Connect(com::IConnectionPointContainer& source) {
  Disconnect();
  com::ComPtr<com::IConnectionPoint> point;
  com::ThrowIfFailed(
      source.FindConnectionPoint(eventIid_, reinterpret_cast<com::IConnectionPoint**>(point.put())),
      "Finding the event " + eventIid_.ToString());
  std::uint32_t cookie = 0;
  com::ThrowIfFailed(point->Advise(static_cast<com::IDispatch*>(sink_.get()), &cookie),
                     "Connecting to the event " + eventIid_.ToString());
  point_ = std::move(point);
  cookie_ = cookie;
}

void TOfficeEBaseSink::Disconnect() noexcept {
  if (!point_) return;
  point_->Unadvise(cookie_);
  point_.reset();
  cookie_ = 0;
}

TOfficeCommandBarsEvents::TOfficeCommandBarsEvents()
    : TOfficeEBaseSink(host::office::kCommandBarsEventsIid, host::office::kDispidOnUpdate) {}

TEventSink::TEventSink(host::office::CommandBarButton& button, THandlerMethod handler)
    : TOfficeEBaseSink(host::office::kCommandBarButtonEventsIid, host::office::kDispidClick) {
  SetHandler([handler] {
    if (TGlobals* globals = GlobalsOrNull(); globals && globals->EventHandlers && handler) {
      RunTrapped(*globals->EventHandlers, handler);
    }
  });
  const auto events = button.Events();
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

std::shared_ptr<host::office::CommandBar> FindCommandBar(const std::string& name) {
  const auto bars = Globals().Application->CommandBars();
  return bars ? bars->Find(name) : nullptr;
}

// What the enabling rules ask of the host and the settings, read once per refresh.
struct TRefreshFacts {
  bool open = false;
  bool found = false;
  bool workingCopy = false;
  bool showButtons = true;
  bool jet = true;
  std::string projectFolder;
};

bool KindEnabled(int type) {
  return type >= 0 && type <= 15 &&
         Globals().SettingsManager->IsKindEnabled(TSettingsManager::KindBit(type));
}

void RefreshControl(CommandBarControl& control, const TRefreshFacts& facts) {
  host::Application& app = *Globals().Application;
  const int id = control.HelpContextId();
  const auto type = [&app] { return app.CurrentObjectType(); };
  bool visible = true;
  if (Globals().AccessVersion >= 12 && !facts.jet) {
    const int t = type();
    visible = t >= 2 && t <= 6;
  }
  control.SetVisible(visible);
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
      if (control.Enabled()) {
        control.SetTooltipText(platform::Format("%s\r[%s]", GetText(624), facts.projectFolder));
      }
      break;
    case 5:
    case 6:
    case 25:
    case 26: {
      const int t = type();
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
      if (t == -1) break;
      // The plain "SQL-Statement" button (8, and 7 where the menu has no statement popup)
      // copies a query's SQL; as a button 7 also copies a table's CREATE TABLE statement.
      const bool plainButton = id == 7 && control.Type() == host::office::msoControlButton;
      const bool wanted = id == 8       ? t == host::acQuery
                          : plainButton ? t == host::acTable || t == host::acQuery
                                        : t == host::acTable;
      control.SetVisible(facts.open && wanted);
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
  if (control.Parameter() != "MainMenu") {
    control.SetVisible(control.Visible() && facts.showButtons);
  }
}

}  // namespace

TCommandBarControls::TCommandBarControls() = default;
TCommandBarControls::~TCommandBarControls() = default;

std::shared_ptr<CommandBarControl> TCommandBarControls::AddContextControl(
    CommandBarControls& menu, const std::string& menuName, const TCommand& command, bool popup,
    bool enabled, bool beginGroup) {
  host::office::ControlOptions options;
  options.type = popup ? host::office::msoControlPopup : host::office::msoControlButton;
  options.temporary = true;
  auto control = menu.Add(options);
  Globals().ControlList.push_back(control);
  control->SetCaption(CommandCaption(command));
  control->SetEnabled(enabled);
  control->SetHelpContextId(command.CommandId);
  control->SetBeginGroup(beginGroup);
  // Office sends a click to the sinks of every control with the same tag: the entry name alone
  // would run a handler once for each menu that has the entry, so the menu is part of the tag.
  control->SetTag(std::string(command.ContextEntry) + "@" + menuName);
  if (auto* button = dynamic_cast<host::office::CommandBarButton*>(control.get())) {
    button->SetStyle(host::office::msoButtonIconAndCaption);
    if (const THandlerMethod handler = command.ContextMenuHandler()) {
      sinks_.push_back(std::make_unique<TEventSink>(*button, handler));
    }
  }
  return control;
}

void TCommandBarControls::ExtendContextMenu(CommandBarControls& menu, const std::string& menuName) {
  const auto entry = [](int id) -> const TCommand& {
    const TCommand* command = FindCommandById(id);
    if (command == nullptr) throw std::logic_error("No command with the id " + std::to_string(id));
    return *command;
  };
  AddContextControl(menu, menuName, entry(5), false, false, true);
  AddContextControl(menu, menuName, entry(6), false, false, false);
  AddContextControl(menu, menuName, entry(25), false, false, false);
  AddContextControl(menu, menuName, entry(26), false, false, false);
  const auto popup = AddContextControl(menu, menuName, entry(36), true, true, false);
  const auto sub = dynamic_cast<host::office::CommandBarPopup&>(*popup).Controls();
  const std::string subName = menuName + "/TortoiseSub";
  AddContextControl(*sub, subName, entry(12), false, true, false);
  AddContextControl(*sub, subName, entry(21), false, true, false);
  AddContextControl(*sub, subName, entry(13), false, true, false);
  AddContextControl(*sub, subName, entry(15), false, true, true);
}

void TCommandBarControls::CreateContextMenus() {
  const int version = Globals().AccessVersion;
  const auto trapped = [](const char* menu, auto&& step) {
    try {
      step();
    } catch (const std::exception& e) {
      DebugTrace(std::string("Context menu ") + menu + ": " + e.what());
    }
  };
  const auto sqlEntry = [](int id) -> const TCommand& { return *FindCommandById(id); };
  const char* tableMenu = version > 11 ? "Navigation Pane List Pop-up" : "Database Table/Query";
  trapped(tableMenu, [&] {
    const auto bar = FindCommandBar(tableMenu);
    if (!bar) return;
    const auto controls = bar->Controls();
    if (version < 12) AddContextControl(*controls, tableMenu, sqlEntry(8), false, true, true);
    const auto popup = AddContextControl(*controls, tableMenu, sqlEntry(7), true, true, true);
    const auto sub = dynamic_cast<host::office::CommandBarPopup&>(*popup).Controls();
    const std::string subName = std::string(tableMenu) + "/CopyTableSQL";
    for (int id = 29; id <= 35; ++id) {
      AddContextControl(*sub, subName, sqlEntry(id), false, false, id == 32);
    }
    ExtendContextMenu(*controls, tableMenu);
  });
  std::vector<std::string> objectMenus;
  if (version > 11) objectMenus.push_back("Navigation Pane object Pop-up");
  if (version > 12) objectMenus.push_back("Navigation Pane query or macro Pop-up");
  for (const std::string& name : objectMenus) {
    trapped(name.c_str(), [&] {
      const auto bar = FindCommandBar(name);
      if (!bar) return;
      const auto controls = bar->Controls();
      AddContextControl(*controls, name, sqlEntry(7), false, false, true);
      ExtendContextMenu(*controls, name);
    });
  }
  std::vector<std::string> plainMenus{
      version > 11 ? "Navigation Pane View Pop-up" : "Database Form", "Database Report",
      "Database Macro", "Database Module", "Database Page Popup"};
  if (version > 11) plainMenus.push_back("Navigation Pane data page Pop-up");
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
  if (globals.ControlList.empty()) return;
  TRefreshFacts facts;
  facts.open = IsDatabaseOpen();
  facts.jet = IsJetProject();
  facts.showButtons = globals.SettingsManager->ShowButtons;
  facts.projectFolder = globals.SettingsManager->GetProjectFolder();
  if (const auto& runner = globals.TortoiseSVN) {
    facts.found = runner->IsAvailable();
    facts.workingCopy = runner->IsWorkingCopy(facts.projectFolder);
  }
  for (const auto& control : globals.ControlList) {
    try {
      RefreshControl(*control, facts);
    } catch (const std::exception& e) {
      DebugTrace("Refreshing the control '" + control->Caption() + "': " + e.what());
    }
  }
}

void TCommandBarControls::Clear() {
  sinks_.clear();
  if (TGlobals* globals = GlobalsOrNull()) globals->ControlList.clear();
}

}  // namespace tavro
