#pragma once
// The Ui of the desktop: Qt's message box, input dialog and file dialogs, the override cursor.
#include <QPointer>
#include <QWidget>

#include "platform/ui/Ui.h"

namespace platform {

class QtUi : public Ui {
 public:
  // Dialogs are parented to `parent` (centred on it, modal to it) while it exists.
  explicit QtUi(QWidget* parent = nullptr);

  void SetParent(QWidget* parent) { parent_ = parent; }
  QWidget* parent() const { return parent_; }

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
  std::optional<std::filesystem::path> RunFileDialog(const FileDialogOptions& options, bool save);

  QPointer<QWidget> parent_;
};

}  // namespace platform
