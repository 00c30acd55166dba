/*
 * Builds the self-closing result window from the designer form. It picks a success or failure
 * picture from two 32 by 32 images made from the style's standard icons and centres the window on
 * the primary screen.
 */
#include "addin/uDlgContextInfo.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include "ui_dlgContextInfo.h"

namespace tavro {

namespace {

// An image of the 32 by 32 image list: the icon centred on a transparent square.
QPixmap ListImage(const QIcon& icon) {
  constexpr int kSize = 32;
  QPixmap image(kSize, kSize);
  image.fill(Qt::transparent);
  const QPixmap face = icon.pixmap(kSize, kSize);
  QPainter painter(&image);
  // A face smaller than the square is centred, so a 16-pixel face is drawn at (8, 8).
  painter.drawPixmap((kSize - face.width()) / 2, (kSize - face.height()) / 2, face);
  return image;
}

}  // namespace

TDlgContextInfo::TDlgContextInfo(bool failed, const std::string& text, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      ui_(std::make_unique<Ui::TDlgContextInfo>()) {
  ui_->setupUi(this);
  tmrClose_.setObjectName("tmrClose");
  tmrClose_.setSingleShot(true);
  tmrClose_.setInterval(kCloseAfterMs);
  connect(&tmrClose_, &QTimer::timeout, this, &QDialog::accept);

  ilIcons_ = {ListImage(style()->standardIcon(QStyle::SP_DialogApplyButton)),
              ListImage(style()->standardIcon(QStyle::SP_MessageBoxCritical))};
  ui_->imgIcon->setPixmap(ilIcons_[failed ? 1 : 0]);
  ui_->lblInfo->setText(QString::fromStdString(text));
  setFixedSize(251, 48);
  // Without a primary screen the window keeps its default position.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TDlgContextInfo::~TDlgContextInfo() = default;

void TDlgContextInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Starting the single-shot timer here makes the second count from when the window appears.
  tmrClose_.start();
}

void TDlgContextInfo::ShowFor(bool failed, const std::string& text) {
  TDlgContextInfo dialog(failed, text);
  dialog.exec();
}

}  // namespace tavro
