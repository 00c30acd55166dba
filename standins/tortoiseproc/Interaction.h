#pragma once
// Everything TortoiseProc asks the user or shows to the user. One implementation shows Qt
// windows; the other answers from prepared answers and writes what it would show to the log.
#include "standins/tortoiseproc/SvnClient.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tortoiseproc {

// An item offered with a check box (commit, add, revert).
struct Choice {
  StatusEntry entry;
  bool checked = false;
};

struct CommitRequest {
  std::string message;
  std::vector<std::filesystem::path> paths;  // the ticked items
};

// How an operation went, for the progress window and its closing rule.
struct Outcome {
  bool failed = false;
  bool conflicts = false;
  bool merges = false;
};

// Reads and changes the versioned properties of one item (backed by svn).
class PropertyStore {
 public:
  virtual ~PropertyStore() = default;
  // name and value pairs; throws std::runtime_error with svn's error text.
  virtual std::vector<std::pair<std::string, std::string>> List() = 0;
  virtual void Set(const std::string& name, const std::string& value) = 0;
  virtual void Remove(const std::string& name) = 0;
};

// Lists a folder of a repository (backed by "svn list").
class RepositoryLister {
 public:
  virtual ~RepositoryLister() = default;
  struct Item {
    std::string name;  // folders end with '/'
    std::string details;
  };
  // Throws std::runtime_error with svn's error text.
  virtual std::vector<Item> List(const std::string& url) = 0;
};

class Interaction {
 public:
  virtual ~Interaction() = default;

  // The commit dialog: the message (preset with `message`) and the ticked items. Nothing
  // when the user cancels.
  virtual std::optional<CommitRequest> AskCommit(const std::vector<Choice>& choices,
                                                 const std::filesystem::path& base,
                                                 const std::string& message) = 0;
  // A list of items with check boxes (add, revert); the ticked ones, or nothing on cancel.
  virtual std::optional<std::vector<std::filesystem::path>> ChooseItems(
      const std::string& title, const std::vector<Choice>& choices,
      const std::filesystem::path& base) = 0;
  // A revision number or "HEAD"; nothing on cancel.
  virtual std::optional<std::string> AskRevision(const std::string& title) = 0;
  // The new name of `item` (a name, not a path); nothing on cancel.
  virtual std::optional<std::string> AskNewName(const std::filesystem::path& item) = 0;
  // The repository URL to check out into `target`; nothing on cancel.
  virtual std::optional<std::string> AskUrl(const std::filesystem::path& target) = 0;
  // User name and password for a repository that refused access; nothing on cancel.
  virtual std::optional<Credentials> AskCredentials(const std::string& reason) = 0;
  // A yes/no question; `unattendedAnswer` is the answer when nobody is asked.
  virtual bool Confirm(const std::string& question, bool unattendedAnswer) = 0;

  // A window with text (log, local changes, settings, about).
  virtual void ShowText(const std::string& title, const std::string& text) = 0;
  // The progress window after an operation; it stays open unless `closesByItself`.
  // `output` is what svn reported, `error` its error text (empty when none).
  virtual void ShowResult(const std::string& title, const std::string& output,
                          const std::string& error, const Outcome& outcome,
                          bool closesByItself) = 0;
  // An error message.
  virtual void ShowError(const std::string& title, const std::string& text) = 0;
  // The properties window of one item.
  virtual void EditProperties(const std::filesystem::path& item, PropertyStore& store) = 0;
  // The repository browser, starting at `url`.
  virtual void BrowseRepository(const std::string& url, RepositoryLister& lister) = 0;
  // The confirmation titled "TortoiseSVN" after a repository was created; returns when it
  // has been closed (by the user or by a close request through its title).
  virtual void ShowRepositoryCreated(const std::filesystem::path& repository) = 0;
};

// The title of the confirmation window after creating a repository.
inline constexpr const char* kConfirmationTitle = "TortoiseSVN";

}  // namespace tortoiseproc
