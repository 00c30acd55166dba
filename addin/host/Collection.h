#pragma once
// The host's collections: a count, items by position and by name, and (where the host has
// them) Append, Delete and Refresh.
//
// Positions follow the host's own base for each collection: DAO's collections start at 0,
// the VBA editor's (References, VBComponents) at 1. Names compare case-insensitively, as in
// Access.
#include <memory>
#include <string>

#include "addin/host/HostError.h"

namespace host {

template <typename T>
class Collection {
 public:
  using ItemPtr = std::shared_ptr<T>;

  virtual ~Collection() = default;

  virtual int Count() const = 0;
  // The item at a position; raises "Item not found in this collection." (3265) out of range.
  virtual ItemPtr Item(int index) const = 0;
  // The item of that name, or nullptr.
  virtual ItemPtr Find(const std::string& name) const = 0;

  // The item of that name; raises MissingItem (by default "Item not found in this
  // collection.", 3265) when there is none.
  ItemPtr Item(const std::string& name) const {
    ItemPtr item = Find(name);
    if (!item) throw MissingItem(name);
    return item;
  }
  ItemPtr Item(const char* name) const { return Item(std::string(name)); }
  bool Contains(const std::string& name) const { return Find(name) != nullptr; }

  // Adds a new object (one made by the owner's Create... method). Collections that cannot
  // take objects raise "Invalid operation." (3219).
  virtual void Append(const ItemPtr& item) {
    (void)item;
    throw HostError(errors::kInvalidOperation, "Invalid operation.");
  }
  // Removes the object of that name; raises 3265 when there is none.
  virtual void Delete(const std::string& name) {
    (void)name;
    throw HostError(errors::kInvalidOperation, "Invalid operation.");
  }
  // Re-reads the collection from the database.
  virtual void Refresh() {}

 protected:
  // The error Item raises for a name it does not find; collections of other libraries (Office's
  // command bars) raise their own.
  virtual HostError MissingItem(const std::string& name) const {
    (void)name;
    return HostError(errors::kItemNotFound, "Item not found in this collection.");
  }
};

}  // namespace host
