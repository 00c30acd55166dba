/*
 * Implements property objects and the property collection of a data object. Built-in properties
 * can never be renamed or retyped, and can be set only through a setter when one is given. User
 * properties keep name, type and value in memory until attached to a database file under a key,
 * after which value reads and writes go through the file. PropertyList lists built-ins first, then
 * user properties; while its key function yields no key, appended ones wait in a pending list
 * until Persist writes them. Stored user properties are read through a ListCache, so a walk by
 * index reads the file once per change of it.
 */
#include "standins/access/data/Properties.h"

#include <algorithm>

#include "addin/host/HostError.h"
#include "standins/access/data/Types.h"

namespace standin {

using host::HostError;
namespace err = host::errors;

void ThrowReadOnlyProperty(const std::string& name) {
  throw HostError(err::kInvalidOperation,
                  "Invalid operation: the property '" + name + "' is read-only.");
}

void BuiltInProperty::SetName(const std::string&) {
  ThrowReadOnlyProperty("Name");
}
void BuiltInProperty::SetType(int) {
  ThrowReadOnlyProperty("Type");
}
// Only a built-in given a setter can be written; without one it raises as read-only.
void BuiltInProperty::SetValue(const com::Variant& value) {
  if (!set_) ThrowReadOnlyProperty(name_);
  set_(value);
}

// Name and type can change only while the property is detached; once bound to a file both raise.
void UserProperty::SetName(const std::string& name) {
  if (file_) ThrowReadOnlyProperty("Name");
  name_ = name;
}
void UserProperty::SetType(int type) {
  if (file_) ThrowReadOnlyProperty("Type");
  type_ = type;
}

// A detached property answers from memory; an attached one rereads the file each time and raises
// object invalid when the file no longer holds it.
com::Variant UserProperty::Value() const {
  if (!file_) return value_;
  auto stored = file_->GetProperty(key_.kind, key_.owner, name_);
  if (!stored) throw HostError(err::kObjectInvalid, "Object invalid or no longer set.");
  return stored->value;
}

// Type 0 means no type chosen yet, so the value is checked as text.
void UserProperty::SetValue(const com::Variant& value) {
  // Converts now, so that a value the type cannot take raises at once.
  const auto stored =
      types::ToStored(value, type_ == 0 ? host::dao::dbText : type_, 0, "property '" + name_ + "'");
  (void)stored;
  if (file_) {
    file_->SetProperty(key_.kind, key_.owner, {name_, type_, value});
  }
  value_ = value;
}

// An unset type becomes text before the property is written; Bind alone, used for properties read
// back from the file, writes nothing.
void UserProperty::Attach(std::shared_ptr<DatabaseFile> file, PropertyKey key) {
  if (type_ == 0) type_ = host::dao::dbText;
  file->SetProperty(key.kind, key.owner, {name_, type_, value_});
  Bind(std::move(file), std::move(key));
}

void UserProperty::Bind(std::shared_ptr<DatabaseFile> file, PropertyKey key) {
  file_ = std::move(file);
  key_ = std::move(key);
}

// Without a key the pending list is the answer; with one, stored properties whose name equals a
// built-in's, ignoring case, are left out, so no name appears twice.
const std::vector<std::shared_ptr<UserProperty>>& PropertyList::UserProperties(
    const std::vector<ItemPtr>& builtins) const {
  auto key = key_ ? key_() : std::nullopt;
  if (!key) return pending_;
  return stored_.Get(file_.get(), [&] {
    std::vector<std::shared_ptr<UserProperty>> stored;
    for (const auto& p : file_->ListProperties(key->kind, key->owner)) {
      const bool shadowed = std::any_of(builtins.begin(), builtins.end(), [&](const ItemPtr& b) {
        return types::EqualsNoCase(b->Name(), p.name);
      });
      if (shadowed) continue;
      auto user = std::make_shared<UserProperty>(p.name, p.type, p.value);
      user->Bind(file_, *key);
      stored.push_back(std::move(user));
    }
    return stored;
  });
}

int PropertyList::Count() const {
  const auto builtins = builtins_ ? builtins_() : std::vector<ItemPtr>{};
  return static_cast<int>(builtins.size() + UserProperties(builtins).size());
}

// Indexes run over built-ins, then user properties: with 3 built-ins, index 4 is the second user
// property. A negative index makes position wrap, but the index < 0 test still raises item not
// found.
PropertyList::ItemPtr PropertyList::Item(int index) const {
  const auto builtins = builtins_ ? builtins_() : std::vector<ItemPtr>{};
  if (index >= 0 && index < static_cast<int>(builtins.size())) {
    return builtins[static_cast<std::size_t>(index)];
  }
  const auto& users = UserProperties(builtins);
  const auto position = static_cast<std::size_t>(index) - builtins.size();
  if (index < 0 || position >= users.size()) {
    throw HostError(err::kItemNotFound, "Item not found in this collection.");
  }
  return users[position];
}

// A stored property is read afresh and bound rather than taken from the cache; with a key, pending
// properties are not searched.
PropertyList::ItemPtr PropertyList::Find(const std::string& name) const {
  if (builtins_) {
    for (auto& p : builtins_()) {
      if (types::EqualsNoCase(p->Name(), name)) return p;
    }
  }
  if (auto key = key_ ? key_() : std::nullopt) {
    if (auto p = file_->GetProperty(key->kind, key->owner, name)) {
      auto user = std::make_shared<UserProperty>(p->name, p->type, p->value);
      user->Bind(file_, *key);
      return user;
    }
    return nullptr;
  }
  for (const auto& p : pending_) {
    if (types::EqualsNoCase(p->Name(), name)) return p;
  }
  return nullptr;
}

// Only a detached UserProperty with a name and no clash with any built-in, stored or pending name
// is accepted; dropping the cache makes the next listing include it.
void PropertyList::Append(const ItemPtr& item) {
  auto user = std::dynamic_pointer_cast<UserProperty>(item);
  if (!user || user->attached()) {
    throw HostError(
        err::kInvalidOperation,
        "Invalid operation: only a new property made by CreateProperty can be appended.");
  }
  if (user->Name().empty()) {
    throw HostError(
        3267, "Property value must be set before using this method: the property has no name.");
  }
  if (Find(user->Name())) {
    throw HostError(err::kCannotAppend,
                    "Cannot append. An object with that name already exists in the collection.");
  }
  if (auto key = key_ ? key_() : std::nullopt) {
    user->Attach(file_, *key);
  } else {
    pending_.push_back(user);
  }
  stored_.Drop();
}

// Built-ins cannot be deleted; with a key the deletion goes to the file, otherwise to the pending
// list, else item not found.
void PropertyList::Delete(const std::string& name) {
  if (builtins_) {
    for (auto& p : builtins_()) {
      if (types::EqualsNoCase(p->Name(), name)) {
        throw HostError(err::kInvalidOperation,
                        "Invalid operation: built-in property '" + name + "' cannot be deleted.");
      }
    }
  }
  if (auto key = key_ ? key_() : std::nullopt) {
    file_->DeleteProperty(key->kind, key->owner, name);
    return;
  }
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (types::EqualsNoCase((*it)->Name(), name)) {
      pending_.erase(it);
      return;
    }
  }
  throw HostError(err::kItemNotFound, "Item not found in this collection.");
}

// Does nothing until a key exists; then each pending property is written in order and the list
// emptied.
void PropertyList::Persist() {
  auto key = key_ ? key_() : std::nullopt;
  if (!key) return;
  for (auto& p : pending_) p->Attach(file_, *key);
  pending_.clear();
}

// The type is checked and the value converted now, so a bad one raises at creation; empty or null
// values and type 0 skip the conversion.
std::shared_ptr<host::dao::Property> MakeUserProperty(const std::string& name, int type,
                                                      const com::Variant& value) {
  if (type != 0 && !types::IsKnownType(type)) {
    throw HostError(err::kInvalidArgument,
                    "Invalid argument: property type " + std::to_string(type) + ".");
  }
  if (type != 0 && !value.isEmpty() && !value.isNull())
    types::ToStored(value, type, 0, "property '" + name + "'");
  return std::make_shared<UserProperty>(name, type, value);
}

}  // namespace standin
