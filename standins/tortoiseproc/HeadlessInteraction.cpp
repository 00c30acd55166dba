/*
 * Answers TortoiseProc's dialogs from prepared Answers and writes to the run log what each window
 * would show. Each Ask method first checks the "cancel" flag through Cancelled, then takes its
 * answer either with a fallback (the preset message, the preset ticks, the unattended answer) or
 * through Required, which throws MissingAnswer. Item choices go through Select, which matches the
 * "files" answer against the offered items by normalized path. ShowRepositoryCreated blocks in a
 * Qt event loop until a close request arrives through the window's title or a timeout ends.
 */
#include "standins/tortoiseproc/HeadlessInteraction.h"

#include "platform/window/WindowTitles.h"
#include "standins/tortoiseproc/RunLog.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <utility>

namespace fs = std::filesystem;

namespace tortoiseproc {
namespace {

// Thirty seconds; ShowRepositoryCreated uses it unless "confirmtimeout" holds a valid count.
constexpr int kDefaultConfirmationTimeoutMs = 30000;

// Lexical only, never touching the disk: with base "/wc", "src/../a.txt" becomes "/wc/a.txt", so
// it matches an offered "/wc/a.txt".
fs::path Normalized(const fs::path& path, const fs::path& base) {
  const fs::path full = path.is_absolute() ? path : base / path;
  return full.lexically_normal();
}

// Empty pieces are dropped, so "a.txt**b/c.txt*" gives {"a.txt", "b/c.txt"}, and "" or "*" gives
// nothing.
std::vector<std::string> SplitAtStar(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (;;) {
    const auto star = text.find('*', start);
    // When no star is left, the length npos takes the rest of the text.
    std::string part = text.substr(start, star == std::string::npos ? star : star - start);
    if (!part.empty()) parts.push_back(std::move(part));
    if (star == std::string::npos) return parts;
    start = star + 1;
  }
}

// "(none)" keeps the log entry from ending blank when nothing was chosen.
std::string Outline(const std::vector<fs::path>& paths) {
  std::string text;
  for (const fs::path& path : paths) text += path.string() + "\n";
  return text.empty() ? "(none)" : text;
}

}  // namespace

bool HeadlessInteraction::Cancelled(const std::string& dialog) {
  if (!answers_.Flag("cancel", false)) return false;
  log_.Write("answer", dialog + ": cancelled");
  return true;
}

// The variable name upper-cases the key, so "newname" is named as TORTOISEPROC_NEWNAME.
std::string HeadlessInteraction::Required(std::string_view key, const std::string& dialog) const {
  if (auto answer = answers_.Get(key)) return std::move(*answer);
  std::string upper(key);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  throw MissingAnswer("no answer for the dialog '" + dialog + "' in a run without windows: set " +
                      "TORTOISEPROC_" + upper + ", or " + std::string(key) +
                      "= in the file named by TORTOISEPROC_ANSWERS (cancel=yes cancels it)");
}

// Without "files", the dialog's preset ticks stand; "all" takes every offered item; otherwise the
// result follows the order of the star-separated answer. A name listed twice is chosen twice, and
// a name not offered is only warned about.
std::vector<fs::path> HeadlessInteraction::Select(const std::vector<Choice>& choices,
                                                  const fs::path& base) {
  std::vector<fs::path> chosen;
  const auto files = answers_.Get("files");
  if (!files) {
    for (const Choice& choice : choices) {
      if (choice.checked) chosen.push_back(choice.entry.path);
    }
    return chosen;
  }
  if (*files == "all") {
    for (const Choice& choice : choices) chosen.push_back(choice.entry.path);
    return chosen;
  }
  for (const std::string& wanted : SplitAtStar(*files)) {
    const fs::path target = Normalized(wanted, base);
    // Both sides are normalized, because offered entries may be relative or hold "." and "..". The
    // offered entry's own path is returned, not the answer's spelling.
    const auto found = std::find_if(choices.begin(), choices.end(), [&](const Choice& choice) {
      return Normalized(choice.entry.path, base) == target;
    });
    if (found == choices.end()) {
      log_.Write("warning", "not among the offered items, so not chosen: " + wanted);
    } else {
      chosen.push_back(found->entry.path);
    }
  }
  return chosen;
}

std::optional<CommitRequest> HeadlessInteraction::AskCommit(const std::vector<Choice>& choices,
                                                            const fs::path& base,
                                                            const std::string& message) {
  // An answered "message" wins even over a command-line preset, and an answered empty message is
  // taken as it is. Required runs only when neither exists.
  if (Cancelled("commit")) return std::nullopt;
  CommitRequest request;
  if (const auto answer = answers_.Get("message")) {
    request.message = *answer;
  } else if (!message.empty()) {
    request.message = message;  // preset by the command line
  } else {
    request.message = Required("message", "Commit");
  }
  // Items are chosen after the message, so a missing message throws before any matching warnings
  // are logged.
  request.paths = Select(choices, base);
  log_.Write("answer", "commit message: " + request.message);
  log_.Write("answer", "commit items:\n" + Outline(request.paths));
  return request;
}

std::optional<std::vector<fs::path>> HeadlessInteraction::ChooseItems(
    const std::string& title, const std::vector<Choice>& choices, const fs::path& base) {
  if (Cancelled(title)) return std::nullopt;
  std::vector<fs::path> chosen = Select(choices, base);
  log_.Write("answer", title + " items:\n" + Outline(chosen));
  return chosen;
}

// The answer is passed on unchecked, whether or not it is a number or "HEAD".
std::optional<std::string> HeadlessInteraction::AskRevision(const std::string& title) {
  if (Cancelled(title)) return std::nullopt;
  const std::string revision = Required("revision", title);
  log_.Write("answer", title + ": revision " + revision);
  return revision;
}

std::optional<std::string> HeadlessInteraction::AskNewName(const fs::path& item) {
  if (Cancelled("rename")) return std::nullopt;
  std::string name = Required("newname", "Rename");
  log_.Write("answer", "new name of " + item.string() + ": " + name);
  return name;
}

std::optional<std::string> HeadlessInteraction::AskUrl(const fs::path& target) {
  if (Cancelled("checkout")) return std::nullopt;
  std::string url = Required("url", "Checkout");
  log_.Write("answer", "URL to check out into " + target.string() + ": " + url);
  return url;
}

// Always nothing, which the interface treats as a cancel. "cancel" is not consulted here.
std::optional<Credentials> HeadlessInteraction::AskCredentials(const std::string& reason) {
  log_.Write("answer", "credentials asked for (" + reason + "): none but those given up front");
  return std::nullopt;
}

// Not affected by "cancel"; "confirm" overrides the caller's unattended answer.
bool HeadlessInteraction::Confirm(const std::string& question, bool unattendedAnswer) {
  const bool answer = answers_.Flag("confirm", unattendedAnswer);
  log_.Write("answer", question + " -> " + (answer ? "yes" : "no"));
  return answer;
}

void HeadlessInteraction::ShowText(const std::string& title, const std::string& text) {
  log_.Write("window", title);
  log_.Write("show", text);
}

void HeadlessInteraction::ShowResult(const std::string& title, const std::string& output,
                                     const std::string& /*error: logged where it arose*/,
                                     const Outcome& outcome, bool closesByItself) {
  // For example, a failed update with conflicts that closes by itself logs "Update (failed)
  // (conflicts), closes by itself".
  log_.Write("window", title + (outcome.failed ? " (failed)" : "") +
                           (outcome.conflicts ? " (conflicts)" : "") +
                           (outcome.merges ? " (merged)" : "") +
                           (closesByItself ? ", closes by itself" : ", stays open"));
  if (!output.empty()) log_.Write("show", output);
}

void HeadlessInteraction::ShowError(const std::string& title, const std::string& text) {
  log_.Write("error", title + ": " + text);
}

// At most one change is made before listing. With "propname" set, "propdelete=yes" removes that
// property; otherwise it is set to "propvalue", or to an empty string when that is missing. Errors
// from the store propagate to the caller.
void HeadlessInteraction::EditProperties(const fs::path& item, PropertyStore& store) {
  if (const auto name = answers_.Get("propname")) {
    if (answers_.Flag("propdelete", false)) {
      store.Remove(*name);
    } else {
      store.Set(*name, answers_.Get("propvalue").value_or(""));
    }
  }
  std::string text;
  for (const auto& [name, value] : store.List()) text += name + " = " + value + "\n";
  ShowText("Properties of " + item.string(), text.empty() ? "(no properties)" : text);
}

void HeadlessInteraction::BrowseRepository(const std::string& url, RepositoryLister& lister) {
  std::string text;
  // Errors from the lister propagate. Each item becomes one tab-separated line.
  for (const RepositoryLister::Item& item : lister.List(url)) {
    text += item.name + "\t" + item.details + "\n";
  }
  ShowText("Repository Browser - " + url, text.empty() ? "(empty)" : text);
}

void HeadlessInteraction::ShowRepositoryCreated(const fs::path& repository) {
  int timeoutMs = kDefaultConfirmationTimeoutMs;
  if (const auto answer = answers_.Get("confirmtimeout")) {
    int value = 0;
    const auto [end, error] =
        std::from_chars(answer->data(), answer->data() + answer->size(), value);
    // The whole answer must be digits, and the value must not be negative. "1500ms", "-5", "+5" or
    // an overflowing number keep 30000 and log a warning. A value of 0 ends the wait as soon as
    // the loop runs.
    if (error == std::errc() && end == answer->data() + answer->size() && value >= 0) {
      timeoutMs = value;
    } else {
      log_.Write("warning", "confirmtimeout is no number of milliseconds: " + *answer);
    }
  }
  // No window, but announced under the window's title like one, so that whoever waits for
  // the confirmation can close it by its title.
  QEventLoop loop;
  // Records which way the loop ended, for the closing log line.
  bool closedByRequest = false;
  // Announced before the loop starts, so a close request that comes during the wait quits it.
  platform::WindowAnnouncement announcement(kConfirmationTitle, [&] {
    closedByRequest = true;
    loop.quit();
  });
  log_.Write("window", std::string(kConfirmationTitle) + ": The repository was created in " +
                           repository.string());
  // The loop is the timer's context object, so a pending timeout is dropped when the loop is
  // destroyed after a close request.
  QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
  loop.exec();
  log_.Write("window",
             std::string(kConfirmationTitle) +
                 (closedByRequest ? ": closed by request"
                                  : ": closed after waiting " + std::to_string(timeoutMs) + " ms"));
}

}  // namespace tortoiseproc
