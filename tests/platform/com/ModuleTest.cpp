/*
 * Tests the COM-style class factory, module loading and the regsvr32 tool. The in-process tests
 * pair a `ModuleLock` with factories and check `CanUnloadNow` as objects live and die. The
 * `ModuleTest` fixture loads the prebuilt test module and calls its exports. For registration, an
 * environment variable tells the module where to write a marker file, and its contents or absence
 * show what happened. The regsvr32 tests spawn the tool and check its exit codes and captured
 * output.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Module.h"
#include "support/CapturedRun.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using com::ComPtr;

// --- Class factories ---------------------------------------------------------------------

class IWidget : public com::IUnknown {
 public:
  static constexpr const char* kIid = "{1E7A0004-0000-4000-8000-000000000001}";
  virtual int Size() = 0;

 protected:
  ~IWidget() = default;
};

// Each Widget holds a `ModuleReference` for its whole life, so `lock.Count()` shows how many
// widgets are alive. Its destructor bumps the caller's counter, which lets the tests see exactly
// when it dies.
class Widget final : public com::Object<IWidget> {
 public:
  Widget(com::ModuleLock& lock, int& destroyed) : module_(lock), destroyed_(destroyed) {}
  ~Widget() override { ++destroyed_; }
  int Size() override { return 3; }

 private:
  com::ModuleReference module_;
  int& destroyed_;
};

TEST(ClassFactory, CreatesObjectsAndCountsTheModule) {
  com::ModuleLock lock;
  int destroyed = 0;
  auto factory =
      com::MakeClassFactory(lock, [&] { return com::MakeObject<Widget>(lock, destroyed); });
  EXPECT_EQ(lock.CanUnloadNow(), com::S_OK);  // a factory alone does not hold the module

  ComPtr<IWidget> widget;
  ASSERT_EQ(factory->CreateInstance(nullptr, com::IidOf<IWidget>(), widget.put()), com::S_OK);
  EXPECT_EQ(widget->Size(), 3);
  // The one live widget holds the only module reference, so the module reports S_FALSE (busy).
  EXPECT_EQ(lock.Count(), 1u);
  EXPECT_EQ(lock.CanUnloadNow(), com::S_FALSE);

  // Aggregation is refused and an interface the class lacks leaves nothing behind.
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(factory->CreateInstance(widget.get(), com::IidOf<IWidget>(), &out),
            com::CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(factory->CreateInstance(nullptr, com::IidOf<com::IDispatch>(), &out),
            com::E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  // Across the two refused calls exactly one widget was built and destroyed, so the
  // missing-interface path releases what the creator made. The lock count stays at the surviving
  // widget's 1.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(lock.Count(), 1u);

  widget.reset();
  EXPECT_EQ(destroyed, 2);
  EXPECT_EQ(lock.CanUnloadNow(), com::S_OK);

  // LockServer(true) holds the module with no object alive, and LockServer(false) undoes it.
  factory->LockServer(true);
  EXPECT_EQ(lock.CanUnloadNow(), com::S_FALSE);
  factory->LockServer(false);
  EXPECT_EQ(lock.CanUnloadNow(), com::S_OK);
}

TEST(ClassFactory, CreatorErrorsAndClassTable) {
  com::ModuleLock lock;
  // An exception thrown by the creator becomes the CreateInstance result, here E_ACCESSDENIED,
  // rather than escaping the factory.
  auto failing = com::MakeClassFactory(
      lock, []() -> ComPtr<IWidget> { throw com::ComError(com::E_ACCESSDENIED, "no licence"); });
  void* out = nullptr;
  EXPECT_EQ(failing->CreateInstance(nullptr, com::IidOf<IWidget>(), &out), com::E_ACCESSDENIED);

  int destroyed = 0;
  const com::CLSID widgetClass = com::Guid::Parse("{1E7A0004-0000-4000-8000-0000000000AA}");
  // The class table maps a CLSID to a lambda that builds its factory on request. `std::ref` passes
  // the lock and counter through to the Widget constructor by reference.
  const std::vector<com::ClassEntry> classes = {{widgetClass, [&] {
                                                   return com::MakeClassFactoryFor<Widget>(
                                                       lock, std::ref(lock), std::ref(destroyed));
                                                 }}};
  ComPtr<com::IClassFactory> factory;
  ASSERT_EQ(
      com::GetClassObject(classes, widgetClass, com::IidOf<com::IClassFactory>(), factory.put()),
      com::S_OK);
  ComPtr<IWidget> widget;
  ASSERT_EQ(factory->CreateInstance(nullptr, com::IidOf<IWidget>(), widget.put()), com::S_OK);
  EXPECT_EQ(widget->Size(), 3);
  // A freshly created GUID is not in the table, so the lookup reports CLASS_E_CLASSNOTAVAILABLE.
  EXPECT_EQ(
      com::GetClassObject(classes, com::Guid::Create(), com::IidOf<com::IClassFactory>(), &out),
      com::CLASS_E_CLASSNOTAVAILABLE);
}

// --- Loading a module --------------------------------------------------------------------

const com::CLSID kCounterClass = com::Guid::Parse("{8F0C5E21-4B7A-4C55-9D3E-2A61B0C4D7E1}");

fs::path RegsvrFolder() {
  // Path under the build directory given by the TAVRO_BINARY_DIR macro, holding both the test
  // module and the regsvr32 executable.
  return fs::path(TAVRO_BINARY_DIR) / "standins" / "regsvr32";
}
fs::path TestModule() {
  return RegsvrFolder() / "com_test_module.so";
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Failing here stops a test whose module was not built, instead of letting it fail later with
    // a load error.
    ASSERT_TRUE(fs::exists(TestModule())) << TestModule() << " is not built";
  }
  // Per-test scratch directory for marker files, bogus modules and captured output.
  testsupport::TempDir temp_;
};

TEST_F(ModuleTest, LoadsAndCreatesObjectsThroughTheExports) {
  const com::Module module(TestModule());
  for (const char* name :
       {"DllGetClassObject", "DllRegisterServer", "DllUnregisterServer", "DllCanUnloadNow"}) {
    EXPECT_TRUE(module.HasExport(name)) << name;
  }
  auto factory = module.GetClassObject<com::IClassFactory>(kCounterClass);
  {
    ComPtr<com::IDispatch> counter;
    ASSERT_EQ(factory->CreateInstance(nullptr, com::IidOf<com::IDispatch>(), counter.put()),
              com::S_OK);
    EXPECT_EQ(module.CanUnloadNow(), com::S_FALSE);
    com::CallMethod(*counter, "Add", {5});
    // Names resolve regardless of case, and "amount" is passed as a named argument, so the running
    // total is 5 + 7 = 12.
    EXPECT_EQ(com::CallMethod(*counter, "add", {}, {{"amount", 7}}).toInt64(), 12);
    EXPECT_EQ(com::GetProperty(*counter, "Total").toInt32(), 12);
    com::PutProperty(*counter, "Total", "40");
    // Wrapping the object in a Variant and taking its text reads its default member, which is the
    // Total just set to "40".
    EXPECT_EQ(com::Variant(counter).toString(), "40");  // its default member
  }
  // Once `counter` has left the inner scope, no object holds the module.
  EXPECT_EQ(module.CanUnloadNow(), com::S_OK);

  try {
    (void)module.GetClassObject<com::IClassFactory>(com::Guid::Create());
    ADD_FAILURE() << "an unknown class was served";
  } catch (const com::ComError& e) {
    EXPECT_EQ(e.code(), com::CLASS_E_CLASSNOTAVAILABLE);
    // The error message names the module file, so the failure can be traced to the library that
    // refused the class.
    EXPECT_NE(std::string(e.what()).find("com_test_module.so"), std::string::npos) << e.what();
  }
}

TEST_F(ModuleTest, RegistersAndUnregisters) {
  const fs::path marker = temp_ / "registered.txt";
  // EnvGuard sets the marker path for the module to use, and restores the environment when it goes
  // out of scope.
  const testsupport::EnvGuard env("TAVRO_TEST_MODULE_MARKER", marker.string());
  const com::Module module(TestModule());
  EXPECT_EQ(module.RegisterServer(), com::S_OK);
  EXPECT_EQ(testsupport::ReadBytes(marker), "registered {8F0C5E21-4B7A-4C55-9D3E-2A61B0C4D7E1}\n");
  EXPECT_EQ(module.UnregisterServer(), com::S_OK);
  EXPECT_FALSE(fs::exists(marker));
}

TEST_F(ModuleTest, LoadFailuresNameTheFileAndTheReason) {
  const fs::path missing = temp_ / "absent.so";
  const fs::path notModule = temp_ / "notes.so";
  testsupport::WriteBytes(notModule, "not a shared object\n");
  // A missing file must report the loader's "No such file" text. A file that is not a shared
  // object must at least name itself. Both throw E_MODULE_NOT_FOUND.
  for (const auto& [file, reason] : {std::pair{missing, std::string("No such file")},
                                     std::pair{notModule, std::string("notes.so")}}) {
    try {
      const com::Module module(file);
      ADD_FAILURE() << "loaded " << file;
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.code(), com::E_MODULE_NOT_FOUND);
      const std::string message = e.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find(reason), std::string::npos) << message;
    }
  }
}

// --- regsvr32 ----------------------------------------------------------------------------

using RunResult = testsupport::CapturedRun;

// Runs regsvr32 with `args`, its output captured in files of `dir`.
RunResult RunRegsvr32(const std::vector<std::string>& args, const fs::path& dir) {
  // The tool is spawned from the regsvr32 folder, with stdout and stderr captured into files in
  // `dir`.
  return testsupport::RunCaptured(RegsvrFolder() / "regsvr32", args, dir);
}

TEST_F(ModuleTest, Regsvr32RegistersReportsAndFails) {
  const fs::path marker = temp_ / "registered.txt";
  const std::string module = TestModule().string();
  {
    const testsupport::EnvGuard env("TAVRO_TEST_MODULE_MARKER", marker.string());
    const RunResult registered = RunRegsvr32({module}, temp_.path());
    EXPECT_EQ(registered.exitCode, 0) << registered.err;
    EXPECT_EQ(registered.out, "DllRegisterServer in " + module + " succeeded.\n");
    EXPECT_TRUE(fs::exists(marker));

    // "/u" unregisters and "/s" suppresses all output, so both streams must be empty.
    const RunResult removed = RunRegsvr32({"/u", "/s", module}, temp_.path());
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out + removed.err, "");
    EXPECT_FALSE(fs::exists(marker));
  }
  {
    // The module cannot write its registration: the failure and its code are reported.
    const testsupport::EnvGuard env("TAVRO_TEST_MODULE_MARKER",
                                    (temp_ / "no/such/folder/x").string());
    const RunResult failed = RunRegsvr32({module}, temp_.path());
    // A failed DllRegisterServer gives exit code 5, and stderr names the HRESULT.
    EXPECT_EQ(failed.exitCode, 5);
    EXPECT_NE(failed.err.find("E_ACCESSDENIED"), std::string::npos) << failed.err;
    // A dash and upper case are also accepted for the silent switch: same exit code, no output.
    const RunResult silent = RunRegsvr32({"-S", module}, temp_.path());
    EXPECT_EQ(silent.exitCode, 5);
    EXPECT_EQ(silent.out + silent.err, "");
  }
  const RunResult missing = RunRegsvr32({(temp_ / "absent.so").string()}, temp_.path());
  // A module that cannot be loaded gives exit code 3. An unknown switch or no arguments at all
  // gives exit code 1, with the bad switch quoted.
  EXPECT_EQ(missing.exitCode, 3);
  EXPECT_NE(missing.err.find("absent.so"), std::string::npos) << missing.err;
  const RunResult usage = RunRegsvr32({"/q", module}, temp_.path());
  EXPECT_EQ(usage.exitCode, 1);
  EXPECT_NE(usage.err.find("/q"), std::string::npos) << usage.err;
  EXPECT_EQ(RunRegsvr32({}, temp_.path()).exitCode, 1);
}

}  // namespace
