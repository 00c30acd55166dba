#pragma once
// The busy window: one long host operation at a time (compiling, making the compiled file,
// running a user procedure or the unit tests) inside a small borderless window whose timer
// keeps the host's messages flowing. Also the runner for user procedures and the unit-test run.
#include <QDialog>
#include <QTimer>

#include <optional>
#include <string>
#include <string_view>

#include "addin/host/Access.h"

class QLabel;
class QProgressBar;
class QWidget;

namespace tavro {

// Step codes that are not host commands.
enum TBusyStep : int {
  bsMakeCompiledFile = 7,
  bsUnitTests = 2560,
  bsMethodBeforeExport = 2561,
  bsMethodAfterImport = 2562,
  bsMethodBeforeCompiledFile = 2563,
  bsRunTests = 2564,
};

class TDlgBusy : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgBusy(int step, QWidget* parent = nullptr);
  ~TDlgBusy() override;

  int Step() const { return step_; }
  bool Done() const { return done_; }
  // The summary of the test run (step 2564); nothing for other steps or without a test suite.
  const std::optional<host::TestSummary>& Summary() const { return summary_; }
  // What the step raised; empty when it ran through.
  const std::string& Error() const { return error_; }
  // The label of a step in the language in force.
  static std::string StepText(int step);

  // Timer interval in milliseconds.
  static constexpr int kTimerMs = 50;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void RunStep();
  void OnTimer();

  int step_;
  bool started_ = false;
  bool done_ = false;
  std::optional<host::TestSummary> summary_;
  std::string error_;
  QLabel* lblStatus_ = nullptr;
  QProgressBar* aniBusy_ = nullptr;
  QTimer tmrBusy_;
};

// Runs one step in a busy window, modally; true when the step ran through (the window's OK).
bool RunBusyStep(int step);
// Runs the unit tests in a busy window; their summary, nothing without a test suite.
std::optional<host::TestSummary> RunBusyTests();

// Runs a user procedure through the host's Run; an error only goes to the log.
void RunUserMethod(const std::string& name);
// The test suite's summary of all tests of the current database; nothing when the suite
// cannot be created.
std::optional<host::TestSummary> RunAccUnitTests();
// Whether a database is open whose VBA project references the library with that GUID.
bool HasLibraryReference(std::string_view guid);
// Puts the window's centre on the centre of the host's main window; nothing when the host
// tells no rectangle.
void CenterOnHostWindow(QWidget& form);

}  // namespace tavro
