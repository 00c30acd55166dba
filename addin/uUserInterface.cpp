/*
 * Chooses between the desktop dialogs and a scripted interface driven by a file, for unattended
 * runs. TScriptFileUi builds on ScriptedUi: before each dialog it rereads the script and queues
 * answers for lines not yet read. It then lets the base class answer and appends a description of
 * the call to the log file beside the script. The base class's callback for unexpected dialogs
 * writes to the same log.
 */
#include "addin/uUserInterface.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/ui/QtUi.h"
#include "platform/ui/ScriptedUi.h"

namespace tavro {

namespace {

namespace fs = std::filesystem;

// Button words are case-sensitive; "ok" or "OK" throws.
platform::DialogResult ButtonOf(const std::string& word) {
  if (word == "Ok") return platform::DialogResult::Ok;
  if (word == "Yes") return platform::DialogResult::Yes;
  if (word == "No") return platform::DialogResult::No;
  if (word == "Cancel") return platform::DialogResult::Cancel;
  throw std::runtime_error("Unknown button \"" + word + "\" in the user-interface script");
}

// The trailing return covers a value outside the three enumerators.
const char* SoundName(platform::Sound sound) {
  switch (sound) {
    case platform::Sound::Success:
      return "Success";
    case platform::Sound::Failure:
      return "Failure";
    case platform::Sound::Information:
      return "Information";
  }
  return "?";
}

// A scripted interface that appends every dialog and sound to a log file as it happens.
class TScriptFileUi final : public platform::ScriptedUi {
 public:
  explicit TScriptFileUi(fs::path script)
      : ScriptedUi([this](const std::string& problem) { Append("unexpected: " + problem); }),
        script_(std::move(script)),
        log_(script_.string() + ".log") {
    // Queues the answers present at construction; a script that is missing or cannot be read
    // throws here, before any dialog.
    QueueNewLines();
  }

  platform::DialogResult ShowMessage(platform::MessageType type, platform::MessageButtons buttons,
                                     const std::string& caption, const std::string& text) override {
    // Rereads first, so answers appended to the script since the last dialog are available to this
    // one.
    QueueNewLines();
    const auto result = ScriptedUi::ShowMessage(type, buttons, caption, text);
    Append(platform::Describe(calls().back()));
    return result;
  }
  std::optional<std::string> InputBox(const std::string& caption, const std::string& prompt,
                                      const std::string& defaultText) override {
    QueueNewLines();
    auto result = ScriptedUi::InputBox(caption, prompt, defaultText);
    Append(platform::Describe(calls().back()));
    return result;
  }
  // Sounds consume no script line, so the script is not reread here.
  void PlaySound(platform::Sound sound) override {
    ScriptedUi::PlaySound(sound);
    Append(std::string("sound ") + SoundName(sound));
  }

 private:
  // Queues the answers of the script's lines not read before: a script may grow while the
  // add-in runs.
  void QueueNewLines() {
    std::ifstream in(script_);
    if (!in) throw std::runtime_error("Cannot read the user-interface script " + script_.string());
    std::string line;
    // linesRead_ counts every line, blank ones included, so reopening the file skips exactly the
    // lines handled before. A trailing carriage return from Windows line endings is dropped.
    for (std::size_t number = 0; std::getline(in, line); ++number) {
      if (number < linesRead_) continue;
      linesRead_ = number + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) Queue(line);
    }
  }

  void Queue(const std::string& line) {
    const std::size_t blank = line.find(' ');
    const std::string word = line.substr(0, blank);
    const std::string rest = blank == std::string::npos ? "" : line.substr(blank + 1);
    if (word == "message") {
      const std::size_t end = rest.find(' ');
      // For "message Yes Save changes" the button is Yes and the text "Save changes"; "message Ok"
      // gives Ok with an empty text.
      ExpectMessage(ButtonOf(rest.substr(0, end)),
                    end == std::string::npos ? "" : rest.substr(end + 1));
    } else if (word == "input") {
      ExpectInput(rest);
    } else if (word == "input-cancel") {
      ExpectInput(std::nullopt);
    } else {
      throw std::runtime_error("Unknown line \"" + line + "\" in the user-interface script " +
                               script_.string());
    }
  }

  void Append(const std::string& line) const {
    // Opens the log in append mode for each line, so entries from earlier runs remain and each
    // line is written out when the stream closes.
    std::ofstream out(log_, std::ios::app);
    out << line << '\n';
  }

  fs::path script_;
  fs::path log_;
  std::size_t linesRead_ = 0;
};

}  // namespace

std::shared_ptr<platform::Ui> MakeUserInterface() {
  const char* script = std::getenv("TAVRO_UI_SCRIPT");
  // An unset or empty TAVRO_UI_SCRIPT selects the Qt dialogs.
  if (script != nullptr && *script != '\0') return std::make_shared<TScriptFileUi>(script);
  return std::make_shared<platform::QtUi>();
}

}  // namespace tavro
