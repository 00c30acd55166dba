#pragma once
// Numbered user texts in German and English, the kind display names, help topics and the
// placeholders of database property values.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/com/Variant.h"
#include "platform/format/Format.h"

namespace tavro {

// Text n in the language of the Language setting (German when there is no settings manager);
// empty, with a log entry "Resourcestring 'n' not found!", when the text does not exist.
std::string GetText(int n);
// Text n used as a Delphi format for the arguments. A missing text gives "".
template <typename... Args>
std::string GetTextFmt(int n, const Args&... args) {
  const std::string format = GetText(n);
  if (format.empty()) return {};
  return platform::Format(format, args...);
}

// Fills Globals().KindNamePlural / KindNameSingular for kinds 0-14 with texts 420 + kind and
// 320 + kind in the current language; kind 15 stays empty.
void LoadKindNames();

// The help topic of a help context number ("::/import.html"); "::/welcome.html" for any other.
std::string HelpTopic(int context);
// The folder of the help pages: beside the module, named after it with ".help".
std::filesystem::path HelpFolder();
// The page file of a help context (HelpFolder() / "import.html").
std::filesystem::path HelpPage(int context);
// Opens the topic's page with the desktop's program for it. Errors do not reach the user; they
// go to the debug trace.
void ShowHelpTopic(int context);

// What the working copy of a folder tells: its revision and the date of that revision.
struct TWorkingCopyFacts {
  std::int64_t Revision = 0;
  std::optional<com::DateTime> RevisionDate;  // local time; nothing when unreadable
};

// The source of working-copy facts for the revision placeholders. Version control registers
// one in Globals().WorkingCopyInfo.
class IWorkingCopyInfo {
 public:
  virtual ~IWorkingCopyInfo() = default;
  // The facts of the working copy at `folder`; nothing when it is none or cannot be read.
  virtual std::optional<TWorkingCopyFacts> Query(const std::string& folder) = 0;
};

// A copy of `value` with the placeholders {Date}, {DateTime}, {WinUser}, {WinComputer},
// {SVNRevision}, {SVNDate} and {SVNDateTime} of its text replaced (exact, case-sensitive). A
// value without placeholders comes back unchanged with its type, otherwise as text. The
// revision placeholders stay when no working-copy facts can be had.
com::Variant ExpandPlaceholders(const com::Variant& value);

}  // namespace tavro
