// The DAO objects of a stand-in database: live views of the catalog, or (before they are
// appended) definitions held in memory.
#include <algorithm>
#include <utility>

#include "addin/host/HostError.h"
#include "standins/access/data/Engine.h"
#include "standins/access/data/ListCache.h"
#include "standins/access/data/Properties.h"
#include "standins/access/data/Types.h"

namespace standin {

namespace {

using host::HostError;
namespace err = host::errors;
namespace dao = host::dao;
using namespace host::dao;
using types::EqualsNoCase;
using FilePtr = std::shared_ptr<DatabaseFile>;
using Props = std::vector<std::shared_ptr<dao::Property>>;
using Rule = DatabaseFile::State::Validation;

// Short builders for the Variants that the built-in property getters return. V(int) narrows to a
// 32-bit integer, so every Long or Integer property built with it reads back as an Int32 Variant,
// whatever the width of the C++ value behind it.
com::Variant V(const std::string& s) {
  return com::Variant(s);
}
com::Variant V(int i) {
  return com::Variant(static_cast<std::int32_t>(i));
}
com::Variant VB(bool b) {
  return com::Variant(b);
}
com::Variant VD(com::DateTime d) {
  return com::Variant(d);
}

// Builds one built-in property from a name, a DAO type constant and a getter. The setter defaults
// to an empty function, which is how each property in the lists below is given no setter.
std::shared_ptr<dao::Property> P(const char* name, int type, BuiltInProperty::Getter get,
                                 BuiltInProperty::Setter set = {}) {
  return std::make_shared<BuiltInProperty>(name, type, std::move(get), std::move(set));
}

// Marked noreturn so that members which must yield a value, such as OpenRecordset or Value, can
// end in this call without a return statement after it.
[[noreturn]] void NotAppendedYet() {
  throw HostError(err::kInvalidOperation,
                  "Invalid operation: the object is not part of the database yet.");
}

[[noreturn]] void ValueOnlyInRecordset() {
  throw HostError(err::kInvalidOperation,
                  "Invalid operation: Value is available only for the fields of a record set.");
}

// A setting that can change only while its object is not stored yet (not appended, not bound
// to the catalog); afterwards it is read-only.
void RefuseWhenStored(bool stored, const char* what) {
  if (stored) ThrowReadOnlyProperty(what);
}

// The property list of an object, made on its first use. `builtIns` lists the object's built-in
// properties and `key` names where its stored ones are kept (nullopt while it is not part of
// the database); both are given the object while it lives, and the list is empty once it is
// gone.
template <typename Object, typename BuiltIns, typename Key>
std::shared_ptr<PropertyList> LazyProperties(std::shared_ptr<PropertyList>& props,
                                             const FilePtr& file, Object& object, BuiltIns builtIns,
                                             Key key) {
  // The list is built only on the first call and then reused, so properties added to it while the
  // object is still pending stay in props_ until a Persist call writes them to the catalog.
  if (!props) {
    // The list holds the object only weakly: a strong reference would make the object own a list
    // that owns the object, and neither would ever be freed.
    std::weak_ptr<Object> weak = object.shared_from_this();
    props = std::make_shared<PropertyList>(
        file,
        [weak, builtIns]() -> Props {
          auto living = weak.lock();
          return living ? builtIns(living) : Props{};
        },
        [weak, key]() -> std::optional<PropertyKey> {
          auto living = weak.lock();
          return living ? key(living) : std::nullopt;
        });
  }
  return props;
}

// The stand-in object behind an item given to a collection's Append: only an object that a
// Create... method of this file made, and that is not stored yet, can be appended. `what` names
// it in the error ("a field made by CreateField"); `stored` tells whether it is stored already.
template <typename Impl, typename Item>
std::shared_ptr<Impl> Appendable(const std::shared_ptr<Item>& item, const char* what,
                                 bool (Impl::*stored)() const = nullptr) {
  // The cast fails for any item that some other implementation made, so a foreign object is
  // refused with the same error as one that is already stored. When `stored` is null, only the
  // type is checked.
  auto made = std::dynamic_pointer_cast<Impl>(item);
  // For example, a FieldImpl that is already bound to a table, given to a table's Fields.Append,
  // fails here with "Invalid operation: append a field made by CreateField."
  if (!made || (stored && ((*made).*stored)())) {
    throw HostError(err::kInvalidOperation, std::string("Invalid operation: append ") + what + ".");
  }
  return made;
}

// Sets a member of the definition of an object that is not stored yet.
template <typename Def, typename T, typename Value>
void SetPending(bool stored, const char* what, Def& def, T Def::*member, Value&& value) {
  // The refusal comes first, so a stored object keeps its definition unchanged when the setting is
  // refused.
  RefuseWhenStored(stored, what);
  def.*member = std::forward<Value>(value);
}

// A collection over a list of items. A list read from the file is kept while the file stays
// as it was (ListCache), so walking the collection by position reads it once; `source` names
// that file, or nothing while the list is held in memory (an object not yet appended), which is
// then read on every use.
template <typename T>
class VectorCollection : public host::Collection<T> {
 public:
  using typename host::Collection<T>::ItemPtr;
  using host::Collection<T>::Item;
  using Lister = std::function<std::vector<ItemPtr>()>;
  using NameOf = std::function<std::string(const T&)>;
  using Finder = std::function<ItemPtr(const std::string&)>;
  using Source = std::function<const DatabaseFile*()>;
  // `find`, when given, looks one item up by name without listing the others (the catalog
  // collections, which may hold thousands of objects).
  VectorCollection(Lister list, NameOf name, Finder find = {}, Source source = {})
      : list_(std::move(list)),
        name_(std::move(name)),
        find_(std::move(find)),
        source_(std::move(source)) {}
  // Count lists the whole collection through the cache, so for a catalog collection asking for
  // Count and then walking Item by position reads the file only once.
  int Count() const override { return static_cast<int>(All().size()); }
  ItemPtr Item(int index) const override {
    const auto& all = All();
    // Positions start at zero. With three items, 0 to 2 are valid, and -1 or 3 throws the
    // item-not-found error rather than returning null.
    if (index < 0 || index >= static_cast<int>(all.size())) ThrowItemNotFound();
    return all[static_cast<std::size_t>(index)];
  }
  ItemPtr Find(const std::string& name) const override {
    // A finder, when one is given, overrides the scan. Without one, the first item whose name
    // matches without regard to case is returned, and null is returned when nothing matches.
    if (find_) return find_(name);
    for (const auto& item : All()) {
      if (EqualsNoCase(name_(*item), name)) return item;
    }
    return nullptr;
  }
  // Handlers that the owning object installs to perform Append and Delete. Collections that never
  // set them, such as those over query fields or parameters, are left to the base Collection's
  // Append and Delete.
  std::function<void(const ItemPtr&)> onAppend;
  std::function<void(const std::string&)> onDelete;
  void Append(const ItemPtr& item) override {
    if (!onAppend) host::Collection<T>::Append(item);
    // The cached list is dropped before the handler runs, so the next Count or Item reads the list
    // again and sees what the handler added. If the handler throws, the only cost is one extra
    // read.
    cache_.Drop();
    onAppend(item);
  }
  void Delete(const std::string& name) override {
    if (!onDelete) host::Collection<T>::Delete(name);
    cache_.Drop();
    onDelete(name);
  }
  // Refresh only forgets the cached list. Nothing is re-read until the collection is next used.
  void Refresh() override { cache_.Drop(); }

 private:
  const std::vector<ItemPtr>& All() const {
    // Without a source, a null file is passed to the cache, and it then calls list_ on every use.
    // That path serves pending objects, whose lists change in memory without the file changing.
    return cache_.Get(source_ ? source_() : nullptr, list_);
  }

  Lister list_;
  NameOf name_;
  Finder find_;
  Source source_;
  ListCache<ItemPtr> cache_;
};

// ---- Fields of tables, indexes and relations ----

class FieldImpl : public dao::Field, public std::enable_shared_from_this<FieldImpl> {
 public:
  // The kind decides which settings apply: only Table fields accept validation changes, and only
  // Relation fields accept ForeignName.
  enum class Kind { Table, Index, Relation };
  FieldImpl(FilePtr file, Kind kind, FieldDef def)
      : file_(std::move(file)), kind_(kind), def_(std::move(def)) {}

  // Makes the field a live view of a table's field.
  void Bind(const std::string& table) { table_ = table; }
  // A field is a live view exactly when it knows its table. An empty table name means its settings
  // are held in def_ until it is appended.
  bool bound() const { return !table_.empty(); }
  const FieldDef& def() const { return def_; }

  // For a bound field, the definition is read again from the catalog on every call, looked up by
  // def_.name. A field dropped or renamed elsewhere then fails as an invalid object rather than
  // showing stale settings.
  FieldDef Current() const {
    if (!bound()) return def_;
    if (auto f = file_->state().Field(table_, def_.name)) return std::move(*f);
    throw HostError(err::kObjectInvalid,
                    "Object invalid or no longer set (field '" + def_.name + "').");
  }
  // Unbound fields are edited in place. Bound fields are edited on a copy of the current catalog
  // entry, and that copy is written back under the name the field had before the edit.
  void Change(const std::function<void(FieldDef&)>& edit) {
    if (!bound()) {
      edit(def_);
      return;
    }
    FieldDef changed = Current();
    const std::string oldName = changed.name;
    edit(changed);
    file_->state().UpdateField(table_, oldName, changed);
    // Keeping def_.name in step after a rename is what lets Current find the field again. Without
    // it, the next read would look up the old name and throw an invalid-object error.
    def_.name = changed.name;
  }
  // Throws the read-only error once the field is part of a table. It guards the settings that can
  // be given only before the field is appended.
  void Fixed(const char* what) const { RefuseWhenStored(bound(), what); }

  // For a bound field, the name is read from the catalog, so a rename made through another view of
  // the same field shows here too.
  std::string Name() const override { return bound() ? Current().name : def_.name; }
  void SetName(const std::string& name) override {
    if (name.empty()) throw HostError(err::kInvalidArgument, "Invalid argument: empty field name.");
    Change([&](FieldDef& f) { f.name = name; });
  }
  int Type() const override { return Current().type; }
  void SetType(int type) override { SetPending(bound(), "Type", def_, &FieldDef::type, type); }
  int Size() const override {
    const FieldDef f = Current();
    // A stored size of zero on a type without variable size is reported as that type's default
    // size. A variable-size type reports its stored size as it is, even when that size is zero.
    return f.size != 0 || types::HasVariableSize(f.type) ? f.size : types::DefaultSize(f.type);
  }
  void SetSize(int size) override { SetPending(bound(), "Size", def_, &FieldDef::size, size); }
  int Attributes() const override { return Current().attributes; }
  void SetAttributes(int attributes) override {
    if (bound()) {
      const FieldDef f = Current();
      // Only the display bits may change once the field is part of a table.
      const int fixedBits = ~(dbHyperlinkField | dbDescending);
      // Every bit outside hyperlink and descending is compared. For example, a stored value of
      // dbDescending changed to dbHyperlinkField passes, because both are zero once those two bits
      // are masked out; adding any other bit throws instead.
      if ((f.attributes & fixedBits) != (attributes & fixedBits))
        ThrowReadOnlyProperty("Attributes");
    }
    // An unbound field takes any attributes, because the check above runs only once the field is
    // bound.
    Change([&](FieldDef& f) { f.attributes = attributes; });
  }
  bool Required() const override { return Current().required; }
  void SetRequired(bool required) override {
    Change([&](FieldDef& f) { f.required = required; });
  }
  bool AllowZeroLength() const override { return Current().allowZeroLength; }
  void SetAllowZeroLength(bool allow) override {
    // Setting the value a field already has returns at once, before the text-type test. Setting
    // false on a number field that already reports false therefore succeeds instead of throwing.
    if (allow == AllowZeroLength()) return;
    if (!types::IsTextType(Current().type)) {
      throw HostError(err::kInvalidOperation,
                      "Invalid operation: AllowZeroLength applies to text fields only.");
    }
    Change([&](FieldDef& f) { f.allowZeroLength = allow; });
  }
  std::string DefaultValue() const override { return Current().defaultValue; }
  void SetDefaultValue(const std::string& expression) override {
    Change([&](FieldDef& f) { f.defaultValue = expression; });
  }
  int OrdinalPosition() const override { return Current().position; }
  void SetOrdinalPosition(int position) override {
    Change([&](FieldDef& f) { f.position = position; });
  }
  std::string ForeignName() const override { return foreignName_; }
  void SetForeignName(const std::string& name) override {
    // ForeignName can be set only on a relation's field that the program built itself. The fields
    // that a stored relation lists have relationAppended_ set, which makes the name read-only.
    if (kind_ != Kind::Relation || relationAppended_) ThrowReadOnlyProperty("ForeignName");
    foreignName_ = name;
  }
  // Empty for any field that is not bound to a table, such as an index field, a relation field or
  // a query field.
  std::string SourceTable() const override { return table_; }
  std::string SourceField() const override { return def_.name; }
  // Definition fields never hold data, so Value and SetValue always throw; only a recordset's
  // fields carry values.
  com::Variant Value() const override { ValueOnlyInRecordset(); }
  void SetValue(const com::Variant&) override { ValueOnlyInRecordset(); }

  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    // Unlike LazyProperties, this list throws an invalid-object error once the field is gone,
    // instead of showing an empty list.
    if (!props_) {
      std::weak_ptr<FieldImpl> weak = shared_from_this();
      auto self = [weak] {
        auto p = weak.lock();
        if (!p) throw HostError(err::kObjectInvalid, "Object invalid or no longer set.");
        return p;
      };
      props_ = std::make_shared<PropertyList>(
          file_,
          [self]() -> Props {
            auto f = self();
            Props p;
            // Listed so that the name is found, but reading it throws just as Field.Value does.
            p.push_back(P("Value", dbText, []() -> com::Variant { ValueOnlyInRecordset(); }));
            p.push_back(P(
                "Attributes", dbLong, [f] { return V(f->Attributes()); },
                [f](const com::Variant& v) { f->SetAttributes(v.toInt32()); }));
            p.push_back(P("CollatingOrder", dbLong, [] { return V(1033); }));
            p.push_back(P(
                "Type", dbInteger, [f] { return V(f->Type()); },
                [f](const com::Variant& v) { f->SetType(v.toInt32()); }));
            p.push_back(P(
                "Name", dbText, [f] { return V(f->Name()); },
                [f](const com::Variant& v) { f->SetName(v.toString()); }));
            p.push_back(P(
                "OrdinalPosition", dbInteger, [f] { return V(f->OrdinalPosition()); },
                [f](const com::Variant& v) { f->SetOrdinalPosition(v.toInt32()); }));
            p.push_back(P(
                "Size", dbLong, [f] { return V(f->Size()); },
                [f](const com::Variant& v) { f->SetSize(v.toInt32()); }));
            p.push_back(P("SourceField", dbText, [f] { return V(f->SourceField()); }));
            p.push_back(P("SourceTable", dbText, [f] { return V(f->SourceTable()); }));
            p.push_back(P("DataUpdatable", dbBoolean, [] { return VB(false); }));
            p.push_back(P(
                "ForeignName", dbText, [f] { return V(f->ForeignName()); },
                [f](const com::Variant& v) { f->SetForeignName(v.toString()); }));
            p.push_back(P(
                "DefaultValue", dbMemo, [f] { return V(f->DefaultValue()); },
                [f](const com::Variant& v) { f->SetDefaultValue(v.toStringOr("")); }));
            p.push_back(P(
                "ValidationRule", dbMemo, [f] { return V(f->Validation().rule); },
                [f](const com::Variant& v) {
                  f->ChangeValidation([&](Rule& r) { r.rule = v.toStringOr(""); });
                }));
            p.push_back(P(
                "ValidationText", dbMemo, [f] { return V(f->Validation().text); },
                [f](const com::Variant& v) {
                  f->ChangeValidation([&](Rule& r) { r.text = v.toStringOr(""); });
                }));
            p.push_back(P(
                "Required", dbBoolean, [f] { return VB(f->Required()); },
                [f](const com::Variant& v) {
                  // The Variant goes through the stored-value conversion for a Boolean, so each
                  // accepted form becomes an integer, and any value other than zero means true.
                  f->SetRequired(types::ToStored(v, dbBoolean, 0, "Required").i != 0);
                }));
            p.push_back(P(
                "AllowZeroLength", dbBoolean, [f] { return VB(f->AllowZeroLength()); },
                [f](const com::Variant& v) {
                  f->SetAllowZeroLength(types::ToStored(v, dbBoolean, 0, "AllowZeroLength").i != 0);
                }));
            return p;
          },
          [self]() -> std::optional<PropertyKey> {
            // A pending field has no key, so its user properties stay in memory until
            // PersistProperties runs after Bind.
            auto f = self();
            if (!f->bound()) return std::nullopt;
            // The key uses the live name, so stored properties follow the field through a rename
            // made by SetName.
            return PropertyKey{owner::kField, FieldOwner(f->table_, f->Name())};
          });
    }
    return props_;
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }
  // Call this only after Bind: both the property key and the validation write need the table name.
  // Table and field appends call it right after binding the field.
  void PersistProperties() {
    if (props_) props_->Persist();
    if (!validation_.rule.empty() || !validation_.text.empty()) {
      file_->state().SetValidation(table_, def_.name, validation_);
      // The held rule is cleared because, once the field is bound, Validation reads the catalog
      // instead of this member.
      validation_ = {};
    }
  }

  // The validation rule and text of a table's field (kept with the field until it is stored).
  Rule Validation() const {
    // An unbound field keeps its rule in memory. A bound one reads it from the catalog under its
    // current name on every call.
    if (!bound()) return validation_;
    return file_->state().GetValidation(table_, Name());
  }
  void ChangeValidation(const std::function<void(Rule&)>& edit) {
    // Index and relation fields refuse the edit with the ValidationRule read-only error, and they
    // do so for both the rule and the text.
    if (kind_ != Kind::Table) ThrowReadOnlyProperty("ValidationRule");
    Rule changed = Validation();
    edit(changed);
    if (bound()) {
      file_->state().SetValidation(table_, Name(), changed);
    } else {
      validation_ = changed;
    }
  }

  // Public so that RelationImpl can fill in the foreign name and mark the fields of a stored
  // relation directly, without going through SetForeignName.
  std::string foreignName_;
  bool relationAppended_ = false;

 private:
  FilePtr file_;
  Kind kind_;
  FieldDef def_;
  std::string table_;
  std::shared_ptr<PropertyList> props_;
  Rule validation_;
};

// ---- Indexes ----

class IndexImpl : public dao::Index, public std::enable_shared_from_this<IndexImpl> {
 public:
  IndexImpl(FilePtr file, IndexDef def, std::string table)
      : file_(std::move(file)), def_(std::move(def)), table_(std::move(table)) {}
  // Indexes read from the catalog are built with their table name and are bound from the start.
  // CreateIndex passes an empty name, which leaves the index pending until a table appends it.
  bool bound() const { return !table_.empty(); }
  void Bind(const std::string& table) { table_ = table; }
  const IndexDef& def() const { return def_; }
  // Looked up by def_.name. Because SetName refuses once the index is stored, that name cannot
  // drift away from the catalog name.
  IndexDef Current() const {
    if (!bound()) return def_;
    if (auto i = file_->state().Index(table_, def_.name)) return std::move(*i);
    throw HostError(err::kObjectInvalid,
                    "Object invalid or no longer set (index '" + def_.name + "').");
  }
  void Pending(const char* what) const { RefuseWhenStored(bound(), what); }
  std::string Name() const override { return Current().name; }
  void SetName(const std::string& name) override {
    SetPending(bound(), "Name", def_, &IndexDef::name, name);
  }
  bool Primary() const override { return Current().primary; }
  void SetPrimary(bool v) override { SetPending(bound(), "Primary", def_, &IndexDef::primary, v); }
  bool Unique() const override { return Current().unique; }
  void SetUnique(bool v) override { SetPending(bound(), "Unique", def_, &IndexDef::unique, v); }
  // Foreign has no setter, so it can only be read, whether the index is pending or stored.
  bool Foreign() const override { return Current().foreign; }
  bool IgnoreNulls() const override { return Current().ignoreNulls; }
  void SetIgnoreNulls(bool v) override {
    SetPending(bound(), "IgnoreNulls", def_, &IndexDef::ignoreNulls, v);
  }
  bool Required() const override { return Current().required; }
  void SetRequired(bool v) override {
    SetPending(bound(), "Required", def_, &IndexDef::required, v);
  }
  bool Clustered() const override { return Current().clustered; }
  void SetClustered(bool v) override {
    SetPending(bound(), "Clustered", def_, &IndexDef::clustered, v);
  }
  std::string FieldList() const override { return IndexFieldText(Current().fields); }
  void SetFieldList(const std::string& fields) override {
    // The text is parsed into (name, descending) pairs at the moment it is set, so FieldList
    // afterwards gives the text that IndexFieldText makes from those pairs, not the exact string
    // that was given.
    SetPending(bound(), "Fields", def_, &IndexDef::fields, ParseIndexFields(fields));
  }
  std::shared_ptr<host::Collection<dao::Field>> Fields() override {
    // Each use of the list builds fresh, unbound index fields from Current. A descending column
    // shows up as dbDescending in its field's Attributes, and an ascending one as zero.
    auto self = shared_from_this();
    auto list = std::make_shared<VectorCollection<dao::Field>>(
        [self] {
          std::vector<std::shared_ptr<dao::Field>> out;
          for (const auto& [name, desc] : self->Current().fields) {
            FieldDef f;
            f.name = name;
            f.attributes = desc ? dbDescending : 0;
            out.push_back(std::make_shared<FieldImpl>(self->file_, FieldImpl::Kind::Index, f));
          }
          return out;
        },
        [](const dao::Field& f) { return f.Name(); });
    // The pending check comes first, so a stored index refuses new fields. A field's descending
    // order is taken from the dbDescending bit of its attributes.
    list->onAppend = [self](const std::shared_ptr<dao::Field>& field) {
      self->Pending("Fields");
      self->def_.fields.emplace_back(field->Name(), (field->Attributes() & dbDescending) != 0);
    };
    return list;
  }
  std::shared_ptr<dao::Field> CreateField(const std::string& name) override {
    FieldDef f;
    f.name = name;
    return std::make_shared<FieldImpl>(file_, FieldImpl::Kind::Index, f);
  }
  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    return LazyProperties(
        props_, file_, *this,
        [](const std::shared_ptr<IndexImpl>& i) -> Props {
          // Pairs a getter and a setter for one Boolean member. The setter converts the Variant as
          // a stored Boolean, so any non-zero result sets the flag.
          auto flag = [i](bool (IndexImpl::*get)() const, void (IndexImpl::*set)(bool)) {
            return std::make_pair([i, get] { return VB(((*i).*get)()); },
                                  [i, set](const com::Variant& v) {
                                    ((*i).*set)(types::ToStored(v, dbBoolean, 0, "").i != 0);
                                  });
          };
          Props p;
          p.push_back(P(
              "Name", dbText, [i] { return V(i->Name()); },
              [i](const com::Variant& v) { i->SetName(v.toString()); }));
          auto [pg, ps] = flag(&IndexImpl::Primary, &IndexImpl::SetPrimary);
          p.push_back(P("Primary", dbBoolean, pg, ps));
          auto [ug, us] = flag(&IndexImpl::Unique, &IndexImpl::SetUnique);
          p.push_back(P("Unique", dbBoolean, ug, us));
          auto [cg, cs] = flag(&IndexImpl::Clustered, &IndexImpl::SetClustered);
          p.push_back(P("Clustered", dbBoolean, cg, cs));
          auto [ig, is] = flag(&IndexImpl::IgnoreNulls, &IndexImpl::SetIgnoreNulls);
          p.push_back(P("IgnoreNulls", dbBoolean, ig, is));
          auto [rg, rs] = flag(&IndexImpl::Required, &IndexImpl::SetRequired);
          p.push_back(P("Required", dbBoolean, rg, rs));
          p.push_back(P("Foreign", dbBoolean, [i] { return VB(i->Foreign()); }));
          // DistinctCount runs a query against the table each time this property is read.
          p.push_back(P("DistinctCount", dbLong, [i] { return V(i->DistinctCount()); }));
          return p;
        },
        [](const std::shared_ptr<IndexImpl>& i) -> std::optional<PropertyKey> {
          if (!i->bound()) return std::nullopt;
          return PropertyKey{owner::kIndex, FieldOwner(i->table_, i->def_.name)};
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }
  int DistinctCount() const {
    // A pending index has no table to count in, so it reports 0.
    if (!bound()) return 0;
    std::string cols;
    // The column list is the index's columns in order, each quoted and joined by a comma and a
    // space. For columns A and B of table T, the query counts the rows of SELECT DISTINCT A, B
    // FROM T, with each name wrapped by sql::Quote.
    for (const auto& [n, d] : Current().fields) cols += (cols.empty() ? "" : ", ") + sql::Quote(n);
    sql::Statement st(file_->Handle(), "SELECT COUNT(*) FROM (SELECT DISTINCT " + cols + " FROM " +
                                           sql::Quote(table_) + ")");
    // If the statement yields no row, the count is 0.
    return st.Step() ? static_cast<int>(st.Int(0)) : 0;
  }
  // Called after Bind, so the list's key, built from the table and index names, is known when the
  // properties are written.
  void PersistProperties() {
    if (props_) props_->Persist();
  }

 private:
  FilePtr file_;
  IndexDef def_;
  std::string table_;
  std::shared_ptr<PropertyList> props_;
};

// ---- Table definitions ----

class TableDefImpl : public dao::TableDef, public std::enable_shared_from_this<TableDefImpl> {
 public:
  TableDefImpl(FilePtr file, std::string name, bool appended)
      : file_(std::move(file)), name_(std::move(name)), appended_(appended) {}

  bool appended() const { return appended_; }
  DatabaseFile::State& state() const { return file_->state(); }
  // The table's entry (without its fields, which Fields reads).
  TableInfo Info() const {
    // Passing false asks for the table's entry without its fields. Fields and Indexes read those
    // separately.
    auto info = state().Table(name_, false);
    if (!info)
      throw HostError(err::kObjectInvalid,
                      "Object invalid or no longer set (table '" + name_ + "').");
    return *info;
  }

  // An appended table reports the catalog's name. A pending one reports name_, as it was given to
  // the constructor or to SetName.
  std::string Name() const override { return appended_ ? Info().record.name : name_; }
  void SetName(const std::string& name) override {
    // The catalog is renamed first, so if the rename throws, name_ keeps the old name and Info can
    // still find the table.
    if (appended_) state().RenameTable(name_, name);
    name_ = name;
  }
  std::string Connect() const override { return appended_ ? Info().connect : connect_; }
  void SetConnect(const std::string& connect) override {
    if (appended_) {
      // Setting the link an appended table already has is accepted and changes nothing. Any other
      // value throws.
      if (connect == Info().connect) return;
      throw HostError(err::kInvalidOperation,
                      "Invalid operation: the link of an appended table cannot change here.");
    }
    connect_ = connect;
  }
  std::string SourceTableName() const override { return appended_ ? Info().sourceTable : source_; }
  void SetSourceTableName(const std::string& name) override {
    if (appended_) ThrowReadOnlyProperty("SourceTableName");
    source_ = name;
  }
  int Attributes() const override {
    if (!appended_) return attributes_;
    const TableInfo info = Info();
    int a = info.attributes;
    // The stored attribute bits are combined with flags taken from the catalog record. For
    // example, a record of the linked-table type that also carries the system flag reports
    // dbAttachedTable and dbSystemObject in addition to its stored bits.
    if (info.record.type == msys::kLinkedTable) a |= dbAttachedTable;
    if (info.record.type == msys::kOdbcLinkedTable) a |= dbAttachedODBC;
    if (info.record.flags & msys::kSystemFlag) a |= dbSystemObject;
    return a;
  }
  void SetAttributes(int attributes) override {
    if (appended_)
      state().SetTableAttributes(name_, attributes);
    else
      attributes_ = attributes;
  }
  com::DateTime DateCreated() const override {
    // A pending table has no catalog record, so both of its dates read as the present moment on
    // every call.
    return appended_ ? Info().record.dateCreate : com::DateTime{types::NowDays()};
  }
  com::DateTime LastUpdated() const override {
    return appended_ ? Info().record.dateUpdate : com::DateTime{types::NowDays()};
  }
  std::string ValidationRule() const override { return Validation().rule; }
  std::string ValidationText() const override { return Validation().text; }
  // The table's own rule is stored under an empty field name, which keeps it apart from the rules
  // of the table's fields.
  Rule Validation() const { return appended_ ? state().GetValidation(name_, {}) : validation_; }
  void ChangeValidation(const std::function<void(Rule&)>& edit) {
    Rule changed = Validation();
    edit(changed);
    if (appended_) {
      state().SetValidation(name_, {}, changed);
    } else {
      validation_ = changed;
    }
  }
  int RecordCount() override {
    // A pending table holds no rows, so it reports 0 without touching the file.
    if (!appended_) return 0;
    return file_->DCount("*", Name());
  }

  std::shared_ptr<host::Collection<dao::Field>> Fields() override {
    // The lambdas hold the table strongly, so a Fields collection keeps its table alive for as
    // long as the collection is held.
    auto self = shared_from_this();
    auto list = std::make_shared<VectorCollection<dao::Field>>(
        [self] {
          std::vector<std::shared_ptr<dao::Field>> out;
          // Before the table is appended, its list is the pending FieldImpl objects themselves, so
          // settings made on one found through this collection go to the same field that
          // AppendToDatabase will store.
          if (!self->appended_) {
            for (auto& f : self->fields_) out.push_back(f);
            return out;
          }
          // The name is read once and shared by every field built in this pass, so the catalog is
          // not asked for it again for each field.
          const std::string table = self->Name();
          for (const auto& def : self->state().Fields(table)) {
            out.push_back(self->BoundField(def, table));
          }
          return out;
        },
        [](const dao::Field& f) { return f.Name(); },
        [self](const std::string& name) -> std::shared_ptr<dao::Field> {
          // A pending table finds fields only among its own pending ones. An appended table asks
          // the catalog for that single field without listing the others.
          if (!self->appended_) return self->Pending(self->fields_, name);
          const std::string table = self->Name();
          auto def = self->state().Field(table, name);
          return def ? self->BoundField(*def, table) : nullptr;
        },
        [self]() { return self->StoredIn(); });
    // The handler belongs to the list, so it reaches the list by a plain pointer: a shared one
    // would keep the list, this table and its database file alive for ever.
    list->onAppend = [self, owner = list.get()](const std::shared_ptr<dao::Field>& item) {
      // Only an unbound field built by CreateField is accepted. A field taken from another table's
      // Fields is bound already and is refused.
      auto field = Appendable<FieldImpl>(item, "a field made by CreateField", &FieldImpl::bound);
      if (field->def().name.empty()) {
        throw HostError(err::kInvalidArgument, "Invalid argument: the field has no name.");
      }
      // Duplicate names are checked through this same collection's Find, so the test covers
      // pending fields and stored ones alike, and it ignores case.
      if (owner->Find(field->def().name)) {
        throw HostError(
            err::kCannotAppend,
            "Cannot append. An object with that name already exists in the collection.");
      }
      if (!types::IsKnownType(field->def().type)) {
        throw HostError(err::kInvalidFieldType, "Invalid field data type.");
      }
      // Order matters here. The catalog gets the field first, then Bind gives the field its table,
      // and only then can PersistProperties find the key its properties and validation rule are
      // written under.
      if (self->appended_) {
        self->state().AddField(self->Name(), field->def());
        field->Bind(self->Name());
        field->PersistProperties();
      } else {
        // A pending table keeps the field object itself, so the field's held properties and rule
        // reach the catalog later, when AppendToDatabase binds it.
        self->fields_.push_back(field);
      }
    };
    list->onDelete = [self](const std::string& name) {
      // A pending field is removed from memory by a name comparison that ignores case. A name that
      // matches nothing throws item-not-found.
      if (!self->appended_) {
        auto& v = self->fields_;
        auto it = std::find_if(v.begin(), v.end(),
                               [&](auto& f) { return EqualsNoCase(f->Name(), name); });
        if (it == v.end()) ThrowItemNotFound();
        v.erase(it);
        return;
      }
      self->state().DropField(self->Name(), name);
    };
    return list;
  }

  std::shared_ptr<host::Collection<dao::Index>> Indexes() override {
    auto self = shared_from_this();
    // Built the same way as Fields, but each stored index is made with its table name, which binds
    // it from the start.
    auto list = std::make_shared<VectorCollection<dao::Index>>(
        [self] {
          std::vector<std::shared_ptr<dao::Index>> out;
          if (!self->appended_) {
            for (auto& i : self->indexes_) out.push_back(i);
            return out;
          }
          const std::string table = self->Name();
          for (const auto& def : self->state().Indexes(table)) {
            out.push_back(std::make_shared<IndexImpl>(self->file_, def, table));
          }
          return out;
        },
        [](const dao::Index& i) { return i.Name(); },
        [self](const std::string& name) -> std::shared_ptr<dao::Index> {
          if (!self->appended_) return self->Pending(self->indexes_, name);
          const std::string table = self->Name();
          auto def = self->state().Index(table, name);
          return def ? std::make_shared<IndexImpl>(self->file_, std::move(*def), table) : nullptr;
        },
        [self]() { return self->StoredIn(); });
    list->onAppend = [self](const std::shared_ptr<dao::Index>& item) {
      auto index = Appendable<IndexImpl>(item, "an index made by CreateIndex", &IndexImpl::bound);
      // An index with no columns is refused, whether the table is pending or appended.
      if (index->def().fields.empty()) {
        throw HostError(err::kNoFieldDefined, "No field defined--cannot append TableDef or Index.");
      }
      // As with fields, the index is stored first, then bound, then its held properties are
      // written under its key.
      if (self->appended_) {
        self->state().CreateIndex(self->Name(), index->def());
        index->Bind(self->Name());
        index->PersistProperties();
      } else {
        // Among pending indexes, names must differ without regard to case. Appending a second "pk"
        // after "PK" throws index-exists.
        for (auto& i : self->indexes_) {
          if (EqualsNoCase(i->def().name, index->def().name))
            throw HostError(err::kIndexExists, "Index already exists.");
        }
        self->indexes_.push_back(index);
      }
    };
    list->onDelete = [self](const std::string& name) {
      if (!self->appended_) {
        auto& v = self->indexes_;
        auto it = std::find_if(v.begin(), v.end(),
                               [&](auto& i) { return EqualsNoCase(i->def().name, name); });
        if (it == v.end()) ThrowItemNotFound();
        v.erase(it);
        return;
      }
      self->state().DropIndex(self->Name(), name);
    };
    return list;
  }

  // A type of zero becomes dbText, so CreateField("Notes") with no type gives a text field whose
  // size is zero.
  std::shared_ptr<dao::Field> CreateField(const std::string& name, int type, int size) override {
    FieldDef f;
    f.name = name;
    f.type = type == 0 ? dbText : type;
    f.size = size;
    return std::make_shared<FieldImpl>(file_, FieldImpl::Kind::Table, f);
  }
  std::shared_ptr<dao::Index> CreateIndex(const std::string& name) override {
    IndexDef def;
    def.name = name;
    // The empty table name leaves the index unbound, so all of its settings stay writable until it
    // is appended.
    return std::make_shared<IndexImpl>(file_, def, std::string());
  }
  std::shared_ptr<dao::Recordset> OpenRecordset(int type, int options) override {
    // Recordsets are opened on the catalog name, so a pending table refuses with the not-appended
    // error.
    if (!appended_) NotAppendedYet();
    return MakeRecordset(file_, Name(), type, options);
  }
  void RefreshLink() override {
    // For an appended table this returns without doing any work. For a pending one it throws the
    // not-appended error.
    if (!appended_) NotAppendedYet();
  }

  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    return LazyProperties(
        props_, file_, *this,
        [](const std::shared_ptr<TableDefImpl>& t) -> Props {
          Props p;
          p.push_back(P(
              "Name", dbText, [t] { return V(t->Name()); },
              [t](const com::Variant& v) { t->SetName(v.toString()); }));
          // Updatable mirrors whether the file is open read-only, not any setting of the table.
          p.push_back(P("Updatable", dbBoolean, [t] { return VB(!t->file_->readOnly()); }));
          p.push_back(P("DateCreated", dbDate, [t] { return VD(t->DateCreated()); }));
          p.push_back(P("LastUpdated", dbDate, [t] { return VD(t->LastUpdated()); }));
          p.push_back(P(
              "Connect", dbMemo, [t] { return V(t->Connect()); },
              [t](const com::Variant& v) { t->SetConnect(v.toStringOr("")); }));
          p.push_back(P(
              "Attributes", dbLong, [t] { return V(t->Attributes()); },
              [t](const com::Variant& v) { t->SetAttributes(v.toInt32()); }));
          p.push_back(P(
              "SourceTableName", dbText, [t] { return V(t->SourceTableName()); },
              [t](const com::Variant& v) { t->SetSourceTableName(v.toString()); }));
          p.push_back(P("RecordCount", dbLong, [t] { return V(t->RecordCount()); }));
          p.push_back(P(
              "ValidationRule", dbMemo, [t] { return V(t->ValidationRule()); },
              [t](const com::Variant& v) {
                t->ChangeValidation([&](Rule& r) { r.rule = v.toStringOr(""); });
              }));
          p.push_back(P(
              "ValidationText", dbMemo, [t] { return V(t->ValidationText()); },
              [t](const com::Variant& v) {
                t->ChangeValidation([&](Rule& r) { r.text = v.toStringOr(""); });
              }));
          return p;
        },
        [](const std::shared_ptr<TableDefImpl>& t) -> std::optional<PropertyKey> {
          if (!t->appended_) return std::nullopt;
          // Table properties are stored under the Tables container and the table's name. This is
          // also the key a Document in that container uses, so both views show the same stored
          // properties.
          return PropertyKey{"Tables", t->Name()};
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }

  // The file the table's fields and indexes are read from; none while they are held here.
  const DatabaseFile* StoredIn() const { return appended_ ? file_.get() : nullptr; }
  // Each call makes a new field object. Two lookups of the same field give distinct objects that
  // read the same catalog entry.
  std::shared_ptr<FieldImpl> BoundField(const FieldDef& def, const std::string& table) const {
    auto f = std::make_shared<FieldImpl>(file_, FieldImpl::Kind::Table, def);
    f->Bind(table);
    return f;
  }
  // A field or index of a table not appended yet, by name.
  template <typename Impl>
  static std::shared_ptr<Impl> Pending(const std::vector<std::shared_ptr<Impl>>& list,
                                       const std::string& name) {
    // The first pending item whose definition name matches without regard to case wins, and null
    // is returned when none matches.
    for (const auto& item : list) {
      if (EqualsNoCase(item->def().name, name)) return item;
    }
    return nullptr;
  }

  // TableDefs.Append.
  void AppendToDatabase() {
    // The table must be pending. A second Append of the same table throws here, before anything is
    // written.
    if (appended_) {
      throw HostError(err::kInvalidOperation, "Invalid operation: the table is appended already.");
    }
    TableInfo info;
    info.record.name = name_;
    info.connect = connect_;
    info.sourceTable = source_;
    info.attributes = attributes_;
    for (const auto& f : fields_) info.fields.push_back(f->def());
    std::vector<IndexDef> indexes;
    for (const auto& i : indexes_) indexes.push_back(i->def());
    // Everything from creating the table to storing its properties and rule is written inside one
    // transaction, committed only at the end.
    DatabaseFile::Transaction tx(*file_);
    state().CreateTable(info, indexes);
    // appended_ is set before the properties are persisted, because the property list's key lambda
    // returns no key while the table is pending.
    appended_ = true;
    for (auto& f : fields_) {
      // Each pending field is bound to the new table, so the same object the caller holds turns
      // into a live view of the stored field.
      f->Bind(name_);
      f->PersistProperties();
    }
    for (auto& i : indexes_) {
      i->Bind(name_);
      i->PersistProperties();
    }
    // The table's own properties are written only if its property list was ever created.
    if (props_) props_->Persist();
    if (!validation_.rule.empty() || !validation_.text.empty()) {
      state().SetValidation(name_, {}, validation_);
      validation_ = {};
    }
    // The pending lists are emptied only after the commit. From then on, Fields and Indexes read
    // the catalog instead.
    tx.Commit();
    fields_.clear();
    indexes_.clear();
  }

 private:
  FilePtr file_;
  std::string name_;
  bool appended_;
  std::string connect_;
  std::string source_;
  int attributes_ = 0;
  std::vector<std::shared_ptr<FieldImpl>> fields_;
  std::vector<std::shared_ptr<IndexImpl>> indexes_;
  std::shared_ptr<PropertyList> props_;
  Rule validation_;
};

// ---- Query definitions ----

class ParameterImpl : public dao::Parameter {
 public:
  // Parameters are only a name and a value. Type always reports dbText, and nothing here ever
  // fills params_.
  explicit ParameterImpl(std::string name) : name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  int Type() const override { return dbText; }
  com::Variant Value() const override { return value_; }
  void SetValue(const com::Variant& value) override { value_ = value; }

 private:
  std::string name_;
  com::Variant value_;
};

class QueryDefImpl : public dao::QueryDef, public std::enable_shared_from_this<QueryDefImpl> {
 public:
  QueryDefImpl(FilePtr file, std::string name, std::string sql, bool appended)
      : file_(std::move(file)), name_(std::move(name)), sql_(std::move(sql)), appended_(appended) {}
  bool appended() const { return appended_; }
  // Persisting here writes any properties set while the query was pending. It must follow setting
  // appended_, because the key lambda gives no key until then.
  void MarkAppended() {
    appended_ = true;
    if (props_) props_->Persist();
  }
  DatabaseFile::State& state() const { return file_->state(); }

  // The name is always name_, not a catalog lookup. SetName keeps it in step by renaming in the
  // catalog first.
  std::string Name() const override { return name_; }
  void SetName(const std::string& name) override {
    if (appended_) state().RenameQuery(name_, name);
    name_ = name;
  }
  std::string SQL() const override {
    // Unnamed queries are never stored, so they always use sql_ even after they are marked
    // appended.
    if (!appended_ || name_.empty()) return sql_;
    auto text = state().QuerySql(name_);
    if (!text)
      throw HostError(err::kObjectInvalid,
                      "Object invalid or no longer set (query '" + name_ + "').");
    return *text;
  }
  // The SQL is stored as written; SQL outside the subset fails only when the query runs.
  void SetSQL(const std::string& sql) override {
    // A stored, named query writes its text to the catalog. Any other query only has the
    // translation called on non-empty text, and its result is not kept; in both cases sql_ then
    // keeps the text as given.
    if (appended_ && !name_.empty())
      state().SetQuerySql(name_, sql);
    else if (!sql.empty())
      jet::TranslateForQuery(sql);
    sql_ = sql;
  }
  // The type is worked out from the SQL text on every call, so changing SQL changes Type and
  // ReturnsRecords at once.
  int Type() const override { return jet::QueryTypeOf(SQL()); }
  std::string Connect() const override { return {}; }
  bool ReturnsRecords() const override { return Type() == dbQSelect; }
  // CacheSize is only remembered here. Nothing in this file reads it apart from the getter.
  int CacheSize() const override { return cacheSize_; }
  void SetCacheSize(int size) override { cacheSize_ = size; }
  com::DateTime DateCreated() const override { return Record().dateCreate; }
  com::DateTime LastUpdated() const override { return Record().dateUpdate; }
  ObjectRecord Record() const {
    // A pending query gets a record made on the spot, with both dates set to the present moment.
    if (!appended_)
      return ObjectRecord{name_, msys::kQuery, 0, {types::NowDays()}, {types::NowDays()}, {}};
    auto r = file_->FindObject(msys::kQuery, name_);
    if (!r)
      throw HostError(err::kObjectInvalid,
                      "Object invalid or no longer set (query '" + name_ + "').");
    return *r;
  }
  std::shared_ptr<host::Collection<dao::Field>> Fields() override {
    std::vector<std::shared_ptr<dao::Field>> fields;
    // Only select queries with text have fields. Their names, types and sizes are learnt by
    // opening a snapshot recordset over the SQL.
    if (Type() == dbQSelect && !SQL().empty()) {
      auto rs = MakeRecordset(file_, SQL(), dbOpenSnapshot, 0);
      auto list = rs->Fields();
      for (int i = 0; i < list->Count(); ++i) {
        FieldDef f;
        f.name = list->Item(i)->Name();
        f.type = list->Item(i)->Type();
        f.size = list->Item(i)->Size();
        // Positions are given from zero, in the order of the recordset's columns.
        f.position = i;
        // Fields are built as unbound table fields, so they are plain copies that no later change
        // to the query reaches.
        fields.push_back(std::make_shared<FieldImpl>(file_, FieldImpl::Kind::Table, f));
      }
      rs->Close();
    }
    return std::make_shared<VectorCollection<dao::Field>>(
        [fields] { return fields; }, [](const dao::Field& f) { return f.Name(); });
  }
  std::shared_ptr<host::Collection<dao::Parameter>> Parameters() override {
    // The list is copied when Parameters is called, so the collection returned shows the
    // parameters as they were then.
    auto params = params_;
    return std::make_shared<VectorCollection<dao::Parameter>>(
        [params] { return params; }, [](const dao::Parameter& p) { return p.Name(); });
  }
  void Execute(int) override {
    // A select query cannot be executed and throws with error number 3065. Any other query runs,
    // and its count of affected rows is kept for RecordsAffected.
    if (Type() == dbQSelect) throw HostError(3065, "Cannot execute a select query.");
    affected_ = state().Execute(SQL());
  }
  int RecordsAffected() const override { return affected_; }
  std::shared_ptr<dao::Recordset> OpenRecordset(int type, int options) override {
    return MakeRecordset(file_, SQL(), type, options);
  }
  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    return LazyProperties(
        props_, file_, *this,
        [](const std::shared_ptr<QueryDefImpl>& q) -> Props {
          Props p;
          p.push_back(P(
              "Name", dbText, [q] { return V(q->Name()); },
              [q](const com::Variant& v) { q->SetName(v.toString()); }));
          p.push_back(P("DateCreated", dbDate, [q] { return VD(q->DateCreated()); }));
          p.push_back(P("LastUpdated", dbDate, [q] { return VD(q->LastUpdated()); }));
          p.push_back(P("Type", dbInteger, [q] { return V(q->Type()); }));
          p.push_back(P(
              "SQL", dbMemo, [q] { return V(q->SQL()); },
              [q](const com::Variant& v) { q->SetSQL(v.toString()); }));
          p.push_back(P("Updatable", dbBoolean, [] { return VB(true); }));
          p.push_back(P("Connect", dbMemo, [q] { return V(q->Connect()); }));
          p.push_back(P("ReturnsRecords", dbBoolean, [q] { return VB(q->ReturnsRecords()); }));
          p.push_back(P("RecordsAffected", dbLong, [q] { return V(q->RecordsAffected()); }));
          return p;
        },
        [](const std::shared_ptr<QueryDefImpl>& q) -> std::optional<PropertyKey> {
          // Queries share the Tables container key with tables, in line with TypesOfContainer
          // listing queries under Tables.
          if (!q->appended_ || q->name_.empty()) return std::nullopt;
          return PropertyKey{"Tables", q->name_};
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }

 private:
  FilePtr file_;
  std::string name_;
  std::string sql_;
  bool appended_;
  int cacheSize_ = 0;
  int affected_ = 0;
  std::vector<std::shared_ptr<dao::Parameter>> params_;
  std::shared_ptr<PropertyList> props_;
};

// ---- Relations ----

class RelationImpl : public dao::Relation, public std::enable_shared_from_this<RelationImpl> {
 public:
  RelationImpl(FilePtr file, RelationDef def, bool appended)
      : file_(std::move(file)), def_(std::move(def)), appended_(appended) {}
  // A stored relation is looked up again by name on every call. A pending one returns def_ as it
  // stands.
  RelationDef Current() const {
    if (!appended_) return def_;
    auto r = file_->state().Relation(def_.name);
    if (!r)
      throw HostError(err::kObjectInvalid,
                      "Object invalid or no longer set (relation '" + def_.name + "').");
    return *r;
  }
  void Pending(const char* what) const { RefuseWhenStored(appended_, what); }
  std::string Name() const override { return Current().name; }
  void SetName(const std::string& name) override {
    SetPending(appended_, "Name", def_, &RelationDef::name, name);
  }
  std::string Table() const override { return Current().table; }
  void SetTable(const std::string& table) override {
    SetPending(appended_, "Table", def_, &RelationDef::table, table);
  }
  std::string ForeignTable() const override { return Current().foreignTable; }
  void SetForeignTable(const std::string& table) override {
    SetPending(appended_, "ForeignTable", def_, &RelationDef::foreignTable, table);
  }
  int Attributes() const override { return Current().attributes; }
  void SetAttributes(int attributes) override {
    SetPending(appended_, "Attributes", def_, &RelationDef::attributes, attributes);
  }
  bool PartialReplica() const override { return Current().partialReplica; }
  void SetPartialReplica(bool partial) override {
    // Once the relation is stored, the flag can change only in a database whose ReplicaID is
    // non-empty. The new value is written to def_, while the getter reads Current.
    if (appended_ && file_->Dao()->ReplicaID().empty()) {
      throw HostError(err::kInvalidOperation, "Invalid operation: the database is not a replica.");
    }
    def_.partialReplica = partial;
  }
  std::shared_ptr<host::Collection<dao::Field>> Fields() override {
    auto self = shared_from_this();
    auto list = std::make_shared<VectorCollection<dao::Field>>(
        [self] {
          std::vector<std::shared_ptr<dao::Field>> out;
          if (!self->appended_) {
            for (auto& f : self->pendingFields_) out.push_back(f);
            return out;
          }
          for (const auto& [name, foreign] : self->Current().fields) {
            FieldDef def;
            def.name = name;
            auto f = std::make_shared<FieldImpl>(self->file_, FieldImpl::Kind::Relation, def);
            f->foreignName_ = foreign;
            f->relationAppended_ = true;
            out.push_back(f);
          }
          return out;
        },
        [](const dao::Field& f) { return f.Name(); }, VectorCollection<dao::Field>::Finder(),
        [self]() -> const DatabaseFile* { return self->appended_ ? self->file_.get() : nullptr; });
    // A stored relation refuses new fields through the pending check. Because no stored-test is
    // passed to Appendable, any FieldImpl is accepted, and its name and ForeignName are read only
    // when the relation is appended.
    list->onAppend = [self](const std::shared_ptr<dao::Field>& item) {
      self->Pending("Fields");
      auto f = Appendable<FieldImpl>(item, "a field made by CreateField");
      self->pendingFields_.push_back(f);
    };
    return list;
  }
  std::shared_ptr<dao::Field> CreateField(const std::string& name) override {
    FieldDef def;
    def.name = name;
    // A relation field starts with an empty ForeignName, which is meant to be set before the
    // relation is appended.
    return std::make_shared<FieldImpl>(file_, FieldImpl::Kind::Relation, def);
  }
  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    return LazyProperties(
        props_, file_, *this,
        [](const std::shared_ptr<RelationImpl>& r) -> Props {
          Props p;
          // Relation properties have no setters here, so the settings can be changed only through
          // the Relation members themselves.
          p.push_back(P("Name", dbText, [r] { return V(r->Name()); }));
          p.push_back(P("Table", dbText, [r] { return V(r->Table()); }));
          p.push_back(P("ForeignTable", dbText, [r] { return V(r->ForeignTable()); }));
          p.push_back(P("Attributes", dbLong, [r] { return V(r->Attributes()); }));
          p.push_back(P("PartialReplica", dbBoolean, [r] { return VB(r->PartialReplica()); }));
          return p;
        },
        [](const std::shared_ptr<RelationImpl>& r) -> std::optional<PropertyKey> {
          if (!r->appended_) return std::nullopt;
          return PropertyKey{"Relationships", r->def_.name};
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }
  void AppendToDatabase() {
    if (appended_)
      throw HostError(err::kInvalidOperation,
                      "Invalid operation: the relation is appended already.");
    // The stored definition takes its fields only from the pending field objects, replacing any
    // pairs that def_ held, and uses each field's current name and ForeignName.
    RelationDef def = def_;
    def.fields.clear();
    for (const auto& f : pendingFields_) def.fields.emplace_back(f->def().name, f->ForeignName());
    file_->state().CreateRelation(def);
    appended_ = true;
    // The flag is set before the properties are persisted, for the same key reason as tables and
    // queries.
    if (props_) props_->Persist();
  }

 private:
  FilePtr file_;
  RelationDef def_;
  bool appended_;
  std::vector<std::shared_ptr<FieldImpl>> pendingFields_;
  std::shared_ptr<PropertyList> props_;
};

// ---- Containers and documents ----

std::vector<int> TypesOfContainer(const std::string& container) {
  // Maps a container name to the catalog record types whose objects are its documents. A name not
  // listed here, such as "SysRel", gets no types and so no documents.
  if (container == "Tables")
    return {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable, msys::kQuery};
  if (container == "Relationships") return {msys::kRelation};
  if (container == "Forms") return {msys::kForm};
  if (container == "Reports") return {msys::kReport};
  if (container == "Scripts") return {msys::kMacro};
  if (container == "Modules") return {msys::kModule};
  if (container == "DataAccessPages") return {msys::kDataAccessPage};
  if (container == "Databases") return {msys::kDatabase, -32757};
  return {};
}

class DocumentImpl : public dao::Document, public std::enable_shared_from_this<DocumentImpl> {
 public:
  DocumentImpl(FilePtr file, std::string container, ObjectRecord record)
      : file_(std::move(file)), container_(std::move(container)), record_(std::move(record)) {}
  // Each date read looks the record up again by type and name, so a document reflects later
  // changes in the catalog. A record that has vanished throws an invalid-object error.
  ObjectRecord Current() const {
    auto r = file_->FindObject(record_.type, record_.name);
    if (!r)
      throw HostError(err::kObjectInvalid,
                      "Object invalid or no longer set (document '" + record_.name + "').");
    return *r;
  }
  // The name comes from the record captured at construction and is not read again.
  std::string Name() const override { return record_.name; }
  std::string Container() const override { return container_; }
  std::string Owner() const override { return "admin"; }
  com::DateTime DateCreated() const override { return Current().dateCreate; }
  com::DateTime LastUpdated() const override { return Current().dateUpdate; }
  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    // The list keeps its document (which does not keep the list): a list held after the
    // document was let go still reads the document's stored properties.
    auto self = [d = shared_from_this()] { return d; };
    return std::make_shared<PropertyList>(
        file_,
        [self]() -> Props {
          auto d = self();
          Props p;
          p.push_back(P("Name", dbText, [d] { return V(d->Name()); }));
          p.push_back(P("Owner", dbText, [d] { return V(d->Owner()); }));
          p.push_back(P("UserName", dbText, [] { return V(std::string("admin")); }));
          p.push_back(P("Permissions", dbLong, [] { return V(0); }));
          p.push_back(P("AllPermissions", dbLong, [] { return V(0); }));
          p.push_back(P("Container", dbText, [d] { return V(d->Container()); }));
          p.push_back(P("DateCreated", dbDate, [d] { return VD(d->DateCreated()); }));
          p.push_back(P("LastUpdated", dbDate, [d] { return VD(d->LastUpdated()); }));
          return p;
        },
        [self]() -> std::optional<PropertyKey> {
          auto d = self();
          // The key is the container and the document name. A table document's stored properties
          // are therefore the same ones its TableDef shows under that key.
          return PropertyKey{d->container_, d->record_.name};
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }

 private:
  FilePtr file_;
  std::string container_;
  ObjectRecord record_;
};

class ContainerImpl : public dao::Container {
 public:
  ContainerImpl(FilePtr file, std::string name) : file_(std::move(file)), name_(std::move(name)) {}
  std::string Name() const override { return name_; }
  std::string Owner() const override { return "admin"; }
  std::shared_ptr<host::Collection<dao::Document>> Documents() override {
    auto file = file_;
    auto name = name_;
    // The container's name and file are copied into the lambdas, so the documents collection does
    // not keep the container itself alive.
    return std::make_shared<VectorCollection<dao::Document>>(
        [file, name] {
          std::vector<std::shared_ptr<dao::Document>> out;
          for (int type : TypesOfContainer(name)) {
            for (auto& r : file->ListObjects(type))
              out.push_back(std::make_shared<DocumentImpl>(file, name, r));
          }
          // Documents of all the container's types are merged and sorted by lowercased name. For
          // example, a table "b" and a query "A" come out as "A", then "b".
          std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return types::ToLower(a->Name()) < types::ToLower(b->Name());
          });
          return out;
        },
        [](const dao::Document& d) { return d.Name(); },
        [file, name](const std::string& wanted) -> std::shared_ptr<dao::Document> {
          // Types are tried in the order that TypesOfContainer gives them, and the first type
          // holding the name wins. In Tables, a table is therefore found before a query of the
          // same name.
          for (int type : TypesOfContainer(name)) {
            if (auto r = file->FindObject(type, wanted))
              return std::make_shared<DocumentImpl>(file, name, std::move(*r));
          }
          return nullptr;
        },
        [file] { return file.get(); });
  }
  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    // Containers have no stored properties. The key lambda always returns nullopt.
    return std::make_shared<PropertyList>(
        // The list outlives this container: it keeps a copy of the name, not the container.
        file_, [n = name_]() -> Props { return {P("Name", dbText, [n] { return V(n); })}; },
        [] { return std::optional<PropertyKey>(); });
  }

 private:
  FilePtr file_;
  std::string name_;
};

// ---- The database ----

class DatabaseImpl : public dao::Database, public std::enable_shared_from_this<DatabaseImpl> {
 public:
  explicit DatabaseImpl(FilePtr file) : file_(std::move(file)) {}
  // Every use of the database's state checks first that the file is still open, so members that
  // only call state() use it as that check.
  DatabaseFile::State& state() const {
    file_->state().CheckOpen();
    return file_->state();
  }
  std::string Name() const override { return file_->path().string(); }
  std::string Version() const override {
    // Only the Access 2007 format reports "12.0". Any other format reports "4.0".
    return file_->format() == FileFormat::Access2007 ? "12.0" : "4.0";
  }
  std::string Connect() const override { return {}; }
  std::string ReplicaID() const override { return state().Meta("replicaid"); }

  std::shared_ptr<host::Collection<dao::TableDef>> TableDefs() override {
    auto file = file_;
    auto list = std::make_shared<VectorCollection<dao::TableDef>>(
        [file] {
          std::vector<std::shared_ptr<dao::TableDef>> out;
          // TableDefs lists all three table types, local, linked and ODBC-linked, but no queries,
          // and sorts them by lowercased name as Documents does.
          for (int type : {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable}) {
            for (auto& r : file->ListObjects(type))
              out.push_back(std::make_shared<TableDefImpl>(file, r.name, true));
          }
          std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
            return types::ToLower(a->Name()) < types::ToLower(b->Name());
          });
          return out;
        },
        [](const dao::TableDef& t) { return t.Name(); },
        [file](const std::string& name) -> std::shared_ptr<dao::TableDef> {
          for (int type : {msys::kTable, msys::kLinkedTable, msys::kOdbcLinkedTable}) {
            if (auto r = file->FindObject(type, name))
              return std::make_shared<TableDefImpl>(file, r->name, true);
          }
          return nullptr;
        },
        [file] { return file.get(); });
    // No stored-test is passed here, because AppendToDatabase itself throws for a table that is
    // already appended.
    list->onAppend = [](const std::shared_ptr<dao::TableDef>& item) {
      auto t = Appendable<TableDefImpl>(item, "a table made by CreateTableDef");
      t->AppendToDatabase();
    };
    // Deleting goes straight to the catalog by name. Any TableDefImpl still held for that table
    // fails on its next read with an invalid-object error.
    list->onDelete = [file](const std::string& name) { file->state().DropTable(name); };
    return list;
  }

  std::shared_ptr<host::Collection<dao::QueryDef>> QueryDefs() override {
    auto file = file_;
    auto list = std::make_shared<VectorCollection<dao::QueryDef>>(
        [file] {
          std::vector<std::shared_ptr<dao::QueryDef>> out;
          for (auto& r : file->ListObjects(msys::kQuery)) {
            out.push_back(std::make_shared<QueryDefImpl>(file, r.name, std::string(), true));
          }
          return out;
        },
        [](const dao::QueryDef& q) { return q.Name(); },
        [file](const std::string& name) -> std::shared_ptr<dao::QueryDef> {
          auto r = file->FindObject(msys::kQuery, name);
          if (!r) return nullptr;
          return std::make_shared<QueryDefImpl>(file, r->name, std::string(), true);
        },
        [file] { return file.get(); });
    list->onAppend = [file](const std::shared_ptr<dao::QueryDef>& item) {
      // The stored-test refuses a query that is already appended, which includes any named query,
      // since CreateQueryDef stores those at once.
      auto q =
          Appendable<QueryDefImpl>(item, "a query made by CreateQueryDef", &QueryDefImpl::appended);
      // The catalog entry is made before the query is marked appended, so its pending properties
      // are persisted only once the query exists.
      file->state().CreateQuery(q->Name(), q->SQL());
      q->MarkAppended();
    };
    list->onDelete = [file](const std::string& name) { file->state().DropQuery(name); };
    return list;
  }

  std::shared_ptr<host::Collection<dao::Relation>> Relations() override {
    auto file = file_;
    auto list = std::make_shared<VectorCollection<dao::Relation>>(
        [file] {
          std::vector<std::shared_ptr<dao::Relation>> out;
          // Each listing makes new RelationImpl objects marked appended, one for each relation
          // definition in the catalog.
          for (auto& r : file->state().Relations())
            out.push_back(std::make_shared<RelationImpl>(file, r, true));
          return out;
        },
        [](const dao::Relation& r) { return r.Name(); },
        [file](const std::string& name) -> std::shared_ptr<dao::Relation> {
          auto r = file->state().Relation(name);
          if (!r) return nullptr;
          return std::make_shared<RelationImpl>(file, std::move(*r), true);
        },
        [file] { return file.get(); });
    list->onAppend = [](const std::shared_ptr<dao::Relation>& item) {
      auto r = Appendable<RelationImpl>(item, "a relation made by CreateRelation");
      r->AppendToDatabase();
    };
    list->onDelete = [file](const std::string& name) { file->state().DropRelation(name); };
    return list;
  }

  std::shared_ptr<host::Collection<dao::Container>> Containers() override {
    auto file = file_;
    return std::make_shared<VectorCollection<dao::Container>>(
        [file] {
          std::vector<std::shared_ptr<dao::Container>> out;
          // A fixed set of names. "SysRel" has no types in TypesOfContainer, so its Documents
          // collection is always empty.
          for (const char* name : {"DataAccessPages", "Databases", "Forms", "Modules",
                                   "Relationships", "Reports", "Scripts", "SysRel", "Tables"}) {
            out.push_back(std::make_shared<ContainerImpl>(file, name));
          }
          return out;
        },
        [](const dao::Container& c) { return c.Name(); });
  }

  std::shared_ptr<dao::Recordset> OpenRecordset(const std::string& source, int type,
                                                int options) override {
    // The bare state() call throws if the file is closed, before a recordset is made.
    state();
    return MakeRecordset(file_, source, type, options);
  }
  void Execute(const std::string& sql, int) override { affected_ = state().Execute(sql); }
  void BeginTrans() override {
    state();
    // Transactions nest. Each BeginTrans pushes a new level, and CommitTrans or Rollback ends only
    // the innermost one.
    transactions_.push_back(std::make_unique<DatabaseFile::Transaction>(*file_));
  }
  void CommitTrans() override {
    RequireTransaction("CommitTrans");
    // The innermost level is committed and then removed, so the level below it becomes the current
    // one.
    transactions_.back()->Commit();
    transactions_.pop_back();
  }
  void Rollback() override {
    RequireTransaction("Rollback");
    transactions_.pop_back();  // undone as it is destroyed uncommitted
  }
  int RecordsAffected() const override { return affected_; }
  std::shared_ptr<dao::TableDef> CreateTableDef(const std::string& name, int attributes,
                                                const std::string& sourceTableName,
                                                const std::string& connect) override {
    state();
    // While the table is pending, these setters store into its members. An empty connect or source
    // name is therefore kept as given.
    auto t = std::make_shared<TableDefImpl>(file_, name, false);
    t->SetAttributes(attributes);
    t->SetSourceTableName(sourceTableName);
    t->SetConnect(connect);
    return t;
  }
  std::shared_ptr<dao::QueryDef> CreateQueryDef(const std::string& name,
                                                const std::string& sql) override {
    state();
    // A named query is written to the catalog at once. One with an empty name stays in memory as a
    // temporary query that no collection lists.
    auto q = std::make_shared<QueryDefImpl>(file_, name, sql, false);
    if (!sql.empty()) jet::TranslateForQuery(sql);  // stored as written, see SetSQL
    if (!name.empty()) {
      file_->state().CreateQuery(name, sql);
      q->MarkAppended();
    }
    return q;
  }
  std::shared_ptr<dao::Relation> CreateRelation(const std::string& name, const std::string& table,
                                                const std::string& foreignTable,
                                                int attributes) override {
    state();
    RelationDef def;
    def.name = name;
    def.table = table;
    def.foreignTable = foreignTable;
    def.attributes = attributes;
    return std::make_shared<RelationImpl>(file_, def, false);
  }
  // Closing acts on the shared file, so every object of this file that holds the same file meets
  // the open check in state() afterwards.
  void Close() override { file_->Close(); }

  std::shared_ptr<host::Collection<dao::Property>> Properties() override {
    std::weak_ptr<DatabaseImpl> weak = shared_from_this();
    // The property list holds the database weakly. Once the database is released, the list shows
    // no built-in properties.
    auto self = [weak] { return weak.lock(); };
    return std::make_shared<PropertyList>(
        file_,
        [self]() -> Props {
          auto d = self();
          if (!d) return {};
          Props p;
          p.push_back(P("Name", dbText, [d] { return V(d->Name()); }));
          p.push_back(P("Connect", dbText, [d] { return V(d->Connect()); }));
          p.push_back(P("Transactions", dbBoolean, [] { return VB(true); }));
          p.push_back(P("Updatable", dbBoolean, [d] { return VB(!d->file_->readOnly()); }));
          p.push_back(P("CollatingOrder", dbLong, [] { return V(1033); }));
          p.push_back(P("QueryTimeout", dbInteger, [] { return V(60); }));
          p.push_back(P("Version", dbText, [d] { return V(d->Version()); }));
          p.push_back(P("RecordsAffected", dbLong, [d] { return V(d->RecordsAffected()); }));
          p.push_back(P("ReplicaID", dbGUID, [d] { return V(d->ReplicaID()); }));
          // A replicable database made here is its replica set's design master.
          p.push_back(P("DesignMasterID", dbGUID, [d] { return V(d->ReplicaID()); }));
          return p;
        },
        [] {
          // The key is fixed, so the database's stored properties are always read and written
          // under the same owner and document.
          return std::optional<PropertyKey>(
              PropertyKey{owner::kDatabase, owner::kDatabaseDocument});
        });
  }
  std::shared_ptr<dao::Property> CreateProperty(const std::string& name, int type,
                                                const com::Variant& value, bool) override {
    return MakeUserProperty(name, type, value);
  }

 private:
  // Commit and rollback share this check. With no open level, the error names the member that was
  // called.
  void RequireTransaction(const char* what) const {
    if (transactions_.empty()) {
      throw HostError(err::kNoTransaction, std::string(what) +
                                               ": you tried to commit or rollback a transaction "
                                               "without first beginning a transaction.");
    }
  }

  FilePtr file_;
  int affected_ = 0;
  // Open BeginTrans levels, innermost last; destroyed (rolled back) before the file is let go.
  std::vector<std::unique_ptr<DatabaseFile::Transaction>> transactions_;
};

}  // namespace

// The only entry point outside this file. It wraps an open DatabaseFile, and every table, query,
// relation and container reached from the result shares that file.
std::shared_ptr<host::dao::Database> MakeDaoDatabase(std::shared_ptr<DatabaseFile> file) {
  return std::make_shared<DatabaseImpl>(std::move(file));
}

}  // namespace standin
