#pragma once
// The short result window of the single-object commands: a borderless box of 251 by 48 pixels
// in the middle of the screen with a success or failure icon and a bold text, which closes
// itself after one second.
#include <QDialog>
#include <QPixmap>
#include <QTimer>

#include <array>
#include <memory>
#include <string>

namespace Ui {
class TDlgContextInfo;
}

namespace tavro {

class TDlgContextInfo : public QDialog {
  Q_OBJECT

 public:
  // The icon is image 1 of the image list for a failure, image 0 otherwise.
  TDlgContextInfo(bool failed, const std::string& text, QWidget* parent = nullptr);
  ~TDlgContextInfo() override;

  // Shows a window modally until its timer closes it.
  static void ShowFor(bool failed, const std::string& text);

  // How long the window stays, in milliseconds.
  static constexpr int kCloseAfterMs = 1000;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::unique_ptr<Ui::TDlgContextInfo> ui_;
  std::array<QPixmap, 2> ilIcons_;  // 32 by 32: success, failure
  QTimer tmrClose_;
};

}  // namespace tavro
