#include "fuzz/HostEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "foundation/uSettingsManager.h"
#include "fuzz/FuzzSupport.h"
#include "standins/access/app/Application.h"

namespace fuzz {

HostEnvironment::HostEnvironment(bool withDatabase, const Preparation& prepare) {
  const std::filesystem::path folder = ScratchFolder();
  ::setenv("APPDATA", (folder / "appdata").c_str(), 1);
  std::filesystem::create_directories(folder / "addin");
  globals_->ModuleFile = folder / "addin" / "tavro_svn.so";
  globals_->SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
  globals_->SettingsManager->Language = 2000;
  // Without a database, application_ stays null, so application() must not be called and the
  // destructor skips closing.
  if (!withDatabase) return;
  standin::ApplicationOptions options;
  options.version = 11;
  application_ = standin::StandinApplication::Create(options);
  globals_->Application = application_;
  globals_->AccessVersion = 11;
  application_->NewCurrentDatabase((folder / "fuzz.mdb").string());
  if (prepare) prepare(*application_);
}

HostEnvironment::~HostEnvironment() {
  // The database is closed before the global reference is dropped.
  if (application_) application_->CloseCurrentDatabase();
  globals_->Application.reset();
}

}  // namespace fuzz
