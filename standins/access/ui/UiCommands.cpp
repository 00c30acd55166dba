/*
 * Turns a list of words into a user-interface action on the host: listing or clicking command
 * bars, context menus, the VBA editor's bars, the ribbon, add-ins and shown messages, with one
 * output line per item. RunUiCommand picks the command by its first word and returns false for a
 * word it does not know, so a caller can try other command sets. Context and project menus are
 * looked up afresh each time, with the matching update event fired first. AnswerWindow wraps
 * another command with a timer that clicks a button in the window that command opens.
 */
#include "standins/access/ui/UiCommands.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <stdexcept>

#include "standins/access/ui/BuiltinBars.h"

namespace standin {

namespace office = host::office;

namespace {

// Maps a control type to the word the listings print; any type not named here prints as "control".
const char* TypeWord(office::MsoControlType type) {
  switch (type) {
    case office::msoControlButton:
      return "button";
    case office::msoControlPopup:
      return "popup";
    case office::msoControlEdit:
      return "edit";
    case office::msoControlComboBox:
      return "combo";
    case office::msoControlDropdown:
      return "dropdown";
    default:
      return "control";
  }
}

// Throws with the usage text when fewer than `count` words were given, counting the command word
// itself. For example, "bar NAME" needs 2, so a bare "bar" fails before any bar is looked up.
void Require(const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() < count) throw std::invalid_argument(std::string("usage: ") + usage);
}

// The context menu the navigation pane opens for the selected object.
std::shared_ptr<office::CommandBar> SelectedContextMenu(StandinHost& host) {
  // A negative type means nothing is selected; an empty menu name below means this version gives
  // that object type no context menu.
  const int type = host.App()->CurrentObjectType();
  if (type < 0) throw std::runtime_error("no object is selected in the navigation pane");
  const std::string name = ContextMenuOfType(type, host.Version());
  if (name.empty()) throw std::runtime_error("the selected object has no context menu");
  host.Bars().FireUpdate();  // opening a menu is a window change
  return host.Bars().Item(name);
}

std::shared_ptr<office::CommandBar> ProjectWindowMenu(StandinHost& host) {
  // Works like SelectedContextMenu but for the VBA editor: a component must be selected, and the
  // editor's update event fires before the "Project Window" bar is returned.
  if (host.App()->SelectedComponentName().empty()) {
    throw std::runtime_error("no component is selected in the project window");
  }
  host.VbeBars().FireUpdate();
  return host.VbeBars().Item("Project Window");
}

void ClickIn(StandinCommandBars& bars, const std::string& path) {
  // ControlAt resolves a slash-separated path of captions. A null result means some step of the
  // path matched nothing, and the error reports the full path.
  auto control = bars.ControlAt(path);
  if (!control) throw std::runtime_error("no control '" + path + "'");
  bars.Click(control);
}

// How long a window may take to open and to make its button clickable.
constexpr int kAnswerMilliseconds = 60000;

// Runs `command` while watching for the window named `window` (a modal dialog the command
// opens, say) and clicks its button `button` as soon as the button shows and is enabled, as a
// user does. Fails when the window did not open, or when its button could not be clicked in
// time (the window is closed then, so that the command can end).
void AnswerWindow(StandinHost& host, const std::string& window, const std::string& button,
                  const std::vector<std::string>& command, std::ostream& out) {
  // Only the timer callback changes outcome. It stays NotOpened when no visible top-level window
  // with that object name was seen before the command returned.
  enum class Outcome { NotOpened, Clicked, NotClickable };
  Outcome outcome = Outcome::NotOpened;
  QElapsedTimer waited;
  waited.start();
  // A QTimer fires only while an event loop runs, so the watching happens inside whatever loop the
  // command spins, such as a modal dialog's. The timer ticks every 20 ms.
  QTimer watcher;
  watcher.setInterval(20);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      // Only the first visible window with the matching object name is examined on each tick. The
      // return ends the tick whether or not the button was ready, so a hidden or disabled button
      // is tried again 20 ms later.
      if (!top->isVisible() || top->objectName() != QString::fromStdString(window)) continue;
      auto* target = top->findChild<QAbstractButton*>(QString::fromStdString(button));
      if (target != nullptr && target->isVisible() && target->isEnabled()) {
        watcher.stop();
        outcome = Outcome::Clicked;
        target->click();
      } else if (waited.elapsed() > kAnswerMilliseconds) {
        watcher.stop();
        outcome = Outcome::NotClickable;
        top->close();
      }
      return;
    }
    // When no such window is showing, the timer stops after the same limit rather than ticking
    // forever, and outcome stays NotOpened.
    if (waited.elapsed() > kAnswerMilliseconds) watcher.stop();
  });
  watcher.start();
  // The wrapped command runs through RunUiCommand itself, so answer-window can nest. A first word
  // it does not know is treated as an invalid argument.
  if (!RunUiCommand(host, command, out)) {
    throw std::invalid_argument("answer-window runs a user-interface command, not '" +
                                command.front() + "'");
  }
  // Stops the timer in case the command ended before the window ever showed.
  watcher.stop();
  if (outcome == Outcome::NotOpened) {
    throw std::runtime_error("the window '" + window + "' did not open");
  }
  if (outcome == Outcome::NotClickable) {
    throw std::runtime_error("the button '" + button + "' of the window '" + window +
                             "' could not be clicked (missing, hidden or disabled); the window "
                             "was closed");
  }
  out << "clicked " << button << " in " << window << "\n";
}

}  // namespace

// Indents each line by two spaces per depth. Controls are indexed from 1. A popup recurses into
// its own bar at depth + 1, so a menu's entries appear indented below it.
void ListControls(office::CommandBar& bar, std::ostream& out, int depth) {
  const auto controls = bar.Controls();
  for (int i = 1; i <= controls->Count(); ++i) {
    auto control = controls->Item(i);
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << TypeWord(control->Type())
        << " | " << control->Caption() << " | " << (control->Enabled() ? "enabled" : "disabled")
        << " | " << (control->Visible() ? "visible" : "hidden") << " | " << control->Tag() << "\n";
    if (auto popup = std::dynamic_pointer_cast<office::CommandBarPopup>(control)) {
      ListControls(*popup->CommandBar(), out, depth + 1);
    }
  }
}

// Returns true when the first word names a command here, and false for empty words or an unknown
// command. Failures inside a known command are thrown, not returned.
bool RunUiCommand(StandinHost& host, const std::vector<std::string>& words, std::ostream& out) {
  if (words.empty()) return false;
  const std::string& command = words.front();
  if (command == "bar") {
    Require(words, 2, "bar NAME");
    ListControls(*host.Bars().Item(words[1]), out);
  } else if (command == "bars") {
    for (int i = 1; i <= host.Bars().Count(); ++i) {
      auto bar = host.Bars().Item(i);
      out << bar->Name() << " | type " << bar->Type() << " | "
          << (bar->Visible() ? "visible" : "hidden") << "\n";
    }
  } else if (command == "click-bar") {
    Require(words, 2, "click-bar PATH");
    ClickIn(host.Bars(), words[1]);
  } else if (command == "context-menu") {
    auto menu = SelectedContextMenu(host);
    out << menu->Name() << "\n";
    ListControls(*menu, out, 1);
  } else if (command == "click-context") {
    Require(words, 2, "click-context CAPTION[/CAPTION]");
    auto menu = SelectedContextMenu(host);
    // The entry is clicked through the host's bars by the path "menu name/CAPTION", so nested
    // entries take further slashes.
    ClickIn(host.Bars(), menu->Name() + "/" + words[1]);
  } else if (command == "ribbon") {
    // The ribbon exists only from version 12, so earlier hosts get an error instead of an empty
    // dump.
    if (host.Version() < 12) throw std::runtime_error("this host version has no ribbon");
    out << host.Ribbon().Dump();
  } else if (command == "click-ribbon") {
    Require(words, 2, "click-ribbon ID");
    host.Ribbon().Click(words[1]);
  } else if (command == "ribbon-issues") {
    for (const auto& issue : host.Ribbon().Issues()) {
      out << issue.addIn << " | line " << issue.line << " | " << issue.message << "\n";
    }
  } else if (command == "vbe-bar") {
    Require(words, 2, "vbe-bar NAME");
    ListControls(*host.VbeBars().Item(words[1]), out);
  } else if (command == "click-vbe") {
    Require(words, 2, "click-vbe PATH");
    ClickIn(host.VbeBars(), words[1]);
  } else if (command == "project-menu") {
    ListControls(*ProjectWindowMenu(host), out);
  } else if (command == "click-project") {
    Require(words, 2, "click-project CAPTION[/CAPTION]");
    ClickIn(host.VbeBars(), ProjectWindowMenu(host)->Name() + "/" + words[1]);
  } else if (command == "answer-window") {
    Require(words, 4, "answer-window WINDOW BUTTON COMMAND...");
    // The words from the fourth on form the wrapped command. For example, "answer-window Dlg btnOK
    // click-ribbon X" runs ["click-ribbon", "X"] while watching for Dlg.
    AnswerWindow(host, words[1], words[2], {words.begin() + 3, words.end()}, out);
  } else if (command == "addins") {
    auto addIns = host.App()->COMAddIns();
    for (int i = 1; i <= addIns->Count(); ++i) {
      auto addIn = addIns->Item(i);
      // Connect is read here, not set; each add-in prints its ProgId and state.
      out << addIn->ProgId() << " | " << (addIn->Connect() ? "connected" : "not connected") << "\n";
    }
  } else if (command == "messages") {
    for (const auto& message : host.Messages()) out << message << "\n";
  } else {
    return false;
  }
  return true;
}

// Returns the help text for these commands; it must be kept in step with the words RunUiCommand
// accepts.
std::string UiCommandsHelp() {
  return R"TEXT(User-interface commands:
  bars                                the command bars: name, type, visible
  bar NAME                            a bar's controls: type, caption, enabled, visible, tag
  click-bar PATH                      click a control by its path of captions
                                      ("Menu Bar/&Tools/TAVRO-SVN/Export...")
  context-menu                        the context menu of the selected object, with states
  click-context CAPTION[/CAPTION]     click an entry of that context menu
  ribbon                              the ribbon as the user sees it (label, enabled, visible)
  click-ribbon ID                     click a ribbon control
  ribbon-issues                       the problems found in the add-ins' ribbon XML
  vbe-bar NAME                        a bar of the VBA editor
  click-vbe PATH                      click a control of the VBA editor's bars
  project-menu                        the project window's context menu (select-component first)
  click-project CAPTION[/CAPTION]     click an entry of it
  answer-window WINDOW BUTTON COMMAND...
                                      run COMMAND and click BUTTON in the window it opens
                                      (object names: answer-window TDlgImExport btnOK
                                      click-ribbon TAVROButtonExport)
  addins                              the add-ins and whether they are connected
  messages                            the messages the host showed
)TEXT";
}

}  // namespace standin
