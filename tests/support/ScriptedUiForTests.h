#pragma once
// A scripted user interface for tests: a dialog the test did not expect (none queued, another
// kind, other text) fails the running test with the dialog's text, even when the code under test
// catches every exception; answers still queued when it goes away fail the test too.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ScriptedUi.h"

namespace testsupport {

class TestUi : public platform::ScriptedUi {
 public:
  TestUi()
      : ScriptedUi([](const std::string& problem) { ADD_FAILURE() << "Dialog: " << problem; }) {}

  ~TestUi() override {
    for (const platform::ScriptedAnswer& answer : pending()) {
      ADD_FAILURE() << "Dialog never shown: " << platform::DialogKindName(answer.kind)
                    << (answer.textContains.empty()
                            ? std::string()
                            : " containing \"" + answer.textContains + "\"");
    }
  }
};

}  // namespace testsupport
