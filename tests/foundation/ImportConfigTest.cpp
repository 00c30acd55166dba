/*
 * Tests the build file that lists the objects to import, using TImportConfig with an explicit path
 * under the fixture's temporary folder, so no database is needed except in the last test. A config
 * made with a path starts with a new, empty document. AddObject files a name under its kind,
 * SaveBuildFile writes the XML, and LoadBuildFile followed by ContainsObject reads it back. The
 * tests fix the layout TAVRO/Imports/<Kind>/<Kind>_<n> with a name attribute and the iso-8859-1
 * declaration. They also cover replacement on a second save and a missing or malformed file, or
 * one without Imports.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <pugixml.hpp>

#include "FoundationFixture.h"
#include "foundation/uImportConfig.h"
#include "foundation/uObjectKinds.h"

using namespace tavro;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

namespace {

// The build file lies directly in the temporary folder. Every test passes this path to the
// constructor, so none of them depends on the build file beside an open database.
class ImportConfigTest : public foundationtest::FoundationTest {
 protected:
  std::filesystem::path BuildPath() const { return tmp / "Orders.build"; }
};

TEST_F(ImportConfigTest, SavedFileListsEachKindWithNumberedElements) {
  TImportConfig config(BuildPath());
  EXPECT_TRUE(config.HasDocument());
  // A document that exists only in memory still counts as missing until SaveBuildFile has written
  // it.
  EXPECT_TRUE(config.IsMissing());
  for (const char* form : {"frmMain", "frmA/B", "frmÜbersicht"}) {
    EXPECT_TRUE(config.AddObject(okForm, form));
  }
  EXPECT_TRUE(config.AddObject(okProc, "dbo.spOrders"));
  // Kind 16 and kNoKind are refused: AddObject returns false and adds nothing, so no element for
  // them appears in the saved file below.
  EXPECT_FALSE(config.AddObject(16, "nothing"));
  EXPECT_FALSE(config.AddObject(kNoKind, "nothing"));
  ASSERT_TRUE(config.SaveBuildFile());
  EXPECT_FALSE(config.IsMissing());

  const std::string bytes = ReadBytes(BuildPath());
  // rfind with a start position of 0 can only match at the front, so this checks that the file
  // begins with the declaration.
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"iso-8859-1\" standalone=\"yes\"?>", 0),
            0u);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(BuildPath().c_str()));
  const pugi::xml_node imports = doc.child("TAVRO").child("Imports");
  std::vector<std::string> kinds;
  for (const pugi::xml_node kind : imports.children()) kinds.emplace_back(kind.name());
  // Only kinds that received names get an element, and here they come out in the order Forms,
  // Procs.
  EXPECT_EQ(kinds, (std::vector<std::string>{"Forms", "Procs"}));
  const pugi::xml_node forms = imports.child("Forms");
  EXPECT_STREQ(forms.child("Forms_0").attribute("name").value(), "frmMain");
  // The slash is stored in the attribute as it was given, with no escaping of its own.
  EXPECT_STREQ(forms.child("Forms_1").attribute("name").value(), "frmA/B");  // unescaped
  EXPECT_STREQ(forms.child("Forms_2").attribute("name").value(), "frmÜbersicht");
  EXPECT_STREQ(imports.child("Procs").child("Procs_0").attribute("name").value(), "dbo.spOrders");
  EXPECT_FALSE(imports.child("Tables"));
}

TEST_F(ImportConfigTest, NamesBeyondLatin1SurviveARoundTrip) {
  {
    TImportConfig config(BuildPath());
    // The name holds characters outside ISO-8859-1 although the file declares that encoding; the
    // round trip must still give back the exact name.
    ASSERT_TRUE(config.AddObject(okTable, "表 Orders €"));
    ASSERT_TRUE(config.SaveBuildFile());
  }
  TImportConfig config(BuildPath());
  ASSERT_TRUE(config.LoadBuildFile());
  EXPECT_TRUE(config.ContainsObject(okTable, "表 Orders €"));
}

TEST_F(ImportConfigTest, SavingTwiceReplacesAndLoadingFindsOnlyListedNames) {
  {
    TImportConfig first(BuildPath());
    first.AddObject(okTable, "Customers");
    first.AddObject(okForm, "frmOld");
    ASSERT_TRUE(first.SaveBuildFile());
  }
  {
    TImportConfig second(BuildPath());
    second.AddObject(okForm, "frmMain");
    second.AddObject(okForm, "frmGone");
    // The second save replaces the whole file rather than merging, so the first config's names
    // must be gone after loading.
    ASSERT_TRUE(second.SaveBuildFile());
  }
  TImportConfig config(BuildPath());
  ASSERT_TRUE(config.LoadBuildFile());
  EXPECT_TRUE(config.HasDocument());
  EXPECT_TRUE(config.ContainsObject(okForm, "frmMain"));
  EXPECT_TRUE(config.ContainsObject(okForm, "frmGone"));
  EXPECT_FALSE(config.ContainsObject(okForm, "frmOld"));
  EXPECT_FALSE(config.ContainsObject(okTable, "Customers"));
  // The lookup compares names exactly, so a change of case alone does not match.
  EXPECT_FALSE(config.ContainsObject(okForm, "frmmain"));  // exact
  EXPECT_FALSE(config.ContainsObject(okReport, "frmMain"));
  EXPECT_FALSE(config.ContainsObject(99, "frmMain"));
}

TEST_F(ImportConfigTest, MissingOrMalformedFileLeavesNoDocument) {
  TImportConfig config(BuildPath());
  // With no file, loading fails and leaves no document, and without a document AddObject refuses
  // every name.
  EXPECT_FALSE(config.LoadBuildFile());
  EXPECT_FALSE(config.HasDocument());
  EXPECT_FALSE(config.AddObject(okForm, "x"));

  const std::string broken = "<?xml version=\"1.0\"?><TAVRO><Imports><Forms>";
  WriteBytes(BuildPath(), broken);
  TImportConfig malformed(BuildPath());
  EXPECT_FALSE(malformed.LoadBuildFile());
  EXPECT_FALSE(malformed.HasDocument());
  EXPECT_FALSE(malformed.ContainsObject(okForm, "x"));
  // A failed load leaves the malformed file on disk byte for byte.
  EXPECT_EQ(ReadBytes(BuildPath()), broken);

  // A file without Imports loads, but lists nothing and takes nothing.
  WriteBytes(BuildPath(), "<?xml version=\"1.0\"?><TAVRO><Other/></TAVRO>");
  TImportConfig noImports(BuildPath());
  ASSERT_TRUE(noImports.LoadBuildFile());
  EXPECT_TRUE(noImports.HasDocument());
  EXPECT_FALSE(noImports.AddObject(okForm, "x"));
  EXPECT_FALSE(noImports.ContainsObject(okForm, "x"));

  // New document again after all that.
  noImports.NewDocument();
  EXPECT_TRUE(noImports.AddObject(okForm, "x"));
  EXPECT_TRUE(noImports.ContainsObject(okForm, "x"));
}

TEST_F(ImportConfigTest, UnwritableFolderGivesFalse) {
  // The missing folders are not created, so saving fails and returns false.
  TImportConfig config(tmp / "no" / "such" / "folder" / "x.build");
  config.AddObject(okForm, "x");
  EXPECT_FALSE(config.SaveBuildFile());
}

TEST_F(ImportConfigTest, WithoutOpenDatabaseThereIsNoBuildFile) {
  // The default constructor takes its path from the open database; with none open it throws.
  EXPECT_THROW(TImportConfig{}, std::runtime_error);
  EXPECT_FALSE(BuildFileExists());
}

}  // namespace
