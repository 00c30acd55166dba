#pragma once
// The host's data access objects (DAO): the database, its table, query and relation
// definitions, record sets, properties and document containers, with DAO's own numbers for
// data types, attributes and options.
//
// All objects are held by std::shared_ptr. A definition made by a Create... method is not part
// of the database until it is appended to its collection; before that its properties can be
// set freely, afterwards the built-in ones that DAO fixes (a field's Type and Size, an
// index's field list) are read-only and raise on write.
#include <memory>
#include <string>

#include "addin/host/Collection.h"
#include "addin/host/HostError.h"
#include "platform/com/Variant.h"

namespace host::dao {

// Data types of fields and properties (DataTypeEnum).
inline constexpr int dbBoolean = 1;
inline constexpr int dbByte = 2;
inline constexpr int dbInteger = 3;
inline constexpr int dbLong = 4;
inline constexpr int dbCurrency = 5;
inline constexpr int dbSingle = 6;
inline constexpr int dbDouble = 7;
inline constexpr int dbDate = 8;
inline constexpr int dbBinary = 9;
inline constexpr int dbText = 10;
inline constexpr int dbLongBinary = 11;
inline constexpr int dbMemo = 12;
inline constexpr int dbGUID = 15;
inline constexpr int dbBigInt = 16;
inline constexpr int dbVarBinary = 17;
inline constexpr int dbChar = 18;
inline constexpr int dbNumeric = 19;
inline constexpr int dbDecimal = 20;
inline constexpr int dbFloat = 21;
inline constexpr int dbTime = 22;
inline constexpr int dbTimeStamp = 23;
inline constexpr int dbAttachment = 101;

// Field attributes (FieldAttributeEnum).
inline constexpr int dbFixedField = 1;
inline constexpr int dbVariableField = 2;
inline constexpr int dbAutoIncrField = 16;
inline constexpr int dbUpdatableField = 32;
inline constexpr int dbSystemField = 8192;
inline constexpr int dbHyperlinkField = 32768;
inline constexpr int dbDescending = 1;  // a field of an index, sorted descending

// Table definition attributes (TableDefAttributeEnum).
inline constexpr int dbHiddenObject = 1;
inline constexpr int dbSystemObject = -2147483646;
inline constexpr int dbAttachExclusive = 65536;
inline constexpr int dbAttachSavePWD = 131072;
inline constexpr int dbAttachedODBC = 536870912;
inline constexpr int dbAttachedTable = 1073741824;

// Relation attributes (RelationAttributeEnum).
inline constexpr int dbRelationUnique = 1;
inline constexpr int dbRelationDontEnforce = 2;
inline constexpr int dbRelationInherited = 4;
inline constexpr int dbRelationUpdateCascade = 256;
inline constexpr int dbRelationDeleteCascade = 4096;
inline constexpr int dbRelationLeft = 16777216;
inline constexpr int dbRelationRight = 33554432;

// Record-set types (RecordsetTypeEnum) and options (RecordsetOptionEnum).
inline constexpr int dbOpenTable = 1;
inline constexpr int dbOpenDynaset = 2;
inline constexpr int dbOpenSnapshot = 4;
inline constexpr int dbOpenForwardOnly = 8;
inline constexpr int dbDenyWrite = 1;
inline constexpr int dbDenyRead = 2;
inline constexpr int dbReadOnly = 4;
inline constexpr int dbAppendOnly = 8;
inline constexpr int dbFailOnError = 128;
inline constexpr int dbSeeChanges = 512;

// Query types (QueryDefTypeEnum).
inline constexpr int dbQSelect = 0;
inline constexpr int dbQCrosstab = 16;
inline constexpr int dbQDelete = 32;
inline constexpr int dbQUpdate = 48;
inline constexpr int dbQAppend = 64;
inline constexpr int dbQMakeTable = 80;
inline constexpr int dbQDDL = 96;
inline constexpr int dbQAction = 240;

// EditMode of a record set (EditModeEnum).
inline constexpr int dbEditNone = 0;
inline constexpr int dbEditInProgress = 1;
inline constexpr int dbEditAdd = 2;

// One property of a DAO object. Built-in properties (Inherited() false, BuiltIn() true) exist
// for every object of a kind; some of them are read-only and raise on SetValue. User-defined
// properties are made by CreateProperty and appended to the Properties collection.
class Property {
 public:
  virtual ~Property() = default;
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;  // only before it is appended
  virtual int Type() const = 0;                       // a data type number (dbText ...)
  virtual void SetType(int type) = 0;                 // only before it is appended
  virtual com::Variant Value() const = 0;
  // Converts the value to the property's type; raises 3421 when it cannot, 3219 when the
  // property is read-only.
  virtual void SetValue(const com::Variant& value) = 0;
  virtual bool BuiltIn() const = 0;
  virtual bool Inherited() const = 0;
};

using Properties = Collection<Property>;

// The part every object with properties has.
class PropertyOwner {
 public:
  virtual ~PropertyOwner() = default;
  virtual std::shared_ptr<Collection<Property>> Properties() = 0;
  // A new user-defined property, not yet appended. An empty name and type 0 may be set later.
  virtual std::shared_ptr<Property> CreateProperty(const std::string& name = {}, int type = 0,
                                                   const com::Variant& value = {},
                                                   bool ddl = false) = 0;
};

// A field of a table, index, relation, query or record set. Value and SetValue work only on
// the fields of a record set (elsewhere they raise 3219); ForeignName only on a relation's.
class Field : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual int Type() const = 0;
  virtual void SetType(int type) = 0;  // only before the field is appended
  virtual int Size() const = 0;
  virtual void SetSize(int size) = 0;  // only before the field is appended
  virtual int Attributes() const = 0;
  virtual void SetAttributes(int attributes) = 0;
  virtual bool Required() const = 0;
  virtual void SetRequired(bool required) = 0;
  virtual bool AllowZeroLength() const = 0;
  virtual void SetAllowZeroLength(bool allow) = 0;
  // The default value's expression as text ("0", "'abc'", "Now()"); empty when none.
  virtual std::string DefaultValue() const = 0;
  virtual void SetDefaultValue(const std::string& expression) = 0;
  virtual int OrdinalPosition() const = 0;
  virtual void SetOrdinalPosition(int position) = 0;
  virtual std::string ForeignName() const = 0;
  virtual void SetForeignName(const std::string& name) = 0;
  virtual std::string SourceTable() const = 0;
  virtual std::string SourceField() const = 0;
  virtual com::Variant Value() const = 0;
  // Converts as DAO does: text to numbers, dates and Booleans ("True", "False", "-1", "0");
  // raises 3421 for a value the field cannot take, 3163 for text longer than the field.
  virtual void SetValue(const com::Variant& value) = 0;
};

using Fields = Collection<Field>;

class Index : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual bool Primary() const = 0;
  virtual void SetPrimary(bool primary) = 0;
  virtual bool Unique() const = 0;
  virtual void SetUnique(bool unique) = 0;
  virtual bool Foreign() const = 0;  // made by a relation; read-only
  virtual bool IgnoreNulls() const = 0;
  virtual void SetIgnoreNulls(bool ignore) = 0;
  virtual bool Required() const = 0;
  virtual void SetRequired(bool required) = 0;
  virtual bool Clustered() const = 0;
  virtual void SetClustered(bool clustered) = 0;
  // The field list as text: names separated by ";", each preceded by "+" (ascending) or "-"
  // (descending), e.g. "+LastName;-Born". Settable only before the index is appended.
  virtual std::string FieldList() const = 0;
  virtual void SetFieldList(const std::string& fields) = 0;
  // The fields as objects (Attributes dbDescending for descending ones).
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  // A field for the index's Fields collection (before the index is appended).
  virtual std::shared_ptr<Field> CreateField(const std::string& name) = 0;
};

using Indexes = Collection<Index>;

class Recordset;

class TableDef : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;  // renames an appended table
  // The link of a linked table ("MS Access;DATABASE=/path/file.mdb"); empty for a local one.
  virtual std::string Connect() const = 0;
  virtual void SetConnect(const std::string& connect) = 0;
  virtual std::string SourceTableName() const = 0;
  virtual void SetSourceTableName(const std::string& name) = 0;
  virtual int Attributes() const = 0;
  virtual void SetAttributes(int attributes) = 0;
  virtual com::DateTime DateCreated() const = 0;
  virtual com::DateTime LastUpdated() const = 0;
  virtual std::string ValidationRule() const = 0;
  virtual std::string ValidationText() const = 0;
  virtual int RecordCount() = 0;
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  virtual std::shared_ptr<Collection<Index>> Indexes() = 0;
  // A new field, not yet appended; size 0 takes the type's default size.
  virtual std::shared_ptr<Field> CreateField(const std::string& name = {}, int type = 0,
                                             int size = 0) = 0;
  virtual std::shared_ptr<Index> CreateIndex(const std::string& name = {}) = 0;
  // Opens the table's records; type 0 takes dbOpenTable for a local table, dbOpenDynaset for a
  // linked one.
  virtual std::shared_ptr<Recordset> OpenRecordset(int type = 0, int options = 0) = 0;
  // Re-reads a linked table's structure from its source.
  virtual void RefreshLink() = 0;
};

using TableDefs = Collection<TableDef>;

class Parameter {
 public:
  virtual ~Parameter() = default;
  virtual std::string Name() const = 0;
  virtual int Type() const = 0;
  virtual com::Variant Value() const = 0;
  virtual void SetValue(const com::Variant& value) = 0;
};

class QueryDef : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual std::string SQL() const = 0;
  virtual void SetSQL(const std::string& sql) = 0;
  virtual int Type() const = 0;  // dbQSelect, dbQDelete, ...
  virtual std::string Connect() const = 0;
  virtual bool ReturnsRecords() const = 0;
  virtual int CacheSize() const = 0;
  virtual void SetCacheSize(int size) = 0;
  virtual com::DateTime DateCreated() const = 0;
  virtual com::DateTime LastUpdated() const = 0;
  // The result columns of a select query (empty for an action query).
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  virtual std::shared_ptr<Collection<Parameter>> Parameters() = 0;
  // Runs an action query; raises for a select query (3065 in Access, here 3219).
  virtual void Execute(int options = 0) = 0;
  virtual int RecordsAffected() const = 0;
  virtual std::shared_ptr<Recordset> OpenRecordset(int type = dbOpenDynaset, int options = 0) = 0;
};

using QueryDefs = Collection<QueryDef>;

class Relation : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual void SetName(const std::string& name) = 0;  // only before it is appended
  virtual std::string Table() const = 0;              // the primary (referenced) table
  virtual void SetTable(const std::string& table) = 0;
  virtual std::string ForeignTable() const = 0;  // the referencing table
  virtual void SetForeignTable(const std::string& table) = 0;
  virtual int Attributes() const = 0;
  virtual void SetAttributes(int attributes) = 0;
  virtual bool PartialReplica() const = 0;
  virtual void SetPartialReplica(bool partial) = 0;
  // Pairs of fields: Name in Table, ForeignName in ForeignTable.
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  virtual std::shared_ptr<Field> CreateField(const std::string& name = {}) = 0;
};

using Relations = Collection<Relation>;

// A document of a container: one object (table, form, relation, ...) with its dates and
// properties (Description and the user's own ones).
class Document : public PropertyOwner {
 public:
  virtual std::string Name() const = 0;
  virtual std::string Container() const = 0;
  virtual std::string Owner() const = 0;
  virtual com::DateTime DateCreated() const = 0;
  virtual com::DateTime LastUpdated() const = 0;
};

using Documents = Collection<Document>;

class Container {
 public:
  virtual ~Container() = default;
  virtual std::string Name() const = 0;
  virtual std::string Owner() const = 0;
  virtual std::shared_ptr<Collection<Document>> Documents() = 0;
  virtual std::shared_ptr<Collection<Property>> Properties() = 0;
};

using Containers = Collection<Container>;

// Records of a table or query. A snapshot (and a record set opened dbReadOnly) is read-only:
// AddNew and Edit raise 3027. Fields().Item(name)->Value() reads the current record.
class Recordset {
 public:
  virtual ~Recordset() = default;
  virtual std::string Name() const = 0;
  virtual int Type() const = 0;
  virtual bool Updatable() const = 0;
  virtual bool Eof() const = 0;  // DAO's EOF (a macro name in C++)
  virtual bool Bof() const = 0;  // DAO's BOF
  // The records visited so far (all of them after MoveLast); for a table-type record set the
  // table's number of records.
  virtual int RecordCount() = 0;
  virtual void MoveFirst() = 0;
  virtual void MoveLast() = 0;
  virtual void MoveNext() = 0;
  virtual void MovePrevious() = 0;
  virtual std::shared_ptr<Collection<Field>> Fields() = 0;
  // The value of a field of the current record by name (Fields()(name).Value()).
  virtual com::Variant Value(const std::string& field) const = 0;
  virtual void SetValue(const std::string& field, const com::Variant& value) = 0;
  virtual int EditMode() const = 0;
  virtual void AddNew() = 0;
  virtual void Edit() = 0;
  // Saves the new or edited record; raises (and keeps the edit) when a rule refuses it.
  virtual void Update() = 0;
  virtual void CancelUpdate() = 0;
  virtual void Delete() = 0;
  virtual void Close() = 0;
};

class Database : public PropertyOwner {
 public:
  // The full path of the database file.
  virtual std::string Name() const = 0;
  virtual std::string Version() const = 0;  // "4.0" for the older format, "12.0" for 2007
  virtual std::string Connect() const = 0;
  // The replica identity ("{GUID}"), empty when the database is not a replica.
  virtual std::string ReplicaID() const = 0;
  virtual std::shared_ptr<Collection<TableDef>> TableDefs() = 0;
  virtual std::shared_ptr<Collection<QueryDef>> QueryDefs() = 0;
  virtual std::shared_ptr<Collection<Relation>> Relations() = 0;
  virtual std::shared_ptr<Collection<Container>> Containers() = 0;
  // Opens the records of a table, saved query or SELECT statement; type 0 takes dbOpenTable
  // for a local table and dbOpenDynaset otherwise.
  virtual std::shared_ptr<Recordset> OpenRecordset(const std::string& source, int type = 0,
                                                   int options = 0) = 0;
  // Runs an action query or a SQL statement (DDL included) as one transaction.
  virtual void Execute(const std::string& sql, int options = 0) = 0;
  // The workspace's transactions over this database: every change between BeginTrans and
  // CommitTrans (schema changes included) becomes permanent at once, or is undone by Rollback.
  // They nest; CommitTrans and Rollback without BeginTrans raise 3034.
  virtual void BeginTrans() = 0;
  virtual void CommitTrans() = 0;
  virtual void Rollback() = 0;
  virtual int RecordsAffected() const = 0;
  virtual std::shared_ptr<TableDef> CreateTableDef(const std::string& name = {}, int attributes = 0,
                                                   const std::string& sourceTableName = {},
                                                   const std::string& connect = {}) = 0;
  // A saved query; with a name it is appended at once (as DAO does).
  virtual std::shared_ptr<QueryDef> CreateQueryDef(const std::string& name = {},
                                                   const std::string& sql = {}) = 0;
  virtual std::shared_ptr<Relation> CreateRelation(const std::string& name = {},
                                                   const std::string& table = {},
                                                   const std::string& foreignTable = {},
                                                   int attributes = 0) = 0;
  virtual void Close() = 0;
};

}  // namespace host::dao
