#pragma once
// Shared inside the application side: the application's state and small helpers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin/host/Access.h"
#include "addin/host/HostError.h"
#include "standins/access/app/Application.h"
#include "standins/access/app/DesignText.h"
#include "standins/access/data/DatabaseFile.h"

namespace standin {

// Error numbers of the application side (the host's own numbers where it has them).
namespace apperr {
inline constexpr int kInvalidArgument = 5;
inline constexpr int kFileNotFound = 53;
inline constexpr int kCannotImport = 2128;
inline constexpr int kCommandNotAvailable = 2046;
inline constexpr int kInvalidName = 2091;
inline constexpr int kCannotSaveOutput = 2302;
inline constexpr int kObjectClosed = 2467;
inline constexpr int kInvalidObjectType = 2487;
inline constexpr int kModuleNotFound = 2516;
inline constexpr int kProcedureNotFound = 2517;
inline constexpr int kAlreadyOpen = 7731;
inline constexpr int kCannotCreateCompiled = 7802;
inline constexpr int kDatabaseExists = 7865;
inline constexpr int kCannotOpenDatabase = 7866;
inline constexpr int kObjectNotFound = 7874;
inline constexpr int kNotValidName = 3125;
inline constexpr int kCompiledFileRefuses = 29045;
inline constexpr int kNameConflict = 32813;
inline constexpr int kProjectProtected = 50289;
}  // namespace apperr

[[noreturn]] inline void Raise(int number, const std::string& message) {
  throw host::HostError(number, message);
}

bool EqualsNoCase(const std::string& a, const std::string& b);

// The MSysObjects type of a host object type (0 for tables, which have several).
int MsysTypeOf(host::AcObjectType type);

struct StandinApplication::State {
  ApplicationOptions options;
  std::shared_ptr<DatabaseFile> file;
  host::AcProjectType projectType = host::acNull;
  std::string connectionString;
  std::shared_ptr<host::ado::Connection> server;
  int selectedType = host::acDefault;
  std::string selectedName;
  std::string selectedComponent;
  std::vector<std::pair<std::string, com::Variant>> sessionOptions;
  std::optional<std::string> lastCompileError;
  bool quitRequested = false;
  int exitStatus = 0;
  bool echo = true;
  std::string statusText;  // set by Echo; empty: the host's own
  bool maximized = false;
  std::function<std::intptr_t()> windowHandle;
  std::function<std::optional<host::Rect>()> windowRect;
  std::shared_ptr<host::office::CommandBars> commandBars;
  std::shared_ptr<host::office::CommandBars> vbeCommandBars;
  std::shared_ptr<host::office::COMAddIns> comAddIns;
  std::function<void()> quitHandler;
  std::vector<std::function<void()>> listeners;

  // The open file; raises "not available" naming the action when none is open.
  DatabaseFile& RequireFile(const std::string& action) const;
  // The open file database's DAO object; raises for a server project or none.
  std::shared_ptr<host::dao::Database> RequireDao(const std::string& action) const;
  void Changed() const;
};

// Setting keys of the project.
namespace setting {
inline constexpr const char* kProjectType = "ProjectType";  // "ADP" for a server project
inline constexpr const char* kConnection = "Connection";
inline constexpr const char* kCompiled = "Compiled";          // "1" / "0"
inline constexpr const char* kCompiledFile = "CompiledFile";  // "1" in an MDE/ACCDE/ADE
inline constexpr const char* kVbaName = "VbaName";
inline constexpr const char* kVbaDescription = "VbaDescription";
inline constexpr const char* kVbaHelpContext = "VbaHelpContextID";
inline constexpr const char* kVbaHelpFile = "VbaHelpFile";
inline constexpr const char* kVbaPassword = "VbaPassword";  // set while the project is locked
}  // namespace setting

// Forms, reports, modules: what has VBA code of its own.
bool HasCode(DesignKind kind, const std::string& text);
// The compile state after a change of code.
void ClearCompiled(DatabaseFile& file);

// The VBA code of every component: name, code, standard module or not.
struct ComponentCode {
  std::string name;
  host::vbe::ComponentType type = host::vbe::vbext_ct_StdModule;
  std::string code;
  std::string objectName;  // the module, form or report it belongs to
  DesignKind objectKind = DesignKind::Module;
};
std::vector<ComponentCode> ListComponents(DatabaseFile& file);
// One component by its name, read without the others.
std::optional<ComponentCode> FindComponent(DatabaseFile& file, const std::string& name);

// Adapters (defined beside the classes they make).
std::shared_ptr<host::vbe::VBE> MakeVbe(std::shared_ptr<StandinApplication> app);
std::shared_ptr<host::CurrentProject> MakeCurrentProject(std::shared_ptr<StandinApplication> app);
std::shared_ptr<host::CurrentData> MakeCurrentData(std::shared_ptr<StandinApplication> app);
std::shared_ptr<host::DoCmd> MakeDoCmd(std::shared_ptr<StandinApplication> app);
std::shared_ptr<host::TestSuite> MakeTestSuite(std::shared_ptr<StandinApplication> app);
// The built-in references of a new project (the VBA and host libraries) for a version.
void AddBuiltInReferences(DatabaseFile& file, int version);

}  // namespace standin
