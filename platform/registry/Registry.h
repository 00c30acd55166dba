#pragma once
// A registry kept in text files: one file per hive (HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE,
// HKEY_CLASSES_ROOT) in the ".reg" form that the Windows registry editor imports and exports.
// Key paths use "\" between names and, like value names, compare without regard to letter case.
// Every change is written to the hive's file at once (atomically: a temporary file in the same
// folder, then a rename) and every operation picks up changes that other processes saved.
//
// Registry and RegistryKey are handles to one shared store; copies see the same data. They are
// meant for one thread at a time.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Hive { CurrentUser, LocalMachine, ClassesRoot };

// "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_CLASSES_ROOT".
std::string_view HiveName(Hive hive);

enum class KeyAccess { Read, Write };

// Access masks of the Windows registry functions, for callers that pass masks on. The view flags
// (KEY_WOW64_64KEY, KEY_WOW64_32KEY) are accepted and have no effect: there is only one view.
namespace key_access {
inline constexpr std::uint32_t kQueryValue = 0x0001;
inline constexpr std::uint32_t kSetValue = 0x0002;
inline constexpr std::uint32_t kCreateSubKey = 0x0004;
inline constexpr std::uint32_t kEnumerateSubKeys = 0x0008;
inline constexpr std::uint32_t kWow64_64Key = 0x0100;
inline constexpr std::uint32_t kWow64_32Key = 0x0200;
inline constexpr std::uint32_t kDelete = 0x10000;
inline constexpr std::uint32_t kRead = 0x20019;
inline constexpr std::uint32_t kWrite = 0x20006;
inline constexpr std::uint32_t kAllAccess = 0xF003F;
}  // namespace key_access

// Write access when the mask asks to set values, create subkeys or delete; read access else.
KeyAccess AccessFromMask(std::uint32_t mask);

enum class ValueType { String, Dword };

// A registry operation that failed: a malformed hive file (with file and line), a hive that
// cannot be saved, a write to a read-only hive or to a key that no longer exists, a bad path.
class RegistryError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace detail {
class RegistryStore;
}

class RegistryKey;

class Registry {
 public:
  // The registry in the folder named by TAVRO_REGISTRY_DIR, else DefaultFolder().
  Registry();
  explicit Registry(std::filesystem::path folder);

  // <application-data folder>/registry.
  static std::filesystem::path DefaultFolder();

  const std::filesystem::path& Folder() const;
  std::filesystem::path HiveFile(Hive hive) const;

  // Opens an existing key. Nothing when the key does not exist or, for write access, when the
  // hive is read-only. An empty path is the hive's root key.
  std::optional<RegistryKey> OpenKey(Hive hive, std::string_view path,
                                     KeyAccess access = KeyAccess::Read) const;
  std::optional<RegistryKey> OpenKey(Hive hive, std::string_view path,
                                     std::uint32_t accessMask) const;

  // Opens a key for writing, creating it and any missing parents. Nothing when the hive is
  // read-only.
  std::optional<RegistryKey> CreateKey(Hive hive, std::string_view path);

  bool KeyExists(Hive hive, std::string_view path) const;

  // Deletes a key with all its subkeys and values. False when it did not exist. Throws
  // RegistryError for a read-only hive or the root key.
  bool DeleteKey(Hive hive, std::string_view path);

  // A read-only hive refuses every change, here and in every other process, until cleared. It
  // is marked by a file "<hive file>.readonly" beside the hive's file.
  bool IsReadOnly(Hive hive) const;
  void SetReadOnly(Hive hive, bool readOnly);

 private:
  std::shared_ptr<detail::RegistryStore> store_;
};

// An open key. Reads of a key that was deleted meanwhile find nothing; writes to it throw.
class RegistryKey {
 public:
  Hive hive() const { return hive_; }
  // The key's path below the hive, normalised ("Software\Vendor").
  const std::string& path() const { return path_; }
  bool writable() const { return access_ == KeyAccess::Write; }
  // "HKEY_CURRENT_USER\Software\Vendor", for messages.
  std::string FullName() const;

  bool Exists() const;
  // The names of the direct subkeys, in alphabetical order.
  std::vector<std::string> SubkeyNames() const;
  // The names of the values, in the order they were created; "" is the default value.
  std::vector<std::string> ValueNames() const;

  bool ValueExists(std::string_view name) const;
  std::optional<ValueType> TypeOf(std::string_view name) const;
  // Nothing when the value does not exist; RegistryError when it is of the other type.
  std::optional<std::string> ReadString(std::string_view name) const;
  std::optional<std::uint32_t> ReadDword(std::string_view name) const;

  // Create or replace a value (also changing its type). Throw RegistryError when the key was
  // opened for reading, the hive is read-only, the key no longer exists, the text cannot be
  // stored (line breaks, NUL characters) or the hive file cannot be saved.
  void WriteString(std::string_view name, std::string_view value) const;
  void WriteDword(std::string_view name, std::uint32_t value) const;
  // False when there was no such value.
  bool DeleteValue(std::string_view name) const;

 private:
  friend class Registry;
  RegistryKey(std::shared_ptr<detail::RegistryStore> store, Hive hive, std::string path,
              KeyAccess access);
  void RequireWritable(std::string_view what) const;

  std::shared_ptr<detail::RegistryStore> store_;
  Hive hive_;
  std::string path_;
  KeyAccess access_;
};

}  // namespace platform
