#pragma once
// The add-in's type library description (XML), compiled into the module.
#include <string_view>

namespace tavro::resources {

std::string_view TypeLibraryText();

}  // namespace tavro::resources
