#pragma once
// The stand-in's main window: the ribbon (versions 12 and later, with the Office menu or the
// backstage) or the menu bar and toolbars drawn from the command bars; the navigation pane
// (the database window before version 12) listing the objects by kind, whose selection is
// CurrentObjectType/CurrentObjectName and whose right click opens the context menu of the
// selected kind; the VBA editor's window with its bars and project window; a status bar.
// Everything an add-in adds appears there and works with the mouse. Widgets carry object names:
// ribbon controls their id, command-bar controls "cb:" and their tag (or caption without '&').
#include <QMainWindow>

#include <memory>
#include <string>

#include "standins/access/ui/Host.h"

class QMenu;
class QTabWidget;
class QToolBar;
class QTreeWidget;
class QPlainTextEdit;

namespace standin {

class HostWindow : public QMainWindow {
 public:
  explicit HostWindow(StandinHost& host, QWidget* parent = nullptr);
  ~HostWindow() override;

  // Shows a message of the host (a failed add-in) over `parent`, or on standard error without.
  static void ShowMessage(QWidget* parent, const std::string& text);
  // The object name of a command-bar control's widget or action.
  static QString ObjectNameOf(const host::office::CommandBarControl& control);

  // Draws everything again from the host's state.
  void Refresh();
  // Opens the context menu of the navigation pane's selection (as a right click does) and
  // returns it; nullptr when nothing is selected.
  QMenu* OpenContextMenu(const QPoint& globalPosition);
  // Shows the VBA editor's window.
  QMainWindow* ShowVbe();

  QTreeWidget* navigationPane() const { return navigation_; }
  QTabWidget* ribbon() const { return ribbon_; }
  QMainWindow* vbeWindow() const { return vbe_.get(); }

 private:
  void RefreshNavigation();
  void RefreshBars();
  void RefreshRibbon();
  void RefreshVbe();
  void RefreshStatus();
  // A menu with the controls of a bar; clicks go to `bars`.
  void FillMenu(QMenu& menu, host::office::CommandBar& bar, StandinCommandBars& bars);
  void FillToolBar(QToolBar& toolBar, host::office::CommandBar& bar, StandinCommandBars& bars);
  void Click(StandinCommandBars& bars, const std::shared_ptr<host::office::CommandBarControl>& c);
  void ClickRibbon(const std::string& id);
  void ScheduleRefresh();
  void ShowError(const std::exception& error);

  StandinHost& host_;
  QTreeWidget* navigation_ = nullptr;
  QTabWidget* ribbon_ = nullptr;
  std::unique_ptr<QMainWindow> vbe_;
  QTreeWidget* project_ = nullptr;
  QPlainTextEdit* code_ = nullptr;
  bool refreshing_ = false;
  // The change counts drawn last: a change made outside the window's own actions (an add-in
  // invalidating its ribbon, say) is drawn at the next look.
  std::uint64_t drawnRibbon_ = 0;
  std::uint64_t drawnBars_ = 0;
  std::uint64_t drawnVbeBars_ = 0;
  bool refreshPending_ = false;
  class ClickScope;
  // Clicks in progress (a modal dialog opened by one runs the event loop), and whether a
  // refresh waits for their end.
  int clicking_ = 0;
  bool refreshAfterClick_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace standin
