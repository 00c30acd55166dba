#pragma once
// The data module of the object lists: one in-memory table per object kind, the properties
// table, the references met while properties are imported, and the three picture lists.
//
// The tables are plain C++ rows shown through Qt item models. Each object table also keeps the
// grid selection of its rows (the check box of a row), which is what a run processes; the
// `Selected` field of a row only carries the preset computed while the list was filled.
// Nothing here is ever written to disk.
#include <QAbstractTableModel>
#include <QIcon>
#include <QImage>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/Variant.h"

namespace host::office {
class CommandBarButton;
}

namespace tavro {

// One row of an object table.
struct TObjectRow {
  int ObjectType = 0;
  std::string ObjectName;
  std::string Description;  // database lists: the description; folder lists: the file's path
  com::DateTime CreatedOn;  // 0 days: unknown
  com::DateTime LastUpdate;
  std::string InternalName;  // folder lists: the file name
  int ImageIndex = 0;
  std::string External;  // folder lists: the file's path when found in an additional folder
  bool Selected = false;
  int SpecID = 0;
  std::string BarType;
  int ControlCount = 0;
  std::string ShortcutKey;
};

// One row of the properties table.
struct TPropRow {
  std::string ObjectName;
  int PropertyType = 0;
  std::string PropertyValue;
  int ObjectType = 0;  // the context (0-7)
  int ImageIndex = 0;
  std::string NodeData;
  bool Selected = false;
  int Sort = 0;
};

// A reference met while the properties of a project are imported.
struct TReferenceRow {
  int Position = 0;
  std::string FullPath;
  bool Selected = false;
};

// The display text of a property context ("CurrentDb.Properties", ...); "<?>" for any value
// whose low seven bits name no context.
std::string PropertyContextText(int context);
// The sort rank of a property context's rows (the connection first).
int PropertyContextSort(int context);

// A list of rows with a check state per row (the grid selection), shown as a Qt table model.
// Appending happens between BeginUpdate and EndUpdate, during which views are not told about
// single rows.
class TMemTable : public QAbstractTableModel {
  Q_OBJECT
 public:
  // The role that the grid sorts by.
  static constexpr int SortRole = Qt::UserRole + 1;

  using QAbstractTableModel::QAbstractTableModel;

  void BeginUpdate();
  void EndUpdate();
  // Drops every row (closing the table).
  void Clear();

  bool IsChecked(int row) const { return checked_[static_cast<std::size_t>(row)]; }
  void SetChecked(int row, bool on);
  void SetAllChecked(bool on);
  void InvertChecked();
  int CheckedCount() const { return checkedCount_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;

 signals:
  void checkedChanged();

 protected:
  virtual int RowTotal() const = 0;
  virtual void DropRows() = 0;
  // Called when a row was appended; keeps the check states in step.
  void RowAppended();
  void ResetChecks();

 private:
  std::vector<bool> checked_;
  int checkedCount_ = 0;
  int updateDepth_ = 0;
};

// The table of one object kind (or of all kinds in all-in-one mode).
class TObjectTable : public TMemTable {
  Q_OBJECT
 public:
  enum class Layout { Objects, Bars };
  TObjectTable(std::string name, Layout layout, const std::vector<QIcon>* icons,
               QObject* parent = nullptr);

  const std::string& Name() const { return name_; }
  Layout TableLayout() const { return layout_; }
  const std::vector<TObjectRow>& Rows() const { return rows_; }
  const TObjectRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  void Append(TObjectRow row);

  // Tells whether an object carries an external-file mark (its name and kind); the row is then
  // drawn in grey italics.
  void SetExternalTest(std::function<bool(const std::string&, int)> test);
  // Whether the row is drawn as external.
  bool IsExternalRow(int row) const;

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  int RowTotal() const override { return static_cast<int>(rows_.size()); }
  void DropRows() override { rows_.clear(); }

 private:
  std::string name_;
  Layout layout_;
  const std::vector<QIcon>* icons_;
  std::vector<TObjectRow> rows_;
  std::function<bool(const std::string&, int)> isExternal_;
};

// The properties table.
class TPropsTable : public TMemTable {
  Q_OBJECT
 public:
  TPropsTable(const std::vector<QIcon>* icons, QObject* parent = nullptr);

  const std::vector<TPropRow>& Rows() const { return rows_; }
  const TPropRow& Row(int row) const { return rows_[static_cast<std::size_t>(row)]; }
  void Append(TPropRow row);
  // Replaces a row's values (the property editor's OK).
  void UpdateRow(int row, TPropRow values);

  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 protected:
  int RowTotal() const override { return static_cast<int>(rows_.size()); }
  void DropRows() override { rows_.clear(); }

 private:
  const std::vector<QIcon>* icons_;
  std::vector<TPropRow> rows_;
};

class TDMTavro {
 public:
  TDMTavro();
  ~TDMTavro();
  TDMTavro(const TDMTavro&) = delete;
  TDMTavro& operator=(const TDMTavro&) = delete;

  // The table of a kind ("mdsTables" ... "mdsDataMacros"); nullptr for kind 13 and for values
  // outside 0-15.
  TObjectTable* ObjectTable(int kind);
  TPropsTable& Props() { return *props_; }
  // mdsReferences, kept in Position order; open while a properties import runs.
  std::vector<TReferenceRow> References;
  bool ReferencesOpen = false;

  // Closes every table: all rows are dropped.
  void CloseAllTables();

  // The picture lists: ilObjects (kinds, linked table 16, all kinds 17), ilIcons (commands),
  // ilProps (property contexts).
  const std::vector<QIcon>& ilObjects() const { return ilObjects_; }
  const std::vector<QIcon>& ilIcons() const { return ilIcons_; }
  const std::vector<QIcon>& ilProps() const { return ilProps_; }
  // Icon `index` of a list, or an empty icon when the list has none there.
  static QIcon IconAt(const std::vector<QIcon>& list, int index);
  // The command picture `index` as an image (for command-bar faces); a null image when the
  // list has none there.
  QImage CommandImage(int index) const;
  // Puts command picture `iconIndex` on a command-bar button, on the button-face colour, with
  // the colour of the pixel at column 0, row 15 as transparent: pasted through the clipboard on
  // hosts up to version 10, else set as picture and mask. An index without a picture leaves the
  // button as it is; a host that refuses the face is reported to the debug trace only.
  void SetButtonFace(host::office::CommandBarButton& button, int iconIndex) const;
  // The face bitmap and its mask (white where the face is transparent) of a command picture.
  std::pair<QImage, QImage> ButtonFace(int iconIndex) const;

 private:
  std::vector<QImage> commandImages_;
  std::vector<QIcon> ilObjects_;
  std::vector<QIcon> ilIcons_;
  std::vector<QIcon> ilProps_;
  std::array<std::unique_ptr<TObjectTable>, 16> tables_;
  std::unique_ptr<TPropsTable> props_;
};

// The add-in's data module (Globals().DMTavro), created there when there is none yet.
std::shared_ptr<TDMTavro> DataModule();

}  // namespace tavro
