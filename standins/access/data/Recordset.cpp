// Record sets over a stand-in database: rows stream from one prepared statement; changes go
// through cached INSERT/UPDATE statements inside the file's lazy write transaction, which is
// committed in batches of DatabaseFile::State::kLazyBatchRows rows (see Engine.h).
#include <cmath>
#include <map>
#include <optional>

#include "addin/host/HostError.h"
#include "standins/access/data/Engine.h"
#include "standins/access/data/Properties.h"
#include "standins/access/data/Types.h"

namespace standin {

namespace {

using host::HostError;
namespace err = host::errors;
namespace dao = host::dao;
using namespace host::dao;
using types::EqualsNoCase;

// Opens a record set over a catalog table, a linked table's temp view, a saved query's SQL or a
// SELECT text, and walks it with one SQLite statement that only steps forward: moving back or to
// the end resets it and steps again from the first row, while pos_, visited_, bof_ and eof_ track
// the position. AddNew and Edit collect converted values in buffer_, and Update writes them inside
// the file's lazy transaction with a cached INSERT per shape of set fields or an UPDATE keyed by
// rowid. Fields and their property lists share the record set's ownership.
struct Column {
  std::string name;
  int type = dbText;
  int size = 0;
  int attributes = 0;
  bool required = false;
  bool allowZeroLength = true;
  std::string defaultValue;
  std::string table;
  std::string what;  // "field '<name>'", for conversion messages
};

class RecordsetImpl;

// Marks the file's connection while a record set writes values it has converted itself.
class ConvertedWrite {
 public:
  // Sets the flag for exactly the lifetime of this object, so it is cleared even when the write
  // throws. Update holds one around each Run, so that the rule triggers' type checks (the
  // jet_sql_write condition built in RebuildRules) can let these already converted values pass.
  explicit ConvertedWrite(DatabaseFile::State& state) : state_(state) {
    state_.convertedWrite = true;
  }
  ~ConvertedWrite() { state_.convertedWrite = false; }
  ConvertedWrite(const ConvertedWrite&) = delete;
  ConvertedWrite& operator=(const ConvertedWrite&) = delete;

 private:
  DatabaseFile::State& state_;
};

// A column of the owning record set seen as a DAO field. Its design properties come from the
// owner's Column and refuse every change. Value and SetValue go through the owner's ValueAt and
// SetValueAt, so they follow the current row and the edit buffer.
class RecordsetField : public dao::Field {
 public:
  RecordsetField(RecordsetImpl& owner, int index) : owner_(owner), index_(index) {}
  // This field as a pointer that keeps its record set alive.
  std::shared_ptr<RecordsetField> Shared();
  const Column& column() const;
  std::string Name() const override { return column().name; }
  void SetName(const std::string&) override { ThrowReadOnlyProperty("Name"); }
  int Type() const override { return column().type; }
  void SetType(int) override { ThrowReadOnlyProperty("Type"); }
  int Size() const override { return column().size; }
  void SetSize(int) override { ThrowReadOnlyProperty("Size"); }
  int Attributes() const override { return column().attributes; }
  void SetAttributes(int) override { ThrowReadOnlyProperty("Attributes"); }
  bool Required() const override { return column().required; }
  void SetRequired(bool) override { ThrowReadOnlyProperty("Required"); }
  bool AllowZeroLength() const override { return column().allowZeroLength; }
  void SetAllowZeroLength(bool) override { ThrowReadOnlyProperty("AllowZeroLength"); }
  std::string DefaultValue() const override { return column().defaultValue; }
  void SetDefaultValue(const std::string&) override { ThrowReadOnlyProperty("DefaultValue"); }
  // Counts from 0 over the record set's columns; the hidden rowid column of a native table is not
  // counted.
  int OrdinalPosition() const override { return index_; }
  void SetOrdinalPosition(int) override { ThrowReadOnlyProperty("OrdinalPosition"); }
  std::string ForeignName() const override { return {}; }
  void SetForeignName(const std::string&) override { ThrowReadOnlyProperty("ForeignName"); }
  std::string SourceTable() const override { return column().table; }
  std::string SourceField() const override { return column().name; }
  com::Variant Value() const override;
  void SetValue(const com::Variant& value) override;
  std::shared_ptr<host::Collection<dao::Property>> Properties() override;
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    // The property is only built here, not added to any list, and the last argument is ignored.
    return MakeUserProperty(name, type, value);
  }

 private:
  // A plain reference: the record set owns its fields, and a field handed out through Shared keeps
  // the record set alive instead.
  RecordsetImpl& owner_;
  int index_;
};

// Filled once by the record set's constructor and not changed afterwards.
class FieldList : public host::Collection<dao::Field> {
 public:
  using host::Collection<dao::Field>::Item;
  std::vector<std::shared_ptr<RecordsetField>> fields;
  std::map<std::string, int> byName;  // lower-case name -> index
  int Count() const override { return static_cast<int>(fields.size()); }
  ItemPtr Item(int index) const override {
    if (index < 0 || index >= Count()) ThrowItemNotFound();
    // Each field goes out through Shared, so a caller holding only the field still keeps the
    // record set alive.
    return fields[static_cast<std::size_t>(index)]->Shared();
  }
  ItemPtr Find(const std::string& name) const override {
    auto it = byName.find(types::ToLower(name));
    // An unknown name gives nullptr here, whereas Item raises for an index outside 0..Count()-1.
    return it == byName.end() ? nullptr : fields[static_cast<std::size_t>(it->second)]->Shared();
  }
};

// Fields and RecordsetField::Shared call shared_from_this, so the object has to be owned by a
// shared_ptr, as MakeRecordset creates it.
class RecordsetImpl : public dao::Recordset, public std::enable_shared_from_this<RecordsetImpl> {
 public:
  RecordsetImpl(std::shared_ptr<DatabaseFile> file, const std::string& source, int type,
                int options)
      : file_(std::move(file)), name_(source), type_(type), options_(options) {
    auto& s = file_->state();
    s.CheckOpen();
    std::string sql;
    std::optional<TableInfo> table;
    // A catalog table or query name is looked up before the text is treated as SQL.
    if (auto obj = s.FindAnyTableOrQuery(source)) {
      if (obj->type == msys::kQuery) {
        // A saved query is opened through its stored SQL; a query saved without SQL gives an empty
        // text.
        sql = s.QuerySql(obj->name).value_or(std::string());
        if (type_ == dbOpenTable) {
          throw HostError(err::kInvalidOperation,
                          "Invalid operation: a query cannot be opened as a table.");
        }
      } else {
        table = s.Table(obj->name);
      }
    } else {
      // Text that is no catalog name is taken as SQL only when it starts with "select" or "(", or
      // contains a space. So "Custmers" raises not-found, while "select * from x" goes on to
      // PrepareSelect.
      const std::string lower = types::ToLower(source);
      if (lower.rfind("select", 0) != 0 && lower.rfind("(", 0) != 0 &&
          source.find(' ') == std::string::npos) {
        ThrowNotFound(source);
      }
      sql = source;
      if (type_ == dbOpenTable) {
        throw HostError(err::kInvalidOperation,
                        "Invalid operation: a SELECT statement cannot be opened as a table.");
      }
    }
    if (table) {
      // The catalog's spelling of the name, which may differ in case from the source.
      table_ = table->record.name;
      const bool linked = table->record.type != msys::kTable;
      // A type of 0 means none was asked for: a native table opens as a table-type record set and
      // a linked one as a dynaset.
      if (type_ == 0) type_ = linked ? dbOpenDynaset : dbOpenTable;
      if (linked && type_ == dbOpenTable) {
        throw HostError(
            err::kInvalidOperation,
            "Invalid operation: a linked table cannot be opened as a table-type record set.");
      }
      if (linked) {
        // Attaching may not happen here: EnsureLinksAttached returns early while a change is still
        // open.
        s.EnsureLinksAttached();
        const std::string lower = types::ToLower(table->connect);
        const auto at = lower.find("database=");
        // The path runs from just after "database=" (9 characters) to the next ';'. The search
        // uses a lower-cased copy, but the path is cut from the original string so its case is
        // kept.
        std::string path = at == std::string::npos ? std::string() : table->connect.substr(at + 9);
        if (auto semi = path.find(';'); semi != std::string::npos) path.resize(semi);
        // No attachment for this link means one of three things. The file is missing; or it is a
        // database file that EnsureLinksAttached skipped because a change was in progress, which
        // is reported as locked; or it is not a database file at all.
        if (!s.attached.count(types::ToLower(table_))) {
          if (!std::filesystem::exists(path)) {
            throw HostError(err::kFileNotFound, "Could not find file '" + path + "'.");
          }
          DatabaseFile::IsDatabaseFile(path)
              ? throw HostError(err::kTableLocked,
                                "The linked table '" + table_ +
                                    "' cannot be read now; try again after the current change.")
              : throw HostError(err::kUnrecognizedFormat,
                                "Unrecognized database format '" + path + "'.");
        }
        updatable_ = false;
        // Linked rows are read through the temp view made for the link, which has no rowid to
        // write back through, so the set stays read-only.
        stmt_ = sql::Statement(s.db, "SELECT * FROM temp." + sql::Quote(table_));
      } else {
        hasRowid_ = true;
        // rowid is selected as column 0; Update and Delete use it to address the current row.
        stmt_ = sql::Statement(s.db, "SELECT rowid, * FROM " + sql::Quote(table_));
        // Writable only when it is no snapshot, not opened dbReadOnly and the file itself is
        // writable.
        updatable_ = type_ != dbOpenSnapshot && !(options_ & dbReadOnly) && !file_->readOnly();
      }
      for (const auto& f : table->fields) {
        columns_.push_back(
            {f.name,
             f.type,
             f.size == 0 && !types::HasVariableSize(f.type) ? types::DefaultSize(f.type) : f.size,
             f.attributes,
             f.required,
             f.allowZeroLength,
             f.defaultValue,
             table_,
             {}});
      }
    } else {
      // SQL results default to a dynaset and are always read-only.
      if (type_ == 0) type_ = dbOpenDynaset;
      stmt_ = s.PrepareSelect(sql);
      updatable_ = false;
      const int n = sqlite3_column_count(stmt_.get());
      for (int i = 0; i < n; ++i) {
        Column c;
        c.name = sqlite3_column_name(stmt_.get(), i);
        const char* decl = sqlite3_column_decltype(stmt_.get(), i);
        c.type = decl ? types::TypeFromDecl(decl, SQLITE_TEXT) : -1;  // decided by the first row
        if (const char* t = sqlite3_column_table_name(stmt_.get(), i)) c.table = t;
        // A column whose type is still unknown (-1) is sized as Text.
        c.size = types::DefaultSize(c.type < 0 ? dbText : c.type);
        columns_.push_back(c);
      }
    }
    for (auto& c : columns_) c.what = "field '" + c.name + "'";
    // With rowid as column 0, field i is read from statement column i + 1.
    offset_ = hasRowid_ ? 1 : 0;
    // dbDenyWrite registers this record set as the table's only writer, so CheckDenyWrite refuses
    // writes from anyone else until Close erases the entry. It applies only to a table source.
    if ((options_ & dbDenyWrite) && !table_.empty()) {
      s.CheckDenyWrite(table_, this);
      s.denyWrite[types::ToLower(table_)] = this;
      holdsDenyWrite_ = true;
    }
    // byName is filled with emplace, so for duplicate names (for example two "ID" columns of a
    // join) lookups find the first one.
    fields_ = std::make_shared<FieldList>();
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
      fields_->fields.push_back(std::make_shared<RecordsetField>(*this, i));
      fields_->byName.emplace(types::ToLower(columns_[static_cast<std::size_t>(i)].name), i);
    }
    // Stands on the first row, or at BOF and EOF together when there is none.
    StepFirst();
  }

  // Close releases the statement and the deny-write entry and flushes the file.
  ~RecordsetImpl() override {
    try {
      Close();
    } catch (...) {
      // A destructor cannot report; Close commits the pending writes when it can.
    }
  }

  const Column& column(int i) const { return columns_[static_cast<std::size_t>(i)]; }

  std::string Name() const override { return name_; }
  int Type() const override { return type_; }
  bool Updatable() const override { return updatable_; }
  bool Eof() const override { return eof_; }
  bool Bof() const override { return bof_; }
  // A table-type set counts all rows of the table. Any other set reports the rows seen so far. For
  // example, standing on the third row (pos_ 2) after once reaching row five (visited_ 5) gives
  // max(5, 3) = 5.
  int RecordCount() override {
    CheckOpen();
    if (type_ == dbOpenTable) return file_->DCount("*", table_);
    // EOF at position 0 means the set is empty.
    return eof_ && pos_ == 0 ? 0 : std::max(visited_, pos_ + (eof_ ? 0 : 1));
  }
  void MoveFirst() override {
    CheckOpen();
    // Moving discards any AddNew or Edit that was not updated.
    LeaveEdit();
    StepFirst();
  }
  void MoveNext() override {
    CheckOpen();
    if (eof_) throw HostError(err::kNoCurrentRecord, "No current record.");
    LeaveEdit();
    Step();
  }
  void MoveLast() override {
    CheckOpen();
    LeaveEdit();
    // Count the rows, then stand on the last one again.
    stmt_.Reset();
    int count = 0;
    while (stmt_.Step()) ++count;
    visited_ = std::max(visited_, count);
    if (count == 0) {
      StepFirst();
      return;
    }
    SeekTo(count - 1);
  }
  void MovePrevious() override {
    CheckOpen();
    LeaveEdit();
    if (bof_) throw HostError(err::kNoCurrentRecord, "No current record.");
    // At the first row the statement is not moved; only BOF is set.
    if (pos_ == 0) {
      bof_ = true;
      return;
    }
    // From EOF, pos_ is one past the last row, so stepping to pos_ - 1 lands on the last row. With
    // 3 rows, SeekTo(2) is reached from pos_ 3.
    SeekTo(eof_ ? pos_ - 1 : pos_ - 1);
  }
  // The fields and the list share the record set's ownership, so that a field or list kept
  // after the record set is released still reads it (the record set holds its fields, not the
  // other way round).
  std::shared_ptr<host::Collection<dao::Field>> Fields() override {
    // The aliasing constructor shares ownership of the record set while pointing at its field
    // list.
    return {shared_from_this(), fields_.get()};
  }
  com::Variant Value(const std::string& field) const override { return ValueAt(IndexOf(field)); }
  void SetValue(const std::string& field, const com::Variant& value) override {
    SetValueAt(IndexOf(field), value);
  }
  int EditMode() const override { return editMode_; }

  void AddNew() override {
    CheckWrite();
    editMode_ = dbEditAdd;
    // One empty slot per column. Fields never set are left out of the INSERT, so their column
    // defaults apply.
    buffer_.assign(columns_.size(), std::nullopt);
  }
  void Edit() override {
    CheckWrite();
    // Edit needs a current row that has not been deleted.
    if (eof_ || bof_ || deleted_) throw HostError(err::kNoCurrentRecord, "No current record.");
    editMode_ = dbEditInProgress;
    buffer_.assign(columns_.size(), std::nullopt);
  }
  void Update() override {
    CheckOpen();
    if (editMode_ == dbEditNone) {
      throw HostError(err::kUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    }
    auto& s = file_->state();
    // The deny-write check is repeated at Update because another record set may have taken the
    // lock since Edit.
    s.CheckDenyWrite(table_, this);
    // Opens the file's lazy write transaction if none is open; LazyWritten at the end reports the
    // row written to it.
    s.BeginLazy();
    if (editMode_ == dbEditAdd) {
      sql::Statement& st = InsertStatement();
      // The buffer outlives the step, so its texts are bound where they are; a failed step
      // leaves no binding that points into it.
      int p = 0;
      for (const auto& v : buffer_) {
        if (v) types::Bind(st.get(), ++p, *v, false);
      }
      try {
        const ConvertedWrite converted(s);
        st.Run();
      } catch (...) {
        // Clears the bindings on failure, so the cached statement keeps no pointer into this
        // buffer's texts.
        sqlite3_clear_bindings(st.get());
        throw;
      }
    } else {
      std::string sets;
      for (std::size_t i = 0; i < buffer_.size(); ++i) {
        // Only the fields set in the buffer are assigned, for example "A" = ?, "C" = ?, followed
        // by the rowid as the last parameter.
        if (buffer_[i]) sets += (sets.empty() ? "" : ", ") + sql::Quote(columns_[i].name) + " = ?";
      }
      if (!sets.empty()) {
        auto& st = s.Cached("UPDATE " + sql::Quote(table_) + " SET " + sets + " WHERE rowid = ?");
        int p = 0;
        for (const auto& v : buffer_) {
          if (v) types::Bind(st.get(), ++p, *v);
        }
        st.Bind(++p, rowid_);
        const ConvertedWrite converted(s);
        st.Run();
        // The statement still holds the old row: remember what the record now reads.
        for (std::size_t i = 0; i < buffer_.size(); ++i) {
          // The statement still holds the old row: remember what the record now reads.
          if (buffer_[i]) overrides_[static_cast<int>(i)] = *buffer_[i];
        }
      }
    }
    // An Edit that set no field writes nothing but still leaves edit mode.
    editMode_ = dbEditNone;
    buffer_.clear();
    s.LazyWritten();
  }
  void CancelUpdate() override {
    // Raises when there is no AddNew or Edit to cancel.
    if (editMode_ == dbEditNone) {
      throw HostError(err::kUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    }
    LeaveEdit();
  }
  void Delete() override {
    CheckWrite();
    if (eof_ || bof_ || deleted_) throw HostError(err::kNoCurrentRecord, "No current record.");
    auto& s = file_->state();
    s.BeginLazy();
    // Deletes by rowid. The statement's row stays as read, and deleted_ makes reads and edits
    // raise until the next move.
    auto& st = s.Cached("DELETE FROM " + sql::Quote(table_) + " WHERE rowid = ?");
    st.Bind(1, rowid_);
    st.Run();
    deleted_ = true;
    s.LazyWritten();
  }
  void Close() override {
    // Repeated calls do nothing, so the destructor's call after an explicit Close is harmless.
    if (closed_) return;
    closed_ = true;
    // Releases the prepared statements before the deny-write entry is removed and the pending
    // writes are flushed.
    stmt_ = sql::Statement();
    inserts_.clear();
    auto& s = file_->state();
    if (holdsDenyWrite_) s.denyWrite.erase(types::ToLower(table_));
    // Flushes only while the file's connection is still open.
    if (s.db) file_->Flush();
  }

  // Precedence is: a value set in the edit buffer, then Null for a field not yet set during
  // AddNew, then a value written by Update, then the statement's current row.
  com::Variant ValueAt(int i) const {
    CheckOpen();
    const auto idx = static_cast<std::size_t>(i);
    if (editMode_ != dbEditNone && buffer_[idx])
      return FromStored(*buffer_[idx], columns_[idx].type);
    if (editMode_ == dbEditAdd) return com::Variant::Null();
    if (eof_ || bof_ || deleted_) throw HostError(err::kNoCurrentRecord, "No current record.");
    if (auto it = overrides_.find(i); it != overrides_.end())
      return FromStored(it->second, columns_[idx].type);
    int type = columns_[idx].type;
    // A column of unknown type takes the type of the value stored in the current row, so it can
    // differ from row to row.
    if (type < 0)
      type = types::TypeFromDecl(nullptr, sqlite3_column_type(stmt_.get(), i + offset_));
    return types::FromColumn(stmt_.get(), i + offset_, type);
  }

  void SetValueAt(int i, const com::Variant& value) {
    CheckOpen();
    if (editMode_ == dbEditNone) {
      throw HostError(err::kUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
    }
    const Column& c = columns_[static_cast<std::size_t>(i)];
    // An auto-increment field can be given a value only while adding a record.
    if (c.attributes & dbAutoIncrField) {
      if (editMode_ != dbEditAdd)
        throw HostError(3164, "Field '" + c.name + "' cannot be updated.");
    }
    // Converts to the stored form now, so a bad value raises at assignment, with the field named
    // through Column::what, rather than at Update.
    buffer_[static_cast<std::size_t>(i)] =
        types::ToStored(value, c.type < 0 ? dbText : c.type, c.size, c.what);
  }

 private:
  // Converts a buffered or updated value back into a Variant. A currency stored as the real 12.345
  // comes back as Currency{123450}, that is, scaled by 10000 and rounded.
  static com::Variant FromStored(const types::Stored& v, int type) {
    using K = types::Stored::Kind;
    switch (v.kind) {
      case K::Null:
        return com::Variant::Null();
      case K::Int:
        if (type == dbBoolean) return com::Variant(v.i != 0);
        return com::Variant(static_cast<std::int64_t>(v.i));
      case K::Real:
        if (type == dbDate || type == dbTime || type == dbTimeStamp)
          return com::Variant(com::DateTime{v.d});
        if (type == dbCurrency) return com::Variant(com::Currency{std::llround(v.d * 10000.0)});
        return com::Variant(v.d);
      case K::Text:
        return com::Variant(v.s);
      default:
        return com::Variant(v.b);
    }
  }
  // The INSERT for the fields set in the buffer, prepared once per combination of set fields:
  // a record set adds rows of a few shapes only (optional fields given or left out).
  sql::Statement& InsertStatement() {
    // The shape has one character per column, for example "101" when the first and third fields
    // are set, giving INSERT INTO t ("a", "c") VALUES (?, ?).
    shape_.resize(buffer_.size());
    for (std::size_t i = 0; i < buffer_.size(); ++i) shape_[i] = buffer_[i] ? '1' : '0';
    for (auto& [shape, statement] : inserts_) {
      if (shape == shape_) return statement;
    }
    std::string cols, params;
    for (std::size_t i = 0; i < buffer_.size(); ++i) {
      if (!buffer_[i]) continue;
      cols += (cols.empty() ? "" : ", ") + sql::Quote(columns_[i].name);
      params += params.empty() ? "?" : ", ?";
    }
    const std::string text = cols.empty() ? "INSERT INTO " + sql::Quote(table_) + " DEFAULT VALUES"
                                          : "INSERT INTO " + sql::Quote(table_) + " (" + cols +
                                                ") VALUES (" + params + ")";
    // At most kInsertShapes statements are kept; when full, the oldest is dropped before a new one
    // is added.
    if (inserts_.size() >= kInsertShapes) inserts_.erase(inserts_.begin());
    inserts_.emplace_back(shape_, sql::Statement(file_->state().db, text));
    return inserts_.back().second;
  }
  int IndexOf(const std::string& field) const {
    auto it = fields_->byName.find(types::ToLower(field));
    // An unknown field name raises "item not found".
    if (it == fields_->byName.end()) ThrowItemNotFound();
    return it->second;
  }
  void CheckOpen() const {
    if (closed_) throw HostError(err::kObjectInvalid, "Object invalid or no longer set.");
    file_->state().CheckOpen();
  }
  void CheckWrite() {
    CheckOpen();
    if (!updatable_)
      throw HostError(err::kReadOnly, "Cannot update. Database or object is read-only.");
    // A writer that holds the deny-write lock passes the check; any other record set is refused.
    file_->state().CheckDenyWrite(table_, this);
  }
  void LeaveEdit() {
    editMode_ = dbEditNone;
    buffer_.clear();
  }
  // Sets pos_ to 0 and loads the first row. With no row, EOF and BOF are both set.
  void StepFirst() {
    stmt_.Reset();
    pos_ = 0;
    bof_ = false;
    eof_ = false;
    Load(stmt_.Step());
    if (eof_) bof_ = true;
  }
  void Step() {
    ++pos_;
    Load(stmt_.Step());
  }
  // Restarts the statement and steps target + 1 times, so pos_ ends at target. If there are fewer
  // rows, the loop stops on the first missing one with EOF set.
  void SeekTo(int target) {
    stmt_.Reset();
    pos_ = -1;
    bool row = false;
    for (int i = 0; i <= target; ++i) {
      row = stmt_.Step();
      ++pos_;
      if (!row) break;
    }
    bof_ = false;
    Load(row);
  }
  // Overrides and the deleted mark apply only to the row they were made on, so every move clears
  // them.
  void Load(bool row) {
    overrides_.clear();
    deleted_ = false;
    eof_ = !row;
    if (row) {
      // visited_ is the largest row count reached so far, which RecordCount reports.
      visited_ = std::max(visited_, pos_ + 1);
      if (hasRowid_) rowid_ = sqlite3_column_int64(stmt_.get(), 0);
    }
  }

  std::shared_ptr<DatabaseFile> file_;
  std::string name_;
  std::string table_;
  int type_;
  int options_;
  bool updatable_ = false;
  bool hasRowid_ = false;
  bool holdsDenyWrite_ = false;
  bool closed_ = false;
  int offset_ = 0;
  sql::Statement stmt_;
  std::vector<Column> columns_;
  std::shared_ptr<FieldList> fields_;
  // The 0-based index of the current row; one past the last row at EOF.
  int pos_ = 0;
  int visited_ = 0;
  bool eof_ = true;
  bool bof_ = true;
  bool deleted_ = false;
  std::int64_t rowid_ = 0;
  int editMode_ = dbEditNone;
  std::vector<std::optional<types::Stored>> buffer_;
  // Column index to the value written by Update to the current row, which the open statement no
  // longer shows.
  std::map<int, types::Stored> overrides_;
  static constexpr std::size_t kInsertShapes = 8;
  std::string shape_;  // '1' for each field set in the buffer
  std::vector<std::pair<std::string, sql::Statement>> inserts_;

  friend class RecordsetField;
};

const Column& RecordsetField::column() const {
  return owner_.column(index_);
}
com::Variant RecordsetField::Value() const {
  return owner_.ValueAt(index_);
}
void RecordsetField::SetValue(const com::Variant& value) {
  owner_.SetValueAt(index_, value);
}

std::shared_ptr<RecordsetField> RecordsetField::Shared() {
  // The aliasing constructor lets a field keep its owning record set alive.
  return {owner_.shared_from_this(), this};
}

std::shared_ptr<host::Collection<dao::Property>> RecordsetField::Properties() {
  auto self = Shared();
  // A new list is built on each call. Its four built-ins capture self, so they keep the record set
  // alive. With no file and no key, nothing appended to the list reaches the database's property
  // store.
  return std::make_shared<PropertyList>(
      nullptr,
      [self]() -> std::vector<std::shared_ptr<dao::Property>> {
        return {std::make_shared<BuiltInProperty>(
                    "Value", self->Type(), [self] { return self->Value(); },
                    [self](const com::Variant& v) { self->SetValue(v); }),
                std::make_shared<BuiltInProperty>("Name", dbText,
                                                  [self] { return com::Variant(self->Name()); }),
                std::make_shared<BuiltInProperty>(
                    "Type", dbInteger,
                    [self] { return com::Variant(static_cast<std::int32_t>(self->Type())); }),
                std::make_shared<BuiltInProperty>("Size", dbLong, [self] {
                  return com::Variant(static_cast<std::int32_t>(self->Size()));
                })};
      },
      [] { return std::optional<PropertyKey>(); });
}

}  // namespace

std::shared_ptr<host::dao::Recordset> MakeRecordset(std::shared_ptr<DatabaseFile> file,
                                                    const std::string& source, int type,
                                                    int options) {
  // The only way shown to create a record set, so it is always owned by a shared_ptr.
  return std::make_shared<RecordsetImpl>(std::move(file), source, type, options);
}

}  // namespace standin
