/*
 * Each accessor reads one member of Globals() and returns a reference to the object it holds,
 * throwing std::logic_error with a message naming the service when that member is empty.
 */
#include "foundation/uServices.h"

#include <stdexcept>

#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"

namespace tavro {

host::Application& Host() {
  const auto& app = Globals().Application;
  if (!app) throw std::logic_error("The add-in is not connected to a host");
  return *app;
}

TSettingsManager& Settings() {
  const auto& settings = Globals().SettingsManager;
  if (!settings) throw std::logic_error("The add-in's settings are not loaded");
  return *settings;
}

platform::Ui& UserInterface() {
  const auto& ui = Globals().Ui;
  if (!ui) throw std::logic_error("The add-in has no user interface");
  return *ui;
}

TTortoiseSVN& Runner() {
  const auto& runner = Globals().TortoiseSVN;
  if (!runner) throw std::logic_error("The add-in's TortoiseSVN runner does not exist");
  return *runner;
}

void Log(const std::string& text) {
  // Goes through GlobalsOrNull and checks the log writer, so, unlike the accessors above, a
  // missing service makes it write nothing rather than throw.
  if (const TGlobals* globals = GlobalsOrNull(); globals && globals->LogWriter) {
    globals->LogWriter->AddEntry(text);
  }
}

}  // namespace tavro
