/*
 * Maps each of the sixteen object kinds to its letter, folder word, build-file element and
 * object-list table through one table indexed by the kind number. It builds object file names by
 * escaping the name and joining it with the kind's letter or folder word in one of three naming
 * styles. The reverse functions strip those parts, unescape the name and recover the kind. The
 * overloads without a style read the style in force from the process-wide settings manager on
 * every call.
 */
#include "foundation/uObjectKinds.h"

#include <array>
#include <cctype>

#include "foundation/uGlobals.h"
#include "foundation/uSettingsManager.h"
#include "platform/util/Util.h"

namespace tavro {

namespace {

// One row of kKinds; the row's position in the array is its kind number, so rows must stay in
// TObjectKind order.
struct KindInfo {
  char letter;
  std::string_view folder;
  std::string_view buildElement;
  std::string_view listTable;
};

// Reverse look-ups scan this array from the start and return the first hit, so letters and folder
// words must each be unique to map back to one kind; Properties has an empty list table.
constexpr std::array<KindInfo, kKindCount> kKinds{{
    {'T', "Tables", "Tables", "mdsTables"},
    {'Q', "Queries", "Queries", "mdsQueries"},
    {'F', "Forms", "Forms", "mdsForms"},
    {'R', "Reports", "Reports", "mdsReports"},
    {'S', "Macros", "Macros", "mdsMacros"},
    {'M', "Modules", "Modules", "mdsModules"},
    {'D', "Pages", "Pages", "mdsPages"},
    {'V', "Views", "Views", "mdsViews"},
    {'I', "Diagrams", "Diagrams", "mdsDiagrams"},
    {'P', "Procedures", "Procs", "mdsProcs"},
    {'U', "Functions", "Functions", "mdsFunctions"},
    {'L', "Relations", "Relations", "mdsRelations"},
    {'B', "Bars", "Bars", "mdsBars"},
    {'Y', "Properties", "Properties", ""},
    {'X', "Specifications", "Specifications", "mdsSpecs"},
    {'C', "DataMacros", "DataMacros", "mdsDataMacros"},
}};

// The eight characters Windows rejects in file names, in the order they are escaped.
struct Escape {
  char character;
  std::string_view escape;
};
constexpr std::array<Escape, 8> kEscapes{{
    {'/', "%2F"},
    {'\\', "%5C"},
    {':', "%3A"},
    {'*', "%2A"},
    {'?', "%3F"},
    {'>', "%3E"},
    {'<', "%3C"},
    {'|', "%7C"},
}};

bool ValidKind(int kind) {
  return kind >= 0 && kind < kKindCount;
}

// Falls back to the prefix style when there is no process-wide state or it has no settings
// manager.
int CurrentNamingPref() {
  const TGlobals* globals = GlobalsOrNull();
  if (globals != nullptr && globals->SettingsManager != nullptr) {
    return globals->SettingsManager->EffectiveNamingPref();
  }
  return nsPrefix;
}

// Scans left to right and resumes after the inserted text, so a replacement is never matched
// again; replacing "/" by "%2F" in "a/b/c" gives "a%2Fb%2Fc" in two steps.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
}

// Casts through unsigned char first because std::toupper is undefined for negative values other
// than EOF, which plain char bytes above 127 can be.
char UpperAscii(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

char KindLetter(int kind) {
  return ValidKind(kind) ? kKinds[kind].letter : '\0';
}

// The letter is upper-cased before the scan, so 'f' finds Forms at index 2; '\0' and any letter
// not in the table give kNoKind.
int KindFromLetter(char letter) {
  const char upper = UpperAscii(letter);
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (kKinds[kind].letter == upper) return kind;
  }
  return kNoKind;
}

std::string_view KindFolder(int kind) {
  return ValidKind(kind) ? kKinds[kind].folder : "";
}

int KindFromFolder(std::string_view word) {
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (kKinds[kind].folder == word) return kind;
  }
  return kNoKind;
}

std::string_view KindBuildElement(int kind) {
  return ValidKind(kind) ? kKinds[kind].buildElement : "";
}

int HostObjectType(int kind) {
  // Kinds 0 to 10 share their number with the host's type; the range test relies on okTable to
  // okFunction being contiguous.
  if (kind >= okTable && kind <= okFunction) return kind;
  if (kind == okDataMacro) return 12;
  return -1;
}

std::string_view KindListTable(int kind) {
  return ValidKind(kind) ? kKinds[kind].listTable : "";
}

// Each of the eight characters is replaced in turn over the whole string, so "A/B:C" becomes
// "A%2FB%3AC".
std::string EscapeFileName(std::string_view name) {
  std::string result(name);
  for (const Escape& e : kEscapes) {
    ReplaceAll(result, std::string_view(&e.character, 1), e.escape);
  }
  return result;
}

std::string UnescapeFileName(std::string_view fileName) {
  std::string result(fileName);
  for (const Escape& e : kEscapes) {
    ReplaceAll(result, e.escape, std::string_view(&e.character, 1));
  }
  return result;
}

// In the folder style the letter goes through KindFromLetter, so a lower-case letter still finds
// its folder; the prefix and suffix styles copy the letter as given. For example, ('F', "A/B",
// nsSuffix) gives "A%2FB.ACF".
std::string ObjectFileName(char letter, std::string_view name, int namingPref) {
  const std::string escaped = EscapeFileName(name);
  switch (namingPref) {
    case nsPrefix:
      return std::string(1, letter) + "_" + escaped + ".def";
    case nsSuffix:
      return escaped + ".AC" + std::string(1, letter);
    case nsFolder: {
      const std::string_view folder = KindFolder(KindFromLetter(letter));
      if (folder.empty()) return {};
      return std::string(folder) + "/" + escaped + ".def";
    }
    default:
      return {};
  }
}

std::string ObjectFileName(char letter, std::string_view name) {
  return ObjectFileName(letter, name, CurrentNamingPref());
}

// In the prefix style "F_Form1.def" (11 characters) yields the 5 characters from index 2, "Form1";
// a file name of 6 characters or fewer yields an empty name.
std::string ObjectNameFromFile(std::string_view fileName, int namingPref) {
  std::string_view name;
  if (namingPref == nsPrefix) {
    // Drop the letter and the underscore in front and ".def" behind.
    name = fileName.size() > 6 ? fileName.substr(2, fileName.size() - 6) : std::string_view{};
  } else {
    // The other styles cut at the last dot, so "My.Form.ACF" gives "My.Form"; a name without a dot
    // is kept whole.
    const std::size_t dot = fileName.rfind('.');
    name = dot == std::string_view::npos ? fileName : fileName.substr(0, dot);
  }
  return UnescapeFileName(name);
}

std::string ObjectNameFromFile(std::string_view fileName) {
  return ObjectNameFromFile(fileName, CurrentNamingPref());
}

// The folder word is used only by the folder style and the file name only by the other two. The
// letter goes through KindFromLetter, so "Form1.acf" and "Form1.ACF" both give Forms.
int KindOfObjectFile(std::string_view fileName, std::string_view folderWord, int namingPref) {
  switch (namingPref) {
    case nsPrefix:
      return fileName.empty() ? kNoKind : KindFromLetter(fileName.front());
    case nsSuffix:
      return fileName.empty() ? kNoKind : KindFromLetter(fileName.back());
    case nsFolder:
      return KindFromFolder(folderWord);
    default:
      return kNoKind;
  }
}

std::string_view ObjectFilePattern(int namingPref) {
  switch (namingPref) {
    case nsPrefix:
      return "?_*.def";
    case nsSuffix:
      return "*.ac?";
    case nsFolder:
      return "*.def";
    default:
      return "";
  }
}

// On a mismatch after a "*", the match retries with the star taking one more file-name character.
// Tracing "F_Form1.def" against "?_*.def": "?" takes "F", "_" takes "_", and "*" is recorded with
// mark 2. Then "." fails on "F", so the match restarts at 3, 4 and onward until ".def" lines up
// with the end.
bool MatchesFilePattern(std::string_view fileName, std::string_view pattern) {
  // Iterative wildcard match with one backtrack point for the last "*".
  std::size_t f = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (f < fileName.size()) {
    if (p < pattern.size() &&
        (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(fileName[f]))) {
      ++f;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = f;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      f = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Trailing stars match the empty rest; any other pattern character left means the file name ran
  // out first.
  return p == pattern.size();
}

// Only a dot after the last slash or backslash counts. So "a.dir/file" becomes "a.dir/file.cfg",
// while "dir/file.dll" becomes "dir/file.cfg".
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  const std::size_t nameStart = path.find_last_of("/\\");
  const std::size_t dot = path.rfind('.');
  std::string result(path);
  if (dot != std::string_view::npos && (nameStart == std::string_view::npos || dot > nameStart)) {
    result.resize(dot);
  }
  result += ext;
  return result;
}

// Passes the sixteen folder words of kKinds as the exclusion list; listing, comparing and sorting
// are left to platform::OtherSubfolders.
std::vector<std::string> OtherSubfolders(const std::filesystem::path& folder) {
  std::vector<std::string> words;
  words.reserve(kKindCount);
  for (const KindInfo& k : kKinds) words.emplace_back(k.folder);
  return platform::OtherSubfolders(folder, words);
}

}  // namespace tavro
