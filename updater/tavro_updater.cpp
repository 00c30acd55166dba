// tavro_updater <process id>: waits until the given process (the host that had the add-in
// loaded) has ended, then replaces the add-in's files in the updater's own folder with those of
// the update package and tells the user the outcome.
//
// The arguments are checked before any window system is touched. Without a display (no
// QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY), or with TAVRO_UPDATER_HEADLESS set (to anything
// but empty or "0"), it runs without a window: the files being fetched are named on standard
// error and the final message is written to standard output as "<type>: <text>".
#include <QApplication>
#include <QCoreApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include "platform/process/Process.h"
#include "platform/ui/QtUi.h"
#include "updater/uDlgUpdater.h"
#include "updater/uUpdater.h"

namespace {

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool HeadlessRequested() {
  const char* value = std::getenv("TAVRO_UPDATER_HEADLESS");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Whether a window can be shown at all: a platform chosen for Qt, or an X or Wayland display.
bool HasDisplay() {
  return IsSet("QT_QPA_PLATFORM") || IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

const char* TypeWord(platform::MessageType type) {
  switch (type) {
    case platform::MessageType::Error:
      return "error";
    case platform::MessageType::Warning:
      return "warning";
    case platform::MessageType::Information:
      return "information";
    case platform::MessageType::Confirmation:
      return "confirmation";
  }
  return "message";
}

void Tell(bool headless, const tavro::TFinalMessage& message) {
  if (headless) {
    std::cout << TypeWord(message.Type) << ": " << message.Text << std::endl;
    return;
  }
  platform::QtUi ui;
  ui.ShowMessage(message.Type, platform::MessageButtons::Ok, "TAVRO-Updater", message.Text);
}

// Progress without a window: each file named on standard error.
class ConsoleProgress : public tavro::IUpdateProgress {
 public:
  void FileStarted(const tavro::TUpdateFile& file) override {
    std::cerr << "tavro_updater: downloading " << file.Name;
    if (file.Size) std::cerr << " (" << *file.Size << " bytes)";
    std::cerr << std::endl;
  }
  void BytesReceived(std::uint64_t) override {}
};

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, or nothing is done; checked before Qt starts, which would abort
  // without a display.
  if (argc != 2) return 0;
  const std::string argument = argv[1];

  const bool headless = HeadlessRequested() || !HasDisplay();
  if (!HeadlessRequested() && headless) {
    std::cerr << "tavro_updater: no display (neither QT_QPA_PLATFORM, DISPLAY nor "
                 "WAYLAND_DISPLAY is set): updating without a window, the result follows on "
                 "standard output"
              << std::endl;
  }
  std::unique_ptr<QCoreApplication> app;
  if (headless) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    app = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationDisplayName("TAVRO-Updater");
  }
  QCoreApplication::setApplicationName("TAVRO-Updater");

  const auto pid = tavro::ParseProcessId(argument);
  if (!pid) {
    Tell(headless, tavro::InvalidArgumentMessage(argument));
    return 1;
  }

  try {
    platform::WaitForProcessEnd(*pid);
    // Give the system a moment to release the files the ended process had open.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& e) {
    Tell(headless,
         {platform::MessageType::Error,
          std::string("Fehler: Auf das Ende des Prozesses konnte nicht gewartet werden. Es wurde "
                      "nichts aktualisiert.\n\n") +
              e.what()});
    return 1;
  }

  const std::filesystem::path updaterFile =
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdString());
  tavro::TUpdateOutcome outcome;
  if (headless) {
    ConsoleProgress progress;
    outcome = tavro::RunUpdate(updaterFile.parent_path(), progress);
  } else {
    tavro::TDlgUpdater dialog(updaterFile);
    dialog.exec();
    outcome = dialog.Outcome();
  }
  Tell(headless, tavro::FinalMessage(outcome));
  return outcome.Result == tavro::TUpdateResult::Updated ? 0 : 1;
}
