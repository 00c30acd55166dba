// The updater's window in this process: its parts found by their names, and the progress bar
// and the file name following each file of the package.
#include <gtest/gtest.h>

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "updater/uDlgUpdater.h"

namespace tavro {
namespace {

using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// An environment variable set for the test and put back afterwards. (Kept here until
// tests/support/EnvGuard.h is in the repository; then that guard replaces it.)
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// An installed add-in with an old module, and the update server the updater asks.
struct Installation {
  Installation() {
    std::filesystem::create_directories(install);
    WriteBytes(install / "tavro_svn.so", "old module");
  }
  TempDir root;
  LoopbackHttpServer server;
  const ScopedVariable updateUrl{"TAVRO_UPDATE_URL", server.BaseUrl()};
  const ScopedVariable appData{"APPDATA", (root / "appdata").string()};
  const std::filesystem::path install = root / "addin";
};

TEST(DlgUpdaterTest, ShowsEachFileWithItsSizeAndReplacesThem) {
  Installation installation;
  LoopbackHttpServer& server = installation.server;
  const std::filesystem::path& install = installation.install;
  WriteBytes(install / "tavro_svn.html", "old help");
  const std::string module(50000, 'M');
  const std::string help = "<html>new help</html>";
  server.Set("/files/tavro_svn.so", {200, module});
  server.Set("/files/tavro_svn.html", {200, help});
  server.Set(
      "/version.xml",
      {200, "<tavro current=\"9.0\"><updates><file url=\"" + server.Url("/files/tavro_svn.so") +
                "\" size=\"50000\"/><file url=\"" + server.Url("/files/tavro_svn.html") +
                "\" size=\"" + std::to_string(help.size()) + "\"/></updates></tavro>"});

  TDlgUpdater dialog(install / "tavro_updater");
  auto* panel = dialog.findChild<QFrame*>("pnl1");
  auto* progress = dialog.findChild<QProgressBar*>("prgProgress");
  auto* info = dialog.findChild<QLabel*>("lblInfo");
  auto* timer = dialog.findChild<QTimer*>("tmrTimer");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(progress, nullptr);
  ASSERT_NE(info, nullptr);
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(panel->isAncestorOf(progress));
  EXPECT_TRUE(panel->isAncestorOf(info));
  EXPECT_EQ(info->text(), "Download Updates ...");
  EXPECT_TRUE(timer->isSingleShot());

  // Each step of the bar, with the bar's maximum and the name shown at that moment.
  struct Step {
    int maximum;
    std::string name;
    int value;
  };
  std::vector<Step> steps;
  QObject::connect(progress, &QProgressBar::valueChanged, &dialog, [&](int value) {
    if (value > 0) steps.push_back({progress->maximum(), info->text().toStdString(), value});
  });

  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(dialog.Outcome().Result, TUpdateResult::Updated) << dialog.Outcome().Reason;

  // Per file: the maximum is its size, the label its name, and the bar reaches the end.
  std::vector<std::pair<int, std::string>> files;
  for (const Step& step : steps) {
    EXPECT_LE(step.value, step.maximum) << step.name;
    if (files.empty() || files.back() != std::pair(step.maximum, step.name)) {
      files.emplace_back(step.maximum, step.name);
    }
  }
  const std::vector<std::pair<int, std::string>> expected{
      {50000, "tavro_svn.so"}, {static_cast<int>(help.size()), "tavro_svn.html"}};
  EXPECT_EQ(files, expected);
  ASSERT_FALSE(steps.empty());
  const auto lastOfModule = std::find_if(steps.rbegin(), steps.rend(),
                                         [](const Step& s) { return s.name == "tavro_svn.so"; });
  ASSERT_NE(lastOfModule, steps.rend());
  EXPECT_EQ(lastOfModule->value, 50000);
  EXPECT_EQ(steps.back().value, static_cast<int>(help.size()));
  EXPECT_EQ(info->text(), "tavro_svn.html");
  EXPECT_EQ(progress->maximum(), static_cast<int>(help.size()));
  EXPECT_TRUE(ReadBytes(install / "tavro_svn.so") == module);
  EXPECT_EQ(ReadBytes(install / "tavro_svn.html"), help);
}

// The download of a server that trickles can be cancelled from the window: by its button, by
// closing it, by Escape. Nothing is replaced and no temporary file stays.
TEST(DlgUpdaterTest, CancelStopsATricklingDownloadAndReplacesNothing) {
  enum class Way { Button, Close, Escape };
  for (const Way way : {Way::Button, Way::Close, Way::Escape}) {
    SCOPED_TRACE(static_cast<int>(way));
    Installation installation;
    LoopbackHttpServer& server = installation.server;
    const std::filesystem::path& install = installation.install;
    testsupport::HttpReply trickle{200, std::string(70000, 'M')};
    trickle.trickleBytes = 10;
    trickle.trickleDelay = std::chrono::milliseconds(200);
    server.Set("/files/tavro_svn.so", trickle);
    server.Set("/version.xml", {200, "<tavro current=\"9.0\"><updates><file url=\"" +
                                         server.Url("/files/tavro_svn.so") +
                                         "\" size=\"70000\"/></updates></tavro>"});

    TDlgUpdater dialog(install / "tavro_updater");
    auto* cancel = dialog.findChild<QPushButton*>("btnCancel");
    auto* progress = dialog.findChild<QProgressBar*>("prgProgress");
    auto* info = dialog.findChild<QLabel*>("lblInfo");
    ASSERT_NE(cancel, nullptr);
    ASSERT_TRUE(dialog.findChild<QFrame*>("pnl1")->isAncestorOf(cancel));

    // Once bytes arrive: a picture of the window, then the user's cancel.
    std::optional<std::chrono::steady_clock::time_point> cancelledAt;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
      if (cancelledAt || progress->value() <= 0) return;
      if (way == Way::Button) {
        const std::filesystem::path shots =
            std::filesystem::path(TAVRO_BINARY_DIR) / "test-output" / "screenshots";
        std::filesystem::create_directories(shots);
        EXPECT_TRUE(dialog.grab().save(QString::fromStdString((shots / "updater.png").string())));
        EXPECT_EQ(info->text(), "tavro_svn.so");
        EXPECT_TRUE(cancel->isEnabled());
      }
      cancelledAt = std::chrono::steady_clock::now();
      switch (way) {
        case Way::Button:
          QTest::mouseClick(cancel, Qt::LeftButton);
          break;
        case Way::Close:
          dialog.close();
          break;
        case Way::Escape:
          QTest::keyClick(&dialog, Qt::Key_Escape);
          break;
      }
    });
    watch.start(50);

    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    ASSERT_TRUE(cancelledAt.has_value());
    EXPECT_LT(std::chrono::steady_clock::now() - *cancelledAt, std::chrono::seconds(3));
    EXPECT_EQ(dialog.Outcome().Result, TUpdateResult::Cancelled) << dialog.Outcome().Reason;
    EXPECT_EQ(ReadBytes(install / "tavro_svn.so"), "old module");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(install), {}), 1)
        << "a temporary file stayed";
  }
}

}  // namespace
}  // namespace tavro
