#pragma once
// Checked access to the process-wide services for the units that act on the user's behalf: each
// accessor throws std::logic_error naming the missing service instead of handing out null.
#include <string>

namespace host {
class Application;
}
namespace platform {
class Ui;
}

namespace tavro {

class TSettingsManager;
class TTortoiseSVN;

// The host the add-in is connected to.
host::Application& Host();
// The settings manager.
TSettingsManager& Settings();
// Message boxes and the other modal interactions.
platform::Ui& UserInterface();
// The TortoiseSVN runner (its definition is in vcs/uSvnWizard.h).
TTortoiseSVN& Runner();
// Writes one entry to the log; nothing when there is no log (or no process-wide state).
void Log(const std::string& text);

}  // namespace tavro
