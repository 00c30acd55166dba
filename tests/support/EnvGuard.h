#pragma once
// An environment variable set (or, with nullopt, removed) for the lifetime of the guard, and
// put back as it was when the guard goes away.
#include <optional>
#include <string>

namespace testsupport {

class EnvGuard {
 public:
  EnvGuard(std::string name, std::optional<std::string> value);
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testsupport
