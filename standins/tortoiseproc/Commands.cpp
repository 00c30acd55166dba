/*
 * Carries out each TortoiseProc command by running svn or svnadmin through SvnClient and showing
 * results, questions and errors through `ui_`. Run looks the parsed command up in a table of
 * member handlers and calls one. Handlers read their arguments from `line_` and take paths through
 * Paths, OnePath or Base, which throw UsageError on a wrong path count. They end in Finish for svn
 * runs, whose output decides failure, conflicts and merges, or in Fail for errors caught earlier.
 * SvnWithLogin retries a run once after asking for credentials. Cancellations return kExitOk.
 */
#include "standins/tortoiseproc/Commands.h"

#include "platform/window/WindowTitles.h"
#include "standins/tortoiseproc/RunLog.h"
#include "standins/tortoiseproc/SvnClient.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;

namespace tortoiseproc {
namespace {

// Passed to --limit, so a log shows at most 100 revisions.
constexpr const char* kLogLimit = "100";
// Used only in messages; it lists the forms NormalRevision accepts.
constexpr const char* kRevisionForms = "a number, HEAD, BASE, COMMITTED, PREV or a {date}";

// The text of a log message file (UTF-8, a byte-order mark dropped). Throws
// std::runtime_error naming the file when it cannot be read.
std::string ReadMessageFile(const fs::path& file) {
  // `error` keeps is_regular_file from throwing, so a folder and a missing file both end in the
  // same message.
  std::error_code error;
  std::ifstream in(file, std::ios::binary);
  if (!fs::is_regular_file(file, error) || !in) {
    throw std::runtime_error("the log message file '" + file.string() + "' cannot be read");
  }
  // in.bad() catches a read error part-way through the file; a file read to its end cleanly sets
  // only eof.
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::runtime_error("the log message file '" + file.string() + "' cannot be read");
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  return text;
}

// Strips only trailing newlines, carriage returns and spaces; leading text and tabs stay. For
// example, "done\r\n \n" becomes "done".
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  return text;
}

// lexically_normal keeps a trailing separator as an empty filename, so "wc/sub/" becomes "wc/sub"
// through parent_path. A path then compares equal whether or not the caller added a separator. A
// bare root such as "/" has no relative path and is left alone.
fs::path WithoutTrailingSeparator(const fs::path& path) {
  fs::path normal = path.lexically_normal();
  if (normal.has_relative_path() && !normal.has_filename()) normal = normal.parent_path();
  return normal;
}

// Only these two svn error codes lead to a login prompt; any other failure is not retried.
bool IsAuthorizationFailure(const std::string& error) {
  return error.find("E170001") != std::string::npos || error.find("E215004") != std::string::npos;
}

// A changed item that can be committed or reverted (not merely unversioned or ignored).
bool IsVersionedChange(const StatusEntry& entry) {
  // The listed item states do not count, but a property change or property conflict still does, so
  // a "normal" file with "modified" properties is offered.
  static const std::set<std::string> kUnchanged{"normal", "none", "ignored", "external",
                                                "unversioned"};
  return !kUnchanged.contains(entry.item) || entry.props == "modified" ||
         entry.props == "conflicted";
}

// Compares lexically, without touching the disk. "wc/a/b" is below "wc/a". "wc/a" itself (relative
// ".") and "wc/ab" (relative "../ab") are not.
bool IsBelow(const fs::path& item, const fs::path& folder) {
  const fs::path relative = item.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

class SvnPropertyStore : public PropertyStore {
 public:
  SvnPropertyStore(SvnClient& svn, fs::path item) : svn_(svn), item_(std::move(item)) {}

  // Runs svn proplist on the one item and collects each property's name attribute and element text
  // in document order. A failed run or unreadable XML throws.
  std::vector<std::pair<std::string, std::string>> List() override {
    const ProgramResult result =
        svn_.Svn({"proplist", "--verbose", "--xml", SvnPath(item_.string())});
    if (!result.Succeeded()) throw std::runtime_error(result.ErrorText("svn"));
    pugi::xml_document document;
    if (!document.load_buffer(result.out.data(), result.out.size())) {
      throw std::runtime_error("cannot read the output of 'svn proplist --xml'");
    }
    std::vector<std::pair<std::string, std::string>> properties;
    for (const pugi::xpath_node& node : document.select_nodes("/properties/target/property")) {
      properties.emplace_back(node.node().attribute("name").as_string(),
                              node.node().text().as_string());
    }
    return properties;
  }

  void Set(const std::string& name, const std::string& value) override {
    Check(svn_.Svn({"propset", name, value, SvnPath(item_.string())}));
  }

  void Remove(const std::string& name) override {
    Check(svn_.Svn({"propdel", name, SvnPath(item_.string())}));
  }

 private:
  static void Check(const ProgramResult& result) {
    if (!result.Succeeded()) throw std::runtime_error(result.ErrorText("svn"));
  }

  SvnClient& svn_;
  fs::path item_;
};

class SvnRepositoryLister : public RepositoryLister {
 public:
  explicit SvnRepositoryLister(SvnClient& svn) : svn_(svn) {}

  // Folders get a trailing "/" on their name. The details join the last commit's revision, author
  // and date, plus the size for files, e.g. "r12  <author>  <date>  345 bytes".
  std::vector<Item> List(const std::string& url) override {
    const ProgramResult result = svn_.Svn({"list", "--xml", SvnPath(url)});
    if (!result.Succeeded()) throw std::runtime_error(result.ErrorText("svn"));
    pugi::xml_document document;
    if (!document.load_buffer(result.out.data(), result.out.size())) {
      throw std::runtime_error("cannot read the output of 'svn list --xml'");
    }
    std::vector<Item> items;
    for (const pugi::xpath_node& node : document.select_nodes("/lists/list/entry")) {
      const pugi::xml_node entry = node.node();
      const bool folder = std::string(entry.attribute("kind").as_string()) == "dir";
      const pugi::xml_node commit = entry.child("commit");
      Item item;
      item.name = std::string(entry.child_value("name")) + (folder ? "/" : "");
      item.details = "r" + std::string(commit.attribute("revision").as_string()) + "  " +
                     commit.child_value("author") + "  " + commit.child_value("date");
      if (!folder) item.details += "  " + std::string(entry.child_value("size")) + " bytes";
      items.push_back(std::move(item));
    }
    return items;
  }

 private:
  SvnClient& svn_;
};

}  // namespace

// Each later mode adds one more condition. NoMergesLocalOnly never closes for operations that
// reach a repository: commit, update and checkout pass false here.
bool ClosesByItself(CloseOnEnd mode, const Outcome& outcome, bool localOperation) {
  switch (mode) {
    case CloseOnEnd::Never:
      return false;
    case CloseOnEnd::NoErrors:
      return !outcome.failed;
    case CloseOnEnd::NoConflicts:
      return !outcome.failed && !outcome.conflicts;
    case CloseOnEnd::NoMerges:
      return !outcome.failed && !outcome.conflicts && !outcome.merges;
    case CloseOnEnd::NoMergesLocalOnly:
      return localOperation && !outcome.failed && !outcome.conflicts && !outcome.merges;
  }
  // Reached only for a value outside the enum, which keeps the window open.
  return false;
}

int Commands::Run() {
  using Handler = int (Commands::*)();
  // Built once. The keys are the lower-case names ParseCommandLine produces, so "/command:Commit"
  // finds "commit".
  static const std::map<std::string, Handler> kCommands{
      {"commit", &Commands::Commit},
      {"add", &Commands::Add},
      {"revert", &Commands::Revert},
      {"update", &Commands::Update},
      {"cleanup", &Commands::Cleanup},
      {"remove", &Commands::Remove},
      {"rename", &Commands::Rename},
      {"repocreate", &Commands::CreateRepository},
      {"checkout", &Commands::Checkout},
      {"log", &Commands::ShowLog},
      {"repostatus", &Commands::CheckForModifications},
      {"repobrowser", &Commands::BrowseRepository},
      {"properties", &Commands::Properties},
      {"settings", &Commands::Settings},
      {"about", &Commands::About},
  };
  const auto found = kCommands.find(line_.command);
  // An unknown command throws before any warning is logged or svn runs.
  if (found == kCommands.end()) throw UsageError("unknown command '" + line_.command + "'");
  for (const std::string& ignored : line_.ignoredOptions) {
    log_.Write("warning", "option without meaning here, ignored: " + ignored);
  }
  // The handler's return value becomes the exit code.
  return (this->*found->second)();
}

// Throws instead of returning an empty list, so callers may take front() of the result.
const std::vector<fs::path>& Commands::Paths() const {
  if (line_.paths.empty()) {
    throw UsageError("/command:" + line_.command + " needs /path: with at least one path");
  }
  return line_.paths;
}

// Requires exactly one path, so "/path:a*b" is rejected for rename, checkout and repository
// creation.
const fs::path& Commands::OnePath() const {
  if (line_.paths.size() != 1) {
    throw UsageError("/command:" + line_.command + " needs /path: with exactly one path");
  }
  return line_.paths.front();
}

// The folder the dialogs show paths relative to: the first path if it is a folder, else its
// parent. A path that does not exist counts as a file, since is_directory then returns false.
fs::path Commands::Base() const {
  const fs::path first = WithoutTrailingSeparator(Paths().front());
  std::error_code error;
  return fs::is_directory(first, error) ? first : first.parent_path();
}

// Asks for credentials only when svn started, failed and reported one of the login errors. The
// credentials are stored in `svn_`, and the same arguments run once more; that second result is
// returned whatever it is. Cancelling the prompt returns the first failure.
ProgramResult Commands::SvnWithLogin(const std::vector<std::string>& arguments) {
  ProgramResult result = svn_.Svn(arguments);
  if (result.started && !result.Succeeded() && IsAuthorizationFailure(result.err)) {
    if (const auto credentials = ui_.AskCredentials(Trimmed(result.err))) {
      svn_.SetCredentials(*credentials);
      result = svn_.Svn(arguments);
    }
  }
  return result;
}

// Failure comes from the result alone, while conflicts and merges are read from svn's output.
// Error text is built only on failure. The dialog is told whether /closeonend lets it close by
// itself.
int Commands::Finish(const std::string& title, const ProgramResult& result, bool localOperation) {
  Outcome outcome;
  outcome.failed = !result.Succeeded();
  outcome.conflicts = ReportsConflicts(result.out);
  outcome.merges = ReportsMerges(result.out);
  const std::string error = outcome.failed ? result.ErrorText("svn") : std::string();
  ui_.ShowResult(title, Trimmed(result.out), Trimmed(error), outcome,
                 ClosesByItself(line_.closeOnEnd, outcome, localOperation));
  return outcome.failed ? kExitFailed : kExitOk;
}

int Commands::Fail(const std::string& title, const std::string& text) {
  ui_.ShowError(title, Trimmed(text));
  return kExitFailed;
}

int Commands::Commit() {
  const auto& paths = Paths();
  std::vector<StatusEntry> entries;
  try {
    // A status failure becomes an error dialog rather than an exception.
    entries = svn_.Status(paths, line_.nonRecursive);
  } catch (const std::runtime_error& e) {
    return Fail("Commit", e.what());
  }

  std::set<fs::path> named;
  // Normalised, so a folder named with a trailing separator still matches its status entry.
  for (const fs::path& path : paths) named.insert(WithoutTrailingSeparator(path));
  std::set<fs::path> unversioned;
  std::vector<Choice> choices;
  // Unversioned items are offered unticked unless named; versioned changes are offered ticked;
  // anything unchanged is left out.
  for (const StatusEntry& entry : entries) {
    if (entry.IsUnversioned()) {
      unversioned.insert(entry.path.lexically_normal());
      // Unversioned items are offered unticked, unless the command named them itself.
      choices.push_back({entry, named.contains(entry.path.lexically_normal())});
    } else if (IsVersionedChange(entry)) {
      choices.push_back({entry, true});
    }
  }
  // With nothing to offer, the result dialog still follows /closeonend, with false for
  // localOperation as for the commit itself.
  if (choices.empty()) {
    ui_.ShowResult("Commit", "There is nothing to commit.", "", Outcome{},
                   ClosesByItself(line_.closeOnEnd, Outcome{}, false));
    return kExitOk;
  }

  // /logmsgfile wins over /logmsg: the file's text replaces the preset. An unreadable file ends
  // the command before any dialog opens.
  std::string preset = line_.logMessage.value_or("");
  if (line_.logMessageFile) {
    try {
      preset = ReadMessageFile(*line_.logMessageFile);
    } catch (const std::runtime_error& e) {
      return Fail("Commit", e.what());
    }
  }
  // Cancelling returns success with only a log line; ticking nothing gives an informative result
  // instead.
  const auto request = ui_.AskCommit(choices, Base(), preset);
  if (!request) {
    log_.Write("result", "commit cancelled");
    return kExitOk;
  }
  if (request->paths.empty()) {
    ui_.ShowResult("Commit", "No item was chosen, so nothing was committed.", "", Outcome{},
                   ClosesByItself(line_.closeOnEnd, Outcome{}, false));
    return kExitOk;
  }

  std::vector<fs::path> toAdd;
  std::vector<fs::path> missing;
  std::set<fs::path> targets;  // sorted: folders come before their contents
  for (const fs::path& chosen : request->paths) {
    const fs::path item = chosen.lexically_normal();
    targets.insert(item);
    // Status entries are matched by normalised path. An item whose status is "missing" is
    // scheduled with svn delete before the commit.
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const StatusEntry& e) {
      return e.path.lexically_normal() == item;
    });
    if (unversioned.contains(item)) toAdd.push_back(item);
    if (entry != entries.end() && entry->item == "missing") missing.push_back(item);
    // A new item in a new folder needs the folder added and committed with it.
    for (fs::path folder = item.parent_path(); unversioned.contains(folder);
         folder = folder.parent_path()) {
      // For example, choosing new/sub/f.txt where new and new/sub are unversioned also commits new
      // and new/sub. The walk stops at the first parent that is versioned.
      targets.insert(folder);
    }
  }

  if (!toAdd.empty()) {
    // --parents also adds unversioned parents, and --depth empty keeps a chosen folder from
    // pulling in its unchosen contents. A failed add ends the command with that result, before
    // anything is committed.
    std::vector<std::string> add{"add", "--parents", "--depth", "empty"};
    Append(add, SvnPaths(toAdd));
    const ProgramResult added = svn_.Svn(add);
    if (!added.Succeeded()) return Finish("Commit", added, false);
  }
  // A failed delete of missing items likewise stops the command before the commit.
  if (!missing.empty()) {
    std::vector<std::string> remove{"delete"};
    Append(remove, SvnPaths(missing));
    const ProgramResult removed = svn_.Svn(remove);
    if (!removed.Succeeded()) return Finish("Commit", removed, false);
  }

  // Only the chosen items are committed, so the commit does not reach into folders; a deleted
  // folder with contents is the exception, as svn commits it only as a whole.
  const bool deletedFolder = std::any_of(targets.begin(), targets.end(), [&](const fs::path& t) {
    // A target counts as a deleted folder when its status is deleted or replaced and some status
    // entry lies below it.
    const auto entry = std::find_if(entries.begin(), entries.end(), [&](const StatusEntry& e) {
      return e.path.lexically_normal() == t;
    });
    return entry != entries.end() && (entry->item == "deleted" || entry->item == "replaced") &&
           std::any_of(entries.begin(), entries.end(),
                       [&](const StatusEntry& e) { return IsBelow(e.path, t); });
  });
  // --force-log makes svn take the message even when it looks like a file name. The message is
  // whatever the dialog returned, preset or edited.
  std::vector<std::string> commit{"commit", "--force-log", "-m", request->message};
  if (!deletedFolder) Append(commit, {"--depth", "empty"});
  // The targets go in sorted order, so a new folder is listed before the files inside it.
  Append(commit, SvnPaths({targets.begin(), targets.end()}));
  return Finish("Commit", SvnWithLogin(commit), false);
}

int Commands::Add() {
  std::vector<StatusEntry> entries;
  try {
    entries = svn_.Status(Paths(), line_.nonRecursive);
  } catch (const std::runtime_error& e) {
    return Fail("Add", e.what());
  }
  std::vector<Choice> choices;
  for (const StatusEntry& entry : entries) {
    // Only unversioned items are offered, all ticked.
    if (entry.IsUnversioned()) choices.push_back({entry, true});
  }
  if (choices.empty()) {
    ui_.ShowResult("Add", "There is nothing to add.", "", Outcome{},
                   ClosesByItself(line_.closeOnEnd, Outcome{}, true));
    return kExitOk;
  }
  const auto chosen = ui_.ChooseItems("Add", choices, Base());
  if (!chosen) {
    log_.Write("result", "add cancelled");
    return kExitOk;
  }
  // An empty selection returns success without running svn or showing a result.
  if (chosen->empty()) return kExitOk;
  std::vector<std::string> add{"add", "--parents", "--depth", "empty"};
  Append(add, SvnPaths(*chosen));
  // true marks add as a local operation for /closeonend:4.
  return Finish("Add", svn_.Svn(add), true);
}

int Commands::Revert() {
  std::vector<StatusEntry> entries;
  try {
    entries = svn_.Status(Paths(), line_.nonRecursive);
  } catch (const std::runtime_error& e) {
    return Fail("Revert", e.what());
  }
  std::vector<Choice> choices;
  for (const StatusEntry& entry : entries) {
    if (IsVersionedChange(entry)) choices.push_back({entry, true});
  }
  if (choices.empty()) {
    ui_.ShowResult("Revert", "There is nothing to revert.", "", Outcome{},
                   ClosesByItself(line_.closeOnEnd, Outcome{}, true));
    return kExitOk;
  }
  const auto chosen = ui_.ChooseItems("Revert", choices, Base());
  if (!chosen) {
    log_.Write("result", "revert cancelled");
    return kExitOk;
  }
  if (chosen->empty()) return kExitOk;
  // With /nonrecursive each chosen item is reverted alone; otherwise a chosen folder is reverted
  // with everything inside it.
  std::vector<std::string> revert{"revert", "--depth", line_.nonRecursive ? "empty" : "infinity"};
  Append(revert, SvnPaths(*chosen));
  return Finish("Revert", svn_.Svn(revert), true);
}

int Commands::Update() {
  const auto& paths = Paths();
  // /revision: is the checkout's option, so update rejects it rather than ignoring it.
  if (line_.revision) throw UsageError("/command:update takes its revision as /rev:N");
  std::optional<std::string> revision = line_.rev;
  if (!revision) {
    // A bare /rev asks for the revision, and cancelling ends with success; no /rev at all means
    // HEAD.
    revision = line_.askRevision ? ui_.AskRevision("Update to revision") : "HEAD";
    if (!revision) {
      log_.Write("result", "update cancelled");
      return kExitOk;
    }
  }
  // Needed for a revision typed into the dialog. A /rev value from the command line was already
  // normalised and passes unchanged.
  const auto normal = NormalRevision(*revision);
  if (!normal) return Fail("Update", "'" + *revision + "' is no revision (" + kRevisionForms + ")");
  // --accept postpone leaves conflicts in the working copy instead of prompting, and Finish then
  // finds them in the output.
  std::vector<std::string> update{"update", "--accept", "postpone", "-r", *normal};
  if (line_.nonRecursive) update.push_back("--non-recursive");
  Append(update, SvnPaths(paths));
  return Finish("Update", SvnWithLogin(update), false);
}

int Commands::Cleanup() {
  std::vector<std::string> cleanup{"cleanup"};
  Append(cleanup, SvnPaths(Paths()));
  return Finish("Cleanup", svn_.Svn(cleanup), true);
}

int Commands::Remove() {
  std::vector<std::string> remove{"delete"};
  Append(remove, SvnPaths(Paths()));
  ProgramResult result = svn_.Svn(remove);
  // Only this one error code leads to the question. Confirming retries once with --force inserted
  // right after "delete"; declining reports the first failure.
  if (result.started && !result.Succeeded() && result.err.find("E195006") != std::string::npos &&
      ui_.Confirm("The item has local modifications. Remove it anyway and lose them?", false)) {
    remove.insert(remove.begin() + 1, "--force");
    result = svn_.Svn(remove);
  }
  return Finish("Remove", result, true);
}

int Commands::Rename() {
  const fs::path item = WithoutTrailingSeparator(OnePath());
  const auto newName = ui_.AskNewName(item);
  if (!newName) {
    log_.Write("result", "rename cancelled");
    return kExitOk;
  }
  // Rejects an empty name, ".", ".." and any name with '/', so the item can only be renamed within
  // its own folder.
  if (newName->empty() || *newName == "." || *newName == ".." ||
      newName->find('/') != std::string::npos) {
    return Fail("Rename", "'" + *newName + "' is no valid new name (a name without a folder)");
  }
  // The same name ends with success without running svn.
  if (*newName == item.filename().string()) {
    log_.Write("result", "the name is unchanged; nothing to rename");
    return kExitOk;
  }
  const fs::path target = item.parent_path() / *newName;
  // /noquestion skips this confirmation.
  if (!line_.noQuestion &&
      !ui_.Confirm("Rename '" + item.filename().string() + "' to '" + *newName + "'?", true)) {
    log_.Write("result", "rename cancelled");
    return kExitOk;
  }
  // Only the source goes through SvnPath; the destination is passed as is, as in Checkout.
  return Finish("Rename", svn_.Svn({"move", SvnPath(item.string()), target.string()}), true);
}

int Commands::CreateRepository() {
  const fs::path folder = WithoutTrailingSeparator(OnePath());
  // Success is logged and shown in its own dialog rather than through Finish.
  const ProgramResult result = svn_.SvnAdmin({"create", folder.string()});
  if (!result.Succeeded()) return Fail("Create repository", result.ErrorText("svnadmin"));
  log_.Write("result", "repository created in " + folder.string());
  ui_.ShowRepositoryCreated(folder);
  return kExitOk;
}

int Commands::Checkout() {
  const fs::path target = WithoutTrailingSeparator(OnePath());
  // /rev: is the update's option, so checkout rejects it.
  if (line_.rev) throw UsageError("/command:checkout takes its revision as /revision:N");
  std::optional<std::string> url = line_.url;
  // An empty /url: counts as missing, and the URL is asked for. An empty answer fails, while a
  // cancel ends with success.
  if (!url || url->empty()) {
    url = ui_.AskUrl(target);
    if (!url) {
      log_.Write("result", "checkout cancelled");
      return kExitOk;
    }
    if (url->empty()) return Fail("Checkout", "no repository URL was given");
  }
  std::optional<std::string> revision = line_.revision;
  if (!revision) {
    revision = line_.askRevision ? ui_.AskRevision("Checkout") : "HEAD";
    if (!revision) {
      log_.Write("result", "checkout cancelled");
      return kExitOk;
    }
  }
  const auto normal = NormalRevision(*revision);
  if (!normal) {
    return Fail("Checkout", "'" + *revision + "' is no revision (" + kRevisionForms + ")");
  }
  // The destination is taken literally by svn: no peg "@" there.
  std::vector<std::string> checkout{"checkout", "-r", *normal};
  if (line_.nonRecursive) checkout.push_back("--non-recursive");
  Append(checkout, {SvnPath(*url), target.string()});
  return Finish("Checkout", SvnWithLogin(checkout), false);
}

int Commands::ShowLog() {
  // Only the first path is used; further paths are accepted but not shown.
  const fs::path item = Paths().front();
  const std::string target = SvnPath(item.string());
  ProgramResult result;
  if (line_.startRevision || line_.endRevision) {
    // From the newest revision asked for down to the oldest.
    const std::string range =
        line_.startRevision.value_or("HEAD") + ":" + line_.endRevision.value_or("0");
    // For example, /startrev:50 alone gives "50:0" and /endrev:10 alone gives "HEAD:10". At most
    // 100 revisions are shown, counted from the start of the range.
    result = SvnWithLogin({"log", "--verbose", "--limit", kLogLimit, "-r", range, target});
  } else {
    // Newest first up to the repository's newest change, also when the working copy is older;
    // an item that no longer exists there shows the history up to its own revision.
    result = SvnWithLogin({"log", "--verbose", "--limit", kLogLimit, "-r", "HEAD:0", target});
    // The retry drops -r, leaving svn's default range for the item.
    if (!result.Succeeded()) {
      result = SvnWithLogin({"log", "--verbose", "--limit", kLogLimit, target});
    }
  }
  if (!result.Succeeded()) return Fail("Log Messages", result.ErrorText("svn"));
  ui_.ShowText("Log Messages - " + item.string(), Trimmed(result.out));
  return kExitOk;
}

int Commands::CheckForModifications() {
  std::vector<std::string> status{"status"};
  Append(status, SvnPaths(Paths()));
  // Plain svn status, without SvnWithLogin; empty output shows a fixed sentence instead.
  const ProgramResult result = svn_.Svn(status);
  if (!result.Succeeded()) return Fail("Check for Modifications", result.ErrorText("svn"));
  const std::string changes = Trimmed(result.out);
  ui_.ShowText("Check for Modifications - " + Paths().front().string(),
               changes.empty() ? "No local modifications." : changes);
  return kExitOk;
}

int Commands::BrowseRepository() {
  // /url: wins. Otherwise svn info gives the URL of the first path.
  std::string url = line_.url.value_or("");
  if (url.empty()) {
    const fs::path item = Paths().front();
    const ProgramResult info = svn_.Svn({"info", "--show-item", "url", SvnPath(item.string())});
    if (!info.Succeeded()) return Fail("Repository Browser", info.ErrorText("svn"));
    url = Trimmed(info.out);
  }
  // Errors the lister throws while the dialog browses surface here as an error dialog.
  SvnRepositoryLister lister(svn_);
  try {
    ui_.BrowseRepository(url, lister);
  } catch (const std::runtime_error& e) {
    return Fail("Repository Browser", e.what());
  }
  return kExitOk;
}

int Commands::Properties() {
  const fs::path item = WithoutTrailingSeparator(Paths().front());
  // Each List, Set or Remove call on the store runs svn, and its runtime_errors surface here as an
  // error dialog.
  SvnPropertyStore store(svn_, item);
  try {
    ui_.EditProperties(item, store);
  } catch (const std::runtime_error& e) {
    return Fail("Properties", e.what());
  }
  return kExitOk;
}

int Commands::Settings() {
  const ProgramResult version = svn_.Svn({"--version", "--quiet"});
  // A failing svn --version still yields a report, with svn's error text in place of the version.
  std::string text = "Program: " + QCoreApplication::applicationFilePath().toStdString() + "\n";
  text += "Subversion: " +
          (version.Succeeded() ? Trimmed(version.out) : Trimmed(version.ErrorText("svn"))) + "\n";
  text += "Log file: " + log_.File().string() + "\n";
  // A folder that cannot be determined shows its error text rather than ending the command.
  try {
    text += "Window announcements: " + platform::WindowAnnouncementFolder().string() + "\n";
  } catch (const std::runtime_error& e) {
    text += std::string("Window announcements: ") + e.what() + "\n";
  }
  ui_.ShowText("Settings", Trimmed(text));
  return kExitOk;
}

int Commands::About() {
  const ProgramResult version = svn_.Svn({"--version", "--quiet"});
  // TAVRO_VERSION must expand to a string literal, as it is joined with the adjacent literals at
  // compile time.
  std::string text = "TortoiseProc " TAVRO_VERSION
                     "\nA stand-in for TortoiseSVN that works with Subversion's command-line "
                     "programs.\n";
  text += "Subversion " +
          (version.Succeeded() ? Trimmed(version.out) : Trimmed(version.ErrorText("svn")));
  ui_.ShowText("About TortoiseProc", text);
  return kExitOk;
}

}  // namespace tortoiseproc
