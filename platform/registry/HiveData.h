#pragma once
// The keys and values of one hive in memory. Internal to the registry.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform::detail {

// The form under which names compare: letter case folded.
std::string FoldCase(std::string_view text);

// A key path without leading or trailing "\"; throws RegistryError for an empty name inside it
// ("A\\B") or a character that a hive file cannot hold.
std::string NormalizeKeyPath(std::string_view path);

// Throws RegistryError when `text` (a value name or value) cannot be kept in a hive file.
void CheckStorableText(std::string_view text, std::string_view what);

using ValueData = std::variant<std::string, std::uint32_t>;

struct HiveValue {
  std::string name;
  std::string folded;
  ValueData data;
};

struct HiveKey {
  std::string path;  // normalised, in its original letter case; "" for the root
  std::vector<HiveValue> values;

  const HiveValue* FindValue(std::string_view name) const;
  HiveValue* FindValue(std::string_view name);
  void SetValue(std::string_view name, ValueData data);
  bool EraseValue(std::string_view name);
};

// Orders folded paths so that every key is directly followed by its subkeys.
struct KeyPathLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};

class HiveData {
 public:
  HiveData();

  // `path` normalised; nullptr when the key does not exist.
  const HiveKey* Find(std::string_view path) const;
  HiveKey* Find(std::string_view path);
  // Finds or creates the key and its missing parents.
  HiveKey& Create(std::string_view path);
  // Removes the key and everything below it; false when it did not exist.
  bool Erase(std::string_view path);
  // The names of the direct subkeys of an existing key, in KeyPathLess order.
  std::vector<std::string> Children(std::string_view path) const;

  // All keys, each followed by its subkeys; the root ("") first.
  const std::map<std::string, HiveKey, KeyPathLess>& keys() const { return keys_; }

 private:
  std::map<std::string, HiveKey, KeyPathLess> keys_;
};

}  // namespace platform::detail
