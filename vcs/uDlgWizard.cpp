/*
 * Sets a database up under Subversion in two ways: AddDatabase does it in one call for the open
 * database, and TDlgWizard walks the user through four pages and does it in Finish. Both write the
 * project folder into the per-database settings file, hand the work to the runner's
 * CreateRepositoryQuiet and Checkout, and then judge success by what exists on disk afterwards.
 * While browsing, the wizard records each folder it creates in createdFolders_, so that done can
 * remove them again when the dialog is cancelled. Finish takes over the folders it creates itself.
 * When its set-up fails, it undoes its own changes: the settings file, the project folder setting,
 * the repository contents, the new folders and the open database. Most handlers run inside
 * Guarded, so an exception shows an error box and does not end the wizard.
 */
#include "vcs/uDlgWizard.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "addin/host/Access.h"
#include "dialogs/uFolderDialog.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uServices.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/process/Shell.h"
#include "platform/ui/Ui.h"
#include "platform/util/Util.h"
#include "ui_dlgWizard.h"
#include "vcs/uRepositoryInfo.h"
#include "vcs/uSvnCommand.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Caption of every message box shown from this file.
constexpr const char* kCaption = "TAVRO";

// The folder of the configuration file (normally "<application data>/TAVRO/").
fs::path ConfigRoot() {
  // The default Source and Repositories folders of AddDatabaseFolders and the wizard are built
  // below this folder.
  return Settings().ConfigFile.parent_path();
}

// The current project name without its extension, e.g. "Orders.accdb" gives "Orders". AddDatabase
// and the constructor call it only after IsDatabaseOpen has been checked.
std::string DatabaseBaseName() {
  const auto project = Globals().Application->CurrentProject();
  return fs::path(project->Name()).stem().string();
}

// Strips every trailing '/' but keeps a lone "/", e.g. "a//" gives "a". A backslash is left alone.
std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

constexpr int kWizardHelpContext = 2000;
// OnNextStep marks the page as the last one when step_ reaches this count.
constexpr int kPageCount = 4;
// Length of each PauseForHost wait between closing, opening or creating databases in Finish.
constexpr std::chrono::milliseconds kHostPause{200};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Leading and trailing blanks are trimmed, so an edit holding only blanks reads as empty.
std::string Text(const QLineEdit* edit) {
  return edit->text().trimmed().toStdString();
}

void PauseForHost() {
  std::this_thread::sleep_for(kHostPause);
}

// A path that is missing or is no folder gives false; the error_code overloads keep this from
// throwing.
bool FolderHasEntries(const fs::path& folder) {
  std::error_code error;
  return fs::is_directory(folder, error) && !fs::is_empty(folder, error);
}

// Creates `folder` with its missing parents; the folders it made, outermost first.
std::vector<fs::path> CreateFolders(const fs::path& folder) {
  std::vector<fs::path> missing;
  // Walks up from `folder` while the path is missing, inserting each at the front. For "/a/b/c"
  // where only "/a" exists, the result is ["/a/b", "/a/b/c"]. The break ends the walk at a root,
  // whose parent is itself.
  for (fs::path at = folder; !at.empty() && !platform::PathExists(at); at = at.parent_path()) {
    missing.insert(missing.begin(), at);
    if (at == at.parent_path()) break;
  }
  // Throwing overload: a folder that cannot be made raises filesystem_error after `missing` was
  // computed.
  fs::create_directories(folder);
  return missing;
}

// Removes the folders of `folders` that still exist and hold nothing, innermost first; a folder
// that cannot be removed stays.
void RemoveEmptyFolders(const std::vector<fs::path>& folders) {
  // Reverse order, so a child is removed before its parent and the parent can then count as empty.
  // Errors are swallowed.
  for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
    std::error_code error;
    if (fs::is_directory(*it, error) && fs::is_empty(*it, error)) fs::remove(*it, error);
  }
}

// Removes every entry of `folder` (sub-folders as whole trees; a link is removed, not followed).
void DeleteFolderContents(const fs::path& folder) {
  // Uses the throwing overloads: an unreadable folder or an entry that cannot be removed raises
  // filesystem_error, which LeavePage catches and shows.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    if (entry.is_directory() && !entry.is_symlink()) {
      fs::remove_all(entry.path());
    } else {
      fs::remove(entry.path());
    }
  }
}

// A folder that already holds a Subversion repository (made by svnadmin).
bool IsRepository(const fs::path& folder) {
  // Both entries must exist. A folder with only one of them is no repository here, so LeavePage
  // offers to delete its contents.
  return platform::PathExists(folder / "db") && platform::PathExists(folder / "format");
}

// A URL with its %XX escapes decoded, for comparing URLs that svn and we escaped differently.
std::string DecodedUrl(const std::string& url) {
  std::string out;
  for (std::size_t i = 0; i < url.size(); ++i) {
    // A '%' that is not followed by two hex digits is copied as it is.
    if (url[i] == '%' && i + 2 < url.size() &&
        std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
      out += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += url[i];
    }
  }
  return WithoutTrailingSeparator(out);
}

// The repository URL of the working copy whose top folder is `folder`; nothing when the folder
// is no working copy top.
std::optional<std::string> WorkingCopyUrl(const fs::path& folder) {
  // Only a ".svn" directly inside `folder` counts, so a subfolder of a working copy gives nothing.
  // The final "@" makes svn read an "@" in the path literally.
  if (!platform::PathExists(folder / ".svn")) return std::nullopt;
  return UrlFromSvnInfo(RunSvnChecked({"info", "--xml", folder.string() + "@"},
                                      "svn info of '" + folder.string() + "'"));
}

// The per-database settings file as it was, to be put back when the set-up fails.
class TSettingsFileBackup {
 public:
  // Reads the whole file in binary. A file that cannot be opened, such as a missing one, leaves
  // content_ empty.
  explicit TSettingsFileBackup(fs::path file) : file_(std::move(file)) {
    std::ifstream in(file_, std::ios::binary);
    if (in) content_.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void Restore() const {
    std::error_code error;
    // No saved content means the file did not exist before, so the file the set-up wrote is
    // deleted.
    if (!content_) {
      fs::remove(file_, error);
      return;
    }
    std::ofstream out(file_, std::ios::binary | std::ios::trunc);
    out << *content_;
    // A failed write is only logged; Restore never throws for it.
    if (!out) Log("[ERR] The settings file '" + file_.string() + "' could not be restored");
  }

 private:
  fs::path file_;
  // Holds nothing when the file could not be read at backup time.
  std::optional<std::string> content_;
};

}  // namespace

std::string RepositoryUrl(const fs::path& repositoryFolder) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  // The absolute, normalized path with '/' separators, so "a/../b" and "b" give one URL.
  const std::string path = fs::absolute(repositoryFolder).lexically_normal().generic_string();
  for (const unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // High nibble then low, in upper case: '@' (0x40) becomes "%40" and a blank becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 0x0F];
    }
  }
  return WithoutTrailingSeparator(url);
}

bool ConfirmExistingFolders(const std::string& sourceFolder, const std::string& repositoryFolder) {
  const bool source = platform::PathExists(sourceFolder);
  const bool repository = platform::PathExists(repositoryFolder);
  if (!source && !repository) return true;
  std::string text;
  if (source && repository) {
    // Text 682 names both folders, 683 only the source and 684 only the repository. Text 685 is
    // appended to each.
    text = GetTextFmt(682, sourceFolder, repositoryFolder, GetText(685));
  } else if (source) {
    text = GetTextFmt(683, sourceFolder, GetText(685));
  } else {
    text = GetTextFmt(684, repositoryFolder, GetText(685));
  }
  // Only Yes continues; No or closing the box gives false.
  return UserInterface().ShowMessage(platform::MessageType::Warning,
                                     platform::MessageButtons::YesNo, kCaption,
                                     text) == platform::DialogResult::Yes;
}

TAddDatabaseFolders AddDatabaseFolders() {
  const std::string base = DatabaseBaseName();
  TAddDatabaseFolders folders;
  // The repository always lies below the configuration folder, named after the database.
  folders.Repository = ConfigRoot() / "Repositories" / base;
  // The project folder in force (also one relative to the database), else the default.
  const std::string projectFolder = Settings().GetProjectFolder();
  folders.Source = projectFolder.empty() ? ConfigRoot() / "Source" / base
                                         : fs::path(WithoutTrailingSeparator(projectFolder));
  return folders;
}

// The order matters: confirm, clear the old working copy, make the folders, write the settings,
// then create the repository and check it out. On failure nothing made so far is removed: the
// folders and the written settings stay.
bool AddDatabase(bool quiet) {
  if (!IsDatabaseOpen()) throw std::runtime_error("No database is open");
  const TAddDatabaseFolders folders = AddDatabaseFolders();
  const std::string source = folders.Source.string();
  const std::string repository = folders.Repository.string();
  if (!ConfirmExistingFolders(source, repository)) return false;

  const fs::path oldWorkingCopy = folders.Source / ".svn";
  // An existing ".svn" is moved to the trash so that the folder is no working copy when the
  // checkout runs. This throws when the move fails.
  if (platform::PathExists(oldWorkingCopy) && !platform::MoveToTrash(oldWorkingCopy)) {
    throw std::runtime_error("The folder '" + source +
                             "' is a working copy whose administrative folder cannot be moved "
                             "to the trash");
  }
  fs::create_directories(folders.Repository);
  fs::create_directories(folders.Source);
  TSettingsManager& settings = Settings();
  // The source folder is stored with a trailing '/', together with the additional folders already
  // in force.
  if (!settings.WriteDatabaseSettings(source + "/", settings.GetAdditionalFolders())) {
    throw std::runtime_error("Cannot write the settings file of '" + CurrentDatabaseName() + "'");
  }
  settings.ProjectFolder = source + "/";
  TTortoiseSVN& runner = Runner();
  runner.Path = source;
  // Without its repository there is nothing to check out: the set-up ends there.
  const bool created = runner.CreateRepositoryQuiet(repository);
  if (created) runner.Checkout(source, RepositoryUrl(folders.Repository), true);

  // Both steps must hold: the repository was created and the source folder now has a ".svn".
  const bool done = created && platform::PathExists(folders.Source / ".svn");
  if (done) {
    // Text 681 gets the quoted database name for the log and an empty name for the box.
    Log(GetTextFmt(681, "'" + CurrentDatabaseName() + "' "));
    if (!quiet) UserInterface().ShowInformation(kCaption, GetTextFmt(681, ""));
  } else {
    Log("[ERR] " + GetText(686));
    if (!quiet) UserInterface().ShowError(kCaption, GetText(686));
  }
  return done;
}

// --- the repository wizard ---

namespace {

// Runs a handler of the wizard: an error reaches the user as an error box, the wizard stays.
template <typename F>
void Guarded(F&& handler) {
  // Only std::exception is caught; any other exception still leaves the handler.
  try {
    handler();
  } catch (const std::exception& e) {
    UserInterface().ShowError(kCaption, e.what());
  }
}

}  // namespace

TDlgWizard::TDlgWizard(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::TDlgWizard>()) {
  ui_->setupUi(this);
  ApplyTexts();
  ui_->btnDummyNext->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  ui_->btnDummyReady->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
  ui_->btnPrevious->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));

  // With a database open, its name and the default Source and Repositories folders below the
  // configuration folder are prefilled.
  const bool open = IsDatabaseOpen();
  if (open) {
    const std::string base = DatabaseBaseName();
    ui_->edtDatabaseName->setText(Q(CurrentDatabaseName()));
    ui_->edtProjectDir->setText(Q((ConfigRoot() / "Source" / base).string()));
    ui_->edtRepository->setText(Q((ConfigRoot() / "Repositories" / base).string()));
  }
  // The checkbox can be ticked only when a database is open, and then the name cannot be edited.
  ui_->chkUseCurrentDb->setChecked(open);
  ui_->chkUseCurrentDb->setEnabled(open);
  ui_->edtDatabaseName->setEnabled(!open);
  ui_->btnDatabaseName->setEnabled(!open);
  ui_->btnNext->setEnabled(!Text(ui_->edtDatabaseName).empty());
  // Brings the repository edit's enabled state in line with the radio buttons as the form sets
  // them.
  OnSetRepository();
  ShowStep();

  // The signals are connected only after the initial state is set, so setChecked above does not
  // run OnSetCurrentDb.
  connect(ui_->btnNext, &QPushButton::clicked, this, [this] { OnNextStep(); });
  connect(ui_->btnPrevious, &QPushButton::clicked, this, [this] { OnPreviousStep(); });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(ui_->chkUseCurrentDb, &QCheckBox::toggled, this, [this] { OnSetCurrentDb(); });
  connect(ui_->btnDatabaseName, &QToolButton::clicked, this, [this] { OnGetDatabaseName(); });
  connect(ui_->edtDatabaseName, &QLineEdit::textEdited, this, [this] { OnChangeDatabaseName(); });
  connect(ui_->btnProjectDir, &QToolButton::clicked, this, [this] { OnGetSourceDir(); });
  connect(ui_->btnRepository, &QToolButton::clicked, this, [this] { OnGetRepository(); });
  for (QRadioButton* choice :
       {ui_->rbNoRepository, ui_->rbExternalRepository, ui_->rbLocalRepository}) {
    connect(choice, &QRadioButton::toggled, this, [this] { OnSetRepository(); });
  }
  for (QLineEdit* folder : {ui_->edtProjectDir, ui_->edtRepository}) {
    // When editing ends, one trailing '/' is removed from the folder edit.
    connect(folder, &QLineEdit::editingFinished, this, [folder] {
      folder->setText(Q(DeleteTrailingBackslash(folder->text().toStdString())));
    });
  }
}

TDlgWizard::~TDlgWizard() = default;

void TDlgWizard::ApplyTexts() {
  setWindowTitle(Q(GetText(910)));
  ui_->btnPrevious->setText(Q(GetText(912)));
  ui_->btnCancel->setText(Q(GetText(911)));
  const std::pair<QWidget*, int> texts[] = {
      {ui_->lblStep1, 921},          {ui_->lblStep2, 922},
      {ui_->lblStep3, 923},          {ui_->lblStep4, 924},
      {ui_->lblDatabaseName, 925},   {ui_->chkUseCurrentDb, 926},
      {ui_->lblProjectDir, 927},     {ui_->grpRepository, 928},
      {ui_->rbNoRepository, 929},    {ui_->rbExternalRepository, 930},
      {ui_->rbLocalRepository, 931}, {ui_->chkOpenNewDatabase, 932},
  };
  // qobject_cast picks the setter by widget type. Check boxes and radio buttons are
  // QAbstractButton and get setText; a widget of any other type gets no text.
  for (const auto& [widget, number] : texts) {
    const QString text = Q(GetText(number));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      button->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
      group->setTitle(text);
    }
  }
}

void TDlgWizard::ShowStep() {
  // Steps 1 to 4 map to pages 0 to 3.
  ui_->pcSteps->setCurrentIndex(step_ - 1);
  ui_->pbTop->setText(Q(GetTextFmt(901, step_)));
  ui_->btnPrevious->setEnabled(step_ > 1);
  // On the last page the Next button shows text 900 with the apply icon, and otherwise text 902
  // with the arrow, both icons taken from the dummy buttons.
  ui_->btnNext->setText(Q(GetText(lastPage_ ? 900 : 902)));
  ui_->btnNext->setIcon((lastPage_ ? ui_->btnDummyReady : ui_->btnDummyNext)->icon());
  const std::string current = IsDatabaseOpen() ? CurrentDatabaseName() : std::string();
  // Visible only while the name can be edited and differs from the open database; with none open,
  // any name other than empty shows it.
  ui_->chkOpenNewDatabase->setVisible(ui_->edtDatabaseName->isEnabled() &&
                                      Text(ui_->edtDatabaseName) != current);
}

void TDlgWizard::FormHelp() {
  ShowHelpTopic(kWizardHelpContext);
}

void TDlgWizard::keyPressEvent(QKeyEvent* event) {
  // F1 opens the wizard's help topic; other keys go to QDialog, where Escape rejects and so
  // reaches done.
  if (event->key() == Qt::Key_F1) {
    FormHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

// False keeps the user on the page. Pages 1 and 4 always pass.
bool TDlgWizard::LeavePage(int page) {
  platform::Ui& ui = UserInterface();
  if (page == 2) {
    const std::string folder = Text(ui_->edtProjectDir);
    if (!folder.empty() && FolderHasEntries(folder)) {
      // For the project folder, a non-empty folder is only confirmed (481) and then explained
      // (482); nothing is deleted here.
      if (!ui.Confirm(kCaption, GetTextFmt(481, folder))) return false;
      ui.ShowInformation(kCaption, GetText(482));
    }
  } else if (page == 3 && ui_->rbLocalRepository->isChecked()) {
    // A folder that holds a repository already is used as it is; any other content is deleted
    // only when the user agrees.
    const std::string folder = Text(ui_->edtRepository);
    if (!folder.empty() && FolderHasEntries(folder) && !IsRepository(folder)) {
      if (!ui.Confirm(kCaption, GetTextFmt(480, folder))) return false;
      try {
        // Runs only after the user agrees (480). A failure is shown and keeps the user on page 3.
        DeleteFolderContents(folder);
      } catch (const std::exception& e) {
        ui.ShowError(kCaption, e.what());
        return false;
      }
    }
  }
  return true;
}

void TDlgWizard::OnNextStep() {
  // Finish runs outside Guarded and catches its own std::exception.
  if (lastPage_) return Finish();
  Guarded([this] {
    if (!LeavePage(step_)) return;
    ++step_;
    // For example, going from step 3 to step 4 sets lastPage_, and ShowStep then turns Next into
    // the finish button.
    lastPage_ = step_ == kPageCount;
    ShowStep();
  });
}

void TDlgWizard::OnPreviousStep() {
  Guarded([this] {
    if (step_ <= 1) return;
    --step_;
    // Any page before another is never the last one.
    lastPage_ = false;
    ShowStep();
  });
}

void TDlgWizard::OnSetCurrentDb() {
  Guarded([this] {
    const bool useCurrent = ui_->chkUseCurrentDb->isChecked();
    ui_->edtDatabaseName->setEnabled(!useCurrent);
    ui_->btnDatabaseName->setEnabled(!useCurrent);
    // Ticking brings back the open database's name and enables Next; unticking only unlocks the
    // edit and keeps the name.
    if (useCurrent && IsDatabaseOpen()) {
      ui_->edtDatabaseName->setText(Q(CurrentDatabaseName()));
      ui_->btnNext->setEnabled(true);
    }
  });
}

void TDlgWizard::TakeFoldersFrom(const std::string& databaseName) {
  // "/db/Orders.accdb" gives "/db/Source" and "/db/Repository". A bare name has no parent, so both
  // folders become relative ("Source", "Repository").
  const fs::path folder = fs::path(databaseName).parent_path();
  ui_->edtProjectDir->setText(Q((folder / "Source").string()));
  ui_->edtRepository->setText(Q((folder / "Repository").string()));
}

void TDlgWizard::OnGetDatabaseName() {
  Guarded([this] {
    platform::FileDialogOptions options;
    options.title = GetText(913);
    options.defaultExtension = "mdb";
    options.filter = GetText(601);
    // Above version 11, text 602 is put before 601 in the filter and "accdb" becomes the default
    // extension.
    if (Globals().AccessVersion > 11) {
      options.filter = GetText(602) + GetText(601);
      options.defaultExtension = "accdb";
    }
    if (IsDatabaseOpen()) {
      const auto project = Host().CurrentProject();
      options.initialFolder = project->Path();
      options.initialFile = project->Name();
    }
    // A save dialog, so a database that does not exist yet can be named; Finish creates it.
    const auto chosen = UserInterface().SaveFileDialog(options);
    // Cancelling the dialog leaves the name and the folders as they were.
    if (!chosen) return;
    ui_->edtDatabaseName->setText(Q(chosen->string()));
    ui_->btnNext->setEnabled(true);
    TakeFoldersFrom(chosen->string());
  });
}

// textEdited fires only on user edits, not on setText. Each keystroke replaces both folder edits,
// including folders typed earlier.
void TDlgWizard::OnChangeDatabaseName() {
  Guarded([this] {
    const std::string name = Text(ui_->edtDatabaseName);
    ui_->btnNext->setEnabled(!name.empty());
    TakeFoldersFrom(name);
  });
}

std::string TDlgWizard::BrowseFolder(const std::string& current, int title, int caption) {
  TFolderDialog dialog;
  dialog.Title = GetText(title);
  dialog.Caption = GetText(caption);
  dialog.Options = {TFolderOption::doUseNewStyle};
  if (!current.empty()) {
    // The browser preselects only a folder that exists.
    if (!platform::PathExists(current)) {
      // The folder is made so that the browser can preselect it. Each folder made is recorded, so
      // that cancelling the wizard removes it again while it is still empty.
      const std::vector<fs::path> made = CreateFolders(current);
      createdFolders_.insert(createdFolders_.end(), made.begin(), made.end());
    }
    dialog.Directory = current;
  } else if (IsDatabaseOpen()) {
    dialog.Directory = Host().CurrentProject()->Path();
  }
  // On cancel the current text comes back unchanged; folders made above stay recorded.
  if (!dialog.Execute()) return current;
  return DeleteTrailingBackslash(dialog.Directory);
}

void TDlgWizard::OnGetSourceDir() {
  Guarded(
      [this] { ui_->edtProjectDir->setText(Q(BrowseFolder(Text(ui_->edtProjectDir), 905, 906))); });
}

void TDlgWizard::OnGetRepository() {
  Guarded(
      [this] { ui_->edtRepository->setText(Q(BrowseFolder(Text(ui_->edtRepository), 903, 904))); });
}

void TDlgWizard::OnSetRepository() {
  // Runs on each toggle of the three radio buttons, the one turned off included.
  const bool local = ui_->rbLocalRepository->isChecked();
  ui_->edtRepository->setEnabled(local);
  ui_->btnRepository->setEnabled(local);
}

std::string TDlgWizard::ForceTrailingBackslash(std::string folder) {
  // Appends '/' to a non-empty folder, e.g. "a" gives "a/". An empty folder stays empty.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string TDlgWizard::DeleteTrailingBackslash(std::string folder) {
  // Removes at most one '/', e.g. "a//" gives "a/", while "/" stays.
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void TDlgWizard::ForgetCreated(const fs::path& folder) {
  // Drops every equal entry, so the cleanup in done leaves that folder to Finish.
  std::erase(createdFolders_, folder);
}

// Only folders that still exist and are empty are removed; the list is cleared either way.
void TDlgWizard::RemoveCreatedFolders() {
  RemoveEmptyFolders(createdFolders_);
  createdFolders_.clear();
}

void TDlgWizard::done(int result) {
  // Every close other than Accepted, Cancel and Escape included, removes the folders made while
  // browsing.
  if (result != QDialog::Accepted) RemoveCreatedFolders();
  QDialog::done(result);
}

void TDlgWizard::Finish() {
  const std::string database = Text(ui_->edtDatabaseName);
  const fs::path projectDir = DeleteTrailingBackslash(Text(ui_->edtProjectDir));
  const fs::path repository = DeleteTrailingBackslash(Text(ui_->edtRepository));
  const bool noRepository = ui_->rbNoRepository->isChecked();
  // The local choice needs both folders and the external choice needs the project folder. If the
  // chosen option lacks its folders, no repository work is done.
  const bool local =
      ui_->rbLocalRepository->isChecked() && !repository.empty() && !projectDir.empty();
  const bool external = ui_->rbExternalRepository->isChecked() && !projectDir.empty();
  platform::Ui& ui = UserInterface();
  TSettingsManager& settings = Settings();

  // What this run made, so that a set-up that fails leaves nothing half-made behind.
  std::vector<fs::path> made;
  // Filled just before the settings are written, so undo restores the file only once it has been
  // saved.
  std::optional<TSettingsFileBackup> settingsFile;
  const std::string projectFolderBefore = settings.ProjectFolder;
  const std::string current = IsDatabaseOpen() ? CurrentDatabaseName() : std::string();
  bool repositoryMade = false;
  // Undoes in order: settings file, project folder setting, repository contents, project folder,
  // other new folders (innermost first), and then the previously open database with its settings.
  const auto undo = [&] {
    if (settingsFile) settingsFile->Restore();
    settings.ProjectFolder = projectFolderBefore;
    std::error_code error;
    // repositoryMade is set only when the repository folder was empty before the repository was
    // created in it.
    if (repositoryMade) DeleteFolderContents(repository);
    if (std::find(made.begin(), made.end(), projectDir) != made.end()) {
      // The project folder is removed as a whole tree only when this run created it.
      fs::remove_all(projectDir, error);  // holds only what the failed checkout left
    }
    RemoveEmptyFolders(made);
    // The database the user had open is open again.
    if (!current.empty() && (!IsDatabaseOpen() || CurrentDatabaseName() != current)) {
      if (IsDatabaseOpen()) Host().CloseCurrentDatabase();
      Host().OpenCurrentDatabase(current, true);
      settings.LoadSettings();
    }
  };

  try {
    // A working copy of another repository cannot take the checkout: refused before anything
    // changes, the wizard stays open for another folder.
    if (local || external) {
      if (const auto url = WorkingCopyUrl(projectDir);
          url && (external || DecodedUrl(*url) != DecodedUrl(RepositoryUrl(repository)))) {
        ui.ShowError(kCaption, GetTextFmt(483, projectDir.string(), *url));
        return;
      }
    }

    if (!projectDir.empty() && !platform::PathExists(projectDir)) {
      // These folders move from createdFolders_ to `made`, so that undo owns them.
      for (const fs::path& folder : CreateFolders(projectDir)) {
        made.push_back(folder);
        ForgetCreated(folder);
      }
    }
    // With no database open and an empty name, both sides are empty and no database is opened or
    // created.
    const bool otherDatabase = database != current;
    if (otherDatabase) {
      if (IsDatabaseOpen()) Host().CloseCurrentDatabase();
      PauseForHost();
      if (platform::PathExists(database)) {
        Host().OpenCurrentDatabase(database, true);
      } else {
        std::string extension = fs::path(database).extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The Access 2007 format is used only from version 12 on and for an ".accdb" extension in
        // any case, e.g. "X.ACCDB"; otherwise the default format is used.
        const bool accdb = Globals().AccessVersion >= 12 && extension == ".accdb";
        Host().NewCurrentDatabase(database, accdb ? host::acNewDatabaseFormatAccess2007
                                                  : host::acNewDatabaseFormatUserDefault);
      }
      PauseForHost();
      // The per-database values in memory become those of the database now open.
      settings.LoadSettings();
    }

    // The file is backed up before it is written, so a later failure can put it back.
    settingsFile.emplace(TSettingsManager::DatabaseSettingsFile());
    const std::string projectFolder = ForceTrailingBackslash(projectDir.string());
    // A failed write raises nothing and leaves ProjectFolder as it was.
    if (settings.WriteDatabaseSettings(projectFolder, settings.GetAdditionalFolders())) {
      settings.ProjectFolder = projectFolder;
      settings.SaveSettings();
    }

    const bool backToPrevious = otherDatabase && !ui_->chkOpenNewDatabase->isChecked();
    if (backToPrevious) {
      Host().CloseCurrentDatabase();
      PauseForHost();
      if (!current.empty()) Host().OpenCurrentDatabase(current, true);
      PauseForHost();
      // Reloading puts the previous database's values back, which is why the next step sets
      // ProjectFolder only when the new database stays open.
      settings.LoadSettings();
    }
    if (!projectDir.empty()) {
      if (!backToPrevious) settings.ProjectFolder = projectFolder;
      Runner().Path = projectDir.string();
    }

    if (local) {
      if (!platform::PathExists(repository)) {
        for (const fs::path& folder : CreateFolders(repository)) {
          made.push_back(folder);
          ForgetCreated(folder);
        }
      }
      // A folder with a "db" entry is taken as an existing repository and reused.
      if (!platform::PathExists(repository / "db")) {
        repositoryMade = !FolderHasEntries(repository);
        Runner().CreateRepositoryQuiet(repository.string());
      }
      Runner().Checkout(projectDir.string(), RepositoryUrl(repository), true);
    } else if (external) {
      // The external checkout is given no URL.
      Runner().Checkout(projectDir.string(), {}, true);
    }

    // Success is judged by what exists afterwards: a repository and a working copy of it.
    bool succeeded = platform::PathExists(repository / "db");
    if (local) {
      const auto url = WorkingCopyUrl(projectDir);
      // The project folder must be a working copy of exactly this repository, compared after
      // decoding.
      succeeded = succeeded && url && DecodedUrl(*url) == DecodedUrl(RepositoryUrl(repository));
    } else if (external) {
      // For the external choice, any working copy at the project folder top counts as success.
      succeeded = WorkingCopyUrl(projectDir).has_value();
    }
    if (succeeded) {
      Log(GetTextFmt(681, "'" + database + "' "));
      ui.ShowInformation(kCaption, GetTextFmt(681, ""));
    } else if (!noRepository) {
      undo();
      Log("[ERR] " + GetText(686));
      ui.ShowError(kCaption, GetText(686));
    }
  } catch (const std::exception& e) {
    Log("[ERR] " + GetText(686) + " " + e.what());
    // A failing cleanup is only logged, so the original error is still shown.
    try {
      undo();
    } catch (const std::exception& cleanup) {
      Log("[ERR] " + std::string(cleanup.what()));
    }
    ui.ShowError(kCaption, e.what());
  }
  // Every path except the early refusal ends with Accepted, so done keeps the folders made while
  // browsing.
  accept();
}

}  // namespace tavro
