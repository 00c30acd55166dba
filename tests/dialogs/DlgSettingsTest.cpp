// The settings dialog as a user works it: every option changed with clicks and keys lands in
// the configuration file and the database's settings file and comes back in the next dialog;
// the language switch relabels the dialog at once; the host version decides which integration
// items are offered; the project folder input and its checks.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

#include "dialogs/DialogFixture.h"
#include "dialogs/uDlgSettings.h"
#include "foundation/uObjectKinds.h"
#include "platform/text/TextFile.h"

namespace dialogtest {
namespace {

using platform::DialogResult;
using tavro::TDlgSettings;

class SettingsDriver {
 public:
  explicit SettingsDriver(TDlgSettings& dialog) : dialog_(dialog) {
    dialog_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog_));
  }
  template <class W>
  W* Find(const char* name) const {
    W* widget = dialog_.findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  void ShowPage(const char* page) {
    auto* tabs = Find<QTabWidget>("pcOptionPages");
    const int index = tabs->indexOf(Find<QWidget>(page));
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    ASSERT_EQ(tabs->currentIndex(), index) << page;
  }
  void Click(QAbstractButton* button) {
    ASSERT_TRUE(button->isVisible() && button->isEnabled()) << button->objectName().toStdString();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(8, button->height() / 2));
  }
  void Click(const char* name) { Click(Find<QAbstractButton>(name)); }
  void Type(const char* name, const QString& text) {
    auto* edit = Find<QLineEdit>(name);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
  }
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
  TDlgSettings& dialog_;
};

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
  env_.Ui().ExpectMessage(DialogResult::Ok, "must not contain a drive");
  d.Click("chkUseProjectPath");
  EXPECT_FALSE(d.Find<QCheckBox>("chkUseProjectPath")->isChecked());
  d.Click("btnCancel");
}

struct VersionCase {
  int version;
  bool openLastDb, showButtonsEnabled, ownRibbon, functions;
};

class SettingsVersionTest : public ::testing::TestWithParam<VersionCase> {};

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

INSTANTIATE_TEST_SUITE_P(Versions, SettingsVersionTest,
                         ::testing::Values(VersionCase{9, true, true, false, false},
                                           VersionCase{11, true, true, false, true},
                                           VersionCase{14, false, false, true, true}));

}  // namespace
}  // namespace dialogtest
