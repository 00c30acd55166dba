// The result window of the single-object commands, shown as the user sees it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>

#include <filesystem>
#include <string>

#include "addin/uDlgContextInfo.h"

namespace tavro {
namespace {

// One outcome: name labels the test case and the screenshot file, failed is passed to ShowFor, and
// text is expected verbatim in the label.
struct ContextInfoCase {
  const char* name;
  bool failed;
  const char* text;
};

class DlgContextInfoTest : public ::testing::TestWithParam<ContextInfoCase> {};

// Returns the first visible top-level widget with the dialog's object name, or nullptr. The final
// check relies on nullptr to prove that the dialog has closed.
QWidget* ShownContextInfo() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == "TDlgContextInfo" && widget->isVisible()) return widget;
  }
  return nullptr;
}

TEST_P(DlgContextInfoTest, ShowsIconAndTextAndClosesItselfAfterASecond) {
  const ContextInfoCase& c = GetParam();
  const std::filesystem::path shots =
      std::filesystem::path(TAVRO_BINARY_DIR) / "test-output" / "addin";
  std::filesystem::create_directories(shots);

  bool seen = false;
  // ShowFor does not return while the dialog is shown, so the checks run from a 200 ms timer that
  // must fire while the dialog is up. The flag seen records that it did.
  QTimer::singleShot(200, [&] {
    QWidget* dialog = ShownContextInfo();
    // A failing assertion leaves only the lambda, so seen stays false and the check after ShowFor
    // fails as well.
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_EQ(dialog->size(), QSize(251, 48));
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    const auto* text = dialog->findChild<QLabel*>("lblInfo");
    const auto* icon = dialog->findChild<QLabel*>("imgIcon");
    ASSERT_TRUE(text && icon);
    EXPECT_EQ(text->text().toStdString(), c.text);
    EXPECT_TRUE(text->font().bold());
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    // Saves an image of the dialog under test-output/addin, for example
    // DlgContextInfo_Failure.png.
    dialog->grab().save(QString::fromStdString(
        (shots / (std::string("DlgContextInfo_") + c.name + ".png")).string()));
  });
  QElapsedTimer clock;
  clock.start();
  TDlgContextInfo::ShowFor(c.failed, c.text);  // returns when its timer has closed it
  const qint64 elapsed = clock.elapsed();
  EXPECT_TRUE(seen);
  // Together these bounds require the dialog to stay for about a second and to close within five
  // seconds.
  EXPECT_GE(elapsed, 900);
  EXPECT_LT(elapsed, 5000);
  EXPECT_EQ(ShownContextInfo(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, DlgContextInfoTest,
    ::testing::Values(ContextInfoCase{"Success", false, "Action successfully completed!"},
                      ContextInfoCase{"Failure", true, "No valid object type found!"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tavro
