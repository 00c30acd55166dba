/*
 * Resolves numbered user texts from the string table by adding the language base to the text
 * number, and logs any that are missing. It also fills the kind display-name tables, maps help
 * context numbers to pages in a folder beside the module and opens them. Finally it expands
 * placeholders in property values. Most functions reach shared state through GlobalsOrNull, so
 * they still work before the globals exist; LoadKindNames and HelpFolder use Globals() instead.
 */
#include "foundation/uTexts.h"

#include <array>
#include <exception>
#include <functional>
#include <utility>

#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"
#include "platform/format/DateTimeFormat.h"
#include "platform/process/Environment.h"
#include "platform/process/Shell.h"
#include "resources/texts/StringTable.h"

namespace tavro {

namespace {

// The Language setting doubles as the string-table offset; without globals or a settings manager
// the German base is used.
int CurrentLanguage() {
  const TGlobals* globals = GlobalsOrNull();
  if (globals != nullptr && globals->SettingsManager != nullptr) {
    return globals->SettingsManager->Language;
  }
  return resources::kGermanBase;
}

// The function-local static default keeps the returned reference valid before the globals exist.
const platform::FormatSettings& Regional() {
  static const platform::FormatSettings fallback = platform::FormatSettings::Default();
  const TGlobals* globals = GlobalsOrNull();
  return globals != nullptr ? globals->RegionalSettings : fallback;
}

void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  // Searching resumes after the inserted text, so a replacement that contains `from` is not
  // expanded again and the loop always ends.
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

}  // namespace

std::string GetText(int n) {
  const int language = CurrentLanguage();
  // Only the two known bases are tried: n = 5 with language 2000 loads entry 2005. Any other
  // Language value falls through to the log entry and an empty result.
  if (language == resources::kGermanBase || language == resources::kEnglishBase) {
    if (const auto text = resources::LoadString(n + language)) return std::string(*text);
  }
  TGlobals* globals = GlobalsOrNull();
  if (globals != nullptr && globals->LogWriter != nullptr) {
    // A failure to log is only traced, so a missing text never makes GetText throw.
    try {
      globals->LogWriter->AddEntryFmt("Resourcestring '%d' not found!", TLogWriter::lmEntry, n);
    } catch (const std::exception& e) {
      DebugTrace(std::string("Missing text ") + std::to_string(n) + " not logged: " + e.what());
    }
  }
  return {};
}

void LoadKindNames() {
  TGlobals& globals = Globals();
  for (int kind = 0; kind < kKindCount; ++kind) {
    // The okDataMacro kind gets empty names instead of loaded texts.
    const bool named = kind != okDataMacro;
    globals.KindNamePlural[kind] = named ? GetText(420 + kind) : std::string();
    globals.KindNameSingular[kind] = named ? GetText(320 + kind) : std::string();
  }
}

std::string HelpTopic(int context) {
  static constexpr std::array<std::pair<int, const char*>, 11> kTopics{{
      {100, "::/objecttypes.html"},
      {200, "::/tableoptions.html"},
      {300, "::/settings.html"},
      {400, "::/integration.html"},
      {500, "::/about.html"},
      {600, "::/import.html"},
      {700, "::/export.html"},
      {800, "::/delete.html"},
      {900, "::/create.html"},
      {1000, "::/edit_settings.html"},
      {2000, "::/wizard.html"},
  }};
  // A context without an entry falls back to the welcome page.
  for (const auto& [number, topic] : kTopics) {
    if (number == context) return topic;
  }
  return "::/welcome.html";
}

std::filesystem::path HelpFolder() {
  return ChangeFileExt(std::filesystem::absolute(Globals().ModuleFile).string(), ".help");
}

std::filesystem::path HelpPage(int context) {
  // Every topic starts with "::/", so context 600 gives HelpFolder() / "import.html".
  return HelpFolder() / HelpTopic(context).substr(3);  // without "::/"
}

void ShowHelpTopic(int context) {
  try {
    platform::OpenWithDesktop(HelpPage(context));
  } catch (const std::exception& e) {
    DebugTrace(std::string("Help page not shown: ") + e.what());
  }
}

com::Variant ExpandPlaceholders(const com::Variant& value) {
  // Text, plus any type not listed here, goes on to the string conversion; a value that fails to
  // convert is returned unchanged.
  if (!value.isText()) {
    // Only text can hold placeholders; numbers, dates and the like come back as they are.
    if (value.isEmpty() || value.isNull() || value.type() == com::VarType::ByteArray ||
        value.type() == com::VarType::Dispatch || value.type() == com::VarType::Error) {
      return value;
    }
  }
  std::string text;
  try {
    text = value.toString();
  } catch (const std::exception&) {
    return value;
  }
  // Without a brace there is nothing to do, so the clock, user name and working copy are never
  // read.
  if (text.find('{') == std::string::npos) return value;

  const com::DateTime now = com::DateTime::Now();
  const platform::FormatSettings& regional = Regional();

  // The working-copy facts are asked once, and only when a revision placeholder is there.
  bool factsAsked = false;
  std::optional<TWorkingCopyFacts> facts;
  // factsAsked is set before the query, so an absent or failed result is not asked for again
  // within the same call.
  const auto workingCopy = [&]() -> const std::optional<TWorkingCopyFacts>& {
    if (!factsAsked) {
      factsAsked = true;
      TGlobals* globals = GlobalsOrNull();
      if (globals != nullptr && globals->WorkingCopyInfo != nullptr &&
          globals->SettingsManager != nullptr) {
        try {
          facts = globals->WorkingCopyInfo->Query(globals->SettingsManager->GetProjectFolder());
        } catch (const std::exception& e) {
          DebugTrace(std::string("Working-copy facts not read: ") + e.what());
        }
      }
    }
    return facts;
  };

  struct Placeholder {
    std::string_view name;
    std::function<std::optional<std::string>()> replacement;
  };
  const std::array<Placeholder, 7> placeholders{{
      {"{Date}",
       [&]() -> std::optional<std::string> { return platform::DateToStr(now, regional); }},
      {"{DateTime}",
       [&]() -> std::optional<std::string> { return platform::DateTimeToStr(now, regional); }},
      {"{WinUser}",
       []() -> std::optional<std::string> {
         try {
           return platform::UserName();
         } catch (const std::exception& e) {
           DebugTrace(std::string("User name unknown: ") + e.what());
           return std::string();
         }
       }},
      {"{WinComputer}",
       []() -> std::optional<std::string> {
         try {
           std::string name = platform::ComputerName();
           // The computer name is cut to its first 15 characters.
           if (name.size() > 15) name.resize(15);
           return name;
         } catch (const std::exception& e) {
           DebugTrace(std::string("Computer name unknown: ") + e.what());
           return std::string();
         }
       }},
      {"{SVNRevision}",
       [&]() -> std::optional<std::string> {
         const auto& f = workingCopy();
         // Returning nothing leaves the placeholder in the text as it is.
         if (!f) return std::nullopt;
         return std::to_string(f->Revision);
       }},
      {"{SVNDate}",
       [&]() -> std::optional<std::string> {
         const auto& f = workingCopy();
         if (!f || !f->RevisionDate) return std::nullopt;
         return platform::DateToStr(*f->RevisionDate, regional);
       }},
      {"{SVNDateTime}",
       [&]() -> std::optional<std::string> {
         const auto& f = workingCopy();
         if (!f || !f->RevisionDate) return std::nullopt;
         return platform::DateTimeToStr(*f->RevisionDate, regional);
       }},
  }};

  bool changed = false;
  for (const Placeholder& placeholder : placeholders) {
    // A replacement is computed only when its name occurs, so the working copy is queried only for
    // the SVN placeholders. "{Date}" cannot match inside "{DateTime}" because of the closing
    // brace, so the order of the array does not matter.
    if (text.find(placeholder.name) == std::string::npos) continue;
    if (const auto replacement = placeholder.replacement()) {
      ReplaceAll(text, placeholder.name, *replacement);
      changed = true;
    }
  }
  // A text with braces but no replacement made still comes back as the original value with its
  // type.
  return changed ? com::Variant(std::move(text)) : value;
}

}  // namespace tavro
