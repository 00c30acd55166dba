// The properties page and the command bar page of the import/export dialog driven by clicks:
// properties written to the project folder and set again in the database, the custom bars of
// a database listed without the built-in ones, a bar exported and imported with its faces, and
// a command icon put on a real button.
#include <QClipboard>
#include <QGuiApplication>

#include <pugixml.hpp>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "addin/host/Office.h"
#include "dialogs/DialogFixture.h"
#include "engine/uObjectIO.h"
#include "foundation/uObjectKinds.h"
#include "standins/access/ui/CommandBars.h"

namespace dialogtest {
namespace {

namespace office = host::office;
using tavro::TDlgImExport;

// ---- the properties page ----

class PropertiesPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    // Only the properties kind is switched on, so the dialog lists nothing else.
    env_.Settings().SetValidObjects(tavro::TSettingsManager::KindBit(tavro::okProperties));
    auto db = env_.App().CurrentDb();
    // Two properties are set on the database itself and one on the SummaryInfo document, which
    // gives two context groups in the file.
    ASSERT_TRUE(tavro::SetObjectProperty(*db, "AppTitle", com::Variant("Kunden 2026")));
    ASSERT_TRUE(tavro::SetObjectProperty(*db, "Build Date", com::Variant("2026")));
    ASSERT_TRUE(tavro::SetObjectProperty(SummaryInfo(), "Author", com::Variant("Huber")));
  }

  host::dao::Document& SummaryInfo() {
    // The document is kept in summaryInfo_, so the returned reference stays valid after the call
    // returns.
    summaryInfo_ =
        env_.App().CurrentDb()->Containers()->Item("Databases")->Documents()->Item("SummaryInfo");
    return *summaryInfo_;
  }
  static std::string ValueOf(host::dao::PropertyOwner& owner, const std::string& name) {
    auto property = owner.Properties()->Find(name);
    return property ? property->Value().toStringOr("") : "<none>";
  }
  fs::path PropertiesFile() const {
    return env_.Project() /
           tavro::ObjectFileName(tavro::KindLetter(tavro::okProperties), "Properties");
  }
  // The entries of the properties file as (context element, name, value).
  std::set<std::tuple<std::string, std::string, std::string>> FileEntries() const {
    // Each child of <Properties> is a context group, such as CurrentDb or SummaryInfo, whose
    // entries carry name and value attributes; a set makes the order of entries irrelevant.
    pugi::xml_document document;
    EXPECT_TRUE(document.load_file(PropertiesFile().c_str())) << PropertiesFile();
    std::set<std::tuple<std::string, std::string, std::string>> entries;
    for (const pugi::xml_node group : document.child("Properties").children()) {
      for (const pugi::xml_node entry : group.children()) {
        entries.emplace(group.name(), entry.attribute("name").value(),
                        entry.attribute("value").value());
      }
    }
    return entries;
  }
  // Runs the export dialog with the named properties clicked.
  void Export(const std::vector<std::string>& names) {
    TDlgImExport dialog(tavro::imExport, false);
    DialogDriver driver(dialog);
    driver.Open();
    for (const std::string& name : names) ASSERT_TRUE(driver.ClickRow(tavro::okProperties, name));
    driver.ClickOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // ProcessedCount must equal the number of clicked rows, one per property.
    EXPECT_EQ(dialog.ProcessedCount(), static_cast<int>(names.size()));
    EXPECT_EQ(dialog.FailedObjectCount(), 0);
  }

  DialogEnvironment env_{11};
  std::shared_ptr<host::dao::Document> summaryInfo_;
};

TEST_F(PropertiesPageTest, ExportWritesTheClickedPropertiesOfEachRunIntoTheFile) {
  {
    TDlgImExport dialog(tavro::imExport, false);
    DialogDriver driver(dialog);
    driver.Open();
    const std::vector<std::string> names = driver.Names(tavro::okProperties);
    for (const char* name : {"AppTitle", "Build Date", "Author"}) {
      EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    }
    ASSERT_TRUE(driver.ClickRow(tavro::okProperties, "AppTitle"));
    ASSERT_TRUE(driver.ClickRow(tavro::okProperties, "Author"));
    // The tab text counts the clicked rows: two clicks give "Properties (2)".
    EXPECT_EQ(driver.Pages()->tabText(tavro::okProperties).toStdString(), "Properties (2)");
    Screenshot(dialog, "export-properties");
    driver.ClickOK();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FailedObjectCount(), 0);
  }
  using Entries = std::set<std::tuple<std::string, std::string, std::string>>;
  EXPECT_EQ(FileEntries(), (Entries{{"CurrentDb", "AppTitle", "Kunden 2026"},
                                    {"SummaryInfo", "Author", "Huber"}}));
  // The log line counts both clicked properties, though they came from two different owners.
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects exported! ]-->"), 1);

  // A second run writes a file of its own rows only.
  Export({"Build Date"});
  EXPECT_EQ(FileEntries(), (Entries{{"CurrentDb", "Build Date", "2026"}}));
}

TEST_F(PropertiesPageTest, ImportSetsTheClickedPropertiesOfTheFileInTheDatabase) {
  // All three are exported, then two values are changed and Author is deleted, so the import must
  // write values back and also create one.
  Export({"AppTitle", "Author", "Build Date"});
  auto db = env_.App().CurrentDb();
  ASSERT_TRUE(tavro::SetObjectProperty(*db, "AppTitle", com::Variant("changed")));
  ASSERT_TRUE(tavro::SetObjectProperty(*db, "Build Date", com::Variant("1999")));
  SummaryInfo().Properties()->Delete("Author");
  ASSERT_EQ(ValueOf(SummaryInfo(), "Author"), "<none>");

  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  std::vector<std::string> listed = driver.Names(tavro::okProperties);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"AppTitle", "Author", "Build Date"}));
  ASSERT_TRUE(driver.ClickRow(tavro::okProperties, "AppTitle"));
  ASSERT_TRUE(driver.ClickRow(tavro::okProperties, "Author"));
  Screenshot(dialog, "import-properties");
  driver.ClickOK();

  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.ProcessedCount(), 2);
  EXPECT_EQ(dialog.FailedObjectCount(), 0);
  EXPECT_EQ(ValueOf(*db, "AppTitle"), "Kunden 2026");
  EXPECT_EQ(ValueOf(SummaryInfo(), "Author"), "Huber");
  EXPECT_EQ(ValueOf(*db, "Build Date"), "1999") << "not clicked, not imported";
  EXPECT_EQ(env_.CountLog("<--[ 2 Objects imported! ]-->"), 1);
}

// ---- the command bar page ----

office::ControlOptions Button() {
  // Default options; the As casts below show that Add turns them into a button.
  return {};
}

template <typename T>
std::shared_ptr<T> As(const std::shared_ptr<office::CommandBarControl>& control) {
  // As throws instead of returning null, so a control of the wrong type ends the test at that
  // point.
  auto typed = std::dynamic_pointer_cast<T>(control);
  if (!typed) throw std::runtime_error("the control is not of the expected type");
  return typed;
}

class CommandBarPageTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    env_.NewDatabase();
    env_.Settings().SetValidObjects(tavro::TSettingsManager::KindBit(tavro::okBar));
    standin::StandinCommandBars::Options options;
    // The parameter is the host version; it sets up both the command bars and the environment.
    options.version = GetParam();
    env_.App().SetCommandBars(standin::StandinCommandBars::Create(options));
    ASSERT_TRUE(Bars());
  }

  std::shared_ptr<office::CommandBars> Bars() { return env_.App().CommandBars(); }
  std::shared_ptr<office::CommandBar> AddBar(const std::string& name,
                                             office::MsoBarPosition position) {
    office::BarOptions options;
    options.name = name;
    options.position = position;
    return Bars()->Add(options);
  }
  // A toolbar with a button showing command icon `icon` and a button of a built-in face.
  void MakeToolbar(const std::string& name, int icon) {
    auto controls = AddBar(name, office::msoBarTop)->Controls();
    auto drawn = As<office::CommandBarButton>(controls->Add(Button()));
    drawn->SetCaption("Exportieren");
    // The first button gets a drawn command icon and the second a built-in face, so one bar
    // carries both kinds of face.
    tavro::DataModule()->SetButtonFace(*drawn, icon);
    auto plain = As<office::CommandBarButton>(controls->Add(Button()));
    plain->SetCaption("Drucken");
    plain->SetFaceId(4);
  }

  // GetParam is already available while the fixture is constructed, so env_ starts on the version
  // under test.
  DialogEnvironment env_{GetParam()};
};

// The text of a column of the bar page, by its header, in the row showing `name`.
std::string CellOf(QTableView& grid, const std::string& name, const std::string& header) {
  QAbstractItemModel& model = *grid.model();
  for (int column = 0; column < model.columnCount(); ++column) {
    if (model.headerData(column, Qt::Horizontal).toString().toStdString() != header) continue;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (model.index(row, 0).data().toString().toStdString() == name) {
        return model.index(row, column).data().toString().toStdString();
      }
    }
  }
  return "<none>";
}

TEST_P(CommandBarPageTest, ListsTheCustomBarsOfTheDatabaseButNoBuiltInBar) {
  MakeToolbar("Kunden", 3);
  AddBar("Kontext", office::msoBarPopup)->Controls()->Add(Button())->SetCaption("Bearbeiten");
  std::vector<std::string> builtIn;
  // The bar collection is indexed from 1, up to and including Count.
  for (int index = 1; index <= Bars()->Count(); ++index) {
    if (Bars()->Item(index)->BuiltIn()) builtIn.push_back(Bars()->Item(index)->Name());
  }
  // Built-in bars must exist, or their absence from the list would prove nothing.
  ASSERT_FALSE(builtIn.empty());

  TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  std::vector<std::string> listed = driver.Names(tavro::okBar);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{"Kontext", "Kunden"}));
  QTableView& grid = *driver.Grid(tavro::okBar);
  EXPECT_EQ(CellOf(grid, "Kunden", "Type"), "Normal");
  EXPECT_EQ(CellOf(grid, "Kunden", "Controls"), "2");
  EXPECT_EQ(CellOf(grid, "Kontext", "Type"), "Popup");
  EXPECT_EQ(CellOf(grid, "Kontext", "Controls"), "1");
  // The grid shows the bar with more controls first.
  EXPECT_EQ(driver.Names(tavro::okBar).front(), "Kunden");
  driver.ShowPage(tavro::okBar);
  Screenshot(dialog, "export-bars-" + std::to_string(GetParam()));
}

TEST_P(CommandBarPageTest, ABarWithACommandIconMakesTheRoundTripThroughTheDialog) {
  constexpr int kIcon = 5;
  MakeToolbar("Kunden", kIcon);
  MakeToolbar("Lager", 2);
  // The face is read before the export, as the reference the imported picture must match.
  const QImage face = tavro::DataModule()->ButtonFace(kIcon).first;
  ASSERT_FALSE(face.isNull());
  {
    TDlgImExport dialog(tavro::imExport, false);
    DialogDriver driver(dialog);
    driver.Open();
    ASSERT_TRUE(driver.ClickRow(tavro::okBar, "Kunden"));
    driver.ClickOK();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.FailedObjectCount(), 0);
  }
  const fs::path file =
      env_.Project() / tavro::ObjectFileName(tavro::KindLetter(tavro::okBar), "Kunden");
  ASSERT_TRUE(fs::exists(file));
  // Only the clicked bar is written; Lager stays without a file.
  EXPECT_FALSE(
      fs::exists(env_.Project() / tavro::ObjectFileName(tavro::KindLetter(tavro::okBar), "Lager")));
  // The bar is deleted, so the import has to create it anew.
  Bars()->Item("Kunden")->Delete();
  ASSERT_FALSE(tavro::ObjectExists(tavro::okBar, "Kunden"));

  TDlgImExport dialog(tavro::imImport, false);
  DialogDriver driver(dialog);
  driver.Open();
  EXPECT_EQ(driver.Names(tavro::okBar), std::vector<std::string>{"Kunden"});
  ASSERT_TRUE(driver.ClickRow(tavro::okBar, "Kunden"));
  driver.ClickOK();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.FailedObjectCount(), 0);

  ASSERT_TRUE(tavro::ObjectExists(tavro::okBar, "Kunden"));
  auto controls = Bars()->Item("Kunden")->Controls();
  ASSERT_EQ(controls->Count(), 2);
  auto drawn = As<office::CommandBarButton>(controls->Item(1));
  EXPECT_EQ(drawn->Caption(), "Exportieren");
  // A drawn face comes back as a picture with FaceId 0, while the built-in face keeps its id of 4.
  EXPECT_EQ(drawn->FaceId(), 0);
  EXPECT_EQ(drawn->Picture().convertToFormat(QImage::Format_RGB32), face);
  EXPECT_EQ(As<office::CommandBarButton>(controls->Item(2))->FaceId(), 4);
}

// The command icon goes onto a button of the host: pasted from the clipboard on the older
// hosts, set as picture and mask on the newer ones; an icon that does not exist changes nothing.
TEST_P(CommandBarPageTest, AButtonGetsTheCommandIconAsItsFace) {
  auto bar = AddBar("Werkzeuge", office::msoBarTop);
  auto button = As<office::CommandBarButton>(bar->Controls()->Add(Button()));
  button->SetFaceId(59);
  const auto dm = tavro::DataModule();
  // Icon 1000 yields nothing, so the button keeps FaceId 59.
  dm->SetButtonFace(*button, 1000);
  EXPECT_EQ(button->FaceId(), 59);

  const auto [bitmap, mask] = dm->ButtonFace(7);
  ASSERT_FALSE(bitmap.isNull());
  dm->SetButtonFace(*button, 7);
  // Setting a drawn face resets FaceId to 0.
  EXPECT_EQ(button->FaceId(), 0);
  EXPECT_EQ(button->Picture().convertToFormat(QImage::Format_RGB32), bitmap);
  // Hosts above 10 take picture and mask; version 10 gets the image through the clipboard, which
  // is why the clipboard holds the bitmap afterwards.
  if (GetParam() > 10) {
    EXPECT_EQ(button->Mask().convertToFormat(QImage::Format_RGB32), mask);
  } else {
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), bitmap);
  }
}

// The tests are named Version10 and Version11 after the host version they run on.
INSTANTIATE_TEST_SUITE_P(Hosts, CommandBarPageTest, ::testing::Values(10, 11),
                         [](const auto& info) { return "Version" + std::to_string(info.param); });

}  // namespace
}  // namespace dialogtest
