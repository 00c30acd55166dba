/*
 * Builds an in-memory collection of command bars whose controls are buttons, edit, dropdown and
 * combo boxes, and popups. It is seeded from the built-in bar specs and extended by custom bars
 * that are written to and read back from XML. Every bar shares one Hub, which holds the bar list,
 * the lower-cased name index, the revision counter, recorded sink failures and the option
 * callbacks. Most setters go through Set, which bumps the revision and, for a saved custom top bar
 * outside loading, hands the XML of all custom bars to saveCustomBars. A popup control owns a
 * nested bar whose Root climbs back through owner popups, so a change deep in a submenu counts
 * against its top bar. Execute fires the Click sinks of the control and of every control sharing
 * its tag and id, then runs the built-in command or OnAction unless a sink cancelled, and finally
 * fires OnUpdate.
 */
#include "standins/access/ui/CommandBars.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

#include "addin/host/HostError.h"
#include "platform/com/ConnectionPoint.h"
#include "standins/access/ui/BuiltinBars.h"

namespace standin {

namespace office = host::office;
using office::CommandBar;
using office::CommandBarControl;
using office::MsoBarPosition;
using office::MsoBarType;
using office::MsoControlType;

// Strips accelerator ampersands for display and matching: a single '&' is dropped and "&&" becomes
// one literal '&'. For example "&File" gives "File", and "Save && Exit" gives "Save & Exit". A
// trailing lone '&' vanishes. Click uses it for its messages, and ControlBelow uses it for path
// matching.
std::string CaptionText(const std::string& caption) {
  std::string text;
  text.reserve(caption.size());
  for (std::size_t i = 0; i < caption.size(); ++i) {
    if (caption[i] == '&') {
      // When the next character is also '&', ++i moves onto it and appends it, so the pair yields
      // exactly one '&'. A lone '&' appends nothing.
      if (i + 1 < caption.size() && caption[i + 1] == '&') text += caption[++i];
      continue;
    }
    text += caption[i];
  }
  return text;
}

// Only these two exact codes are accepted. Anything else, including "EN", throws
// std::invalid_argument rather than a HostError.
HostLanguage LanguageOfCode(const std::string& code) {
  if (code == "en") return HostLanguage::English;
  if (code == "de") return HostLanguage::German;
  throw std::invalid_argument("unknown host language '" + code + "' (en or de)");
}

namespace {

// The unsigned char cast keeps tolower's argument in range for bytes above 127, such as UTF-8
// text. This is the key function behind every case-insensitive name and caption comparison in this
// file.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Raises the method-failed HostError with an Office-style message. Being [[noreturn]] lets callers
// use it as a one-line guard without a return after it.
[[noreturn]] void MethodFailed(const std::string& method, const std::string& object) {
  throw host::HostError(office::errors::kMethodFailed,
                        "Method '" + method + "' of object '" + object + "' failed");
}
// Raises the invalid-procedure-call HostError. Index checks, range checks and unknown names or ids
// all report through it.
[[noreturn]] void InvalidCall() {
  throw host::HostError(office::errors::kInvalidProcedureCall,
                        "Invalid procedure call or argument.");
}

// The event source of one object: a connection point per event interface.
class EventSource final : public com::Object<com::IConnectionPointContainer> {
 public:
  // Registers exactly one connection point, for the interface id it is given. FindConnectionPoint
  // answers only through points_, so any other id is left to ConnectionPoints::Find.
  explicit EventSource(const char* iid) : iid_(com::Guid::Parse(iid)) { points_.Add(iid_); }
  com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** out) override {
    return points_.Find(iid, out);
  }
  // Dereferences the point added in the constructor, which every EventSource has.
  com::ConnectionPoint& Point() const { return *points_.Get(iid_); }

 private:
  com::IID iid_;
  com::ConnectionPoints points_;
};

// Declared ahead because Hub stores shared pointers to BarImpl and Changed takes one.
class BarImpl;
class ControlImpl;

// What all bars and controls of one collection share: the options, the list of bars, the
// update event, the record of sink failures and the change count.
struct Hub {
  // Supplies set, version and language for building built-in bars and finding captions, plus the
  // saveCustomBars, runBuiltIn and runAction callbacks, any of which may be empty.
  StandinCommandBars::Options options;
  // The order gives the 1-based Index and Item: built-in bars first, as the constructor inserts
  // them, then custom bars in the order they were added or loaded.
  std::vector<std::shared_ptr<BarImpl>> bars;
  // Must stay in step with bars. Insert, SetName, Delete, LoadCustomBars and DiscardTemporary each
  // update both.
  std::unordered_map<std::string, std::shared_ptr<BarImpl>> byName;  // lower-case name
  // Created with the hub; the collection's Events hands out this same container, and FireUpdate
  // fires through it.
  com::ComPtr<EventSource> updateEvents =
      com::MakeObject<EventSource>(office::kCommandBarsEventsIid);
  // Only ever appended to here; EventFailures returns a copy.
  std::vector<EventFailure> failures;
  // Bumped by Changed, Reset, Delete, LoadCustomBars and DiscardTemporary, so a caller can compare
  // Revision values to notice any change.
  std::uint64_t revision = 0;
  // One counter feeds both "Custom N" bar names and the names recorded for added popups, so its
  // numbers only rise.
  int serial = 0;  // for the names of unnamed bars
  // While true, Changed only bumps the revision and Delete skips saving. It is set during
  // construction, LoadCustomBars and the SetPosition call inside Add.
  bool loading = false;
  // Filled by Add, and by AddControl for popups added outside loading; TakeAddedBarNames empties
  // it.
  std::vector<std::string> addedBarNames;

  // Turns each sink failure of one firing into an entry tagged with the event name, instead of
  // throwing.
  void Record(const std::string& event, const std::vector<com::SinkFailure>& failed) {
    for (const auto& f : failed) failures.push_back({event, f.message});
  }
  // Fires OnUpdate with no arguments and records any failing sinks.
  void FireUpdate() {
    std::vector<com::Variant> args;
    Record("OnUpdate", updateEvents->Point().Fire(office::kDispidOnUpdate, args));
  }
  // A bar or control changed; custom bars are saved at once.
  void Changed(const BarImpl* root);
  std::string SaveXml() const;
};

// enable_shared_from_this is needed because SetName, Controls, AddControl and Delete hand out or
// store shared pointers to the bar itself. A BarImpl must therefore be owned by a shared_ptr
// before these are called.
class BarImpl final : public CommandBar, public std::enable_shared_from_this<BarImpl> {
 public:
  BarImpl(std::shared_ptr<Hub> hub, std::string name, MsoBarType type, bool builtIn)
      : hub_(std::move(hub)), name_(std::move(name)), type_(type), builtIn_(builtIn) {}

  std::string Name() const override { return name_; }
  void SetName(const std::string& name) override;
  std::string NameLocal() const override { return name_; }
  MsoBarType Type() const override { return type_; }
  bool BuiltIn() const override { return builtIn_; }
  // A 1-based position in hub bars, found by a linear search.
  int Index() const override;
  std::string Description() const override { return description_; }
  bool Visible() const override { return visible_; }
  // A popup bar refuses Visible before any change. Setting the current value again does nothing at
  // all, through Set.
  void SetVisible(bool visible) override {
    if (type_ == office::msoBarTypePopup) MethodFailed("Visible", "CommandBar");
    Set(visible_, visible);
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { Set(enabled_, enabled); }
  MsoBarPosition Position() const override { return position_; }
  // The popup check comes first, so a popup bar given an out-of-range position reports
  // method-failed rather than invalid call.
  void SetPosition(MsoBarPosition position) override {
    if (type_ == office::msoBarTypePopup && position != office::msoBarPopup) {
      MethodFailed("Position", "CommandBar");
    }
    if (position < office::msoBarLeft || position > office::msoBarMenuBar) InvalidCall();
    Set(position_, position);
  }
  int Left() const override { return left_; }
  void SetLeft(int left) override { Set(left_, left); }
  int Top() const override { return top_; }
  void SetTop(int top) override { Set(top_, top); }
  // Derived, not stored: 24 per control, and never less than 24. Three controls give 72, and an
  // empty bar still gives 24.
  int Width() const override { return 24 * std::max<int>(1, static_cast<int>(controls_.size())); }
  int Height() const override { return 26; }
  int RowIndex() const override { return rowIndex_; }
  void SetRowIndex(int row) override { Set(rowIndex_, row); }
  int Protection() const override { return protection_; }
  // The value is kept as a bit mask; AddControl tests its msoBarNoCustomize bit. Values outside
  // 0..127 are refused.
  void SetProtection(int protection) override {
    if (protection < 0 || protection > 127) InvalidCall();
    Set(protection_, protection);
  }
  std::string Context() const override { return context_; }
  void SetContext(const std::string& context) override { Set(context_, context); }
  bool AdaptiveMenu() const override { return adaptive_; }
  void SetAdaptiveMenu(bool adaptive) override { Set(adaptive_, adaptive); }

  std::shared_ptr<office::CommandBarControls> Controls() override;
  std::shared_ptr<CommandBarControl> FindControl(
      const office::FindControlOptions& options) override;
  void Delete() override;
  void Reset() override;
  // Only a popup bar passes the check, and it then returns without showing anything.
  void ShowPopup() override {
    if (type_ != office::msoBarTypePopup) MethodFailed("ShowPopup", "CommandBar");
  }

  // --- the stand-in's side ---
  std::shared_ptr<ControlImpl> AddControl(const office::ControlOptions& options);
  void RemoveControl(const ControlImpl* control);
  const std::vector<std::shared_ptr<ControlImpl>>& List() const { return controls_; }
  int IndexOf(const ControlImpl* control) const;
  // The bar a popup bar belongs to, through its popup control; itself for a top bar.
  const BarImpl* Root() const;
  void SetOwnerPopup(std::weak_ptr<ControlImpl> popup) { ownerPopup_ = std::move(popup); }
  std::shared_ptr<ControlImpl> OwnerPopup() const { return ownerPopup_.lock(); }
  // A temporary bar is skipped by SaveXml and by Changed. Delete sets it so a removed bar is never
  // written, and AddControl copies a popup control's flag into its nested bar.
  bool temporary = false;
  // Keeps Changed from saving when a caller still holds and edits a bar that was removed from the
  // hub.
  bool deleted = false;
  void Fill(const BarSpec& spec);
  void DiscardTemporary();
  void Write(pugi::xml_node node) const;
  void Read(const pugi::xml_node& node);
  void SetDescription(std::string text) { description_ = std::move(text); }
  // The reference is valid for as long as the bar lives, because every bar shares ownership of the
  // hub.
  Hub& hub() const { return *hub_; }
  const std::shared_ptr<Hub>& SharedHub() const { return hub_; }

 private:
  // Compares before assigning, so re-setting the same value neither bumps the revision nor
  // triggers a save. T needs operator==.
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    // Passes the top bar so that a change inside a popup's nested bar is judged, and saved, by the
    // bar that is actually written.
    hub_->Changed(Root());
  }

  std::shared_ptr<Hub> hub_;
  std::string name_;
  MsoBarType type_;
  bool builtIn_;
  std::string description_;
  bool visible_ = false;
  bool enabled_ = true;
  MsoBarPosition position_ = office::msoBarTop;
  int left_ = 0;
  int top_ = 0;
  int rowIndex_ = 0;
  int protection_ = 0;
  std::string context_;
  bool adaptive_ = false;
  // The 1-based Index of each control is its position here. The vector holds the controls
  // strongly, while each control points back weakly.
  std::vector<std::shared_ptr<ControlImpl>> controls_;
  // Fill stores at most one spec here; it stays empty for custom and popup bars, and Reset returns
  // early for those.
  std::vector<BarSpec> original_;  // a built-in bar's own controls, for Reset
  // Weak because the popup control owns this bar strongly. A strong link back would form a cycle.
  std::weak_ptr<ControlImpl> ownerPopup_;
};

// The members every control type has.
class ControlImpl : public virtual CommandBarControl,
                    public std::enable_shared_from_this<ControlImpl> {
 public:
  // The parent is weak because the bar owns its controls. Once the bar drops the control, or
  // Detach runs, the control no longer reaches any hub.
  ControlImpl(std::weak_ptr<BarImpl> parent, MsoControlType type, int id, bool temporary)
      : parent_(std::move(parent)), type_(type), id_(id), temporary_(temporary) {}

  MsoControlType Type() const override { return type_; }
  int Id() const override { return id_; }
  // Returns 0 for a detached control or one whose bar is gone.
  int Index() const override {
    auto bar = parent_.lock();
    return bar ? bar->IndexOf(this) : 0;
  }
  // Id 1 marks a custom control, because AddControl turns any id of 0 or below into 1. Every other
  // id counts as a built-in command.
  bool BuiltIn() const override { return id_ != 1; }
  bool Temporary() const override { return temporary_; }
  std::string Caption() const override { return caption_; }
  void SetCaption(const std::string& caption) override { Set(caption_, caption); }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) override { Set(enabled_, enabled); }
  bool Visible() const override { return visible_; }
  void SetVisible(bool visible) override { Set(visible_, visible); }
  std::string Tag() const override { return tag_; }
  void SetTag(const std::string& tag) override { Set(tag_, tag); }
  int HelpContextId() const override { return helpContextId_; }
  void SetHelpContextId(int id) override { Set(helpContextId_, id); }
  std::string HelpFile() const override { return helpFile_; }
  void SetHelpFile(const std::string& file) override { Set(helpFile_, file); }
  std::string TooltipText() const override { return tooltip_; }
  void SetTooltipText(const std::string& text) override { Set(tooltip_, text); }
  std::string DescriptionText() const override { return description_; }
  void SetDescriptionText(const std::string& text) override { Set(description_, text); }
  std::string Parameter() const override { return parameter_; }
  void SetParameter(const std::string& parameter) override { Set(parameter_, parameter); }
  bool BeginGroup() const override { return beginGroup_; }
  void SetBeginGroup(bool beginGroup) override { Set(beginGroup_, beginGroup); }
  int Priority() const override { return priority_; }
  void SetPriority(int priority) override {
    if (priority < 0 || priority > 7) InvalidCall();
    Set(priority_, priority);
  }
  std::string OnAction() const override { return onAction_; }
  void SetOnAction(const std::string& action) override { Set(onAction_, action); }

  // After Detach or the bar's destruction this throws, naming the concrete object type through
  // ObjectName.
  std::shared_ptr<CommandBar> Parent() override {
    auto bar = parent_.lock();
    if (!bar) MethodFailed("Parent", ObjectName());
    return bar;
  }
  void Execute() override;
  void Delete(bool temporary) override {
    (void)temporary;
    auto bar = parent_.lock();
    // Removal goes through RemoveControl, which detaches the control, so a second Delete on the
    // same object throws here.
    if (!bar) MethodFailed("Delete", ObjectName());
    bar->RemoveControl(this);
  }
  com::ComPtr<com::IDispatch> Dispatch() override;

  // --- the stand-in's side ---
  std::shared_ptr<BarImpl> ParentBar() const { return parent_.lock(); }
  // Cuts the link to the bar. Afterwards Index returns 0, Changed and HubOf do nothing, and Parent
  // and Delete throw.
  void Detach() { parent_.reset(); }
  virtual void Write(pugi::xml_node node) const;
  virtual void Read(const pugi::xml_node& node);
  // Only PopupImpl overrides this, to prune its nested bar; the other controls hold no children.
  virtual void DiscardTemporary() {}
  // The sinks of a click: this control's own and those of controls with the same tag.
  virtual void FireClick(const com::ComPtr<com::IDispatch>& ctrl, std::vector<com::Variant>& args) {
    (void)ctrl;
    (void)args;
  }
  // Writes past Set, so building built-in or new controls neither bumps the revision nor saves.
  void SetBuiltInCaption(std::string caption) { caption_ = std::move(caption); }

 protected:
  virtual std::string ObjectName() const = 0;
  template <class T>
  void Set(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
  }
  // Does nothing for a detached control, so edits on a removed control are kept but never saved.
  void Changed() const {
    if (auto bar = parent_.lock()) bar->hub().Changed(bar->Root());
  }
  // Null once detached. Execute then skips the tag fan-out, the default action and OnUpdate.
  Hub* HubOf() const {
    auto bar = parent_.lock();
    return bar ? &bar->hub() : nullptr;
  }

 private:
  std::weak_ptr<BarImpl> parent_;
  MsoControlType type_;
  int id_;
  bool temporary_;
  std::string caption_;
  bool enabled_ = true;
  bool visible_ = true;
  std::string tag_;
  int helpContextId_ = 0;
  std::string helpFile_;
  std::string tooltip_;
  std::string description_;
  std::string parameter_;
  bool beginGroup_ = false;
  // Default 3, which matches the default Read uses when the attribute is absent.
  int priority_ = 3;
  std::string onAction_;
  // Created once by Dispatch and reused, so every event of this control passes the same Ctrl
  // object.
  com::ComPtr<com::IDispatch> dispatch_;
};

// The automation object of a control: the `Ctrl` argument of its events.
class ControlObject final
    : public com::DispatchImpl<com::IDispatch, office::ICommandBarControlObject> {
 public:
  // Holds the control weakly, so the automation object does not keep a deleted control alive. Each
  // member resolves the control anew through Control() at call time.
  explicit ControlObject(std::weak_ptr<ControlImpl> control) : control_(std::move(control)) {
    Property(
        "Caption", [](auto& c) { return com::Variant(c.Caption()); },
        [](auto& c, const com::Variant& v) { c.SetCaption(v.toString()); });
    Property(
        "Tag", [](auto& c) { return com::Variant(c.Tag()); },
        [](auto& c, const com::Variant& v) { c.SetTag(v.toString()); });
    Property(
        "Enabled", [](auto& c) { return com::Variant(c.Enabled()); },
        [](auto& c, const com::Variant& v) { c.SetEnabled(v.toBool()); });
    Property(
        "Visible", [](auto& c) { return com::Variant(c.Visible()); },
        [](auto& c, const com::Variant& v) { c.SetVisible(v.toBool()); });
    Property(
        "Parameter", [](auto& c) { return com::Variant(c.Parameter()); },
        [](auto& c, const com::Variant& v) { c.SetParameter(v.toString()); });
    Property(
        "HelpContextId", [](auto& c) { return com::Variant(c.HelpContextId()); },
        [](auto& c, const com::Variant& v) { c.SetHelpContextId(v.toInt32()); });
    // Id, Type and Index pass nullptr as their put, so they are registered read-only.
    Property(
        "Id", [](auto& c) { return com::Variant(c.Id()); }, nullptr);
    Property(
        "Type", [](auto& c) { return com::Variant(static_cast<int>(c.Type())); }, nullptr);
    Property(
        "Index", [](auto& c) { return com::Variant(c.Index()); }, nullptr);
    // Button members: other control types refuse them as Office does.
    Property(
        "Style", [](auto& c) { return com::Variant(static_cast<int>(Button(c, "Style").Style())); },
        [](auto& c, const com::Variant& v) {
          Button(c, "Style").SetStyle(static_cast<office::MsoButtonStyle>(v.toInt32()));
        });
    Property(
        "FaceId", [](auto& c) { return com::Variant(Button(c, "FaceId").FaceId()); },
        [](auto& c, const com::Variant& v) { Button(c, "FaceId").SetFaceId(v.toInt32()); });
    // Runs the same Execute path as a click, including the tag fan-out and OnUpdate.
    AddMember({.name = "Execute", .method = [this](const com::DispatchArgs&) {
                 Control()->Execute();
                 return com::Variant();
               }});
  }
  // Throws once the control has been destroyed, so a script keeping Ctrl after the control went
  // away gets a HostError.
  std::shared_ptr<CommandBarControl> Control() override {
    auto control = control_.lock();
    if (!control) throw host::HostError(office::errors::kMethodFailed, "The control was deleted.");
    return control;
  }

 private:
  // The put lambda is built only when Put is not nullptr_t. This is decided at compile time, so a
  // read-only property simply has no put.
  template <class Get, class Put>
  void Property(const char* name, Get get, Put put) {
    com::DispatchMember member{.name = name};
    member.get = [this, get](const com::DispatchArgs&) {
      auto control = Control();
      return get(*control);
    };
    if constexpr (!std::is_same_v<Put, std::nullptr_t>) {
      member.put = [this, put](const com::DispatchArgs& args) {
        auto control = Control();
        // The value being assigned is taken from the last argument of the put call.
        put(*control, args[args.size() - 1]);
        return com::Variant();
      };
    }
    AddMember(std::move(member));
  }
  // dynamic_cast decides whether the control is a button. A non-button is reported as
  // CommandBarPopup for popups and as CommandBarComboBox for edit, dropdown and combo controls.
  static office::CommandBarButton& Button(CommandBarControl& control, const char* member) {
    auto* button = dynamic_cast<office::CommandBarButton*>(&control);
    if (!button) {
      MethodFailed(member, control.Type() == office::msoControlPopup ? "CommandBarPopup"
                                                                     : "CommandBarComboBox");
    }
    return *button;
  }

  std::weak_ptr<ControlImpl> control_;
};

// Created lazily from weak_from_this, which works only because MakeControl always builds controls
// with make_shared.
com::ComPtr<com::IDispatch> ControlImpl::Dispatch() {
  if (!dispatch_) {
    dispatch_ = com::ComPtr<com::IDispatch>(com::MakeObject<ControlObject>(weak_from_this()).get());
  }
  return dispatch_;
}

class ButtonImpl final : public ControlImpl, public office::CommandBarButton {
 public:
  using ControlImpl::ControlImpl;

  office::MsoButtonStyle Style() const override { return style_; }
  void SetStyle(office::MsoButtonStyle style) override { Set(style_, style); }
  int FaceId() const override { return faceId_; }
  // Negative ids are refused. A non-zero id clears the custom picture and mask, so Picture falls
  // back to FaceOfId; an id of 0 keeps any picture.
  void SetFaceId(int faceId) override {
    if (faceId < 0) InvalidCall();
    if (faceId != 0) {
      picture_ = QImage();
      mask_ = QImage();
    }
    Set(faceId_, faceId);
  }
  std::string ShortcutText() const override { return shortcut_; }
  void SetShortcutText(const std::string& text) override { Set(shortcut_, text); }
  office::MsoCommandBarButtonHyperlinkType HyperlinkType() const override { return hyperlink_; }
  void SetHyperlinkType(office::MsoCommandBarButtonHyperlinkType type) override {
    Set(hyperlink_, type);
  }
  bool State() const override { return down_; }
  void SetState(bool down) override { Set(down_, down); }
  // A custom picture wins. Otherwise the face comes from faceId_, and an id of 0 with no picture
  // gives a null image.
  QImage Picture() const override { return picture_.isNull() ? FaceOfId(faceId_) : picture_; }
  // A null image is refused. faceId_ becomes 0 so Picture keeps returning this image, and Changed
  // runs unconditionally because images are not compared.
  void SetPicture(const QImage& picture) override {
    if (picture.isNull()) MethodFailed("Picture", ObjectName());
    picture_ = picture;
    faceId_ = 0;
    Changed();
  }
  QImage Mask() const override { return mask_; }
  void SetMask(const QImage& mask) override {
    if (mask.isNull()) MethodFailed("Mask", ObjectName());
    mask_ = mask;
    Changed();
  }
  // Fails when there is no face at all, that is, when faceId is 0 and no picture was set.
  void CopyFace() override {
    const QImage face = Picture();
    if (face.isNull()) MethodFailed("CopyFace", ObjectName());
    QGuiApplication::clipboard()->setImage(face);
  }
  // An empty clipboard is refused. A pasted face replaces the picture, drops the mask and zeroes
  // the face id.
  void PasteFace() override {
    const QImage image = QGuiApplication::clipboard()->image();
    if (image.isNull()) MethodFailed("PasteFace", ObjectName());
    picture_ = image;
    mask_ = QImage();
    faceId_ = 0;
    Changed();
  }
  // Created only when first asked for. Until then FireClick returns at once, since no sink can
  // have connected.
  com::ComPtr<com::IConnectionPointContainer> Events() override {
    if (!events_) events_ = com::MakeObject<EventSource>(office::kCommandBarButtonEventsIid);
    return com::ComPtr<com::IConnectionPointContainer>(events_.get());
  }

  void FireClick(const com::ComPtr<com::IDispatch>& ctrl,
                 std::vector<com::Variant>& args) override {
    (void)ctrl;
    if (!events_) return;
    // Failures are recorded only while the button is attached. A detached button still fires, but
    // has no hub to keep the failures.
    if (Hub* hub = HubOf()) {
      hub->Record("Click", events_->Point().Fire(office::kDispidClick, args));
    } else {
      events_->Point().Fire(office::kDispidClick, args);
    }
  }
  void Write(pugi::xml_node node) const override;
  void Read(const pugi::xml_node& node) override;

  // A plain face for a face id of Office's own list: a coloured square with a frame.
  static QImage FaceOfId(int faceId) {
    // The hue is faceId*47 mod 360: faceId 8 gives 376 % 360 = 16. The result is 16x16 with a
    // one-pixel black frame; face 0 gives a null image.
    if (faceId == 0) return {};
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((faceId * 47) % 360, 160, 200));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawRect(0, 0, 15, 15);
    return image;
  }

 protected:
  std::string ObjectName() const override { return "_CommandBarButton"; }

 private:
  office::MsoButtonStyle style_ = office::msoButtonAutomatic;
  int faceId_ = 0;
  std::string shortcut_;
  office::MsoCommandBarButtonHyperlinkType hyperlink_ = office::msoCommandBarButtonHyperlinkNone;
  bool down_ = false;
  QImage picture_;
  QImage mask_;
  com::ComPtr<EventSource> events_;
};

// A live view over one bar's control list, built fresh by each Controls call. It holds the bar
// strongly while it exists.
class ControlsImpl final : public office::CommandBarControls {
 public:
  explicit ControlsImpl(std::shared_ptr<BarImpl> bar) : bar_(std::move(bar)) {}
  int Count() const override { return static_cast<int>(bar_->List().size()); }
  // Item is 1-based; anything outside 1..Count is an invalid call.
  ItemPtr Item(int index) const override {
    if (index < 1 || index > Count()) InvalidCall();
    return bar_->List()[static_cast<std::size_t>(index - 1)];
  }
  using Collection::Item;
  // Compares the whole caption case-insensitively, ampersands included, so "file" finds "File" but
  // not "&File". The first match wins.
  ItemPtr Find(const std::string& name) const override {
    const std::string wanted = Lower(name);
    for (const auto& control : bar_->List()) {
      if (Lower(control->Caption()) == wanted) return control;
    }
    return nullptr;
  }
  std::shared_ptr<CommandBarControl> Add(const office::ControlOptions& options) override {
    return bar_->AddControl(options);
  }

 protected:
  // Looking up a missing name reports an invalid procedure call.
  host::HostError MissingItem(const std::string&) const override {
    return host::HostError(office::errors::kInvalidProcedureCall,
                           "Invalid procedure call or argument.");
  }

 private:
  std::shared_ptr<BarImpl> bar_;
};

// Owns its nested popup bar. That bar is unnamed, not built-in and never in hub bars or byName, so
// it is reachable only through this control.
class PopupImpl final : public ControlImpl, public office::CommandBarPopup {
 public:
  PopupImpl(std::weak_ptr<BarImpl> parent, int id, bool temporary, std::shared_ptr<Hub> hub)
      : ControlImpl(std::move(parent), office::msoControlPopup, id, temporary),
        bar_(std::make_shared<BarImpl>(std::move(hub), "", office::msoBarTypePopup, false)) {}
  // weak_from_this cannot work inside the constructor, so MakeControl calls this right after
  // make_shared. It lets Root climb from the nested bar to this control's parent.
  void Init() { bar_->SetOwnerPopup(weak_from_this()); }

  std::shared_ptr<office::CommandBarControls> Controls() override {
    return std::make_shared<ControlsImpl>(bar_);
  }
  std::shared_ptr<office::CommandBar> CommandBar() override { return bar_; }
  const std::shared_ptr<BarImpl>& Bar() const { return bar_; }
  void DiscardTemporary() override { bar_->DiscardTemporary(); }
  // Nested controls become child "control" elements and temporary ones are skipped. Read rebuilds
  // them through ReadControls.
  void Write(pugi::xml_node node) const override {
    ControlImpl::Write(node);
    for (const auto& child : bar_->List()) {
      if (!child->Temporary()) child->Write(node.append_child("control"));
    }
  }
  void Read(const pugi::xml_node& node) override;

 protected:
  std::string ObjectName() const override { return "CommandBarPopup"; }

 private:
  std::shared_ptr<BarImpl> bar_;
};

// One class serves edit, dropdown and combo box controls. RequireList refuses the list methods for
// edit controls.
class ComboImpl final : public ControlImpl, public office::CommandBarComboBox {
 public:
  using ControlImpl::ControlImpl;

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override { Set(text_, text); }
  int DropDownLines() const override { return dropDownLines_; }
  void SetDropDownLines(int lines) override {
    if (lines < 0) InvalidCall();
    Set(dropDownLines_, lines);
  }
  int DropDownWidth() const override { return dropDownWidth_; }
  void SetDropDownWidth(int width) override { Set(dropDownWidth_, width); }
  int ListCount() const override { return static_cast<int>(list_.size()); }
  int ListHeaderCount() const override { return listHeaderCount_; }
  void SetListHeaderCount(int count) override {
    // -1 through ListCount is accepted.
    if (count < -1 || count > ListCount()) InvalidCall();
    Set(listHeaderCount_, count);
  }
  int ListIndex() const override { return listIndex_; }
  // Index 0 clears the selection and the text; k selects list_[k-1]. With list {"a","b"}, index 2
  // sets text to "b". Changed runs even when nothing differs.
  void SetListIndex(int index) override {
    if (index < 0 || index > ListCount()) InvalidCall();
    listIndex_ = index;
    text_ = index == 0 ? std::string() : list_[static_cast<std::size_t>(index - 1)];
    Changed();
  }
  std::string List(int index) const override {
    if (index < 1 || index > ListCount()) InvalidCall();
    return list_[static_cast<std::size_t>(index - 1)];
  }
  void AddItem(const std::string& text, std::optional<int> index) override {
    RequireList("AddItem");
    // The index may be 1..ListCount+1; leaving it out appends. With two items, index 3 appends and
    // index 1 inserts at the front.
    if (index && (*index < 1 || *index > ListCount() + 1)) InvalidCall();
    list_.insert(list_.begin() + (index ? *index - 1 : ListCount()), text);
    Changed();
  }
  void RemoveItem(int index) override {
    RequireList("RemoveItem");
    if (index < 1 || index > ListCount()) InvalidCall();
    list_.erase(list_.begin() + (index - 1));
    // The selection is reset only when it now points past the end of the shorter list.
    if (listIndex_ > ListCount()) listIndex_ = 0;
    Changed();
  }
  void Clear() override {
    RequireList("Clear");
    list_.clear();
    listIndex_ = 0;
    Changed();
  }
  com::ComPtr<com::IConnectionPointContainer> Events() override {
    if (!events_) events_ = com::MakeObject<EventSource>(office::kCommandBarComboBoxEventsIid);
    return com::ComPtr<com::IConnectionPointContainer>(events_.get());
  }
  void Write(pugi::xml_node node) const override;
  void Read(const pugi::xml_node& node) override;

 protected:
  std::string ObjectName() const override { return "CommandBarComboBox"; }

 private:
  void RequireList(const char* method) const {
    if (Type() == office::msoControlEdit) MethodFailed(method, ObjectName());
  }
  std::string text_;
  int dropDownLines_ = 0;
  int dropDownWidth_ = 0;
  // -1 here matches the default Read uses.
  int listHeaderCount_ = -1;
  int listIndex_ = 0;
  std::vector<std::string> list_;
  com::ComPtr<EventSource> events_;
};

// --- running a control ---

void Visit(const BarImpl& bar, const std::function<void(ControlImpl&)>& visit) {
  // Depth first: each control is visited, then the contents of its popup bar, before the next
  // sibling.
  for (const auto& control : bar.List()) {
    visit(*control);
    if (auto* popup = dynamic_cast<PopupImpl*>(control.get())) Visit(*popup->Bar(), visit);
  }
}

void ControlImpl::Execute() {
  // Holding self keeps this object alive even if a sink deletes it from its bar during the events
  // below.
  auto self = shared_from_this();  // a sink may delete the control while it is clicked
  Hub* hub = HubOf();
  // A popup returns before any event, so clicking it fires neither Click nor OnUpdate.
  if (type_ == office::msoControlPopup) return;  // a popup only opens
  const com::ComPtr<com::IDispatch> ctrl = Dispatch();
  // The second argument is CancelDefault. Sinks receive args by reference and can set it; it is
  // read only after every sink has run.
  std::vector<com::Variant> args{com::Variant(ctrl), com::Variant(false)};
  FireClick(ctrl, args);
  // Office raises the click event of every control with the same tag (and id), so that one
  // handler serves a command wherever it appears.
  if (hub && !tag_.empty()) {
    // Matches are collected first and fired afterwards, so sinks that add or remove controls do
    // not change the lists being walked.
    std::vector<std::shared_ptr<ControlImpl>> same;
    for (const auto& bar : hub->bars) {
      Visit(*bar, [&](ControlImpl& other) {
        // Both tag and id must match, and the control itself is excluded. Two custom buttons (id
        // 1) both tagged "Report" fire each other's Click.
        if (&other != this && other.tag_ == tag_ && other.id_ == id_) {
          same.push_back(other.shared_from_this());
        }
      });
    }
    for (const auto& other : same) other->FireClick(ctrl, args);
  }
  const bool cancelDefault = args[1].toBool();
  if (!cancelDefault && hub) {
    // A built-in control runs runBuiltIn when it is set. Otherwise a non-empty OnAction runs
    // through runAction, and this also covers a built-in control when runBuiltIn is empty.
    if (BuiltIn() && hub->options.runBuiltIn) {
      hub->options.runBuiltIn(id_, caption_);
    } else if (!onAction_.empty() && hub->options.runAction) {
      hub->options.runAction(onAction_);
    }
  }
  // OnUpdate also fires when a sink cancelled, but not for a detached control.
  if (hub) hub->FireUpdate();  // after every command, as the host does
}

// --- bars ---

void BarImpl::SetName(const std::string& name) {
  // Built-in bars and empty names are refused before anything changes.
  if (builtIn_ || name.empty()) MethodFailed("Name", "CommandBar");
  const std::string key = Lower(name);
  // A change of case only keeps the same byName key, so it goes through plain Set.
  if (Lower(name_) == key) {
    Set(name_, name);
    return;
  }
  // Another bar already has this name, compared case-insensitively.
  if (hub_->byName.count(key)) InvalidCall();
  auto self = shared_from_this();
  hub_->byName.erase(Lower(name_));
  hub_->byName[key] = self;
  name_ = name;
  // The name was assigned directly after rekeying byName, so Changed is called by hand.
  hub_->Changed(Root());
}

// Returns 0 for bars not in the list, such as popup bars owned by controls and deleted bars.
int BarImpl::Index() const {
  const auto& bars = hub_->bars;
  for (std::size_t i = 0; i < bars.size(); ++i) {
    if (bars[i].get() == this) return static_cast<int>(i + 1);
  }
  return 0;
}

std::shared_ptr<office::CommandBarControls> BarImpl::Controls() {
  return std::make_shared<ControlsImpl>(shared_from_this());
}

// Every option that is set must hold and unset ones are ignored. With none set, the first control
// matches.
bool Matches(const ControlImpl& control, const office::FindControlOptions& options) {
  if (options.type && control.Type() != *options.type) return false;
  if (options.id && control.Id() != *options.id) return false;
  if (options.tag && control.Tag() != *options.tag) return false;
  if (options.visibleOnly && !control.Visible()) return false;
  return true;
}

// A popup is tested before its contents, and its nested bar is searched only when recursive is
// set. The result is the first match in depth-first order.
std::shared_ptr<ControlImpl> FindIn(const BarImpl& bar, const office::FindControlOptions& options) {
  for (const auto& control : bar.List()) {
    if (Matches(*control, options)) return control;
    if (!options.recursive) continue;
    if (auto* popup = dynamic_cast<PopupImpl*>(control.get())) {
      if (auto found = FindIn(*popup->Bar(), options)) return found;
    }
  }
  return nullptr;
}

std::shared_ptr<CommandBarControl> BarImpl::FindControl(const office::FindControlOptions& options) {
  return FindIn(*this, options);
}

void BarImpl::Delete() {
  // Built-in bars refuse, and so do popup bars owned by a popup control. A popup bar made through
  // Add has no owner and can be deleted.
  if (builtIn_ || (type_ == office::msoBarTypePopup && OwnerPopup())) {
    MethodFailed("Delete", "CommandBar");
  }
  auto self = shared_from_this();
  auto& bars = hub_->bars;
  // The object stays usable for anyone still holding it. deleted and temporary keep it out of
  // later saves.
  bars.erase(std::remove(bars.begin(), bars.end(), self), bars.end());
  hub_->byName.erase(Lower(name_));
  deleted = true;
  const bool persistent = !temporary;
  temporary = true;  // no longer saved
  ++hub_->revision;
  // Saves only when the bar had been written before, so deleting a temporary bar writes nothing.
  if (persistent && hub_->options.saveCustomBars && !hub_->loading) {
    hub_->options.saveCustomBars(hub_->SaveXml());
  }
}

std::shared_ptr<ControlImpl> MakeControl(const std::shared_ptr<BarImpl>& bar, MsoControlType type,
                                         int id, bool temporary) {
  // Unknown types are an invalid call, which ReadControls catches to skip such a control.
  switch (type) {
    case office::msoControlButton:
      return std::make_shared<ButtonImpl>(bar, type, id, temporary);
    case office::msoControlEdit:
    case office::msoControlDropdown:
    case office::msoControlComboBox:
      return std::make_shared<ComboImpl>(bar, type, id, temporary);
    case office::msoControlPopup: {
      auto popup =
          std::make_shared<PopupImpl>(bar, id, temporary, bar->SharedHub());
      popup->Init();
      return popup;
    }
    default:
      InvalidCall();
  }
}

// The caption of a built-in command, looked up among the built-in bars' controls.
std::optional<std::string> BuiltinCaption(const Hub& hub, int id) {
  // Rebuilds the built-in specs on every call and returns the caption of the first non-popup spec
  // with this id, searched depth first. It returns nullopt when no spec has the id.
  std::optional<std::string> caption;
  std::function<void(const std::vector<ControlSpec>&)> search =
      [&](const std::vector<ControlSpec>& specs) {
        for (const auto& spec : specs) {
          // Stops the search once a caption was found.
          if (caption) return;
          if (spec.id == id && spec.type != office::msoControlPopup) caption = spec.caption;
          search(spec.controls);
        }
      };
  for (const auto& bar : BuiltinBars(hub.options.set, hub.options.version, hub.options.language)) {
    search(bar.controls);
  }
  return caption;
}

std::shared_ptr<ControlImpl> BarImpl::AddControl(const office::ControlOptions& options) {
  // before may be 1..count+1, where count+1 means the same as appending.
  if (options.before &&
      (*options.before < 1 || *options.before > static_cast<int>(controls_.size()) + 1)) {
    InvalidCall();
  }
  // A bar whose protection has the msoBarNoCustomize bit refuses new controls.
  if (protection_ & office::msoBarNoCustomize) MethodFailed("Add", "CommandBarControls");
  // An id of 0 or below means a custom control, with id 1.
  const int id = options.id <= 0 ? 1 : options.id;
  std::optional<std::string> caption;
  // A built-in id must exist among the built-in bar specs; popups are exempt. Adding a button with
  // an id that no spec has is an invalid call.
  if (id != 1 && options.type != office::msoControlPopup) {
    caption = BuiltinCaption(*hub_, id);
    if (!caption) InvalidCall();
  }
  // The control is temporary if the caller asked for it or the bar itself is temporary.
  auto control = MakeControl(shared_from_this(), options.type, id, options.temporary || temporary);
  if (caption) control->SetBuiltInCaption(*caption);
  // A custom popup gets a default caption in the host language.
  if (!caption && options.type == office::msoControlPopup) {
    control->SetBuiltInCaption(hub_->options.language == HostLanguage::German ? "Untermenü"
                                                                              : "Custom Popup");
  }
  control->SetParameter(options.parameter);
  const auto at = options.before ? controls_.begin() + (*options.before - 1) : controls_.end();
  controls_.insert(at, control);
  if (auto* popup = dynamic_cast<PopupImpl*>(control.get())) {
    // The nested bar takes the control's temporariness, so Changed skips a temporary submenu.
    popup->Bar()->temporary = control->Temporary();
    // The name is the caption plus the next serial. The first custom popup in English on a fresh
    // hub is recorded as "Custom Popup 1".
    if (!hub_->loading)
      hub_->addedBarNames.push_back(control->Caption() + " " + std::to_string(++hub_->serial));
  }
  // Called after the insert, so a save includes the new control.
  hub_->Changed(Root());
  return control;
}

void BarImpl::RemoveControl(const ControlImpl* control) {
  auto it = std::find_if(controls_.begin(), controls_.end(),
                         [&](const auto& c) { return c.get() == control; });
  // A control not on this bar is ignored.
  if (it == controls_.end()) return;
  // keep holds the control alive until it is detached, after the erase dropped the bar's
  // reference.
  auto keep = *it;
  controls_.erase(it);
  keep->Detach();
  hub_->Changed(Root());
}

int BarImpl::IndexOf(const ControlImpl* control) const {
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    if (controls_[i].get() == control) return static_cast<int>(i + 1);
  }
  return 0;
}

const BarImpl* BarImpl::Root() const {
  const BarImpl* bar = this;
  // Climbs through owner popups while both the popup and its parent bar are alive. A control in a
  // submenu of a submenu of "Menu Bar" resolves to "Menu Bar".
  while (auto popup = bar->OwnerPopup()) {
    auto parent = popup->ParentBar();
    if (!parent) break;
    bar = parent.get();
  }
  return bar;
}

// Fields are written directly, bypassing Set, so building built-in bars saves nothing. The spec is
// kept for later Reset calls.
void BarImpl::Fill(const BarSpec& spec) {
  visible_ = spec.visible;
  position_ = spec.position;
  rowIndex_ = spec.rowIndex;
  original_ = {spec};
  Reset();
}

// Custom bars are left untouched. Old controls are detached so handles held elsewhere report Index
// 0, then the controls are rebuilt from the stored spec.
void BarImpl::Reset() {
  if (!builtIn_) return;
  for (const auto& control : controls_) control->Detach();
  controls_.clear();
  std::function<void(BarImpl&, const std::vector<ControlSpec>&)> add =
      [&](BarImpl& bar, const std::vector<ControlSpec>& specs) {
        for (const auto& spec : specs) {
          // Rebuilt controls are never temporary. SetBeginGroup goes through Set, but a built-in
          // root only bumps the revision.
          auto control = MakeControl(bar.shared_from_this(), spec.type, spec.id, false);
          control->SetBuiltInCaption(spec.caption);
          control->SetBeginGroup(spec.beginGroup);
          bar.controls_.push_back(control);
          if (auto* popup = dynamic_cast<PopupImpl*>(control.get())) {
            add(*popup->Bar(), spec.controls);
          }
        }
      };
  // An empty spec list leaves a built-in bar with no controls.
  if (!original_.empty()) add(*this, original_.front().controls);
  ++hub_->revision;
}

// Temporary controls are detached and dropped. Kept popups prune their nested bars in turn.
void BarImpl::DiscardTemporary() {
  std::vector<std::shared_ptr<ControlImpl>> kept;
  for (const auto& control : controls_) {
    if (control->Temporary()) {
      control->Detach();
    } else {
      control->DiscardTemporary();
      kept.push_back(control);
    }
  }
  controls_ = std::move(kept);
}

// --- saving custom bars ---

void ControlImpl::Write(pugi::xml_node node) const {
  // Type and id are written so ReadControls can build the right control through AddControl before
  // Read fills in the rest.
  node.append_attribute("type") = static_cast<int>(type_);
  node.append_attribute("id") = id_;
  node.append_attribute("caption") = caption_.c_str();
  node.append_attribute("enabled") = enabled_;
  node.append_attribute("visible") = visible_;
  node.append_attribute("tag") = tag_.c_str();
  node.append_attribute("helpContextId") = helpContextId_;
  node.append_attribute("helpFile") = helpFile_.c_str();
  node.append_attribute("tooltip") = tooltip_.c_str();
  node.append_attribute("description") = description_.c_str();
  node.append_attribute("parameter") = parameter_.c_str();
  node.append_attribute("beginGroup") = beginGroup_;
  node.append_attribute("priority") = priority_;
  node.append_attribute("onAction") = onAction_.c_str();
}

// Type and id are not read here, since they were fixed when the control was built. The defaults
// for absent attributes match the field defaults.
void ControlImpl::Read(const pugi::xml_node& node) {
  // Fields are assigned directly, so loading triggers no Changed.
  caption_ = node.attribute("caption").as_string();
  enabled_ = node.attribute("enabled").as_bool(true);
  visible_ = node.attribute("visible").as_bool(true);
  tag_ = node.attribute("tag").as_string();
  helpContextId_ = node.attribute("helpContextId").as_int();
  helpFile_ = node.attribute("helpFile").as_string();
  tooltip_ = node.attribute("tooltip").as_string();
  description_ = node.attribute("description").as_string();
  parameter_ = node.attribute("parameter").as_string();
  beginGroup_ = node.attribute("beginGroup").as_bool();
  priority_ = node.attribute("priority").as_int(3);
  onAction_ = node.attribute("onAction").as_string();
}

// A null image becomes an empty string, which ImageOfBase64 turns back into a null image.
std::string PngBase64(const QImage& image) {
  if (image.isNull()) return {};
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toBase64().toStdString();
}

QImage ImageOfBase64(const char* text) {
  QImage image;
  // Empty text, and data that fails to decode as PNG, both leave the image null.
  if (*text) image.loadFromData(QByteArray::fromBase64(QByteArray(text)), "PNG");
  return image;
}

void ButtonImpl::Write(pugi::xml_node node) const {
  ControlImpl::Write(node);
  node.append_attribute("style") = static_cast<int>(style_);
  node.append_attribute("faceId") = faceId_;
  node.append_attribute("shortcut") = shortcut_.c_str();
  node.append_attribute("hyperlink") = static_cast<int>(hyperlink_);
  node.append_attribute("picture") = PngBase64(picture_).c_str();
  node.append_attribute("mask") = PngBase64(mask_).c_str();
}

void ButtonImpl::Read(const pugi::xml_node& node) {
  ControlImpl::Read(node);
  // Absent attributes read as 0.
  style_ = static_cast<office::MsoButtonStyle>(node.attribute("style").as_int());
  faceId_ = node.attribute("faceId").as_int();
  shortcut_ = node.attribute("shortcut").as_string();
  hyperlink_ =
      static_cast<office::MsoCommandBarButtonHyperlinkType>(node.attribute("hyperlink").as_int());
  // If the picture is null after loading, Picture falls back to the face id.
  picture_ = ImageOfBase64(node.attribute("picture").as_string());
  mask_ = ImageOfBase64(node.attribute("mask").as_string());
}

void ComboImpl::Write(pugi::xml_node node) const {
  ControlImpl::Write(node);
  node.append_attribute("text") = text_.c_str();
  node.append_attribute("dropDownLines") = dropDownLines_;
  node.append_attribute("dropDownWidth") = dropDownWidth_;
  node.append_attribute("listHeaderCount") = listHeaderCount_;
  for (const auto& entry : list_)
    node.append_child("item").append_attribute("text") = entry.c_str();
}

void ComboImpl::Read(const pugi::xml_node& node) {
  ControlImpl::Read(node);
  text_ = node.attribute("text").as_string();
  dropDownLines_ = node.attribute("dropDownLines").as_int();
  dropDownWidth_ = node.attribute("dropDownWidth").as_int();
  listHeaderCount_ = node.attribute("listHeaderCount").as_int(-1);
  // Items are appended to list_, which is empty on a freshly built control.
  for (const auto& item : node.children("item"))
    list_.push_back(item.attribute("text").as_string());
}

// Each saved control is rebuilt through AddControl, so the same id and protection rules apply as
// for scripted adds. A failing control is skipped and the others still load.
void ReadControls(BarImpl& bar, const pugi::xml_node& node) {
  for (const auto& child : node.children("control")) {
    try {
      office::ControlOptions options;
      // Without attributes the control is a button with id 1, that is, a custom button.
      options.type = static_cast<MsoControlType>(child.attribute("type").as_int(1));
      options.id = child.attribute("id").as_int(1);
      auto control = bar.AddControl(options);
      control->Read(child);
    } catch (const host::HostError&) {
      // a control of a kind or command this host does not have is left out
    }
  }
}

void PopupImpl::Read(const pugi::xml_node& node) {
  ControlImpl::Read(node);
  ReadControls(*bar_, node);
}

void BarImpl::Write(pugi::xml_node node) const {
  // Name and type are what LoadCustomBars reads before building the bar.
  node.append_attribute("name") = name_.c_str();
  node.append_attribute("type") = static_cast<int>(type_);
  node.append_attribute("visible") = visible_;
  node.append_attribute("enabled") = enabled_;
  node.append_attribute("position") = static_cast<int>(position_);
  node.append_attribute("left") = left_;
  node.append_attribute("top") = top_;
  node.append_attribute("rowIndex") = rowIndex_;
  node.append_attribute("protection") = protection_;
  node.append_attribute("context") = context_.c_str();
  node.append_attribute("adaptive") = adaptive_;
  for (const auto& control : controls_) {
    if (!control->Temporary()) control->Write(node.append_child("control"));
  }
}

void BarImpl::Read(const pugi::xml_node& node) {
  visible_ = node.attribute("visible").as_bool();
  enabled_ = node.attribute("enabled").as_bool(true);
  position_ = static_cast<MsoBarPosition>(node.attribute("position").as_int(1));
  left_ = node.attribute("left").as_int();
  top_ = node.attribute("top").as_int();
  rowIndex_ = node.attribute("rowIndex").as_int();
  context_ = node.attribute("context").as_string();
  adaptive_ = node.attribute("adaptive").as_bool();
  ReadControls(*this, node);
  // Restored last, so a protection that forbids customizing does not block the controls being read
  // back.
  protection_ = node.attribute("protection").as_int();  // after the controls: it may forbid adding
}

std::string Hub::SaveXml() const {
  // One document holds every saved custom bar, so each save replaces all of them at once.
  pugi::xml_document doc;
  auto root = doc.append_child("commandBars");
  for (const auto& bar : bars) {
    if (!bar->BuiltIn() && !bar->temporary) bar->Write(root.append_child("bar"));
  }
  std::ostringstream out;
  // Written without indentation or an XML declaration.
  doc.save(out, "", pugi::format_raw);
  return out.str();
}

void Hub::Changed(const BarImpl* root) {
  ++revision;
  // The revision always rises, but only a live, saved custom top bar outside loading triggers a
  // save.
  if (loading || !root || root->BuiltIn() || root->temporary || root->deleted) return;
  if (options.saveCustomBars) options.saveCustomBars(SaveXml());
}

// --- the collection ---

class BarsImpl final : public StandinCommandBars {
 public:
  // loading stays set while the built-in bars are built, so Fill and Reset save nothing. Each bar
  // is inserted before Fill.
  explicit BarsImpl(Options options) : hub_(std::make_shared<Hub>()) {
    hub_->options = std::move(options);
    hub_->loading = true;
    for (const auto& spec :
         BuiltinBars(hub_->options.set, hub_->options.version, hub_->options.language)) {
      auto bar = std::make_shared<BarImpl>(hub_, spec.name, spec.type, true);
      Insert(bar);
      bar->Fill(spec);
    }
    hub_->loading = false;
  }
  // The hub owns the bars and every bar shares the hub: the collection's end lets go of the
  // bars, which then live only as long as someone still holds one of them.
  ~BarsImpl() override {
    hub_->byName.clear();
    // After this, Index on any bar still held elsewhere returns 0.
    hub_->bars.clear();
  }
  BarsImpl(const BarsImpl&) = delete;
  BarsImpl& operator=(const BarsImpl&) = delete;

  int Count() const override { return static_cast<int>(hub_->bars.size()); }
  // 1-based; anything outside 1..Count is an invalid call.
  ItemPtr Item(int index) const override {
    if (index < 1 || index > Count()) InvalidCall();
    return hub_->bars[static_cast<std::size_t>(index - 1)];
  }
  using Collection::Item;
  // The lookup ignores case, so "menu bar" finds "Menu Bar".
  ItemPtr Find(const std::string& name) const override {
    auto it = hub_->byName.find(Lower(name));
    return it == hub_->byName.end() ? nullptr : it->second;
  }
  // The bar's own Delete decides, so built-in bars refuse.
  void Delete(const std::string& name) override { Item(name)->Delete(); }

  std::shared_ptr<CommandBar> Add(const office::BarOptions& options) override {
    std::string name = options.name;
    if (name.empty()) {
      // Serials are tried until the name is free. If "Custom 1" already exists, the next serial,
      // 2, gives "Custom 2".
      do {
        name = (options.position == office::msoBarPopup ? "Custom Popup " : "Custom ") +
               std::to_string(++hub_->serial);
      } while (Find(name));
    }
    // An explicit name already in use, in any case, is an invalid call. Position is checked after
    // naming, so the serial may already have advanced.
    if (Find(name)) InvalidCall();
    if (options.position < office::msoBarLeft || options.position > office::msoBarMenuBar) {
      InvalidCall();
    }
    // A popup position makes a popup bar, menuBar makes a menu bar, and anything else makes a
    // normal bar.
    const MsoBarType type = options.position == office::msoBarPopup ? office::msoBarTypePopup
                            : options.menuBar                       ? office::msoBarTypeMenuBar
                                                                    : office::msoBarTypeNormal;
    auto bar = std::make_shared<BarImpl>(hub_, name, type, false);
    bar->temporary = options.temporary;
    Insert(bar);
    // loading suppresses the save inside SetPosition, so the explicit Changed below saves once,
    // unless the bar is temporary.
    hub_->loading = true;
    bar->SetPosition(options.position);
    hub_->loading = false;
    hub_->addedBarNames.push_back(name);
    hub_->Changed(bar.get());
    return bar;
  }
  std::shared_ptr<CommandBarControl> FindControl(
      const office::FindControlOptions& options) override {
    // The first match in bar order wins, searching each bar as FindIn does.
    for (const auto& bar : hub_->bars) {
      if (auto found = FindIn(*bar, options)) return found;
    }
    return nullptr;
  }
  std::shared_ptr<CommandBar> ActiveMenuBar() override {
    // Picks the first visible menu-bar type bar. If there is none, it falls back to the bar named
    // "Menu Bar", or null.
    for (const auto& bar : hub_->bars) {
      if (bar->Type() == office::msoBarTypeMenuBar && bar->Visible()) return bar;
    }
    return Find("Menu Bar");
  }
  void ExecuteMso(const std::string& idMso) override {
    (void)idMso;
    InvalidCall();  // the stand-in offers its built-in commands through their controls only
  }
  com::ComPtr<com::IConnectionPointContainer> Events() override {
    return com::ComPtr<com::IConnectionPointContainer>(hub_->updateEvents.get());
  }

  void FireUpdate() override { hub_->FireUpdate(); }

  void LoadCustomBars(const std::string& xml) override {
    // The list is copied because bars are erased from hub bars inside the loop. Temporary custom
    // bars stay.
    for (const auto& bar : std::vector(hub_->bars)) {
      if (!bar->BuiltIn() && !bar->temporary) {
        hub_->byName.erase(Lower(bar->Name()));
        bar->deleted = true;
        hub_->bars.erase(std::remove(hub_->bars.begin(), hub_->bars.end(), bar), hub_->bars.end());
      }
    }
    ++hub_->revision;
    // Empty XML only removes the saved custom bars.
    if (xml.empty()) return;
    pugi::xml_document doc;
    if (!doc.load_string(xml.c_str())) {
      // A parse failure throws after the old custom bars were already removed.
      throw std::runtime_error("the custom command bars of the database cannot be read");
    }
    hub_->loading = true;
    try {
      for (const auto& node : doc.child("commandBars").children("bar")) {
        const std::string name = node.attribute("name").as_string();
        // Nameless bars are skipped, and so are bars whose name is already taken by a built-in,
        // temporary or earlier loaded bar.
        if (name.empty() || Find(name)) continue;
        auto bar = std::make_shared<BarImpl>(
            hub_, name, static_cast<MsoBarType>(node.attribute("type").as_int()), false);
        Insert(bar);
        // The bar is registered before its controls are read.
        bar->Read(node);
      }
    } catch (...) {
      // loading is cleared before rethrowing, so later changes save again.
      hub_->loading = false;
      throw;
    }
    hub_->loading = false;
  }

  void DiscardTemporary() override {
    std::vector<std::shared_ptr<BarImpl>> kept;
    for (const auto& bar : hub_->bars) {
      // Temporary bars are dropped and marked deleted. Kept bars lose their temporary controls.
      if (bar->temporary) {
        hub_->byName.erase(Lower(bar->Name()));
        bar->deleted = true;
      } else {
        bar->DiscardTemporary();
        kept.push_back(bar);
      }
    }
    hub_->bars = std::move(kept);
    ++hub_->revision;
  }

  std::shared_ptr<CommandBarControl> ControlAt(const std::string& path) override {
    // Bar names may hold a '/' themselves ("Database Table/Query"): every split is tried.
    for (auto slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
      auto bar = std::dynamic_pointer_cast<BarImpl>(Find(path.substr(0, slash)));
      if (!bar) continue;
      if (auto control = ControlBelow(*bar, path.substr(slash + 1))) return control;
    }
    return nullptr;
  }

  void Click(const std::shared_ptr<CommandBarControl>& control) override {
    if (!control) throw std::invalid_argument("no control to click");
    // Only the control's own Visible and Enabled are checked, not those of its bar.
    if (!control->Visible() || !control->Enabled()) {
      // The message says "hidden" when the control is not visible and "disabled" otherwise, with
      // ampersands stripped from the caption.
      throw std::runtime_error("the control '" + CaptionText(control->Caption()) + "' is " +
                               (control->Visible() ? "disabled" : "hidden"));
    }
    control->Execute();
  }

  std::vector<EventFailure> EventFailures() const override { return hub_->failures; }
  std::uint64_t Revision() const override { return hub_->revision; }
  std::vector<std::string> TakeAddedBarNames() override {
    // Returns the names gathered since the last call and empties the list.
    return std::exchange(hub_->addedBarNames, {});
  }

 private:
  void Insert(const std::shared_ptr<BarImpl>& bar) {
    hub_->bars.push_back(bar);
    // The key is lower case; Add and LoadCustomBars check Find before calling this.
    hub_->byName[Lower(bar->Name())] = bar;
  }

  // The control at a path of captions below `bar`.
  static std::shared_ptr<ControlImpl> ControlBelow(const BarImpl& start, const std::string& path) {
    // Each '/' part is matched ignoring case and ampersands, so "&File/Save" looks for "file" then
    // "save". Every part but the last must name a popup.
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(path);
    while (std::getline(in, part, '/')) parts.push_back(part);
    const BarImpl* bar = &start;
    std::shared_ptr<ControlImpl> control;
    for (const auto& caption : parts) {
      // A part still left after a non-popup control ends the walk with null.
      if (!bar) return nullptr;
      const std::string wanted = Lower(CaptionText(caption));
      control = nullptr;
      for (const auto& candidate : bar->List()) {
        if (Lower(CaptionText(candidate->Caption())) == wanted) {
          control = candidate;
          break;
        }
      }
      if (!control) return nullptr;
      auto* popup = dynamic_cast<PopupImpl*>(control.get());
      bar = popup ? popup->Bar().get() : nullptr;
    }
    return control;
  }

  std::shared_ptr<Hub> hub_;
};

}  // namespace

// The collection starts with the built-in bars for the given options; custom bars come only
// through Add or LoadCustomBars.
std::shared_ptr<StandinCommandBars> StandinCommandBars::Create(Options options) {
  return std::make_shared<BarsImpl>(std::move(options));
}

}  // namespace standin
