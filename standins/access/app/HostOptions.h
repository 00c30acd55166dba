#pragma once
// The options of the host's Options dialog that GetOption and SetOption reach by name, with
// their default values. Names compare case-insensitively, as the host compares them.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/com/Variant.h"

namespace standin {

struct HostOption {
  std::string_view name;
  com::Variant defaultValue;
};

// Every option the stand-in knows, in alphabetical order of the host's names.
std::span<const HostOption> HostOptions();

// The option of that name (any letter case); nullptr when there is none.
const HostOption* FindHostOption(std::string_view name);

}  // namespace standin
