#pragma once
// Changes the value of one row of the properties list (the database properties that an export
// writes): a check box for Boolean properties, a spin box for numbers, a text field otherwise.
#include <QDialog>

#include <memory>

namespace Ui {
class TDlgPropertyEditor;
}

namespace tavro {

class TPropsTable;

class TDlgPropertyEditor : public QDialog {
  Q_OBJECT
 public:
  // Edits row `row` of `table`; the name can be changed only for a new entry.
  TDlgPropertyEditor(TPropsTable& table, int row, bool newEntry, QWidget* parent = nullptr);
  ~TDlgPropertyEditor() override;

  // OK: the edited values are written to the row. Cancel leaves the row as it was.
  void OnExecute();

 private:
  enum class Editor { Text, Check, Spin };
  std::unique_ptr<Ui::TDlgPropertyEditor> ui_;
  TPropsTable& table_;
  int row_;
  Editor editor_ = Editor::Text;
  bool numericTruth_ = false;  // a Boolean written as -1 / 0 rather than True / False
};

}  // namespace tavro
