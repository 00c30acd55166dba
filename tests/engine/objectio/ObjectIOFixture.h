/*
 * Gives each object file test its own temporary folder and global add-in state around a
 * `standin::StandinApplication` of one host version. The constructor points APPDATA at the
 * temporary folder before any global is made. It then wires the application, the settings and an
 * enabled log writer into the globals scope. A test calls `NewDatabase` or `NewServerProject`
 * before it loads or exports objects. The test then reads back what the code under test logged
 * through `LogEntries` and `CountLog`. The text constants and builders below supply design texts
 * for `Load` and for object files written by hand.
 */
#pragma once
// A fresh add-in state over the Access stand-in for the object file tests: a new database of
// the chosen host version, a project folder, English texts and a log file that the tests read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uSettingsManager.h"
#include "platform/text/TextFile.h"
#include "standins/access/app/Application.h"
#include "support/TempDir.h"

namespace enginetest {

namespace fs = std::filesystem;

class ObjectIOEnvironment {
 public:
  explicit ObjectIOEnvironment(int version,
                               std::shared_ptr<host::ado::ConnectionFactory> servers = nullptr) {
    // The last argument 1 overwrites any APPDATA already set, so each environment uses its own
    // folder even when tests run one after another in one process.
    setenv("APPDATA", (temp_.path() / "appdata").c_str(), 1);
    fs::create_directories(temp_.path() / "appdata");
    globals_ = std::make_unique<tavro::TGlobalsScope>();
    // `globals_` holds a scope object, and the second dereference reaches the globals inside it,
    // which every setting below fills.
    tavro::TGlobals& g = **globals_;
    g.AccessVersion = version;
    standin::ApplicationOptions options;
    options.version = version;
    options.servers = std::move(servers);
    app_ = standin::StandinApplication::Create(options);
    g.Application = app_;
    g.SettingsManager = std::make_unique<tavro::TSettingsManager>(false);
    g.SettingsManager->Language = 2000;
    // The trailing "/" is appended, so the folder is stored with a closing separator.
    g.SettingsManager->ProjectFolder = Project().string() + "/";
    fs::create_directories(Project());
    g.LogWriter = std::make_unique<tavro::TLogWriter>(temp_.path() / "test.log");
    g.LogWriter->Enabled = true;
  }
  // A destructor that let an exception escape would end the program, so a failing close is
  // swallowed. The close is only tried while a file is open.
  ~ObjectIOEnvironment() {
    try {
      if (app_->CurrentFile()) app_->CloseCurrentDatabase();
    } catch (...) {
    }
  }

  // A new file database (".mdb" below version 12, ".accdb" from 12 on).
  void NewDatabase() {
    // Version 11 gives db.mdb, while 12 and 14 give db.accdb.
    const std::string ext = app_->Version() >= 12 ? ".accdb" : ".mdb";
    app_->NewCurrentDatabase((temp_.path() / ("db" + ext)).string());
  }

  // A new server project on the stand-in SQL Server (a catalog below the temporary folder).
  void NewServerProject() {
    // This is set before `NewAccessProject` so that the catalog is created below this test's
    // folder.
    setenv("TAVRO_SQLSERVER_DIR", (temp_.path() / "server").c_str(), 1);
    fs::create_directories(temp_.path() / "server");
    app_->NewAccessProject((temp_.path() / "shop.adp").string(),
                           "Provider=SQLOLEDB.1;Integrated Security=SSPI;Data "
                           "Source=(local)\\SQLEXPRESS;Initial Catalog=Shop");
  }

  standin::StandinApplication& App() { return *app_; }
  tavro::TSettingsManager& Settings() { return *(*globals_)->SettingsManager; }
  fs::path Project() const { return temp_.path() / "project"; }
  fs::path Temp() const { return temp_.path(); }

  // Writes a design text as the host would read it (ANSI, CR LF) and loads it.
  void Load(host::AcObjectType type, const std::string& name, const std::string& text) {
    // Every call reuses the same name and removes the file after loading, so no earlier text
    // survives into the next load.
    const fs::path file = temp_.path() / "load.txt";
    platform::WriteTextFile(file, text);
    app_->LoadFromText(type, name, file.string());
    fs::remove(file);
  }

  // The entry texts of the log (what follows the time stamp).
  std::vector<std::string> LogEntries() const {
    std::vector<std::string> entries;
    const fs::path file = temp_.path() / "test.log";
    // After `ClearLog`, or before anything is logged, there is no file, and the result is an empty
    // list rather than an error.
    if (!fs::exists(file)) return entries;
    for (const std::string& line : platform::ReadTextLines(file)) {
      // The separator is four bytes long, so `substr(mark + 4)` starts right after it. Lines
      // without it are skipped.
      const auto mark = line.find(" \xC2\xB7 ");
      if (mark != std::string::npos) entries.push_back(line.substr(mark + 4));
    }
    return entries;
  }
  // Each entry that contains `part` counts once, however often `part` occurs in it.
  int CountLog(const std::string& part) const {
    int count = 0;
    for (const std::string& entry : LogEntries()) {
      if (entry.find(part) != std::string::npos) ++count;
    }
    return count;
  }
  void ClearLog() { fs::remove(temp_.path() / "test.log"); }

 private:
  // Members are destroyed in reverse order, so `app_` and then `globals_` go before the temporary
  // folder they use is removed.
  testsupport::TempDir temp_;
  std::unique_ptr<tavro::TGlobalsScope> globals_;
  std::shared_ptr<standin::StandinApplication> app_;
};

// Texts in the shape of the host's exports.
inline const std::string kFormText =
    "Version =20\n"
    "VersionRequired =20\n"
    "Begin Form\n"
    "    RecordSelectors = NotDefault\n"
    "    Width =5669\n"
    "    Caption =\"Kunden \xC3\x9C"
    "bersicht\"\n"
    "    Begin\n"
    "        Begin Section\n"
    "            Height =2268\n"
    "            Name =\"Detail\"\n"
    "            Begin\n"
    "                Begin CommandButton\n"
    "                    Left =566\n"
    "                    Top =566\n"
    "                    Name =\"cmdOK\"\n"
    "                    Caption =\"OK\"\n"
    "                    OnClick =\"[Event Procedure]\"\n"
    "                End\n"
    "            End\n"
    "        End\n"
    "    End\n"
    "End\n"
    "CodeBehindForm\n"
    "Attribute VB_GlobalNameSpace = False\n"
    "Attribute VB_Creatable = True\n"
    "Attribute VB_PredeclaredId = True\n"
    "Attribute VB_Exposed = False\n"
    "Option Compare Database\n"
    "\n"
    "Private Sub cmdOK_Click()\n"
    "    DoCmd.Close\n"
    "End Sub\n";

inline const std::string kReportText =
    "Version =20\n"
    "VersionRequired =20\n"
    "Begin Report\n"
    "    Width =9070\n"
    "    Caption =\"Ums\xC3\xA4tze\"\n"
    "    Begin\n"
    "        Begin Section\n"
    "            Height =567\n"
    "            Name =\"Detail\"\n"
    "        End\n"
    "    End\n"
    "End\n";

inline const std::string kMacroText =
    "Version =196611\n"
    "ColumnsShown =0\n"
    "Begin\n"
    "    Action =\"Beep\"\n"
    "End\n";

inline std::string ModuleText(const std::string& name) {
  return "Attribute VB_Name = \"" + name +
         "\"\n"
         "Option Compare Database\n"
         "Option Explicit\n"
         "\n"
         "Public Sub Greet()\n"
         "    MsgBox \"Gr\xC3\xBC\xC3\x9F Gott\"\n"
         "End Sub\n";
}

// The SQL is placed between quotes unchanged, so quotes and line breaks inside it must already be
// in the exported escaped form, as the golden test passes them.
inline std::string QueryText(const std::string& sql) {
  return "dbMemo \"SQL\" =\"" +
         sql +
         "\"\n"
         "dbMemo \"Connect\" =\"\"\n"
         "dbBoolean \"ReturnsRecords\" =\"-1\"\n"
         "dbInteger \"ODBCTimeout\" =\"60\"\n"
         "Begin\n"
         "End\n";
}

inline const std::string kPageText =
    "<HTML>\n<HEAD>\n<TITLE>Seite</TITLE>\n</HEAD>\n<BODY>\n<P>Z\xC3\xA4hlerstand</P>\n"
    "</BODY>\n</HTML>\n";

// Only the `SetField` argument varies, so two calls with different fields give two texts that
// differ, which the data macro round trip needs.
inline std::string DataMacroText(const std::string& field) {
  return "<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\"?>\n"
         "<DataMacros "
         "xmlns=\"http://schemas.microsoft.com/office/accessservices/2009/11/application\">\n"
         "  <DataMacro Event=\"BeforeChange\">\n"
         "    <Statements>\n"
         "      <Action Name=\"SetField\"><Argument Name=\"Field\">" +
         field +
         "</Argument></Action>\n"
         "    </Statements>\n"
         "  </DataMacro>\n"
         "</DataMacros>\n";
}

}  // namespace enginetest
