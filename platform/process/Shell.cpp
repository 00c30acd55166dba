/*
 * Opens a path with the desktop's program, started detached so nothing waits for it, and hands
 * trashing to Qt's QFile::moveToTrash.
 */
#include "platform/process/Shell.h"

#include <QFile>
#include <QString>

#include <cstdlib>

#include "platform/process/Process.h"

namespace platform {

void OpenWithDesktop(const std::filesystem::path& fileOrFolder) {
  const char* configured = std::getenv("TAVRO_OPEN_COMMAND");
  ProcessStart start;
  // An empty variable counts as unset.
  start.program = configured && *configured ? configured : "xdg-open";
  start.arguments = {fileOrFolder.string()};
  StartDetached(start);
}

bool MoveToTrash(const std::filesystem::path& fileOrFolder) {
  return QFile::moveToTrash(QString::fromStdString(fileOrFolder.string()));
}

}  // namespace platform
