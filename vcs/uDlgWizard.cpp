#include "vcs/uDlgWizard.h"

#include <stdexcept>

#include "addin/host/Access.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uServices.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/process/Shell.h"
#include "platform/ui/Ui.h"
#include "platform/util/Util.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCaption = "TAVRO";

// The folder of the configuration file (normally "<application data>/TAVRO/").
fs::path ConfigRoot() {
  return Settings().ConfigFile.parent_path();
}

std::string DatabaseBaseName() {
  const auto project = Globals().Application->CurrentProject();
  return fs::path(project->Name()).stem().string();
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

std::string RepositoryUrl(const fs::path& repositoryFolder) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  const std::string path = fs::absolute(repositoryFolder).lexically_normal().generic_string();
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return WithoutTrailingSeparator(url);
}

bool ConfirmExistingFolders(const std::string& sourceFolder, const std::string& repositoryFolder) {
  const bool source = platform::PathExists(sourceFolder);
  const bool repository = platform::PathExists(repositoryFolder);
  if (!source && !repository) return true;
  std::string text;
  if (source && repository) {
    text = GetTextFmt(682, sourceFolder, repositoryFolder, GetText(685));
  } else if (source) {
    text = GetTextFmt(683, sourceFolder, GetText(685));
  } else {
    text = GetTextFmt(684, repositoryFolder, GetText(685));
  }
  return UserInterface().ShowMessage(platform::MessageType::Warning,
                                     platform::MessageButtons::YesNo, kCaption,
                                     text) == platform::DialogResult::Yes;
}

TAddDatabaseFolders AddDatabaseFolders() {
  const std::string base = DatabaseBaseName();
  TAddDatabaseFolders folders;
  folders.Repository = ConfigRoot() / "Repositories" / base;
  // The project folder in force (also one relative to the database), else the default.
  const std::string projectFolder = Settings().GetProjectFolder();
  folders.Source = projectFolder.empty() ? ConfigRoot() / "Source" / base
                                         : fs::path(WithoutTrailingSeparator(projectFolder));
  return folders;
}

bool AddDatabase(bool quiet) {
  if (!IsDatabaseOpen()) throw std::runtime_error("No database is open");
  const TAddDatabaseFolders folders = AddDatabaseFolders();
  const std::string source = folders.Source.string();
  const std::string repository = folders.Repository.string();
  if (!ConfirmExistingFolders(source, repository)) return false;

  const fs::path oldWorkingCopy = folders.Source / ".svn";
  if (platform::PathExists(oldWorkingCopy) && !platform::MoveToTrash(oldWorkingCopy)) {
    throw std::runtime_error("The folder '" + source +
                             "' is a working copy whose administrative folder cannot be moved "
                             "to the trash");
  }
  fs::create_directories(folders.Repository);
  fs::create_directories(folders.Source);
  TSettingsManager& settings = Settings();
  if (!settings.WriteDatabaseSettings(source + "/", settings.GetAdditionalFolders())) {
    throw std::runtime_error("Cannot write the settings file of '" + CurrentDatabaseName() + "'");
  }
  settings.ProjectFolder = source + "/";
  TTortoiseSVN& runner = Runner();
  runner.Path = source;
  runner.CreateRepositoryQuiet(repository);
  runner.Checkout(source, RepositoryUrl(folders.Repository), true);

  const bool done = platform::PathExists(folders.Repository / "db") &&
                    platform::PathExists(folders.Source / ".svn");
  if (done) {
    Log(GetTextFmt(681, "'" + CurrentDatabaseName() + "' "));
    if (!quiet) UserInterface().ShowInformation(kCaption, GetTextFmt(681, ""));
  } else {
    Log("[ERR] " + GetText(686));
    if (!quiet) UserInterface().ShowError(kCaption, GetText(686));
  }
  return done;
}

}  // namespace tavro
