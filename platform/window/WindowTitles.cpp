/*
 * Lets processes find and close each other's windows by title through files in a per-user folder.
 * Each WindowAnnouncement writes a "<pid>\n<title>" file. It then watches for a ".close" file next
 * to it, using folder change notices and a timer, and runs its callback when one appears.
 * WidgetAnnouncer ties one announcement to a widget's visibility and title. ListAnnouncedWindows
 * reads the announcement files and removes those whose process is gone. CloseWindowByTitle writes
 * close requests for matching windows, then waits, pumping Qt events, until their announcements
 * vanish or their owners die.
 */
#include "platform/window/WindowTitles.h"

#include "platform/text/AtomicFile.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace platform {
namespace {

constexpr const char* kAnnouncementExtension = ".window";
constexpr const char* kCloseRequestExtension = ".close";
constexpr std::chrono::milliseconds kOwnerPollInterval{100};
constexpr std::chrono::milliseconds kWaitStep{10};

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool ProcessIsAlive(pid_t pid) {
  if (pid <= 0) return false;
  // Signal 0 sends nothing and only checks. EPERM means the process exists but cannot be
  // signalled, so it counts as alive.
  return ::kill(pid, 0) == 0 || errno == EPERM;
}

// Reads "<pid>\n<title>"; false when the file is gone or malformed.
bool ReadAnnouncement(const fs::path& file, AnnouncedWindow& window) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::string pidLine;
  if (!std::getline(in, pidLine)) return false;
  char* end = nullptr;
  const long pid = std::strtol(pidLine.c_str(), &end, 10);
  // The whole first line must be a positive decimal number, so "12a", "12\r", "" and "0" are
  // rejected. Everything after it, newlines included, becomes the title.
  if (end == pidLine.c_str() || *end != '\0' || pid <= 0) return false;
  window.pid = static_cast<pid_t>(pid);
  window.title.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  window.file = file;
  return true;
}

fs::path CloseRequestFor(const fs::path& announcement) {
  fs::path request = announcement;
  // Example: "123-9-1.window" becomes "123-9-1.close" in the same folder.
  request.replace_extension(kCloseRequestExtension);
  return request;
}

void RemoveQuietly(const fs::path& file) {
  std::error_code ignored;  // another process may have removed it first
  fs::remove(file, ignored);
}

void PumpEventsFor(std::chrono::milliseconds step) {
  if (QCoreApplication::instance()) {
    // processEvents runs for at most the step, and the sleep then adds the step again, so each
    // call lasts at least one step.
    QCoreApplication::processEvents(QEventLoop::AllEvents, static_cast<int>(step.count()));
  }
  std::this_thread::sleep_for(step);
}

// Keeps a widget announced while it is visible; a child of the widget.
class WidgetAnnouncer : public QObject {
 public:
  static constexpr const char* kObjectName = "tavroWindowAnnouncer";

  explicit WidgetAnnouncer(QWidget* window) : QObject(window), window_(window) {
    setObjectName(kObjectName);
    window->installEventFilter(this);
    // A widget that is already visible gets no Show event, so it is announced here.
    if (window->isVisible()) Announce();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Every case returns false, so the widget still receives all of its events.
    if (watched != window_) return false;
    switch (event->type()) {
      case QEvent::Show:
        Announce();
        break;
      case QEvent::Hide:
        // Destroying the announcement removes its files, so a hidden window no longer appears in
        // the listing.
        announcement_.reset();
        break;
      case QEvent::WindowTitleChange:
        if (announcement_) announcement_->SetTitle(window_->windowTitle().toStdString());
        break;
      default:
        break;
    }
    return false;
  }

 private:
  void Announce() {
    // This guard keeps repeated Show events from creating a second file for the same window.
    if (announcement_) return;
    QWidget* window = window_;
    // A close request calls close() on the widget. If that hides the widget, the Hide event then
    // destroys this announcement.
    announcement_ = std::make_unique<WindowAnnouncement>(window->windowTitle().toStdString(),
                                                         [window] { window->close(); });
  }

  QWidget* window_;
  std::unique_ptr<WindowAnnouncement> announcement_;
};

}  // namespace

fs::path WindowAnnouncementFolder() {
  fs::path folder;
  // TAVRO_WINDOW_DIR comes first, then a subfolder of XDG_RUNTIME_DIR, then a temp subfolder named
  // with the user id.
  if (const std::string explicitFolder = Env("TAVRO_WINDOW_DIR"); !explicitFolder.empty()) {
    folder = explicitFolder;
  } else if (const std::string runtime = Env("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = fs::path(runtime) / "tavro-windows";
  } else {
    folder = fs::temp_directory_path() / ("tavro-windows-" + std::to_string(::getuid()));
  }
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) {
    throw std::runtime_error("cannot create the window announcement folder " + folder.string() +
                             ": " + error.message());
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    throw std::runtime_error("the window announcement folder " + folder.string() +
                             " is not a folder");
  }
  // stat follows links, so the type and owner checked here are those of the folder actually used.
  if (info.st_uid != ::getuid()) {
    throw std::runtime_error("the window announcement folder " + folder.string() +
                             " belongs to another user");
  }
  // Access is replaced with owner read, write and execute only.
  fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
  return folder;
}

std::vector<AnnouncedWindow> ListAnnouncedWindows() {
  std::vector<AnnouncedWindow> windows;
  std::error_code error;
  // WindowAnnouncementFolder may throw. A directory error ends the loop and returns the windows
  // found so far.
  for (fs::directory_iterator it(WindowAnnouncementFolder(), error), end; !error && it != end;
       it.increment(error)) {
    const fs::path& file = it->path();
    if (file.extension() != kAnnouncementExtension) continue;
    AnnouncedWindow window;
    if (!ReadAnnouncement(file, window)) continue;
    if (!ProcessIsAlive(window.pid)) {
      // Left behind by a process that ended without withdrawing it.
      RemoveQuietly(file);
      RemoveQuietly(CloseRequestFor(file));
      continue;
    }
    windows.push_back(std::move(window));
  }
  return windows;
}

WindowAnnouncement::WindowAnnouncement(const std::string& title,
                                       std::function<void()> onCloseRequest)
    : title_(title), onCloseRequest_(std::move(onCloseRequest)) {
  const fs::path folder = WindowAnnouncementFolder();
  // Unique also across processes that reuse an ended process's id, so an announcement never
  // takes the name of an older one that someone may remember (CloseWindowByTitle's openBefore).
  static std::atomic<unsigned long> counter{0};
  std::ostringstream name;
  // The name is built from the pid, clock ticks and a counter within this process. The counter
  // separates announcements made in the same tick.
  name << ::getpid() << '-' << std::chrono::system_clock::now().time_since_epoch().count() << '-'
       << ++counter << kAnnouncementExtension;
  file_ = folder / name.str();
  closeRequest_ = CloseRequestFor(file_);
  // Any request already lying under the new name is cleared first, so only a request made later
  // triggers the callback.
  RemoveQuietly(closeRequest_);
  Write();

  // The watcher reacts at once where the file system reports changes; the timer covers file
  // systems that do not.
  watcher_.addPath(QString::fromStdString(folder.string()));
  // Both connections use members as their context, so they end when this object is destroyed.
  QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                   [this] { CheckForCloseRequest(); });
  QObject::connect(&poll_, &QTimer::timeout, &poll_, [this] { CheckForCloseRequest(); });
  poll_.start(kOwnerPollInterval);
}

WindowAnnouncement::~WindowAnnouncement() {
  RemoveQuietly(file_);
  RemoveQuietly(closeRequest_);
}

void WindowAnnouncement::SetTitle(const std::string& title) {
  title_ = title;
  Write();
}

void WindowAnnouncement::Write() const {
  // Written atomically, so a reader never sees a half-written pid line and skips the file as
  // malformed.
  WriteFileAtomically(file_, std::to_string(::getpid()) + "\n" + title_);
}

void WindowAnnouncement::CheckForCloseRequest() {
  std::error_code error;
  // The request is removed before the callback is queued. A watcher notice and a timer tick that
  // both fire therefore trigger it only once.
  if (!fs::exists(closeRequest_, error)) return;
  RemoveQuietly(closeRequest_);
  // The callback usually destroys this object, so it runs after the signal that got us here
  // has returned; it is dropped when this object is gone by then.
  if (onCloseRequest_) QTimer::singleShot(0, &poll_, onCloseRequest_);
}

void AnnounceWindow(QWidget* window) {
  if (!window) return;
  // An announcer child found by its object name means the widget is already announced, so a
  // repeated call does nothing.
  if (window->findChild<QObject*>(WidgetAnnouncer::kObjectName, Qt::FindDirectChildrenOnly)) {
    return;
  }
  new WidgetAnnouncer(window);  // owned by the widget as its child
}

bool CloseWindowByTitle(const std::string& title, std::chrono::milliseconds timeout,
                        const std::vector<AnnouncedWindow>& openBefore) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // A window counts as open before only when both its file and its pid match an entry of
  // openBefore.
  const auto wasOpenBefore = [&openBefore](const AnnouncedWindow& window) {
    return std::any_of(openBefore.begin(), openBefore.end(), [&](const AnnouncedWindow& old) {
      return old.file == window.file && old.pid == window.pid;
    });
  };
  std::vector<fs::path> requested;  // announcements we asked to close
  for (;;) {
    // Requests are written on the first pass that finds matches, and later passes only watch them.
    // Until then the folder is listed again on each pass, so a window that appears before the
    // deadline is still asked to close.
    if (requested.empty()) {
      for (const AnnouncedWindow& window : ListAnnouncedWindows()) {
        if (window.title != title || wasOpenBefore(window)) continue;
        WriteFileAtomically(CloseRequestFor(window.file), {});
        requested.push_back(window.file);
      }
    } else {
      std::erase_if(requested, [](const fs::path& file) {
        AnnouncedWindow window;
        // A request counts as answered when its announcement is gone or unreadable, or when its
        // owner has died.
        return !ReadAnnouncement(file, window) || !ProcessIsAlive(window.pid);
      });
      // True only once every requested window has gone. Finding no window before the deadline also
      // ends in false.
      if (requested.empty()) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Events are pumped while waiting so that a window of this same process can notice its request
    // and close.
    PumpEventsFor(kWaitStep);
  }
  // Withdraw the requests nobody answered, so that they cannot close a window later.
  for (const fs::path& file : requested) RemoveQuietly(CloseRequestFor(file));
  return false;
}

}  // namespace platform
