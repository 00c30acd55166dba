// The compiled text table: both languages complete and consistent, exact wordings, lookups.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "resources/texts/StringTable.h"

namespace {

using tavro::resources::kEnglishBase;
using tavro::resources::kGermanBase;
using tavro::resources::LoadString;
using tavro::resources::TextNumbers;

// A missing text shows as "<missing>", so a failed comparison names the gap instead of throwing on
// an empty optional.
std::string German(int n) {
  return std::string(LoadString(kGermanBase + n).value_or("<missing>"));
}
// Same lookup as German, offset by the English block's base.
std::string English(int n) {
  return std::string(LoadString(kEnglishBase + n).value_or("<missing>"));
}

// The format directives of a text, in order ("%s", "%d", "%0:s", "%.2f"); "%%" is none.
std::vector<std::string> Directives(std::string_view text) {
  // Matches "%%" or a directive made of an optional index and colon, an optional '-', an optional
  // width (digits or '*'), an optional precision, then one letter. Examples are "%0:s", "%-5d",
  // "%.2f" and "%*d".
  static const std::regex directive(R"(%(%|(?:\d+:)?-?(?:\d+|\*)?(?:\.(?:\d+|\*))?[a-zA-Z]))");
  std::vector<std::string> result;
  // Copied into a std::string so the regex iterators run over storage that lives through the loop.
  const std::string s(text);
  for (auto it = std::sregex_iterator(s.begin(), s.end(), directive); it != std::sregex_iterator();
       ++it) {
    std::string d = it->str();
    if (d == "%%") continue;
    // The type letter is lowered, so "%S" in one language and "%s" in the other count as the same
    // directive.
    d.back() = static_cast<char>(std::tolower(static_cast<unsigned char>(d.back())));
    result.push_back(d);
  }
  return result;
}

// The text in Windows-1252 as the log file and the Windows side would carry it; nothing when
// the text is not valid UTF-8 or holds a character that code page lacks.
std::optional<std::string> ToWindows1252(std::string_view utf8) {
  const iconv_t cd = iconv_open("WINDOWS-1252", "UTF-8");
  // iconv_open reports failure as (iconv_t)-1; the text is then treated as not representable.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Windows-1252 takes one byte per character and UTF-8 at least one, so the input's size in bytes
  // is enough room for the output.
  std::string in(utf8), out(utf8.size() + 1, '\0');
  char* inPtr = in.data();
  char* outPtr = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  const std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  // An invalid or unmappable sequence (rc of -1) or any unread input counts as failure.
  if (rc == static_cast<std::size_t>(-1) || inLeft != 0) return std::nullopt;
  // outLeft is the unused tail of the buffer; trimming it leaves just the converted bytes.
  out.resize(out.size() - outLeft);
  return out;
}

// Returns the marker a text starts with, or an empty view; "<--[ " includes its trailing space.
std::string_view LogMarker(std::string_view text) {
  for (const std::string_view marker : {"[ERR]", "[WRN]", "<--[ "})
    if (text.starts_with(marker)) return marker;
  return "";
}

TEST(StringTable, NumbersAreAscendingAndLieInTheGroups) {
  const auto numbers = TextNumbers();
  ASSERT_FALSE(numbers.empty());
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(std::adjacent_find(numbers.begin(), numbers.end()), numbers.end()) << "duplicate";
  // The table spans text numbers 0 to 990.
  EXPECT_EQ(numbers.front(), 0);
  EXPECT_EQ(numbers.back(), 990);
  // Every number lies in one of the groups by use; numbers between the groups stay absent.
  struct Group {
    int first, last;
  };
  // A number inside a group may still be absent; only numbers outside every group are an error.
  constexpr Group kGroups[] = {{0, 0},     {1, 18},    {20, 35},   {36, 65},   {67, 140},
                               {200, 210}, {220, 274}, {320, 335}, {400, 410}, {420, 435},
                               {439, 472}, {480, 490}, {500, 517}, {530, 535}, {550, 550},
                               {600, 696}, {700, 703}, {800, 803}, {900, 933}, {990, 990}};
  for (const int n : numbers) {
    EXPECT_TRUE(std::any_of(std::begin(kGroups), std::end(kGroups),
                            [n](const Group& g) { return n >= g.first && n <= g.last; }))
        << "text " << n << " lies in no group";
  }
  const std::set<int> present(numbers.begin(), numbers.end());
  // Every kind has its display, singular and plural name.
  for (int kind = 0; kind <= 15; ++kind) {
    for (const int base : {20, 320, 420}) EXPECT_EQ(present.count(base + kind), 1u) << base + kind;
  }
}

TEST(StringTable, EveryNumberExistsInBothLanguages) {
  for (const int n : TextNumbers()) {
    SCOPED_TRACE("text " + std::to_string(n));
    // Adding each block's base to the text number gives the resource id; both ids must exist.
    const auto german = LoadString(kGermanBase + n);
    const auto english = LoadString(kEnglishBase + n);
    ASSERT_TRUE(german.has_value());
    ASSERT_TRUE(english.has_value());
    // Only a handful of labels are legitimately the same in both languages; an empty text is
    // never meant.
    EXPECT_FALSE(german->empty());
    EXPECT_FALSE(english->empty());
  }
}

TEST(StringTable, FormatDirectivesMatchInKindAndOrderInBothLanguages) {
  for (const int n : TextNumbers()) {
    // The full lists are compared, so "%s und %d" against "%d and %s" fails: one argument order
    // serves both languages.
    EXPECT_EQ(Directives(German(n)), Directives(English(n)))
        << "text " << n << ": \"" << German(n) << "\" / \"" << English(n) << "\"";
  }
}

TEST(StringTable, LogMarkersMatchInBothLanguages) {
  // A text that is a log entry in one language must be one in the other, with the same prefix.
  for (const int n : TextNumbers())
    EXPECT_EQ(LogMarker(German(n)), LogMarker(English(n))) << "text " << n;
}

TEST(StringTable, TextsFitTheAnsiCodePageAndTheResourceLimit) {
  for (const int n : TextNumbers()) {
    for (const auto& text : {German(n), English(n)}) {
      SCOPED_TRACE("text " + std::to_string(n) + ": " + text);
      const auto ansi = ToWindows1252(text);
      ASSERT_TRUE(ansi.has_value()) << "not representable in Windows-1252";
      EXPECT_LE(ansi->size(), 255u);  // one byte per character in the code page
      // Counts bytes below 32 other than '\r', so a tab or '\n' fails. The cast keeps code-page
      // bytes of 128 and up out of the count, since a signed char would make them negative.
      EXPECT_EQ(
          std::count_if(ansi->begin(), ansi->end(),
                        [](char c) { return c != '\r' && static_cast<unsigned char>(c) < 32; }),
          0)
          << "control character other than the line break";
    }
  }
}

struct QuotedText {
  int number;
  const char* german;
  const char* english;
};

TEST(StringTable, QuotedWordingsAreExact) {
  // Fixed wordings checked letter for letter, including escapes, line breaks and leading spaces.
  const QuotedText quoted[] = {
      {0, "Deutsch", "English"},
      {420, "Tabellen", "Tables"},
      {320, "Tabelle", "Table"},
      {701, "Datei\r%s\rnicht vorhanden!", "File\r%s\rnot found!"},
      {700, "dd.mm.yyyy hh:nn:ss:zzz", "yyyy/mm/dd hh:nn:ss"},
      {129, "Der Projekttyp konnte nicht ermittelt werden.\rAuto-Build wird abgebrochen!",
       "The project-type could not properly be determined.\rAuto-build will be terminated!"},
      {100, " Module werden compiliert...", " Modules are being compiled..."},
      {470, "<--[ Import gestartet: %s\\%s ]-->", "<--[ Import started: %s\\%s ]-->"},
      {535,
       "Es wurde eine gespeicherte Import-Konfiguration gefunden\rSoll diese Konfiguration "
       "geladen werden?",
       "A saved import configuration file was found.\rShould this configuration be loaded?"},
      {618, "Import von %s '%s' aus Datei '%s' erfolgreich abgeschlossen!",
       "Import of %s '%s' from file '%s' successfully finished!"},
      {672, "[ERR] Fehler, Button '%s' (Id:%d) nicht erzeugt: %s",
       "[ERR] Error, button '%s' (Id:%d) not created: %s"},
      {458, "[ERR] VBA-Project kennwortgeschützt. '%s' kann nicht exportiert werden.",
       "[ERR] VBA-project is password-protected. Could not export '%s'."},
      {601,
       "MDB-Projekt (*.mdb)|*.mdb|MDE-Projekt (*.mde)|*.mde|ADP-Projekt (*.adp)|*.adp|ADE-Projekt "
       "(*.ade)|*.ade",
       "MDB-Project (*.mdb)|*.mdb|MDE-Project (*.mde)|*.mde|ADP-Project (*.adp)|*.adp|ADE-Project "
       "(*.ade)|*.ade"},
      {685, "\rTrotzdem fortfahren?", "\rContinue anyway?"},
      {270, "Über ...", "About .."},
      {637, "Einrichtungs-Assistent...", "Repository-Wizard"},
      {901, "Schritt %d", "Step %d"},
  };
  for (const auto& q : quoted) {
    EXPECT_EQ(German(q.number), q.german) << "text " << q.number;
    EXPECT_EQ(English(q.number), q.english) << "text " << q.number;
  }
}

TEST(StringTable, IdsOutsideTheTwoBlocksOrWithoutATextGiveNothing) {
  // Text 129 exists, yet ids 129 and 3129 lie outside both blocks. 1066 would be German text 66,
  // which falls between the groups 36–65 and 67–140.
  for (const int id : {INT_MIN, -1, 0, 1, 129, 999, 1009, 1066, 1247, 1934, 1999, 2009, 2934, 2999,
                       3000, 3129, INT_MAX}) {
    EXPECT_FALSE(LoadString(id).has_value()) << "resource id " << id;
  }
  // The edges of both blocks do hold texts.
  EXPECT_TRUE(LoadString(1000).has_value());
  EXPECT_TRUE(LoadString(1933).has_value());
  EXPECT_TRUE(LoadString(2000).has_value());
  EXPECT_TRUE(LoadString(2933).has_value());
}

// Every text number that the system's code asks for by a literal number exists. Numbers that
// the code computes (420 + kind) are covered by the kind-name check above.
TEST(StringTable, EveryNumberTheCodeAsksForExists) {
  namespace fs = std::filesystem;
  const std::set<int> present(TextNumbers().begin(), TextNumbers().end());
  // Matches GetText( or GetTextFmt( followed by a literal number, then ',' or ')'. A computed
  // argument such as 420 + kind does not match, because '+' follows the number.
  const std::regex call(R"(\bGetText(?:Fmt)?\s*\(\s*(\d+)\s*[,)])");
  std::map<int, std::string> missing;
  int calls = 0;
  for (const char* folder :
       {"addin", "foundation", "engine", "dialogs", "vcs", "update", "updater"}) {
    const fs::path root = fs::path(TAVRO_SOURCE_DIR) / folder;
    // Folders absent from the source tree are skipped rather than failed.
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const auto ext = entry.path().extension();
      // Only .cpp and .h files are scanned.
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      std::ifstream in(entry.path());
      // Reads the whole file into one string, so a call split over lines still matches.
      const std::string source((std::istreambuf_iterator<char>(in)), {});
      for (auto it = std::sregex_iterator(source.begin(), source.end(), call);
           it != std::sregex_iterator(); ++it) {
        ++calls;
        const int n = std::stoi((*it)[1]);
        // emplace keeps the first file found for each missing number; later files asking for the
        // same number are not listed.
        if (!present.count(n)) missing.emplace(n, entry.path().string());
      }
    }
  }
  for (const auto& [n, file] : missing) ADD_FAILURE() << "text " << n << " asked for in " << file;
  // The number of calls found is recorded as a test property, not asserted.
  RecordProperty("GetTextCalls", calls);
}

}  // namespace
