#pragma once
// Screenshots of the windows the tests drive, kept as artefacts below the build folder's test
// output ("test-output/<area>/<name>.png").
#include <gtest/gtest.h>
#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

inline std::filesystem::path ScreenshotFolder(const std::string& area) {
  const char* binary = std::getenv("TAVRO_BINARY_DIR");
  std::filesystem::path folder =
      std::filesystem::path(binary ? binary : TAVRO_BINARY_DIR) / "test-output" / area;
  std::filesystem::create_directories(folder);
  return folder;
}

inline void Screenshot(QWidget& window, const std::string& area, const std::string& name) {
  QApplication::processEvents();
  const std::filesystem::path file = ScreenshotFolder(area) / (name + ".png");
  EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()))) << file;
}

}  // namespace testsupport
