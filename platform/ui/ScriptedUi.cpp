/*
 * Answers each dialog from the front of a queue of expected answers, and records every call before
 * checking it, so calls() also holds dialogs that failed to match. Expect and its typed shorthands
 * add to the back of the queue. ShowMessage, InputBox, the file dialogs and BrowseForFolder each
 * build a UiCall and pass it to Answer. Answer checks the front entry's kind, text and button,
 * then either pops that entry or reports the problem to the handler. After a reported problem the
 * queue is left as it was, and each dialog returns its cancel value. Sounds and hourglass calls
 * are only recorded and counted.
 */
#include "platform/ui/ScriptedUi.h"

#include <utility>

namespace platform {
namespace {

std::string TypeName(MessageType type) {
  switch (type) {
    case MessageType::Error:
      return "error";
    case MessageType::Warning:
      return "warning";
    case MessageType::Information:
      return "information";
    case MessageType::Confirmation:
      return "confirmation";
  }
  return "?";
}

std::string ButtonName(DialogResult button) {
  switch (button) {
    case DialogResult::Ok:
      return "OK";
    case DialogResult::Yes:
      return "Yes";
    case DialogResult::No:
      return "No";
    case DialogResult::Cancel:
      return "Cancel";
  }
  return "?";
}

// An OK box offers only Ok, and any other button set is treated as Yes/No. Cancel is therefore
// never an offered answer, so a scripted Cancel on a message box is always reported.
bool Offers(MessageButtons buttons, DialogResult button) {
  return buttons == MessageButtons::Ok ? button == DialogResult::Ok
                                       : button == DialogResult::Yes || button == DialogResult::No;
}

std::optional<std::filesystem::path> AsPath(const std::optional<std::string>& value) {
  if (!value) return std::nullopt;
  return std::filesystem::path(*value);
}

// File answers are queued as text so that every dialog kind shares ScriptedAnswer::value, and
// AsPath turns the text back into a path when answering. An empty optional, meaning cancelled,
// stays empty in both directions.
std::optional<std::string> AsText(const std::optional<std::filesystem::path>& path) {
  if (!path) return std::nullopt;
  return path->string();
}

}  // namespace

std::string DialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Message:
      return "message box";
    case DialogKind::Input:
      return "input box";
    case DialogKind::OpenFile:
      return "open-file dialog";
    case DialogKind::SaveFile:
      return "save-file dialog";
    case DialogKind::Folder:
      return "folder browser";
  }
  return "dialog";
}

// Example: an error box with Yes/No, caption "Save" and text "Quit?" gives: message box (error,
// Yes/No) "Save": "Quit?". An open-file dialog titled "Open" gives: open-file dialog "Open":
// "Open", because its text is its title.
std::string Describe(const UiCall& call) {
  std::string text = DialogKindName(call.kind);
  if (call.kind == DialogKind::Message) {
    text += " (" + TypeName(call.type) + ", " +
            (call.buttons == MessageButtons::Ok ? "OK" : "Yes/No") + ")";
  }
  text += " \"" + call.caption + "\": \"" + call.text + "\"";
  return text;
}

// An empty handler is replaced by one that throws, so onUnexpected_ is always callable in Answer.
ScriptedUi::ScriptedUi(UnexpectedHandler onUnexpected) : onUnexpected_(std::move(onUnexpected)) {
  if (!onUnexpected_) {
    onUnexpected_ = [](const std::string& problem) { throw UnexpectedDialog(problem); };
  }
}

ScriptedUi& ScriptedUi::Expect(ScriptedAnswer answer) {
  pending_.push_back(std::move(answer));
  return *this;
}

ScriptedUi& ScriptedUi::ExpectMessage(DialogResult button, std::string textContains) {
  return Expect({DialogKind::Message, std::move(textContains), button, std::nullopt});
}

ScriptedUi& ScriptedUi::ExpectInput(std::optional<std::string> answer, std::string textContains) {
  return Expect({DialogKind::Input, std::move(textContains), DialogResult::Ok, std::move(answer)});
}

ScriptedUi& ScriptedUi::ExpectOpenFile(std::optional<std::filesystem::path> answer,
                                       std::string titleContains) {
  // titleContains is matched against the call's text, which FileAnswer fills with options.title.
  return Expect({DialogKind::OpenFile, std::move(titleContains), DialogResult::Ok, AsText(answer)});
}

ScriptedUi& ScriptedUi::ExpectSaveFile(std::optional<std::filesystem::path> answer,
                                       std::string titleContains) {
  return Expect({DialogKind::SaveFile, std::move(titleContains), DialogResult::Ok, AsText(answer)});
}

ScriptedUi& ScriptedUi::ExpectFolder(std::optional<std::filesystem::path> answer,
                                     std::string captionContains) {
  return Expect({DialogKind::Folder, std::move(captionContains), DialogResult::Ok, AsText(answer)});
}

// The checks run in order: an empty queue, a different kind, a missing substring, then a button
// the message box does not offer. Only the first failing check is reported.
std::optional<ScriptedAnswer> ScriptedUi::Answer(UiCall call) {
  calls_.push_back(std::move(call));
  // shown refers into calls_ and is used only before anything else could be added to calls_.
  const UiCall& shown = calls_.back();
  std::string problem;
  if (pending_.empty()) {
    problem = "unexpected " + Describe(shown);
  } else {
    const ScriptedAnswer& next = pending_.front();
    if (next.kind != shown.kind) {
      problem =
          "expected " + DialogKindName(next.kind) + ", but the code showed " + Describe(shown);
    } else if (!next.textContains.empty() &&
               shown.text.find(next.textContains) == std::string::npos) {
      problem = "expected " + DialogKindName(next.kind) + " containing \"" + next.textContains +
                "\", but the code showed " + Describe(shown);
    } else if (shown.kind == DialogKind::Message && !Offers(shown.buttons, next.button)) {
      problem = "the answer " + ButtonName(next.button) + " is not a button of " + Describe(shown);
    }
  }
  // The handler may throw. If it returns instead, the front answer stays in pending_, so a later
  // dialog that matches can still take it.
  if (!problem.empty()) {
    onUnexpected_(problem);
    return std::nullopt;
  }
  ScriptedAnswer answer = std::move(pending_.front());
  pending_.pop_front();
  return answer;
}

DialogResult ScriptedUi::ShowMessage(MessageType type, MessageButtons buttons,
                                     const std::string& caption, const std::string& text) {
  UiCall call;
  call.kind = DialogKind::Message;
  call.type = type;
  call.buttons = buttons;
  call.caption = caption;
  call.text = text;
  if (const auto answer = Answer(std::move(call))) return answer->button;
  // This is reached only when the handler returned: a Yes/No box gets No, and an OK box gets Ok.
  return buttons == MessageButtons::YesNo ? DialogResult::No : DialogResult::Ok;
}

std::optional<std::string> ScriptedUi::InputBox(const std::string& caption,
                                                const std::string& prompt,
                                                const std::string& defaultText) {
  UiCall call;
  call.kind = DialogKind::Input;
  call.caption = caption;
  call.text = prompt;
  call.initial = defaultText;
  // The queued value may itself be nullopt, which the caller sees as a cancelled input box.
  if (auto answer = Answer(std::move(call))) return std::move(answer->value);
  return std::nullopt;
}

std::optional<std::filesystem::path> ScriptedUi::FileAnswer(DialogKind kind,
                                                            const FileDialogOptions& options) {
  UiCall call;
  call.kind = kind;
  call.caption = options.title;
  call.text = options.title;
  // Example: initialFolder "/data" with initialFile "a.txt" gives "/data/a.txt"; with no file it
  // gives just "/data".
  call.initial = options.initialFile.empty()
                     ? options.initialFolder.string()
                     : (options.initialFolder / options.initialFile).string();
  call.filter = options.filter;
  call.defaultExtension = options.defaultExtension;
  if (const auto answer = Answer(std::move(call))) return AsPath(answer->value);
  return std::nullopt;
}

std::optional<std::filesystem::path> ScriptedUi::OpenFileDialog(const FileDialogOptions& options) {
  return FileAnswer(DialogKind::OpenFile, options);
}

std::optional<std::filesystem::path> ScriptedUi::SaveFileDialog(const FileDialogOptions& options) {
  return FileAnswer(DialogKind::SaveFile, options);
}

std::optional<std::filesystem::path> ScriptedUi::BrowseForFolder(
    const std::string& caption, const std::filesystem::path& initialFolder) {
  UiCall call;
  call.kind = DialogKind::Folder;
  call.caption = caption;
  call.text = caption;
  call.initial = initialFolder.string();
  if (const auto answer = Answer(std::move(call))) return AsPath(answer->value);
  return std::nullopt;
}

void ScriptedUi::PlaySound(Sound sound) {
  sounds_.push_back(sound);
}

void ScriptedUi::BeginHourglass() {
  // Depth follows the nesting and returns to 0 once every Begin has had its End. Count only ever
  // grows.
  ++hourglassDepth_;
  ++hourglassCount_;
}

void ScriptedUi::EndHourglass() {
  --hourglassDepth_;
}

}  // namespace platform
