// tavro_updater <process id>: waits until the given process (the host that had the add-in
// loaded) has ended, then replaces the add-in's files in the updater's own folder with those of
// the update package and tells the user the outcome.
//
// With TAVRO_UPDATER_HEADLESS set (to anything but empty or "0"), the final message is written
// to standard output as "<type>: <text>" instead of being shown in a box, for unattended runs.
#include <QApplication>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "platform/process/Process.h"
#include "platform/ui/QtUi.h"
#include "updater/uDlgUpdater.h"
#include "updater/uUpdater.h"

namespace {

bool Headless() {
  const char* value = std::getenv("TAVRO_UPDATER_HEADLESS");
  return value != nullptr && *value != '\0' && std::string(value) != "0";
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

void Tell(const tavro::TFinalMessage& message) {
  if (Headless()) {
    std::cout << TypeWord(message.Type) << ": " << message.Text << std::endl;
    return;
  }
  platform::QtUi ui;
  ui.ShowMessage(message.Type, platform::MessageButtons::Ok, "TAVRO-Updater", message.Text);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("TAVRO-Updater");
  QApplication::setApplicationDisplayName("TAVRO-Updater");

  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() != 2) return 0;

  const std::string argument = arguments.at(1).toStdString();
  const auto pid = tavro::ParseProcessId(argument);
  if (!pid) {
    Tell(tavro::InvalidArgumentMessage(argument));
    return 1;
  }

  try {
    platform::WaitForProcessEnd(*pid);
    // Give the system a moment to release the files the ended process had open.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  } catch (const std::exception& e) {
    Tell({platform::MessageType::Error,
          std::string("Fehler: Auf das Ende des Prozesses konnte nicht gewartet werden. Es wurde "
                      "nichts aktualisiert.\n\n") +
              e.what()});
    return 1;
  }

  const std::filesystem::path updaterFile =
      std::filesystem::path(QCoreApplication::applicationFilePath().toStdString());
  tavro::TDlgUpdater dialog(updaterFile);
  dialog.exec();
  Tell(tavro::FinalMessage(dialog.Outcome()));
  return dialog.Outcome().Result == tavro::TUpdateResult::Updated ? 0 : 1;
}
