#pragma once
// The stand-in's Office command bars: the built-in bars of the host version and language, the
// custom bars of the open database, temporary controls, and the events (the collection's update
// event and each button's click) through connection points.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addin/host/Office.h"

namespace standin {

enum class HostLanguage { English, German };

// Parses "en" or "de"; raises std::invalid_argument for anything else.
HostLanguage LanguageOfCode(const std::string& code);

// Which bars the collection starts with.
enum class BarSet { Access, Vbe };

// What a host sink reported while an event was fired: the event and the sink's message.
struct EventFailure {
  std::string event;
  std::string message;
};

class StandinCommandBars : public host::office::CommandBars {
 public:
  struct Options {
    BarSet set = BarSet::Access;
    int version = 11;
    HostLanguage language = HostLanguage::English;
    // Runs a built-in control's command (its Id) after a click that no sink cancelled.
    std::function<void(int id, const std::string& caption)> runBuiltIn;
    // Runs a control's OnAction ("Macro", "=Function()").
    std::function<void(const std::string& action)> runAction;
    // Keeps the custom (not temporary) bars: called with their XML after every change of them.
    std::function<void(const std::string& xml)> saveCustomBars;
  };
  static std::shared_ptr<StandinCommandBars> Create(Options options);

  // --- what the host does with its bars ---
  // Fires the update event to every sink (OnUpdate).
  virtual void FireUpdate() = 0;
  // Replaces the custom bars with those of a database (the XML saveCustomBars was given; empty:
  // none).
  virtual void LoadCustomBars(const std::string& xml) = 0;
  // Discards every temporary bar and control (the host closes).
  virtual void DiscardTemporary() = 0;
  // The control at a path of captions below a bar: "Menu Bar/&Tools/TAVRO-SVN/Export...";
  // captions compare case-insensitively, with or without their '&'. nullptr when not found.
  virtual std::shared_ptr<host::office::CommandBarControl> ControlAt(const std::string& path) = 0;
  // Clicks a control as the user does (Execute); raises for a disabled or hidden control.
  virtual void Click(const std::shared_ptr<host::office::CommandBarControl>& control) = 0;
  // The failures of sinks so far, oldest first.
  virtual std::vector<EventFailure> EventFailures() const = 0;
  // Counts every change of a bar or control, for windows that draw them.
  virtual std::uint64_t Revision() const = 0;
  // The names of custom bars added through Add (not temporary) since the last call, for the
  // host's records of them in the registry.
  virtual std::vector<std::string> TakeAddedBarNames() = 0;
};

// A caption without its accelerator marks ("E&xtras" -> "Extras"; "&&" stays one '&').
std::string CaptionText(const std::string& caption);

}  // namespace standin
