#include "platform/process/Shell.h"

#include <QFile>
#include <QString>

#include <cstdlib>

#include "platform/process/Process.h"

namespace platform {

void OpenWithDesktop(const std::filesystem::path& fileOrFolder) {
  const char* configured = std::getenv("TAVRO_OPEN_COMMAND");
  ProcessStart start;
  start.program = configured && *configured ? configured : "xdg-open";
  start.arguments = {fileOrFolder.string()};
  StartDetached(start);
}

bool MoveToTrash(const std::filesystem::path& fileOrFolder) {
  return QFile::moveToTrash(QString::fromStdString(fileOrFolder.string()));
}

bool DeleteFolderTree(const std::filesystem::path& folder, std::error_code& error) {
  error.clear();
  if (folder.empty()) {
    error = std::make_error_code(std::errc::invalid_argument);
    return false;
  }
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  if (resolved == resolved.root_path()) {
    // Never wipe a whole file system because a caller passed "/" or "..".
    error = std::make_error_code(std::errc::operation_not_permitted);
    return false;
  }
  std::filesystem::remove_all(folder, error);
  return !error;
}

bool DeleteFolderTree(const std::filesystem::path& folder) {
  std::error_code ignored;
  return DeleteFolderTree(folder, ignored);
}

}  // namespace platform
