#pragma once
// Finding and closing the top-level windows of our own processes by their titles.
//
// Each process announces its open top-level windows as small files in a per-user folder
// (one file per window: the owner's process id and the window's title). Another process, or
// the same one, asks for a window to be closed by writing a close request beside the
// announcement; the owner notices the request and closes its window, which removes the
// announcement. Announcements of processes that no longer exist are ignored and removed.
#include <sys/types.h>

#include <QFileSystemWatcher>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace platform {

// The folder of the announcements: $TAVRO_WINDOW_DIR when set; else "tavro-windows" in
// $XDG_RUNTIME_DIR; else "tavro-windows-<uid>" in the temporary folder. Created (private to
// the user) when missing; throws std::runtime_error when it cannot be created or belongs to
// another user.
std::filesystem::path WindowAnnouncementFolder();

struct AnnouncedWindow {
  pid_t pid = 0;
  std::string title;
  std::filesystem::path file;  // the announcement file
};

// The windows announced by processes that are still running.
std::vector<AnnouncedWindow> ListAnnouncedWindows();

// Announces one window of this process under a title for as long as the object lives, and
// calls `onCloseRequest` (on this thread, from the event loop) when another party asks for
// the window to be closed. The owner is expected to close its window and destroy the
// announcement then.
class WindowAnnouncement {
 public:
  WindowAnnouncement(const std::string& title, std::function<void()> onCloseRequest);
  ~WindowAnnouncement();
  WindowAnnouncement(const WindowAnnouncement&) = delete;
  WindowAnnouncement& operator=(const WindowAnnouncement&) = delete;

  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);

 private:
  void Write() const;
  void CheckForCloseRequest();

  std::string title_;
  std::function<void()> onCloseRequest_;
  std::filesystem::path file_;
  std::filesystem::path closeRequest_;
  QFileSystemWatcher watcher_;
  QTimer poll_;
};

// Announces a top-level widget while it is visible, under its current window title, and
// closes it (QWidget::close) on a close request. The bookkeeping lives in a child object of
// the widget, so it ends with the widget. Calling it again for the same widget does nothing.
void AnnounceWindow(QWidget* window);

// Waits up to `timeout` for a window titled exactly `title` to be announced by any of this
// user's processes, asks its owner to close it, and waits (within the same time) until it has
// closed. Keeps this thread's Qt events flowing while it waits, so windows of this process
// can answer too. True when such a window existed and has closed; false after the timeout.
//
// Windows listed in `openBefore` are left alone: pass ListAnnouncedWindows() taken before
// starting whatever is to show the awaited window, so that an older window of the same title
// (left open by an earlier run) neither ends the wait nor is closed in its place.
bool CloseWindowByTitle(const std::string& title, std::chrono::milliseconds timeout,
                        const std::vector<AnnouncedWindow>& openBefore = {});

}  // namespace platform
