#include "vcs/uSvnCommand.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <chrono>
#include <cstdlib>
#include <string_view>

namespace tavro {
namespace {

constexpr const char* kProgram = "svn";
constexpr std::chrono::milliseconds kTimeout{60'000};
constexpr int kPollMs = 10;

bool NamesUtf8Locale(std::string_view locale) {
  return locale.find("UTF-8") != std::string_view::npos ||
         locale.find("utf8") != std::string_view::npos ||
         locale.find("UTF8") != std::string_view::npos ||
         locale.find("utf-8") != std::string_view::npos;
}

// The locale that decides how svn encodes its arguments and output: LC_ALL, else LC_CTYPE,
// else LANG (the first that is set and not empty).
std::string_view EffectiveCharacterLocale(const QProcessEnvironment& environment,
                                          std::string& storage) {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    storage = environment.value(name).toStdString();
    if (!storage.empty()) return storage;
  }
  storage.clear();
  return storage;
}

QProcessEnvironment SvnEnvironment() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  std::string storage;
  if (!NamesUtf8Locale(EffectiveCharacterLocale(environment, storage))) {
    // Our texts are UTF-8; in any other locale svn refuses non-ASCII paths.
    environment.insert("LC_ALL", "C.UTF-8");
  }
  return environment;
}

// "svn info", "svn status": the program and its subcommand, for messages.
std::string CommandText(const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments) {
    if (!argument.starts_with("-")) return std::string(kProgram) + " " + argument;
  }
  return kProgram;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// Waits for svn to end, looking every 10 ms and letting the Qt application (when there is
// one) handle its events in between, as the platform's waiting run does: the host's windows
// keep painting and answering while svn works. QProcess gathers the output meanwhile. False
// when `timeout` passed first.
bool WaitPumpingEvents(QProcess& process, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Gives false also when the process ended during the events handled below.
    if (process.waitForFinished(kPollMs) || process.state() == QProcess::NotRunning) return true;
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
    if (std::chrono::steady_clock::now() >= deadline) return false;
  }
}

}  // namespace

TSvnOutput RunSvn(const std::vector<std::string>& arguments) {
  QStringList list{QStringLiteral("--non-interactive")};
  list.reserve(static_cast<qsizetype>(arguments.size()) + 1);
  for (const std::string& argument : arguments) list.append(QString::fromStdString(argument));

  QProcess process;
  process.setProcessEnvironment(SvnEnvironment());
  process.start(QString::fromLatin1(kProgram), list, QIODevice::ReadOnly);
  if (!process.waitForStarted(static_cast<int>(kTimeout.count()))) {
    const std::string reason = process.error() == QProcess::FailedToStart
                                   ? "it is not installed or not found in PATH"
                                   : process.errorString().toStdString();
    throw ESvnError("Subversion's command-line client 'svn' cannot be started (" + reason +
                    "); it is needed for " + CommandText(arguments));
  }
  process.closeWriteChannel();
  if (!WaitPumpingEvents(process, kTimeout)) {
    process.kill();
    process.waitForFinished(1000);
    throw ESvnError("'" + CommandText(arguments) + "' did not end within " +
                    std::to_string(kTimeout.count() / 1000) + " seconds and was stopped");
  }
  TSvnOutput output;
  output.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  output.Out = process.readAllStandardOutput().toStdString();
  output.Err = process.readAllStandardError().toStdString();
  return output;
}

std::string RunSvnChecked(const std::vector<std::string>& arguments, const std::string& what) {
  TSvnOutput output = RunSvn(arguments);
  if (output.ExitCode != 0) {
    std::string error = Trimmed(std::move(output.Err));
    if (error.empty()) error = "svn ended with exit code " + std::to_string(output.ExitCode);
    throw ESvnError(what + " failed: " + error);
  }
  return std::move(output.Out);
}

}  // namespace tavro
