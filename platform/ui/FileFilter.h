#pragma once
// File-dialog filters.
#include <string>
#include <string_view>

namespace platform {

// Turns a filter in the Windows form "Text files|*.txt|Access|*.mdb;*.accdb" into Qt's form
// "Text files (*.txt);;Access (*.mdb *.accdb)". An empty filter gives an empty text. Throws
// std::invalid_argument naming the filter when a description has no pattern after it.
std::string ToQtFileFilter(std::string_view windowsFilter);

}  // namespace platform
