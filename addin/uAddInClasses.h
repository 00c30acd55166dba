#pragma once
// The factories of the module's two classes: the Access add-in and the VBA-editor add-in.
#include <vector>

#include "addin/uRegistration.h"

namespace tavro {

std::vector<TOfficeAddInFactory> AddInFactories();

}  // namespace tavro
