// The object inspector and the property editor, opened from the import/export dialog by a
// double-click as the user opens them.
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include "dialogs/DialogFixture.h"
#include "dialogs/uDlgObjectInspector.h"
#include "dialogs/uDlgPropertyEditor.h"
#include "foundation/uObjectKinds.h"

namespace dialogtest {
namespace {

// Runs `look` on the modal window that the next action opens, then closes it.
template <typename Look>
void WhenModalOpens(Look look) {
  // singleShot(0) only queues the check on the event loop, so it runs once the next blocking call,
  // here the double-click that opens the modal inspector, spins that window's own loop; `look` is
  // captured by value because WhenModalOpens returns long before the timer fires.
  QTimer::singleShot(0, [look] {
    QWidget* modal = QApplication::activeModalWidget();
    // An ASSERT inside the lambda only leaves the lambda, so without a modal window the test
    // carries on and fails later at the check that no names were read.
    ASSERT_NE(modal, nullptr) << "no modal window opened";
    look(*modal);
  });
}

// Reads the text of one column, top row first; every cell must hold an item, because
// QTableWidget::item returns null for an empty cell.
std::vector<std::string> Column(QTableWidget& grid, int column) {
  std::vector<std::string> texts;
  for (int row = 0; row < grid.rowCount(); ++row) {
    texts.push_back(grid.item(row, column)->text().toStdString());
  }
  return texts;
}

TEST(ObjectInspector, ADoubleClickShowsTheFormsPropertiesSortedByName) {
  DialogEnvironment env(11);
  env.NewDatabase();
  env.Load(host::acForm, "frmMain", kFormText);
  auto document = env.App().CurrentDb()->Containers()->Item("Forms")->Documents()->Item("frmMain");
  document->Properties()->Append(
      document->CreateProperty("Description", host::dao::dbText, std::string("The main form")));
  env.Settings().SetValidObjects(0x0004);
  tavro::TDlgImExport dialog(tavro::imExport, false);
  DialogDriver driver(dialog);
  driver.Open();
  driver.ShowPage(tavro::okForm);
  QTableView* grid = driver.Grid(tavro::okForm);
  // visualRect is in viewport coordinates, which is why the clicks below go to grid->viewport()
  // and not to the view; the target is the second cell of the first row.
  const QRect cell = grid->visualRect(grid->model()->index(0, 1));

  std::vector<std::string> names;
  std::vector<std::string> values;
  // The handler must be queued before the double-click, because the inspector's modal loop keeps
  // mouseDClick from returning until the window closes; names and values are captured by reference
  // and outlive the call.
  WhenModalOpens([&](QWidget& inspector) {
    auto* properties = inspector.findChild<QTableWidget*>("tvProperties");
    names = Column(*properties, 0);
    values = Column(*properties, 1);
    Screenshot(inspector, "inspector");
    // Cancel ends the modal loop, which lets the blocked double-click below return.
    QTest::mouseClick(inspector.findChild<QPushButton*>("btnCancel"), Qt::LeftButton);
  });
  // A double-click as the system delivers it: a click, then a second press seen as double.
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());

  ASSERT_FALSE(names.empty());
  // is_sorted uses std::string's operator<, so the order is byte-wise and uppercase names sort
  // before lowercase ones.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  const auto description = std::find(names.begin(), names.end(), "Description");
  ASSERT_NE(description, names.end());
  // The distance from begin is the row index, and it also indexes values because both vectors were
  // read from the same rows in the same order.
  EXPECT_EQ(values[static_cast<std::size_t>(description - names.begin())], "The main form");
  EXPECT_TRUE(dialog.isVisible()) << "the import/export dialog stays open";
}

TEST(ObjectInspector, MissingObjectsAndSpecificationsGiveNoRows) {
  DialogEnvironment env(11);
  env.NewDatabase();
  // Each call expects an empty row list: a form that does not exist, a specification in a new
  // database that holds none, and the view kind for any name.
  EXPECT_TRUE(tavro::ReadObjectProperties(tavro::okForm, "frmMissing").empty());
  EXPECT_TRUE(tavro::ReadObjectProperties(tavro::okSpec, "Import-O'Brien").empty());
  EXPECT_TRUE(tavro::ReadObjectProperties(tavro::okView, "anything").empty());
}

TEST(ObjectInspector, AnIdentifierShowsAsAGuidInBraces) {
  const std::vector<std::uint8_t> bytes = {0x40, 0xFC, 0x29, 0x6B, 0x47, 0xCA, 0x67, 0x10,
                                           0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA};
  // Sixteen bytes are shown as an identifier in the braced 8-4-4-4-12 form.
  EXPECT_EQ(tavro::InspectorValueText(com::Variant(bytes)),
            "{6B29FC40-CA47-1067-B31D-00DD010662DA}");
  // Any other byte count shows as uppercase hex with two digits per byte, so {1, 0xAB} gives
  // "01AB"; Null gives an empty text and an integer its decimal form.
  EXPECT_EQ(tavro::InspectorValueText(com::Variant(std::vector<std::uint8_t>{1, 0xAB})), "01AB");
  EXPECT_EQ(tavro::InspectorValueText(com::Variant::Null()), "");
  EXPECT_EQ(tavro::InspectorValueText(com::Variant(std::int32_t{42})), "42");
}

// context goes into the row's ObjectType and type into its PropertyType; value is the stored text
// the editor starts from.
struct EditorCase {
  int context;
  int type;
  std::string value;
  const char* editor;  // the one visible editor
  std::string edited;  // the value after the user's change and OK
};

class PropertyEditorTest : public ::testing::TestWithParam<EditorCase> {};

TEST_P(PropertyEditorTest, TheEditorFitsTheTypeAndOKWritesTheRow) {
  const EditorCase& c = GetParam();
  DialogEnvironment env(11);
  tavro::TDMTavro dm;
  tavro::TPropRow row;
  row.ObjectName = "AllowBypassKey";
  row.ObjectType = c.context;
  row.PropertyType = c.type;
  row.PropertyValue = c.value;
  dm.Props().Append(row);
  // The editor opens on row 0 of the property table, the row appended just above.
  tavro::TDlgPropertyEditor editor(dm.Props(), 0, false);
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  // Exactly one of the three value editors may be visible, the one named by the case.
  for (const char* name : {"chkPropVal", "spnPropVal", "edtPropVal"}) {
    EXPECT_EQ(editor.findChild<QWidget*>(name)->isVisible(), std::string(name) == c.editor) << name;
  }
  EXPECT_TRUE(editor.findChild<QLineEdit*>("edtPropName")->isReadOnly());
  if (std::string(c.editor) == "chkPropVal") {
    auto* check = editor.findChild<QCheckBox*>("chkPropVal");
    EXPECT_EQ(check->text().toStdString(), "AllowBypassKey");
    // Clicking 5 pixels from the left edge, halfway down, lands on the box itself and toggles it.
    QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(5, check->height() / 2));
    Screenshot(editor, "propertyeditor");
  } else if (std::string(c.editor) == "spnPropVal") {
    auto* spin = editor.findChild<QSpinBox*>("spnPropVal");
    spin->setFocus();
    // Key_Up raises the value by one step: 41 becomes 42, while 255 stays 255, so the spin box for
    // type 2 tops out at 255.
    QTest::keyClick(spin, Qt::Key_Up);
  } else {
    auto* text = editor.findChild<QLineEdit*>("edtPropVal");
    // Selecting all first makes the typed text replace the old value, so even "x" ends as
    // "C:/lib/new.dll".
    text->selectAll();
    QTest::keyClicks(text, "C:/lib/new.dll");
  }
  QTest::mouseClick(editor.findChild<QPushButton*>("btnOK"), Qt::LeftButton);
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  EXPECT_EQ(dm.Props().Row(0).PropertyValue, c.edited);
}

// The two check-box cases show that the written value keeps the form of the old one: "True"
// toggled gives "False", while "0" toggled gives "-1".
INSTANTIATE_TEST_SUITE_P(Types, PropertyEditorTest,
                         ::testing::Values(EditorCase{0, 1, "True", "chkPropVal", "False"},
                                           EditorCase{0, 1, "0", "chkPropVal", "-1"},
                                           EditorCase{0, 2, "255", "spnPropVal", "255"},
                                           EditorCase{5, 4, "41", "spnPropVal", "42"},
                                           EditorCase{6, 1, "C:/lib/old.dll", "edtPropVal",
                                                      "C:/lib/new.dll"},
                                           EditorCase{3, 10, "x", "edtPropVal", "C:/lib/new.dll"}));

}  // namespace
}  // namespace dialogtest
