#pragma once
// Office's command bars as the add-in sees them: the CommandBars collection of the host (and of
// the VBA editor), its bars, their controls (button, popup, edit and combo box), the button
// faces, and the events through connection points; and the COM add-ins the host has loaded.
//
// Numbers for bar types, positions, control types and button styles are Office's own, so that
// files written from them carry the same values as on Windows. Positions in the collections
// start at 1, as in Office.
#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "addin/host/Collection.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Variant.h"

namespace host::office {

// CommandBar.Type (MsoBarType).
enum MsoBarType : int {
  msoBarTypeNormal = 0,
  msoBarTypeMenuBar = 1,
  msoBarTypePopup = 2,
};

// CommandBar.Position and CommandBars.Add's position (MsoBarPosition).
enum MsoBarPosition : int {
  msoBarLeft = 0,
  msoBarTop = 1,
  msoBarRight = 2,
  msoBarBottom = 3,
  msoBarFloating = 4,
  msoBarPopup = 5,
  msoBarMenuBar = 6,
};

// CommandBar.Protection bits (MsoBarProtection).
enum MsoBarProtection : int {
  msoBarNoProtection = 0,
  msoBarNoCustomize = 1,
  msoBarNoResize = 2,
  msoBarNoMove = 4,
  msoBarNoChangeVisible = 8,
  msoBarNoChangeDock = 16,
  msoBarNoVerticalDock = 32,
  msoBarNoHorizontalDock = 64,
};

// CommandBarControl.Type (MsoControlType); the stand-in creates the first five and popups.
enum MsoControlType : int {
  msoControlCustom = 0,
  msoControlButton = 1,
  msoControlEdit = 2,
  msoControlDropdown = 3,
  msoControlComboBox = 4,
  msoControlPopup = 10,
};

// CommandBarButton.Style (MsoButtonStyle).
enum MsoButtonStyle : int {
  msoButtonAutomatic = 0,
  msoButtonIcon = 1,
  msoButtonCaption = 2,
  msoButtonIconAndCaption = 3,
  msoButtonIconAndWrapCaption = 7,
  msoButtonIconAndCaptionBelow = 11,
  msoButtonWrapCaption = 14,
  msoButtonIconAndWrapCaptionBelow = 15,
};

// CommandBarButton.HyperlinkType (MsoCommandBarButtonHyperlinkType).
enum MsoCommandBarButtonHyperlinkType : int {
  msoCommandBarButtonHyperlinkNone = 0,
  msoCommandBarButtonHyperlinkOpen = 1,
  msoCommandBarButtonHyperlinkInsertPicture = 2,
};

// The errors of the command-bar objects, as Office raises them: a bar or control that is not
// there ("Invalid procedure call or argument.") and a property or method the object refuses
// ("Method 'Style' of object 'CommandBarPopup' failed").
namespace errors {
inline constexpr int kInvalidProcedureCall = 5;
inline constexpr int kMethodFailed = -2147467259;  // E_FAIL
}  // namespace errors

// The event interfaces (dispinterfaces) of the command-bar objects and their members.
// _CommandBarsEvents: OnUpdate() after every selection, window or database change and every
// command.
inline constexpr const char* kCommandBarsEventsIid = "{000C0352-0000-0000-C000-000000000046}";
inline constexpr com::DISPID kDispidOnUpdate = 1;
// _CommandBarButtonEvents: Click(Ctrl As CommandBarButton, CancelDefault As Boolean) - the
// arguments in this natural order; CancelDefault is by reference: a sink that sets it to True
// keeps the host from running the control's built-in action.
inline constexpr const char* kCommandBarButtonEventsIid = "{000C0351-0000-0000-C000-000000000046}";
inline constexpr com::DISPID kDispidClick = 1;
// _CommandBarComboBoxEvents: Change(Ctrl As CommandBarComboBox).
inline constexpr const char* kCommandBarComboBoxEventsIid =
    "{000C0354-0000-0000-C000-000000000046}";
inline constexpr com::DISPID kDispidChange = 1;

class CommandBar;
class CommandBarControls;

// One control on a bar or in a popup. Properties a control type does not have (Style of a
// popup, say) are on the derived interfaces; their setters raise errors::kMethodFailed where
// Office refuses a value.
class CommandBarControl {
 public:
  virtual ~CommandBarControl() = default;

  virtual MsoControlType Type() const = 0;
  virtual int Id() const = 0;     // 1 for custom controls, the built-in command's id otherwise
  virtual int Index() const = 0;  // position among the parent's controls, from 1
  virtual bool BuiltIn() const = 0;
  virtual bool Temporary() const = 0;  // discarded when the host closes

  virtual std::string Caption() const = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool Visible() const = 0;
  virtual void SetVisible(bool visible) = 0;
  virtual std::string Tag() const = 0;
  virtual void SetTag(const std::string& tag) = 0;
  virtual int HelpContextId() const = 0;
  virtual void SetHelpContextId(int id) = 0;
  virtual std::string HelpFile() const = 0;
  virtual void SetHelpFile(const std::string& file) = 0;
  virtual std::string TooltipText() const = 0;
  virtual void SetTooltipText(const std::string& text) = 0;
  virtual std::string DescriptionText() const = 0;
  virtual void SetDescriptionText(const std::string& text) = 0;
  virtual std::string Parameter() const = 0;
  virtual void SetParameter(const std::string& parameter) = 0;
  virtual bool BeginGroup() const = 0;
  virtual void SetBeginGroup(bool beginGroup) = 0;
  virtual int Priority() const = 0;
  virtual void SetPriority(int priority) = 0;
  // The macro or function the control runs when clicked (empty: none).
  virtual std::string OnAction() const = 0;
  virtual void SetOnAction(const std::string& action) = 0;

  // The bar the control is on (for a control in a popup: the popup's own bar).
  virtual std::shared_ptr<CommandBar> Parent() = 0;
  // Runs the control as a click would (click events, then its action unless cancelled).
  virtual void Execute() = 0;
  // Removes the control (and a popup's controls) from its bar.
  virtual void Delete(bool temporary = false) = 0;

  // The control as an automation object: the `Ctrl` argument of its events, reachable from
  // there through QueryInterface for ICommandBarControlObject.
  virtual com::ComPtr<com::IDispatch> Dispatch() = 0;
};

// A button (type 1).
class CommandBarButton : public virtual CommandBarControl {
 public:
  virtual MsoButtonStyle Style() const = 0;
  virtual void SetStyle(MsoButtonStyle style) = 0;
  virtual int FaceId() const = 0;  // 0: the face is a picture of its own
  virtual void SetFaceId(int faceId) = 0;
  virtual std::string ShortcutText() const = 0;
  virtual void SetShortcutText(const std::string& text) = 0;
  virtual MsoCommandBarButtonHyperlinkType HyperlinkType() const = 0;
  virtual void SetHyperlinkType(MsoCommandBarButtonHyperlinkType type) = 0;
  virtual bool State() const = 0;  // pressed (msoButtonDown) or not
  virtual void SetState(bool down) = 0;

  // The face as a picture and its mask (white where the face is transparent). Setting the
  // picture sets FaceId to 0.
  virtual QImage Picture() const = 0;
  virtual void SetPicture(const QImage& picture) = 0;
  virtual QImage Mask() const = 0;
  virtual void SetMask(const QImage& mask) = 0;
  // Copies the face to the clipboard as a bitmap; PasteFace takes the clipboard's bitmap as the
  // face. PasteFace raises errors::kMethodFailed when the clipboard holds no picture.
  virtual void CopyFace() = 0;
  virtual void PasteFace() = 0;

  // The source of the click events (kCommandBarButtonEventsIid).
  virtual com::ComPtr<com::IConnectionPointContainer> Events() = 0;
};

// A popup (type 10): a control that opens a bar of its own.
class CommandBarPopup : public virtual CommandBarControl {
 public:
  virtual std::shared_ptr<CommandBarControls> Controls() = 0;
  // The popup's own bar (type msoBarTypePopup).
  virtual std::shared_ptr<office::CommandBar> CommandBar() = 0;
};

// An edit box (type 2), drop-down (3) or combo box (4).
class CommandBarComboBox : public virtual CommandBarControl {
 public:
  virtual std::string Text() const = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual int DropDownLines() const = 0;
  virtual void SetDropDownLines(int lines) = 0;
  virtual int DropDownWidth() const = 0;
  virtual void SetDropDownWidth(int width) = 0;
  // The list (empty for an edit box): Count, entries from 1, adding and removing.
  virtual int ListCount() const = 0;
  virtual int ListHeaderCount() const = 0;
  virtual void SetListHeaderCount(int count) = 0;
  virtual int ListIndex() const = 0;  // 0: none chosen
  virtual void SetListIndex(int index) = 0;
  virtual std::string List(int index) const = 0;
  virtual void AddItem(const std::string& text, std::optional<int> index = {}) = 0;
  virtual void RemoveItem(int index) = 0;
  virtual void Clear() = 0;

  // The source of the change events (kCommandBarComboBoxEventsIid).
  virtual com::ComPtr<com::IConnectionPointContainer> Events() = 0;
};

// The arguments of CommandBarControls::Add, after Office's Add(Type, Id, Parameter, Before,
// Temporary).
struct ControlOptions {
  MsoControlType type = msoControlButton;
  int id = 1;                 // 1: a custom control; another number: that built-in command
  std::string parameter;      // the Parameter of the new control
  std::optional<int> before;  // the position to insert at (from 1); default: at the end
  bool temporary = false;     // discarded when the host closes
};

// The controls of a bar or popup. Item by position from 1; Find by caption (case-insensitive,
// '&' counted as part of the caption as Office does).
class CommandBarControls : public Collection<CommandBarControl> {
 public:
  // Adds a control; raises errors::kInvalidProcedureCall for a type the host cannot create or
  // an unknown built-in id, and errors::kMethodFailed on a protected bar.
  virtual std::shared_ptr<CommandBarControl> Add(const ControlOptions& options = {}) = 0;
};

// The arguments of CommandBar::FindControl and CommandBars::FindControl. Unset fields match
// every control; `visibleOnly` skips hidden controls; `recursive` searches popups too.
struct FindControlOptions {
  std::optional<MsoControlType> type;
  std::optional<int> id;
  std::optional<std::string> tag;
  bool visibleOnly = false;
  bool recursive = false;
};

// A toolbar, menu bar or popup menu.
class CommandBar {
 public:
  virtual ~CommandBar() = default;

  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;  // raises on a built-in bar
  virtual std::string NameLocal() const = 0;
  virtual MsoBarType Type() const = 0;
  virtual bool BuiltIn() const = 0;
  virtual int Index() const = 0;  // position in the CommandBars collection, from 1
  // The description the host keeps with the bar (empty for bars made through Add).
  virtual std::string Description() const = 0;

  virtual bool Visible() const = 0;
  // Raises errors::kMethodFailed for a popup bar (those show through ShowPopup only).
  virtual void SetVisible(bool visible) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual MsoBarPosition Position() const = 0;
  virtual void SetPosition(MsoBarPosition position) = 0;
  virtual int Left() const = 0;
  virtual void SetLeft(int left) = 0;
  virtual int Top() const = 0;
  virtual void SetTop(int top) = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual int RowIndex() const = 0;
  virtual void SetRowIndex(int row) = 0;
  virtual int Protection() const = 0;  // MsoBarProtection bits
  virtual void SetProtection(int protection) = 0;
  virtual std::string Context() const = 0;
  virtual void SetContext(const std::string& context) = 0;
  virtual bool AdaptiveMenu() const = 0;  // popup bars
  virtual void SetAdaptiveMenu(bool adaptive) = 0;

  virtual std::shared_ptr<CommandBarControls> Controls() = 0;
  // The first control that matches; nullptr when none does.
  virtual std::shared_ptr<CommandBarControl> FindControl(const FindControlOptions& options) = 0;
  // Removes a custom bar; raises errors::kMethodFailed for a built-in bar.
  virtual void Delete() = 0;
  // Restores a built-in bar's own controls (a custom bar keeps its controls).
  virtual void Reset() = 0;
  // Shows a popup bar as a context menu at the host's mouse position.
  virtual void ShowPopup() = 0;
};

// The arguments of CommandBars::Add, after Office's Add(Name, Position, MenuBar, Temporary).
struct BarOptions {
  std::string name;  // empty: the host names it "Custom 1", "Custom 2" ...
  MsoBarPosition position = msoBarTop;
  bool menuBar = false;    // replaces the active menu bar
  bool temporary = false;  // discarded when the host closes; otherwise kept in the database
};

// The bars of the host or of the VBA editor. Item by position from 1 or by name (names compare
// case-insensitively); a missing name raises errors::kInvalidProcedureCall as Office does.
class CommandBars : public Collection<CommandBar> {
 public:
  // Adds a bar; raises errors::kInvalidProcedureCall when a bar of that name exists.
  virtual std::shared_ptr<CommandBar> Add(const BarOptions& options = {}) = 0;
  // The first control on any bar that matches.
  virtual std::shared_ptr<CommandBarControl> FindControl(const FindControlOptions& options) = 0;
  virtual std::shared_ptr<CommandBar> ActiveMenuBar() = 0;
  // Runs the built-in command of that name (Office's ExecuteMso); raises for an unknown name.
  virtual void ExecuteMso(const std::string& idMso) = 0;

  // The source of the update event (kCommandBarsEventsIid).
  virtual com::ComPtr<com::IConnectionPointContainer> Events() = 0;

 protected:
  HostError MissingItem(const std::string& name) const override {
    (void)name;
    return HostError(errors::kInvalidProcedureCall, "Invalid procedure call or argument.");
  }
};

// An add-in the host has loaded (Application.COMAddIns).
class COMAddIn {
 public:
  virtual ~COMAddIn() = default;
  virtual std::string ProgId() const = 0;
  virtual std::string Guid() const = 0;  // the class id "{...}"
  virtual std::string Description() const = 0;
  virtual bool Connect() const = 0;  // loaded and connected
  // The add-in's automation object: what the add-in set as its Object, else the object the
  // host created; nullptr while it is not connected.
  virtual com::ComPtr<com::IDispatch> Object() const = 0;
  virtual void SetObject(com::ComPtr<com::IDispatch> object) = 0;
};

// Items by position from 1 or by ProgID (case-insensitive).
class COMAddIns : public Collection<COMAddIn> {
 public:
  // Reads the registry's add-in keys again (new add-ins are listed, not loaded).
  void Refresh() override = 0;
};

// The interface the host's automation objects of controls answer: from a `Ctrl` argument of an
// event (an IDispatch) back to the control's C++ interface.
class ICommandBarControlObject : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{5A7E3C12-4B1D-4E7A-9C35-2D0F6B8A1E47}";
  virtual std::shared_ptr<CommandBarControl> Control() = 0;

 protected:
  ~ICommandBarControlObject() = default;
};

}  // namespace host::office
