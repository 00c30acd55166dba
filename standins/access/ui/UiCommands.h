#pragma once
// The headless commands that drive the stand-in's user interface as a user does: context menus
// of the selected object, command-bar controls by path, ribbon controls by id, the VBA editor's
// bars and project window, the add-ins and their reports.
#include <ostream>
#include <string>
#include <vector>

#include "standins/access/ui/Host.h"

namespace standin {

// Runs one command of the user-interface side; false when `words` is none of them.
bool RunUiCommand(StandinHost& host, const std::vector<std::string>& words, std::ostream& out);

// The help text of these commands.
std::string UiCommandsHelp();

// The controls of a bar (or popup) with their states, indented by depth: one line each with
// type, caption, enabled/disabled, visible/hidden, tag.
void ListControls(host::office::CommandBar& bar, std::ostream& out, int depth = 0);

}  // namespace standin
