// TortoiseProc: carries out TortoiseSVN's command lines with Subversion's command-line
// programs, with small windows where TortoiseSVN shows dialogs, or without any window
// (TORTOISEPROC_HEADLESS=1) with the dialogs' answers prepared beforehand.
#include "standins/tortoiseproc/Answers.h"
#include "standins/tortoiseproc/CommandLine.h"
#include "standins/tortoiseproc/Commands.h"
#include "standins/tortoiseproc/HeadlessInteraction.h"
#include "standins/tortoiseproc/Registration.h"
#include "standins/tortoiseproc/RunLog.h"
#include "standins/tortoiseproc/SvnClient.h"
#include "standins/tortoiseproc/WidgetInteraction.h"

#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace tortoiseproc;

namespace {

// Falls back to TortoiseProc.log in the working folder when the default location throws.
std::filesystem::path LogFile() {
  try {
    return RunLog::DefaultFile();
  } catch (const std::exception& e) {
    std::cerr << "TortoiseProc: " << e.what() << "; the log goes to TortoiseProc.log here\n";
    return "TortoiseProc.log";
  }
}

int Register(RunLog& log) {
  // Registers this executable's own full path as Qt reports it; a failing RegisterProgram throws
  // into the handlers in Execute.
  const std::filesystem::path program = QCoreApplication::applicationFilePath().toStdString();
  RegisterProgram(program);
  log.Write("result", "registered as HKEY_LOCAL_MACHINE\\" + std::string(kRegistryKey) + "\\" +
                          kRegistryValue + " = " + program.string());
  std::cout << "ProcPath = " << program.string() << "\n";
  return kExitOk;
}

// Answers are read only when headless; unreadable answers end the run with the usage code before
// any command runs. A username answer sets credentials for every svn call, with an empty password
// when none is given.
int Execute(const std::vector<std::string>& arguments, bool headless, RunLog& log) {
  std::unique_ptr<Interaction> ui;
  Answers answers;
  try {
    if (headless) answers = Answers::FromEnvironment();
  } catch (const std::exception& e) {
    log.Write("error", e.what());
    std::cerr << "TortoiseProc: " << e.what() << "\n";
    return kExitUsage;
  }
  SvnClient svn(log);
  if (const auto user = answers.Get("username")) {
    svn.SetCredentials({*user, answers.Get("password").value_or("")});
  }
  if (headless) {
    ui = std::make_unique<HeadlessInteraction>(answers, log);
  } else {
    ui = std::make_unique<WidgetInteraction>();
  }

  try {
    const CommandLine line = ParseCommandLine(arguments);
    // --register is handled before any command, without Commands.
    if (line.registerProgram) return Register(log);
    return Commands(line, *ui, svn, log).Run();
  } catch (const std::invalid_argument& e) {  // also UsageError
    std::cerr << "TortoiseProc: " << e.what() << "\n";
    // Errors are printed and also shown through the chosen interaction.
    ui->ShowError("TortoiseProc", e.what());
    return kExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "TortoiseProc: " << e.what() << "\n";
    ui->ShowError("TortoiseProc", e.what());
    return kExitFailed;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // --register is found anywhere among the arguments and forces headless mode, so registering
  // needs no display.
  const bool registering =
      std::find(arguments.begin(), arguments.end(), "--register") != arguments.end();
  const bool headless = registering || HeadlessRequested();
  // Without windows there is no need for a display at all.
  std::unique_ptr<QCoreApplication> application;
  if (headless) {
    application = std::make_unique<QCoreApplication>(argc, argv);
  } else {
    application = std::make_unique<QApplication>(argc, argv);
  }
  QCoreApplication::setApplicationName("TortoiseProc");

  // Each run logs its arguments first and its exit code last, so the log brackets every command.
  RunLog log(LogFile());
  log.Write("run", JoinForDisplay(arguments) + (headless ? "  (headless)" : ""));
  const int code = Execute(arguments, headless, log);
  log.Write("done", "exit code " + std::to_string(code));
  return code;
}
