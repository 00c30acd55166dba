#pragma once
// DAO properties: built-in ones backed by the owner's getters and setters, user-defined ones
// kept in the database's property store (or in memory until their owner is appended).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Dao.h"
#include "standins/access/data/DatabaseFile.h"
#include "standins/access/data/ListCache.h"

namespace standin {

class BuiltInProperty : public host::dao::Property {
 public:
  using Getter = std::function<com::Variant()>;
  using Setter = std::function<void(const com::Variant&)>;
  BuiltInProperty(std::string name, int type, Getter get, Setter set = {})
      : name_(std::move(name)), type_(type), get_(std::move(get)), set_(std::move(set)) {}
  std::string Name() const override { return name_; }
  void SetName(const std::string&) override;
  int Type() const override { return type_; }
  void SetType(int) override;
  com::Variant Value() const override { return get_(); }
  void SetValue(const com::Variant& value) override;
  bool BuiltIn() const override { return true; }
  bool Inherited() const override { return false; }

 private:
  std::string name_;
  int type_;
  Getter get_;
  Setter set_;
};

// Where an owner's user-defined properties live once it is part of the database.
struct PropertyKey {
  std::string kind;
  std::string owner;
};

class UserProperty : public host::dao::Property {
 public:
  UserProperty(std::string name, int type, com::Variant value)
      : name_(std::move(name)), type_(type), value_(std::move(value)) {}
  std::string Name() const override { return name_; }
  void SetName(const std::string& name) override;
  int Type() const override { return type_; }
  void SetType(int type) override;
  com::Variant Value() const override;
  void SetValue(const com::Variant& value) override;
  bool BuiltIn() const override { return false; }
  bool Inherited() const override { return false; }
  // Stores the property and binds it to the store; from then on reads and writes go there.
  void Attach(std::shared_ptr<DatabaseFile> file, PropertyKey key);
  // Binds a property read from the store, which holds it already.
  void Bind(std::shared_ptr<DatabaseFile> file, PropertyKey key);
  bool attached() const { return file_ != nullptr; }

 private:
  std::string name_;
  int type_;
  com::Variant value_;
  std::shared_ptr<DatabaseFile> file_;
  PropertyKey key_;
};

// The Properties collection of one owner.
class PropertyList : public host::Collection<host::dao::Property> {
 public:
  using Builtins = std::function<std::vector<std::shared_ptr<host::dao::Property>>()>;
  using KeyOf = std::function<std::optional<PropertyKey>()>;
  PropertyList(std::shared_ptr<DatabaseFile> file, Builtins builtins, KeyOf key)
      : file_(std::move(file)), builtins_(std::move(builtins)), key_(std::move(key)) {}
  using host::Collection<host::dao::Property>::Item;
  int Count() const override;
  ItemPtr Item(int index) const override;
  ItemPtr Find(const std::string& name) const override;
  void Append(const ItemPtr& item) override;
  void Delete(const std::string& name) override;
  // Stores the properties appended while the owner was not yet part of the database.
  void Persist();

 private:
  // The user-defined properties: those in the store (kept while the file stays as it was), or
  // those appended while the owner is not stored yet. The built-in ones come first and hide a
  // stored one of the same name.
  const std::vector<std::shared_ptr<UserProperty>>& UserProperties(
      const std::vector<ItemPtr>& builtins) const;
  std::shared_ptr<DatabaseFile> file_;
  Builtins builtins_;
  KeyOf key_;
  std::vector<std::shared_ptr<UserProperty>> pending_;
  ListCache<std::shared_ptr<UserProperty>> stored_;
};

[[noreturn]] void ThrowReadOnlyProperty(const std::string& name);
std::shared_ptr<host::dao::Property> MakeUserProperty(const std::string& name, int type,
                                                      const com::Variant& value);

}  // namespace standin
