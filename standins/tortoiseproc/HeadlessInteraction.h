#pragma once
// Interaction without windows: answers come from Answers, and what a window would show is
// written to the run log.
#include "standins/tortoiseproc/Answers.h"
#include "standins/tortoiseproc/Interaction.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace tortoiseproc {

class RunLog;

// A dialog was to be answered, but no answer was prepared for it. Without windows nobody can
// answer, so the run fails rather than passing it off as a cancel or a guess.
class MissingAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Dialogs that have no preset the user could accept as it stands (the new name of a rename,
// the URL of a checkout, the revision to go to, a commit message that the command line did
// not preset) throw MissingAnswer when their answer is missing. The choice of items takes the
// dialog's preset ticks when "files" is not answered, and a question takes its unattended
// answer when "confirm" is not. "cancel=yes" cancels every dialog.
class HeadlessInteraction : public Interaction {
 public:
  HeadlessInteraction(Answers answers, RunLog& log) : answers_(std::move(answers)), log_(log) {}

  std::optional<CommitRequest> AskCommit(const std::vector<Choice>& choices,
                                         const std::filesystem::path& base,
                                         const std::string& message) override;
  std::optional<std::vector<std::filesystem::path>> ChooseItems(
      const std::string& title, const std::vector<Choice>& choices,
      const std::filesystem::path& base) override;
  std::optional<std::string> AskRevision(const std::string& title) override;
  std::optional<std::string> AskNewName(const std::filesystem::path& item) override;
  std::optional<std::string> AskUrl(const std::filesystem::path& target) override;
  std::optional<Credentials> AskCredentials(const std::string& reason) override;
  bool Confirm(const std::string& question, bool unattendedAnswer) override;

  void ShowText(const std::string& title, const std::string& text) override;
  void ShowResult(const std::string& title, const std::string& output, const std::string& error,
                  const Outcome& outcome, bool closesByItself) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void EditProperties(const std::filesystem::path& item, PropertyStore& store) override;
  void BrowseRepository(const std::string& url, RepositoryLister& lister) override;
  void ShowRepositoryCreated(const std::filesystem::path& repository) override;

 private:
  bool Cancelled(const std::string& dialog);
  // The answer for `key`; throws MissingAnswer naming the dialog and the ways to answer it.
  std::string Required(std::string_view key, const std::string& dialog) const;
  std::vector<std::filesystem::path> Select(const std::vector<Choice>& choices,
                                            const std::filesystem::path& base);

  Answers answers_;
  RunLog& log_;
};

}  // namespace tortoiseproc
