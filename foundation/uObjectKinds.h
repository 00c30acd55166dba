#pragma once
// The object kinds and how object files are named.
//
// Every object moved between a database and the project folder belongs to one of sixteen
// kinds. The kind number is also the bit of the kind in the ValidObjects mask, the index of its
// icon and, for kinds 0 to 10, the host's own object type. The look-ups never fail: input
// outside their tables gives kNoKind, an empty text or nothing.
//
// File names come in three naming styles (the NamingPref setting): prefix "F_Form1.def",
// suffix "Form1.ACF", folder "Forms/Form1.def". Eight characters that Windows does not allow
// in file names are written as "%" and two upper-case hex digits, so that a project folder
// made here reads on Windows and back.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavro {

enum TObjectKind : int {
  okTable = 0,
  okQuery = 1,
  okForm = 2,
  okReport = 3,
  okMacro = 4,
  okModule = 5,
  okPage = 6,
  okView = 7,
  okDiagram = 8,
  okProc = 9,
  okFunction = 10,
  okRelation = 11,
  okBar = 12,
  okProperties = 13,
  okSpec = 14,
  okDataMacro = 15,
};
inline constexpr int kKindCount = 16;
// "No kind": what the reverse look-ups give for anything outside their tables.
inline constexpr int kNoKind = 255;

// Naming styles (NamingPref).
enum TNamingStyle : int {
  nsPrefix = 0,
  nsSuffix = 1,
  nsFolder = 2,
};

// The letter of a kind ('T', 'Q', 'F', …); '\0' for values outside 0-15.
char KindLetter(int kind);
// The kind of a letter, upper-cased first ('f' and 'F' give 2); kNoKind for other characters.
int KindFromLetter(char letter);
// The folder word of a kind ("Tables", …, "Procedures", …); empty outside 0-15.
std::string_view KindFolder(int kind);
// The kind of a folder word, compared exactly and case-sensitively; kNoKind otherwise
// ("Procs" and "forms" included).
int KindFromFolder(std::string_view word);
// The element name of a kind in build files; the folder word except "Procs" for kind 9.
std::string_view KindBuildElement(int kind);
// The host's object type of a kind: the kind itself for 0-10, 12 for data macros, -1 for the
// kinds the host has no type for.
int HostObjectType(int kind);
// The name of the data module's object-list table of a kind ("mdsTables", …); empty for kind 13
// and for values outside 0-15.
std::string_view KindListTable(int kind);

// Escapes the eight characters / \ : * ? > < | as %2F %5C %3A %2A %3F %3E %3C %7C.
std::string EscapeFileName(std::string_view name);
// Replaces each of the eight escapes (upper-case hex only) by its character.
std::string UnescapeFileName(std::string_view fileName);

// The file name of an object relative to the project folder, in the given naming style:
// prefix "<letter>_<name>.def", suffix "<name>.AC<letter>", folder "<Folder>/<name>.def", with
// the name escaped. Empty for a style other than 0-2 and, in the folder style, for a letter
// that names no kind.
std::string ObjectFileName(char letter, std::string_view name, int namingPref);
// The same in the naming style in force (the settings manager's EffectiveNamingPref; prefix style
// when there is no settings manager).
std::string ObjectFileName(char letter, std::string_view name);

// The object name of a file name (without folder) in the given naming style: prefix style
// drops the letter, the underscore and ".def"; the other styles drop the extension. The result
// is unescaped.
std::string ObjectNameFromFile(std::string_view fileName, int namingPref);
std::string ObjectNameFromFile(std::string_view fileName);

// The kind of a file found in a folder scan: prefix style by the first letter of the file
// name, suffix style by its last letter, folder style by the word of the folder it lies in.
// kNoKind means the file is no object file.
int KindOfObjectFile(std::string_view fileName, std::string_view folderWord, int namingPref);

// The pattern that selects object files in a folder: "?_*.def", "*.ac?" or "*.def" (inside
// each kind folder); empty for other styles.
std::string_view ObjectFilePattern(int namingPref);
// Whether a file name matches such a pattern: "?" one character, "*" any run, letters
// compared without regard to case (as the Windows file system does).
bool MatchesFilePattern(std::string_view fileName, std::string_view pattern);

// The path with its extension (from the last "." of the file-name part on) replaced by `ext`,
// or `ext` appended when the file name has no ".". Side files of an object: ".description",
// ".dat".
std::string ChangeFileExt(std::string_view path, std::string_view ext);

// The direct subfolders of a folder (names only, sorted without regard to case) except the
// sixteen kind folder words (compared without regard to case);
// empty when the folder does not exist.
std::vector<std::string> OtherSubfolders(const std::filesystem::path& folder);

}  // namespace tavro
