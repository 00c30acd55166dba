/*
 * Runs RunUpdate synchronously inside the dialog, with the dialog acting as its IUpdateProgress.
 * The update starts from a zero-delay timer after the first show. Each progress call and each
 * Cancelled poll pumps the event loop, so the window repaints and a cancel click is seen. Three
 * flags order its life: started_ keeps the update to one run, cancelRequested_ is what Cancelled
 * reports, and finished_ is set only by OnTimer; after that, close and reject behave normally.
 */
#include "updater/uDlgUpdater.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <limits>

#include "ui_dlgUpdater.h"

namespace tavro {

TDlgUpdater::TDlgUpdater(std::filesystem::path updaterFile, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::TDlgUpdater>()),
      tmrTimer_(new QTimer(this)),
      updaterFile_(std::move(updaterFile)) {
  ui_->setupUi(this);
  setFixedSize(306, 51);
  tmrTimer_->setObjectName("tmrTimer");
  // OnTimer is the only place that ends the dialog. It runs once, 50 ms after the update returns
  // or after a cancel that came before the start.
  tmrTimer_->setInterval(50);
  tmrTimer_->setSingleShot(true);
  connect(tmrTimer_, &QTimer::timeout, this, &TDlgUpdater::OnTimer);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &TDlgUpdater::btnCancelClick);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

TDlgUpdater::~TDlgUpdater() = default;

void TDlgUpdater::reject() {
  if (finished_) {
    QDialog::reject();
  } else {
    btnCancelClick();
  }
}

void TDlgUpdater::btnCancelClick() {
  if (cancelRequested_ || finished_) return;
  cancelRequested_ = true;
  ui_->btnCancel->setEnabled(false);
  // Before the download began there is nothing to wait for.
  if (!started_) {
    started_ = true;
    outcome_.Result = TUpdateResult::Cancelled;
    outcome_.Reason = "The update was cancelled before it began.";
    tmrTimer_->start();
  }
}

bool TDlgUpdater::Cancelled() {
  // RunUpdate blocks the event loop, so the button's click only arrives through this call.
  QCoreApplication::processEvents();
  return cancelRequested_;
}

void TDlgUpdater::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Once the window is on screen: the update runs inside the dialog's own event loop.
  if (!started_) QTimer::singleShot(0, this, &TDlgUpdater::FormActivate);
}

void TDlgUpdater::closeEvent(QCloseEvent* event) {
  if (finished_) {
    QDialog::closeEvent(event);
  } else {
    // The window goes when the download has stopped and nothing was replaced.
    event->ignore();
    btnCancelClick();
  }
}

void TDlgUpdater::FormActivate() {
  if (started_) return;
  started_ = true;
  QCoreApplication::processEvents();
  outcome_ = RunUpdate(updaterFile_.parent_path(), *this);
  ui_->btnCancel->setEnabled(false);
  tmrTimer_->start();
}

void TDlgUpdater::OnTimer() {
  finished_ = true;
  done(outcome_.Result == TUpdateResult::Updated ? QDialog::Accepted : QDialog::Rejected);
}

void TDlgUpdater::FileStarted(const TUpdateFile& file) {
  const std::uint64_t size = file.Size.value_or(0);
  constexpr auto kLimit = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  // Keeps the maximum within int: a 5368709120-byte file gives 5368709120 / 2147483647 + 1 = 3
  // bytes per step and a maximum of 1789569706. Without a declared size the maximum is 0.
  progressScale_ = size > kLimit ? size / kLimit + 1 : 1;
  ui_->prgProgress->setMaximum(static_cast<int>(size / progressScale_));
  ui_->prgProgress->setValue(0);
  ui_->lblInfo->setText(QString::fromStdString(file.Name));
  QCoreApplication::processEvents();
}

void TDlgUpdater::BytesReceived(std::uint64_t received) {
  const std::uint64_t steps = received / progressScale_;
  const int maximum = ui_->prgProgress->maximum();
  // Clamped to the maximum, so more bytes than declared cannot push the value past the bar or
  // overflow the int cast.
  ui_->prgProgress->setValue(
      maximum == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(steps, maximum)));
  QCoreApplication::processEvents();
}

}  // namespace tavro
