#pragma once
// The built-in command bars of the host and of its VBA editor, by version and language, with
// the names add-ins look for.
#include <string>
#include <vector>

#include "addin/host/Office.h"
#include "standins/access/ui/CommandBars.h"

namespace standin {

struct ControlSpec {
  host::office::MsoControlType type = host::office::msoControlButton;
  int id = 1;
  std::string caption;
  bool beginGroup = false;
  std::vector<ControlSpec> controls;  // a popup's controls
};

struct BarSpec {
  std::string name;
  host::office::MsoBarType type = host::office::msoBarTypeNormal;
  host::office::MsoBarPosition position = host::office::msoBarTop;
  bool visible = false;
  int rowIndex = 0;
  std::vector<ControlSpec> controls;
};

std::vector<BarSpec> BuiltinBars(BarSet set, int version, HostLanguage language);

// The name of the context menu the navigation pane (database window before version 12) opens
// for an object type (AcObjectType); empty for a type without one.
std::string ContextMenuOfType(int objectType, int version);

}  // namespace standin
