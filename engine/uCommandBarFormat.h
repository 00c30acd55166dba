#pragma once
// Custom command bars as files of the project folder: the bar's settings and, to any depth,
// its controls with their settings and button faces.
//
// The file is UTF-8 XML with the declaration version "1.0", encoding "utf-8", standalone
// "yes", indented by two blanks, every line ended by CR LF:
//
//   <CommandBar name="Kunden">
//     <AdaptiveMenu value="False" />          pop-up bars (type 2) only
//     <Context value="..." /> <Description value="..." /> <Enabled value="True" />
//     <Position value="1" /> <Protection value="0" /> <RowIndex value="3" />
//     <Type value="0" /> <Visible value="True" />
//     <Controls>
//       <Control id="1"> <BeginGroup value="False" /> ... <Visible value="True" />
//         <BuiltInFace value="False" /> <Style value="3" /> <ShortcutText value="" />
//         <HyperlinkType value="0" /> <OnAction value="=Open()" />
//         <ImageData>Qk02...(the face as a Windows bitmap file, Base64 in lines of 76)</ImageData>
//       </Control>
//       <Control id="1"> ... <Type value="10" /> ... <Control id="1"> ... </Control> </Control>
//     </Controls>
//   </CommandBar>
//
// A built-in bar, and a bar without controls, are written as an empty file.
//
// Button faces pass through the system clipboard (the host copies and pastes faces only that
// way); what the clipboard held before is put back afterwards.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <pugixml.hpp>

namespace host::office {
class CommandBar;
class CommandBarButton;
class CommandBarControl;
class CommandBarControls;
}  // namespace host::office

namespace tavro {

// The text of the file of the bar `name`; empty for a built-in bar or one without controls.
// Throws when the bar cannot be read.
std::string WriteCommandBar(const std::string& name);
// Adds the <Control> element of one control (and of the controls of a pop-up) under parent.
// A property that cannot be read is logged; the element stays as far as it was written.
void WriteControl(pugi::xml_node parent, host::office::CommandBarControl& control);
// Writes the file of the bar `name` to `file`. False (logged) on failure.
bool ExportCommandBar(const std::string& name, const std::filesystem::path& file);

// Makes the bar the file describes. An existing bar of that name is replaced (Overwrite on) or
// renamed to the first free name of name1, name2, ... (Overwrite off), only once the new bar
// stands; a file that cannot be read (not well-formed, another kind, broken Base64, a face
// that is no bitmap) changes nothing. A control that cannot be made or set is logged and
// skipped. False (logged once, naming the file and the fault) on failure.
bool ReadCommandBar(const std::filesystem::path& file);
// Makes one control from a <Control> element among `controls`: parentType -1 for a bar's
// controls, 10 for a pop-up's.
void ReadControl(host::office::CommandBarControls& controls, int parentType,
                 pugi::xml_node element);

// The host's bar of that name; nullptr when there is none (or no command bars at all).
std::shared_ptr<host::office::CommandBar> CommandBarByName(const std::string& name);
// Gives the bar `name` the first free name of name1, name2, ...; the new name, or nothing when
// there is no such bar. Throws when the rename fails.
std::optional<std::string> RenameCommandBar(const std::string& name);

// The button's face as a Windows bitmap file in MIME-form Base64 (CR LF after every 76
// characters). Throws when the face cannot be had.
std::string CopyButtonFace(host::office::CommandBarButton& button);
// Sets the button's face from such text. Logs the failure (with the button's caption).
void PasteButtonFace(host::office::CommandBarButton& button, const std::string& base64);

}  // namespace tavro
