/*
 * Runs one long host step inside a modal, frameless busy window. Showing the window starts a timer
 * and queues the step once; the step runs from exec()'s own event loop, stores its error or test
 * summary and its result code, and then closes the window. While the window is up, the timer's
 * processEvents keeps the host responsive. Free functions wrap this for callers, run user
 * procedures and the unit tests, look up VBA references and centre windows on the host.
 */
#include "addin/uDlgBusy.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>

#include "addin/uAutoBuild.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/text/Ascii.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

constexpr int kClientWidth = 282;
constexpr int kClientHeight = 51;
constexpr const char* kOwnText = " Work in Progress...";
constexpr const char* kTestsText = "Tests werden ausgeführt...";

// Throws when no host is connected; inside RunStep that becomes the window's error and a Rejected
// result.
host::Application& Host() {
  const auto& app = Globals().Application;
  if (!app) throw std::logic_error("The add-in is not connected to a host");
  return *app;
}

void Log(const std::string& text) {
  // Drops the text silently when there are no globals or no log writer.
  if (const TGlobals* globals = GlobalsOrNull(); globals && globals->LogWriter) {
    globals->LogWriter->AddEntry(text);
  }
}

const TSettingsManager* SettingsOrNull() {
  const TGlobals* globals = GlobalsOrNull();
  return globals ? globals->SettingsManager.get() : nullptr;
}

// The user method that a step runs; empty for other steps.
std::string MethodOfStep(int step) {
  // Without settings no step has a method name; names are trimmed of surrounding ASCII whitespace.
  const TSettingsManager* settings = SettingsOrNull();
  if (!settings) return {};
  switch (step) {
    case bsMethodBeforeExport:
      return std::string(platform::TrimAscii(settings->ExportMethod));
    case bsMethodAfterImport:
      return std::string(platform::TrimAscii(settings->ImportMethod));
    case bsMethodBeforeCompiledFile:
      return std::string(platform::TrimAscii(settings->MDEName));
    default:
      return {};
  }
}

// The extension of the compiled file for a database of that file type.
std::string CompiledExtension(const std::string& file) {
  // Project types other than 1 and 5 fall back to ".mde".
  switch (ProjectTypeOfFile(file)) {
    case 1:
      return ".ade";
    case 5:
      return ".accde";
    default:
      return ".mde";
  }
}

void MakeCompiledFile() {
  if (!IsDatabaseOpen()) return;
  host::Application& app = Host();
  // The full name is read before the database is closed. The compiled file gets the same name with
  // its extension swapped, so a type-5 file becomes .accde.
  const std::string fullName = app.CurrentProject()->FullName();
  app.CloseCurrentDatabase();
  app.SysCmd(host::acSysCmdMakeCompiledFile, com::Variant(fullName),
             com::Variant(ChangeFileExt(fullName, CompiledExtension(fullName))));
}

}  // namespace

TDlgBusy::TDlgBusy(int step, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      step_(step) {
  setObjectName("TDlgBusy");
  setModal(true);
  auto* pnlBusy = new QWidget(this);
  pnlBusy->setObjectName("pnlBusy");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(pnlBusy);
  auto* inner = new QVBoxLayout(pnlBusy);
  inner->setContentsMargins(6, 4, 6, 4);
  // The busy animation: a strip of 270 by 12 pixels in the 20-pixel top area.
  aniBusy_ = new QProgressBar(pnlBusy);
  aniBusy_->setObjectName("aniBusy");
  aniBusy_->setRange(0, 0);
  aniBusy_->setTextVisible(false);
  aniBusy_->setFixedSize(270, 12);
  inner->addWidget(aniBusy_, 0, Qt::AlignHCenter);
  lblStatus_ = new QLabel(QString::fromStdString(StepText(step)), pnlBusy);
  lblStatus_->setObjectName("lblStatus");
  inner->addWidget(lblStatus_);
  // The size is fixed before centring because CenterOnHostWindow uses the window's width and
  // height.
  setFixedSize(kClientWidth, kClientHeight);
  CenterOnHostWindow(*this);

  tmrBusy_.setObjectName("tmrBusy");
  // The timer is only configured here; showEvent starts it.
  tmrBusy_.setInterval(kTimerMs);
  connect(&tmrBusy_, &QTimer::timeout, this, &TDlgBusy::OnTimer);
}

TDlgBusy::~TDlgBusy() = default;

std::string TDlgBusy::StepText(int step) {
  switch (step) {
    case bsMakeCompiledFile:
      return GetText(102);
    case host::acCmdCompileAllModules:
    case host::acCmdCompileAndSaveAllModules:
      return GetText(100);
    case host::acCmdSaveAllModules:
      return GetText(101);
    case bsUnitTests:
      return GetText(103);
    case bsMethodBeforeExport:
    case bsMethodAfterImport:
    case bsMethodBeforeCompiledFile:
      return GetTextFmt(128, MethodOfStep(step));
    case bsRunTests:
      return kTestsText;
    default:
      return kOwnText;
  }
}

void TDlgBusy::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The timer restarts on every show, but started_ lets the step be queued only on the first.
  tmrBusy_.start();
  if (started_) return;
  started_ = true;
  // The step runs once the window has painted itself, from the event loop of exec().
  QTimer::singleShot(0, this, [this] { RunStep(); });
}

void TDlgBusy::RunStep() {
  // Paints now, since the step below can block the event loop until it returns.
  repaint();
  try {
    switch (step_) {
      case bsMakeCompiledFile:
        MakeCompiledFile();
        break;
      // bsUnitTests runs nothing and so always ends Accepted.
      case bsUnitTests:
        break;
      case bsMethodBeforeExport:
      case bsMethodAfterImport:
      case bsMethodBeforeCompiledFile:
        // RunUserMethod logs and swallows its own errors, so a failing user method still ends
        // Accepted.
        RunUserMethod(MethodOfStep(step_));
        break;
      case bsRunTests:
        summary_ = RunAccUnitTests();
        break;
      default:
        // Any other step is a host command code passed straight to RunCommand, such as compile all
        // modules.
        Host().DoCmd()->RunCommand(step_);
        break;
    }
    setResult(QDialog::Accepted);
  } catch (const std::exception& e) {
    error_ = e.what();
    setResult(QDialog::Rejected);
  }
  // Calling OnTimer here closes the window at once instead of waiting for the next tick.
  // done(result()) makes exec() return the code set above.
  done_ = true;
  OnTimer();
}

void TDlgBusy::OnTimer() {
  // Processing pending events on each tick keeps the host responsive while the modal window is up.
  QApplication::processEvents();
  if (done_ && isVisible()) done(result());
}

bool RunBusyStep(int step) {
  TDlgBusy busy(step);
  // Only an Accepted result counts as success; any error message is logged with an "[ERR] "
  // prefix.
  const bool ok = busy.exec() == QDialog::Accepted;
  if (!busy.Error().empty()) Log("[ERR] " + busy.Error());
  return ok;
}

std::optional<host::TestSummary> RunBusyTests() {
  TDlgBusy busy(bsRunTests);
  // The result of exec() is not used, so a missing suite and a failed run both give nullopt.
  busy.exec();
  if (!busy.Error().empty()) Log("[ERR] " + busy.Error());
  return busy.Summary();
}

void RunUserMethod(const std::string& name) {
  try {
    Host().Run(name);
  } catch (const std::exception& e) {
    Log(platform::Format("[ERR] Fehler beim Ausführen der Methode '%s': %s", {name, e.what()}));
  }
}

std::optional<host::TestSummary> RunAccUnitTests() {
  host::Application& app = Host();
  const auto suite = app.CreateTestSuite();
  if (!suite) return std::nullopt;
  return suite->RunAll(app);
}

bool HasLibraryReference(std::string_view guid) {
  if (!IsDatabaseOpen()) return false;
  const auto vbe = Host().VBE();
  const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
  if (!project) return false;
  const auto references = project->References();
  // References are numbered from 1 to Count inclusive. GUIDs compare exactly, so a difference in
  // case does not match.
  for (int i = 1; i <= references->Count(); ++i) {
    if (references->Item(i)->GUID() == guid) return true;
  }
  return false;
}

void CenterOnHostWindow(QWidget& form) {
  const TGlobals* globals = GlobalsOrNull();
  if (!globals || !globals->Application) return;
  std::optional<host::Rect> rect;
  try {
    rect = globals->Application->MainWindowRect();
  } catch (const std::exception&) {
    return;
  }
  if (!rect) return;
  // Take the rect (0, 0, 1000, 800) and a 282 by 51 window: the centre is (500, 400), the halves
  // are 141 and 26 (25.5 rounds away from zero), and the top-left lands at (359, 374).
  const int centreX = static_cast<int>(std::lround((rect->left + rect->right) / 2.0));
  const int centreY = static_cast<int>(std::lround((rect->top + rect->bottom) / 2.0));
  const int halfWidth = static_cast<int>(std::lround(form.width() / 2.0));
  const int halfHeight = static_cast<int>(std::lround(form.height() / 2.0));
  form.move(centreX - halfWidth, centreY - halfHeight);
}

}  // namespace tavro
