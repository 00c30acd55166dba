#include "dialogs/uFolderDialog.h"

#include "foundation/uGlobals.h"
#include "platform/ui/Ui.h"

namespace tavro {

bool TFolderDialog::Execute() {
  TGlobals* globals = GlobalsOrNull();
  if (!globals || !globals->Ui) return false;
  std::string start = Directory;
  if (start.size() > 1 && start.back() == '/') start.pop_back();
  // The browser shows one text: the title when set, else the prompt.
  const std::string caption = Title.empty() ? Caption : Title;
  const auto chosen = globals->Ui->BrowseForFolder(caption, start);
  if (!chosen) return false;
  std::string folder = chosen->string();
  if (folder.empty()) return false;
  if (folder.back() != '/') folder += '/';
  Directory = std::move(folder);
  return true;
}

}  // namespace tavro
