/*
 * Qt item models for the add-in's lists of objects and properties, each row with a check box, plus
 * the data module that owns these models, holds the icon lists and builds command-button faces.
 * TMemTable keeps one check flag per row and a count of checked rows. Its subclasses store the
 * rows themselves and call RowAppended after each push, so the flags stay aligned with the rows.
 * Between BeginUpdate and EndUpdate no per-row signals are sent; the outermost EndUpdate resets
 * the model once and emits checkedChanged. TDMTavro makes one object table per kind except
 * okProperties and one property table, and DataModule creates a single instance on first use and
 * keeps it in the globals.
 */
#include "dialogs/uDMTavro.h"

#include <QBrush>
#include <QClipboard>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include <algorithm>

#include "addin/host/Office.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uTexts.h"
#include "platform/format/DateTimeFormat.h"
#include "resources/icons/ImageLists.h"

namespace tavro {
namespace {

// The array position is the context number, and sort is the key that orders contexts in the
// property list.
struct ContextInfo {
  const char* text;
  int sort;
};
// With these keys, "CurrentProject.Connection" (context 7) sorts first with key 0, and the others
// keep their array order as keys 1 to 7.
constexpr ContextInfo kContexts[] = {
    {"CurrentDb.Properties", 1},
    {"CurrentProject.Properties", 2},
    {"CurrentDb.SummaryInfo.Properties", 3},
    {"CurrentDb.UserDefined.Properties", 4},
    {"VBE.ActiveVBProject", 5},
    {"Application.GetOption", 6},
    {"References", 7},
    {"CurrentProject.Connection", 0},
};

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// A day count of zero means no date and gives an empty cell. Without globals the default format is
// used, so the function works before the globals exist.
QString DateText(com::DateTime value) {
  if (value.days == 0.0) return {};
  const TGlobals* globals = GlobalsOrNull();
  return Q(platform::DateTimeToStr(
      value, globals ? globals->RegionalSettings : platform::FormatSettings::Default()));
}

// Icons come out in the order of their images, so an image's index is also its icon's index.
std::vector<QIcon> Icons(const std::vector<QImage>& images) {
  std::vector<QIcon> icons;
  icons.reserve(images.size());
  for (const QImage& image : images) icons.emplace_back(QPixmap::fromImage(image));
  return icons;
}

QVariant HeaderText(int text) {
  return Q(GetText(text));
}

}  // namespace

// Only the low 7 bits choose the entry: 0x83 gives 3, "CurrentDb.SummaryInfo.Properties", while
// 0x88 gives 8, which is past the eight entries, so the result is "<?>".
std::string PropertyContextText(int context) {
  const int low = context & 0x7F;
  if (low < 0 || low >= static_cast<int>(std::size(kContexts))) return "<?>";
  return kContexts[low].text;
}

int PropertyContextSort(int context) {
  const int low = context & 0x7F;
  // Out-of-range contexts get 8, one more than the largest listed key, so they sort after all
  // known contexts.
  if (low >= static_cast<int>(std::size(kContexts))) return 8;
  return kContexts[low].sort;
}

// --- TMemTable ---

void TMemTable::BeginUpdate() {
  // Only the outermost BeginUpdate starts a model reset; nested pairs just change the depth count.
  if (updateDepth_++ == 0) beginResetModel();
}

void TMemTable::EndUpdate() {
  // An EndUpdate with no open update is ignored, so it never ends a reset that was never begun.
  if (updateDepth_ == 0) return;
  // Per-row signals are held back during an update, so checkedChanged is sent once here.
  if (--updateDepth_ == 0) {
    endResetModel();
    emit checkedChanged();
  }
}

// Subclasses call this after storing the row, so RowTotal already counts it and the new row starts
// unchecked.
void TMemTable::RowAppended() {
  checked_.push_back(false);
  if (updateDepth_ == 0) {
    // Appended outside an update: tell the views about the one row.
    const int row = RowTotal() - 1;
    beginInsertRows({}, row, row);
    endInsertRows();
  }
}

// Sends no signal on its own; Clear calls it inside an update.
void TMemTable::ResetChecks() {
  checked_.clear();
  checkedCount_ = 0;
}

// The update bracket turns clearing into one model reset and one checkedChanged.
void TMemTable::Clear() {
  BeginUpdate();
  ResetChecks();
  DropRows();
  EndUpdate();
}

void TMemTable::SetChecked(int row, bool on) {
  // Rows out of range are ignored, and a value that is already set returns early, so checkedCount_
  // changes only on a real change.
  if (row < 0 || row >= RowTotal()) return;
  const auto at = static_cast<std::size_t>(row);
  if (checked_[at] == on) return;
  checked_[at] = on;
  checkedCount_ += on ? 1 : -1;
  if (updateDepth_ == 0) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    emit checkedChanged();
  }
}

void TMemTable::SetAllChecked(bool on) {
  std::fill(checked_.begin(), checked_.end(), on);
  // The count is set from RowTotal instead of being recounted.
  checkedCount_ = on ? RowTotal() : 0;
  // An empty table sends nothing, because the index range would start at row -1.
  if (updateDepth_ == 0 && RowTotal() > 0) {
    emit dataChanged(index(0, 0), index(RowTotal() - 1, columnCount() - 1));
    emit checkedChanged();
  }
}

void TMemTable::InvertChecked() {
  checked_.flip();
  // flip inverts every flag, so the count becomes its complement: with 10 rows and 3 checked, 7
  // remain.
  checkedCount_ = RowTotal() - checkedCount_;
  if (updateDepth_ == 0 && RowTotal() > 0) {
    emit dataChanged(index(0, 0), index(RowTotal() - 1, columnCount() - 1));
    emit checkedChanged();
  }
}

// A flat list: a valid parent has no child rows.
int TMemTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : RowTotal();
}

// Only column 0 can be checked; every valid cell is enabled.
Qt::ItemFlags TMemTable::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags result = Qt::ItemIsEnabled;
  if (index.column() == 0) result |= Qt::ItemIsUserCheckable;
  return result;
}

// Only the check state of column 0 can be written. The result is true even when SetChecked ignores
// an unchanged value.
bool TMemTable::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  SetChecked(index.row(), value.toInt() == Qt::Checked);
  return true;
}

// --- TObjectTable ---

TObjectTable::TObjectTable(std::string name, Layout layout, const std::vector<QIcon>* icons,
                           QObject* parent)
    : TMemTable(parent), name_(std::move(name)), layout_(layout), icons_(icons) {}

void TObjectTable::Append(TObjectRow row) {
  rows_.push_back(std::move(row));
  RowAppended();
}

void TObjectTable::SetExternalTest(std::function<bool(const std::string&, int)> test) {
  isExternal_ = std::move(test);
}

// okSpec rows are never external. Other rows are external when they have External text or when the
// optional test says so.
bool TObjectTable::IsExternalRow(int row) const {
  const TObjectRow& r = Row(row);
  if (r.ObjectType == okSpec) return false;
  return !r.External.empty() || (isExternal_ && isExternal_(r.ObjectName, r.ObjectType));
}

int TObjectTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 4;
}

// Objects layout columns: name, description, created and last update. Bars layout columns: name,
// bar type, control count and description. Sort values use lowercase text, so sorting ignores
// case, and dates sort by their day numbers.
QVariant TObjectTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowTotal()) return {};
  const TObjectRow& r = Row(index.row());
  const int column = index.column();
  const bool bars = layout_ == Layout::Bars;
  switch (role) {
    case Qt::DisplayRole:
      if (column == 0) return Q(r.ObjectName);
      if (bars) {
        if (column == 1) return Q(r.BarType);
        if (column == 2) return r.ControlCount;
        return Q(r.Description);
      }
      if (column == 1) return Q(r.Description);
      return DateText(column == 2 ? r.CreatedOn : r.LastUpdate);
    case SortRole:
      if (column == 0) return Q(r.ObjectName).toLower();
      if (bars) return column == 2 ? QVariant(r.ControlCount) : QVariant(Q(r.BarType));
      if (column == 1) return Q(r.Description).toLower();
      return column == 2 ? r.CreatedOn.days : r.LastUpdate.days;
    case Qt::DecorationRole:
      // The tables page shows each row's own picture (linked tables, all-in-one lists).
      if (column == 0 && icons_) {
        // mdsTables uses the row's ImageIndex; the other lists use the ObjectType. An index out of
        // range gives an empty icon.
        return TDMTavro::IconAt(*icons_, name_ == "mdsTables" ? r.ImageIndex : r.ObjectType);
      }
      return {};
    case Qt::CheckStateRole:
      if (column == 0) return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::ForegroundRole:
      // External rows are shown grey and italic.
      if (IsExternalRow(index.row())) return QBrush(QColor(128, 128, 128));
      return {};
    case Qt::FontRole:
      if (IsExternalRow(index.row())) {
        QFont font;
        font.setItalic(true);
        return font;
      }
      return {};
    case Qt::ToolTipRole:
      // The tooltip shows only the External text, not the external test's result.
      if (!r.External.empty()) return Q(r.External);
      return {};
    default:
      return {};
  }
}

QVariant TObjectTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (layout_ == Layout::Bars) {
    // Text ids follow what the columns hold: 461 heads the description column in both layouts.
    // section indexes the array directly and is expected to be 0 to 3.
    constexpr int texts[] = {460, 465, 466, 461};
    return HeaderText(texts[section]);
  }
  constexpr int texts[] = {460, 461, 462, 463};
  return HeaderText(texts[section]);
}

// --- TPropsTable ---

TPropsTable::TPropsTable(const std::vector<QIcon>* icons, QObject* parent)
    : TMemTable(parent), icons_(icons) {}

void TPropsTable::Append(TPropRow row) {
  rows_.push_back(std::move(row));
  RowAppended();
}

// Replaces the whole row and emits dataChanged even during an update; the row's check flag is
// kept.
void TPropsTable::UpdateRow(int row, TPropRow values) {
  if (row < 0 || row >= RowTotal()) return;
  rows_[static_cast<std::size_t>(row)] = std::move(values);
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

int TPropsTable::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 3;
}

QVariant TPropsTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowTotal()) return {};
  const TPropRow& r = Row(index.row());
  const int column = index.column();
  switch (role) {
    case Qt::DisplayRole:
      if (column == 0) return Q(r.ObjectName);
      if (column == 1) return Q(r.PropertyValue);
      return Q(PropertyContextText(r.ObjectType));
    case SortRole:
      // Sort, then context picture, then name.
      return QStringLiteral("%1|%2|%3")
          .arg(r.Sort, 3, 10, QLatin1Char('0'))
          .arg(r.ImageIndex, 3, 10, QLatin1Char('0'))
          .arg(Q(r.ObjectName).toLower());
    case Qt::DecorationRole:
      // The icon is chosen by the low 7 bits of ObjectType, the same bits that choose the context
      // text.
      if (column == 0 && icons_) return TDMTavro::IconAt(*icons_, r.ObjectType & 0x7F);
      return {};
    case Qt::CheckStateRole:
      if (column == 0) return IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
      return {};
    default:
      return {};
  }
}

QVariant TPropsTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  constexpr int texts[] = {460, 467, 468};
  return HeaderText(texts[section]);
}

// --- TDMTavro ---

TDMTavro::TDMTavro()
    : commandImages_(resources::DrawCommandImages()),
      ilObjects_(Icons(resources::DrawObjectImages())),
      ilIcons_(Icons(commandImages_)),
      ilProps_(Icons(resources::DrawPropertyImages())),
      props_(std::make_unique<TPropsTable>(&ilProps_)) {
  // The okProperties slot in tables_ stays null, and ObjectTable returns nullptr for it.
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (kind == okProperties) continue;
    // The tables list carries the bar fields too, so that it can hold every kind.
    const auto layout = kind == okBar ? TObjectTable::Layout::Bars : TObjectTable::Layout::Objects;
    tables_[static_cast<std::size_t>(kind)] =
        std::make_unique<TObjectTable>(std::string(KindListTable(kind)), layout, &ilObjects_);
  }
}

TDMTavro::~TDMTavro() = default;

// Returns null for kinds out of range and for okProperties.
TObjectTable* TDMTavro::ObjectTable(int kind) {
  if (kind < 0 || kind >= kKindCount) return nullptr;
  return tables_[static_cast<std::size_t>(kind)].get();
}

// Empties every list and the references, ready for the next database.
void TDMTavro::CloseAllTables() {
  for (auto& table : tables_) {
    if (table) table->Clear();
  }
  props_->Clear();
  References.clear();
  ReferencesOpen = false;
}

// An index out of range gives a null icon instead of failing.
QIcon TDMTavro::IconAt(const std::vector<QIcon>& list, int index) {
  if (index < 0 || index >= static_cast<int>(list.size())) return {};
  return list[static_cast<std::size_t>(index)];
}

QImage TDMTavro::CommandImage(int index) const {
  if (index < 0 || index >= static_cast<int>(commandImages_.size())) return {};
  return commandImages_[static_cast<std::size_t>(index)];
}

std::shared_ptr<TDMTavro> DataModule() {
  TGlobals& g = Globals();
  // The module is created on first use; every later call returns the same instance from the
  // globals.
  if (!g.DMTavro) g.DMTavro = std::make_shared<TDMTavro>();
  return g.DMTavro;
}

// The icon is drawn over the button colour, and the bottom-left pixel of the result is taken as
// the transparent colour. The mask is white wherever a pixel has that colour and black elsewhere.
// A missing icon gives two null images.
std::pair<QImage, QImage> TDMTavro::ButtonFace(int iconIndex) const {
  const QImage icon = CommandImage(iconIndex);
  if (icon.isNull()) return {};
  QImage bitmap(icon.size(), QImage::Format_RGB32);
  bitmap.fill(QGuiApplication::palette().color(QPalette::Button));
  {
    QPainter painter(&bitmap);
    painter.drawImage(0, 0, icon);
  }
  const QRgb transparent = bitmap.pixel(0, icon.height() - 1);
  QImage mask(icon.size(), QImage::Format_RGB32);
  for (int y = 0; y < mask.height(); ++y) {
    for (int x = 0; x < mask.width(); ++x) {
      mask.setPixel(x, y, bitmap.pixel(x, y) == transparent ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    }
  }
  return {bitmap, mask};
}

void TDMTavro::SetButtonFace(host::office::CommandBarButton& button, int iconIndex) const {
  auto [bitmap, mask] = ButtonFace(iconIndex);
  if (bitmap.isNull()) return;
  try {
    const TGlobals* globals = GlobalsOrNull();
    // With AccessVersion 10 or lower the face goes through the clipboard and PasteFace, replacing
    // what the clipboard held. Otherwise, and when there are no globals, the picture and mask are
    // set directly.
    if (globals && globals->AccessVersion <= 10) {
      QGuiApplication::clipboard()->setImage(bitmap);
      button.PasteFace();
      return;
    }
    button.SetPicture(bitmap);
    button.SetMask(mask);
  } catch (const std::exception& e) {
    // A face is decoration: the button works without it.
    DebugTrace(std::string("SetButtonFace: ") + e.what());
  }
}

}  // namespace tavro
