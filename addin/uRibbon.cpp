/*
 * Builds the host's custom UI XML by joining fixed fragments and answers the callbacks named in
 * that markup, all keyed by control id. RibbonXml picks one head, one tab opening, the shared
 * group controls and one tail. The other functions serve getLabel, getSupertip, getDescription,
 * getEnabled, getVisible and loadImage. Texts come from a table of text numbers per id, and states
 * from the open database, the settings and the Subversion runner in the process-wide globals.
 * RibbonLoaded keeps the ribbon object there so that InvalidateRibbon can make the host ask every
 * callback again after a change.
 */
#include "addin/uRibbon.h"

#include <array>

#include "addin/host/Picture.h"
#include "addin/host/Ribbon.h"
#include "addin/uCommandCatalogue.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "resources/CommandIcons.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace {

// ---- the definition ----------------------------------------------------------------------------

constexpr std::string_view kHead2006 = R"(<?xml version="1.0" encoding="utf-8"?>
<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui" loadImage="_DoLoadImage" onLoad="_OnRibbonLoad">
 <ribbon startFromScratch="false">
  <officeMenu>
   <menu id="TAVROMenu" label="TAVRO-SVN" imageMso="AppointmentColorDialog" itemSize="large" getVisible="_OnGetVisible" insertAfterMso="FileManageMenu">
    <menuSeparator id="TAVROSeparator1" getTitle="_OnGetDescription"/>
    <button id="TAVROMenuCreate" imageMso="SourceControlCreateDatabaseFromProject" getLabel="_OnGetLabel" onAction="_OnRibbonButtonClick" getDescription="_OnGetDescription"/>
    <button id="TAVROMenuWizard" imageMso="AccessFormWizard" onAction="_OnRibbonButtonClick" getDescription="_OnGetDescription" getLabel="_OnGetLabel"/>
    <menuSeparator id="TAVROSeparator2" title="TAVRO-SVN"/>
    <button id="TAVROMenuSettings" imageMso="PropertySheet" getLabel="_OnGetLabel" onAction="_OnRibbonButtonClick" getDescription="_OnGetDescription"/>
   </menu>
  </officeMenu>
  <tabs>
)";

// The 2009 head has no Office menu. Its TAVROMenu, TAVROMenuCreate, TAVROMenuWizard and
// TAVROMenuSettings come back in the backstage of kTail2009 under the same ids, so the text,
// visible and click callbacks serve both variants unchanged.
constexpr std::string_view kHead2009 = R"(<?xml version="1.0" encoding="utf-8"?>
<customUI xmlns="http://schemas.microsoft.com/office/2009/07/customui" loadImage="_DoLoadImage" onLoad="_OnRibbonLoad">
 <ribbon startFromScratch="false">
  <tabs>
)";

// Opens a tab of the add-in's own. Both the tab and its group ask _OnGetVisible, and for
// TabTavroSvn that answer also needs an open database.
constexpr std::string_view kOwnTab =
    R"(   <tab id="TabTavroSvn" label="TAVRO-SVN" getVisible="_OnGetVisible">
    <group id="GroupTavro" label="TAVRO-SVN" getVisible="_OnGetVisible">
)";

// Opens the same group id, GroupTavro, inside the host's database tools tab, so RibbonVisible's
// rule for GroupTavro applies in either placement.
constexpr std::string_view kDatabaseToolsTab = R"(   <tab idMso="TabDatabaseTools">
    <group id="GroupTavro" label="TAVRO-SVN" insertBeforeMso="GroupDatabaseTools" getVisible="_OnGetVisible">
)";

// Shared by both tab openings: it closes the group, the tab and the tabs element, so each opening
// fragment must leave exactly those three open. TAVROButtonCreate, TAVROButtonSVNProps,
// TAVROButtonSVNSetup and TAVROButtonSVNAbout have no getEnabled, so their enabled state is never
// asked for.
constexpr std::string_view kGroupControls =
    R"(     <button id="TAVROButtonImport" size="large" imageMso="ImportTextFile" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <button id="TAVROButtonExport" size="large" imageMso="ExportTextFile" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <separator id="sep1"/>
     <button id="TAVROAddDatabase" size="normal" imageMso="SourceControlAddDatabase" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <button id="TAVROButtonDelete" size="normal" imageMso="EmptyTrash" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <button id="TAVROButtonCreate" size="normal" imageMso="SourceControlCreateDatabaseFromProject" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip"/>
     <button id="TAVROButtonFolder" size="normal" imageMso="FileOpen" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <button id="TAVROButtonWizard" size="normal" imageMso="AccessFormWizard" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <button id="TAVROButtonSettings" size="normal" imageMso="PropertySheet" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getSupertip="_OnGetSupertip" getEnabled="_OnGetEnabled"/>
     <menu id="TAVROButtonTortoise" size="normal" itemSize="large" getLabel="_OnGetLabel" getEnabled="_OnGetEnabled" getVisible="_OnGetVisible">
      <button id="TAVROButtonSVNUpdate" imageMso="SourceControlCheckOut" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNCommit" imageMso="SourceControlCheckIn" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <menuSeparator id="SVNSeperator1"/>
      <button id="TAVROButtonSVNShowLog" imageMso="FormulaMoreFunctionsMenu" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNChanges" imageMso="SourceControlShowDifferences" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNRevision" imageMso="SourceControlCheckOut" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNRevert" imageMso="SourceControlUndoCheckOut" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNAdd" imageMso="SourceControlAddObjects" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNCleanup" imageMso="FormatPainter" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNBrowse" imageMso="LookUp" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription" getEnabled="_OnGetEnabled"/>
      <button id="TAVROButtonSVNProps" imageMso="FileProperties" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription"/>
      <button id="TAVROButtonSVNSetup" imageMso="PropertySheet" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription"/>
      <menuSeparator id="SVNSeperator2"/>
      <button id="TAVROButtonSVNAbout" imageMso="TentativeAcceptInvitation" onAction="_OnRibbonButtonClick" getLabel="_OnGetLabel" getDescription="_OnGetDescription"/>
     </menu>
    </group>
   </tab>
  </tabs>
)";

// Closes only the ribbon and customUI and pairs with kHead2006.
constexpr std::string_view kTail2006 = R"( </ribbon>
</customUI>
)";

// Closes the ribbon, then adds the backstage tab that stands in for the 2006 Office menu. Its
// group labels and label controls take their texts from _OnGetLabel and _OnGetDescription, which
// is why the table lists TAVROLabelCreate, TAVROLabelWizard and TAVROLabelSettings with a
// description only.
constexpr std::string_view kTail2009 = R"( </ribbon>
 <backstage>
  <tab id="TAVROMenu" label="TAVRO-SVN" getVisible="_OnGetVisible" insertBeforeMso="ApplicationOptionsDialog">
   <firstColumn>
    <group id="TAVROSeparator1" getLabel="_OnGetLabel">
     <topItems>
      <layoutContainer id="layout1" layoutChildren="horizontal">
       <button id="TAVROMenuCreate" style="large" imageMso="SourceControlCreateDatabaseFromProject" getLabel="_OnGetLabel" onAction="_OnRibbonButtonClick"/>
       <labelControl id="TAVROLabelCreate" getLabel="_OnGetDescription"/>
      </layoutContainer>
      <layoutContainer id="layout2" layoutChildren="horizontal">
       <button id="TAVROMenuWizard" style="large" imageMso="AccessFormWizard" getLabel="_OnGetLabel" onAction="_OnRibbonButtonClick"/>
       <labelControl id="TAVROLabelWizard" getLabel="_OnGetDescription"/>
      </layoutContainer>
     </topItems>
    </group>
    <group id="TAVROGroupSettings" getLabel="_OnGetLabel">
     <topItems>
      <layoutContainer id="layout3" layoutChildren="horizontal">
       <button id="TAVROMenuSettings" style="large" imageMso="PropertySheet" getLabel="_OnGetLabel" onAction="_OnRibbonButtonClick"/>
       <labelControl id="TAVROLabelSettings" getLabel="_OnGetDescription"/>
      </layoutContainer>
     </topItems>
    </group>
   </firstColumn>
  </tab>
 </backstage>
</customUI>
)";

// ---- the texts ---------------------------------------------------------------------------------

// The text numbers of one control id; 0 where the callback has no text for it.
struct TRibbonTexts {
  std::string_view id;
  // These are text numbers for GetText, one per text callback; TextOf reads one of the three
  // fields through a member pointer.
  int label = 0;
  int supertip = 0;
  int description = 0;
};

constexpr std::array kRibbonTexts{
    TRibbonTexts{"TAVROSeparator1", 210, 0, 210},
    TRibbonTexts{"TAVROGroupSettings", 3, 0, 0},
    TRibbonTexts{"TAVROMenuSettings", 3, 0, 220},
    TRibbonTexts{"TAVROLabelSettings", 0, 0, 220},
    TRibbonTexts{"TAVROMenuCreate", 643, 0, 221},
    TRibbonTexts{"TAVROLabelCreate", 0, 0, 221},
    TRibbonTexts{"TAVROMenuWizard", 637, 0, 222},
    TRibbonTexts{"TAVROLabelWizard", 0, 0, 222},
    TRibbonTexts{"TAVROButtonImport", 230, 231, 0},
    TRibbonTexts{"TAVROButtonExport", 232, 233, 0},
    TRibbonTexts{"TAVROAddDatabase", 234, 235, 0},
    TRibbonTexts{"TAVROButtonDelete", 236, 237, 0},
    TRibbonTexts{"TAVROButtonCreate", 238, 239, 0},
    TRibbonTexts{"TAVROButtonFolder", 240, 241, 0},
    TRibbonTexts{"TAVROButtonWizard", 242, 243, 0},
    TRibbonTexts{"TAVROButtonSettings", 244, 245, 0},
    TRibbonTexts{"TAVROButtonTortoise", 246, 0, 0},
    TRibbonTexts{"TAVROButtonSVNUpdate", 248, 0, 249},
    TRibbonTexts{"TAVROButtonSVNCommit", 250, 0, 251},
    TRibbonTexts{"TAVROButtonSVNShowLog", 252, 0, 253},
    TRibbonTexts{"TAVROButtonSVNChanges", 254, 0, 255},
    TRibbonTexts{"TAVROButtonSVNRevision", 256, 0, 257},
    TRibbonTexts{"TAVROButtonSVNRevert", 258, 0, 259},
    TRibbonTexts{"TAVROButtonSVNAdd", 260, 0, 261},
    TRibbonTexts{"TAVROButtonSVNCleanup", 262, 0, 263},
    TRibbonTexts{"TAVROButtonSVNBrowse", 264, 0, 265},
    TRibbonTexts{"TAVROButtonSVNProps", 266, 0, 267},
    TRibbonTexts{"TAVROButtonSVNSetup", 268, 0, 269},
    TRibbonTexts{"TAVROButtonSVNAbout", 270, 0, 271},
};

std::string TextOf(std::string_view id, int TRibbonTexts::*column) {
  for (const TRibbonTexts& entry : kRibbonTexts) {
    if (entry.id == id) return entry.*column != 0 ? GetText(entry.*column) : "???";
  }
  return "???";
}

// This is an exact, case-sensitive match against a short list.
bool IsOneOf(std::string_view id, std::initializer_list<std::string_view> ids) {
  for (const std::string_view candidate : ids) {
    if (candidate == id) return true;
  }
  return false;
}

}  // namespace

// Version 14 and higher select the backstage variants. For example, RibbonXml(14, false) joins
// kHead2009, kDatabaseToolsTab, kGroupControls and kTail2009, and RibbonXml(12, true) joins
// kHead2006, kOwnTab, kGroupControls and kTail2006. A version of 0 takes the 2006 variant.
std::string RibbonXml(int accessVersion, bool ownRibbon) {
  const bool backstage = accessVersion >= 14;
  std::string xml;
  xml.reserve(12000);
  xml += backstage ? kHead2009 : kHead2006;
  xml += ownRibbon ? kOwnTab : kDatabaseToolsTab;
  xml += kGroupControls;
  xml += backstage ? kTail2009 : kTail2006;
  return xml;
}

std::string RibbonLabel(std::string_view id) {
  return TextOf(id, &TRibbonTexts::label);
}

std::string RibbonSupertip(std::string_view id) {
  return TextOf(id, &TRibbonTexts::supertip);
}

std::string RibbonDescription(std::string_view id) {
  return TextOf(id, &TRibbonTexts::description);
}

// Besides answering, each call sets the runner's Path to the current project folder, so the folder
// checked never depends on the order of the callbacks. For example, TAVROButtonSVNCommit needs an
// available runner whose folder is a working copy, TAVROButtonImport only an open database, and
// TAVROAddDatabase an open database and an available runner.
bool RibbonEnabled(std::string_view id) {
  TGlobals& globals = Globals();
  TTortoiseSVN* runner = globals.TortoiseSVN.get();
  // The runner follows the project folder of the open database, so that the checks below see
  // the current folder.
  if (runner != nullptr && globals.SettingsManager) {
    runner->Path = globals.SettingsManager->GetProjectFolder();
  }
  // found is false without a runner, and the short-circuit at the working-copy check keeps the
  // runner from being dereferenced then.
  const bool found = runner != nullptr && runner->IsAvailable();
  if (id == "TAVROButtonTortoise") return found;
  if (IsOneOf(id, {"TAVROButtonSVNUpdate", "TAVROButtonSVNCommit", "TAVROButtonSVNShowLog",
                   "TAVROButtonSVNChanges", "TAVROButtonSVNRevision", "TAVROButtonSVNRevert",
                   "TAVROButtonSVNAdd", "TAVROButtonSVNCleanup", "TAVROButtonSVNBrowse"})) {
    return found && runner->IsWorkingCopy();
  }
  if (IsOneOf(id, {"TAVROButtonImport", "TAVROButtonExport", "TAVROButtonDelete",
                   "TAVROButtonFolder"})) {
    return IsDatabaseOpen();
  }
  if (id == "TAVROAddDatabase") return IsDatabaseOpen() && found;
  return true;
}

// With no settings manager yet, the group, its tab and the Subversion menu are shown. TAVROMenu
// (the 2006 Office menu or the 2009 backstage tab) shows only while no database is open. For
// example, with a database open and ShowButtons false, both TabTavroSvn and TAVROMenu are hidden.
bool RibbonVisible(std::string_view id) {
  const TSettingsManager* settings = Globals().SettingsManager.get();
  if (id == "TAVROButtonTortoise") return settings == nullptr || settings->EnableTortoise;
  if (id == "GroupTavro") return settings == nullptr || settings->ShowButtons;
  if (id == "TabTavroSvn") {
    return IsDatabaseOpen() && (settings == nullptr || settings->ShowButtons);
  }
  if (id == "TAVROMenu") return !IsDatabaseOpen();
  return true;
}

// The name is looked up as a command name. An unknown name, an empty name, or a command whose icon
// is null gives an empty variant. A found icon is turned into a picture object and handed back as
// its dispatch interface.
com::Variant RibbonImage(std::string_view name) {
  // The module's pictures are those of its commands, named after the command.
  const TCommand* command = FindCommandByName(name);
  if (command == nullptr || name.empty()) return {};
  QImage image = resources::CommandIcon(command->CommandId);
  if (image.isNull()) return {};
  return com::Variant(com::ComPtr<com::IDispatch>(host::MakePicture(std::move(image))));
}

// With a null argument the globals end up keeping no ribbon, and InvalidateRibbon then does
// nothing.
void RibbonLoaded(const com::ComPtr<com::IDispatch>& ribbon) {
  TGlobals& globals = Globals();
  globals.RibbonUI.reset();
  if (ribbon) globals.RibbonUI = ribbon.As<host::office::IRibbonUI>();
}

std::string RibbonControlId(const com::ComPtr<com::IDispatch>& control) {
  if (!control) return {};
  if (const auto ribbonControl = control.As<host::office::IRibbonControl>()) {
    return ribbonControl->Id();
  }
  return com::GetProperty(*control, "Id").toString();
}

// Uses GlobalsOrNull, so it does nothing when the globals do not exist or no ribbon has loaded
// yet.
void InvalidateRibbon() {
  if (TGlobals* globals = GlobalsOrNull(); globals && globals->RibbonUI) {
    globals->RibbonUI->Invalidate();
  }
}

}  // namespace tavro
