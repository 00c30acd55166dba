#pragma once
// Putting a database under version control: the four-step repository wizard (database, project
// folder, repository, finish) and the one-click set-up of the open database (a new local
// repository below the configuration folder and a checkout of it into the project folder), both
// made through TortoiseSVN, with the project folder recorded in the database's settings file.
#include <QDialog>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Ui {
class TDlgWizard;
}

namespace tavro {

// The "file://" URL of a repository folder, every character outside the unreserved set and "/"
// percent-encoded (blanks, letters beyond ASCII, "@", "#", "%"). Subversion decodes "%40" back to
// "@": whoever hands the URL to svn closes it with "@" (as TortoiseProc does).
std::string RepositoryUrl(const std::filesystem::path& repositoryFolder);

// Asks whether to go on when the source or repository folder already exists (texts 682-685);
// true without asking when neither does.
bool ConfirmExistingFolders(const std::string& sourceFolder, const std::string& repositoryFolder);

// The folders AddDatabase uses for the open database.
struct TAddDatabaseFolders {
  std::filesystem::path Source;
  std::filesystem::path Repository;
};
TAddDatabaseFolders AddDatabaseFolders();

// Creates the repository and checks it out into the project folder, asking only about folders
// that exist already. True when the project folder is a working copy of the new repository
// afterwards; the outcome is shown and logged (texts 681, 686) unless `quiet`.
bool AddDatabase(bool quiet = false);

// The repository wizard. The caller pauses the command handlers while it is open. Finishing
// closes it with Accepted whatever the outcome (shown and logged); a project folder that is
// already a working copy of another repository is refused before anything changes, and the
// wizard stays open.
class TDlgWizard : public QDialog {
  Q_OBJECT

 public:
  explicit TDlgWizard(QWidget* parent = nullptr);
  ~TDlgWizard() override;

  int Step() const { return step_; }
  // Folders made while browsing, removed again (when still empty) unless the wizard finishes.
  const std::vector<std::filesystem::path>& CreatedFolders() const { return createdFolders_; }

  // Published handlers.
  void FormHelp();
  void OnNextStep();
  void OnPreviousStep();
  void OnSetCurrentDb();
  void OnGetDatabaseName();
  void OnChangeDatabaseName();
  void OnGetSourceDir();
  void OnGetRepository();
  void OnSetRepository();
  static std::string ForceTrailingBackslash(std::string folder);
  static std::string DeleteTrailingBackslash(std::string folder);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void ApplyTexts();
  void ShowStep();
  bool LeavePage(int page);
  void TakeFoldersFrom(const std::string& databaseName);
  std::string BrowseFolder(const std::string& current, int title, int caption);
  void Finish();
  void ForgetCreated(const std::filesystem::path& folder);
  void RemoveCreatedFolders();

  std::unique_ptr<Ui::TDlgWizard> ui_;
  int step_ = 1;
  bool lastPage_ = false;
  std::vector<std::filesystem::path> createdFolders_;
};

}  // namespace tavro
