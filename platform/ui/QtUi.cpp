/*
 * Carries out the user-interface calls with modal Qt dialogs parented to the widget given at
 * construction: message boxes, text input, open and save file pickers and a folder picker, plus a
 * beep and a wait cursor. Each dialog runs with exec(), and a dismissed dialog yields nullopt, No
 * or Cancel. Strings and paths reach Qt through std::string. The beep and cursor calls first check
 * which kind of application object exists, so they do nothing without a GUI application.
 */
#include "platform/ui/QtUi.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include "platform/ui/FileFilter.h"

namespace platform {
namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString ToQt(const std::string& text) {
  return QString::fromStdString(text);
}
QString ToQt(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

QMessageBox::Icon IconOf(MessageType type) {
  switch (type) {
    case MessageType::Error:
      return QMessageBox::Critical;
    case MessageType::Warning:
      return QMessageBox::Warning;
    case MessageType::Information:
      return QMessageBox::Information;
    case MessageType::Confirmation:
      return QMessageBox::Question;
  }
  // Reached only for a value outside the enumerators.
  return QMessageBox::NoIcon;
}

}  // namespace

QtUi::QtUi(QWidget* parent) : parent_(parent) {}

DialogResult QtUi::ShowMessage(MessageType type, MessageButtons buttons, const std::string& caption,
                               const std::string& text) {
  const bool yesNo = buttons == MessageButtons::YesNo;
  QMessageBox box(IconOf(type), ToQt(caption), ToQt(text),
                  yesNo ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, parent_);
  // The text is shown as it is: "<" in an object name must not start markup.
  box.setTextFormat(Qt::PlainText);
  // Enter picks Yes or Ok.
  box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return DialogResult::Ok;
    case QMessageBox::Yes:
      return DialogResult::Yes;
    case QMessageBox::No:
      return DialogResult::No;
    default:
      // Any other result maps to No in a Yes/No box and to Cancel otherwise.
      return yesNo ? DialogResult::No : DialogResult::Cancel;
  }
}

std::optional<std::string> QtUi::InputBox(const std::string& caption, const std::string& prompt,
                                          const std::string& defaultText) {
  QInputDialog dialog(parent_);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(ToQt(caption));
  dialog.setLabelText(ToQt(prompt));
  dialog.setTextValue(ToQt(defaultText));
  // A cancelled input gives nullopt, while an accepted empty text gives an empty string.
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

std::optional<std::filesystem::path> QtUi::RunFileDialog(const FileDialogOptions& options,
                                                         bool save) {
  QFileDialog dialog(parent_, ToQt(options.title), ToQt(options.initialFolder));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving accepts names that do not exist yet; opening requires an existing file.
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  // An empty filter leaves the dialog's default filter in place; a malformed one throws
  // std::invalid_argument before the dialog opens.
  if (const std::string filter = ToQtFileFilter(options.filter); !filter.empty()) {
    dialog.setNameFilter(ToQt(filter));
  }
  if (!options.defaultExtension.empty()) {
    std::string suffix = options.defaultExtension;
    // Qt's default suffix has no leading dot, so ".txt" and "txt" both become "txt".
    if (suffix.starts_with('.')) suffix.erase(0, 1);
    dialog.setDefaultSuffix(ToQt(suffix));
  }
  if (!options.initialFile.empty()) dialog.selectFile(ToQt(options.initialFile));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Only the first selected file is returned.
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

std::optional<std::filesystem::path> QtUi::OpenFileDialog(const FileDialogOptions& options) {
  return RunFileDialog(options, false);
}

std::optional<std::filesystem::path> QtUi::SaveFileDialog(const FileDialogOptions& options) {
  return RunFileDialog(options, true);
}

std::optional<std::filesystem::path> QtUi::BrowseForFolder(
    const std::string& caption, const std::filesystem::path& initialFolder) {
  QFileDialog dialog(parent_, ToQt(caption), ToQt(initialFolder));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(dialog.selectedFiles().front().toStdString());
}

// The Sound argument is ignored, and the beep happens only under a QApplication.
void QtUi::PlaySound(Sound) {
  // Qt offers one system sound; it marks success, failure and information alike.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) QApplication::beep();
}

// Qt stacks override cursors, so each BeginHourglass needs its own EndHourglass to restore the
// previous cursor.
void QtUi::BeginHourglass() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  }
}

void QtUi::EndHourglass() {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    QGuiApplication::restoreOverrideCursor();
  }
}

}  // namespace platform
