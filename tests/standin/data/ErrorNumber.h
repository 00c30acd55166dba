#pragma once
// The host error number an action raises, or 0 when it succeeds.
#include <functional>

#include "addin/host/HostError.h"

namespace standintest {

inline int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const host::HostError& e) {
    return e.Number();
  }
  return 0;
}

}  // namespace standintest
