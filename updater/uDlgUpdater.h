#pragma once
// The updater's window: a progress bar for the bytes of the current file, the name of that
// file and a button that cancels the download. It runs the update once, when it is first
// shown, and closes itself shortly after. Closing the window while it downloads cancels too.
#include <QDialog>

#include <filesystem>
#include <memory>

#include "updater/uUpdater.h"

class QTimer;

namespace Ui {
class TDlgUpdater;
}

namespace tavro {

class TDlgUpdater : public QDialog, private IUpdateProgress {
  Q_OBJECT

 public:
  // `updaterFile`: the updater's own full path; the update is written to its folder.
  explicit TDlgUpdater(std::filesystem::path updaterFile, QWidget* parent = nullptr);
  ~TDlgUpdater() override;

  // What the update did; closes with Accepted only when it replaced the files.
  const TUpdateOutcome& Outcome() const { return outcome_; }

 public slots:
  // While the update runs: asks it to stop (the window closes when it has stopped).
  void reject() override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void FormActivate();
  void OnTimer();

 private:
  void FileStarted(const TUpdateFile& file) override;
  void BytesReceived(std::uint64_t received) override;
  bool Cancelled() override;
  void btnCancelClick();

  std::unique_ptr<Ui::TDlgUpdater> ui_;
  QTimer* tmrTimer_;
  std::filesystem::path updaterFile_;
  bool started_ = false;
  bool finished_ = false;
  bool cancelRequested_ = false;
  std::uint64_t progressScale_ = 1;  // bytes per progress step, for files beyond int's range
  TUpdateOutcome outcome_;
};

}  // namespace tavro
