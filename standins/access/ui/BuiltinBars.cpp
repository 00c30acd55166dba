/*
 * Builds the built-in command bar layouts for the application and for the VBA editor, with English
 * or German captions, and maps an object type to the name of its context menu. Command constants
 * pair a control id with two captions. Button and Popup turn them into ControlSpec values,
 * ContextMenu gives the shared pop-up layout, and AccessBars and VbeBars put whole sets together.
 * The names that ContextMenuOfType returns for a version are among those AccessBars builds for
 * that version, so both must change together.
 */
#include "standins/access/ui/BuiltinBars.h"

namespace standin {
namespace {

using host::office::msoControlButton;
using host::office::msoControlPopup;

// Built-in commands with Office's control ids.
struct Command {
  // Used unchanged as the control's id.
  int id;
  // The & marks the access-key letter, in both captions.
  const char* en;
  const char* de;
};
constexpr Command kOpen{23, "&Open", "Ö&ffnen"};
constexpr Command kDesign{1945, "&Design View", "&Entwurfsansicht"};
constexpr Command kCut{21, "Cu&t", "&Ausschneiden"};
constexpr Command kCopy{19, "&Copy", "&Kopieren"};
constexpr Command kPaste{22, "&Paste", "&Einfügen"};
constexpr Command kDelete{478, "&Delete", "&Löschen"};
constexpr Command kRename{1948, "Re&name", "&Umbenennen"};
constexpr Command kProperties{222, "P&roperties", "&Eigenschaften"};
constexpr Command kSave{3, "&Save", "&Speichern"};
constexpr Command kPrint{4, "&Print...", "&Drucken..."};
constexpr Command kNew{18, "&New...", "&Neu..."};
constexpr Command kClose{106, "&Close", "S&chließen"};
constexpr Command kExit{752, "E&xit", "&Beenden"};
constexpr Command kUndo{128, "&Undo", "&Rückgängig"};
constexpr Command kOptions{522, "&Options...", "&Optionen..."};
constexpr Command kAbout{927, "&About", "&Info"};
constexpr Command kCompile{578, "&Compile", "&Kompilieren"};
constexpr Command kReferences{2, "&References...", "&Verweise..."};
constexpr Command kRun{186, "&Run", "&Ausführen"};
constexpr Command kInsertModule{1800, "&Module", "&Modul"};
constexpr Command kInsertClass{1801, "&Class Module", "&Klassenmodul"};
constexpr Command kImportFile{2557, "&Import File...", "Datei &importieren..."};
constexpr Command kExportFile{2558, "&Export File...", "Datei &exportieren..."};
constexpr Command kViewCode{2558 + 100, "View &Code", "&Code anzeigen"};
constexpr Command kViewObject{2559 + 100, "View O&bject", "&Objekt anzeigen"};
constexpr Command kAddInManager{2735, "&Add-In Manager...", "&Add-In-Manager..."};

// German picks the de caption, and every other language gets en. beginGroup true starts a new
// group before this control.
ControlSpec Button(const Command& c, HostLanguage language, bool beginGroup = false) {
  return {msoControlButton, c.id, language == HostLanguage::German ? c.de : c.en, beginGroup, {}};
}

ControlSpec Popup(const char* en, const char* de, HostLanguage language,
                  std::vector<ControlSpec> controls) {
  // Every pop-up uses the same id, 30002, and differs only by caption and content.
  return {msoControlPopup, 30002, language == HostLanguage::German ? de : en, false,
          std::move(controls)};
}

// The beginGroup flags split the menu into Open/Design View, Cut/Copy, Delete/Rename and
// Properties. Passing withDesign false leaves out Design View only.
BarSpec ContextMenu(std::string name, HostLanguage l, bool withDesign = true) {
  BarSpec bar{
      std::move(name), host::office::msoBarTypePopup, host::office::msoBarPopup, false, 0, {}};
  bar.controls.push_back(Button(kOpen, l));
  if (withDesign) bar.controls.push_back(Button(kDesign, l));
  bar.controls.push_back(Button(kCut, l, true));
  bar.controls.push_back(Button(kCopy, l));
  bar.controls.push_back(Button(kDelete, l, true));
  bar.controls.push_back(Button(kRename, l));
  bar.controls.push_back(Button(kProperties, l, true));
  return bar;
}

std::vector<BarSpec> AccessBars(int version, HostLanguage l) {
  std::vector<BarSpec> bars;
  BarSpec menu{
      "Menu Bar", host::office::msoBarTypeMenuBar, host::office::msoBarTop, version < 12, 0, {}};
  menu.controls = {
      Popup("&File", "&Datei", l,
            {Button(kNew, l), Button(kOpen, l), Button(kClose, l), Button(kSave, l, true),
             Button(kPrint, l, true), Button(kExit, l, true)}),
      Popup("&Edit", "&Bearbeiten", l,
            {Button(kUndo, l), Button(kCut, l, true), Button(kCopy, l), Button(kPaste, l),
             Button(kDelete, l, true), Button(kRename, l)}),
      Popup("&View", "&Ansicht", l, {Button(kDesign, l), Button(kProperties, l, true)}),
      Popup("&Insert", "&Einfügen", l, {Button(kInsertModule, l), Button(kInsertClass, l)}),
      Popup("&Tools", "E&xtras", l, {Button(kRun, l), Button(kOptions, l, true)}),
      Popup("&Window", "&Fenster", l, {}),
      Popup("&Help", "&?", l, {Button(kAbout, l)}),
  };
  bars.push_back(std::move(menu));
  // Below version 12 the Database toolbar and two database context menus are added. From 12 on,
  // navigation pane menus are added, and the query or macro one appears only above 12.
  if (version < 12) {
    BarSpec database{"Database", host::office::msoBarTypeNormal, host::office::msoBarTop, true, 1,
                     {}};
    database.controls = {
        Button(kNew, l),       Button(kOpen, l), Button(kSave, l),  Button(kPrint, l, true),
        Button(kCut, l, true), Button(kCopy, l), Button(kPaste, l), Button(kProperties, l, true)};
    bars.push_back(std::move(database));
    bars.push_back(ContextMenu("Database Table/Query", l));
    bars.push_back(ContextMenu("Database Form", l));
  } else {
    bars.push_back(ContextMenu("Navigation Pane List Pop-up", l));
    bars.push_back(ContextMenu("Navigation Pane object Pop-up", l));
    if (version > 12) bars.push_back(ContextMenu("Navigation Pane query or macro Pop-up", l));
    bars.push_back(ContextMenu("Navigation Pane View Pop-up", l));
    bars.push_back(ContextMenu("Navigation Pane data page Pop-up", l));
  }
  // These seven come in every version, so version 11 gets 11 bars, version 12 gets 12 and version
  // 14 gets 13.
  for (const char* name :
       {"Database Report", "Database Macro", "Database Module", "Database Page Popup",
        "Database View", "Database Diagram", "Database Stored Procedure"}) {
    bars.push_back(ContextMenu(name, l));
  }
  return bars;
}

std::vector<BarSpec> VbeBars(HostLanguage l) {
  // Only the menu bar's name is translated; all other bar names stay English.
  const bool de = l == HostLanguage::German;
  std::vector<BarSpec> bars;
  BarSpec menu{de ? "Menüleiste" : "Menu Bar",
               host::office::msoBarTypeMenuBar,
               host::office::msoBarTop,
               true,
               0,
               {}};
  menu.controls = {
      Popup("&File", "&Datei", l,
            {Button(kImportFile, l), Button(kExportFile, l), Button(kPrint, l, true),
             Button(kClose, l, true)}),
      Popup("&Edit", "&Bearbeiten", l,
            {Button(kUndo, l), Button(kCut, l, true), Button(kCopy, l), Button(kPaste, l)}),
      Popup("&View", "&Ansicht", l, {Button(kViewCode, l), Button(kViewObject, l)}),
      Popup("&Insert", "&Einfügen", l, {Button(kInsertModule, l), Button(kInsertClass, l)}),
      Popup("&Debug", "&Debuggen", l, {Button(kCompile, l)}),
      Popup("&Run", "&Ausführen", l, {Button(kRun, l)}),
      Popup("&Tools", "E&xtras", l, {Button(kReferences, l), Button(kOptions, l, true)}),
      Popup("&Add-Ins", "&Add-Ins", l, {Button(kAddInManager, l)}),
      Popup("&Window", "&Fenster", l, {}),
      Popup("&Help", "&?", l, {Button(kAbout, l)}),
  };
  bars.push_back(std::move(menu));
  BarSpec standard{"Standard", host::office::msoBarTypeNormal, host::office::msoBarTop, true, 1,
                   {}};
  standard.controls = {Button(kSave, l), Button(kCut, l, true), Button(kCopy, l), Button(kPaste, l),
                       Button(kRun, l, true)};
  bars.push_back(std::move(standard));
  // Three toolbars with no controls.
  for (const char* name : {"Edit", "Debug", "UserForm"}) {
    bars.push_back({name, host::office::msoBarTypeNormal, host::office::msoBarTop, false, 2, {}});
  }
  BarSpec project{
      "Project Window", host::office::msoBarTypePopup, host::office::msoBarPopup, false, 0, {}};
  project.controls = {Button(kViewCode, l), Button(kViewObject, l), Button(kImportFile, l, true),
                      Button(kExportFile, l), Button(kPrint, l, true)};
  bars.push_back(std::move(project));
  // The code and immediate windows get the shared menu without Design View.
  bars.push_back(ContextMenu("Code Window", l, false));
  bars.push_back(ContextMenu("Immediate Window", l, false));
  return bars;
}

}  // namespace

// Any set other than Vbe gives the application's bars. version is ignored for the editor.
std::vector<BarSpec> BuiltinBars(BarSet set, int version, HostLanguage language) {
  return set == BarSet::Vbe ? VbeBars(language) : AccessBars(version, language);
}

// Versions from 12 on map to navigation pane menus. objectType 1 gives "Database Table/Query" for
// version 11, "Navigation Pane object Pop-up" for 12 and "Navigation Pane query or macro Pop-up"
// for 14. Types 7 to 10 give the same name in every version.
std::string ContextMenuOfType(int objectType, int version) {
  const bool pane = version >= 12;
  switch (objectType) {
    case 0:  // table
      return pane ? "Navigation Pane List Pop-up" : "Database Table/Query";
    case 1:  // query
      return pane ? (version > 12 ? "Navigation Pane query or macro Pop-up"
                                  : "Navigation Pane object Pop-up")
                  : "Database Table/Query";
    case 2:  // form
      return pane ? "Navigation Pane View Pop-up" : "Database Form";
    case 3:
      return pane ? "Navigation Pane object Pop-up" : "Database Report";
    case 4:
      return pane ? (version > 12 ? "Navigation Pane query or macro Pop-up"
                                  : "Navigation Pane object Pop-up")
                  : "Database Macro";
    case 5:
      return pane ? "Navigation Pane object Pop-up" : "Database Module";
    case 6:
      return pane ? "Navigation Pane data page Pop-up" : "Database Page Popup";
    case 7:
      return "Database View";
    case 8:
      return "Database Diagram";
    case 9:
    case 10:
      return "Database Stored Procedure";
    default:
      // Types outside 0 to 10, including negative ones, get an empty name.
      return {};
  }
}

}  // namespace standin
