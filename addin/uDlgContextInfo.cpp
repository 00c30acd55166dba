#include "addin/uDlgContextInfo.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include "ui_dlgContextInfo.h"

namespace tavro {

TDlgContextInfo::TDlgContextInfo(bool failed, const std::string& text, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog),
      ui_(std::make_unique<Ui::TDlgContextInfo>()) {
  ui_->setupUi(this);
  tmrClose_.setObjectName("tmrClose");
  tmrClose_.setSingleShot(true);
  tmrClose_.setInterval(kCloseAfterMs);
  connect(&tmrClose_, &QTimer::timeout, this, &QDialog::accept);

  ilIcons_ = {style()->standardIcon(QStyle::SP_DialogApplyButton).pixmap(32, 32),
              style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32)};
  ui_->imgIcon->setPixmap(ilIcons_[failed ? 1 : 0]);
  ui_->lblInfo->setText(QString::fromStdString(text));
  setFixedSize(251, 48);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TDlgContextInfo::~TDlgContextInfo() = default;

void TDlgContextInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  tmrClose_.start();
}

void TDlgContextInfo::ShowFor(bool failed, const std::string& text) {
  TDlgContextInfo dialog(failed, text);
  dialog.exec();
}

}  // namespace tavro
