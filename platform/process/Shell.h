#pragma once
// The desktop's services for files: open with the associated program, the trash.
// (Silent deletion of a folder tree is platform/util's DeleteFolderTree.)
#include <filesystem>

namespace platform {

// Opens a file or folder with the desktop's associated program: the program named by the
// environment variable TAVRO_OPEN_COMMAND when it is set and not empty, else `xdg-open`. The
// path is passed as the program's only argument. Does not wait. Throws ProcessError naming the
// program when it cannot be started.
void OpenWithDesktop(const std::filesystem::path& fileOrFolder);

// Moves a file or folder to the desktop's trash. False when it could not be moved (it is then
// left where it was).
bool MoveToTrash(const std::filesystem::path& fileOrFolder);

}  // namespace platform
