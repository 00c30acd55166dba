/*
 * Drives the Qt-backed dialog layer under a running QApplication. Each test arms a polling timer
 * with WhenShown, then calls a blocking QtUi method. The timer finds that method's modal dialog
 * and answers it, and the values it captured are checked after the call returns. The tests cover
 * message boxes, input boxes, file dialogs and the hourglass cursor, plus the conversion of
 * pipe-separated filter strings into Qt's name-filter format.
 */
#include "platform/ui/QtUi.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>

#include "platform/ui/FileFilter.h"

namespace {

using platform::DialogResult;
using platform::MessageButtons;
using platform::MessageType;

// Runs `act` on the modal dialog of type T as soon as it is shown.
template <typename T>
void WhenShown(std::function<void(T&)> act) {
  // The timer is heap-allocated and has no parent so it outlives this function; it schedules its
  // own deletion once it has found a dialog of type T.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    // Polls every 5 ms because the dialog only appears once the caller's modal exec has started;
    // until a modal widget of type T is active, each tick does nothing.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopping before act runs means one arming answers one dialog only, so a later modal dialog
      // is not caught by the same timer.
      timer->stop();
      timer->deleteLater();
      act(*dialog);
    }
  });
  timer->start(5);
}

TEST(QtUi, MessageBoxShowsPlainTextAndReturnsTheButtonPressed) {
  QWidget host;
  platform::QtUi ui(&host);
  QString seenText;
  Qt::TextFormat seenFormat = Qt::AutoText;
  QWidget* seenParent = nullptr;
  // The callback only records what it sees; the assertions run after ShowMessage returns, outside
  // the dialog's event loop.
  WhenShown<QMessageBox>([&](QMessageBox& box) {
    seenText = box.text();
    seenFormat = box.textFormat();
    seenParent = box.parentWidget();
    box.button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui.ShowMessage(MessageType::Confirmation, MessageButtons::YesNo, "TAVRO",
                           "Delete <b>Orders</b>?"),
            DialogResult::No);
  EXPECT_EQ(seenText, "Delete <b>Orders</b>?");
  // Markup in the message must be shown literally, so the box is expected to use plain text, not
  // rich text.
  EXPECT_EQ(seenFormat, Qt::PlainText);
  EXPECT_EQ(seenParent, &host);

  // Confirm answers true when Yes is clicked.
  WhenShown<QMessageBox>([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
  EXPECT_TRUE(ui.Confirm("TAVRO", "Go on?"));
}

TEST(QtUi, InputBoxGivesTheTextOrNothing) {
  platform::QtUi ui;
  WhenShown<QInputDialog>([](QInputDialog& dialog) {
    EXPECT_EQ(dialog.textValue(), "default");
    dialog.setTextValue("typed");
    dialog.accept();
  });
  EXPECT_EQ(ui.InputBox("Name", "Enter a name", "default"), "typed");
  // Rejecting the dialog yields nullopt, not the default and not an empty string.
  WhenShown<QInputDialog>([](QInputDialog& dialog) { dialog.reject(); });
  EXPECT_EQ(ui.InputBox("Name", "Enter a name", "default"), std::nullopt);
}

TEST(QtUi, FileDialogUsesTheFilterAndDefaultExtension) {
  platform::QtUi ui;
  QStringList filters;
  QString suffix;
  WhenShown<QFileDialog>([&](QFileDialog& dialog) {
    filters = dialog.nameFilters();
    suffix = dialog.defaultSuffix();
    dialog.reject();
  });
  // The filter is given in the pipe-separated form, labels and patterns alternating, and is
  // converted into Qt name filters on the dialog.
  EXPECT_EQ(ui.SaveFileDialog({"Save", "/tmp", "", "Text|*.txt|All|*.*", "txt"}), std::nullopt);
  EXPECT_EQ(filters, (QStringList{"Text (*.txt)", "All (*.*)"}));
  EXPECT_EQ(suffix, "txt");
}

TEST(QtUi, HourglassSetsAndRestoresTheOverrideCursor) {
  platform::QtUi ui;
  // The cursor must start without an override, or the check after the scope could pass for the
  // wrong reason.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    auto hourglass = ui.ShowHourglass();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  // Leaving the scope destroys the returned guard, which must remove the override again.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  ui.PlaySound(platform::Sound::Failure);  // no sound device offscreen; must not fail
}

TEST(ToQtFileFilter, ConvertsWindowsFilters) {
  struct Case {
    std::string windows;
    std::string qt;
  };
  // Each label|pattern pair becomes 'label (patterns)'. Several patterns joined by ';' are
  // separated by spaces, pairs are joined by ';;' and a trailing '|' is ignored. A label that
  // already shows its pattern gets it appended once more.
  const std::vector<Case> cases = {
      {"", ""},
      {"Text|*.txt", "Text (*.txt)"},
      {"Access|*.mdb;*.accdb|All files|*.*|", "Access (*.mdb *.accdb);;All files (*.*)"},
      {"XML (*.xml)|*.xml", "XML (*.xml) (*.xml)"},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::ToQtFileFilter(c.windows), c.qt) << c.windows;
  // An odd number of fields (a label without a pattern) or an empty field is rejected.
  EXPECT_THROW(platform::ToQtFileFilter("Text|*.txt|All"), std::invalid_argument);
  EXPECT_THROW(platform::ToQtFileFilter("Text||All|*.*"), std::invalid_argument);
}

}  // namespace
