// The unit-test framework's suite: test classes are class modules marked as such; each public
// Sub is a test, ignored under the ignore marker, failed when its body calls Assert.Fail.
#include <chrono>

#include "standins/access/app/AppInternal.h"
#include "standins/access/app/VbaCode.h"

namespace standin {

// Nothing is executed. Each public Sub of a class module holding the test-class marker passes
// unless it is ignored or its body text contains 'Assert.Fail'. A body holding only 'x = 1'
// passes, and one calling 'Assert.Fail "no"' fails.
std::vector<UnitTestResult> StandinApplication::RunUnitTests() {
  DatabaseFile& db = state_->RequireFile("RunUnitTests");
  std::vector<UnitTestResult> results;
  for (const ComponentCode& component : ListComponents(db)) {
    if (component.type != host::vbe::vbext_ct_ClassModule) continue;
    const VbaCodeInfo info = AnalyzeVbaCode(component.code);
    if (!info.isTestClass) continue;
    for (const VbaProcedure& procedure : info.procedures) {
      // Functions, Property procedures and Private or Friend Subs are not tests; a Sub with no
      // scope word counts as public.
      if (procedure.kind != "Sub" || !procedure.isPublic) continue;
      UnitTestResult result{component.name, procedure.name, UnitTestResult::Outcome::Passed};
      // The ignore marker wins over Assert.Fail in the same body.
      if (procedure.ignored) {
        result.outcome = UnitTestResult::Outcome::Ignored;
      } else if (procedure.body.find("Assert.Fail") != std::string::npos) {
        result.outcome = UnitTestResult::Outcome::Failed;
      }
      results.push_back(std::move(result));
    }
  }
  return results;
}

namespace {

class StandinTestSuite : public host::TestSuite {
 public:
  explicit StandinTestSuite(std::shared_ptr<StandinApplication> app) : app_(std::move(app)) {}

  host::TestSummary RunAll(host::Application& host) override {
    (void)host;  // the suite runs the tests of the application that made it
    // steady_clock keeps the elapsed time unaffected by changes to the wall clock.
    const auto start = std::chrono::steady_clock::now();
    const auto results = app_->RunUnitTests();
    host::TestSummary summary;
    for (const auto& result : results) {
      // Each result adds to total and to exactly one outcome count, so total equals passed +
      // failed + ignored.
      ++summary.total;
      switch (result.outcome) {
        case UnitTestResult::Outcome::Passed:
          ++summary.passed;
          break;
        case UnitTestResult::Outcome::Failed:
          ++summary.failed;
          break;
        case UnitTestResult::Outcome::Ignored:
          ++summary.ignored;
          break;
      }
    }
    summary.elapsedSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return summary;
  }

 private:
  std::shared_ptr<StandinApplication> app_;
};

}  // namespace

std::shared_ptr<host::TestSuite> MakeTestSuite(std::shared_ptr<StandinApplication> app) {
  return std::make_shared<StandinTestSuite>(std::move(app));
}

}  // namespace standin
