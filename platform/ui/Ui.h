#pragma once
// The modal interactions with the user: message boxes, the input box, file and folder dialogs,
// the hourglass cursor and system sounds. Code that talks to the user does so only through this
// interface, so that tests can answer in the user's place (ScriptedUi) and the desktop shows
// real dialogs (QtUi).
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

enum class MessageType { Error, Warning, Information, Confirmation };
enum class MessageButtons { Ok, YesNo };
// The button that closed a message box. Cancel: closed without one of the offered buttons.
enum class DialogResult { Ok, Yes, No, Cancel };
enum class Sound { Success, Failure, Information };

// What an open-file or save-file dialog starts with. `filter` is in the Windows form
// "Text files|*.txt|All files|*.*" (several patterns of one entry separated by ";");
// `defaultExtension` ("txt", no dot) is added to a typed name that has none.
struct FileDialogOptions {
  std::string title;
  std::filesystem::path initialFolder;
  std::string initialFile;
  std::string filter;
  std::string defaultExtension;
};

class Ui;

// Shows the hourglass cursor for as long as it lives.
class [[nodiscard]] HourglassCursor {
 public:
  explicit HourglassCursor(Ui& ui);
  ~HourglassCursor();
  HourglassCursor(HourglassCursor&& other) noexcept;
  HourglassCursor& operator=(HourglassCursor&&) = delete;
  HourglassCursor(const HourglassCursor&) = delete;
  HourglassCursor& operator=(const HourglassCursor&) = delete;

 private:
  Ui* ui_;
};

class Ui {
 public:
  virtual ~Ui() = default;

  virtual DialogResult ShowMessage(MessageType type, MessageButtons buttons,
                                   const std::string& caption, const std::string& text) = 0;
  // The text entered, or nothing when cancelled.
  virtual std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                              const std::string& defaultText) = 0;
  // The chosen path, or nothing when cancelled.
  virtual std::optional<std::filesystem::path> OpenFileDialog(const FileDialogOptions& options) = 0;
  virtual std::optional<std::filesystem::path> SaveFileDialog(const FileDialogOptions& options) = 0;
  virtual std::optional<std::filesystem::path> BrowseForFolder(
      const std::string& caption, const std::filesystem::path& initialFolder) = 0;
  virtual void PlaySound(Sound sound) = 0;

  HourglassCursor ShowHourglass() { return HourglassCursor(*this); }

  // Shorthands: an error, a warning or an information with OK; a confirmation with Yes/No that
  // is true only for Yes.
  void ShowError(const std::string& caption, const std::string& text);
  void ShowWarning(const std::string& caption, const std::string& text);
  void ShowInformation(const std::string& caption, const std::string& text);
  bool Confirm(const std::string& caption, const std::string& text);

 protected:
  friend class HourglassCursor;
  // Nested calls are allowed; each Begin is matched by one End.
  virtual void BeginHourglass() = 0;
  virtual void EndHourglass() = 0;
};

}  // namespace platform
