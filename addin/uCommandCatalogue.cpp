/*
 * Holds the fixed table of every command and answers look-ups over it by ribbon id, name,
 * CommandId or context-entry name. Each look-up is a linear scan in catalogue order that returns
 * the first match. Captions and tooltips come from the text table by number, and the statement
 * entries use their literal caption instead.
 */
#include "addin/uCommandCatalogue.h"

#include "addin/uEventHandlers.h"
#include "foundation/uTexts.h"

namespace tavro {

namespace {

using H = TEventHandlers;

// The commands as the ribbon, the command bars and the context menus know them.
constexpr std::array<TCommand, 35> kCatalogue{{
    {"TAVRO_ImportObjects", {"TAVROButtonImport"}, 0, {}, 620, 640, {}, &H::ImportObjects},
    {"TAVRO_ExportObjects", {"TAVROButtonExport"}, 1, {}, 621, 641, {}, &H::ExportObjects},
    {"TAVRO_DeleteObjects", {"TAVROButtonDelete"}, 2, {}, 622, 642, {}, &H::DeleteObjects},
    {"TAVRO_OpenFolder", {"TAVROButtonFolder"}, 3, {}, 624, 644, {}, &H::OpenFolder},
    {"TAVRO_EditSettings",
     {"TAVROButtonSettings", "TAVROMenuSettings"},
     4,
     {},
     635,
     657,
     {},
     &H::EditSettings},
    {"TAVRO_CreateProject",
     {"TAVROButtonCreate", "TAVROMenuCreate"},
     20,
     {},
     623,
     643,
     {},
     &H::CreateProject},
    {"TAVRO_RepWizard",
     {"TAVROButtonWizard", "TAVROMenuWizard"},
     23,
     {},
     637,
     679,
     {},
     &H::RepositoryWizard},
    {"TAVRO_AddDatabase", {"TAVROAddDatabase"}, 24, {}, 638, 680, {}, &H::AddDatabase},
    {"TAVRO_Tortoise", {"TAVROButtonTortoise"}, 27, {}, 625, 645, {}, nullptr},
    {"TAVRO_SVN_Update",
     {"TAVROButtonSVNUpdate"},
     12,
     "UpdateSingle",
     626,
     646,
     {},
     &H::SvnUpdate,
     &H::UpdateCurrentObject},
    {"TAVRO_SVN_Commit",
     {"TAVROButtonSVNCommit"},
     13,
     "CommitSingle",
     627,
     647,
     {},
     &H::SvnCommit,
     &H::CommitCurrentObject},
    {"TAVRO_SVN_Log", {"TAVROButtonSVNShowLog"}, 9, {}, 628, 648, {}, &H::SvnLog},
    {"TAVRO_SVN_Modifications", {"TAVROButtonSVNChanges"}, 10, {}, 629, 649, {}, &H::SvnChanges},
    {"TAVRO_SVN_Revision",
     {"TAVROButtonSVNRevision"},
     21,
     "RevisionSingle",
     630,
     650,
     {},
     &H::SvnRevision,
     &H::RevisionCurrentObject},
    {"TAVRO_SVN_Revert",
     {"TAVROButtonSVNRevert"},
     15,
     "RevertSingle",
     631,
     651,
     {},
     &H::SvnRevert,
     &H::RevertCurrentObject},
    {"TAVRO_SVN_Add", {"TAVROButtonSVNAdd"}, 11, {}, 632, 652, {}, &H::SvnAdd},
    {"TAVRO_SVN_Cleanup", {"TAVROButtonSVNCleanup"}, 22, {}, 633, 653, {}, &H::SvnCleanup},
    {"TAVRO_SVN_Browse", {"TAVROButtonSVNBrowse"}, 16, {}, 634, 654, {}, &H::SvnBrowse},
    {"TAVRO_SVN_Properties", {"TAVROButtonSVNProps"}, 17, {}, 639, 687, {}, &H::SvnProperties},
    {"TAVRO_SVN_Settings", {"TAVROButtonSVNSetup"}, 18, {}, 635, 655, {}, &H::SvnSettings},
    {"TAVRO_SVN_About", {"TAVROButtonSVNAbout"}, 19, {}, 636, 656, {}, &H::SvnAbout},
    {{}, {}, 5, "ImportTable", 658, 0, {}, &H::ImportCurrentObject},
    {{}, {}, 6, "ExportTable", 659, 0, {}, &H::ExportCurrentObject},
    {{}, {}, 25, "DeleteTable", 236, 0, {}, &H::DeleteCurrentObject},
    {{}, {}, 26, "RenameTable", 801, 0, {}, &H::RenameCurrentObject},
    {{}, {}, 36, "TortoiseSub", 625, 0, {}, nullptr},
    // The statement popup (a plain button where the host has no popup in that menu).
    {{}, {}, 7, "CopyTableSQL", 619, 0, {}, &H::CopySqlDefault},
    {{}, {}, 8, "CopyTableSQL", 619, 0, {}, &H::CopySqlDefault},
    {{}, {}, 29, "CopyTableSQL_CREATE", 0, 0, "CREATE", &H::CopySqlCreate},
    {{}, {}, 30, "CopyTableSQL_ALTER", 0, 0, "ALTER", &H::CopySqlAlter},
    {{}, {}, 31, "CopyTableSQL_DROP", 0, 0, "DROP", &H::CopySqlDrop},
    {{}, {}, 32, "CopyTableSQL_SELECT", 0, 0, "SELECT", &H::CopySqlSelect},
    {{}, {}, 33, "CopyTableSQL_INSERT", 0, 0, "INSERT", &H::CopySqlInsert},
    {{}, {}, 34, "CopyTableSQL_UPDATE", 0, 0, "UPDATE", &H::CopySqlUpdate},
    {{}, {}, 35, "CopyTableSQL_DELETE", 0, 0, "DELETE", &H::CopySqlDelete},
}};

// Returns the first entry the predicate accepts, so where two entries match the earlier one wins:
// CommandIds 7 and 8 share the context entry "CopyTableSQL". Returns nullptr when none matches.
template <class Match>
const TCommand* FindCommand(Match&& match) {
  for (const TCommand& command : kCatalogue) {
    if (match(command)) return &command;
  }
  return nullptr;
}

}  // namespace

// The span views the static array, so it stays valid for the whole run.
std::span<const TCommand> CommandCatalogue() {
  return kCatalogue;
}

const TCommand* FindCommandByRibbonId(std::string_view ribbonId) {
  // Without this guard an empty id would match ImportObjects, whose second ribbon slot is empty.
  if (ribbonId.empty()) return nullptr;
  return FindCommand([&](const TCommand& c) { return c.HasRibbonId(ribbonId); });
}

const TCommand* FindCommandByName(std::string_view name) {
  // Context-only entries have an empty Name, so without this guard an empty query would return the
  // entry with CommandId 5.
  if (name.empty()) return nullptr;
  return FindCommand([&](const TCommand& c) { return c.Name == name; });
}

// There is no guard here because CommandId 0 is a real command, so FindCommandById(0) returns
// ImportObjects. An id absent from the table, such as 14, gives nullptr.
const TCommand* FindCommandById(int commandId) {
  return FindCommand([&](const TCommand& c) { return c.CommandId == commandId; });
}

const TCommand* FindContextEntry(std::string_view entry) {
  // Most named commands have no context entry, so an empty query would match the first of them.
  // FindContextEntry("CopyTableSQL") returns the CommandId 7 entry.
  if (entry.empty()) return nullptr;
  return FindCommand([&](const TCommand& c) { return c.ContextEntry == entry; });
}

std::string CommandCaption(const TCommand& command) {
  // A text number of 0 selects the literal: CommandId 29 has none and so yields "CREATE".
  return command.CaptionText != 0 ? GetText(command.CaptionText)
                                  : std::string(command.CaptionLiteral);
}

std::string CommandTooltip(const TCommand& command) {
  // The context-only entries all have tooltip number 0 and so get an empty tooltip.
  return command.TooltipText != 0 ? GetText(command.TooltipText) : std::string();
}

}  // namespace tavro
