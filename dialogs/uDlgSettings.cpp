/*
 * Runs the settings dialog: it loads the stored settings into eight tab pages, keeps dependent
 * controls enabled or disabled as the user edits, and writes every value back on OK. The
 * constructor builds the kind list and combo boxes, applies the host-version rules, loads the
 * settings, looks in the open project for the test-framework reference, and fills the controls,
 * externals and information pages. Only then does it set tab icons, visibility and the start page
 * and connect the signals. Radio and check groups are reached by the object name "group_index", so
 * FillControls and OnSaveSettings must use the same indices. The shared TSettingsManager is both
 * source and target, and language, current tab and project folder are written to it before OK.
 */
#include "dialogs/uDlgSettings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionTab>
#include <QTreeWidget>

#include <filesystem>
#include <stdexcept>

#include "dialogs/uDMTavro.h"
#include "dialogs/uDlgDataTables.h"
#include "dialogs/uFolderDialog.h"
#include "engine/uObjectIO.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uServices.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"
#include "platform/text/Ascii.h"
#include "platform/ui/Ui.h"
#include "platform/util/Util.h"
#include "ui_dlgSettings.h"
#include "vcs/uSvnWizard.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Title of every message box and error this dialog shows.
constexpr const char* kCaption = "TAVRO-SVN";
constexpr int kPageCount = 8;
// Object names of the pages in a fixed order; entry i pairs with kPageIcons[i], kHelpContexts[i]
// and the texts GetText(i + 1) and GetText(i + 11), and is looked up by name, so the tab order in
// the form does not matter.
constexpr const char* kPages[kPageCount] = {"tsObjects",   "tsTableOptions", "tsOptions",
                                            "tsExternals", "tsIntegration",  "tsBuild",
                                            "tsPruvit",    "tsInformation"};
// Compared as a whole with each project reference's GUID to decide whether the unit-test page is
// offered.
constexpr std::string_view kTestFrameworkGuid = "{4D92B0E4-E59B-4DD5-8B52-B1AEF82B8941}";
// Language codes kept in Settings().Language and as the language combo's item data;
// OnChangeLanguage turns any other value into kEnglish.
constexpr int kGerman = 1000;
constexpr int kEnglish = 2000;

// Returns null when either the globals or their Application are missing, so callers that use the
// result directly depend on an open database having been checked first.
host::Application* HostOrNull() {
  const TGlobals* globals = GlobalsOrNull();
  return globals && globals->Application ? globals->Application.get() : nullptr;
}

int GetLanguage() {
  return Settings().Language;
}

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Tabs on the left with their captions written across, as wide as the longest caption, so that
// all eight fit the window's height (the platform style would turn the text on its side).
class THorizontalTabStyle : public QProxyStyle {
 public:
  // The base style sizes a west-side tab for turned text, so width and height are swapped; for
  // example a 30 x 120 tab becomes 120 x 30 and fits a caption written across.
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget) const override {
    QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
    if (type == CT_TabBarTab) result.transpose();
    return result;
  }
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // Only the label is redirected: the tab's frame is still drawn as a west tab, while a copy of
    // the option claiming RoundedNorth makes the text be drawn without rotation and leaves the
    // original option untouched.
    if (element == CE_TabBarTabLabel) {
      if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
        QStyleOptionTab across(*tab);
        across.shape = QTabBar::RoundedNorth;
        QProxyStyle::drawControl(element, &across, painter, widget);
        return;
      }
    }
    // All other elements, and labels whose option is not a tab option, are drawn unchanged.
    QProxyStyle::drawControl(element, option, painter, widget);
  }
};

// The picture of each page (tab and path bar): from the object kinds' list or the commands'.
struct TPageIcon {
  // Selects the list: true takes dm_->ilIcons(), false takes dm_->ilObjects().
  bool command;
  // Position in the selected image list.
  int index;
};
// One entry per page, in the order of kPages.
constexpr TPageIcon kPageIcons[kPageCount] = {
    {false, 17},  // object types: all kinds
    {false, 0},   // table options: a table
    {true, 4},    // settings
    {false, 16},  // external objects: a linked table
    {true, 27},   // integration: TortoiseSVN
    {true, 20},   // auto-build: create the project
    {true, 13},   // unit tests: they guard the commit
    {true, 19},   // information: about
};

// Captions of controls by text number.
struct TCaption {
  const char* name;
  int text;
};
// ApplyCaptions looks up each name and sets the text on a button, label or group box; names not
// found or of another widget type are skipped. Texts 42, 43, 120 and 138 are shared by the plain
// and the linked variant of a control.
constexpr TCaption kCaptions[] = {
    {"chkAllInOne", 10},
    {"grpSelect", 107},
    {"grpSelect_0", 110},
    {"grpSelect_1", 111},
    {"grpSelect_2", 112},
    {"chkExportIndexes", 40},
    {"chkExportData", 41},
    {"lblMaxRecords", 42},
    {"lblMaxRecordsHint", 43},
    {"chkSeparateData", 138},
    {"btnTblAdvanced", 36},
    {"chkExportLinked", 44},
    {"chkStructureOnly", 45},
    {"chkImportAsLocal", 47},
    {"lblMaxRecordsLinked", 42},
    {"lblMaxRecordsLinkedHint", 43},
    {"chkSeparateDataLinked", 138},
    {"lblLocalPath", 51},
    {"chkUseProjectPath", 64},
    {"lblAdditional", 65},
    {"grpOptions", 59},
    {"grpOptions_0", 60},
    {"grpOptions_1", 61},
    {"btnShowLog", 62},
    {"lblLang", 63},
    {"grpNamingPrefs", 52},
    {"grpNamingPrefs_0", 53},
    {"grpNamingPrefs_1", 54},
    {"grpNamingPrefs_2", 55},
    {"grpOverwrite", 56},
    {"grpOverwrite_0", 57},
    {"grpOverwrite_1", 58},
    {"grpSave", 37},
    {"grpSave_0", 38},
    {"grpTortoise", 75},
    {"grpTortoise_0", 76},
    {"grpTortoise_1", 77},
    {"grpTortoise_2", 78},
    {"lblNoTortoise", 933},
    {"grpIntegrate", 70},
    {"grpIntegrate_0", 71},
    {"grpIntegrate_1", 72},
    {"grpIntegrate_2", 73},
    {"grpIntegrate_3", 74},
    {"grpIntegrate_4", 79},
    {"grpIntegrate_5", 99},
    {"grpIntegrate_6", 69},
    {"grpIntegrate_7", 135},
    {"lblExportMethod", 118},
    {"chkExportAsk", 120},
    {"lblImportMethod", 122},
    {"chkRunOnDialog", 124},
    {"chkImportAsk", 120},
    {"chkRunOnBuild", 125},
    {"lblMDEName", 133},
    {"btnOK", 113},
    {"btnCancel", 114},
    {"lblAccessVersionCaption", 80},
    {"lblAddinVersionCaption", 81},
    {"lblAddinPathCaption", 82},
    {"lblConfigFileCaption", 83},
    {"lblDatabaseCaption", 84},
    {"lblCompiledCaption", 85},
    {"btnCompileNow", 86},
    {"lblWcFolderCaption", 690},
    {"lblWcUrlCaption", 691},
    {"lblWcRevisionCaption", 692},
    {"lblLocalMark", 137},
};

// Per-database controls carry a mark.
constexpr const char* kPerDatabase[] = {"ctObjects",      "edtLocalPath",     "cbbAdditional",
                                        "btnTblAdvanced", "edtExportMethod",  "edtImportMethod",
                                        "edtMDEName",     "chkUseProjectPath"};

// Appends '/' unless the text is empty or already ends in '/'; for example "src" becomes "src/"
// and "" stays "". Only '/' counts as a separator here.
std::string WithTrailingSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

TDlgSettings::TDlgSettings(TSettingsHooks hooks, QWidget* parent)
    : QDialog(parent),
      ui_(std::make_unique<Ui::TDlgSettings>()),
      hooks_(std::move(hooks)),
      dm_(DataModule()) {
  // Must run first, since every later step reaches its widgets through ui_.
  ui_->setupUi(this);
  // Adds the context-help button; the help requests it produces arrive as WhatsThis events and are
  // handled in event().
  setWindowFlag(Qt::WindowContextHelpButtonHint, true);
  // Checked once; every later step that touches the host's project or database consults this flag
  // rather than asking again.
  databaseOpen_ = IsDatabaseOpen();

  // One row per kind, so row index equals kind; ctObjects->item(kind) everywhere else relies on
  // this order.
  for (int kind = 0; kind < kKindCount; ++kind) {
    auto* item = new QListWidgetItem(ui_->ctObjects);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
    item->setIcon(TDMTavro::IconAt(dm_->ilObjects(), kind));
  }
  // FillControls selects by index (0 for kGerman, 1 otherwise), so these two entries must keep
  // this order.
  ui_->cmbLang->addItem("Deutsch", kGerman);
  ui_->cmbLang->addItem("English", kEnglish);
  // Levels 0 to 2, where index equals data, which lets FillControls use the clamped level directly
  // as the index.
  for (int level = 0; level <= 2; ++level)
    ui_->cmbAutoTests->addItem(QString::number(level), level);
  // Marks per-database controls with a blue left border appended to their existing style; names
  // with no matching child are skipped.
  for (const char* name : kPerDatabase) {
    if (auto* widget = findChild<QWidget*>(name)) {
      widget->setStyleSheet(widget->styleSheet() + "border-left: 3px solid #2a7ab0;");
    }
  }
  // Shows the same mark, wider, as the legend explaining it.
  ui_->lblLocalMark->setStyleSheet("border-left: 8px solid #2a7ab0; padding-left: 4px;");

  // Runs after the kind rows exist, since it changes their flags; FillControls later sets check
  // states but not these flags.
  ApplyHostVersionRules();
  TSettingsManager& settings = Settings();
  // A load failure is reported but the dialog still opens with whatever values the settings object
  // holds.
  try {
    settings.LoadSettings();
  } catch (const std::exception& e) {
    UserInterface().ShowError(kCaption, e.what());
  }
  // The language at opening, kept before OnChangeLanguage can overwrite Settings().Language.
  languageAtOpen_ = settings.Language;
  unitTestsAvailable_ = false;
  // References are counted from 1; the loop checks them all, and any exception leaves the
  // unit-test page hidden.
  try {
    if (databaseOpen_) {
      const auto vbe = HostOrNull() ? HostOrNull()->VBE() : nullptr;
      const auto project = vbe ? vbe->ActiveVBProject() : nullptr;
      if (project) {
        const auto references = project->References();
        for (int i = 1; i <= references->Count(); ++i) {
          if (references->Item(i)->GUID() == kTestFrameworkGuid) unitTestsAvailable_ = true;
        }
      }
    }
  } catch (const std::exception&) {
  }
  // FillControls must run first because it sets edtLocalPath, from which the additional folders
  // are listed; FillExternals sets externalsAvailable_, read below for the externals tab.
  FillControls();
  FillExternals();
  FillInformation();

  // Without a TortoiseSVN runner, or when it reports itself unavailable, its option group is
  // hidden and a note shown in its place.
  const bool tortoise = Globals().TortoiseSVN && Globals().TortoiseSVN->IsAvailable();
  ui_->grpTortoise->setEnabled(tortoise);
  ui_->grpTortoise->setVisible(tortoise);
  ui_->lblNoTortoise->setVisible(!tortoise);

  auto* tabs = ui_->pcOptionPages;
  // Icons are found by page name; the same icon later appears in the path bar through OnTabChange.
  for (int page = 0; page < kPageCount; ++page) {
    const TPageIcon& icon = kPageIcons[page];
    tabs->setTabIcon(
        tabs->indexOf(findChild<QWidget*>(kPages[page])),
        TDMTavro::IconAt(icon.command ? dm_->ilIcons() : dm_->ilObjects(), icon.index));
  }
  // The tab bar owns its style.
  auto* tabStyle = new THorizontalTabStyle;
  tabStyle->setParent(tabs->tabBar());
  tabs->tabBar()->setStyle(tabStyle);
  // Scroll buttons are off so all pages show at once, relying on the horizontal tab sizes above.
  tabs->setUsesScrollButtons(false);
  // Externals need an open database and at least one entry found; the build page needs an open
  // database; the unit-test page needs the framework reference.
  tabs->setTabVisible(tabs->indexOf(ui_->tsExternals), databaseOpen_ && externalsAvailable_);
  tabs->setTabVisible(tabs->indexOf(ui_->tsBuild), databaseOpen_);
  tabs->setTabVisible(tabs->indexOf(ui_->tsPruvit), unitTestsAvailable_);
  // The stored index is clamped to 0..7 and falls back to 0 when that tab is hidden; for example a
  // stored 6 without the test framework opens page 0.
  const int current = std::clamp(settings.CurrentIndex, 0, kPageCount - 1);
  tabs->setCurrentIndex(tabs->isTabVisible(current) ? current : 0);

  // Additional folders can be chosen only with an open database and at least one folder listed.
  ui_->cbbAdditional->setEnabled(databaseOpen_ && ui_->cbbAdditional->count() > 0);
  ui_->lblAdditional->setEnabled(ui_->cbbAdditional->isEnabled());
  // The local path can be typed or browsed only with an open database and while the project path
  // is not used.
  const bool editPath = databaseOpen_ && !settings.UseProjectPath;
  ui_->edtLocalPath->setEnabled(editPath);
  ui_->lblLocalPath->setEnabled(editPath);
  ui_->btnBrowsePath->setEnabled(editPath);

  // The signals are connected later, so the values set by FillControls fired no handlers; these
  // calls set captions and dependent enabled states to match the loaded values.
  OnChangeLanguage(settings.Language);
  OnExportDataClick();
  OnChangedLinkedTablesState();
  chkRunOnDialogClick();
  OnChangeOptions();

  // OK saves and then accepts; Cancel rejects without saving, though values already written to the
  // settings object while editing stay there.
  connect(ui_->btnOK, &QPushButton::clicked, this, [this] {
    OnSaveSettings();
    accept();
  });
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(tabs, &QTabWidget::currentChanged, this, [this] { OnTabChange(); });
  connect(ui_->chkExportData, &QCheckBox::toggled, this, [this] { OnExportDataClick(); });
  connect(ui_->chkSeparateData, &QCheckBox::toggled, this, [this] { OnExportDataClick(); });
  connect(ui_->chkExportLinked, &QCheckBox::toggled, this,
          [this] { OnChangedLinkedTablesState(); });
  connect(ui_->chkStructureOnly, &QCheckBox::toggled, this, [this] { OnStructureOnlyChange(); });
  connect(ui_->chkRunOnDialog, &QCheckBox::toggled, this, [this] { chkRunOnDialogClick(); });
  connect(ui_->chkUseProjectPath, &QCheckBox::toggled, this, [this] { chkUseProjectPathClick(); });
  connect(ui_->grpOptions_0, &QCheckBox::toggled, this, [this] { OnChangeOptions(); });
  connect(ui_->btnShowLog, &QPushButton::clicked, this, [this] { OnShowLog(); });
  connect(ui_->btnBrowsePath, &QToolButton::clicked, this, [this] { OnGetDirectoryName(); });
  connect(ui_->edtLocalPath, &QLineEdit::editingFinished, this, [this] { OnCheckPathFormat(); });
  connect(ui_->btnTblAdvanced, &QPushButton::clicked, this, [this] { OnAdvancedTables(); });
  connect(ui_->btnCompileNow, &QPushButton::clicked, this, [this] { OnCompileNow(); });
  connect(ui_->btnUpdate, &QPushButton::clicked, this, [this] { DoUpdate(); });
  connect(ui_->btnVersionInfo, &QPushButton::clicked, this, [this] { OnVersionInfoShow(); });
  connect(ui_->btnTestAccUnit, &QPushButton::clicked, this, [this] { btnTestAccUnitClick(); });
  // Only the button being switched on triggers the check, not the one being switched off.
  connect(ui_->grpSelect_2, &QRadioButton::toggled, this, [this](bool on) {
    if (on) grpSelectPropertiesChange();
  });
  // activated fires only on a choice by the user, not on the setCurrentIndex made in FillControls.
  connect(ui_->cmbLang, &QComboBox::activated, this,
          [this] { OnChangeLanguage(ui_->cmbLang->currentData().toInt()); });
  // The menu is built on each request, so its texts follow the current language.
  connect(ui_->ctObjects, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.setObjectName("mnuObjects");
    menu.addAction(Q(GetLanguage() == kGerman ? "Alle &aktivieren" : "Select &all"), this,
                   [this] { mniSelectAllClick(); })
        ->setObjectName("mniSelectAll");
    menu.addAction(Q(GetLanguage() == kGerman ? "Alle &deaktivieren" : "Select &none"), this,
                   [this] { mniSelectNoneClick(); })
        ->setObjectName("mniSelectNone");
    menu.exec(ui_->ctObjects->viewport()->mapToGlobal(at));
  });
  // Fills the path bar and hint for the start page now that every signal is connected.
  OnTabChange();
}

TDlgSettings::~TDlgSettings() = default;

// Builds the name from group and index, for example ("grpIntegrate", 4) gives "grpIntegrate_4";
// returns null if no such button exists.
QAbstractButton* TDlgSettings::GroupItem(const char* group, int index) const {
  return findChild<QAbstractButton*>(QString("%1_%2").arg(group).arg(index));
}

// A missing button counts as unchecked.
bool TDlgSettings::GroupChecked(const char* group, int index) const {
  const QAbstractButton* item = GroupItem(group, index);
  return item && item->isChecked();
}

// A missing button is ignored.
void TDlgSettings::SetGroupChecked(const char* group, int index, bool checked) {
  if (QAbstractButton* item = GroupItem(group, index)) item->setChecked(checked);
}

// Walks _0, _1, ... up to the first missing name and returns the first checked index, or -1 if
// none is checked; a gap in the numbering ends the search early.
int TDlgSettings::GroupIndex(const char* group) const {
  for (int index = 0;; ++index) {
    const QAbstractButton* item = GroupItem(group, index);
    if (!item) return -1;
    if (item->isChecked()) return index;
  }
}

// Below version 10 the function kind stays checkable but disabled, below 13 the data-macro kind
// does; integrate items 1 and 4 are usable only below 12 and item 5 only from 12 on.
void TDlgSettings::ApplyHostVersionRules() {
  const int version = Globals().AccessVersion;
  ui_->ctObjects->item(okFunction)
      ->setFlags(version >= 10 ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                               : Qt::ItemIsUserCheckable);
  ui_->ctObjects->item(okDataMacro)
      ->setFlags(version >= 13 ? Qt::ItemIsUserCheckable | Qt::ItemIsEnabled
                               : Qt::ItemIsUserCheckable);
  GroupItem("grpIntegrate", 4)->setEnabled(version < 12);
  GroupItem("grpIntegrate", 1)->setEnabled(version < 12);
  GroupItem("grpIntegrate", 5)->setEnabled(version >= 12);
}

void TDlgSettings::FillControls() {
  const TSettingsManager& s = Settings();
  for (int kind = 0; kind < kKindCount; ++kind) {
    const bool on = s.IsKindEnabled(TSettingsManager::KindBit(kind));
    ui_->ctObjects->item(kind)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  ui_->chkAllInOne->setChecked(s.AllInOne);
  // Clamped so one button is always checked; a stored 5 selects grpSelect_2.
  SetGroupChecked("grpSelect", std::clamp(s.SelectObjects, 0, 2), true);
  ui_->chkExportIndexes->setChecked(s.ExportIndexes);
  ui_->chkExportData->setChecked(s.ExportData);
  ui_->spnMaxRecords->setValue(s.MaxRecords);
  ui_->chkSeparateData->setChecked(s.SeparateData);
  ui_->chkExportLinked->setChecked(s.ExportLinked);
  ui_->chkStructureOnly->setChecked(s.StructureOnly);
  ui_->chkImportAsLocal->setChecked(s.ImportAsLocal);
  ui_->spnMaxRecordsLinked->setValue(s.MaxRecordsLinked);
  ui_->chkSeparateDataLinked->setChecked(s.SeparateDataLinked);
  // Shows the computed project folder when the project path is used, otherwise the stored folder.
  ui_->edtLocalPath->setText(Q(s.UseProjectPath ? s.GetProjectFolder() : s.ProjectFolder));
  {
    // Blocked so chkUseProjectPathClick cannot run on this programmatic change and rewrite the
    // path or ask questions.
    const QSignalBlocker block(ui_->chkUseProjectPath);
    ui_->chkUseProjectPath->setChecked(s.UseProjectPath);
  }
  SetGroupChecked("grpOptions", 0, s.Logging);
  SetGroupChecked("grpOptions", 1, s.VersionCheck);
  ui_->cmbLang->setCurrentIndex(s.Language == kGerman ? 0 : 1);
  SetGroupChecked("grpNamingPrefs", std::clamp<int>(s.EffectiveNamingPref(), 0, 2), true);
  // Overwrite selects the first button, otherwise the second.
  SetGroupChecked("grpOverwrite", s.Overwrite ? 0 : 1, true);
  SetGroupChecked("grpSave", 0, s.UseObjectDate);
  SetGroupChecked("grpTortoise", 0, s.EnableTortoise);
  SetGroupChecked("grpTortoise", 1, s.AutoUpdate);
  SetGroupChecked("grpTortoise", 2, s.AutoCommit);
  // Order must match grpIntegrate_0 to _7 and the assignments in OnSaveSettings; item 1 shows
  // checked from version 12 on whatever ShowButtons holds, so saving there stores ShowButtons as
  // true.
  const bool integrate[] = {s.ApplicationMaximize, s.ShowButtons || Globals().AccessVersion >= 12,
                            s.ForceCompile,        s.DisableCorrection,
                            s.OpenLastDB,          s.OwnRibbon,
                            s.WarnOptical,         s.ClearRegistry};
  for (int i = 0; i < 8; ++i) SetGroupChecked("grpIntegrate", i, integrate[i]);
  ui_->edtExportMethod->setText(Q(s.ExportMethod));
  ui_->chkExportAsk->setChecked(s.ExportAsk);
  ui_->edtImportMethod->setText(Q(s.ImportMethod));
  ui_->chkRunOnDialog->setChecked(s.RunOnDialog);
  ui_->chkImportAsk->setChecked(s.ImportAsk);
  ui_->chkRunOnBuild->setChecked(s.RunOnBuild);
  ui_->edtMDEName->setText(Q(s.MDEName));
  // The level is clamped to 0..2 and used as index, which equals the item's data.
  ui_->cmbAutoTests->setCurrentIndex(std::clamp<int>(s.PruvitWarnLevel, 0, 2));
  // Must follow setting edtLocalPath, since it lists that folder.
  FillAdditionalFolders();
}

// Lists the subfolders of the path in the edit, skipping names starting with '.' and names
// KindFromFolder maps to an object kind; the error_code overloads keep missing or unreadable
// folders from throwing and leave the list empty.
void TDlgSettings::FillAdditionalFolders() {
  ui_->cbbAdditional->clear();
  const fs::path folder = ui_->edtLocalPath->text().toStdString();
  std::error_code error;
  if (!folder.empty() && fs::is_directory(folder, error)) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      if (!entry.is_directory(error)) continue;
      const std::string name = entry.path().filename().string();
      if (name.starts_with(".") || KindFromFolder(name) != kNoKind) continue;
      names.push_back(name);
    }
    // Byte-wise order, so "Zeta" comes before "alpha".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      auto* item = new QListWidgetItem(Q(name), ui_->cbbAdditional);
      item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
      item->setCheckState(Settings().IsAdditionalFolder(name) ? Qt::Checked : Qt::Unchecked);
    }
  }
  // Disabled when nothing was listed or no database is open.
  const bool any = ui_->cbbAdditional->count() > 0;
  ui_->cbbAdditional->setEnabled(databaseOpen_ && any);
  ui_->lblAdditional->setEnabled(databaseOpen_ && any);
}

// Rebuilds the externals list from project properties named like "svn:externals|0|Customers": the
// part after the second bar is the shown name (Customers), the middle part is the kind (0) and the
// property value fills the second column.
void TDlgSettings::FillExternals() {
  ui_->viewExternals->clear();
  externalsAvailable_ = false;
  // The flag is cleared first so it stays false without a database or entries.
  if (!databaseOpen_) return;
  try {
    const auto properties = HostOrNull()->CurrentProject()->Properties();
    for (int i = 0; i < properties->Count(); ++i) {
      const auto property = properties->Item(i);
      const std::string name = property->Name();
      if (!name.starts_with("svn:external")) continue;
      const auto first = name.find('|');
      const auto second = name.find('|', first + 1);
      // Names with fewer than two bars are skipped.
      if (first == std::string::npos || second == std::string::npos) continue;
      auto* row = new QTreeWidgetItem(ui_->viewExternals);
      row->setText(0, Q(name.substr(second + 1)));
      // The kind is the entry's second part.
      const int kind = std::atoi(name.substr(first + 1, second - first - 1).c_str());
      // atoi gives 0 for a non-numeric middle part, so such an entry shows the icon of kind 0.
      row->setIcon(0, TDMTavro::IconAt(dm_->ilObjects(), kind));
      row->setText(1, Q(property->Value().toStringOr("")));
      // The full property name is kept so OnDeleteExternals can remove exactly this property.
      row->setData(0, Qt::UserRole, Q(name));
      externalsAvailable_ = true;
    }
    // An exception stops the scan; rows added before it stay listed.
    ui_->viewExternals->resizeColumnToContents(0);
  } catch (const std::exception&) {
  }
}

// Fills the information page; each value starts as "?" or empty and is replaced only when it can
// be read.
void TDlgSettings::FillInformation() {
  const QString unknown = "?";
  ui_->lblAccessVersion->setText(unknown);
  if (host::Application* app = HostOrNull()) {
    try {
      // From version 10 the build number is appended, for example "<version> (Build <n>)".
      std::string version = app->SysCmd(host::acSysCmdAccessVer).toString();
      if (Globals().AccessVersion >= 10) {
        version = platform::Format("%s (Build %d)", {version, app->Build()});
      }
      ui_->lblAccessVersion->setText(Q(version));
    } catch (const std::exception&) {
    }
  }
  ui_->lblAddinVersion->setText(Q(InstalledVersion()));
  const fs::path module = Globals().ModuleFile;
  // The tooltip shows the module file's modification time, only when that file exists.
  if (platform::PathExists(module)) {
    ui_->lblAddinVersion->setToolTip(
        QFileInfo(Q(module.string())).lastModified().toString("yyyy-MM-dd hh:mm:ss"));
  }
  // Long paths are shortened in the middle to 320 pixels, with the full path in the tooltip.
  const auto elide = [](QLabel* label, const std::string& path) {
    label->setToolTip(Q(path));
    label->setText(label->fontMetrics().elidedText(Q(path), Qt::ElideMiddle, 320));
  };
  elide(ui_->lblAddinPath, module.string());
  elide(ui_->lblConfigFile, Settings().ConfigFile.string());
  if (databaseOpen_) {
    elide(ui_->lblDatabase, CurrentDatabaseName());
  } else {
    ui_->lblDatabase->setText(Q(GetText(87)));
  }
  RefreshCompileState();

  // Update and info buttons start hidden; they appear only when version checking is on, the hooks
  // supply a non-empty current version and that version is newer than the installed one.
  ui_->btnUpdate->setVisible(false);
  ui_->btnVersionInfo->setVisible(false);
  ui_->lblVersionCheck->clear();
  if (Settings().VersionCheck && hooks_.VersionInfo &&
      !hooks_.VersionInfo->CurrentVersion.empty()) {
    const TVersionInfo& info = *hooks_.VersionInfo;
    if (IsNewerVersion(info.CurrentVersion, InstalledVersion())) {
      QString text = Q(GetTextFmt(90, info.CurrentVersion));
      // Update addresses show the update button; otherwise a download address becomes an
      // HTML-escaped link the label opens externally; with neither, only the text is shown.
      if (!info.UpdateURLs.empty()) {
        ui_->btnUpdate->setVisible(true);
      } else if (!info.DownloadURL.empty()) {
        text += QString(" <a href=\"%1\">%1</a>").arg(Q(info.DownloadURL).toHtmlEscaped());
        ui_->lblVersionCheck->setOpenExternalLinks(true);
      }
      ui_->lblVersionCheck->setText(text);
      ui_->btnVersionInfo->setVisible(!info.Message.empty());
    } else {
      ui_->lblVersionCheck->setText(Q(GetText(91)));
    }
  }
  // Shows working-copy data for the current project folder, only with an open database.
  if (databaseOpen_) FillWorkingCopy(Settings().GetProjectFolder());
}

void TDlgSettings::FillWorkingCopy(const std::string& folder) {
  // Labels are cleared first, so every early return leaves them empty.
  for (QLabel* label : {ui_->lblWcFolder, ui_->lblWcUrl, ui_->lblWcRevision}) label->clear();
  const auto& runner = Globals().TortoiseSVN;
  std::error_code error;
  // Nothing is shown without an available runner or an existing folder; an exception while reading
  // leaves only "?" as revision.
  if (!runner || !runner->IsAvailable() || folder.empty() || !fs::is_directory(folder, error))
    return;
  try {
    if (!runner->IsWorkingCopy(folder)) return;
    TTortoiseEntry entry;
    if (!runner->GetEntry(entry, folder)) return;
    ui_->lblWcFolder->setText(Q(folder));
    ui_->lblWcUrl->setText(Q(entry.url));
    ui_->lblWcRevision->setText(QString::number(entry.revision));
  } catch (const std::exception&) {
    ui_->lblWcRevision->setText("?");
  }
}

// Defaults to "?" with the compile button off; with an open database the state picks text 92 or
// 93, and the button is enabled only when not yet compiled.
void TDlgSettings::RefreshCompileState() {
  ui_->lblCompiled->setText("?");
  ui_->btnCompileNow->setEnabled(false);
  if (!databaseOpen_) return;
  try {
    const bool compiled = HostOrNull()->IsCompiled();
    ui_->lblCompiled->setText(Q(GetText(compiled ? 92 : 93)));
    ui_->btnCompileNow->setEnabled(!compiled);
  } catch (const std::exception&) {
  }
}

// Reapplies every caption; kind rows get text 20 + kind, and each page gets text page + 1 with
// tooltip page + 11, so tsOptions, the third page, gets 3 and 13.
void TDlgSettings::ApplyCaptions() {
  for (const TCaption& caption : kCaptions) {
    QObject* object = findChild<QObject*>(caption.name);
    const QString text = Q(GetText(caption.text));
    if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
      label->setText(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
      group->setTitle(text);
    }
  }
  for (int kind = 0; kind < kKindCount; ++kind) {
    ui_->ctObjects->item(kind)->setText(Q(GetText(20 + kind)));
  }
  auto* tabs = ui_->pcOptionPages;
  for (int page = 0; page < kPageCount; ++page) {
    const int index = tabs->indexOf(findChild<QWidget*>(kPages[page]));
    tabs->setTabText(index, Q(GetText(page + 1)));
    tabs->setTabToolTip(index, Q(GetText(page + 11)));
  }
  ui_->btnUpdate->setText(Q(GetLanguage() == kGerman ? "Aktualisieren..." : "Update..."));
  ui_->btnVersionInfo->setText("Info...");
  ui_->btnTestAccUnit->setText(Q(GetText(7)));
  // The first header reads "Name" unless the table kind's caption text is empty.
  ui_->viewExternals->setHeaderLabels({Q(GetText(20 + okTable).empty() ? "" : "Name"), "File"});
}

void TDlgSettings::OnChangeLanguage(int language) {
  // Written to the shared settings at once, because ApplyCaptions and the context menu choose
  // their literal texts through GetLanguage, which reads this value.
  Settings().Language = language == kGerman ? kGerman : kEnglish;
  ApplyCaptions();
  RefreshCompileState();
  if (!databaseOpen_) ui_->lblDatabase->setText(Q(GetText(87)));
  // Must follow ApplyCaptions, since the path bar and hint copy the tab text and tooltip.
  OnTabChange();
}

void TDlgSettings::OnTabChange() {
  auto* tabs = ui_->pcOptionPages;
  const int index = tabs->currentIndex();
  // The index is -1 only when there are no tabs.
  if (index < 0) return;
  ui_->pbTop->setText(tabs->tabText(index));
  ui_->pbTop->setIcon(tabs->tabIcon(index));
  ui_->pnlHint->setText(tabs->tabToolTip(index));
  // Stored at once, so reopening the dialog starts on this page.
  Settings().CurrentIndex = index;
  // On the information page the working copy is read again for the edited path when it differs
  // from the stored folder.
  if (tabs->widget(index) == ui_->tsInformation && databaseOpen_ &&
      ui_->edtLocalPath->text().toStdString() != Settings().ProjectFolder) {
    FillWorkingCopy(ui_->edtLocalPath->text().toStdString());
  }
}

void TDlgSettings::OnSaveSettings() {
  TSettingsManager& s = Settings();
  std::string localPath = ui_->edtLocalPath->text().toStdString();
  // Stored paths always end in '/'.
  localPath = WithTrailingSeparator(localPath);
  // The kind mask is cleared and then rebuilt from checked rows, so unchecked kinds are switched
  // off; disabled rows still count with whatever state they show.
  s.SetValidObjects(0);
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (ui_->ctObjects->item(kind)->checkState() == Qt::Checked) {
      s.EnableKind(TSettingsManager::KindBit(kind));
    }
  }
  // Checked folders are joined with commas, for example "docs,tools", and trimmed.
  std::string additional;
  for (int i = 0; i < ui_->cbbAdditional->count(); ++i) {
    const QListWidgetItem* item = ui_->cbbAdditional->item(i);
    if (item->checkState() != Qt::Checked) continue;
    if (!additional.empty()) additional += ",";
    additional += item->text().toStdString();
  }
  s.SetAdditionalFolders(platform::TrimAscii(additional));
  s.AllInOne = ui_->chkAllInOne->isChecked();
  // -1 (no button checked) is stored as 0.
  s.SelectObjects = std::max(0, GroupIndex("grpSelect"));
  s.ExportIndexes = ui_->chkExportIndexes->isChecked();
  s.ExportData = ui_->chkExportData->isChecked();
  s.MaxRecords = ui_->spnMaxRecords->value();
  s.SeparateData = ui_->chkSeparateData->isChecked();
  s.ExportLinked = ui_->chkExportLinked->isChecked();
  s.StructureOnly = ui_->chkStructureOnly->isChecked();
  s.ImportAsLocal = ui_->chkImportAsLocal->isChecked();
  s.MaxRecordsLinked = ui_->spnMaxRecordsLinked->value();
  s.SeparateDataLinked = ui_->chkSeparateDataLinked->isChecked();
  s.UseProjectPath = ui_->chkUseProjectPath->isChecked();
  s.Logging = GroupChecked("grpOptions", 0);
  s.VersionCheck = GroupChecked("grpOptions", 1);
  s.Language = ui_->cmbLang->currentData().toInt();
  // The naming preference is written only when one of its buttons is checked; otherwise the stored
  // value stays.
  if (const int style = GroupIndex("grpNamingPrefs"); style >= 0) s.SetNamingPref(style);
  s.Overwrite = GroupChecked("grpOverwrite", 0);
  s.UseObjectDate = GroupChecked("grpSave", 0);
  s.EnableTortoise = GroupChecked("grpTortoise", 0);
  s.AutoUpdate = GroupChecked("grpTortoise", 1);
  s.AutoCommit = GroupChecked("grpTortoise", 2);
  s.ApplicationMaximize = GroupChecked("grpIntegrate", 0);
  s.ShowButtons = GroupChecked("grpIntegrate", 1);
  s.ForceCompile = GroupChecked("grpIntegrate", 2);
  s.DisableCorrection = GroupChecked("grpIntegrate", 3);
  s.OpenLastDB = GroupChecked("grpIntegrate", 4);
  s.OwnRibbon = GroupChecked("grpIntegrate", 5);
  s.WarnOptical = GroupChecked("grpIntegrate", 6);
  s.ClearRegistry = GroupChecked("grpIntegrate", 7);
  s.ExportMethod = ui_->edtExportMethod->text().toStdString();
  s.ExportAsk = ui_->chkExportAsk->isChecked();
  s.ImportMethod = ui_->edtImportMethod->text().toStdString();
  s.RunOnDialog = ui_->chkRunOnDialog->isChecked();
  s.ImportAsk = ui_->chkImportAsk->isChecked();
  s.RunOnBuild = ui_->chkRunOnBuild->isChecked();
  s.MDEName = ui_->edtMDEName->text().toStdString();
  s.PruvitWarnLevel = static_cast<std::uint8_t>(ui_->cmbAutoTests->currentData().toInt());
  s.CurrentIndex = ui_->pcOptionPages->currentIndex();
  // In project-path mode the edit holds the full computed path, so ProjectFolder is taken from it
  // only when that mode is off.
  if (!s.UseProjectPath) s.ProjectFolder = localPath;
  s.SaveSettings();
  // The log writer follows the new logging choice at once.
  if (const auto& log = Globals().LogWriter) log->SetLogging(s.Logging);
  // For Jet projects the database property is set to the inverse of DisableCorrection; a failure
  // is written to the log as a warning and not shown.
  if (databaseOpen_ && IsJetProject()) {
    try {
      if (const auto db = HostOrNull()->CurrentDb()) {
        SetObjectProperty(*db, "Track Name AutoCorrect Info", com::Variant(!s.DisableCorrection),
                          1);
      }
    } catch (const std::exception& e) {
      if (const auto& log = Globals().LogWriter) log->AddEntry(std::string("[WRN] ") + e.what());
    }
  }
}

void TDlgSettings::OnExportDataClick() {
  const bool data = ui_->chkExportData->isChecked();
  // chkSeparateDataLinked is set here too, but OnStructureOnlyChange runs last and its stricter
  // rule decides.
  for (QWidget* w : std::initializer_list<QWidget*>{ui_->spnMaxRecords, ui_->lblMaxRecords,
                                                    ui_->lblMaxRecordsHint, ui_->chkSeparateData,
                                                    ui_->chkSeparateDataLinked}) {
    w->setEnabled(data);
  }
  // The advanced table dialog also needs an open database.
  ui_->btnTblAdvanced->setEnabled(data && databaseOpen_);
  OnStructureOnlyChange();
}

void TDlgSettings::OnChangedLinkedTablesState() {
  const bool linked = ui_->chkExportLinked->isChecked();
  ui_->chkStructureOnly->setEnabled(linked);
  ui_->chkImportAsLocal->setEnabled(linked);
  OnStructureOnlyChange();
}

void TDlgSettings::OnStructureOnlyChange() {
  // Linked record options need data export and linked export on and structure-only off; for
  // example data on, linked on and structure-only on disables them.
  const bool on = ui_->chkExportData->isChecked() && ui_->chkExportLinked->isChecked() &&
                  !ui_->chkStructureOnly->isChecked();
  for (QWidget* w :
       std::initializer_list<QWidget*>{ui_->spnMaxRecordsLinked, ui_->lblMaxRecordsLinked,
                                       ui_->lblMaxRecordsLinkedHint, ui_->chkSeparateDataLinked}) {
    w->setEnabled(on);
  }
}

void TDlgSettings::chkRunOnDialogClick() {
  // Asking before import applies only when the import runs on the dialog.
  ui_->chkImportAsk->setEnabled(ui_->chkRunOnDialog->isChecked());
}

void TDlgSettings::OnChangeOptions() {
  const auto& log = Globals().LogWriter;
  // Needs a log writer, an existing log file and logging ticked; toggling grpOptions_0 runs this
  // again.
  ui_->btnShowLog->setEnabled(log && platform::PathExists(log->LogFile) &&
                              GroupChecked("grpOptions", 0));
}

void TDlgSettings::OnShowLog() {
  if (const auto& log = Globals().LogWriter) log->ShowLog();
}

void TDlgSettings::mniSelectAllClick() {
  for (int kind = 0; kind < kKindCount; ++kind) {
    QListWidgetItem* item = ui_->ctObjects->item(kind);
    // Only enabled rows change, so kinds disabled by the host version keep their state.
    if (item->flags() & Qt::ItemIsEnabled) item->setCheckState(Qt::Checked);
  }
}

void TDlgSettings::mniSelectNoneClick() {
  for (int kind = 0; kind < kKindCount; ++kind) {
    QListWidgetItem* item = ui_->ctObjects->item(kind);
    if (item->flags() & Qt::ItemIsEnabled) item->setCheckState(Qt::Unchecked);
  }
}

// Normalises a typed path and lists its subfolders again; for example "\sub" becomes "\sub/" and
// then "sub/". Empty text stays empty and empties the list.
void TDlgSettings::OnCheckPathFormat() {
  std::string text = ui_->edtLocalPath->text().toStdString();
  if (!text.empty()) {
    text = WithTrailingSeparator(text);
    if (text.size() > 1 && (text.front() == '\\')) text.erase(0, 1);
    ui_->edtLocalPath->setText(Q(text));
  }
  FillAdditionalFolders();
}

void TDlgSettings::OnGetDirectoryName() {
  TFolderDialog dialog;
  dialog.Title = GetText(94);
  dialog.Caption = GetText(95);
  dialog.Directory = ui_->edtLocalPath->text().toStdString();
  // Cancelling the folder picker changes nothing.
  if (!dialog.Execute()) return;
  ui_->edtLocalPath->setText(Q(dialog.Directory));
  FillAdditionalFolders();
}

void TDlgSettings::chkUseProjectPathClick() {
  // Set while untick switches the box back, so that change does not run this method again.
  if (restoringProjectPath_) return;
  TSettingsManager& s = Settings();
  const auto untick = [this] {
    restoringProjectPath_ = true;
    ui_->chkUseProjectPath->setChecked(false);
    restoringProjectPath_ = false;
  };
  // Switching the mode off shows the stored folder again and makes it editable with an open
  // database.
  if (!ui_->chkUseProjectPath->isChecked()) {
    ui_->edtLocalPath->setText(Q(s.ProjectFolder));
    ui_->edtLocalPath->setEnabled(databaseOpen_);
    return;
  }
  const std::string text = ui_->edtLocalPath->text().toStdString();
  platform::Ui& ui = UserInterface();
  // A colon, as in "C:/work", is refused with text 702 and the box is switched back off.
  if (text.find(':') != std::string::npos) {
    ui.PlaySound(platform::Sound::Failure);
    ui.ShowError(kCaption, GetText(702));
    return untick();
  }
  if (databaseOpen_) {
    const fs::path base = fs::path(HostOrNull()->CurrentProject()->Path());
    // The existence check uses the stored ProjectFolder under the project path; answering other
    // than Yes switches the box back off.
    if (!platform::PathExists(base / s.ProjectFolder)) {
      ui.PlaySound(platform::Sound::Failure);
      if (ui.ShowMessage(platform::MessageType::Warning, platform::MessageButtons::YesNo, kCaption,
                         GetText(703)) != platform::DialogResult::Yes) {
        return untick();
      }
    }
    // The typed text becomes the stored folder, and the edit shows it joined to the project path.
    s.ProjectFolder = text;
    ui_->edtLocalPath->setText(Q((base / text).string()));
  }
  // The path stays locked while the project path is used, also without a database.
  ui_->edtLocalPath->setEnabled(false);
}

void TDlgSettings::grpSelectPropertiesChange() {
  // Ignored before the dialog is first shown and when grpSave_0 is already on; otherwise the user
  // may switch it on.
  if (!shown_ || GroupChecked("grpSave", 0)) return;
  if (UserInterface().ShowMessage(platform::MessageType::Warning, platform::MessageButtons::YesNo,
                                  kCaption, GetText(490)) == platform::DialogResult::Yes) {
    SetGroupChecked("grpSave", 0, true);
  }
}

void TDlgSettings::OnAdvancedTables() {
  // The advanced tables dialog gets the linked and structure-only states; its result is not used.
  TDlgDataTables dialog(ui_->chkExportLinked->isChecked(), ui_->chkStructureOnly->isChecked(),
                        this);
  dialog.exec();
}

void TDlgSettings::OnCompileNow() {
  // Compiles through the hook when one is given, then reads the compile state again.
  if (hooks_.RunBusyStep) hooks_.RunBusyStep(host::acCmdCompileAllModules);
  RefreshCompileState();
}

void TDlgSettings::OnVersionInfoShow() {
  if (!hooks_.VersionInfo) return;
  const auto type = hooks_.VersionInfo->MessageType;
  const platform::MessageType kinds[] = {platform::MessageType::Information,
                                         platform::MessageType::Warning,
                                         platform::MessageType::Error};
  // MessageType is clamped to 0..2, so any value above 2, such as 5, shows as an error.
  UserInterface().ShowMessage(kinds[std::clamp(type, 0, 2)], platform::MessageButtons::Ok, kCaption,
                              hooks_.VersionInfo->Message);
}

// Asks first; the dialog stays open when the user declines, the hook is missing or returns false,
// or the updater throws.
void TDlgSettings::DoUpdate() {
  if (UserInterface().ShowMessage(platform::MessageType::Confirmation,
                                  platform::MessageButtons::YesNo, kCaption,
                                  GetText(98)) != platform::DialogResult::Yes) {
    return;
  }
  try {
    if (!hooks_.StartUpdater || !hooks_.StartUpdater()) return;
  } catch (const std::exception& e) {
    // Without the updater the host must not be closed.
    UserInterface().ShowError(kCaption, e.what());
    return;
  }
  // Only after the updater started: the request is recorded, all settings are saved and the dialog
  // closes as accepted.
  updateRequested_ = true;
  OnSaveSettings();
  accept();
}

// Runs the tests through the hook and shows five rows; without a summary each value cell shows
// "?".
void TDlgSettings::btnTestAccUnitClick() {
  if (!hooks_.RunTests) return;
  const auto summary = hooks_.RunTests();
  auto* list = ui_->lstTestResults;
  const char* names[] = {"Total", "Passed", "Ignored", "Failed", "Time"};
  for (int row = 0; row < 5; ++row) {
    list->setItem(row, 0, new QTableWidgetItem(names[row]));
    list->setItem(row, 1, new QTableWidgetItem(summary ? QString() : "?"));
  }
  if (!summary) return;
  const int counts[] = {summary->total, summary->passed, summary->ignored, summary->failed};
  for (int row = 0; row < 4; ++row) list->item(row, 1)->setText(QString::number(counts[row]));
  // The elapsed time is formatted with the "%n s" pattern.
  list->item(4, 1)->setText(Q(platform::Format("%n s", {summary->elapsedSeconds})));
}

void TDlgSettings::OnDeleteExternals() {
  // Reached through the Delete key while the externals list has focus.
  const auto selected = ui_->viewExternals->selectedItems();
  if (selected.isEmpty()) return;
  if (!UserInterface().Confirm(kCaption, GetText(115))) return;
  // Kept until the method returns, so it covers the removal and the reload.
  const auto hourglass = UserInterface().ShowHourglass();
  const auto properties = HostOrNull()->CurrentProject()->Properties();
  for (const QTreeWidgetItem* row : selected) {
    const std::string name = row->data(0, Qt::UserRole).toString().toStdString();
    try {
      if (properties->Contains(name)) properties->Remove(name);
    } catch (const std::exception&) {
      // An entry that cannot be removed stays listed.
    }
  }
  // The list is rebuilt from the project, so it shows what actually remains.
  FillExternals();
}

void TDlgSettings::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // From here on grpSelectPropertiesChange may ask questions.
  shown_ = true;
}

// Finds the page holding the control, or the current page without one, and shows that page's help
// context; for example a control on tsExternals opens context 100, as tsObjects does.
void TDlgSettings::FormHelp(const QWidget* control) {
  // Help contexts of the pages; the unit-test page has none.
  static constexpr int kHelpContexts[kPageCount] = {100, 200, 300, 100, 400, 400, 0, 500};
  const auto* tabs = ui_->pcOptionPages;
  const QWidget* page = tabs->currentWidget();
  for (int i = 0; i < tabs->count(); ++i) {
    const QWidget* candidate = tabs->widget(i);
    // Pages do not contain each other, so at most one page matches.
    if (control && (candidate == control || candidate->isAncestorOf(control))) page = candidate;
  }
  for (int i = 0; i < kPageCount; ++i) {
    if (page && page->objectName() == kPages[i] && kHelpContexts[i] != 0) {
      ShowHelpTopic(kHelpContexts[i]);
    }
  }
}

bool TDlgSettings::event(QEvent* event) {
  // A control without a text of its own passes the context-help request up to its dialog; it
  // goes to the add-in's help, never to the platform's.
  if (event->type() == QEvent::WhatsThis) {
    const auto* help = static_cast<QHelpEvent*>(event);
    // childAt returns the deepest child under the point, or null, in which case the current page
    // decides.
    FormHelp(childAt(help->pos()));
    event->accept();
    return true;
  }
  return QDialog::event(event);
}

void TDlgSettings::keyPressEvent(QKeyEvent* event) {
  // Delete in the externals list removes the selected entries; all other keys, Escape included, go
  // to QDialog.
  if (event->key() == Qt::Key_Delete && ui_->viewExternals->hasFocus()) {
    OnDeleteExternals();
    return;
  }
  QDialog::keyPressEvent(event);
}

}  // namespace tavro
