#pragma once
// A Ui that answers in the user's place from a queue of expected dialogs, and records every
// dialog it was asked to show. For tests and unattended runs.
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/ui/Ui.h"

namespace platform {

enum class DialogKind { Message, Input, OpenFile, SaveFile, Folder };

// "message box", "input box", "open-file dialog", "save-file dialog", "folder browser".
std::string DialogKindName(DialogKind kind);

// One dialog as it was shown.
struct UiCall {
  DialogKind kind = DialogKind::Message;
  MessageType type = MessageType::Information;  // message boxes only
  MessageButtons buttons = MessageButtons::Ok;  // message boxes only
  std::string caption;                          // window title
  std::string text;     // message text, input prompt; the title of file and folder dialogs
  std::string initial;  // input default, initial folder (and file) of file and folder dialogs
  std::string filter;   // file dialogs: the filter as given
  std::string defaultExtension;
};

// One expected dialog and the answer to give. The dialog must be of `kind` and, unless
// `textContains` is empty, its text must contain `textContains`.
struct ScriptedAnswer {
  DialogKind kind = DialogKind::Message;
  std::string textContains;
  DialogResult button = DialogResult::Ok;  // message boxes
  std::optional<std::string> value;        // other dialogs; nothing means cancelled
};

// Raised by the default handler of ScriptedUi for a dialog that was not expected.
class UnexpectedDialog : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ScriptedUi : public Ui {
 public:
  // Receives the description of a dialog that was not expected (no answer queued, another
  // kind, a text without the expected part, an answer the dialog cannot give). It may throw;
  // when it returns, the dialog is answered as cancelled (No for Yes/No, OK for OK boxes) and
  // the queued answer stays. The default throws UnexpectedDialog with the description.
  using UnexpectedHandler = std::function<void(const std::string& problem)>;

  explicit ScriptedUi(UnexpectedHandler onUnexpected = {});

  ScriptedUi& Expect(ScriptedAnswer answer);
  ScriptedUi& ExpectMessage(DialogResult button, std::string textContains = {});
  ScriptedUi& ExpectInput(std::optional<std::string> answer, std::string textContains = {});
  ScriptedUi& ExpectOpenFile(std::optional<std::filesystem::path> answer,
                             std::string titleContains = {});
  ScriptedUi& ExpectSaveFile(std::optional<std::filesystem::path> answer,
                             std::string titleContains = {});
  ScriptedUi& ExpectFolder(std::optional<std::filesystem::path> answer,
                           std::string captionContains = {});

  // Every dialog shown, in order (also those that were not expected).
  const std::vector<UiCall>& calls() const { return calls_; }
  const std::vector<Sound>& sounds() const { return sounds_; }
  // Answers queued but not yet asked for.
  const std::deque<ScriptedAnswer>& pending() const { return pending_; }
  // How many hourglass cursors are shown now, and how many were shown in all.
  int hourglassDepth() const { return hourglassDepth_; }
  int hourglassCount() const { return hourglassCount_; }

  DialogResult ShowMessage(MessageType type, MessageButtons buttons, const std::string& caption,
                           const std::string& text) override;
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) override;
  std::optional<std::filesystem::path> OpenFileDialog(const FileDialogOptions& options) override;
  std::optional<std::filesystem::path> SaveFileDialog(const FileDialogOptions& options) override;
  std::optional<std::filesystem::path> BrowseForFolder(
      const std::string& caption, const std::filesystem::path& initialFolder) override;
  void PlaySound(Sound sound) override;

 protected:
  void BeginHourglass() override;
  void EndHourglass() override;

 private:
  // Records the call and takes the answer for it; nothing when it was not expected (after the
  // handler was told).
  std::optional<ScriptedAnswer> Answer(UiCall call);
  std::optional<std::filesystem::path> FileAnswer(DialogKind kind,
                                                  const FileDialogOptions& options);

  UnexpectedHandler onUnexpected_;
  std::deque<ScriptedAnswer> pending_;
  std::vector<UiCall> calls_;
  std::vector<Sound> sounds_;
  int hourglassDepth_ = 0;
  int hourglassCount_ = 0;
};

// A one-line description of a dialog for messages: message box (error, Yes/No) "caption": "text".
std::string Describe(const UiCall& call);

}  // namespace platform
