/*
 * Implements Registry and RegistryKey as handles over a shared detail::RegistryStore: every read
 * of keys and values asks store_->Read for the hive's HiveData, and every change goes through
 * store_->Modify with a callback that edits the data and returns true only when it changed
 * something. Paths are normalised once, when a key is opened or created. A RegistryKey keeps that
 * path and looks its key up again on every call, so it notices a key deleted meanwhile. Writing
 * needs a key opened with KeyAccess::Write, and opening or creating one for writing needs
 * store_->CanWrite for the hive.
 */
#include "platform/registry/Registry.h"

#include <cstdlib>
#include <utility>

#include "platform/process/Environment.h"
#include "platform/registry/RegistryStore.h"

namespace platform {

using detail::HiveData;
using detail::HiveKey;
using detail::NormalizeKeyPath;

std::string_view HiveName(Hive hive) {
  switch (hive) {
    case Hive::CurrentUser:
      return "HKEY_CURRENT_USER";
    case Hive::LocalMachine:
      return "HKEY_LOCAL_MACHINE";
    case Hive::ClassesRoot:
      return "HKEY_CLASSES_ROOT";
  }
  // The switch has no default, so a value outside the enum, such as a cast integer, ends here.
  throw RegistryError("unknown hive " + std::to_string(static_cast<int>(hive)));
}

KeyAccess AccessFromMask(std::uint32_t mask) {
  constexpr std::uint32_t kChanges =
      key_access::kSetValue | key_access::kCreateSubKey | key_access::kDelete;
  // kRead (0x20019) has none of these bits and gives Read; kWrite (0x20006) and kAllAccess
  // (0xF003F) include kSetValue and give Write. The view flags are ignored.
  return (mask & kChanges) != 0 ? KeyAccess::Write : KeyAccess::Read;
}

// --- Registry ---------------------------------------------------------------------------------

Registry::Registry()
    : Registry([] {
        const char* configured = std::getenv("TAVRO_REGISTRY_DIR");
        // An empty variable counts as unset.
        return configured && *configured ? std::filesystem::path(configured) : DefaultFolder();
      }()) {}

Registry::Registry(std::filesystem::path folder)
    : store_(std::make_shared<detail::RegistryStore>(std::move(folder))) {}

std::filesystem::path Registry::DefaultFolder() {
  return AppDataFolder() / "registry";
}

const std::filesystem::path& Registry::Folder() const {
  return store_->folder();
}

std::filesystem::path Registry::HiveFile(Hive hive) const {
  return store_->HiveFile(hive);
}

std::optional<RegistryKey> Registry::OpenKey(Hive hive, std::string_view path,
                                             KeyAccess access) const {
  // Normalising first makes a malformed path throw even when the key is missing.
  std::string normalized = NormalizeKeyPath(path);
  if (!store_->Read(hive).Find(normalized)) return std::nullopt;
  // This is checked after existence; a missing key and a read-only hive both give nothing.
  if (access == KeyAccess::Write && !store_->CanWrite(hive)) return std::nullopt;
  return RegistryKey(store_, hive, std::move(normalized), access);
}

std::optional<RegistryKey> Registry::OpenKey(Hive hive, std::string_view path,
                                             std::uint32_t accessMask) const {
  return OpenKey(hive, path, AccessFromMask(accessMask));
}

std::optional<RegistryKey> Registry::CreateKey(Hive hive, std::string_view path) {
  std::string normalized = NormalizeKeyPath(path);
  // A read-only hive gives nothing before the data is touched.
  if (!store_->CanWrite(hive)) return std::nullopt;
  store_->Modify(hive, [&](HiveData& data) {
    // An existing key is left alone and reported as no change; it is still returned for writing.
    if (data.Find(normalized)) return false;
    data.Create(normalized);
    return true;
  });
  return RegistryKey(store_, hive, std::move(normalized), KeyAccess::Write);
}

bool Registry::KeyExists(Hive hive, std::string_view path) const {
  return store_->Read(hive).Find(NormalizeKeyPath(path)) != nullptr;
}

bool Registry::DeleteKey(Hive hive, std::string_view path) {
  const std::string normalized = NormalizeKeyPath(path);
  // Paths made only of "\" normalise to "" as well.
  if (normalized.empty()) {
    throw RegistryError("cannot delete the root key of " + std::string(HiveName(hive)));
  }
  bool deleted = false;
  // deleted keeps Erase's result for the return below while also reporting the change.
  store_->Modify(hive, [&](HiveData& data) { return deleted = data.Erase(normalized); });
  return deleted;
}

bool Registry::IsReadOnly(Hive hive) const {
  std::error_code ec;
  // The error_code overload makes a failed check count as not read-only instead of throwing.
  return std::filesystem::exists(store_->ReadOnlyMarker(hive), ec);
}

void Registry::SetReadOnly(Hive hive, bool readOnly) {
  store_->SetReadOnly(hive, readOnly);
}

// --- RegistryKey ------------------------------------------------------------------------------

RegistryKey::RegistryKey(std::shared_ptr<detail::RegistryStore> store, Hive hive, std::string path,
                         KeyAccess access)
    : store_(std::move(store)), hive_(hive), path_(std::move(path)), access_(access) {}

std::string RegistryKey::FullName() const {
  std::string name(HiveName(hive_));
  // The root key's name is the hive name alone.
  if (!path_.empty()) name += '\\' + path_;
  return name;
}

bool RegistryKey::Exists() const {
  return store_->Read(hive_).Find(path_) != nullptr;
}

std::vector<std::string> RegistryKey::SubkeyNames() const {
  const HiveData& data = store_->Read(hive_);
  // The names come in KeyPathLess order of the folded paths.
  return data.Find(path_) ? data.Children(path_) : std::vector<std::string>();
}

std::vector<std::string> RegistryKey::ValueNames() const {
  std::vector<std::string> names;
  if (const HiveKey* key = store_->Read(hive_).Find(path_)) {
    names.reserve(key->values.size());
    for (const auto& value : key->values) names.push_back(value.name);
  }
  return names;
}

bool RegistryKey::ValueExists(std::string_view name) const {
  return TypeOf(name).has_value();
}

std::optional<ValueType> RegistryKey::TypeOf(std::string_view name) const {
  const HiveKey* key = store_->Read(hive_).Find(path_);
  const detail::HiveValue* value = key ? key->FindValue(name) : nullptr;
  if (!value) return std::nullopt;
  return std::holds_alternative<std::string>(value->data) ? ValueType::String : ValueType::Dword;
}

namespace {

std::string DisplayName(std::string_view name) {
  return name.empty() ? std::string("(default)") : "'" + std::string(name) + "'";
}

}  // namespace

std::optional<std::string> RegistryKey::ReadString(std::string_view name) const {
  const HiveKey* key = store_->Read(hive_).Find(path_);
  const detail::HiveValue* value = key ? key->FindValue(name) : nullptr;
  if (!value) return std::nullopt;
  if (const auto* text = std::get_if<std::string>(&value->data)) return *text;
  // Throwing instead of giving nothing lets callers tell a missing value from a mistyped one.
  throw RegistryError("the value " + DisplayName(name) + " of " + FullName() +
                      " is a DWORD, not a string");
}

std::optional<std::uint32_t> RegistryKey::ReadDword(std::string_view name) const {
  const HiveKey* key = store_->Read(hive_).Find(path_);
  const detail::HiveValue* value = key ? key->FindValue(name) : nullptr;
  if (!value) return std::nullopt;
  if (const auto* number = std::get_if<std::uint32_t>(&value->data)) return *number;
  throw RegistryError("the value " + DisplayName(name) + " of " + FullName() +
                      " is a string, not a DWORD");
}

void RegistryKey::RequireWritable(std::string_view what) const {
  // Only the mode the key was opened with is checked here, not whether the hive is read-only.
  if (access_ != KeyAccess::Write) {
    throw RegistryError("cannot " + std::string(what) + " in " + FullName() +
                        ": the key was opened for reading");
  }
}

void RegistryKey::WriteString(std::string_view name, std::string_view value) const {
  RequireWritable("write the value " + DisplayName(name));
  // Checked before Modify, so text that a hive file cannot hold never reaches the data.
  detail::CheckStorableText(name, "the value name");
  detail::CheckStorableText(value, "the text of the value " + DisplayName(name));
  store_->Modify(hive_, [&](HiveData& data) {
    HiveKey* key = data.Find(path_);
    // The key may have been deleted since this handle opened it.
    if (!key) throw RegistryError("cannot write to " + FullName() + ": the key was deleted");
    const detail::HiveValue* existing = key->FindValue(name);
    // The variant compares its alternative first, so an existing DWORD never equals a string here
    // and is replaced by one; only the same text already stored as a string reports no change.
    if (existing && existing->data == detail::ValueData(std::string(value))) return false;
    key->SetValue(name, std::string(value));
    return true;
  });
}

void RegistryKey::WriteDword(std::string_view name, std::uint32_t value) const {
  RequireWritable("write the value " + DisplayName(name));
  detail::CheckStorableText(name, "the value name");
  store_->Modify(hive_, [&](HiveData& data) {
    HiveKey* key = data.Find(path_);
    if (!key) throw RegistryError("cannot write to " + FullName() + ": the key was deleted");
    const detail::HiveValue* existing = key->FindValue(name);
    // Equal only to a DWORD holding the same number; a string value is replaced.
    if (existing && existing->data == detail::ValueData(value)) return false;
    key->SetValue(name, value);
    return true;
  });
}

bool RegistryKey::DeleteValue(std::string_view name) const {
  RequireWritable("delete the value " + DisplayName(name));
  bool deleted = false;
  store_->Modify(hive_, [&](HiveData& data) {
    HiveKey* key = data.Find(path_);
    if (!key) throw RegistryError("cannot delete from " + FullName() + ": the key was deleted");
    return deleted = key->EraseValue(name);
  });
  return deleted;
}

}  // namespace platform
