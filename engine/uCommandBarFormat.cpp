/*
 * Turns the host's custom command bars into the text of the command-bar file and builds bars back
 * from such files. Export writes the bar's settings and then each control through WriteControl,
 * which descends into pop-ups and logs any control it cannot read without stopping the rest.
 * Import loads and checks the whole file, including every button face, before it touches any bar.
 * It then renames a bar of the same name out of the way, builds the new bar and its controls, and
 * at the end deletes or keeps the old bar; on failure it removes the new bar and restores the old
 * name. Button faces pass through the system clipboard, which TClipboardKeeper saves and restores
 * around each copy or paste.
 */
#include "engine/uCommandBarFormat.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <stdexcept>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "engine/uFormatFiles.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/xml/Xml.h"

namespace tavro {

namespace fs = std::filesystem;
namespace office = host::office;

namespace {

// The parentType for controls placed directly on a bar. ReadControl accepts only this value and
// msoControlPopup, so a control element under any other parent is skipped.
constexpr int kParentBar = -1;

// The spelling of booleans in the file, as in <Enabled value="True" />.
const char* BoolText(bool value) {
  return value ? "True" : "False";
}

void AddValue(pugi::xml_node parent, const char* key, const std::string& value) {
  platform::AddValueElement(parent, key, value);
}
void AddValue(pugi::xml_node parent, const char* key, int value) {
  platform::AddValueElement(parent, key, std::to_string(value));
}
void AddBool(pugi::xml_node parent, const char* key, bool value) {
  platform::AddValueElement(parent, key, BoolText(value));
}

// Throws instead of returning null, so export, rename and import fail with one readable message
// when the host has no command bars.
std::shared_ptr<office::CommandBars> RequireBars() {
  auto bars = FormatHost().CommandBars();
  if (!bars) throw std::runtime_error("The host offers no command bars.");
  return bars;
}

// With no settings manager this counts as off, so ReadCommandBar keeps the old bar under its new
// name rather than deleting it.
bool OverwriteOn() {
  const TSettingsManager* settings = Globals().SettingsManager.get();
  return settings != nullptr && settings->Overwrite;
}

// QGuiApplication::clipboard() needs a living application object, so that is checked first and its
// absence becomes a normal error.
QClipboard& Clipboard() {
  if (QGuiApplication::instance() == nullptr) {
    throw std::runtime_error("no clipboard is available (no application object)");
  }
  return *QGuiApplication::clipboard();
}

// Keeps what the clipboard holds and puts it back when it goes.
class TClipboardKeeper {
 public:
  // Copies the bytes of every format into a new QMimeData, because the host's CopyFace replaces
  // the clipboard's own object. Formats with empty data are skipped, and the image is kept through
  // setImageData as well. If the clipboard held nothing, nothing is saved and the destructor
  // clears it.
  TClipboardKeeper() : clipboard_(Clipboard()) {
    const QMimeData* held = clipboard_.mimeData();
    if (held == nullptr || held->formats().isEmpty()) return;
    saved_ = std::make_unique<QMimeData>();
    if (held->hasImage()) saved_->setImageData(held->imageData());
    for (const QString& format : held->formats()) {
      const QByteArray data = held->data(format);
      if (!data.isEmpty()) saved_->setData(format, data);
    }
  }
  ~TClipboardKeeper() {
    if (saved_) {
      // setMimeData takes ownership, so the pointer is released from the unique_ptr rather than
      // deleted twice.
      clipboard_.setMimeData(saved_.release());  // the clipboard takes it over
    } else {
      clipboard_.clear();
    }
  }
  TClipboardKeeper(const TClipboardKeeper&) = delete;
  TClipboardKeeper& operator=(const TClipboardKeeper&) = delete;

 private:
  QClipboard& clipboard_;
  std::unique_ptr<QMimeData> saved_;
};

// Base64 in MIME form: CR LF after every 76 characters, none after the last line.
std::string MimeBase64(const QByteArray& bytes) {
  const QByteArray encoded = bytes.toBase64();
  std::string text;
  // The reserve allows two extra characters per 76, one CR LF per line. For example, 100 bytes
  // encode to 136 characters, which are written as a line of 76, CR LF, and a line of 60.
  text.reserve(static_cast<std::size_t>(encoded.size() + encoded.size() / 38));
  for (qsizetype i = 0; i < encoded.size(); i += 76) {
    if (i > 0) text += "\r\n";
    text.append(encoded.constData() + i,
                static_cast<std::size_t>(std::min<qsizetype>(76, encoded.size() - i)));
  }
  return text;
}

// The picture of an <ImageData> text; throws naming the fault when the text is no Base64 or
// its bytes are no Windows bitmap.
QImage DecodeFace(const std::string& base64) {
  QByteArray compact;
  compact.reserve(static_cast<qsizetype>(base64.size()));
  // Strips the line breaks that MimeBase64 wrote, plus any blanks or tabs added by reformatting.
  // Any other character outside Base64 makes the strict decode below fail.
  for (const char c : base64) {
    if (c != '\r' && c != '\n' && c != ' ' && c != '\t') compact.append(c);
  }
  const auto decoded =
      QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
  // An empty text decodes without error to no bytes, so it is rejected separately.
  if (!decoded || compact.isEmpty()) throw std::runtime_error("the button face is not Base64");
  QImage image;
  // "BM" is the signature of a Windows bitmap file. Loading with the explicit "BMP" format refuses
  // any other image type even when it would decode.
  if (!decoded.decoded.startsWith("BM") || !image.loadFromData(decoded.decoded, "BMP")) {
    throw std::runtime_error("the button face is not a Windows bitmap");
  }
  return image;
}

// A missing element or attribute gives pugixml's empty string, so absent settings become empty
// text.
std::string ChildValue(pugi::xml_node element, const char* key) {
  return element.child(key).attribute("value").value();
}
bool ChildBool(pugi::xml_node element, const char* key) {
  return platform::ReadValueElement(element, key, false);
}
int ChildInt(pugi::xml_node element, const char* key) {
  return platform::ReadValueElement(element, key, 0);
}

// Checks what would fail half-way through the import: every face must decode.
void CheckFaces(const fs::path& file, pugi::xml_node node) {
  // Runs before ReadCommandBar renames or adds anything, so a broken face anywhere in the file
  // fails the import while the host is still unchanged. The path ".//ImageData" reaches faces
  // inside nested pop-ups too. The error names the caption of the control that owns the face.
  for (const pugi::xpath_node& found : node.select_nodes(".//ImageData")) {
    const pugi::xml_node image = found.node();
    if (*image.text().get() == '\0') continue;  // a button without a face
    try {
      DecodeFace(image.text().get());
    } catch (const std::exception& error) {
      const std::string caption = ChildValue(image.parent(), "Caption");
      throw std::runtime_error(
          DescribeFileFault(file, "control '" + caption + "': " + std::string(error.what())));
    }
  }
}

void WriteBarSettings(pugi::xml_node root, office::CommandBar& bar) {
  // AdaptiveMenu is written only for pop-up bars. Enum settings are stored as their integer
  // values.
  if (bar.Type() == office::msoBarTypePopup) AddBool(root, "AdaptiveMenu", bar.AdaptiveMenu());
  AddValue(root, "Context", bar.Context());
  AddValue(root, "Description", bar.Description());
  AddBool(root, "Enabled", bar.Enabled());
  AddValue(root, "Position", static_cast<int>(bar.Position()));
  AddValue(root, "Protection", bar.Protection());
  AddValue(root, "RowIndex", bar.RowIndex());
  AddValue(root, "Type", static_cast<int>(bar.Type()));
  AddBool(root, "Visible", bar.Visible());
}

void WriteButton(pugi::xml_node element, office::CommandBarButton& button) {
  // A nonzero FaceId counts as a built-in face and only its id is stored. A face of 0 is copied
  // from the clipboard as a bitmap instead.
  AddBool(element, "BuiltInFace", button.FaceId() != 0);
  AddValue(element, "Style", static_cast<int>(button.Style()));
  AddValue(element, "ShortcutText", button.ShortcutText());
  AddValue(element, "HyperlinkType", static_cast<int>(button.HyperlinkType()));
  AddValue(element, "OnAction", button.OnAction());
  if (const int faceId = button.FaceId(); faceId != 0) {
    AddValue(element, "FaceId", faceId);
  } else {
    // CopyButtonFace throws when the face cannot be had. WriteControl catches that and logs it,
    // keeping the element as written so far.
    const std::string face = CopyButtonFace(button);
    element.append_child("ImageData").text().set(face.c_str());
  }
}

// Sets what the element says of a control made from it.
void SetControlSettings(office::CommandBarControl& control, pugi::xml_node element) {
  // Enabled and Visible default to true when their elements are missing. The other settings
  // default to false, zero or empty text.
  control.SetBeginGroup(ChildBool(element, "BeginGroup"));
  control.SetCaption(ChildValue(element, "Caption"));
  control.SetDescriptionText(ChildValue(element, "DescriptionText"));
  control.SetEnabled(platform::ReadValueElement(element, "Enabled", true));
  control.SetHelpContextId(ChildInt(element, "HelpContextId"));
  control.SetHelpFile(ChildValue(element, "HelpFile"));
  control.SetPriority(ChildInt(element, "Priority"));
  control.SetTag(ChildValue(element, "Tag"));
  control.SetTooltipText(ChildValue(element, "TooltipText"));
  control.SetVisible(platform::ReadValueElement(element, "Visible", true));
}

void SetButtonSettings(office::CommandBarButton& button, pugi::xml_node element) {
  // A stored built-in face wins. Otherwise a non-empty ImageData is pasted. A button with neither
  // keeps the face the host gave it.
  if (ChildBool(element, "BuiltInFace")) {
    button.SetFaceId(ChildInt(element, "FaceId"));
  } else if (pugi::xml_node image = element.child("ImageData"); *image.text().get() != '\0') {
    PasteButtonFace(button, image.text().get());
  }
  button.SetHyperlinkType(
      static_cast<office::MsoCommandBarButtonHyperlinkType>(ChildInt(element, "HyperlinkType")));
  // OnAction, ShortcutText and Style are set only on buttons the host reports as non-built-in.
  if (!button.BuiltIn()) {
    button.SetOnAction(ChildValue(element, "OnAction"));
    button.SetShortcutText(ChildValue(element, "ShortcutText"));
    button.SetStyle(static_cast<office::MsoButtonStyle>(ChildInt(element, "Style")));
  }
}

}  // namespace

// ---- writing --------------------------------------------------------------------------------

std::string WriteCommandBar(const std::string& name) {
  const auto bar = RequireBars()->Item(name);
  const auto controls = bar->Controls();
  const int count = controls->Count();
  // Returns empty text for a built-in bar or one without controls, so ExportCommandBar writes an
  // empty file for it.
  if (bar->BuiltIn() || count == 0) return {};

  pugi::xml_document document = NewFormatDocument();
  pugi::xml_node root = document.append_child("CommandBar");
  root.append_attribute("name").set_value(bar->Name().c_str());
  WriteBarSettings(root, *bar);
  pugi::xml_node list = root.append_child("Controls");
  // The host's control collections are indexed from 1. An index that yields no control is skipped.
  for (int i = 1; i <= count; ++i) {
    if (const auto control = controls->Item(i)) WriteControl(list, *control);
  }
  return FormatDocumentText(document);
}

void WriteControl(pugi::xml_node parent, office::CommandBarControl& control) {
  // The element is appended before any property is read, so a read that throws leaves a partial
  // element in the file rather than none.
  pugi::xml_node element = parent.append_child("Control");
  try {
    // The id appears twice: as the id attribute and as an Id value element, which is the one
    // ReadControl reads.
    element.append_attribute("id").set_value(control.Id());
    AddBool(element, "BeginGroup", control.BeginGroup());
    AddBool(element, "BuiltIn", control.BuiltIn());
    AddValue(element, "Caption", control.Caption());
    AddValue(element, "DescriptionText", control.DescriptionText());
    AddBool(element, "Enabled", control.Enabled());
    AddValue(element, "HelpContextId", control.HelpContextId());
    AddValue(element, "HelpFile", control.HelpFile());
    AddValue(element, "Id", control.Id());
    AddValue(element, "Index", control.Index());
    AddValue(element, "Parameter", control.Parameter());
    AddValue(element, "Priority", control.Priority());
    AddValue(element, "Tag", control.Tag());
    AddValue(element, "TooltipText", control.TooltipText());
    AddValue(element, "Type", static_cast<int>(control.Type()));
    AddBool(element, "Visible", control.Visible());

    const office::MsoControlType type = control.Type();
    if (type == office::msoControlButton) {
      if (auto* button = dynamic_cast<office::CommandBarButton*>(&control)) {
        WriteButton(element, *button);
      }
    } else if (type == office::msoControlComboBox && !control.BuiltIn()) {
      if (auto* combo = dynamic_cast<office::CommandBarComboBox*>(&control)) {
        AddValue(element, "DropDownLines", combo->DropDownLines());
        AddValue(element, "ListCount", combo->ListCount());
        AddValue(element, "ListHeaderCount", combo->ListHeaderCount());
      }
    } else if (type == office::msoControlPopup) {
      if (auto* popup = dynamic_cast<office::CommandBarPopup*>(&control)) {
        const auto children = popup->Controls();
        for (int i = 1, count = children->Count(); i <= count; ++i) {
          // Each child has its own try, so a child that Item cannot return is dropped while its
          // siblings are still written. The child's own property faults are caught inside its
          // WriteControl.
          try {
            if (const auto child = children->Item(i)) WriteControl(element, *child);
          } catch (const std::exception&) {
            // A control that cannot be reached is left out; its siblings are written.
          }
        }
      }
    }
  } catch (const std::exception& error) {
    std::string caption;
    try {
      caption = control.Caption();
    } catch (const std::exception&) {
      caption = "???";
    }
    LogOrTrace(GetTextFmt(677, caption, std::string(error.what())));
  }
}

bool ExportCommandBar(const std::string& name, const fs::path& file) {
  try {
    // WriteFormatFile writes atomically, so a failed export leaves the previous file as it was.
    WriteFormatFile(file, WriteCommandBar(name));
    return true;
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(694, name, std::string(error.what())));
    return false;
  }
}

// ---- reading --------------------------------------------------------------------------------

std::shared_ptr<office::CommandBar> CommandBarByName(const std::string& name) {
  try {
    const auto bars = FormatHost().CommandBars();
    // Any host error is swallowed, so callers only see whether the bar exists.
    return bars ? bars->Find(name) : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::optional<std::string> RenameCommandBar(const std::string& name) {
  const auto bars = RequireBars();
  const auto bar = bars->Find(name);
  if (!bar) return std::nullopt;
  std::string candidate;
  // Tries name1, name2, ... until the host has no bar of that name. For example, with Kunden and
  // Kunden1 taken, the bar Kunden becomes Kunden2.
  for (int n = 1;; ++n) {
    candidate = platform::Format("%s%d", name, n);
    if (!bars->Contains(candidate)) break;
  }
  bar->SetName(candidate);
  return candidate;
}

bool ReadCommandBar(const fs::path& file) {
  std::string name = "???";
  // made, old and oldName live outside the try so that the catch can undo partial work.
  std::shared_ptr<office::CommandBar> made;
  std::shared_ptr<office::CommandBar> old;
  std::string oldName;
  try {
    const pugi::xml_document document = LoadFormatDocument(file, "CommandBar");
    const pugi::xml_node root = document.document_element();
    name = root.attribute("name").value();
    if (name.empty()) throw std::runtime_error(DescribeFileFault(file, "the bar has no name"));
    CheckFaces(file, root);

    const auto bars = RequireBars();
    // The bar of that name steps aside until the new one stands.
    old = bars->Find(name);
    if (old) {
      oldName = old->Name();
      // Renaming first frees the name for Add. oldName keeps the original so a failure can give it
      // back.
      RenameCommandBar(oldName);
    }
    const int type = ChildInt(root, "Type");
    office::BarOptions options;
    options.name = name;
    options.position = static_cast<office::MsoBarPosition>(ChildInt(root, "Position"));
    // Only the menu-bar flag is derived from the stored Type; every other type is added as an
    // ordinary bar.
    options.menuBar = type == office::msoBarTypeMenuBar;
    options.temporary = false;
    made = bars->Add(options);
    made->SetContext(ChildValue(root, "Context"));
    made->SetEnabled(platform::ReadValueElement(root, "Enabled", true));
    made->SetRowIndex(ChildInt(root, "RowIndex"));
    if (pugi::xml_node controls = root.child("Controls")) {
      const auto list = made->Controls();
      // ReadControl logs its own faults, so this catch only sees what escapes it. That fault stops
      // the remaining top-level controls, while protection and visibility are still applied.
      try {
        for (pugi::xml_node element : controls.children("Control")) {
          ReadControl(*list, kParentBar, element);
        }
      } catch (const std::exception&) {
        // The controls made so far stay; the rest of the bar is still set.
      }
    }
    // Protection last: a bar protected against customizing takes no controls.
    made->SetProtection(ChildInt(root, "Protection"));
    // Visibility is set only when the file has it, so a missing element leaves the host's default.
    if (root.child("Visible")) {
      try {
        made->SetVisible(ChildBool(root, "Visible"));
      } catch (const std::exception&) {
        // Pop-up bars show only when asked to.
      }
    }
    // The old bar is deleted only after the new one is complete and only with Overwrite on.
    // Otherwise it stays under the name RenameCommandBar gave it.
    if (old && OverwriteOn()) old->Delete();
    LogOrTrace(GetTextFmt(665, file.string()));
    return true;
  } catch (const std::exception& error) {
    std::string message = error.what();
    try {
      // The new bar must go before the old name is restored, because the new bar holds that name
      // until it is deleted. An undo failure is added to the logged message rather than hiding the
      // first fault.
      if (made) made->Delete();
      if (old) old->SetName(oldName);
    } catch (const std::exception& undo) {
      message += std::string("; the bar could not be put back as it was: ") + undo.what();
    }
    LogOrTrace(GetTextFmt(674, name, message));
    return false;
  }
}

void ReadControl(office::CommandBarControls& controls, int parentType, pugi::xml_node element) {
  const auto type = static_cast<office::MsoControlType>(ChildInt(element, "Type"));
  const bool storedBuiltIn = ChildBool(element, "BuiltIn");
  const int id = ChildInt(element, "Id");
  const std::string parameter = ChildValue(element, "Parameter");
  const std::string caption = ChildValue(element, "Caption");

  bool builtIn = storedBuiltIn;
  if (type == office::msoControlButton) {
    // A button is made as built-in only if it was stored as built-in, with a built-in face and an
    // empty Parameter. Any other control is added with id 1, the custom-control id used below.
    builtIn = storedBuiltIn && ChildBool(element, "BuiltInFace") && parameter.empty();
  }
  if (parentType != kParentBar && parentType != office::msoControlPopup) return;

  office::ControlOptions options;
  options.type = type;
  options.id = builtIn ? id : 1;
  options.temporary = false;
  // The stored Parameter is passed to Add only for non-built-in controls under a pop-up.
  if (parentType == office::msoControlPopup && !builtIn) options.parameter = parameter;
  std::shared_ptr<office::CommandBarControl> control;
  try {
    control = controls.Add(options);
  } catch (const std::exception& error) {
    // A control the host refuses to add is logged with its caption and id and skipped. Its pop-up
    // children are not read.
    LogOrTrace(GetTextFmt(672, caption, id, std::string(error.what())));
    return;
  }

  try {
    // Failures while applying settings are logged, but the control already made stays on the bar.
    SetControlSettings(*control, element);
    if (type == office::msoControlButton) {
      if (auto* button = dynamic_cast<office::CommandBarButton*>(control.get())) {
        SetButtonSettings(*button, element);
      }
    } else if (type == office::msoControlComboBox && !control->BuiltIn()) {
      // The list's entries are not in the file; its shape is.
      if (auto* combo = dynamic_cast<office::CommandBarComboBox*>(control.get())) {
        if (element.child("DropDownLines"))
          combo->SetDropDownLines(ChildInt(element, "DropDownLines"));
        if (element.child("ListHeaderCount")) {
          combo->SetListHeaderCount(ChildInt(element, "ListHeaderCount"));
        }
      }
    } else if (type == office::msoControlPopup) {
      if (auto* popup = dynamic_cast<office::CommandBarPopup*>(control.get())) {
        const auto children = popup->Controls();
        // Child controls sit beside the value elements, as WriteControl placed them. Value
        // elements have no child nodes and are passed over by first_child. The name test then
        // skips text-bearing elements such as ImageData.
        for (pugi::xml_node child : element.children()) {
          if (child.type() == pugi::node_element && child.first_child()) {
            if (std::string_view(child.name()) != "Control") continue;
            ReadControl(*children, office::msoControlPopup, child);
          }
        }
      }
    }
  } catch (const std::exception& error) {
    LogOrTrace(GetTextFmt(673, caption, std::string(error.what())));
  }
}

// ---- faces ----------------------------------------------------------------------------------

std::string CopyButtonFace(office::CommandBarButton& button) {
  // The keeper is made before CopyFace, so the previous clipboard contents come back when this
  // returns or throws.
  TClipboardKeeper keeper;
  button.CopyFace();
  const QImage face = Clipboard().image();
  if (face.isNull()) throw std::runtime_error("the button's face did not reach the clipboard");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The image is re-encoded as a BMP file in memory, which is what DecodeFace expects when reading
  // it back.
  if (!face.save(&buffer, "BMP")) throw std::runtime_error("the face could not be made a bitmap");
  return MimeBase64(bytes);
}

void PasteButtonFace(office::CommandBarButton& button, const std::string& base64) {
  try {
    // The text is decoded before the keeper is made, so a bad face never touches the clipboard.
    const QImage face = DecodeFace(base64);
    TClipboardKeeper keeper;
    Clipboard().setImage(face);
    button.PasteFace();
  } catch (const std::exception& error) {
    // Paste failures are logged with the button's caption rather than thrown, so ReadControl
    // carries on with the button's other settings.
    LogOrTrace(GetTextFmt(671, button.Caption(), std::string(error.what())));
  }
}

}  // namespace tavro
