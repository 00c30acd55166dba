/*
 * Checks how object names map to file names in the prefix, suffix and folder naming styles and
 * back, and how the characters a file name cannot hold are escaped. It also checks the tables that
 * link kind indexes to letters, folders, build elements, host types and list tables, and how files
 * found on disk are matched to a kind. Most tests pass a style explicitly. The last fixture shows
 * that without one, the style is read from the global settings manager at each call, with prefix
 * style when no manager exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FoundationFixture.h"
#include "foundation/uObjectKinds.h"
#include "foundation/uSettingsManager.h"

using namespace tavro;

namespace {

// One object name with its file name in each style; the folder form includes the kind's subfolder.
struct NamingCase {
  char letter;
  std::string name;
  std::string prefix;
  std::string suffix;
  std::string folder;
};

TEST(ObjectKinds, FileNamesInEveryStyleReadBackToTheName) {
  // The cases cover a plain name, a slash, dots, every escaped character, and characters such as
  // %, double quotes and ; that stay as they are.
  const NamingCase cases[] = {
      {'F', "Form1", "F_Form1.def", "Form1.ACF", "Forms/Form1.def"},
      {'F', "Form/1", "F_Form%2F1.def", "Form%2F1.ACF", "Forms/Form%2F1.def"},
      {'Q', "a.b", "Q_a.b.def", "a.b.ACQ", "Queries/a.b.def"},
      {'P', "dbo.spX", "P_dbo.spX.def", "dbo.spX.ACP", "Procedures/dbo.spX.def"},
      {'T', "a\\b:c*d?e>f<g|h", "T_a%5Cb%3Ac%2Ad%3Fe%3Ef%3Cg%7Ch.def",
       "a%5Cb%3Ac%2Ad%3Fe%3Ef%3Cg%7Ch.ACT", "Tables/a%5Cb%3Ac%2Ad%3Fe%3Ef%3Cg%7Ch.def"},
      {'M', "100% \"quoted\";x", "M_100% \"quoted\";x.def", "100% \"quoted\";x.ACM",
       "Modules/100% \"quoted\";x.def"},
      {'C', "tblOrders", "C_tblOrders.def", "tblOrders.ACC", "DataMacros/tblOrders.def"},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ObjectFileName(c.letter, c.name, nsPrefix), c.prefix);
    EXPECT_EQ(ObjectFileName(c.letter, c.name, nsSuffix), c.suffix);
    EXPECT_EQ(ObjectFileName(c.letter, c.name, nsFolder), c.folder);
    EXPECT_EQ(ObjectNameFromFile(c.prefix, nsPrefix), c.name);
    EXPECT_EQ(ObjectNameFromFile(c.suffix, nsSuffix), c.name);
    // Only the file name part is read back in the folder style, because the name holds no
    // subfolder.
    EXPECT_EQ(ObjectNameFromFile(std::filesystem::path(c.folder).filename().string(), nsFolder),
              c.name);
  }
}

TEST(ObjectKinds, InvalidStyleOrLetterGivesEmptyName) {
  // Styles 3 and -1 are outside the three known ones and give an empty name; in the folder style
  // an unknown letter has no folder, so it fails too.
  EXPECT_EQ(ObjectFileName('F', "Form1", 3), "");
  EXPECT_EQ(ObjectFileName('F', "Form1", -1), "");
  EXPECT_EQ(ObjectFileName('Z', "Form1", nsFolder), "");
  // Prefix and suffix styles take the letter as given.
  EXPECT_EQ(ObjectFileName('Z', "x", nsPrefix), "Z_x.def");
}

TEST(ObjectKinds, EscapesAreExactAndOnlyTheEight) {
  // An escape sequence written as plain text in a name reads back as its character.
  EXPECT_EQ(ObjectNameFromFile("F_A%3AB.def", nsPrefix), "A:B");
  // Lower-case hex digits are no escape.
  EXPECT_EQ(UnescapeFileName("A%3aB%2f"), "A%3aB%2f");
  // "%" itself and the double quote stay.
  EXPECT_EQ(EscapeFileName("50% \"off\""), "50% \"off\"");
  // Escaping twice changes nothing more.
  EXPECT_EQ(EscapeFileName(EscapeFileName("a/b")), "a%2Fb");
  // Unescaping works in the table's order: "%5C2F" becomes "\2F", not "/".
  EXPECT_EQ(UnescapeFileName("%5C2F"), "\\2F");
}

TEST(ObjectKinds, LettersFoldersAndBuildElements) {
  // The string lists the letters in kind index order, so letters[kind] is the letter expected for
  // each index.
  const std::string letters = "TQFRSMDVIPULBYXC";
  for (int kind = 0; kind < kKindCount; ++kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(KindLetter(kind), letters[kind]);
    EXPECT_EQ(KindFromLetter(letters[kind]), kind);
    // Letters are read in either case, but folder names are not, as "forms" shows below.
    EXPECT_EQ(KindFromLetter(static_cast<char>(std::tolower(letters[kind]))), kind);
    EXPECT_EQ(KindFromFolder(KindFolder(kind)), kind);
  }
  EXPECT_EQ(KindFromLetter('Z'), kNoKind);
  EXPECT_EQ(KindFromLetter('_'), kNoKind);
  // Index 16 is past the letter list and gives the NUL character.
  EXPECT_EQ(KindLetter(16), '\0');
  EXPECT_EQ(KindFromFolder("forms"), kNoKind);
  // "Procs" is the build element for procedures, not their folder, so it matches no kind.
  EXPECT_EQ(KindFromFolder("Procs"), kNoKind);
  EXPECT_EQ(KindFolder(okProc), "Procedures");
  EXPECT_EQ(KindBuildElement(okProc), "Procs");
  EXPECT_EQ(KindBuildElement(okForm), "Forms");
  EXPECT_EQ(KindBuildElement(kNoKind), "");
  EXPECT_EQ(HostObjectType(okFunction), 10);
  EXPECT_EQ(HostObjectType(okDataMacro), 12);
  // Kinds without a host object type give -1, and kinds without a list table give an empty string.
  EXPECT_EQ(HostObjectType(okRelation), -1);
  EXPECT_EQ(KindListTable(okProperties), "");
  EXPECT_EQ(KindListTable(okSpec), "mdsSpecs");
  EXPECT_EQ(KindListTable(-1), "");
}

TEST(ObjectKinds, KindOfFilesFoundInAFolder) {
  // Prefix style takes the kind from the letter before the underscore and suffix style from the
  // extension, both in either case; folder style needs the folder name in its exact case.
  EXPECT_EQ(KindOfObjectFile("f_form1.def", "", nsPrefix), okForm);
  EXPECT_EQ(KindOfObjectFile("Form1.acr", "", nsSuffix), okReport);
  EXPECT_EQ(KindOfObjectFile("Form1.def", "Forms", nsFolder), okForm);
  EXPECT_EQ(KindOfObjectFile("Form1.def", "forms", nsFolder), kNoKind);
  EXPECT_EQ(KindOfObjectFile("notes.zz", "", nsSuffix), kNoKind);
  // An empty file name gives no kind and raises nothing.
  EXPECT_EQ(KindOfObjectFile("", "", nsPrefix), kNoKind);

  EXPECT_TRUE(MatchesFilePattern("F_Form1.def", ObjectFilePattern(nsPrefix)));
  // The prefix pattern needs the letter-and-underscore start; the folder pattern also accepts
  // ".DEF", and style 7 has no pattern at all.
  EXPECT_FALSE(MatchesFilePattern("Form1.def", ObjectFilePattern(nsPrefix)));
  EXPECT_TRUE(MatchesFilePattern("a.b.ACQ", ObjectFilePattern(nsSuffix)));
  EXPECT_FALSE(MatchesFilePattern("a.description", ObjectFilePattern(nsSuffix)));
  EXPECT_TRUE(MatchesFilePattern("x.DEF", ObjectFilePattern(nsFolder)));
  EXPECT_EQ(ObjectFilePattern(7), "");
}

TEST(ObjectKinds, SideFilesReplaceTheExtension) {
  // Form X and report X share one description file in the suffix style.
  EXPECT_EQ(ChangeFileExt("/wc/X.ACF", ".description"), "/wc/X.description");
  EXPECT_EQ(ChangeFileExt("/wc/X.ACR", ".description"), "/wc/X.description");
  EXPECT_EQ(ChangeFileExt("/wc/Tables/a.b.def", ".dat"), "/wc/Tables/a.b.dat");
  // A dot in a folder name is no extension.
  EXPECT_EQ(ChangeFileExt("/wc.d/Orders", ".tavro"), "/wc.d/Orders.tavro");
}

TEST(ObjectKinds, OtherSubfoldersLeaveOutKindFolders) {
  testsupport::TempDir tmp;
  // "Procs" and "Shared" are not kind folders, so they are listed, while Forms and Procedures are
  // left out.
  for (const char* name : {"Forms", "Shared", "Procedures", "Procs", "lib"}) {
    std::filesystem::create_directories(tmp / name);
  }
  // lib comes first, so this is not plain byte order, in which upper-case letters come first.
  EXPECT_EQ(OtherSubfolders(tmp.path()), (std::vector<std::string>{"lib", "Procs", "Shared"}));
  // A folder that does not exist gives an empty list, not an error.
  EXPECT_TRUE(OtherSubfolders(tmp / "missing").empty());
}

class ObjectKindsWithSettings : public foundationtest::FoundationTest {};

TEST_F(ObjectKindsWithSettings, StyleComesFromTheSettingsAtEachCall) {
  EXPECT_EQ(ObjectFileName('F', "A"), "F_A.def");  // no settings manager: prefix style
  globals->SettingsManager = std::make_unique<TSettingsManager>(false);
  // The style is read again at every call, so changing NamingPref affects the next call without
  // rebuilding anything.
  globals->SettingsManager->NamingPref = nsFolder;
  EXPECT_EQ(ObjectFileName('F', "A"), "Forms/A.def");
  globals->SettingsManager->NamingPref = nsSuffix;
  EXPECT_EQ(ObjectFileName('F', "A"), "A.ACF");
  // In suffix style only the last extension is removed, so the dot inside "A.b" stays.
  EXPECT_EQ(ObjectNameFromFile("A.b.ACF"), "A.b");
}

}  // namespace
