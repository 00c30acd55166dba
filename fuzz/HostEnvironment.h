#pragma once
// The process-wide state of the add-in for the fuzz targets that read files as the add-in
// does: application data in the scratch folder, English texts, no log file, and (on request)
// the Access stand-in with an open database. Made once per fuzzing process.
#include <functional>
#include <memory>

#include "foundation/uGlobals.h"

namespace standin {
class StandinApplication;
}

namespace fuzz {

class HostEnvironment {
 public:
  // `prepare`, when given, runs once on the application (with its open database) after it is
  // made: the tables or bars a target's inputs refer to.
  using Preparation = std::function<void(standin::StandinApplication&)>;
  explicit HostEnvironment(bool withDatabase, const Preparation& prepare = {});
  ~HostEnvironment();
  HostEnvironment(const HostEnvironment&) = delete;
  HostEnvironment& operator=(const HostEnvironment&) = delete;

  tavro::TGlobals& globals() { return *globals_; }
  standin::StandinApplication& application() { return *application_; }

 private:
  tavro::TGlobalsScope globals_;
  std::shared_ptr<standin::StandinApplication> application_;
};

}  // namespace fuzz
