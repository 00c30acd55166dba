#pragma once
// The add-in's commands: every user action with its identifiers in the ribbon, in command bars
// (its CommandId) and in context menus, its caption and tooltip texts and its handler.
#include <array>
#include <span>
#include <string>
#include <string_view>

namespace tavro {

class TEventHandlers;
// A command handler; it ignores the click's details and shows its own messages.
using THandlerMethod = void (TEventHandlers::*)();

struct TCommand {
  std::string_view Name;                      // "TAVRO_ImportObjects"; empty: context menus only
  std::array<std::string_view, 2> RibbonIds;  // ribbon control ids; unused slots empty
  int CommandId = 0;                          // 0-36: button face, enabling rule, HelpContextId
  std::string_view ContextEntry;              // entry name in context menus; empty when none
  int CaptionText = 0;                        // text number; 0: CaptionLiteral
  int TooltipText = 0;                        // text number; 0 when none
  std::string_view CaptionLiteral;            // the copy-SQL statement entries
  THandlerMethod Handler = nullptr;           // nullptr: a popup
  // What the context entry runs where it differs from Handler (the single-object commands).
  THandlerMethod ContextHandler = nullptr;

  bool HasRibbonId(std::string_view id) const { return RibbonIds[0] == id || RibbonIds[1] == id; }
  // The handler a context-menu entry runs.
  THandlerMethod ContextMenuHandler() const { return ContextHandler ? ContextHandler : Handler; }
};

// All commands in catalogue order.
std::span<const TCommand> CommandCatalogue();

// Look-ups; nullptr when none matches. Ribbon ids and names compare case-sensitively.
const TCommand* FindCommandByRibbonId(std::string_view ribbonId);
const TCommand* FindCommandByName(std::string_view name);
const TCommand* FindCommandById(int commandId);
const TCommand* FindContextEntry(std::string_view entry);

// The caption in the current language (the literal for the statement entries).
std::string CommandCaption(const TCommand& command);
// The tooltip in the current language; empty when the command has none.
std::string CommandTooltip(const TCommand& command);

}  // namespace tavro
