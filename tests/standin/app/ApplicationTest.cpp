/*
 * Exercises StandinApplication end to end through its host-style interface. The Host fixture's
 * Start creates a fresh application and database file in a temporary directory with a Customers
 * table. Load writes a fixture text to disk with a UTF-8 byte-order mark and CRLF line ends and
 * calls LoadFromText, Save calls SaveAsText and returns the raw file bytes, and Entry finds an
 * object in the CurrentData or CurrentProject lists. ErrorOf turns a thrown host::HostError into
 * its number, so most checks compare the host error a call raises against an expected code. The
 * tests cover text round trips per version and encoding, refusal of broken input, renames and
 * deletes, timestamps, project locking, references, compiling, options and properties, domain
 * functions and file formats.
 */
#include "standins/access/app/Application.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Fixtures.h"
#include "addin/host/HostError.h"
#include "platform/text/CodePage.h"
#include "standins/access/app/HostOptions.h"
#include "support/TempDir.h"

namespace standin {
namespace {

using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// The host error number of a call, or 0 when it succeeds.
template <typename F>
int ErrorOf(F&& call) {
  // Only host::HostError is caught; any other exception escapes and fails the test, so a different
  // exception type is never read as success.
  try {
    call();
  } catch (const host::HostError& error) {
    return error.Number();
  }
  return 0;
}

// Expected form of a unicode save: the FF FE little-endian byte-order mark followed by the
// UTF-16LE bytes of the text.
std::string Utf16(const std::string& utf8) {
  return "\xFF\xFE" + platform::Utf8ToUtf16LeBytes(utf8);
}

// A CR goes before every LF, so "a\nb" becomes "a\r\nb"; a text that already holds "\r\n" would
// become "\r\r\n", so inputs use bare LF.
std::string CrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Each test gets its own TempDir. Start must run before Load, Save or Entry, since those
// dereference app.
class Host : public ::testing::Test {
 protected:
  std::shared_ptr<StandinApplication> Start(int version, const std::string& file = "db") {
    app = StandinApplication::Create({version, {}, nullptr});
    // Versions 12 and up get the .accdb extension and the 2007 format. For example, Start(11,
    // "v11") makes v11.mdb with the user default format.
    const std::string ext = version >= 12 ? ".accdb" : ".mdb";
    path = (dir / (file + ext)).string();
    app->NewCurrentDatabase(path, version >= 12 ? host::acNewDatabaseFormatAccess2007
                                                : host::acNewDatabaseFormatUserDefault);
    // Every test starts with this table; the data macro, query, rename and domain function tests
    // rely on it.
    app->CurrentDb()->Execute("CREATE TABLE Customers (ID LONG, Name TEXT (50))");
    return app;
  }

  // Loads a design object from a UTF-8 text (written with a byte-order mark).
  void Load(host::AcObjectType type, const std::string& name, const std::string& text) {
    const auto file = dir / ("in-" + name + ".txt");
    // The fixture texts use bare LF; on disk they carry CRLF, matching what the round-trip test
    // expects SaveAsText to write back.
    WriteBytes(file, "\xEF\xBB\xBF" + CrLf(text));
    app->LoadFromText(type, name, file.string());
  }

  // Raw bytes, including any byte-order mark, so callers can check the encoding as well as the
  // text.
  std::string Save(host::AcObjectType type, const std::string& name) {
    const auto file = dir / ("out-" + name + ".txt");
    app->SaveAsText(type, name, file.string());
    return ReadBytes(file);
  }

  // Tables and queries are looked up under CurrentData, the other kinds under CurrentProject. Any
  // type not named, acDataAccessPage included, falls to the data access page list. A null result
  // means no such object.
  std::shared_ptr<host::AccessObject> Entry(host::AcObjectType type, const std::string& name) {
    auto project = app->CurrentProject();
    auto data = app->CurrentData();
    switch (type) {
      case host::acTable:
        return data->AllTables()->Find(name);
      case host::acQuery:
        return data->AllQueries()->Find(name);
      case host::acForm:
        return project->AllForms()->Find(name);
      case host::acReport:
        return project->AllReports()->Find(name);
      case host::acMacro:
        return project->AllMacros()->Find(name);
      case host::acModule:
        return project->AllModules()->Find(name);
      default:
        return project->AllDataAccessPages()->Find(name);
    }
  }

  TempDir dir;
  std::string path;
  std::shared_ptr<StandinApplication> app;
};

// text points at a fixtures string; the table holds no copy of it.
struct KindText {
  host::AcObjectType type;
  const char* name;
  const std::string* text;
};

// One object of each design kind. The data macro entry is named after the Customers table Start
// creates, since its text is loaded against that table.
const KindText kObjects[] = {
    {host::acForm, "frmCustomers", &fixtures::kForm},
    {host::acReport, "rptSales", &fixtures::kReport},
    {host::acMacro, "mcrGreet", &fixtures::kMacro},
    {host::acModule, "basTools", &fixtures::kModule},
    {host::acQuery, "qryCustomers", &fixtures::kQuery},
    {host::acDataAccessPage, "dapCounter", &fixtures::kPage},
    {host::acTableDataMacro, "Customers", &fixtures::kDataMacros},
};

TEST_F(Host, SaveAsTextRoundTripsEveryKindInTheVersionsEncoding) {
  for (int version : {11, 12, 14}) {
    SCOPED_TRACE("version " + std::to_string(version));
    // Each version gets its own file name (v11.mdb, v12.accdb, v14.accdb), so the three databases
    // do not collide in the shared temp directory.
    Start(version, "v" + std::to_string(version));
    // The version string is the number with ".0", for example "12.0".
    EXPECT_EQ(app->SysCmd(host::acSysCmdAccessVer).toString(), std::to_string(version) + ".0");
    for (const auto& object : kObjects) {
      SCOPED_TRACE(object.name);
      // Before version 14, loading table data macros is refused with 2487, and the remaining
      // checks are skipped for that object.
      if (object.type == host::acTableDataMacro && version < 14) {
        EXPECT_EQ(ErrorOf([&] { Load(object.type, object.name, *object.text); }), 2487);
        continue;
      }
      Load(object.type, object.name, *object.text);
      const std::string saved = Save(object.type, object.name);
      // From version 12 on, saves are UTF-16LE, except modules, which stay ANSI in every version.
      const bool unicode = version >= 12 && object.type != host::acModule;
      // Only version 14 forms and reports gain extra lines on save, so for them only the
      // byte-order mark is compared exactly.
      const bool noSaveCti =
          version == 14 && (object.type == host::acForm || object.type == host::acReport);
      const std::string expected = *object.text;
      // For example, a version 12 form must equal Utf16(CrLf(fixture)) byte for byte, while a
      // version 14 form is checked only for its leading FF FE.
      if (unicode) {
        EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
        if (!noSaveCti) {
          EXPECT_EQ(saved, Utf16(CrLf(expected)));
        }
      } else if (object.type == host::acModule || version < 12) {
        EXPECT_EQ(saved, platform::Utf8ToAnsi(CrLf(expected)));
      }
      // substr(2) drops the two-byte mark before decoding, so the search below works on UTF-8 in
      // both encodings.
      const std::string readable =
          unicode ? platform::Utf16LeBytesToUtf8(saved.substr(2)) : platform::AnsiToUtf8(saved);
      EXPECT_EQ(readable.find("NoSaveCTIWhenDisabled =1") != std::string::npos, noSaveCti)
          << "only version 14 forms and reports carry the lines";
      // What was written reads back to the same object.
      const auto file = dir / "again.txt";
      // Loading the saved bytes back and saving again must give the same bytes, version 14 extra
      // lines included.
      WriteBytes(file, saved);
      app->LoadFromText(object.type, object.name, file.string());
      EXPECT_EQ(Save(object.type, object.name), saved);
    }
    // Closed so the next version's Start can open its own database.
    app->CloseCurrentDatabase();
  }
}

TEST_F(Host, LoadFromTextTakesQuerySqlModuleNameAndCodeBehind) {
  Start(12);
  Load(host::acQuery, "qryCustomers", fixtures::kQuery);
  // A query loaded from text is visible through the DAO QueryDefs collection.
  auto query = app->CurrentDb()->QueryDefs()->Item("qryCustomers");
  EXPECT_NE(query->SQL().find("FROM Customers;"), std::string::npos);
  // A change of the query's SQL through DAO shows in its text.
  query->SetSQL("SELECT Customers.Name FROM Customers;");
  // Queries in version 12 are UTF-16, so the mark is dropped and the bytes decoded before
  // searching.
  EXPECT_NE(platform::Utf16LeBytesToUtf8(Save(host::acQuery, "qryCustomers").substr(2))
                .find("dbMemo \"SQL\" =\"SELECT Customers.Name FROM Customers;\""),
            std::string::npos);

  // A module loaded under another name carries that name in its text.
  Load(host::acModule, "basRenamed", fixtures::kModule);
  // Modules are saved as ANSI, so the raw bytes can be searched directly.
  EXPECT_NE(Save(host::acModule, "basRenamed").find("Attribute VB_Name = \"basRenamed\""),
            std::string::npos);

  Load(host::acForm, "frmCustomers", fixtures::kForm);
  Load(host::acReport, "rptSales", fixtures::kReport);
  auto components = app->VBE()->ActiveVBProject()->VBComponents();
  // A form whose text has code behind gets a document component named "Form_" plus the form name.
  ASSERT_TRUE(components->Find("Form_frmCustomers"));
  EXPECT_EQ(components->Item("Form_frmCustomers")->Type(), host::vbe::vbext_ct_Document);
  EXPECT_FALSE(components->Find("Report_rptSales")) << "a report without code has no module";
  EXPECT_EQ(components->Item("basRenamed")->Type(), host::vbe::vbext_ct_StdModule);
  // The form's module counts only the code-behind lines of the fixture, five here.
  EXPECT_EQ(app->Modules("Form_frmCustomers")->CountOfLines(), 5);
  EXPECT_EQ(app->Modules("basRenamed")->Type(), host::acStandardModule);
  // An unknown module name raises 2516.
  EXPECT_EQ(ErrorOf([&] { app->Modules("basNone"); }), 2516);
}

TEST_F(Host, QueriesOutsideTheEnginesSqlLoadAndSaveAsWritten) {
  Start(12);
  // The double backslashes put the text format's escapes \015\012 into the string as literal
  // characters, not as control characters.
  const std::string sqls[] = {
      "PARAMETERS [Which] Long;\\015\\012SELECT * FROM Customers WHERE ID = [Which];",
      "TRANSFORM Count(ID) AS n\\015\\012SELECT Name FROM Customers GROUP BY Name PIVOT ID;",
      "SELECT Format(ID, '000') AS Code FROM Customers WHERE ID = [Forms]![frmMain]![txtID];",
  };
  for (const std::string& sql : sqls) {
    SCOPED_TRACE(sql);
    std::string text = fixtures::kQuery;
    // 15 is the length of the prefix dbMemo "SQL" =" (6 + 1 + 5 + 1 + 2 characters), so start
    // points at the first character of the SQL value.
    const auto start = text.find("dbMemo \"SQL\" =\"") + 15;
    // Everything up to the next double quote is replaced; the test SQL uses only single quotes, so
    // that quote is the closing one.
    text.replace(start, text.find('"', start) - start, sql);
    Load(host::acQuery, "qryOdd", text);
    // Kept as written (the text's escapes for CR LF read back as the characters).
    std::string expected = sql;
    // Only the first escape pair is replaced (8 characters), and each case holds at most one.
    if (const auto crlf = expected.find("\\015\\012"); crlf != std::string::npos) {
      expected.replace(crlf, 8, "\r\n");
    }
    EXPECT_EQ(app->CurrentDb()->QueryDefs()->Item("qryOdd")->SQL(), expected);
    EXPECT_NO_THROW(Save(host::acQuery, "qryOdd"));
    // Such SQL loads and saves unchanged, but opening it as a recordset raises kUnsupportedSql.
    EXPECT_EQ(
        ErrorOf([&] { app->CurrentDb()->OpenRecordset("qryOdd", host::dao::dbOpenSnapshot); }),
        host::errors::kUnsupportedSql);
  }
}

// A lookup by name in the lists of all objects reads the one object: its time does not grow
// with the number of objects.
TEST_F(Host, ObjectListsFindOneObjectWithoutListingTheRest) {
  Start(14);
  // Objects are added straight to the database file, in one transaction, without going through
  // LoadFromText.
  auto file = app->CurrentFile();
  const auto fill = [&](int from, int to) {
    DatabaseFile::Transaction tx(*file);
    for (int i = from; i < to; ++i) file->AddObject("frm" + std::to_string(i), msys::kForm);
    tx.Commit();
  };
  const auto measure = [&](int size) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) {
      // The lookup uses "FRM" while the stored names start with "frm", so the find ignores case
      // and the result keeps its stored case. i * size / 200 spreads the 200 lookups evenly, e.g.
      // for size 4000 the last is frm3980.
      const std::string name = "FRM" + std::to_string(i * size / 200);
      const auto found = app->CurrentProject()->AllForms()->Find(name);
      EXPECT_TRUE(found && found->Name() == "frm" + std::to_string(i * size / 200));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  fill(0, 200);
  const double small = measure(200);
  fill(200, 4000);
  const double large = measure(4000);
  // With 20 times the objects, the bound allows five times the time plus 0.05 s of slack for timer
  // noise.
  EXPECT_LT(large, small * 5 + 0.05) << "200 objects: " << small << " s, 4000: " << large << " s";
  EXPECT_EQ(app->CurrentProject()->AllForms()->Count(), 4000);
  // Index 0 holds frm0, the first object added.
  EXPECT_EQ(app->CurrentProject()->AllForms()->Item(0)->Name(), "frm0");
}

TEST_F(Host, QueryTextsLoadAgainAfterSaving) {
  Start(14);
  // The designer's form: the SQL is built from the InputTables and OutputColumns blocks, with no
  // dbMemo "SQL" line.
  const std::string designer =
      "Operation =1\nOption =0\nBegin InputTables\n    Name =\"Customers\"\nEnd\n"
      "Begin OutputColumns\n    Expression =\"Customers.Name\"\nEnd\n"
      "dbBoolean \"ReturnsRecords\" =\"-1\"\n";
  const struct {
    const char* label;
    std::string text;
    std::string sql;
  } cases[] = {
      {"empty SQL", "dbMemo \"SQL\" =\"\"\ndbMemo \"Connect\" =\"\"\n", ""},
      {"designer's form", designer, "SELECT Customers.Name\r\nFROM Customers;\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Load(host::acQuery, "qryText", c.text);
    EXPECT_EQ(app->CurrentDb()->QueryDefs()->Item("qryText")->SQL(), c.sql);
    // Its own saved text loads again, and saves the same.
    const auto first = dir / "first.txt";
    // Saved, loaded from that same file, then saved again; the second save must match the first
    // byte for byte.
    app->SaveAsText(host::acQuery, "qryText", first.string());
    app->LoadFromText(host::acQuery, "qryText", first.string());
    EXPECT_EQ(app->CurrentDb()->QueryDefs()->Item("qryText")->SQL(), c.sql);
    EXPECT_EQ(Save(host::acQuery, "qryText"), ReadBytes(first));
  }
  // The designer's query runs.
  EXPECT_EQ(ErrorOf([&] { app->CurrentDb()->OpenRecordset("qryText")->Close(); }), 0);
}

TEST_F(Host, BadTextIsRefusedAndTheOldObjectStays) {
  // Version 11, so the form's saves are ANSI and can be compared as plain bytes.
  Start(11);
  Load(host::acForm, "frmCustomers", fixtures::kForm);
  const std::string before = Save(host::acForm, "frmCustomers");

  const auto cut = dir / "cut.txt";
  // Cut before the closing "    End\nEnd", which leaves the form's blocks open.
  WriteBytes(cut, fixtures::kForm.substr(0, fixtures::kForm.find("    End\nEnd")));
  try {
    app->LoadFromText(host::acForm, "frmCustomers", cut.string());
    FAIL() << "a truncated form was loaded";
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.Number(), 2128);
    // The error message names the file that was refused.
    EXPECT_NE(std::string(error.what()).find(cut.string()), std::string::npos) << error.what();
  }
  const auto report = dir / "report.txt";
  WriteBytes(report, fixtures::kReport);
  // A valid report text is refused with the same 2128 when loaded as a form or as a module.
  EXPECT_EQ(ErrorOf([&] { app->LoadFromText(host::acForm, "frmCustomers", report.string()); }),
            2128);
  EXPECT_EQ(ErrorOf([&] { app->LoadFromText(host::acModule, "basX", report.string()); }), 2128);
  // The failed loads changed neither the form's saved text nor created a basX module.
  EXPECT_EQ(Save(host::acForm, "frmCustomers"), before);
  EXPECT_FALSE(Entry(host::acModule, "basX"));

  // A query whose text is broken leaves the saved query as it was.
  Load(host::acQuery, "qryCustomers", fixtures::kQuery);
  // The SQL value's quote is never closed.
  WriteBytes(cut, "Operation =1\ndbMemo \"SQL\" =\"SELECT * FROM Nowhere\n");
  EXPECT_EQ(ErrorOf([&] { app->LoadFromText(host::acQuery, "qryCustomers", cut.string()); }), 2128);
  EXPECT_NE(app->CurrentDb()->QueryDefs()->Item("qryCustomers")->SQL().find("Customers"),
            std::string::npos);
  // A missing input file raises 53.
  EXPECT_EQ(
      ErrorOf([&] { app->LoadFromText(host::acForm, "frmX", (dir / "missing.txt").string()); }),
      53);
  // Saving an object that does not exist raises 7874.
  EXPECT_EQ(ErrorOf([&] { app->SaveAsText(host::acForm, "frmNone", (dir / "x.txt").string()); }),
            7874);
  // Tables cannot be saved as text and raise 2487.
  EXPECT_EQ(ErrorOf([&] { app->SaveAsText(host::acTable, "Customers", (dir / "x").string()); }),
            2487);
}

TEST_F(Host, RenameAndDeleteEveryKindKeepTheSelectionRight) {
  Start(14);
  for (const auto& object : kObjects) {
    // Table data macros have no entry of their own in the object lists, so they are left out here.
    if (object.type != host::acTableDataMacro) Load(object.type, object.name, *object.text);
  }
  const std::pair<host::AcObjectType, std::string> all[] = {
      {host::acTable, "Customers"},
      {host::acQuery, "qryCustomers"},
      {host::acForm, "frmCustomers"},
      {host::acReport, "rptSales"},
      {host::acMacro, "mcrGreet"},
      {host::acModule, "basTools"},
      {host::acDataAccessPage, "dapCounter"},
  };
  for (const auto& [type, name] : all) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Entry(type, name));
    // The object is selected first, so the check below shows the selection following the rename.
    app->SelectObject(type, name);
    app->DoCmd()->Rename(name + "2", type, name);
    EXPECT_FALSE(Entry(type, name));
    ASSERT_TRUE(Entry(type, name + "2"));
    EXPECT_EQ(app->CurrentObjectName(), name + "2");
    // The old name is gone, so renaming it again raises 7874. Lambdas cannot capture structured
    // bindings before C++20, so they are captured through named references.
    EXPECT_EQ(ErrorOf([&, &type = type, &name = name] { app->DoCmd()->Rename("x", type, name); }),
              7874);
  }
  // A new name containing "." is refused with 3125.
  EXPECT_EQ(ErrorOf([&] { app->DoCmd()->Rename("frm.Bad", host::acForm, "frmCustomers2"); }), 3125);
  Load(host::acForm, "frmOther", fixtures::kForm);
  // Renaming onto the name of an existing form raises 3012.
  EXPECT_EQ(ErrorOf([&] { app->DoCmd()->Rename("frmOther", host::acForm, "frmCustomers2"); }),
            3012);
  // The form's code component is renamed along with the form.
  EXPECT_TRUE(app->VBE()->ActiveVBProject()->VBComponents()->Find("Form_frmCustomers2"));
  // The module's VB_Name attribute follows the rename.
  EXPECT_NE(Save(host::acModule, "basTools2").find("Attribute VB_Name = \"basTools2\""),
            std::string::npos);

  for (const auto& [type, name] : all) {
    SCOPED_TRACE(name);
    app->SelectObject(type, name + "2");
    // Deleting the selected object clears the selection: type -1 and an empty name.
    app->DoCmd()->DeleteObject(type, name + "2");
    EXPECT_FALSE(Entry(type, name + "2"));
    EXPECT_EQ(app->CurrentObjectType(), -1);
    EXPECT_EQ(app->CurrentObjectName(), "");
    EXPECT_EQ(
        ErrorOf([&, &type = type, &name = name] { app->DoCmd()->DeleteObject(type, name + "2"); }),
        7874);
  }
  // Deleting the table and the query also removes them from the DAO collections.
  EXPECT_FALSE(app->CurrentDb()->TableDefs()->Find("Customers2"));
  EXPECT_FALSE(app->CurrentDb()->QueryDefs()->Find("qryCustomers2"));
}

TEST_F(Host, DatesChangeWithEveryChange) {
  Start(12);
  Load(host::acForm, "frmCustomers", fixtures::kForm);
  auto created = Entry(host::acForm, "frmCustomers");
  const auto date = created->DateCreated();
  // A newly loaded object's modified date equals its created date.
  EXPECT_EQ(created->DateModified(), date);
  auto later = [&](host::AcObjectType type, const std::string& name, com::DateTime before) {
    auto entry = Entry(type, name);
    ASSERT_TRUE(entry);
    EXPECT_GT(entry->DateModified(), before) << name;
    // For forms, the created date must stay the one from the first load.
    EXPECT_EQ(entry->DateCreated(), type == host::acForm ? date : entry->DateCreated());
  };
  // Waits past a full second, so the next modified time can differ even at one-second resolution.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // Loading over an existing form counts as a change but keeps its created date.
  Load(host::acForm, "frmCustomers", fixtures::kForm);
  later(host::acForm, "frmCustomers", date);
  const auto replaced = Entry(host::acForm, "frmCustomers")->DateModified();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // A rename also moves the modified date forward.
  app->DoCmd()->Rename("frmRenamed", host::acForm, "frmCustomers");
  later(host::acForm, "frmRenamed", replaced);
}

TEST_F(Host, DataMacrosMarkTheirTable) {
  Start(14);
  // The table's lvExtra in the system table is unset before any data macros are loaded, set after,
  // and unset again once an empty data macro text from NewDesignText is loaded.
  EXPECT_FALSE(app->CurrentFile()->FindObject(msys::kTable, "Customers")->lvExtra);
  Load(host::acTableDataMacro, "Customers", fixtures::kDataMacros);
  EXPECT_TRUE(app->CurrentFile()->FindObject(msys::kTable, "Customers")->lvExtra);
  // Data macros for a table that does not exist raise 7874.
  EXPECT_EQ(ErrorOf([&] { Load(host::acTableDataMacro, "Nowhere", fixtures::kDataMacros); }), 7874);
  Load(host::acTableDataMacro, "Customers", NewDesignText(DesignKind::DataMacro, "Customers"));
  EXPECT_FALSE(app->CurrentFile()->FindObject(msys::kTable, "Customers")->lvExtra);
}

TEST_F(Host, RunFindsPublicProceduresOfStandardModulesOnly) {
  Start(11);
  Load(host::acModule, "basTools", fixtures::kModule);
  Load(host::acModule, "CustomerTests", fixtures::kTestClass);
  // An unqualified name is found in basTools, and "module.procedure" works as well.
  app->Run("Greet");
  app->Run("basTools.Twice", {com::Variant(std::int32_t{2})});
  // Private procedures, procedures of class modules and unknown names all raise 2517.
  EXPECT_EQ(ErrorOf([&] { app->Run("Hidden"); }), 2517) << "private";
  EXPECT_EQ(ErrorOf([&] { app->Run("NameIsKept"); }), 2517) << "class module";
  EXPECT_EQ(ErrorOf([&] { app->Run("Missing"); }), 2517);
  // RunCalls records only the successful runs, qualified with their module.
  EXPECT_EQ(app->RunCalls(), (std::vector<std::string>{"basTools.Greet", "basTools.Twice"}));
  Load(host::acModule, "basFail",
       "Attribute VB_Name = \"basFail\"\nPublic Sub Boom()\n"
       "    Err.Raise 5, , \"broken on purpose\"\nEnd Sub\n");
  // An error raised in the procedure reaches the caller as a HostError with the same number and
  // message.
  try {
    app->Run("Boom");
    FAIL() << "Boom did not raise";
  } catch (const host::HostError& error) {
    EXPECT_EQ(error.Number(), 5);
    EXPECT_STREQ(error.what(), "broken on purpose");
  }
}

TEST_F(Host, LockedProjectRefusesItsCodeObjects) {
  Start(12);
  for (const auto& object : kObjects) {
    if (object.type != host::acTableDataMacro) Load(object.type, object.name, *object.text);
  }
  // After locking, the selected component is null; once unlocked, selecting the module brings it
  // back.
  app->SelectObject(host::acModule, "basTools");
  app->LockProject("secret");
  auto project = app->VBE()->ActiveVBProject();
  EXPECT_EQ(project->Protection(), host::vbe::vbext_pp_locked);
  // While locked, reaching the components raises 50289.
  EXPECT_EQ(ErrorOf([&] { project->VBComponents(); }), 50289);
  EXPECT_FALSE(app->VBE()->SelectedVBComponent());
  for (const auto& object : kObjects) {
    if (object.type == host::acTableDataMacro) continue;
    SCOPED_TRACE(object.name);
    // Forms, reports and modules carry code and are refused while locked; the other kinds still
    // save.
    const bool code = object.type == host::acForm || object.type == host::acReport ||
                      object.type == host::acModule;
    const auto file = dir / "locked.txt";
    // Removed first, so the existence check reflects only this call.
    std::filesystem::remove(file);
    EXPECT_EQ(ErrorOf([&] { app->SaveAsText(object.type, object.name, file.string()); }),
              code ? 50289 : 0);
    EXPECT_EQ(std::filesystem::exists(file), !code);
  }
  // A wrong password raises 5 and leaves the project locked.
  EXPECT_EQ(ErrorOf([&] { app->UnlockProject("wrong"); }), 5);
  app->UnlockProject("secret");
  EXPECT_EQ(project->Protection(), host::vbe::vbext_pp_none);
  app->SelectObject(host::acModule, "basTools");
  ASSERT_TRUE(app->VBE()->SelectedVBComponent());
  EXPECT_EQ(app->VBE()->SelectedVBComponent()->Name(), "basTools");
}

TEST_F(Host, ReferencesBuiltInAddedFromFilesAndRefused) {
  Start(11);
  auto references = app->VBE()->ActiveVBProject()->References();
  // A new project starts with two built-in references, indexed from 1.
  ASSERT_EQ(references->Count(), 2);
  EXPECT_EQ(references->Item(1)->Name(), "VBA");
  EXPECT_TRUE(references->Item(1)->BuiltIn());
  EXPECT_EQ(references->Item(2)->Name(), "Access");
  // No test suite exists until the test framework's reference is present.
  EXPECT_FALSE(app->CreateTestSuite());

  const auto library = dir / "AccUnit.tlb";
  // A text type library description whose GUID is kTestFrameworkGuid; AddFromFile reads it as a
  // type library reference.
  WriteBytes(library, std::string("[TypeLib]\nName=AccUnit\nGUID=") + kTestFrameworkGuid +
                          "\nMajor=0\nMinor=9\n");
  auto added = references->AddFromFile(library.string());
  EXPECT_EQ(added->GUID(), kTestFrameworkGuid);
  EXPECT_EQ(references->Count(), 3);
  EXPECT_EQ(references->Item(3)->FullPath(), library.string());
  EXPECT_FALSE(references->Item(3)->BuiltIn());
  EXPECT_TRUE(app->CreateTestSuite());

  // Another stand-in database is a project reference named after its VBA project.
  auto other = StandinApplication::Create({11, {}, nullptr});
  other->NewCurrentDatabase((dir / "lib.mdb").string());
  other->VBE()->ActiveVBProject()->SetName("SharedLib");
  other->CloseCurrentDatabase();
  // The other database was closed first; its reference takes its name from the VBA project name
  // set above.
  auto project = references->AddFromFile((dir / "lib.mdb").string());
  EXPECT_EQ(project->Name(), "SharedLib");
  EXPECT_EQ(project->Type(), host::vbe::vbext_rk_Project);

  // Adding the same library twice raises 32813, a missing file raises 53, and removing a built-in
  // reference raises 5.
  EXPECT_EQ(ErrorOf([&] { references->AddFromFile(library.string()); }), 32813);
  EXPECT_EQ(ErrorOf([&] { references->AddFromFile((dir / "none.tlb").string()); }), 53);
  EXPECT_EQ(ErrorOf([&] { references->Remove(references->Item(1)); }), 5);
  references->Remove(references->Item("SharedLib"));
  // Three remain: the two built-ins and the type library.
  EXPECT_EQ(references->Count(), 3);
  // They are kept in the database.
  app->CloseCurrentDatabase();
  app->OpenCurrentDatabase(path);
  EXPECT_EQ(app->VBE()->ActiveVBProject()->References()->Count(), 3);
}

TEST_F(Host, CompileStateAndTheCompiledFile) {
  Start(12);
  // A database without code counts as compiled; loading a module and a form with code behind makes
  // it uncompiled until all modules are compiled.
  EXPECT_TRUE(app->IsCompiled()) << "a new database has nothing to compile";
  Load(host::acModule, "basTools", fixtures::kModule);
  Load(host::acForm, "frmCustomers", fixtures::kForm);
  EXPECT_FALSE(app->IsCompiled());
  app->DoCmd()->RunCommand(host::acCmdCompileAndSaveAllModules);
  EXPECT_TRUE(app->IsCompiled());
  // Loading a macro does not change the compiled state.
  Load(host::acMacro, "mcrGreet", fixtures::kMacro);
  EXPECT_TRUE(app->IsCompiled()) << "a macro is no code";
  app->DoCmd()->RunCommand(host::acCmdSaveAllModules);

  const std::string source = path;
  const std::string target = (dir / "db.accde").string();
  // The database is closed before SysCmd makes the compiled file from the source path to the
  // target path.
  app->CloseCurrentDatabase();
  EXPECT_TRUE(
      app->SysCmd(host::acSysCmdMakeCompiledFile, com::Variant(source), com::Variant(target))
          .toBool());
  // A second call onto the existing target raises 7802 instead of overwriting it.
  EXPECT_EQ(ErrorOf([&] {
              app->SysCmd(host::acSysCmdMakeCompiledFile, com::Variant(source),
                          com::Variant(target));
            }),
            7802)
      << "an existing target is not overwritten";
  // In the compiled file the modules are listed but hold no lines. Run cannot find their
  // procedures, and design changes are refused with 29045, while existing forms stay listed.
  app->OpenCurrentDatabase(target);
  EXPECT_TRUE(app->IsCompiled());
  auto components = app->VBE()->ActiveVBProject()->VBComponents();
  ASSERT_TRUE(components->Find("basTools"));
  EXPECT_EQ(components->Item("basTools")->CodeModule()->CountOfLines(), 0);
  EXPECT_EQ(ErrorOf([&] { app->Run("Greet"); }), 2517) << "no source, nothing to find";
  EXPECT_EQ(ErrorOf([&] { Load(host::acForm, "frmNew", fixtures::kForm); }), 29045);
  EXPECT_EQ(ErrorOf([&] { app->DoCmd()->DeleteObject(host::acModule, "basTools"); }), 29045);
  EXPECT_TRUE(Entry(host::acForm, "frmCustomers"));
  app->CloseCurrentDatabase();

  // A project that does not compile makes no compiled file and reports why.
  app->OpenCurrentDatabase(source);
  // The Sub is never ended, so compiling raises 2046 and LastCompileError names the module.
  Load(host::acModule, "basBroken", "Attribute VB_Name = \"basBroken\"\nSub A()\n");
  EXPECT_EQ(ErrorOf([&] { app->DoCmd()->RunCommand(host::acCmdCompileAllModules); }), 2046);
  EXPECT_FALSE(app->IsCompiled());
  ASSERT_TRUE(app->LastCompileError());
  EXPECT_NE(app->LastCompileError()->find("basBroken"), std::string::npos);
  app->CloseCurrentDatabase();
  const std::string broken = (dir / "broken.accde").string();
  // A source that does not compile also raises 7802, and no target file is left behind.
  EXPECT_EQ(ErrorOf([&] {
              app->SysCmd(host::acSysCmdMakeCompiledFile, com::Variant(source),
                          com::Variant(broken));
            }),
            7802);
  EXPECT_FALSE(std::filesystem::exists(broken));
}

TEST_F(Host, UnitTestSuiteCountsItsTests) {
  Start(12);
  Load(host::acModule, "CustomerTests", fixtures::kTestClass);
  Load(host::acModule, "basTools", fixtures::kModule);
  const auto library = dir / "AccUnit.tlb";
  // This description has no Major or Minor lines and is still accepted.
  WriteBytes(library, std::string("[TypeLib]\nName=AccUnit\nGUID=") + kTestFrameworkGuid + "\n");
  app->VBE()->ActiveVBProject()->References()->AddFromFile(library.string());
  auto suite = app->CreateTestSuite();
  ASSERT_TRUE(suite);
  // The three tests in kTestClass end as one passed, one failed and one ignored.
  const host::TestSummary summary = suite->RunAll(*app);
  EXPECT_EQ(summary.total, 3);
  EXPECT_EQ(summary.passed, 1);
  EXPECT_EQ(summary.failed, 1);
  EXPECT_EQ(summary.ignored, 1);
  EXPECT_GE(summary.elapsedSeconds, 0.0);
}

TEST_F(Host, OptionsAndProjectProperties) {
  Start(11);
  // Each of the 125 options starts at its listed default.
  EXPECT_EQ(HostOptions().size(), 125u);
  for (const auto& option : HostOptions()) {
    EXPECT_EQ(app->GetOption(std::string(option.name)), option.defaultValue) << option.name;
  }
  EXPECT_EQ(ErrorOf([&] { app->GetOption("No Such Option"); }), 2091);
  EXPECT_EQ(ErrorOf([&] { app->SetOption("No Such Option", com::Variant(1)); }), 2091);
  // Option names ignore case ("show status bar" here, "Show Status Bar" below), and string values
  // are converted to the option's type: "False" to a boolean, "14" to a 32-bit integer, while
  // "big" raises 13.
  app->SetOption("show status bar", com::Variant("False"));
  app->SetOption("Default Font Size", com::Variant("14"));
  EXPECT_EQ(ErrorOf([&] { app->SetOption("Default Font Size", com::Variant("big")); }), 13);

  auto properties = app->CurrentProject()->Properties();
  properties->Add("svn:external|2|frmMain", com::Variant("/tmp/frmMain.frm"));
  // Property names ignore case, so a name differing only in case is a duplicate (3367); removing a
  // missing name raises 3265.
  EXPECT_EQ(ErrorOf([&] { properties->Add("SVN:EXTERNAL|2|frmMain", com::Variant("x")); }), 3367);
  properties->Add("Keep", com::Variant("me"));
  properties->Remove("svn:external|2|frmMain");
  EXPECT_EQ(ErrorOf([&] { properties->Remove("svn:external|2|frmMain"); }), 3265);

  app->CloseCurrentDatabase();
  // With no database open, the project type is acNull and reading properties raises 2467.
  EXPECT_EQ(app->CurrentProject()->ProjectType(), host::acNull);
  EXPECT_EQ(ErrorOf([&] { app->CurrentProject()->Properties(); }), 2467);
  app->OpenCurrentDatabase(path);
  // Options and the remaining property were kept in the file. Count is 1 because the other
  // property was removed.
  EXPECT_EQ(app->GetOption("Show Status Bar"), com::Variant(false));
  EXPECT_EQ(app->GetOption("Default Font Size"), com::Variant(std::int32_t{14}));
  EXPECT_EQ(app->CurrentProject()->Properties()->Item("keep")->Value().toString(), "me");
  EXPECT_EQ(app->CurrentProject()->Properties()->Count(), 1);
  EXPECT_EQ(app->CurrentProject()->ProjectType(), host::acMDB);
  EXPECT_EQ(app->CurrentProject()->FullName(), path);
}

TEST_F(Host, DomainFunctionsCountAndReadTheFirstRow) {
  Start(11);
  app->CurrentDb()->Execute("INSERT INTO Customers (ID, Name) VALUES (1, 'Anna')");
  // The Null name makes DCount of Name differ from DCount of "*": 2 rows against 3.
  app->CurrentDb()->Execute("INSERT INTO Customers (ID, Name) VALUES (2, Null)");
  app->CurrentDb()->Execute("INSERT INTO Customers (ID, Name) VALUES (3, 'Carl')");
  struct Case {
    std::string expression, domain, criteria;
    int count;
    com::Variant first;
  };
  // DFirst returns the value of the first row that matches, and Null when no row matches (the ID =
  // 9 case).
  const Case cases[] = {
      {"*", "Customers", "", 3, {}},
      {"Name", "Customers", "", 2, com::Variant("Anna")},
      {"ID", "Customers", "ID > 1", 2, com::Variant(std::int32_t{2})},
      {"Name", "Customers", "ID = 3", 1, com::Variant("Carl")},
      {"Name", "Customers", "ID = 9", 0, com::Variant::Null()},
      // Names already in brackets are taken as they are.
      {"[Name]", "[Customers]", "[ID] = 3", 1, com::Variant("Carl")},
      {"*", "[Customers]", "", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression + " in " + c.domain + " where " + c.criteria);
    EXPECT_EQ(app->DCount(c.expression, c.domain, c.criteria), c.count);
    // DFirst is not checked for "*".
    if (c.expression != "*") {
      EXPECT_EQ(app->DFirst(c.expression, c.domain, c.criteria), c.first);
    }
  }
  // An unknown domain raises kInputTableNotFound.
  EXPECT_EQ(ErrorOf([&] { app->DCount("*", "NoSuchTable"); }), host::errors::kInputTableNotFound);
  app->CloseCurrentDatabase();
  // With no database open, domain functions raise 2046.
  EXPECT_EQ(ErrorOf([&] { app->DFirst("Name", "Customers"); }), 2046);
}

TEST_F(Host, VersionsDecideTheFileFormat) {
  struct Case {
    int version;
    host::AcNewDatabaseFormat format;
    const char* file;
    int error;
    FileFormat made;
  };
  // Version 9 makes FileFormat::Access2000 and version 11 makes Access2002_2003 by default;
  // version 11 refuses the 2007 format with 2498, while versions 12 and 14 make it.
  const Case cases[] = {
      {9, host::acNewDatabaseFormatUserDefault, "a.mdb", 0, FileFormat::Access2000},
      {11, host::acNewDatabaseFormatUserDefault, "b.mdb", 0, FileFormat::Access2002_2003},
      {11, host::acNewDatabaseFormatAccess2007, "c.accdb", 2498, FileFormat::Access2007},
      {12, host::acNewDatabaseFormatAccess2007, "d.accdb", 0, FileFormat::Access2007},
      {14, host::acNewDatabaseFormatUserDefault, "e.accdb", 0, FileFormat::Access2007},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto other = StandinApplication::Create({c.version, {}, nullptr});
    const std::string file = (dir / c.file).string();
    EXPECT_EQ(ErrorOf([&] { other->NewCurrentDatabase(file, c.format); }), c.error);
    if (c.error) continue;
    EXPECT_EQ(other->CurrentFile()->format(), c.made);
    // Creating again while the file is open raises 7731; once it is closed, the existing file
    // raises 7865.
    EXPECT_EQ(ErrorOf([&] { other->NewCurrentDatabase(file, c.format); }), 7731);
    other->CloseCurrentDatabase();
    EXPECT_EQ(ErrorOf([&] { other->NewCurrentDatabase(file, c.format); }), 7865);
  }
  // An older host does not read the newer format.
  auto old = StandinApplication::Create({11, {}, nullptr});
  // Version 11 cannot open the .accdb made above (3343) and is left with no open project.
  EXPECT_EQ(ErrorOf([&] { old->OpenCurrentDatabase((dir / "d.accdb").string()); }), 3343);
  EXPECT_EQ(old->CurrentProject()->ProjectType(), host::acNull);
  // 13 is not an accepted version, so Create throws std::invalid_argument.
  EXPECT_THROW(StandinApplication::Create({13, {}, nullptr}), std::invalid_argument);
}

}  // namespace
}  // namespace standin
