#pragma once
// The host application as the add-in sees it: Application, DoCmd, CurrentProject, CurrentData
// and the lists of all objects of a kind, with the numbers Access uses for them.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Ado.h"
#include "addin/host/Dao.h"
#include "addin/host/Office.h"
#include "addin/host/Vbe.h"
#include "platform/com/Variant.h"

namespace host {

// Object types of the host (AcObjectType).
enum AcObjectType : int {
  acDefault = -1,
  acTable = 0,
  acQuery = 1,
  acForm = 2,
  acReport = 3,
  acMacro = 4,
  acModule = 5,
  acDataAccessPage = 6,
  acServerView = 7,
  acDiagram = 8,
  acStoredProcedure = 9,
  acFunction = 10,
  acTableDataMacro = 12,
};

// CurrentProject.ProjectType (AcProjectType).
enum AcProjectType : int {
  acNull = 0,
  acADP = 1,
  acMDB = 2,
};

// Application.Quit and DoCmd.Quit (AcQuitOption).
enum AcQuitOption : int {
  acQuitPrompt = 0,
  acQuitSaveAll = 1,
  acQuitSaveNone = 2,
};

// SysCmd actions used by the add-in.
enum AcSysCmdAction : int {
  acSysCmdAccessVer = 7,
  acSysCmdMakeCompiledFile = 603,  // SysCmd(603, source, target): writes an MDE/ADE/ACCDE
};

// RunCommand numbers used by the add-in (AcCommand).
enum AcCommand : int {
  acCmdAppMaximize = 10,
  acCmdCompileAllModules = 125,
  acCmdCompileAndSaveAllModules = 126,
  acCmdSaveAllModules = 280,
};

// NewCurrentDatabase file formats (AcNewDatabaseFormat).
enum AcNewDatabaseFormat : int {
  acNewDatabaseFormatUserDefault = 0,
  acNewDatabaseFormatAccess2000 = 9,
  acNewDatabaseFormatAccess2002 = 10,
  acNewDatabaseFormatAccess2007 = 12,
};

// AccessObject.CurrentView (AcCurrentView).
enum AcCurrentView : int {
  acCurViewDesign = 0,
  acCurViewFormBrowse = 1,
  acCurViewDatasheet = 2,
};

// Module.Type (AcModuleType).
enum AcModuleType : int {
  acStandardModule = 0,
  acClassModule = 1,
};

// A screen rectangle in pixels.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One property of an object list's item or of the current project.
class AccessObjectProperty {
 public:
  virtual ~AccessObjectProperty() = default;
  virtual std::string Name() const = 0;
  virtual com::Variant Value() const = 0;
  virtual void SetValue(const com::Variant& value) = 0;
};

// The properties of an item or of the current project; names are case-insensitive.
class AccessObjectProperties : public Collection<AccessObjectProperty> {
 public:
  // Adds a property; raises when one of that name exists.
  virtual void Add(const std::string& name, const com::Variant& value) = 0;
  // Removes a property; raises when there is none of that name.
  virtual void Remove(const std::string& name) = 0;
};

// One entry of AllForms, AllTables, ...
class AccessObject {
 public:
  virtual ~AccessObject() = default;
  virtual std::string Name() const = 0;
  virtual std::string FullName() const = 0;  // for server objects the name with its schema
  virtual com::DateTime DateCreated() const = 0;
  virtual com::DateTime DateModified() const = 0;
  virtual AcObjectType Type() const = 0;
  virtual int Attributes() const = 0;
  virtual bool IsLoaded() const = 0;
  virtual AcCurrentView CurrentView() const = 0;
  virtual std::shared_ptr<AccessObjectProperties> Properties() = 0;
};

using AllObjects = Collection<AccessObject>;

// A module of the database as the host's Modules collection gives it.
class Module {
 public:
  virtual ~Module() = default;
  virtual std::string Name() const = 0;
  virtual AcModuleType Type() const = 0;
  virtual int CountOfLines() const = 0;
};

class CurrentProject {
 public:
  virtual ~CurrentProject() = default;
  virtual AcProjectType ProjectType() const = 0;  // acNull when no database is open
  virtual std::string Path() const = 0;           // the folder, without a trailing separator
  virtual std::string Name() const = 0;           // the file name
  virtual std::string FullName() const = 0;       // folder, separator, file name
  virtual bool IsConnected() const = 0;
  virtual std::string BaseConnectionString() const = 0;  // empty for a file database
  // The connection to the server of a server project; nullptr for a file database.
  virtual std::shared_ptr<ado::Connection> Connection() = 0;
  virtual std::shared_ptr<AccessObjectProperties> Properties() = 0;
  virtual std::shared_ptr<AllObjects> AllForms() = 0;
  virtual std::shared_ptr<AllObjects> AllReports() = 0;
  virtual std::shared_ptr<AllObjects> AllMacros() = 0;
  virtual std::shared_ptr<AllObjects> AllModules() = 0;
  virtual std::shared_ptr<AllObjects> AllDataAccessPages() = 0;
};

class CurrentData {
 public:
  virtual ~CurrentData() = default;
  virtual std::shared_ptr<AllObjects> AllTables() = 0;
  virtual std::shared_ptr<AllObjects> AllQueries() = 0;
  virtual std::shared_ptr<AllObjects> AllViews() = 0;
  virtual std::shared_ptr<AllObjects> AllStoredProcedures() = 0;
  virtual std::shared_ptr<AllObjects> AllDatabaseDiagrams() = 0;
  virtual std::shared_ptr<AllObjects> AllFunctions() = 0;
};

class DoCmd {
 public:
  virtual ~DoCmd() = default;
  // Runs a built-in command (AcCommand); raises when it cannot run now.
  virtual void RunCommand(int command) = 0;
  virtual void DeleteObject(AcObjectType type, const std::string& name) = 0;
  virtual void Rename(const std::string& newName, AcObjectType type,
                      const std::string& oldName) = 0;
  // Selects an object in the navigation pane (CurrentObjectType/Name then report it).
  virtual void SelectObject(AcObjectType type, const std::string& name,
                            bool inDatabaseWindow = true) = 0;
  virtual void Quit(AcQuitOption option = acQuitSaveAll) = 0;
};

// The test framework's suite result: counts and the run time.
struct TestSummary {
  int total = 0;
  int passed = 0;
  int ignored = 0;
  int failed = 0;
  double elapsedSeconds = 0.0;
};

class Application;

// The unit-test framework's suite object (AccUnit's test suite).
class TestSuite {
 public:
  virtual ~TestSuite() = default;
  // Runs every test of the host's current database.
  virtual TestSummary RunAll(Application& host) = 0;
};

class Application {
 public:
  virtual ~Application() = default;

  // SysCmd(7) gives the version text ("11.0"); SysCmd(603, source, target) writes the
  // compiled file of `source` to `target`.
  virtual com::Variant SysCmd(int action, const com::Variant& argument1 = {},
                              const com::Variant& argument2 = {}) = 0;
  virtual int Build() const = 0;

  virtual void SaveAsText(AcObjectType type, const std::string& name,
                          const std::string& fileName) = 0;
  virtual void LoadFromText(AcObjectType type, const std::string& name,
                            const std::string& fileName) = 0;

  virtual void OpenCurrentDatabase(const std::string& file, bool exclusive = false,
                                   const std::string& password = {}) = 0;
  virtual void CloseCurrentDatabase() = 0;
  virtual void NewCurrentDatabase(const std::string& file,
                                  AcNewDatabaseFormat format = acNewDatabaseFormatUserDefault) = 0;
  virtual void NewAccessProject(const std::string& file, const std::string& connection) = 0;

  // The object selected in the navigation pane; type -1 (acDefault) when none.
  virtual int CurrentObjectType() = 0;
  virtual std::string CurrentObjectName() = 0;

  virtual bool IsCompiled() = 0;
  // Runs a public procedure of a standard module; raises when there is none of that name.
  virtual com::Variant Run(const std::string& procedure,
                           const std::vector<com::Variant>& arguments = {}) = 0;
  // Runs a built-in command (AcCommand), as DoCmd.RunCommand does.
  virtual void RunCommand(int command) = 0;
  // Turns screen updates on or off; the text shows in the status bar (empty: the host's own).
  virtual void Echo(bool on, const std::string& statusBarText = {}) = 0;
  virtual void RefreshDatabaseWindow() = 0;
  virtual void Quit(AcQuitOption option = acQuitSaveAll) = 0;
  // The status the host process ends with when it quits (0: success), for a build that ran
  // without a person; a host that has none ignores it.
  virtual void SetExitStatus(int status) { (void)status; }

  // The domain functions over a table or query of the open database (`domain`): DCount counts
  // the rows where `expression` is not Null ("*": every row) and the criteria hold; DFirst
  // gives `expression` of the first such row, Null when there is none. The criteria are a
  // WHERE clause without the word; names may be given with their brackets or without.
  virtual int DCount(const std::string& expression, const std::string& domain,
                     const std::string& criteria = {}) = 0;
  virtual com::Variant DFirst(const std::string& expression, const std::string& domain,
                              const std::string& criteria = {}) = 0;

  // Options of the Options dialog, by name; an unknown name raises.
  virtual com::Variant GetOption(const std::string& name) = 0;
  virtual void SetOption(const std::string& name, const com::Variant& value) = 0;

  // The main window: its handle (0 when there is none) and its rectangle.
  virtual std::intptr_t hWndAccessApp() = 0;
  virtual std::optional<Rect> MainWindowRect() = 0;
  // The host process: its command-line arguments (without the program) and its id.
  virtual std::vector<std::string> CommandLineArguments() = 0;
  virtual std::int64_t ProcessId() = 0;

  virtual std::shared_ptr<host::DoCmd> DoCmd() = 0;
  virtual std::shared_ptr<host::CurrentProject> CurrentProject() = 0;
  virtual std::shared_ptr<host::CurrentData> CurrentData() = 0;
  // The open file database; nullptr when none is open or the project is a server project.
  virtual std::shared_ptr<dao::Database> CurrentDb() = 0;
  // A module of the open database by name; raises when there is none.
  virtual std::shared_ptr<host::Module> Modules(const std::string& name) = 0;
  virtual std::shared_ptr<vbe::VBE> VBE() = 0;
  // The host's command bars; nullptr while the host has none to offer. Their update event fires
  // after every selection, window or database change and after every command.
  virtual std::shared_ptr<office::CommandBars> CommandBars() = 0;
  // The add-ins the host has loaded, by ProgID; nullptr while the host has none to offer.
  virtual std::shared_ptr<office::COMAddIns> COMAddIns() = 0;
  // The unit-test framework's suite; nullptr when it cannot be created (the database does not
  // reference the framework's library).
  virtual std::shared_ptr<TestSuite> CreateTestSuite() = 0;
};

}  // namespace host
