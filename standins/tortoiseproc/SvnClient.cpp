/*
 * Runs svn and svnadmin as child processes found on the search path and turns their output into
 * results and status entries. Svn puts --non-interactive and any stored credentials before the
 * caller's arguments, then Run starts the program. Run logs the call, waits in a local event loop
 * and fills a ProgramResult with output, error text and exit code. Status builds on Svn, parses
 * its XML output with pugixml and expands unversioned folders by walking the file system. The free
 * helpers add peg-revision guards to paths and scan update or checkout reports for conflict or
 * merge markers.
 */
#include "standins/tortoiseproc/SvnClient.h"

#include "standins/tortoiseproc/CommandLine.h"
#include "standins/tortoiseproc/RunLog.h"

#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>

#include <pugixml.hpp>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace tortoiseproc {
namespace {

QStringList ToQt(const std::vector<std::string>& arguments) {
  QStringList list;
  list.reserve(static_cast<qsizetype>(arguments.size()));
  for (const std::string& argument : arguments) list.append(QString::fromStdString(argument));
  return list;
}

// The program and its arguments as written to the log.
std::string ForLog(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> shown{program};
  shown.insert(shown.end(), arguments.begin(), arguments.end());
  return JoinForDisplay(shown);
}

// The lines of svn's update/checkout report; each begins with up to four status columns.
template <class Predicate>
bool AnyStatusLine(const std::string& output, Predicate matches) {
  // Scans line by line; a line counts only when it is longer than five characters, its fifth
  // character is a blank and its first four are blanks or capitals. For example "C    src/a.c"
  // passes "C   " to the predicate, while "Updating '.':" is skipped.
  std::string::size_type start = 0;
  while (start < output.size()) {
    auto end = output.find('\n', start);
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    // Steps past the newline; when the last line has none, start becomes size()+1 and the loop
    // ends.
    start = end + 1;
    // A status line: 4 columns of letters or blanks, then a blank and the path.
    if (line.size() > 5 && line[4] == ' ' &&
        std::all_of(line.begin(), line.begin() + 4,
                    [](char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); }) &&
        matches(line.substr(0, 4))) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::string ProgramResult::ErrorText(const std::string& program) const {
  // The program's own error text comes first; otherwise a program that did not start is named as
  // such, and one that ran is reported with its exit code.
  if (!err.empty()) return err;
  if (!started) return "the program '" + program + "' could not be started";
  return "'" + program + "' ended with exit code " + std::to_string(exitCode);
}

ProgramResult SvnClient::Svn(const std::vector<std::string>& arguments) {
  // --non-interactive comes first so svn does not prompt; credentials follow, then the caller's
  // arguments.
  std::vector<std::string> full{"--non-interactive"};
  std::string input;
  if (credentials_) {
    // The password goes through standard input, so that it shows neither in the process
    // list nor in the log.
    full.insert(full.end(),
                {"--username", credentials_->username, "--password-from-stdin", "--no-auth-cache"});
    input = credentials_->password + "\n";
  }
  full.insert(full.end(), arguments.begin(), arguments.end());
  return Run("svn", full, input);
}

ProgramResult SvnClient::SvnAdmin(const std::vector<std::string>& arguments) {
  // svnadmin gets no added options and an empty standard input.
  return Run("svnadmin", arguments, {});
}

ProgramResult SvnClient::Run(const std::string& program, const std::vector<std::string>& arguments,
                             const std::string& input) {
  // Logged before the program is looked up, so even a missing program shows in the log; the
  // password is not among the logged arguments.
  log_.Write("exec", ForLog(program, arguments));
  ProgramResult result;
  // findExecutable searches PATH; an empty result means not found, and the result goes back with
  // started still false.
  const QString executable = QStandardPaths::findExecutable(QString::fromStdString(program));
  if (executable.isEmpty()) {
    result.err = "The program '" + program +
                 "' was not found on the search path (PATH). Subversion's command-line "
                 "programs must be installed.";
    log_.Write("error", result.err);
    return result;
  }

  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Paths and messages pass as UTF-8; svn refuses non-ASCII names under the C locale.
  environment.insert("LC_ALL", "C.UTF-8");
  process.setProcessEnvironment(environment);
  process.setProgram(executable);
  process.setArguments(ToQt(arguments));

  QEventLoop loop;  // keeps windows painting while svn works
  // The wait ends when the process finishes or fails to start; other errors leave the end of the
  // wait to the finished signal.
  QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
  QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) loop.quit();
  });
  process.start();
  // Input is written only once the process runs; closing the write channel gives it end of
  // standard input, also when there is no input.
  if (process.state() != QProcess::NotRunning) {
    if (!input.empty()) process.write(input.data(), static_cast<qint64>(input.size()));
    process.closeWriteChannel();
    loop.exec();
  }

  // Both streams are read in one go after the wait ends.
  result.out = process.readAllStandardOutput().toStdString();
  result.err = process.readAllStandardError().toStdString();
  if (process.error() == QProcess::FailedToStart) {
    result.err = "The program '" + program + "' (" + executable.toStdString() +
                 ") could not be started: " + process.errorString().toStdString();
    log_.Write("error", result.err);
    return result;
  }
  result.started = true;
  // A program that did not exit normally gets 137 (128 + 9) instead of an exit code, so it never
  // counts as success.
  result.exitCode =
      process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + 9 /* killed */;
  log_.Write("exit", std::to_string(result.exitCode));
  // Error text from a successful run is logged as stderr, from a failed one as error.
  if (!result.err.empty()) log_.Write(result.exitCode == 0 ? "stderr" : "error", result.err);
  return result;
}

std::string SvnPath(const std::string& path) {
  // svn reads "%40" in a URL as "@" before it looks for a peg revision.
  const bool at = path.find('@') != std::string::npos || path.find("%40") != std::string::npos;
  return at ? path + "@" : path;
}

// Keeps the order of `paths`, each passed through SvnPath.
std::vector<std::string> SvnPaths(const std::vector<fs::path>& paths) {
  std::vector<std::string> arguments;
  arguments.reserve(paths.size());
  for (const fs::path& path : paths) arguments.push_back(SvnPath(path.string()));
  return arguments;
}

std::vector<StatusEntry> SvnClient::Status(const std::vector<fs::path>& paths, bool nonRecursive) {
  std::vector<std::string> arguments{"status", "--xml"};
  if (nonRecursive) arguments.push_back("--non-recursive");
  const std::vector<std::string> targets = SvnPaths(paths);
  arguments.insert(arguments.end(), targets.begin(), targets.end());
  const ProgramResult result = Svn(arguments);
  // A failed start or a non-zero exit throws with svn's error text, or a line naming the exit
  // code.
  if (!result.Succeeded()) throw std::runtime_error(result.ErrorText("svn"));
  // svn only warns about a path that is no working copy or does not exist, and ends with
  // success; that must not pass for "nothing changed".
  if (result.err.find("svn: warning: W") != std::string::npos) {
    throw std::runtime_error(result.err);
  }

  // The entries come from /status/target/entry; item and props are read from each entry's
  // wc-status child and are empty strings when absent.
  pugi::xml_document document;
  const pugi::xml_parse_result parsed = document.load_buffer(result.out.data(), result.out.size());
  if (!parsed) {
    throw std::runtime_error(std::string("cannot read the output of 'svn status --xml': ") +
                             parsed.description());
  }
  std::vector<StatusEntry> entries;
  for (const pugi::xpath_node& node : document.select_nodes("/status/target/entry")) {
    const pugi::xml_node entry = node.node();
    const pugi::xml_node status = entry.child("wc-status");
    StatusEntry item;
    item.path = entry.attribute("path").as_string();
    item.item = status.attribute("item").as_string();
    item.props = status.attribute("props").as_string();
    std::error_code error;
    // The error_code overload makes a missing path count as no directory instead of throwing.
    item.isDirectory = fs::is_directory(item.path, error);
    entries.push_back(item);
    // Only unversioned directories in a recursive listing are expanded; the folder's own entry is
    // already added, so it comes before its contents.
    if (nonRecursive || !item.IsUnversioned() || !item.isDirectory) continue;
    // svn names only the top of an unversioned tree; list what is inside it too.
    std::vector<StatusEntry> inside;
    // Iteration stops at the first error and keeps what it found; the children are sorted by path,
    // so their order does not depend on the file system.
    for (fs::recursive_directory_iterator it(item.path, error), end; !error && it != end;
         it.increment(error)) {
      StatusEntry child;
      child.path = it->path();
      child.item = "unversioned";
      child.props = "none";
      child.isDirectory = it->is_directory(error);
      inside.push_back(std::move(child));
    }
    std::sort(inside.begin(), inside.end(),
              [](const StatusEntry& a, const StatusEntry& b) { return a.path < b.path; });
    entries.insert(entries.end(), inside.begin(), inside.end());
  }
  return entries;
}

// A C in any of the four columns counts, not only in the first.
bool ReportsConflicts(const std::string& svnOutput) {
  return AnyStatusLine(
      svnOutput, [](const std::string& columns) { return columns.find('C') != std::string::npos; });
}

// The same scan as ReportsConflicts, looking for G in any column.
bool ReportsMerges(const std::string& svnOutput) {
  return AnyStatusLine(
      svnOutput, [](const std::string& columns) { return columns.find('G') != std::string::npos; });
}

}  // namespace tortoiseproc
