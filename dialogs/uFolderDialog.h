#pragma once
// A folder browser: the caller sets a title, a prompt and the folder to start in; Execute shows
// the browser of the user interface and, on OK, leaves the chosen folder in Directory with a
// trailing separator.
#include <set>
#include <string>

namespace tavro {

enum class TFolderOption { doShowStatus, doUseNewStyle, doShowHint };

class TFolderDialog {
 public:
  std::string Title;    // the browser window's caption
  std::string Caption;  // the prompt above the folder tree
  std::set<TFolderOption> Options;
  bool ForceBackslash = true;  // kept for callers that set it; the result always ends in "/"
  // In: the folder to preselect (one trailing separator is ignored). Out: the chosen folder.
  std::string Directory;

  // True when the user chose a folder; false (Directory unchanged) when cancelled or when no
  // user interface is available.
  bool Execute();
};

}  // namespace tavro
