/*
 * Tests the scripted dialog double. Answers are queued with the Expect calls and consumed in order
 * by each dialog method. Every call is recorded with its kind and arguments for later inspection.
 * A mismatch between the queued answer and the dialog shown goes to a problem handler and is
 * answered as cancelled, leaving the queued answer in place. testsupport::TestUi turns such
 * problems, and answers never consumed, into gtest failures.
 */
#include "platform/ui/ScriptedUi.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "support/ScriptedUiForTests.h"

namespace {

using platform::DialogKind;
using platform::DialogResult;
using platform::MessageButtons;
using platform::MessageType;
using platform::ScriptedUi;

TEST(ScriptedUi, AnswersInOrderAndRecordsEveryCall) {
  ScriptedUi ui;
  // The second argument is text the shown dialog must contain, e.g. 'delete' in the first
  // confirmation, 'new name' in the input prompt and 'Import' in the open dialog's title.
  ui.ExpectMessage(DialogResult::Yes, "delete")
      .ExpectMessage(DialogResult::No)
      .ExpectInput("Fresh name", "new name")
      .ExpectInput(std::nullopt)
      .ExpectOpenFile("/data/in.xml", "Import")
      .ExpectSaveFile(std::nullopt)
      .ExpectFolder("/projects/db");

  EXPECT_TRUE(ui.Confirm("TAVRO", "Really delete the object?"));
  EXPECT_FALSE(ui.Confirm("TAVRO", "Overwrite?"));
  EXPECT_EQ(ui.InputBox("Rename", "Enter the new name", "Old"), "Fresh name");
  EXPECT_EQ(ui.InputBox("Rename", "Again", ""), std::nullopt);
  EXPECT_EQ(ui.OpenFileDialog({"Import settings", "/data", "", "XML|*.xml", "xml"}),
            std::filesystem::path("/data/in.xml"));
  EXPECT_EQ(ui.SaveFileDialog({"Export", "/out", "list.txt", "Text|*.txt", "txt"}), std::nullopt);
  EXPECT_EQ(ui.BrowseForFolder("Choose the project folder", "/projects"),
            std::filesystem::path("/projects/db"));
  // All seven queued answers were consumed.
  EXPECT_TRUE(ui.pending().empty());

  const auto& calls = ui.calls();
  // One record per dialog call, in call order, whether the answer was a value or nullopt.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[0].kind, DialogKind::Message);
  EXPECT_EQ(calls[0].type, MessageType::Confirmation);
  EXPECT_EQ(calls[0].buttons, MessageButtons::YesNo);
  EXPECT_EQ(calls[0].caption, "TAVRO");
  EXPECT_EQ(calls[0].text, "Really delete the object?");
  EXPECT_EQ(calls[2].kind, DialogKind::Input);
  EXPECT_EQ(calls[2].text, "Enter the new name");
  EXPECT_EQ(calls[2].initial, "Old");
  EXPECT_EQ(calls[5].kind, DialogKind::SaveFile);
  // For a save dialog the recorded initial value joins the folder and the suggested file name:
  // '/out' and 'list.txt' give '/out/list.txt'.
  EXPECT_EQ(calls[5].initial, "/out/list.txt");
  EXPECT_EQ(calls[5].filter, "Text|*.txt");
  EXPECT_EQ(calls[6].kind, DialogKind::Folder);
  // For a folder browser the recorded initial value is the starting folder.
  EXPECT_EQ(calls[6].initial, "/projects");
}

TEST(ScriptedUi, AnUnexpectedDialogThrowsWithItsText) {
  ScriptedUi ui;
  try {
    // Nothing is queued, so this message box is unexpected.
    ui.ShowError("TAVRO", "The file C:\\x.txt could not be read");
    ADD_FAILURE() << "no exception";
  } catch (const platform::UnexpectedDialog& error) {
    // The exception message carries the dialog text, so a failing test shows which dialog
    // appeared.
    EXPECT_NE(std::string(error.what()).find("The file C:\\x.txt could not be read"),
              std::string::npos);
  }
  ASSERT_EQ(ui.calls().size(), 1u);  // recorded all the same
  EXPECT_EQ(ui.calls()[0].type, MessageType::Error);
}

TEST(ScriptedUi, ReportsMismatchesAndAnswersThemAsCancelled) {
  struct Case {
    platform::ScriptedAnswer queued;
    std::string expectedProblem;
  };
  // Three kinds of mismatch: the wrong dialog kind, required text that the message lacks, and a
  // result (Ok) that is not among the shown buttons (Yes/No).
  const std::vector<Case> cases = {
      {{DialogKind::Input, "", DialogResult::Ok, "x"},
       "expected input box, but the code showed message box (confirmation, Yes/No)"},
      {{DialogKind::Message, "overwrite", DialogResult::Yes, std::nullopt},
       "containing \"overwrite\""},
      {{DialogKind::Message, "", DialogResult::Ok, std::nullopt}, "not a button"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> problems;
    // The handler collects problems instead of failing, so the test can inspect their exact
    // wording.
    ScriptedUi ui([&](const std::string& problem) { problems.push_back(problem); });
    ui.Expect(c.queued);
    // The code under test may swallow every exception; the handler still hears of it.
    bool confirmed = true;
    try {
      confirmed = ui.Confirm("TAVRO", "Delete the table Orders?");
    } catch (...) {
    }
    // Exactly one report per mismatch, even though an exception may also have been thrown and
    // swallowed here.
    ASSERT_EQ(problems.size(), 1u) << c.expectedProblem;
    EXPECT_NE(problems[0].find(c.expectedProblem), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("Delete the table Orders?"), std::string::npos) << problems[0];
    EXPECT_FALSE(confirmed);             // a confirmation nobody answered does not go on
    EXPECT_EQ(ui.pending().size(), 1u);  // the queued answer is still waiting
  }
}

TEST(ScriptedUi, CountsHourglassesAndSounds) {
  ScriptedUi ui;
  {
    auto outer = ui.ShowHourglass();
    {
      // Hourglasses nest: the depth counts live guards, while the count totals all ever shown.
      auto inner = ui.ShowHourglass();
      EXPECT_EQ(ui.hourglassDepth(), 2);
      // Moving a guard hands it over without ending it, so the depth stays 2 until the moved-to
      // object is destroyed.
      auto moved = std::move(inner);
      EXPECT_EQ(ui.hourglassDepth(), 2);
    }
    EXPECT_EQ(ui.hourglassDepth(), 1);
  }
  EXPECT_EQ(ui.hourglassDepth(), 0);
  // Two hourglasses were shown in total; the move did not count as a third.
  EXPECT_EQ(ui.hourglassCount(), 2);

  ui.PlaySound(platform::Sound::Failure);
  ui.PlaySound(platform::Sound::Success);
  // Sounds are recorded in the order played.
  EXPECT_EQ(ui.sounds(),
            (std::vector<platform::Sound>{platform::Sound::Failure, platform::Sound::Success}));
}

// TestUi reports through the problem handler, not only by throwing, so a caught exception still
// fails the enclosing test.
TEST(TestUi, FailsTheTestOnAnUnexpectedDialogEvenWhenItIsCaught) {
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::TestUi ui;
        try {
          ui.ShowWarning("TAVRO", "Object Orders was skipped");
        } catch (...) {
        }
      },
      "Object Orders was skipped");
  // Destroying a TestUi with an answer still queued reports that dialog as never shown, naming its
  // required text.
  EXPECT_NONFATAL_FAILURE(
      {
        testsupport::TestUi ui;
        ui.ExpectMessage(DialogResult::Ok, "Export finished");
      },
      "Dialog never shown: message box containing \"Export finished\"");
}

}  // namespace
