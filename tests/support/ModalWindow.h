#pragma once
// Works a modal window that the code under test opens with `exec`: a timer polls for the active
// modal window of the given object name and, once it shows, hands it to `work` (which clicks its
// buttons as a user does).
#include <gtest/gtest.h>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>

namespace testsupport {

class ModalWindow {
 public:
  ModalWindow(std::string name, std::function<void(QWidget&)> work)
      : name_(std::move(name)), work_(std::move(work)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(20);
  }
  ModalWindow(const ModalWindow&) = delete;
  ModalWindow& operator=(const ModalWindow&) = delete;

  bool Worked() const { return worked_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (worked_ || modal == nullptr || modal->objectName().toStdString() != name_) return;
    worked_ = true;
    timer_.stop();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(modal));
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    work_(*modal);
  }

  std::string name_;
  std::function<void(QWidget&)> work_;
  QTimer timer_;
  bool worked_ = false;
};

}  // namespace testsupport
