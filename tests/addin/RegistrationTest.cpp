// Registration of the module as the registration tool does it, checked in the registry files.
#include <string>

#include "AddinFixture.h"

namespace addintest {
namespace {

using platform::Hive;

// The add-in key paths carry no hive; the tests look for them in whichever hive registration could
// write.
constexpr const char* kAccessKey = "Software\\Microsoft\\Office\\Access\\AddIns\\tavro_svn.TAVRO";
constexpr const char* kVbeKey = "Software\\Microsoft\\VBA\\VBE\\6.0\\Addins\\tavro_svn.TAVRO_VB";
constexpr const char* kTavroClsid = "{BA566F55-6B84-11D3-9F63-0080C74ED3E0}";
constexpr const char* kVbeClsid = "{59EAF106-65BA-4968-B19E-A166A7E82B9F}";
constexpr const char* kLibId = "{BA566F51-6B84-11D3-9F63-0080C74ED3E0}";

class RegistrationTest : public AddinTest {
 protected:
  // Returns a "<no key ...>" or "<no value ...>" marker instead of failing. A mismatch then shows
  // in the EXPECT_EQ message what was missing.
  std::string String(Hive hive, const std::string& key, const std::string& name = "") {
    const auto k = Registry().OpenKey(hive, key);
    if (!k) return "<no key " + key + ">";
    return k->ReadString(name).value_or("<no value " + name + ">");
  }

  // The four values of an add-in key in `hive`.
  void ExpectAddInKey(Hive hive, const std::string& key, const std::string& friendlyName) {
    const auto k = Registry().OpenKey(hive, key);
    // If the key is missing, the assertion ends this helper, and the value checks below are
    // skipped.
    ASSERT_TRUE(k) << platform::HiveName(hive) << "\\" << key;
    EXPECT_EQ(k->ReadString("FriendlyName"), friendlyName);
    EXPECT_EQ(k->ReadString("Description"),
              "TAVRO-SVN - Versionskontrolle für Access-Datenbanken mit Subversion");
    EXPECT_EQ(k->ReadDword("LoadBehavior"), 3u);
    EXPECT_EQ(k->ReadDword("CommandLineSafe"), 0u);
  }

  // Checks the chain in ClassesRoot: ProgID to CLSID, CLSID to the module file with Apartment
  // threading, and back to the ProgID and to the type library.
  void ExpectClassKeys(const std::string& progId, const std::string& clsid) {
    const std::string module = ModuleFile().string();
    EXPECT_EQ(String(Hive::ClassesRoot, progId + "\\Clsid"), clsid);
    EXPECT_EQ(String(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32"), module);
    EXPECT_EQ(String(Hive::ClassesRoot, "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel"),
              "Apartment");
    EXPECT_EQ(String(Hive::ClassesRoot, "CLSID\\" + clsid + "\\ProgID"), progId);
    EXPECT_EQ(String(Hive::ClassesRoot, "CLSID\\" + clsid + "\\TypeLib"), kLibId);
  }
};

// Registered with or without the rights for the machine-wide hive: the add-in keys land in the
// hive that can be written, and unregistering leaves no key of the module behind.
class RegistrationRightsTest : public RegistrationTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(RegistrationRightsTest, RegisterAndUnregisterRoundTrip) {
  const bool machineWritable = GetParam();
  // A read-only LocalMachine models missing machine rights. With the parameter false, the add-in
  // keys are expected in CurrentUser and absent from LocalMachine.
  Registry().SetReadOnly(Hive::LocalMachine, !machineWritable);
  const Hive expected = machineWritable ? Hive::LocalMachine : Hive::CurrentUser;
  const Hive other = machineWritable ? Hive::CurrentUser : Hive::LocalMachine;

  // Regsvr32() registers the module, and Regsvr32(true) unregisters it.
  const ProgramRun registered = Regsvr32();
  ASSERT_EQ(registered.exitCode, 0) << registered.err;
  ExpectAddInKey(expected, kAccessKey, "TAVRO SVN");
  ExpectAddInKey(expected, kVbeKey, "TAVRO SVN für VBA");
  EXPECT_FALSE(Registry().KeyExists(other, kAccessKey));
  EXPECT_FALSE(Registry().KeyExists(other, kVbeKey));
  ExpectClassKeys("tavro_svn.TAVRO", kTavroClsid);
  ExpectClassKeys("tavro_svn.TAVRO_VB", kVbeClsid);
  // The type library's version subkey holds its name and, below 0\win32, the module's path.
  const std::string libKey = std::string("TypeLib\\") + kLibId + "\\1.0";
  EXPECT_EQ(String(Hive::ClassesRoot, libKey), "tavro_svn Library");
  EXPECT_EQ(String(Hive::ClassesRoot, libKey + "\\0\\win32"), ModuleFile().string());

  const ProgramRun removed = Regsvr32(true);
  ASSERT_EQ(removed.exitCode, 0) << removed.err;
  // After unregistering, neither hive may keep either add-in key, whichever hive received them.
  for (const Hive hive : {Hive::LocalMachine, Hive::CurrentUser}) {
    EXPECT_FALSE(Registry().KeyExists(hive, kAccessKey)) << platform::HiveName(hive);
    EXPECT_FALSE(Registry().KeyExists(hive, kVbeKey)) << platform::HiveName(hive);
  }
  // The class, CLSID and type library keys must be gone from ClassesRoot as well.
  for (const std::string& key : std::vector<std::string>{
           "tavro_svn.TAVRO", "tavro_svn.TAVRO_VB", std::string("CLSID\\") + kTavroClsid,
           std::string("CLSID\\") + kVbeClsid, std::string("TypeLib\\") + kLibId}) {
    EXPECT_FALSE(Registry().KeyExists(Hive::ClassesRoot, key)) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(MachineHive, RegistrationRightsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Writable" : "ReadOnly"; });

// The module is registered with LocalMachine writable, and the hive is then locked. Unregistering
// still exits with 0, leaves the machine key in place and removes the class keys.
TEST_F(RegistrationTest, UnregisterWithoutMachineRightsKeepsTheMachineKeysAndSucceeds) {
  ASSERT_EQ(Regsvr32().exitCode, 0);
  Registry().SetReadOnly(Hive::LocalMachine, true);
  const ProgramRun removed = Regsvr32(true);
  EXPECT_EQ(removed.exitCode, 0) << removed.err;
  EXPECT_TRUE(Registry().KeyExists(Hive::LocalMachine, kAccessKey));
  EXPECT_FALSE(Registry().KeyExists(Hive::ClassesRoot, "tavro_svn.TAVRO"));
}

// With both hives read-only, registration exits with 5, and the error output names the CurrentUser
// path of the Access add-in key.
TEST_F(RegistrationTest, NoWritableHiveForTheAddInKeyFailsWithTheKeyNamed) {
  Registry().SetReadOnly(Hive::LocalMachine, true);
  Registry().SetReadOnly(Hive::CurrentUser, true);
  const ProgramRun registered = Regsvr32();
  EXPECT_EQ(registered.exitCode, 5);
  EXPECT_NE(registered.err.find("Der Registrierungsschlüssel 'HKEY_CURRENT_USER\\" +
                                std::string(kAccessKey) + "' konnte nicht geöffnet werden!"),
            std::string::npos)
      << registered.err;
}

}  // namespace
}  // namespace addintest
