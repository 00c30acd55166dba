/*
 * Declares the Qt-window form of Interaction: questions are asked in modal dialogs that give
 * std::nullopt when cancelled, and texts, results, errors, property editing and repository
 * browsing appear in windows that stay until closed.
 */
#pragma once
// Interaction through small Qt windows, in the manner of TortoiseSVN's dialogs. Every window
// is announced by its title, so that other processes can find and close it.
#include "standins/tortoiseproc/Interaction.h"

namespace tortoiseproc {

class WidgetInteraction : public Interaction {
 public:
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
  // unattendedAnswer is ignored; the user's Yes or No decides.
  bool Confirm(const std::string& question, bool unattendedAnswer) override;

  void ShowText(const std::string& title, const std::string& text) override;
  // Shows nothing when closesByItself is true; otherwise the output, any error text and a conflict
  // note appear in one window.
  void ShowResult(const std::string& title, const std::string& output, const std::string& error,
                  const Outcome& outcome, bool closesByItself) override;
  void ShowError(const std::string& title, const std::string& text) override;
  void EditProperties(const std::filesystem::path& item, PropertyStore& store) override;
  void BrowseRepository(const std::string& url, RepositoryLister& lister) override;
  void ShowRepositoryCreated(const std::filesystem::path& repository) override;
};

}  // namespace tortoiseproc
