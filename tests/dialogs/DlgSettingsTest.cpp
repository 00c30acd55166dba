// The settings dialog as a user works it: every option changed with clicks and keys lands in
// the configuration file and the database's settings file and comes back in the next dialog;
// the language switch relabels the dialog at once; the host version decides which integration
// items are offered; the project folder input and its checks.
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include "dialogs/DialogFixture.h"
#include "dialogs/uDlgSettings.h"
#include "foundation/uObjectKinds.h"
#include "platform/text/TextFile.h"
#include "support/DesktopOpenRecorder.h"

namespace dialogtest {
namespace {

using platform::DialogResult;
using tavro::TDlgSettings;

// Drives a settings dialog with real mouse and key events. The constructor shows the dialog and
// waits until it is exposed, so the driver must be created before any widget is used.
class SettingsDriver {
 public:
  explicit SettingsDriver(TDlgSettings& dialog) : dialog_(dialog) {
    dialog_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  }
  // Records a failure that names the missing widget, but still returns the pointer as found.
  template <class W>
  W* Find(const char* name) const {
    W* widget = dialog_.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  // Clicks the page's tab rather than setting the index, so the tab bar's own click handling runs;
  // the assert names the page if switching failed.
  void ShowPage(const char* page) {
    auto* tabs = Find<QTabWidget>("pcOptionPages");
    const int index = tabs->indexOf(Find<QWidget>(page));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << page;
  }
  // Asserts visibility and enablement first, because a click on a hidden or disabled button does
  // nothing and the expectations after it would fail far from the cause.
  void Click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  void Click(const char* name) { Click(Find<QAbstractButton>(name)); }
  // Clears the edit with select-all and Delete, types, then presses Tab so focus leaves it. The
  // dialog reacts once input is finished: the project-folder test reads "\Source" back as
  // "Source/" right after this.
  void Type(const char* name, const QString& text) {
    auto* edit = Find<QLineEdit>(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
  // Typing over the selection replaces the old value, e.g. 250; Tab commits it.
  void SetSpin(const char* name, int value) {
    auto* spin = Find<QSpinBox>(name);
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(value));
    QTest::keyClick(spin, Qt::Key_Tab);
  }
  // Toggles an item of the kind list with the space key.
  void ToggleKind(int kind) {
    auto* list = Find<QListWidget>("ctObjects");
    const QRect rect = list->visualItemRect(list->item(kind));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::keyClick(list, Qt::Key_Space);
  }
  // Moves a combo box down by one entry with the keyboard.
  void ComboDown(const char* name) {
    auto* combo = Find<QComboBox>(name);
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
  }

 private:
  // A reference only: the dialog must outlive the driver, which holds when both are locals and the
  // dialog is declared first.
  TDlgSettings& dialog_;
};

// Every test starts from saved defaults. The project folder gets a trailing slash, and two
// subfolders are created: Extras, which the folder test expects to be offered, and Forms, which it
// does not.
class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = env_.NewDatabase("orders");
    env_.Settings().ProjectFolder = env_.Project().string() + "/";
    fs::create_directories(env_.Project() / "Extras");
    fs::create_directories(env_.Project() / "Forms");
    env_.Settings().WriteDefaultConfiguration();
    ASSERT_TRUE(env_.Settings().SaveSettings());
  }

  DialogEnvironment env_{11};
  fs::path database_;
};

// Takes a snapshot of the defaults, changes every option through the UI, and presses OK. A fresh
// manager then reloads the values. Flags are compared with the negated snapshot, so the test holds
// whatever the defaults are.
TEST_F(SettingsDialogTest, EveryOptionChangedInTheDialogLandsInTheFilesAndComesBack) {
  tavro::TSettingsManager before(false);
  before.LoadSettings();
  {
    TDlgSettings dialog;
    SettingsDriver d(dialog);
    Screenshot(dialog, "settings-objects");
    d.ToggleKind(tavro::okReport);
    d.ToggleKind(tavro::okMacro);
    d.Click("chkAllInOne");
    // Queued before the clicks that follow; the Yes answer is what makes UseObjectDate true after
    // the reload.
    env_.Ui().ExpectMessage(DialogResult::Yes, "Use the object's date as file date?");
    d.Click("grpSelect_2");
    d.ShowPage("tsTableOptions");
    d.Click("chkExportIndexes");
    d.Click("chkExportData");
    d.SetSpin("spnMaxRecords", 250);
    d.Click("chkSeparateData");
    d.Click("chkExportLinked");
    d.SetSpin("spnMaxRecordsLinked", 40);
    d.Click("chkSeparateDataLinked");
    Screenshot(dialog, "settings-tables");
    d.ShowPage("tsOptions");
    d.Type("edtLocalPath", QString::fromStdString((env_.Temp() / "other src").string()));
    d.Click("grpOptions_0");
    d.Click("grpNamingPrefs_2");
    d.Click("grpOverwrite_1");
    Screenshot(dialog, "settings-options");
    d.ShowPage("tsIntegration");
    // Each listed item is clicked once, so each toggles from its default. Items 1 and 5 are left
    // alone; at host version 11 item 5 is disabled, as the version cases show.
    for (int item : {0, 2, 3, 4, 6, 7}) d.Click(dialog.GroupItem("grpIntegrate", item));
    Screenshot(dialog, "settings-integration");
    d.ShowPage("tsBuild");
    d.Type("edtExportMethod", "BeforeExport");
    d.Click("chkExportAsk");
    d.Type("edtImportMethod", "AfterImport");
    d.Click("chkRunOnDialog");
    d.Click("chkImportAsk");
    d.Click("chkRunOnBuild");
    d.Type("edtMDEName", "BeforeMde");
    Screenshot(dialog, "settings-build");
    d.ShowPage("tsInformation");
    Screenshot(dialog, "settings-information");
    d.Click("btnOK");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  }
  // A fresh settings manager reads what the dialog saved.
  tavro::TSettingsManager after(false);
  after.LoadSettings();
  using tavro::TSettingsManager;
  EXPECT_FALSE(after.IsKindEnabled(TSettingsManager::KindBit(tavro::okReport)));
  EXPECT_FALSE(after.IsKindEnabled(TSettingsManager::KindBit(tavro::okMacro)));
  EXPECT_TRUE(after.IsKindEnabled(TSettingsManager::KindBit(tavro::okForm)));
  // Each of these was clicked exactly once, so it must differ from its default.
  EXPECT_EQ(after.AllInOne, !before.AllInOne);
  EXPECT_EQ(after.SelectObjects, 2);
  EXPECT_TRUE(after.UseObjectDate) << "answered Yes to text 490";
  EXPECT_EQ(after.ExportIndexes, !before.ExportIndexes);
  EXPECT_EQ(after.ExportData, !before.ExportData);
  EXPECT_EQ(after.MaxRecords, 250);
  EXPECT_EQ(after.SeparateData, !before.SeparateData);
  EXPECT_EQ(after.ExportLinked, !before.ExportLinked);
  EXPECT_EQ(after.MaxRecordsLinked, 40);
  EXPECT_EQ(after.SeparateDataLinked, !before.SeparateDataLinked);
  EXPECT_EQ(after.ProjectFolder, (env_.Temp() / "other src").string() + "/");
  EXPECT_EQ(after.Logging, !before.Logging);
  // 2 matches the clicked grpNamingPrefs_2, and grpOverwrite_1 turns Overwrite off.
  EXPECT_EQ(after.EffectiveNamingPref(), 2);
  EXPECT_FALSE(after.Overwrite);
  EXPECT_EQ(after.ApplicationMaximize, !before.ApplicationMaximize);
  EXPECT_EQ(after.ForceCompile, !before.ForceCompile);
  EXPECT_EQ(after.DisableCorrection, !before.DisableCorrection);
  EXPECT_EQ(after.OpenLastDB, !before.OpenLastDB);
  EXPECT_EQ(after.WarnOptical, !before.WarnOptical);
  EXPECT_EQ(after.ClearRegistry, !before.ClearRegistry);
  EXPECT_EQ(after.ExportMethod, "BeforeExport");
  EXPECT_TRUE(after.ExportAsk);
  EXPECT_EQ(after.ImportMethod, "AfterImport");
  EXPECT_TRUE(after.RunOnDialog);
  EXPECT_TRUE(after.ImportAsk);
  EXPECT_TRUE(after.RunOnBuild);
  EXPECT_EQ(after.MDEName, "BeforeMde");
  // The database's settings file holds its options.
  const auto lines = platform::ReadTextLines(tavro::ChangeFileExt(database_.string(), ".tavro"));
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], (env_.Temp() / "other src").string() + "/");
  EXPECT_EQ(lines[4], "BeforeExport");
  EXPECT_EQ(lines[11], "2");

  // And back: the next dialog shows what was saved.
  TDlgSettings again;
  SettingsDriver d(again);
  EXPECT_EQ(d.Find<QLineEdit>("edtExportMethod")->text(), "BeforeExport");
  EXPECT_EQ(d.Find<QSpinBox>("spnMaxRecords")->value(), 250);
  EXPECT_TRUE(again.GroupItem("grpNamingPrefs", 2)->isChecked());
  EXPECT_TRUE(again.GroupItem("grpOverwrite", 1)->isChecked());
  EXPECT_EQ(d.Find<QListWidget>("ctObjects")->item(tavro::okReport)->checkState(), Qt::Unchecked);
}

// Pressing Up in cmbLang changes Settings().Language to 1000 at once, and the label switches to
// text 41 without OK. LanguageAtOpen keeps 2000 even after Cancel.
TEST_F(SettingsDialogTest, TheLanguageSwitchRelabelsAtOnce) {
  env_.Settings().Language = 2000;
  TDlgSettings dialog;
  SettingsDriver d(dialog);
  EXPECT_EQ(dialog.LanguageAtOpen(), 2000);
  EXPECT_EQ(d.Find<QCheckBox>("chkExportData")->text(), "Export data");
  d.ShowPage("tsOptions");
  auto* combo = d.Find<QComboBox>("cmbLang");
  combo->setFocus();
  QTest::keyClick(combo, Qt::Key_Up);
  EXPECT_EQ(env_.Settings().Language, 1000);
  EXPECT_EQ(d.Find<QCheckBox>("chkExportData")->text(), QString::fromStdString(tavro::GetText(41)));
  EXPECT_NE(d.Find<QCheckBox>("chkExportData")->text(), "Export data");
  Screenshot(dialog, "settings-german");
  d.Click("btnCancel");
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(dialog.LanguageAtOpen(), 2000) << "what the caller restores";
}

// Trace: "\Source" loses its leading backslash and gains a trailing slash. A full path lists the
// subfolders that are not kind folders, here just Extras. A path with a drive is kept in the edit,
// but checking chkUseProjectPath warns and leaves the box unchecked.
TEST_F(SettingsDialogTest, TheProjectFolderInputIsChecked) {
  TDlgSettings dialog;
  SettingsDriver d(dialog);
  d.ShowPage("tsOptions");
  d.Type("edtLocalPath", "\\Source");
  EXPECT_EQ(d.Find<QLineEdit>("edtLocalPath")->text(), "Source/");
  // The subfolders that are not kind folders are offered as additional folders.
  d.Type("edtLocalPath", QString::fromStdString(env_.Project().string()));
  auto* additional = d.Find<QListWidget>("cbbAdditional");
  ASSERT_EQ(additional->count(), 1);
  EXPECT_EQ(additional->item(0)->text(), "Extras");
  // A relative project folder must not name a drive.
  d.Type("edtLocalPath", "D:\\Src\\");
  // Queued before the click that raises the warning.
  env_.Ui().ExpectMessage(DialogResult::Ok, "must not contain a drive");
  d.Click("chkUseProjectPath");
  EXPECT_FALSE(d.Find<QCheckBox>("chkUseProjectPath")->isChecked());
  d.Click("btnCancel");
}

// A database that shows all eight pages: an external object entry and a reference to the
// unit-test framework, with a test class of one passing and one failing test.
class SettingsAllPagesTest : public SettingsDialogTest {
 protected:
  // Adds a project property named kExternal holding a relative path. It writes a small
  // type-library description with the framework's name and GUID, adds it as a reference, and loads
  // a test class whose second test calls Assert.Fail.
  void SetUp() override {
    SettingsDialogTest::SetUp();
    env_.App().CurrentProject()->Properties()->Add(
        kExternal, com::Variant(std::string("../shared/Modul Extern.bas")));
    const fs::path library = env_.Temp() / "AccUnit.tlb";
    platform::WriteTextFile(library, std::string("[TypeLib]\nName=AccUnit\nGUID=") +
                                         standin::kTestFrameworkGuid + "\n");
    env_.App().VBE()->ActiveVBProject()->References()->AddFromFile(library.string());
    env_.Load(host::acModule, "CustomerTests",
              "VERSION 1.0 CLASS\r\nBEGIN\r\n  MultiUse = -1  'True\r\nEND\r\n"
              "Attribute VB_Name = \"CustomerTests\"\r\nOption Compare Database\r\n"
              "'AccUnit:TestClass\r\n\r\nPublic Sub TotalIsRight()\r\nEnd Sub\r\n\r\n"
              "Public Sub TotalIsWrong()\r\n    Assert.Fail \"not yet\"\r\nEnd Sub\r\n");
  }
  // What the layer above gives the dialog: the host's compile command and test suite.
  tavro::TSettingsHooks Hooks() {
    tavro::TSettingsHooks hooks;
    hooks.RunBusyStep = [this](int step) {
      env_.App().RunCommand(step);
      return true;
    };
    hooks.RunTests = [this]() -> std::optional<host::TestSummary> {
      return env_.App().CreateTestSuite()->RunAll(env_.App());
    };
    return hooks;
  }
  // The same name is used to add the property and to check afterwards that removing the external
  // deleted it.
  static constexpr const char* kExternal = "svn:external|2|Modul Extern.bas";
};

// All eight tabs must be visible and carry an icon. Each must lie wholly inside the tab bar and be
// at least as wide as its text's advance, so no label is clipped.
TEST_F(SettingsAllPagesTest, EveryTabFitsAndTheCompileTestAndExternalsButtonsWork) {
  TDlgSettings dialog(Hooks());
  SettingsDriver d(dialog);
  auto* tabs = d.Find<QTabWidget>("pcOptionPages");
  const QTabBar* bar = tabs->tabBar();
  ASSERT_EQ(tabs->count(), 8);
  for (int i = 0; i < tabs->count(); ++i) {
    const std::string name = tabs->tabText(i).toStdString();
    ASSERT_TRUE(tabs->isTabVisible(i)) << name;
    EXPECT_FALSE(tabs->tabIcon(i).isNull()) << name;
    EXPECT_TRUE(bar->rect().contains(bar->tabRect(i))) << name << " is cut off";
    EXPECT_GE(bar->tabRect(i).width(), bar->fontMetrics().horizontalAdvance(tabs->tabText(i)))
        << name << " is written across";
  }
  Screenshot(dialog, "settings-all-pages");

  // The path bar shows the page's name and picture.
  d.ShowPage("tsInformation");
  auto* pathBar = d.Find<QAbstractButton>("pbTop");
  EXPECT_EQ(pathBar->text().toStdString(), tavro::GetText(8));
  // Icons are compared through 16-pixel images, since QIcon itself cannot be compared for
  // equality.
  EXPECT_EQ(pathBar->icon().pixmap(16).toImage(),
            tabs->tabIcon(tabs->currentIndex()).pixmap(16).toImage());
  EXPECT_EQ(d.Find<QLabel>("lblCompiled")->text(), "No");
  // The compile button flips the label from No to Yes and disables itself, and the host then
  // reports itself compiled.
  d.Click("btnCompileNow");
  EXPECT_EQ(d.Find<QLabel>("lblCompiled")->text(), "Yes");
  EXPECT_FALSE(d.Find<QPushButton>("btnCompileNow")->isEnabled());
  EXPECT_TRUE(env_.App().IsCompiled());

  d.ShowPage("tsPruvit");
  d.Click("btnTestAccUnit");
  auto* results = d.Find<QTableWidget>("lstTestResults");
  // With one passing and one failing test, rows 0 to 3 of column 1 read 2, 1, 0, 1, and row 4
  // holds a duration ending in " s".
  const char* expected[] = {"2", "1", "0", "1"};
  for (int row = 0; row < 4; ++row) {
    ASSERT_NE(results->item(row, 1), nullptr) << row;
    EXPECT_EQ(results->item(row, 1)->text().toStdString(), expected[row]) << row;
  }
  EXPECT_TRUE(results->item(4, 1)->text().endsWith(" s"));
  Screenshot(dialog, "settings-unit-tests");

  d.ShowPage("tsExternals");
  auto* externals = d.Find<QTreeWidget>("viewExternals");
  ASSERT_EQ(externals->topLevelItemCount(), 1);
  EXPECT_EQ(externals->topLevelItem(0)->text(0), "Modul Extern.bas");
  EXPECT_FALSE(externals->topLevelItem(0)->icon(0).isNull()) << "the kind's picture";
  Screenshot(dialog, "settings-externals");
  const QRect row = externals->visualItemRect(externals->topLevelItem(0));
  QTest::mouseClick(externals->viewport(), Qt::LeftButton, {}, row.center());
  // The confirmation for the Delete key is queued first. Yes removes both the tree row and the
  // project property.
  env_.Ui().ExpectMessage(DialogResult::Yes, "Remove the external links");
  QTest::keyClick(externals, Qt::Key_Delete);
  EXPECT_EQ(externals->topLevelItemCount(), 0);
  EXPECT_FALSE(env_.App().CurrentProject()->Properties()->Contains(kExternal));
  d.Click("btnCancel");
}

struct UpdateCase {
  const char* name;
  DialogResult answer;  // to "Access must be terminated"
  const char* failure;  // what starting the updater throws; empty: it starts
  bool closes;
};

class SettingsUpdateTest : public SettingsDialogTest,
                           public ::testing::WithParamInterface<UpdateCase> {};

// StartUpdater counts its calls and throws the case's text when it is non-empty. Only a Yes answer
// starts it. The dialog closes Accepted, with UpdateRequested set, only when the updater started;
// a thrown text is shown as an OK message and the dialog stays open.
TEST_P(SettingsUpdateTest, TheUpdateButtonClosesOnlyWhenTheUpdaterStarted) {
  const UpdateCase& c = GetParam();
  int started = 0;
  tavro::TSettingsHooks hooks;
  hooks.StartUpdater = [&] {
    ++started;
    if (*c.failure) throw std::runtime_error(c.failure);
    return true;
  };
  // The update check found a newer version with an update package.
  env_.Settings().VersionCheck = true;
  // The version check is switched on and saved before the dialog is built, so the information page
  // shows the hooked version info.
  ASSERT_TRUE(env_.Settings().SaveSettings());
  tavro::TVersionInfo newer;
  newer.CurrentVersion = "99.0.0.1";
  newer.UpdateURLs = "https://updates.example/tavro_svn.so";
  newer.UpdateSizes = "1000";
  hooks.VersionInfo = newer;
  TDlgSettings dialog(std::move(hooks));
  SettingsDriver d(dialog);
  d.ShowPage("tsInformation");
  EXPECT_TRUE(d.Find<QLabel>("lblVersionCheck")->text().contains("99.0.0.1"));
  if (c.answer == DialogResult::Yes && !*c.failure) Screenshot(dialog, "settings-update");
  env_.Ui().ExpectMessage(c.answer, "Access must be terminated");
  if (*c.failure) env_.Ui().ExpectMessage(DialogResult::Ok, c.failure);
  d.Click("btnUpdate");
  EXPECT_EQ(started, c.answer == DialogResult::Yes ? 1 : 0);
  EXPECT_EQ(dialog.UpdateRequested(), c.closes);
  EXPECT_EQ(dialog.isVisible(), !c.closes);
  if (c.closes) {
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
  } else {
    d.Click("btnCancel");
  }
}

// The generator names each case by its name field, so failures read as Confirmed, Declined or
// UpdaterMissing.
INSTANTIATE_TEST_SUITE_P(
    Answers, SettingsUpdateTest,
    ::testing::Values(UpdateCase{"Confirmed", DialogResult::Yes, "", true},
                      UpdateCase{"Declined", DialogResult::No, "", false},
                      UpdateCase{"UpdaterMissing", DialogResult::Yes,
                                 "The updater '/opt/tavro/tavro_updater' is missing", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct HelpCase {
  const char* control;
  const char* page;  // shown first
  const char* topic;
};

class SettingsHelpTest : public SettingsDialogTest,
                         public ::testing::WithParamInterface<HelpCase> {};

// The title bar's help button and a click on a control: the topic of the control's page opens.
TEST_P(SettingsHelpTest, ContextHelpOpensTheTopicOfTheControlsPage) {
  const HelpCase& c = GetParam();
  const testsupport::DesktopOpenRecorder desktop(env_.Temp());
  TDlgSettings dialog;
  SettingsDriver d(dialog);
  d.ShowPage(c.page);
  auto* control = d.Find<QWidget>(c.control);
  const QPoint at(4, 4);
  QHelpEvent help(QEvent::WhatsThis, at, control->mapToGlobal(at));
  QApplication::sendEvent(control, &help);
  EXPECT_EQ(fs::path(desktop.WaitForOpened()).filename(), c.topic);
  d.Click("btnCancel");
}

INSTANTIATE_TEST_SUITE_P(
    Controls, SettingsHelpTest,
    ::testing::Values(HelpCase{"chkExportData", "tsTableOptions", "tableoptions.html"},
                      HelpCase{"grpIntegrate_0", "tsIntegration", "integration.html"},
                      HelpCase{"btnOK", "tsOptions", "settings.html"}),
    [](const auto& info) { return std::string(info.param.control); });

// Whether integration items 4, 1 and 5 and the function kind are enabled at the given host
// version.
struct VersionCase {
  int version;
  bool openLastDb, showButtonsEnabled, ownRibbon, functions;
};

class SettingsVersionTest : public ::testing::TestWithParam<VersionCase> {};

// Own environment per version, with no database, so tsBuild stays hidden. Trace: at 9 and 11,
// items 4 and 1 are enabled and item 5 is not; at 14 all three flip. Data macros are enabled only
// from 13 upward.
TEST_P(SettingsVersionTest, TheHostVersionDecidesTheOfferedItems) {
  const VersionCase& c = GetParam();
  DialogEnvironment env(c.version);
  TDlgSettings dialog;
  SettingsDriver d(dialog);
  EXPECT_EQ(dialog.GroupItem("grpIntegrate", 4)->isEnabled(), c.openLastDb);
  EXPECT_EQ(dialog.GroupItem("grpIntegrate", 1)->isEnabled(), c.showButtonsEnabled);
  EXPECT_EQ(dialog.GroupItem("grpIntegrate", 5)->isEnabled(), c.ownRibbon);
  if (c.version >= 12) {
    EXPECT_TRUE(dialog.GroupItem("grpIntegrate", 1)->isChecked());
  }
  auto* kinds = d.Find<QListWidget>("ctObjects");
  EXPECT_EQ(bool(kinds->item(tavro::okFunction)->flags() & Qt::ItemIsEnabled), c.functions);
  EXPECT_EQ(bool(kinds->item(tavro::okDataMacro)->flags() & Qt::ItemIsEnabled), c.version >= 13);
  // Without a database the per-database pages are hidden.
  auto* tabs = d.Find<QTabWidget>("pcOptionPages");
  EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(d.Find<QWidget>("tsBuild"))));
  if (c.version == 14) Screenshot(dialog, "settings-version14");
  d.Click("btnCancel");
}

// Version 9 differs from 11 only in the function kind, which it does not enable.
INSTANTIATE_TEST_SUITE_P(Versions, SettingsVersionTest,
                         ::testing::Values(VersionCase{9, true, true, false, false},
                                           VersionCase{11, true, true, false, true},
                                           VersionCase{14, false, false, true, true}));

}  // namespace
}  // namespace dialogtest
