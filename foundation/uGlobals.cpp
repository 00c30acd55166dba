#include "foundation/uGlobals.h"

#include <stdexcept>

#include "addin/host/Office.h"
#include "addin/host/Ribbon.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/format/LocaleSettings.h"
#include "platform/process/Environment.h"

namespace tavro {

namespace {
// The installed state; set and restored only by TGlobalsScope.
TGlobals* current = nullptr;
}  // namespace

TGlobals::TGlobals()
    : ModuleFile(platform::ModuleFolder() / "tavro_svn.so"),
      RegionalSettings(platform::UserFormatSettings()) {}

TGlobals::~TGlobals() {
  FreeServices();
}

void TGlobals::FreeServices() {
  ControlList.clear();
  SettingsManager.reset();
  DMTavro.reset();
  TortoiseSVN.reset();
  LogWriter.reset();
  EventHandlers.reset();
}

TGlobals& Globals() {
  if (current == nullptr) {
    throw std::logic_error("The add-in's process-wide state has not been created");
  }
  return *current;
}

TGlobals* GlobalsOrNull() {
  return current;
}

TGlobalsScope::TGlobalsScope() : globals_(std::make_unique<TGlobals>()), previous_(current) {
  current = globals_.get();
}

TGlobalsScope::~TGlobalsScope() {
  // Services may log while they are torn down, so they go while this state is still current.
  globals_->FreeServices();
  current = previous_;
}

}  // namespace tavro
