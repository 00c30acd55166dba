#pragma once
// Putting the open database under version control in one pass: a new local repository below
// the configuration folder and a checkout of it into the project folder, made through
// TortoiseSVN, with the project folder recorded in the database's settings file.
#include <filesystem>
#include <string>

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

}  // namespace tavro
