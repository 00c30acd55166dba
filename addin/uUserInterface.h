#pragma once
// The user interface of the add-in: the desktop's dialogs, or, for unattended runs, answers
// read from a script file.
//
// When TAVRO_UI_SCRIPT names a file, every dialog is answered from it (lines added while the
// add-in runs count too), one line per dialog in order:
//   message <Ok|Yes|No|Cancel> [part of the text]
//   input <the text entered>            input-cancel
// and every dialog and sound is appended, as it happens, to the file of the same name plus
// ".log" ("message (warning, OK) "TAVRO": "..."", "sound Success"). A dialog the script does
// not answer is logged as "unexpected: ..." and cancelled.
#include <memory>

namespace platform {
class Ui;
}

namespace tavro {

std::shared_ptr<platform::Ui> MakeUserInterface();

}  // namespace tavro
