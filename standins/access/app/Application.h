#pragma once
// The Access stand-in's application: opens, creates and closes database files and server
// projects, keeps design objects as text, the VBA project, host options and the selection of
// the navigation pane, and offers them through the host interfaces.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "standins/access/app/DesignText.h"
#include "standins/access/data/DatabaseFile.h"

namespace standin {

// The host versions the stand-in can be: 9 (2000), 10 (2002), 11 (2003), 12 (2007), 14 (2010).
bool IsSupportedVersion(int version);
// The version named by ACCESS_STANDIN_VERSION, else `fallback`; raises std::invalid_argument
// for a value that is not a supported version.
int VersionFromEnvironment(int fallback = 11);
// The GUID of the unit-test framework's library; a project referencing it can run its tests.
inline constexpr const char* kTestFrameworkGuid = "{4D92B0E4-E59B-4DD5-8B52-B1AEF82B8941}";

struct ApplicationOptions {
  int version = 11;
  // The host's command line as the add-in reads it (without the program).
  std::vector<std::string> commandLine;
  // Connects server projects; without one, the stand-in SQL Server (TAVRO_SQLSERVER_DIR).
  std::shared_ptr<host::ado::ConnectionFactory> servers;
};

// A procedure of a unit-test class and its outcome.
struct UnitTestResult {
  std::string testClass;
  std::string test;
  enum class Outcome { Passed, Failed, Ignored } outcome = Outcome::Passed;
};

class StandinApplication : public host::Application,
                           public std::enable_shared_from_this<StandinApplication> {
 public:
  static std::shared_ptr<StandinApplication> Create(ApplicationOptions options);
  ~StandinApplication() override;

  // --- host::Application ---
  com::Variant SysCmd(int action, const com::Variant& argument1 = {},
                      const com::Variant& argument2 = {}) override;
  int Build() const override;
  void SaveAsText(host::AcObjectType type, const std::string& name,
                  const std::string& fileName) override;
  void LoadFromText(host::AcObjectType type, const std::string& name,
                    const std::string& fileName) override;
  void OpenCurrentDatabase(const std::string& file, bool exclusive = false,
                           const std::string& password = {}) override;
  void CloseCurrentDatabase() override;
  void NewCurrentDatabase(
      const std::string& file,
      host::AcNewDatabaseFormat format = host::acNewDatabaseFormatUserDefault) override;
  void NewAccessProject(const std::string& file, const std::string& connection) override;
  int CurrentObjectType() override;
  std::string CurrentObjectName() override;
  bool IsCompiled() override;
  com::Variant Run(const std::string& procedure,
                   const std::vector<com::Variant>& arguments = {}) override;
  void Echo(bool on, const std::string& statusBarText = {}) override;
  void RefreshDatabaseWindow() override;
  void Quit(host::AcQuitOption option = host::acQuitSaveAll) override;
  void SetExitStatus(int status) override;
  int DCount(const std::string& expression, const std::string& domain,
             const std::string& criteria = {}) override;
  com::Variant DFirst(const std::string& expression, const std::string& domain,
                      const std::string& criteria = {}) override;
  com::Variant GetOption(const std::string& name) override;
  void SetOption(const std::string& name, const com::Variant& value) override;
  std::intptr_t hWndAccessApp() override;
  std::optional<host::Rect> MainWindowRect() override;
  std::vector<std::string> CommandLineArguments() override;
  std::int64_t ProcessId() override;
  std::shared_ptr<host::DoCmd> DoCmd() override;
  std::shared_ptr<host::CurrentProject> CurrentProject() override;
  std::shared_ptr<host::CurrentData> CurrentData() override;
  std::shared_ptr<host::dao::Database> CurrentDb() override;
  std::shared_ptr<host::Module> Modules(const std::string& name) override;
  std::shared_ptr<host::vbe::VBE> VBE() override;
  std::shared_ptr<host::office::CommandBars> CommandBars() override;
  std::shared_ptr<host::office::COMAddIns> COMAddIns() override;
  std::shared_ptr<host::TestSuite> CreateTestSuite() override;

  void RunCommand(int command) override;

  // --- what DoCmd does ---
  void DeleteObject(host::AcObjectType type, const std::string& name);
  void Rename(const std::string& newName, host::AcObjectType type, const std::string& oldName);
  void SelectObject(host::AcObjectType type, const std::string& name);

  // --- the stand-in's own controls (the window, the headless program, tests) ---
  int Version() const;
  std::string VersionText() const;  // "11.0"
  // The open file (database or server project); nullptr when none is open.
  std::shared_ptr<DatabaseFile> CurrentFile() const;
  host::AcProjectType ProjectType() const;
  // The connection of a server project (empty otherwise) and whether it is connected.
  std::string ServerConnectionString() const;
  std::shared_ptr<host::ado::Connection> ServerConnection();

  // Locks the VBA project for viewing with a password, or unlocks it (a wrong password raises).
  void LockProject(const std::string& password);
  void UnlockProject(const std::string& password);
  // Selects a component in the VBA editor's project window; empty selects none.
  void SelectVBComponent(const std::string& name);
  std::string SelectedComponentName() const;
  // The text of a design object as it is kept (nullopt when there is none).
  std::optional<std::string> DesignObjectText(DesignKind kind, const std::string& name);
  // The procedures run through Run in the open database, oldest first.
  std::vector<std::string> RunCalls();
  // The first compile error of the last compile command, if it failed.
  std::optional<std::string> LastCompileError() const;
  // Runs every unit test of the open database.
  std::vector<UnitTestResult> RunUnitTests();
  bool QuitRequested() const;
  // The status an add-in asked the process to end with; 0 unless one did.
  int ExitStatus() const;
  bool EchoOn() const;
  // The status bar text the last Echo gave (empty: the host's own).
  std::string StatusText() const;
  bool Maximized() const;

  // Hooks of the window and of later extensions.
  void SetMainWindow(std::function<std::intptr_t()> handle,
                     std::function<std::optional<host::Rect>()> rect);
  void SetCommandBars(std::shared_ptr<host::office::CommandBars> bars);
  // The VBA editor's command bars and the loaded add-ins, once the user-interface side has them.
  void SetVbeCommandBars(std::shared_ptr<host::office::CommandBars> bars);
  std::shared_ptr<host::office::CommandBars> VbeCommandBars() const;
  void SetCOMAddIns(std::shared_ptr<host::office::COMAddIns> addIns);
  void SetQuitHandler(std::function<void()> handler);
  // Called after every change of the open database, its objects or the selection.
  void AddChangeListener(std::function<void()> listener);

  struct State;

 private:
  explicit StandinApplication(ApplicationOptions options);
  std::unique_ptr<State> state_;
};

}  // namespace standin
