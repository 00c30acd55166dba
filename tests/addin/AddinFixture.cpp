#include "AddinFixture.h"

namespace addintest {

namespace fs = std::filesystem;

fs::path ModuleFile() {
  return fs::path(TAVRO_BINARY_DIR) / "addin" / "module" / "tavro_svn.so";
}

fs::path Regsvr32Program() {
  return fs::path(TAVRO_BINARY_DIR) / "standins" / "regsvr32" / "regsvr32";
}

AddinTest::AddinTest() : registry_(tmp_.path() / "registry") {
  const auto set = [this](const char* name, const fs::path& value) {
    environment_.push_back(std::make_unique<testsupport::EnvGuard>(name, value.string()));
  };
  set("TAVRO_REGISTRY_DIR", tmp_.path() / "registry");
  set("APPDATA", tmp_.path() / "appdata");
  fs::create_directories(tmp_.path() / "appdata");
}

ProgramRun AddinTest::Regsvr32(bool unregister) const {
  std::vector<std::string> args;
  if (unregister) args.push_back("/u");
  args.push_back(ModuleFile().string());
  return testsupport::RunCaptured(Regsvr32Program(), args, tmp_.path());
}

std::string AddinTest::Svn(const std::vector<std::string>& args) const {
  std::vector<std::string> all{"--non-interactive", "--quiet"};
  all.insert(all.end(), args.begin(), args.end());
  const ProgramRun run = testsupport::RunCaptured("svn", all, tmp_.path());
  EXPECT_EQ(run.exitCode, 0) << "svn " << args.front() << ": " << run.err;
  return run.out;
}

std::string AddinTest::MakeWorkingCopy(const fs::path& folder) const {
  const fs::path repository = tmp_.path() / ("repo-" + folder.filename().string());
  const ProgramRun created =
      testsupport::RunCaptured("svnadmin", {"create", repository.string()}, tmp_.path());
  EXPECT_EQ(created.exitCode, 0) << created.err;
  const std::string url = "file://" + repository.string();
  Svn({"checkout", url, folder.string()});
  testsupport::WriteBytes(folder / "M_Start.def", "Attribute VB_Name = \"Start\"\r\n");
  Svn({"add", (folder / "M_Start.def").string()});
  Svn({"commit", "-m", "first", folder.string()});
  Svn({"update", folder.string()});
  return url;
}

}  // namespace addintest
