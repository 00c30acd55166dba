#pragma once
// The hives of one registry folder, cached in memory and checked against their files before
// every use. Internal to the registry.
#include <sys/types.h>

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>

#include "platform/registry/HiveData.h"
#include "platform/registry/Registry.h"

namespace platform::detail {

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path folder);

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path HiveFile(Hive hive) const;
  std::filesystem::path ReadOnlyMarker(Hive hive) const;

  // The hive as its file holds it now; re-reads the file only when it changed since the last
  // look. Throws RegistryError for a malformed or unreadable file.
  const HiveData& Read(Hive hive);

  // Whether changes to the hive are allowed now: no read-only marker and a writable folder.
  bool CanWrite(Hive hive) const;

  // Applies `change` to the newest state of the hive and saves it, holding a lock on the folder
  // so that concurrent writers in other processes do not lose each other's changes. `change`
  // returns whether it changed anything; nothing is saved otherwise. Throws RegistryError when
  // the hive is read-only or cannot be read or saved (the file then stays as it was).
  void Modify(Hive hive, const std::function<bool(HiveData&)>& change);

  void SetReadOnly(Hive hive, bool readOnly);

 private:
  // What identifies one version of a file: a rename gives a new inode, a rewrite a new time.
  struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool operator==(const FileStamp& other) const;
  };
  struct CachedHive {
    bool loaded = false;
    FileStamp stamp;
    HiveData data;
  };

  static FileStamp StampOf(const std::filesystem::path& file);
  CachedHive& Load(Hive hive);
  void Save(Hive hive, const HiveData& data);

  std::filesystem::path folder_;
  std::array<CachedHive, 3> hives_;
};

}  // namespace platform::detail
