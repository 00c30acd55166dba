#include "AddinFixture.h"

#include <QCoreApplication>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "standins/access/app/Application.h"
#include "standins/access/ui/Host.h"

namespace addintest {

namespace fs = std::filesystem;

fs::path ModuleFile() {
  return fs::path(TAVRO_BINARY_DIR) / "addin" / "module" / "tavro_svn.so";
}

fs::path Regsvr32Program() {
  return fs::path(TAVRO_BINARY_DIR) / "standins" / "regsvr32" / "regsvr32";
}

// registry_ is built on the same folder that TAVRO_REGISTRY_DIR names, so keys written through
// Registry() are the ones the other programs are pointed at.
AddinTest::AddinTest() : registry_(tmp_.path() / "registry") {
  SetEnv("TAVRO_REGISTRY_DIR", (tmp_.path() / "registry").string());
  SetEnv("APPDATA", (tmp_.path() / "appdata").string());
  SetEnv("TORTOISEPROC_HEADLESS", "1");
  SetEnv("TORTOISEPROC_LOG", (tmp_.path() / "TortoiseProc.log").string());
  SetEnv("TAVRO_WINDOW_DIR", (tmp_.path() / "windows").string());
  SetEnv("TAVRO_UI_SCRIPT", (tmp_.path() / "ui-script.txt").string());
  SetEnv("LC_ALL", "C.UTF-8");
  fs::create_directories(tmp_.path() / "appdata");
  // The script file exists empty from the start; UiScript appends to it, so answers pile up in the
  // order of the calls.
  testsupport::WriteBytes(tmp_.path() / "ui-script.txt", "");
}

void AddinTest::SetEnv(const char* name, const std::string& value) {
  // Each guard lives in environment_ until the fixture is destroyed.
  environment_.push_back(std::make_unique<testsupport::EnvGuard>(name, value));
}

void AddinTest::RegisterTortoiseProc() {
  const auto key = registry_.CreateKey(platform::Hive::LocalMachine, "SOFTWARE\\TortoiseSVN");
  ASSERT_TRUE(key);
  key->WriteString(
      "ProcPath",
      (fs::path(TAVRO_BINARY_DIR) / "standins" / "tortoiseproc" / "TortoiseProc").string());
}

std::string AddinTest::TortoiseLogText() const {
  const fs::path log = tmp_.path() / "TortoiseProc.log";
  return fs::exists(log) ? testsupport::ReadBytes(log) : std::string();
}

// Rereads the whole log about every 20 ms and counts finished runs, not started ones, so it
// returns only after the runs have ended; after one minute it records a failure and returns what
// it has.
std::vector<std::string> AddinTest::WaitForTortoiseRuns(int runs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  for (;;) {
    std::vector<std::string> started;
    int finished = 0;
    std::istringstream lines(TortoiseLogText());
    for (std::string line; std::getline(lines, line);) {
      if (const auto at = line.find("] run: "); at != std::string::npos) {
        // Seven characters skip "] run: ", so "[3] run: /command:log" yields "/command:log".
        started.push_back(line.substr(at + 7));
      }
      if (line.find("] done: exit code") != std::string::npos) ++finished;
    }
    if (finished >= runs) return started;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "TortoiseProc did not finish " << runs << " runs:\n" << TortoiseLogText();
      return started;
    }
    // Pending events of this process are handled while waiting, so work the runs depend on here
    // can go on.
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

fs::path AddinTest::PrepareProject(
    bool tortoise, bool workingCopy,
    const std::vector<std::pair<std::string, std::string>>& settings) {
  if (tortoise) RegisterTortoiseProc();
  WriteConfiguration(settings);
  const fs::path project = Temp() / "project";
  if (workingCopy) {
    MakeWorkingCopy(project);
  } else {
    fs::create_directories(project);
  }
  return project;
}

void AddinTest::WriteConfiguration(
    const std::vector<std::pair<std::string, std::string>>& settings) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<TAVRO>\n<Settings>\n";
  for (const auto& [name, value] : settings) {
    // Each pair becomes one element named by the setting, e.g. {"Logging", "True"} gives <Logging
    // value="True"/>.
    xml += "<" + name + " value=\"" + value + "\"/>\n";
  }
  xml += "</Settings>\n</TAVRO>\n";
  fs::create_directories(tmp_.path() / "appdata" / "TAVRO");
  testsupport::WriteBytes(tmp_.path() / "appdata" / "TAVRO" / "tavro_svn.cfg", xml);
}

void AddinTest::UiScript(const std::vector<std::string>& lines) {
  std::ofstream script(tmp_.path() / "ui-script.txt", std::ios::app);
  for (const auto& line : lines) script << line << '\n';
}

std::string AddinTest::UiLog() const {
  const fs::path log = tmp_.path() / "ui-script.txt.log";
  return fs::exists(log) ? testsupport::ReadBytes(log) : std::string();
}

ProgramRun AddinTest::Regsvr32(bool unregister) const {
  std::vector<std::string> args;
  if (unregister) args.push_back("/u");
  args.push_back(ModuleFile().string());
  return testsupport::RunCaptured(Regsvr32Program(), args, tmp_.path());
}

std::string AddinTest::Svn(const std::vector<std::string>& args) const {
  // The fixed flags come first, so svn never stops for a prompt and prints less.
  std::vector<std::string> all{"--non-interactive", "--quiet"};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramRun run = testsupport::RunCaptured("svn", all, tmp_.path());
  EXPECT_EQ(run.exitCode, 0) << "svn " << args.front() << ": " << run.err;
  return run.out;
}

std::string AddinTest::MakeWorkingCopy(const fs::path& folder) const {
  // The repository is named after the folder's last part, e.g. "project" gives "repo-project", so
  // working copies with different folder names get separate repositories.
  const fs::path repository = tmp_.path() / ("repo-" + folder.filename().string());
  const ProgramRun created =
      testsupport::RunCaptured("svnadmin", {"create", repository.string()}, tmp_.path());
  EXPECT_EQ(created.exitCode, 0) << created.err;
  const std::string url = "file://" + repository.string();
  Svn({"checkout", url, folder.string()});
  testsupport::WriteBytes(folder / "M_Start.def", "Attribute VB_Name = \"Start\"\r\n");
  Svn({"add", (folder / "M_Start.def").string()});
  Svn({"commit", "-m", "first", folder.string()});
  // Updating after the commit brings the whole working copy to the committed revision.
  Svn({"update", folder.string()});
  return url;
}

RibbonControlObject::RibbonControlObject(std::string id) : id_(std::move(id)) {
  AddMember({.name = "Id", .get = [this](const com::DispatchArgs&) { return com::Variant(id_); }});
}

ConnectedAddinTest::ConnectedAddinTest() = default;
ConnectedAddinTest::~ConnectedAddinTest() = default;

void ConnectedAddinTest::SetUp() {
  ASSERT_EQ(Regsvr32().exitCode, 0);
}

void ConnectedAddinTest::TearDown() {
  // The host, with its connected add-ins, goes before the directly loaded module is released.
  CloseHost();
  module_.reset();
}

standin::StandinHost& ConnectedAddinTest::StartHost(int version) {
  standin::HostOptions options;
  options.version = version;
  options.language = standin::HostLanguage::German;
  options.registryFolder = Temp() / "registry";
  host_ = std::make_unique<standin::StandinHost>(options);
  host_->Start();
  // Any message from starting fails the test, but the host is returned all the same.
  EXPECT_EQ(host_->Messages(), std::vector<std::string>{});
  return *host_;
}

std::shared_ptr<standin::StandinApplication> ConnectedAddinTest::App() {
  return host_->App();
}

void ConnectedAddinTest::CloseHost() {
  if (host_) host_->Close();
  host_.reset();
}

com::ComPtr<com::IDispatch> ConnectedAddinTest::AddIn() {
  auto object = App()->COMAddIns()->Item("tavro_svn.TAVRO")->Object();
  EXPECT_TRUE(object);
  return object;
}

fs::path ConnectedAddinTest::OpenDatabaseWithProject(const std::string& name,
                                                     const fs::path& projectFolder) {
  const fs::path db = Temp() / name;
  // The settings file takes the database's name with ".tavro", e.g. "Kunden.mdb" gives
  // "Kunden.tavro", holding the project folder and CRLF; it is written before the database is
  // created and opened.
  testsupport::WriteBytes(Temp() / fs::path(name).replace_extension(".tavro"),
                          projectFolder.string() + "\r\n");
  // A database already open is closed first, so the new one becomes the current file.
  if (App()->CurrentFile()) App()->CloseCurrentDatabase();
  App()->NewCurrentDatabase(db.string());
  return db;
}

com::ComPtr<com::IDispatch> ConnectedAddinTest::Create(const std::string& progId) {
  using platform::Hive;
  // ProgID leads to CLSID, and CLSID to the InprocServer32 file, both as the registration wrote
  // them; each step is dereferenced unchecked.
  const auto clsid = Registry().OpenKey(Hive::ClassesRoot, progId + "\\Clsid")->ReadString("");
  const auto file = Registry()
                        .OpenKey(Hive::ClassesRoot, "CLSID\\" + *clsid + "\\InprocServer32")
                        ->ReadString("");
  // The module is loaded on the first call only; later calls reuse it whatever file their ProgID
  // names.
  if (!module_) module_.emplace(*file);
  const auto factory = module_->GetClassObject<com::IClassFactory>(com::Guid::Parse(*clsid));
  com::ComPtr<com::IDispatch> object;
  com::ThrowIfFailed(factory->CreateInstance(nullptr, com::IidOf<com::IDispatch>(),
                                             reinterpret_cast<void**>(object.put())),
                     "CreateInstance " + progId);
  return object;
}

void ConnectedAddinTest::RibbonClick(const std::string& controlId) {
  // The click hands the add-in a control whose Id is controlId and whose Tag and Context are
  // empty, as the ribbon's callback would.
  const auto control = com::MakeObject<RibbonControlObject>(controlId);
  com::CallMethod(*AddIn(), "_OnRibbonButtonClick",
                  {com::Variant(com::ComPtr<com::IDispatch>(control.get()))});
}

}  // namespace addintest
