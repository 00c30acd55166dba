#pragma once
// A list read from a database file, kept for as long as the file stays as it was when the list
// was read (DatabaseFile::Changes). A collection walked by position reads its items once instead
// of once per position, and still sees every change of the file, made by whoever.
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "standins/access/data/DatabaseFile.h"

namespace standin {

template <typename T>
class ListCache {
 public:
  // The list, read by `read` unless the one read before is still right. Without a file (a list
  // held in memory, cheap to read) or with a closed one, it is read on every call, so that the
  // reader raises what it raises.
  template <typename Read>
  const std::vector<T>& Get(const DatabaseFile* file, Read&& read) const {
    // The mark is taken before reading: a change made meanwhile shows at the next call.
    const auto mark = file ? file->Changes() : std::nullopt;
    if (!mark || !items_ || *mark != mark_) {
      items_.reset();
      items_ = std::forward<Read>(read)();
      if (mark) mark_ = *mark;
    }
    return *items_;
  }

  // Forgets the list (after a change the file cannot show: one held in memory).
  void Drop() { items_.reset(); }

 private:
  mutable std::optional<std::vector<T>> items_;
  mutable DatabaseFile::ChangeMark mark_;
};

}  // namespace standin
