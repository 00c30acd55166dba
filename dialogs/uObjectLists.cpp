/*
 * Fills the dialog's in-memory object lists from three sources: the database's system table, the
 * host's object collections, and the exported files in the project folder. Each list is filled
 * inside a Frame, which reports the listing's start and end to the progress sink and holds the
 * table's grid updates off; FillFromFolder does the same by hand for every table at once. Rows are
 * preselected when SelectObjects is 2, by comparing export file times with object change dates in
 * one direction or the other. The properties list gathers database, document, VB project, project,
 * option and reference properties into the Props table. External marks are project property names
 * of the form prefix|kind|name.
 */
#include "dialogs/uObjectLists.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <pugixml.hpp>
#include <system_error>

#include "addin/host/Access.h"
#include "addin/host/Office.h"
#include "engine/uObjectIO.h"
#include "foundation/uAccessUtils.h"
#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "foundation/uTexts.h"
#include "platform/format/Format.h"

namespace tavro {

namespace fs = std::filesystem;

namespace {

// Project property names starting with this prefix are external marks; IsExternal expects the form
// prefix|kind|name after it.
constexpr std::string_view kExternalPrefix = "svn:external";

// Throws std::runtime_error rather than handing out a null reference when no host is connected.
host::Application& Host() {
  TGlobals& g = Globals();
  if (!g.Application) throw std::runtime_error("No host application is connected");
  return *g.Application;
}

// Precondition: Globals().SettingsManager is set, since it is dereferenced directly.
TSettingsManager& Settings() {
  return *Globals().SettingsManager;
}

// substr(0, n) never throws here and clamps to the text, so a text shorter than the prefix simply
// compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The cast to unsigned char keeps std::tolower defined for bytes above 127, such as the bytes of
// UTF-8 text.
std::string Lower(std::string_view text) {
  std::string result(text);
  std::transform(result.begin(), result.end(), result.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return result;
}

// Names the lists never show: the host's own and temporary objects, and server system objects.
bool IsSystemName(std::string_view name) {
  // Lowering only the first five characters is enough for the four-character prefixes; e.g.
  // "MSysObjects" becomes "msyso", which matches "msys".
  const std::string lower = Lower(name.substr(0, 5));
  return StartsWith(lower, "sys.") || StartsWith(lower, "~") || StartsWith(lower, "msys");
}

// A relation the host names by an identifier: 38 characters in braces.
bool IsIdentifierName(std::string_view name) {
  // An opening brace, 36 characters and a closing brace make the 38.
  return name.size() == 38 && name.front() == '{' && name.back() == '}';
}

// Null and empty values give a default DateTime instead of going through a conversion.
com::DateTime DateOf(const com::Variant& value) {
  return value.isNull() || value.isEmpty() ? com::DateTime{} : value.toDate();
}

// The Description property of a document, empty when it has none or cannot be read.
std::string DocumentDescription(host::dao::Documents& documents, const std::string& name) {
  // Any exception while finding the document or its property yields an empty description instead
  // of failing the row.
  try {
    const auto document = documents.Find(name);
    if (!document) return {};
    const auto property = document->Properties()->Find("Description");
    return property ? property->Value().toStringOr("") : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

// For each kind: the container holding its documents and the MSysObjects type codes pasted into
// the query's IN list.
struct SystemTableList {
  int kind;
  const char* container;
  const char* types;
};
// A kind without an entry here makes FillFromSystemTable return without listing anything.
constexpr SystemTableList kSystemTableLists[] = {
    {okTable, "Tables", "1,4,6"},       {okQuery, "Tables", "5"},
    {okForm, "Forms", "-32768"},        {okReport, "Reports", "-32764"},
    {okMacro, "Scripts", "-32766"},     {okModule, "Modules", "-32761"},
    {okRelation, "Relationships", "8"},
};

// Formats text 439 with the kind and the message and sends it to the log or trace.
void LogListError(int kind, const std::string& message) {
  LogOrTrace(GetTextFmt(439, kind, message));
}

// The creation time of a file where the file system keeps one, else its last write.
fs::file_time_type CreationTime(const fs::path& file, fs::file_time_type lastWrite) {
  // Only the birth time is requested. The mask check is needed because a file system without birth
  // times can return success without setting STATX_BTIME.
  struct statx info {};
  if (statx(AT_FDCWD, file.c_str(), 0, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME)) {
    const auto since = std::chrono::seconds(info.stx_btime.tv_sec) +
                       std::chrono::nanoseconds(info.stx_btime.tv_nsec);
    // Seconds plus nanoseconds since the epoch are cut to system_clock precision, then moved onto
    // file_clock.
    return std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since)));
  }
  return lastWrite;
}

// Whether a table file describes a linked table: its root element has foreign="true".
bool IsLinkedTableFile(const fs::path& file) {
  pugi::xml_document document;
  // A file that cannot be loaded counts as not linked; a missing attribute also reads as false.
  if (!document.load_file(file.c_str(), pugi::parse_minimal)) return false;
  return document.document_element().attribute("foreign").as_bool(false);
}

}  // namespace

// --- dates and change rules ---

com::DateTime FileTimeToLocalDate(fs::file_time_type time) {
  // to_time_t drops fractions, so the time is split first; e.g. 12:00:05.250 gives the whole
  // second 12:00:05 and millis 250.
  const auto system = std::chrono::file_clock::to_sys(time);
  const auto seconds = std::chrono::floor<std::chrono::seconds>(system);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(system - seconds).count();
  const std::time_t t = std::chrono::system_clock::to_time_t(seconds);
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from zero, hence the +1900 and +1 below.
  localtime_r(&t, &local);
  return com::DateTime::FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                                  local.tm_hour, local.tm_min, local.tm_sec,
                                  static_cast<int>(millis));
}

// True when the export file is older than the object's last change; an object never exported gives
// false, so it is not preselected.
bool ObjectChangedSinceExport(int kind, const std::string& name, com::DateTime lastChange) {
  std::error_code error;
  const fs::path file = fs::path(Settings().ProjectFolder) / ObjectFileName(KindLetter(kind), name);
  const auto written = fs::last_write_time(file, error);
  if (error) return false;  // no file yet
  // The file time keeps its milliseconds here, unlike in FileNewerThanObject.
  return FileTimeToLocalDate(written) < lastChange;
}

bool FileNewerThanObject(int kind, const std::string& name, com::DateTime fileTime) {
  // Kinds from okView on never count as newer than their object.
  if (kind >= okView) return false;
  try {
    // GetObjectDate runs before the existence check, so if it throws the result is false;
    // otherwise a missing object counts as newer.
    const com::DateTime changed = GetObjectDate(kind, name, 1);
    if (!ObjectExists(kind, name)) return true;
    // Milliseconds are dropped before comparing; e.g. file 10:00:00.900 against object 10:00:00
    // compares equal and gives false.
    com::DateTime::Parts parts = fileTime.ToParts();
    const com::DateTime whole = com::DateTime::FromParts(parts.year, parts.month, parts.day,
                                                         parts.hour, parts.minute, parts.second);
    return whole > changed;
  } catch (const std::exception&) {
    return false;
  }
}

// --- external marks ---

std::vector<std::string> ReadExternalMarks() {
  std::vector<std::string> marks;
  try {
    const auto properties = Host().CurrentProject()->Properties();
    const int count = properties->Count();
    for (int i = 0; i < count; ++i) {
      std::string name = properties->Item(i)->Name();
      // The whole property name is kept, with its kind and object name, for IsExternal to split.
      if (StartsWith(name, kExternalPrefix)) marks.push_back(std::move(name));
    }
  } catch (const std::exception&) {
    // The marks read so far are kept.
  }
  return marks;
}

bool IsExternal(const std::vector<std::string>& marks, const std::string& name, int kind) {
  // The kind is compared as decimal text, so "3" matches kind 3 but "03" does not.
  const std::string kindText = std::to_string(kind);
  for (const std::string& mark : marks) {
    const auto first = mark.find('|');
    // The first segment must be exactly the prefix; marks with other first segments are passed
    // over.
    if (first == std::string::npos || mark.compare(0, first, kExternalPrefix) != 0) continue;
    const auto second = mark.find('|', first + 1);
    if (second == std::string::npos) continue;
    // E.g. the mark "svn:external|3|Main" matches kind 3 and the name "Main".
    if (mark.compare(first + 1, second - first - 1, kindText) != 0) continue;
    // The name is the rest; a name holding "|" itself is compared whole.
    if (mark.compare(second + 1, std::string::npos, name) == 0) return true;
  }
  return false;
}

// --- the listing frame ---

// Holds a table's grid updates off and the progress of a listing for as long as it lives.
struct TObjectLists::Frame {
  // The start is reported before BeginUpdate, and the destructor reverses the order: EndUpdate,
  // then the end report.
  Frame(TMemTable* table, IListProgress& progress, int kind, const std::string& caption)
      : table_(table), progress_(progress), kind_(kind) {
    progress_.ListingStarted(kind, caption);
    if (table_) table_->BeginUpdate();
  }
  // Runs on every exit from the fill methods, including early returns and caught exceptions, so
  // updates are never left held off.
  ~Frame() {
    if (table_) table_->EndUpdate();
    progress_.ListingEnded(kind_);
  }
  // Copying is disabled so EndUpdate and ListingEnded run once per frame.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

 private:
  TMemTable* table_;
  IListProgress& progress_;
  int kind_;
};

// Only references are kept; the data module and the progress sink must outlive this object.
TObjectLists::TObjectLists(TDMTavro& dm, IListProgress& progress) : dm_(dm), progress_(progress) {}

TObjectTable* TObjectLists::MemDataOfKind(int kind) {
  // Out-of-range kinds and okProperties have no object table; properties go to dm_.Props()
  // instead.
  if (kind < 0 || kind >= kKindCount || kind == okProperties) return nullptr;
  // With AllInOne, every kind shares okTable's table, so rows of all kinds land in one list.
  if (Settings().AllInOne) return dm_.ObjectTable(okTable);
  return dm_.ObjectTable(kind);
}

// --- database lists ---

void TObjectLists::FillFromSystemTable(int kind, const std::string& caption) {
  const auto list = std::find_if(std::begin(kSystemTableLists), std::end(kSystemTableLists),
                                 [kind](const SystemTableList& l) { return l.kind == kind; });
  TObjectTable* table = MemDataOfKind(kind);
  // The frame is only built after both checks, so a skipped kind reports no start or end.
  if (list == std::end(kSystemTableLists) || !table) return;
  Frame frame(table, progress_, kind, caption);

  std::shared_ptr<host::dao::Documents> documents;
  std::shared_ptr<host::dao::Recordset> records;
  host::Application& app = Host();
  try {
    const auto db = app.CurrentDb();
    // Turned into an exception so it is logged through message 443 like any other opening failure.
    if (!db) throw std::runtime_error("No database is open");
    documents = db->Containers()->Item(list->container)->Documents();
    const std::string types = list->types;
    // The count uses the query's own filter. Each record steps once below, including records the
    // loop skips.
    progress_.ProgressMaximum(app.DCount(
        "*", "MSysObjects",
        "(Type IN (" + types + ")) AND (Left$(Name,4)<>'MSys') AND (Left$(Name,1)<>'~')"));
    // A read-only snapshot ordered by DateUpdate, so rows are appended oldest change first.
    records = db->OpenRecordset(
        "SELECT Type,Name,DateCreate,DateUpdate,Flags FROM MSysObjects WHERE (Type IN (" + types +
            ")) AND (Left$(Name,1)<>'~') AND (Left$(Name,4)<>'MSys') ORDER BY DateUpdate",
        host::dao::dbOpenSnapshot, host::dao::dbReadOnly);
  } catch (const std::exception& e) {
    LogOrTrace(GetTextFmt(443, kind, std::string(e.what())));
    // The frame still ends the listing on this return.
    return;
  }

  TSettingsManager& settings = Settings();
  try {
    for (; !records->Eof(); records->MoveNext()) {
      progress_.ProgressStep();
      const int type = records->Value("Type").toInt32();
      // Type 1 tables are always listed, types 4 and 6 count as linked and are listed only with
      // ExportLinked, and other table types are skipped.
      const bool linked = kind == okTable && (type == 4 || type == 6);
      if (kind == okTable && type != 1 && !(linked && settings.ExportLinked)) continue;
      TObjectRow row;
      row.ObjectType = kind;
      row.ObjectName = records->Value("Name").toStringOr("");
      // The query compares as the host's SQL does; system names in any case stay out here too.
      if (IsSystemName(row.ObjectName)) continue;
      // Relations the host names by an identifier are left out.
      if (kind == okRelation && IsIdentifierName(row.ObjectName)) continue;
      row.CreatedOn = DateOf(records->Value("DateCreate"));
      row.LastUpdate = DateOf(records->Value("DateUpdate"));
      // With preset 2, rows changed since their export are preselected; relations are never
      // preselected.
      if (kind != okRelation && settings.SelectObjects == 2) {
        row.Selected = ObjectChangedSinceExport(kind, row.ObjectName, row.LastUpdate);
      }
      // Linked tables get picture 16 instead of their kind's picture.
      row.ImageIndex = linked ? 16 : kind;
      // Only kinds below okView look up a document description.
      if (kind < okView) row.Description = DocumentDescription(*documents, row.ObjectName);
      table->Append(std::move(row));
    }
    // Close is only reached when the loop finishes; an error mid-loop logs message 439 and keeps
    // the rows appended so far.
    records->Close();
  } catch (const std::exception& e) {
    LogListError(kind, e.what());
  }
}

void TObjectLists::FillFromHost(int kind, const std::string& caption) {
  TObjectTable* table = MemDataOfKind(kind);
  if (!table) return;
  Frame frame(table, progress_, kind, caption);
  std::shared_ptr<host::AllObjects> items;
  try {
    // A kind AllObjectsOf throws on, or gives null for, leaves the table empty with no log entry.
    items = AllObjectsOf(kind);
  } catch (const std::exception&) {
    return;  // a kind the project cannot list: its tab stays disabled
  }
  if (!items) return;
  // The descriptions live in the documents of the kind's container (file databases only),
  // fetched once for the whole list.
  std::shared_ptr<host::dao::Documents> documents;
  try {
    // Kinds above okPage have no container, and an empty container name skips the database
    // look-up.
    const std::string container(kind <= okPage ? ContainerName(kind) : std::string_view());
    const auto db = !container.empty() && IsJetProject() ? Host().CurrentDb() : nullptr;
    if (db) documents = db->Containers()->Item(container)->Documents();
  } catch (const std::exception&) {
    // Rows without descriptions.
  }
  // Read once before the loop rather than per row.
  const bool changedPreset = Settings().SelectObjects == 2;
  try {
    const int count = items->Count();
    progress_.ProgressMaximum(count);
    for (int i = 0; i < count; ++i) {
      progress_.ProgressStep();
      const auto item = items->Item(i);
      std::string name = item->Name();
      // The system-name check runs on the full name, before it is cut at ';'.
      if (IsSystemName(name)) continue;
      // Everything from the first ';' on is dropped, e.g. "Orders;1" becomes "Orders".
      if (const auto semicolon = name.find(';'); semicolon != std::string::npos) {
        name.resize(semicolon);
      }
      TObjectRow row;
      row.ObjectType = kind;
      row.ImageIndex = kind;
      row.ObjectName = name;
      // A failure reading dates or the description still lists the row, with the fields filled up
      // to that point.
      try {
        // The item's own dates: what a look-up of the object by its name would give.
        row.CreatedOn = item->DateCreated();
        row.LastUpdate = item->DateModified();
        if (changedPreset) row.Selected = ObjectChangedSinceExport(kind, name, row.LastUpdate);
        if (documents) row.Description = DocumentDescription(*documents, name);
      } catch (const std::exception&) {
        // The row is listed with what could be read.
      }
      table->Append(std::move(row));
    }
  } catch (const std::exception& e) {
    LogListError(kind, e.what());
  }
}

void TObjectLists::FillCommandBars() {
  TObjectTable* table = MemDataOfKind(okBar);
  if (!table) return;
  Frame frame(table, progress_, okBar, GetText(420 + okBar));
  try {
    const auto bars = Host().CommandBars();
    if (!bars) return;
    const int count = bars->Count();
    progress_.ProgressMaximum(count);
    // The host's command bar collection is indexed from 1 to Count.
    for (int index = 1; index <= count; ++index) {
      progress_.ProgressStep();
      const auto bar = bars->Item(index);
      // Built-in bars are skipped, though each still counts one progress step.
      if (bar->BuiltIn()) continue;
      TObjectRow row;
      row.ObjectType = okBar;
      row.ImageIndex = okBar;
      row.ObjectName = bar->Name();
      // Bar types other than these three leave BarType empty.
      switch (bar->Type()) {
        case host::office::msoBarTypeNormal:
          row.BarType = "Normal";
          break;
        case host::office::msoBarTypeMenuBar:
          row.BarType = "Men\xC3\xBCleiste";
          break;
        case host::office::msoBarTypePopup:
          row.BarType = "Popup";
          break;
      }
      row.ControlCount = bar->Controls()->Count();
      row.Description = bar->Description();
      table->Append(std::move(row));
    }
  } catch (const std::exception& e) {
    LogListError(okBar, e.what());
  }
}

void TObjectLists::FillSpecifications() {
  TObjectTable* table = MemDataOfKind(okSpec);
  if (!table) return;
  Frame frame(table, progress_, okSpec, GetText(420 + okSpec));
  try {
    const auto db = Host().CurrentDb();
    // A database without the MSysIMEXSpecs table lists nothing, and nothing is logged.
    if (!db || !db->TableDefs()->Contains("MSysIMEXSpecs")) return;
    const auto records = db->OpenRecordset("MSysIMEXSpecs", host::dao::dbOpenSnapshot);
    // Moving to the last record makes RecordCount give the full count; MoveFirst in the loop
    // header goes back to the start.
    records->MoveLast();
    progress_.ProgressMaximum(records->RecordCount());
    // Every specification row gets this one listing time as both its creation and its change date.
    const com::DateTime now = com::DateTime::Now();
    for (records->MoveFirst(); !records->Eof(); records->MoveNext()) {
      progress_.ProgressStep();
      TObjectRow row;
      row.ObjectType = okSpec;
      row.ImageIndex = okSpec;
      row.ObjectName = records->Value("SpecName").toStringOr("");
      row.SpecID = records->Value("SpecID").toInt32();
      row.CreatedOn = now;
      row.LastUpdate = now;
      table->Append(std::move(row));
    }
    records->Close();
  } catch (const std::exception& e) {
    LogListError(okSpec, e.what());
  }
}

void TObjectLists::FillDataMacros() {
  TObjectTable* table = MemDataOfKind(okDataMacro);
  if (!table) return;
  Frame frame(table, progress_, okDataMacro, GetText(420 + okDataMacro));
  try {
    host::Application& app = Host();
    const auto db = app.CurrentDb();
    if (!db) return;
    // Data macros are counted and read as Type=1 rows whose LvExtra is not null.
    progress_.ProgressMaximum(app.DCount("*", "MSysObjects", " Not IsNull(LvExtra) and Type=1"));
    const auto records = db->OpenRecordset(
        "SELECT [Name], DateCreate, DateUpdate FROM MSysObjects WHERE Not IsNull(LvExtra) and "
        "Type=1",
        host::dao::dbOpenSnapshot, host::dao::dbReadOnly);
    for (; !records->Eof(); records->MoveNext()) {
      progress_.ProgressStep();
      TObjectRow row;
      row.ObjectType = okDataMacro;
      row.ImageIndex = okDataMacro;
      row.ObjectName = records->Value("Name").toStringOr("");
      row.CreatedOn = DateOf(records->Value("DateCreate"));
      row.LastUpdate = DateOf(records->Value("DateUpdate"));
      table->Append(std::move(row));
    }
    records->Close();
  } catch (const std::exception& e) {
    LogListError(okDataMacro, e.what());
  }
}

// --- properties ---

namespace {

// Appends one properties row; a row whose value cannot be read is dropped.
template <typename ValueOf>
void AppendProp(TPropsTable& table, int context, std::string name, int type, ValueOf valueOf) {
  // valueOf runs inside the try, so a getter that throws drops only that row.
  try {
    TPropRow row;
    row.ObjectName = std::move(name);
    row.PropertyType = type;
    row.PropertyValue = valueOf();
    row.ObjectType = context;
    row.ImageIndex = context;
    // Rows are ordered by their context through PropertyContextSort.
    row.Sort = PropertyContextSort(context);
    table.Append(std::move(row));
  } catch (const std::exception&) {
  }
}

// The properties of one document of the "Databases" container from index 8 on, with a value.
void AppendDocumentProps(TPropsTable& table, host::dao::Database& db, const char* document,
                         int context) {
  // Any failure reaching the document throws to the caller, which catches it per document.
  const auto properties =
      db.Containers()->Item("Databases")->Documents()->Item(document)->Properties();
  const int count = properties->Count();
  // Listing starts at index 8, so the first eight properties of the document are never listed;
  // empty values and unreadable properties are skipped.
  for (int i = 8; i < count; ++i) {
    try {
      const auto property = properties->Item(i);
      const std::string value = property->Value().toStringOr("");
      if (value.empty()) continue;
      AppendProp(table, context, property->Name(), property->Type(), [&] { return value; });
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

void TObjectLists::FillProperties() {
  TPropsTable& table = dm_.Props();
  // Unlike the object lists, the Props table always exists, so the frame always gets a table.
  Frame frame(&table, progress_, okProperties, GetText(420 + okProperties));
  try {
    host::Application& app = Host();
    TSettingsManager& settings = Settings();
    const auto project = app.CurrentProject();
    const auto projectProperties = project->Properties();
    // Without a VBE there is no VB project, so its properties and references are not listed.
    const auto vbProject = app.VBE() ? app.VBE()->ActiveVBProject() : nullptr;
    // Database, summary and user-defined properties are read only for Jet projects.
    const auto db = IsJetProject() ? app.CurrentDb() : nullptr;
    std::shared_ptr<host::dao::Properties> dbProperties = db ? db->Properties() : nullptr;
    std::shared_ptr<host::vbe::References> references;
    try {
      if (vbProject) references = vbProject->References();
    } catch (const std::exception&) {
      // A locked project hides its references.
    }
    // The maximum counts steps for database properties, project properties, options and
    // references, plus 1. VB project properties and the two documents take no steps.
    progress_.ProgressMaximum(
        (dbProperties ? dbProperties->Count() : 0) + projectProperties->Count() +
        static_cast<int>(settings.GetOptions.size()) + (references ? references->Count() : 0) + 1);

    if (db) {
      const int count = dbProperties->Count();
      for (int i = 0; i < count; ++i) {
        progress_.ProgressStep();
        try {
          const auto property = dbProperties->Item(i);
          if (property->Type() == 15) continue;
          const com::Variant value = property->Value();
          const std::string text = value.toStringOr("");
          if (text.empty()) continue;
          // Only what can be written back as text can be restored by an import.
          if (!SetObjectProperty(*db, property->Name(), com::Variant(text), 10)) continue;
          AppendProp(table, 0, property->Name(), property->Type(), [&] { return text; });
        } catch (const std::exception&) {
        }
      }
      // The two documents are listed with contexts 2 and 3, and each can fail without stopping the
      // other.
      for (const auto& [document, context] : {std::pair{"SummaryInfo", 2}, {"UserDefined", 3}}) {
        try {
          AppendDocumentProps(table, *db, document, context);
        } catch (const std::exception&) {
        }
      }
    } else if (!IsJetProject()) {
      const std::string connection = project->BaseConnectionString();
      if (!connection.empty()) AppendProp(table, 7, "Connect", 10, [&] { return connection; });
    }

    if (vbProject) {
      // Empty texts and zero numbers are not listed, so an unprotected project lists no Protection
      // row.
      const auto text = [&](const char* name, const std::string& value) {
        if (!value.empty()) AppendProp(table, 4, name, 10, [&] { return value; });
      };
      const auto number = [&](const char* name, int value) {
        if (value != 0) AppendProp(table, 4, name, 3, [&] { return std::to_string(value); });
      };
      text("Description", vbProject->Description());
      number("HelpContextID", vbProject->HelpContextID());
      text("HelpFile", vbProject->HelpFile());
      text("Name", vbProject->Name());
      number("Protection", static_cast<int>(vbProject->Protection()));
    }

    // Count is read again on each pass, unlike the other loops.
    for (int i = 0; i < projectProperties->Count(); ++i) {
      progress_.ProgressStep();
      try {
        const auto property = projectProperties->Item(i);
        const std::string value = property->Value().toStringOr("");
        if (!value.empty()) AppendProp(table, 1, property->Name(), 0, [&] { return value; });
      } catch (const std::exception&) {
      }
    }

    const int version = Globals().AccessVersion;
    for (std::size_t i = 0; i < settings.GetOptions.size(); ++i) {
      progress_.ProgressStep();
      const std::string& name = settings.GetOptions[i];
      // With an AccessVersion below 12, options whose names start with "NavPane " are left out.
      if (version < 12 && StartsWith(name, "NavPane ")) continue;
      // The type field holds the option's index in GetOptions, not a value type; the option is
      // read lazily inside AppendProp's try.
      AppendProp(table, 5, name, static_cast<int>(i),
                 [&] { return app.GetOption(name).toStringOr(""); });
    }

    if (references) {
      const int count = references->Count();
      // References are numbered from 1. Each non-built-in one is listed as "Name Major.Minor",
      // with its position as type and its canonical full path as value.
      for (int position = 1; position <= count; ++position) {
        progress_.ProgressStep();
        try {
          const auto reference = references->Item(position);
          if (reference->BuiltIn()) continue;
          AppendProp(table, 6,
                     platform::Format("%s %d.%d", reference->Name(), reference->Major(),
                                      reference->Minor()),
                     position,
                     [&] { return fs::weakly_canonical(reference->FullPath()).string(); });
        } catch (const std::exception&) {
        }
      }
    }
  } catch (const std::exception&) {
    // The properties listed so far stay.
  }
}

// --- the project folder ---

std::vector<std::pair<fs::path, std::string>> TObjectLists::FilesOf(const std::string& sub,
                                                                    std::string_view mask) const {
  std::vector<std::pair<fs::path, std::string>> files;
  // An absolute sub is used as it is; otherwise it is taken relative to folder_, which
  // FillFromFolder sets.
  const fs::path base = fs::path(sub).is_absolute() ? fs::path(sub) : fs::path(folder_) / sub;
  std::error_code error;
  // An error opening or advancing the iterator ends the scan quietly; a missing folder gives an
  // empty list.
  for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    std::error_code typeError;
    // When the type cannot be read, is_directory gives false and the entry is treated as a file.
    if (it->is_directory(typeError)) continue;
    const std::string name = it->path().filename().string();
    if (MatchesFilePattern(name, mask)) files.emplace_back(it->path(), name);
  }
  // Sorted by path, so each folder's files are listed in name order.
  std::sort(files.begin(), files.end());
  return files;
}

namespace {

// One object file found by the scan, before it is listed.
struct FoundFile {
  fs::path path;
  int kind;
  bool external;
};

}  // namespace

void TObjectLists::FillFromFolder(const std::string& folder) {
  folder_ = folder;
  TSettingsManager& settings = Settings();
  const int namingPref = settings.EffectiveNamingPref();
  // One filename mask, chosen by the effective naming preference, serves every folder scanned.
  const std::string_view mask = ObjectFilePattern(namingPref);

  // Counting pass: every folder and mask of the listing, gathered first.
  std::vector<FoundFile> found;
  const auto scan = [&](const std::string& sub, std::string_view pattern, bool external,
                        std::string_view folderWord) {
    for (auto& [path, name] : FilesOf(sub, pattern)) {
      const int kind = KindOfObjectFile(name, folderWord, namingPref);
      found.push_back({std::move(path), kind, external});
    }
  };
  // Each additional folder is scanned and its files are marked external.
  std::vector<std::string> additional = settings.AdditionalFolders;
  // Without folder naming, the root and each additional folder are scanned directly; with it, one
  // subfolder per kind, and the folder word helps decide each file's kind.
  if (namingPref != nsFolder) {
    scan("", mask, false, {});
    for (const std::string& entry : additional) scan(entry, mask, true, {});
  } else {
    for (int kind = 0; kind < kKindCount; ++kind) {
      const std::string word(KindFolder(kind));
      scan(word, mask, false, word);
    }
    for (const std::string& entry : additional) {
      for (int kind = 0; kind < kKindCount; ++kind) {
        const std::string word(KindFolder(kind));
        scan(entry + "/" + word, mask, true, word);
      }
    }
  }

  // Duplicate tables are removed so that, with AllInOne, the shared table gets BeginUpdate and
  // EndUpdate only once.
  std::vector<TMemTable*> tables;
  for (int kind = 0; kind < kKindCount; ++kind) {
    // Properties files go to the Props table, which MemDataOfKind does not return.
    TMemTable* table =
        kind == okProperties ? static_cast<TMemTable*>(&dm_.Props()) : MemDataOfKind(kind);
    if (std::find(tables.begin(), tables.end(), table) == tables.end()) tables.push_back(table);
  }
  // No Frame is used here: every kind's listing is started by hand and ended below, after all
  // files are added.
  for (int kind = 0; kind < kKindCount; ++kind) progress_.ListingStarted(kind, folder);
  for (TMemTable* table : tables) table->BeginUpdate();
  // All files are gathered before any is added, so the maximum is known before the first step.
  progress_.ProgressMaximum(static_cast<int>(found.size()));
  for (const FoundFile& file : found) {
    progress_.ProgressStep();
    AddFileEntry(file.path, file.kind, file.external, namingPref);
  }
  for (TMemTable* table : tables) table->EndUpdate();
  for (int kind = 0; kind < kKindCount; ++kind) progress_.ListingEnded(kind);
}

void TObjectLists::AddFileEntry(const fs::path& file, int kind, bool external, int namingPref) {
  TSettingsManager& settings = Settings();
  // Files of no known kind, or of a kind disabled in the settings, are skipped without logging.
  if (kind == kNoKind || !settings.IsKindEnabled(TSettingsManager::KindBit(kind))) return;
  const std::string fileName = file.filename().string();
  try {
    // A properties file is merged into the Props table by the ReadPropertiesFile hook; a missing
    // hook or a false result is logged, and no row is added.
    if (kind == okProperties) {
      if (!ReadPropertiesFile) {
        LogOrTrace(GetTextFmt(439, kind, "no reader for " + file.string()));
      } else if (!ReadPropertiesFile(file, dm_.Props())) {
        LogOrTrace(GetTextFmt(439, kind, file.string()));
      }
      return;
    }
    TObjectTable* table = MemDataOfKind(kind);
    if (!table) return;
    TObjectRow row;
    row.ObjectType = kind;
    row.ObjectName = ObjectNameFromFile(fileName, namingPref);
    // For file rows, Description holds the file's full path.
    row.Description = file.string();
    const fs::file_time_type written = fs::last_write_time(file);
    const com::DateTime lastWrite = FileTimeToLocalDate(written);
    // Command bar rows keep default dates.
    if (kind != okBar) {
      row.CreatedOn = FileTimeToLocalDate(CreationTime(file, written));
      row.LastUpdate = lastWrite;
    }
    row.InternalName = fileName;
    // Picture 16 marks a table file only in a Jet project, and only when the file describes a
    // linked table.
    row.ImageIndex = kind == okTable && IsJetProject() && IsLinkedTableFile(file) ? 16 : kind;
    // Files from additional folders carry their path in External.
    if (external) row.External = file.string();
    // With preset 2, a file is preselected when it is newer than the object it would replace.
    if (settings.SelectObjects == 2)
      row.Selected = FileNewerThanObject(kind, row.ObjectName, lastWrite);
    table->Append(std::move(row));
  } catch (const std::exception& e) {
    // One unreadable file does not hide the others.
    LogListError(kind, file.string() + ": " + e.what());
  }
}

}  // namespace tavro
