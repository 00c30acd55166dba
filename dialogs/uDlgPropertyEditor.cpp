/*
 * Edits one row of a TPropsTable in a modal dialog and writes it back only when OK is pressed. The
 * constructor chooses one of three editors from the row's PropertyType and context, and shows only
 * that one. OnExecute reads the shown editor, stores the text in the form the row used before, and
 * replaces the row through UpdateRow. Cancel leaves the table untouched.
 */
#include "dialogs/uDlgPropertyEditor.h"

#include <QComboBox>

#include <climits>

#include "dialogs/uDMTavro.h"
#include "foundation/uTexts.h"
#include "ui_dlgPropertyEditor.h"

namespace tavro {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// The contexts a properties row can be edited in, with their context numbers.
struct ContextChoice {
  const char* text;
  int context;
};
constexpr ContextChoice kContextChoices[] = {
    {"CurrentDb.Properties", 0},
    {"CurrentDb.SummaryInfo.Properties", 2},
    {"CurrentDb.UserDefined.Properties", 3},
    {"VBE.ActiveVBProject", 4},
    {"Application.GetOptions", 5},
    {"References", 6},
};

bool IsTrueText(const QString& text) {
  return text.compare("True", Qt::CaseInsensitive) == 0 || text == "-1" || text == "1" ||
         text.compare("Wahr", Qt::CaseInsensitive) == 0;
}

}  // namespace

TDlgPropertyEditor::TDlgPropertyEditor(TPropsTable& table, int row, bool newEntry, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgPropertyEditor>()), table_(table), row_(row) {
  ui_->setupUi(this);
  setWindowTitle(Q(GetText(203)));
  ui_->lblContext->setText(Q(GetText(200)));
  ui_->lblPropName->setText(Q(GetText(201)));
  ui_->lblPropVal->setText(Q(GetText(202)));
  ui_->btnOK->setText(Q(GetText(204)));
  ui_->btnCancel->setText(Q(GetText(205)));
  connect(ui_->btnOK, &QPushButton::clicked, this, &TDlgPropertyEditor::OnExecute);
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);

  const TPropRow& prop = table_.Row(row_);
  const std::vector<QIcon>& icons = DataModule()->ilProps();
  for (const ContextChoice& choice : kContextChoices) {
    ui_->cmbContext->addItem(TDMTavro::IconAt(icons, choice.context), choice.text, choice.context);
  }
  // The lower seven bits of ObjectType select the context entry. The combo box only displays it;
  // the user cannot change it.
  ui_->cmbContext->setCurrentIndex(ui_->cmbContext->findData(prop.ObjectType & 0x7F));
  ui_->cmbContext->setEnabled(false);
  ui_->edtPropName->setText(Q(prop.ObjectName));
  // Only a new entry may change its name.
  ui_->edtPropName->setReadOnly(!newEntry);

  const QString value = Q(prop.PropertyValue);
  // Rows in the References context (6) always use the text editor, whatever their PropertyType.
  if (prop.ObjectType != 6 && prop.PropertyType == 1) {
    editor_ = Editor::Check;
    ui_->chkPropVal->setText(Q(prop.ObjectName));
    ui_->chkPropVal->setChecked(IsTrueText(value));
    // The stored truth form is remembered. "-1" or "0" is written back as -1/0, while "1", "True"
    // or "Wahr" is written back as True/False.
    numericTruth_ = value == "-1" || value == "0";
  } else if (prop.ObjectType != 6 && prop.PropertyType >= 2 && prop.PropertyType <= 4) {
    editor_ = Editor::Spin;
    // Each numeric type's own range: Byte, Integer, Long.
    const int low = prop.PropertyType == 2 ? 0 : prop.PropertyType == 3 ? SHRT_MIN : INT_MIN;
    const int high = prop.PropertyType == 2 ? 255 : prop.PropertyType == 3 ? SHRT_MAX : INT_MAX;
    ui_->spnPropVal->setRange(low, high);
    // Text that is not a number reads as 0. The spin box then clamps any value to the type's
    // range.
    ui_->spnPropVal->setValue(value.toInt());
  } else {
    ui_->edtPropVal->setText(value);
  }
  ui_->chkPropVal->setVisible(editor_ == Editor::Check);
  ui_->spnPropVal->setVisible(editor_ == Editor::Spin);
  ui_->edtPropVal->setVisible(editor_ == Editor::Text);
}

TDlgPropertyEditor::~TDlgPropertyEditor() = default;

void TDlgPropertyEditor::OnExecute() {
  // The row is edited as a copy, so the table changes only through UpdateRow. The name is read
  // back even when it is read-only, in which case it is unchanged.
  TPropRow prop = table_.Row(row_);
  prop.ObjectName = ui_->edtPropName->text().toStdString();
  switch (editor_) {
    case Editor::Check: {
      const bool on = ui_->chkPropVal->isChecked();
      prop.PropertyValue = numericTruth_ ? (on ? "-1" : "0") : (on ? "True" : "False");
      break;
    }
    case Editor::Spin:
      prop.PropertyValue = std::to_string(ui_->spnPropVal->value());
      break;
    case Editor::Text:
      prop.PropertyValue = ui_->edtPropVal->text().toStdString();
      break;
  }
  table_.UpdateRow(row_, std::move(prop));
  accept();
}

}  // namespace tavro
