/*
 * Builds a read-only list of facts about one database object and shows it as a two-column grid.
 * ReadObjectProperties picks a reader by kind and project type: command bars, file-database
 * objects through DAO and containers, or server objects through the host's object lists. Each
 * reader appends (name, value) rows, formatting values with InspectorValueText. If a reader
 * throws, the rows read before the failure are kept. The dialog's constructor calls
 * ReadObjectProperties once, sorts the rows by name and fills the grid; nothing is re-read later.
 */
#include "dialogs/uDlgObjectInspector.h"

#include <QHeaderView>

#include <algorithm>
#include <optional>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "engine/uObjectIO.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uTexts.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/ui/Ui.h"
#include "ui_dlgObjectInspector.h"

namespace tavro {

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

std::string Bool(bool value) {
  return value ? "True" : "False";
}

// Writes `count` bytes starting at `from` as two uppercase hex digits each. When `reversed` is
// set, the bytes are taken from last to first, so {0x12, 0x34} gives "3412". The caller must keep
// from+count within the vector.
std::string Hex(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count,
                bool reversed) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t b = bytes[from + (reversed ? count - 1 - i : i)];
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// Reads every property of an object (DAO's or the host's lists); one the host refuses is left
// out.
template <typename Properties>
void AddProperties(Rows& rows, Properties& properties) {
  // Count is read once, before the loop. A property the host refuses throws out of Item or Value
  // and costs only that one row.
  const int count = properties.Count();
  for (int i = 0; i < count; ++i) {
    try {
      const auto property = properties.Item(i);
      rows.emplace_back(property->Name(), InspectorValueText(property->Value()));
    } catch (const std::exception&) {
    }
  }
}

void ReadFileDatabaseObject(Rows& rows, host::Application& app, int kind, const std::string& name) {
  const auto db = app.CurrentDb();
  // With no open database there are no rows.
  if (!db) return;
  switch (kind) {
    case okTable: {
      const auto table = db->TableDefs()->Item(name);
      AddProperties(rows, *table->Properties());
      rows.emplace_back("FieldCount", std::to_string(table->Fields()->Count()));
      rows.emplace_back("IndexCount", std::to_string(table->Indexes()->Count()));
      return;
    }
    case okQuery: {
      const auto query = db->QueryDefs()->Item(name);
      AddProperties(rows, *query->Properties());
      rows.emplace_back("FieldCount", std::to_string(query->Fields()->Count()));
      rows.emplace_back("ParametersCount", std::to_string(query->Parameters()->Count()));
      rows.emplace_back("CacheSize", std::to_string(query->CacheSize()));
      return;
    }
    case okSpec: {
      // The name is quoted as SQL text: a quote in it is doubled.
      std::string quoted;
      // For example, a'b becomes a''b, so the name stays inside the string literal.
      for (const char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
      const auto records =
          db->OpenRecordset("SELECT * FROM MSysIMEXSpecs WHERE SpecName = '" + quoted + "'",
                            host::dao::dbOpenSnapshot);
      // Only the first matching record is read. A name with no spec gives no rows.
      if (records->Eof()) return;
      const auto fields = records->Fields();
      for (int i = 0; i < fields->Count(); ++i) {
        const auto field = fields->Item(i);
        rows.emplace_back(field->Name(), InspectorValueText(field->Value()));
      }
      return;
    }
    default:
      break;
  }
  // Forms, reports, macros, modules, pages and relations: the properties of their document.
  const std::string container(kind >= okForm ? ContainerName(kind) : std::string_view());
  if (container.empty()) return;
  const auto document = db->Containers()->Item(container)->Documents()->Item(name);
  AddProperties(rows, *document->Properties());
  if (kind == okModule) {
    const auto module = app.Modules(name);
    rows.emplace_back("LineCount", std::to_string(module->CountOfLines()));
    rows.emplace_back("Type", std::to_string(static_cast<int>(module->Type())));
  } else if (kind == okRelation) {
    const auto relation = db->Relations()->Item(name);
    rows.emplace_back("Table", relation->Table());
    rows.emplace_back("ForeignTable", relation->ForeignTable());
    rows.emplace_back("FieldCount", std::to_string(relation->Fields()->Count()));
    rows.emplace_back("PartialReplica", Bool(relation->PartialReplica()));
  }
}

void ReadServerObject(Rows& rows, int kind, const std::string& name) {
  const auto items = AllObjectsOf(kind);
  if (!items) return;
  const auto item = items->Item(name);
  rows.emplace_back("Name", item->Name());
  rows.emplace_back("FullName", item->FullName());
  rows.emplace_back("Attributes", std::to_string(item->Attributes()));
  rows.emplace_back("Type", std::to_string(static_cast<int>(item->Type())));
  rows.emplace_back("IsLoaded", Bool(item->IsLoaded()));
  // The view and the two dates are read only while the object is loaded.
  if (item->IsLoaded()) {
    rows.emplace_back("CurrentView", std::to_string(static_cast<int>(item->CurrentView())));
    rows.emplace_back("DateCreated", platform::DateTimeToStr(item->DateCreated()));
    rows.emplace_back("DateModified", platform::DateTimeToStr(item->DateModified()));
  }
  AddProperties(rows, *item->Properties());
}

void ReadCommandBar(Rows& rows, host::Application& app, const std::string& name) {
  const auto bars = app.CommandBars();
  if (!bars) return;
  const auto bar = bars->Item(name);
  // The command bar's fields are read in a fixed order. The sort in the constructor reorders them
  // later.
  const auto number = [](int value) { return std::to_string(value); };
  rows.emplace_back("AdaptiveMenu", Bool(bar->AdaptiveMenu()));
  rows.emplace_back("BuiltIn", Bool(bar->BuiltIn()));
  rows.emplace_back("Context", bar->Context());
  rows.emplace_back("ControlCount", number(bar->Controls()->Count()));
  rows.emplace_back("Enabled", Bool(bar->Enabled()));
  rows.emplace_back("Height", number(bar->Height()));
  rows.emplace_back("Index", number(bar->Index()));
  rows.emplace_back("Left", number(bar->Left()));
  rows.emplace_back("Name", bar->Name());
  rows.emplace_back("NameLocal", bar->NameLocal());
  rows.emplace_back("Position", number(static_cast<int>(bar->Position())));
  rows.emplace_back("Protection", number(bar->Protection()));
  rows.emplace_back("RowIndex", number(bar->RowIndex()));
  rows.emplace_back("Top", number(bar->Top()));
  rows.emplace_back("Type", number(static_cast<int>(bar->Type())));
  rows.emplace_back("Visible", Bool(bar->Visible()));
  rows.emplace_back("Width", number(bar->Width()));
}

}  // namespace

std::string InspectorValueText(const com::Variant& value) {
  if (value.isNull() || value.isEmpty()) return {};
  // Values that are not byte arrays use their own text form, or nothing if they have none.
  if (value.type() != com::VarType::ByteArray) return value.toStringOr("");
  try {
    const std::vector<std::uint8_t> bytes = value.toBytes();
    // For example, leading bytes 01 02 03 04 become "04030201" in the first group, because that
    // group is reversed. The last two groups keep their byte order.
    if (bytes.size() == 16) {
      // The layout of an identifier in memory: three little-endian numbers, then eight bytes.
      return "{" + Hex(bytes, 0, 4, true) + "-" + Hex(bytes, 4, 2, true) + "-" +
             Hex(bytes, 6, 2, true) + "-" + Hex(bytes, 8, 2, false) + "-" +
             Hex(bytes, 10, 6, false) + "}";
    }
    return Hex(bytes, 0, bytes.size(), false);
  } catch (const std::exception&) {
    // If the bytes cannot be extracted, the value's plain text is used instead.
    return value.toStringOr("");
  }
}

std::vector<std::pair<std::string, std::string>> ReadObjectProperties(int kind,
                                                                      const std::string& name) {
  Rows rows;
  try {
    host::Application& app = *Globals().Application;
    // Command bars are read before the project type is checked, so they take this path in either
    // kind of project. On a server project, only kinds up to okFunction have a reader.
    if (kind == okBar) {
      ReadCommandBar(rows, app, name);
    } else if (IsJetProject()) {
      ReadFileDatabaseObject(rows, app, kind, name);
    } else if (kind <= okFunction) {
      ReadServerObject(rows, kind, name);
    }
  } catch (const std::exception&) {
    // A missing object or a host refusal ends the list with what was read.
  }
  return rows;
}

TDlgObjectInspector::TDlgObjectInspector(int kind, const std::string& name, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::TDlgObjectInspector>()) {
  ui_->setupUi(this);
  ui_->btnCancel->setText(QString::fromStdString(GetText(205)));
  connect(ui_->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  QTableWidget& grid = *ui_->tvProperties;
  grid.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Wert")});
  grid.horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
  grid.setColumnWidth(0, 180);

  Rows rows;
  {
    // The hourglass lives only inside this block. It is shown only when a UI is registered, and
    // the normal cursor returns before the grid is filled.
    std::optional<platform::HourglassCursor> wait;
    if (Globals().Ui) wait.emplace(*Globals().Ui);
    rows = ReadObjectProperties(kind, name);
  }
  // A stable sort keeps properties that share a name in the order the host gave them.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  grid.setRowCount(static_cast<int>(rows.size()));
  for (int row = 0; row < static_cast<int>(rows.size()); ++row) {
    const auto& [property, value] = rows[static_cast<std::size_t>(row)];
    grid.setItem(row, 0, new QTableWidgetItem(QString::fromStdString(property)));
    auto* valueItem = new QTableWidgetItem(QString::fromStdString(value));
    // The whole value shows as the cell's hint when the cell cuts it.
    valueItem->setToolTip(QString::fromStdString(value));
    grid.setItem(row, 1, valueItem);
  }
  // An empty list leaves no current cell.
  if (grid.rowCount() > 0) grid.setCurrentCell(0, 0);
}

TDlgObjectInspector::~TDlgObjectInspector() = default;

}  // namespace tavro
