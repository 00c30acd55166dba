/*
 * Tests a registry kept as reg-format text files, one per hive, in a folder. Key and value names
 * match regardless of case. Reads see the file's current contents, so several Registry objects or
 * processes on one folder keep each other's changes. Malformed files are reported with path and
 * line and are left unchanged. A per-hive read-only flag refuses changes, and limits on depth,
 * name length and path length are enforced.
 */
#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/EnvGuard.h"
#include "support/TempDir.h"

namespace {

using platform::Hive;
using platform::KeyAccess;
using platform::Registry;
using platform::RegistryError;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// Returns piece repeated the given number of times, e.g. Repeated("\\k", 3) is "\\k\\k\\k".
std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

class RegistryTest : public testing::Test {
 protected:
  TempDir dir;
  Registry registry{dir.path()};

  // Throws when CreateKey gives an empty result, so tests can use the key directly instead of
  // checking each creation.
  platform::RegistryKey Create(Hive hive, const std::string& path) {
    auto key = registry.CreateKey(hive, path);
    if (!key) throw std::runtime_error("cannot create " + path);
    return *key;
  }
};

TEST_F(RegistryTest, ValuesSurviveANewRegistryAndAreWrittenAsRegText) {
  {
    // The key is written inside a block and read back below through a second Registry object built
    // on the same folder.
    const auto key = Create(Hive::CurrentUser, "Software\\Brevant-Labs\\TAVRO-SVN");
    key.WriteString("ProcPath", "C:\\Program Files\\Tortoise \"SVN\"\\TortoiseProc.exe");
    key.WriteDword("ToolbarRow", 42);
    key.WriteString("", "default text");
    key.WriteString("ACBUntermenü1", "ü€");
  }
  const Registry fresh(dir.path());
  const auto key = fresh.OpenKey(Hive::CurrentUser, "software\\BREVANT-LABS\\tavro-svn");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadString("procpath"), "C:\\Program Files\\Tortoise \"SVN\"\\TortoiseProc.exe");
  EXPECT_EQ(key->ReadDword("ToolbarRow"), 42u);
  EXPECT_EQ(key->ReadString(""), "default text");
  EXPECT_EQ(key->ReadString("acbuntermenü1"), "ü€");
  EXPECT_EQ(key->ReadString("Missing"), std::nullopt);

  // Each parent key gets its own empty section. Backslashes and quotes in strings are escaped, 42
  // is written as the eight hex digits 0000002a, the unnamed value appears as @, and non-ASCII
  // text is written unchanged.
  EXPECT_EQ(ReadBytes(registry.HiveFile(Hive::CurrentUser)),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Brevant-Labs]\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Brevant-Labs\\TAVRO-SVN]\n"
            "\"ProcPath\"=\"C:\\\\Program Files\\\\Tortoise \\\"SVN\\\"\\\\TortoiseProc.exe\"\n"
            "\"ToolbarRow\"=dword:0000002a\n"
            "@=\"default text\"\n"
            "\"ACBUntermenü1\"=\"ü€\"\n"
            "\n");
  // The hive is saved through a temporary file that is renamed; none is left behind.
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(files, std::vector<std::string>{"HKEY_CURRENT_USER.reg"});
}

TEST_F(RegistryTest, ReadsHandWrittenRegFiles) {
  // A byte order mark, CRLF line ends, a ';' comment line, a section whose parent has none, the
  // largest dword and a value name containing '=' must all be read.
  WriteBytes(registry.HiveFile(Hive::LocalMachine),
             "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
             "\r\n"
             "; written by hand\r\n"
             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\TortoiseSVN]\r\n"
             "\"ProcPath\"=\"/opt/tsvn/TortoiseProc\"\r\n"
             "\"Flags\"=dword:FFFFFFFF\r\n"
             "\"Eq=Sign\"=\"a=b\"\r\n");
  EXPECT_TRUE(registry.KeyExists(Hive::LocalMachine, "SOFTWARE"));  // parent made implicitly
  // Leading and trailing backslashes in the path are ignored, and the 64-bit view flag may be
  // combined with read access.
  const auto key =
      registry.OpenKey(Hive::LocalMachine, "\\SOFTWARE\\TortoiseSVN\\",
                       platform::key_access::kRead | platform::key_access::kWow64_64Key);
  ASSERT_TRUE(key);
  EXPECT_FALSE(key->writable());
  EXPECT_EQ(key->ReadString("ProcPath"), "/opt/tsvn/TortoiseProc");
  EXPECT_EQ(key->ReadDword("Flags"), 0xFFFFFFFFu);
  EXPECT_EQ(key->ReadString("Eq=Sign"), "a=b");
  EXPECT_THROW(key->WriteString("ProcPath", "x"), RegistryError);  // opened for reading
}

TEST_F(RegistryTest, EnumeratesAndDeletesKeysWithTheirSubkeys) {
  Create(Hive::ClassesRoot, "CLSID\\{A}\\InprocServer32").WriteString("", "/lib/tavro_svn.so");
  Create(Hive::ClassesRoot, "CLSID\\{A}\\ProgID");
  Create(Hive::ClassesRoot, "CLSID\\{A} copy");
  Create(Hive::ClassesRoot, "CLSID\\{A}x");
  const auto clsid = Create(Hive::ClassesRoot, "clsid");
  clsid.WriteDword("b", 2);
  clsid.WriteString("A", "1");
  clsid.WriteDword("c", 3);

  EXPECT_EQ(clsid.SubkeyNames(), (std::vector<std::string>{"{A}", "{A} copy", "{A}x"}));
  // Value names come back in the order they were written; a sort, even one ignoring case, would
  // give A, b, c.
  EXPECT_EQ(clsid.ValueNames(), (std::vector<std::string>{"b", "A", "c"}));
  EXPECT_EQ(registry.OpenKey(Hive::ClassesRoot, "CLSID\\{a}")->SubkeyNames(),
            (std::vector<std::string>{"InprocServer32", "ProgID"}));

  // DeleteValue matches regardless of case and reports whether something was removed, so a second
  // delete of the same name gives false.
  EXPECT_TRUE(clsid.DeleteValue("B"));
  EXPECT_FALSE(clsid.DeleteValue("B"));
  EXPECT_EQ(clsid.ValueNames(), (std::vector<std::string>{"A", "c"}));

  // Deleting a key removes its whole subtree and gives true; when the key is already gone it gives
  // false rather than throwing.
  EXPECT_TRUE(registry.DeleteKey(Hive::ClassesRoot, "CLSID\\{A}"));
  EXPECT_FALSE(registry.DeleteKey(Hive::ClassesRoot, "CLSID\\{A}"));
  EXPECT_FALSE(registry.KeyExists(Hive::ClassesRoot, "CLSID\\{A}\\InprocServer32"));
  // Keys whose names merely begin with the deleted key's name stay.
  EXPECT_EQ(clsid.SubkeyNames(), (std::vector<std::string>{"{A} copy", "{A}x"}));
  EXPECT_EQ(Registry(dir.path()).OpenKey(Hive::ClassesRoot, "CLSID")->SubkeyNames(),
            (std::vector<std::string>{"{A} copy", "{A}x"}));

  EXPECT_FALSE(registry.OpenKey(Hive::ClassesRoot, "CLSID\\{A}"));
  // Unlike a missing key, an empty path is an error, not a false result.
  EXPECT_THROW(registry.DeleteKey(Hive::ClassesRoot, ""), RegistryError);
}

TEST_F(RegistryTest, SeesChangesSavedByOthersAndKeepsTheirs) {
  Registry other(dir.path());  // stands for another process on the same folder
  const auto mine = Create(Hive::CurrentUser, "Software\\Shared");
  mine.WriteDword("Mine", 1);
  const auto theirs = other.OpenKey(Hive::CurrentUser, "Software\\Shared", KeyAccess::Write);
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->ReadDword("Mine"), 1u);

  // theirs saves first, then mine writes to the same key, so mine's save must start from the file
  // as it is now, not from what mine last read.
  theirs->WriteDword("Theirs", 2);
  mine.WriteDword("Mine", 3);  // must not drop "Theirs", which this object has not read yet
  EXPECT_EQ(theirs->ValueNames(), (std::vector<std::string>{"Mine", "Theirs"}));
  EXPECT_EQ(theirs->ReadDword("Mine"), 3u);

  // A change made to the file by hand is seen too.
  WriteBytes(registry.HiveFile(Hive::CurrentUser),
             "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Shared]\n"
             "\"Mine\"=dword:00000007\n");
  // Reads are answered from the file's present contents: the hand edit changes Mine to 7 and drops
  // Theirs.
  EXPECT_EQ(mine.ReadDword("Mine"), 7u);
  EXPECT_FALSE(mine.ValueExists("Theirs"));

  // Once another object deletes the key, the existing handle reports it missing, reads give
  // nothing, and writes throw rather than recreating it.
  other.DeleteKey(Hive::CurrentUser, "Software\\Shared");
  EXPECT_FALSE(mine.Exists());
  EXPECT_EQ(mine.ReadDword("Mine"), std::nullopt);
  EXPECT_THROW(mine.WriteDword("Mine", 1), RegistryError);
}

// Four child processes each write 25 distinct values to one key at the same time; all 4 × 25 = 100
// must be in the file afterwards, so no save may overwrite another's.
TEST_F(RegistryTest, ConcurrentWritersInSeparateProcessesLoseNothing) {
  constexpr int kWriters = 4;
  constexpr int kValues = 25;
  std::vector<pid_t> writers;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // The child never returns into the test framework: any exception becomes exit status 1, and
      // _exit ends it without running exit handlers or static destructors.
      int status = 0;
      try {
        Registry own(dir.path());
        const auto key = own.CreateKey(Hive::CurrentUser, "Software\\Race");
        for (int v = 0; v < kValues; ++v) {
          key->WriteDword("w" + std::to_string(w) + "v" + std::to_string(v), v);
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    writers.push_back(pid);
  }
  for (const pid_t pid : writers) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const auto key = registry.OpenKey(Hive::CurrentUser, "Software\\Race");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ValueNames().size(), static_cast<std::size_t>(kWriters * kValues));
}

TEST_F(RegistryTest, ReadOnlyHiveRefusesEveryChangeUntilCleared) {
  const auto before = Create(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Office\\Access\\Addins");
  before.WriteString("FriendlyName", "old");
  const std::string file = ReadBytes(registry.HiveFile(Hive::LocalMachine));

  registry.SetReadOnly(Hive::LocalMachine, true);
  // The flag is seen by a Registry made afterwards on the same folder, and it applies to only the
  // one hive.
  const Registry other(dir.path());
  EXPECT_TRUE(other.IsReadOnly(Hive::LocalMachine));
  EXPECT_FALSE(other.IsReadOnly(Hive::CurrentUser));

  // Opening for write, in either access form, and creating a key give an empty result, while
  // writes through a key opened earlier and DeleteKey throw instead.
  EXPECT_FALSE(registry.OpenKey(Hive::LocalMachine, "SOFTWARE", KeyAccess::Write));
  EXPECT_FALSE(registry.OpenKey(Hive::LocalMachine, "SOFTWARE", platform::key_access::kAllAccess));
  EXPECT_FALSE(registry.CreateKey(Hive::LocalMachine, "SOFTWARE\\New"));
  EXPECT_THROW(before.WriteString("FriendlyName", "new"), RegistryError);
  EXPECT_THROW(before.DeleteValue("FriendlyName"), RegistryError);
  EXPECT_THROW(registry.DeleteKey(Hive::LocalMachine, "SOFTWARE"), RegistryError);
  EXPECT_EQ(ReadBytes(registry.HiveFile(Hive::LocalMachine)), file);
  // Reading still works, and the other hives stay writable.
  EXPECT_EQ(registry.OpenKey(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Office\\Access\\Addins")
                ->ReadString("FriendlyName"),
            "old");
  EXPECT_TRUE(registry.CreateKey(Hive::CurrentUser, "Software\\Microsoft\\Office\\Access\\Addins"));

  // Clearing the flag makes the handle opened before it writable again, and the other object sees
  // the new value.
  registry.SetReadOnly(Hive::LocalMachine, false);
  before.WriteString("FriendlyName", "new");
  EXPECT_EQ(other.OpenKey(Hive::LocalMachine, "SOFTWARE\\Microsoft\\Office\\Access\\Addins")
                ->ReadString("FriendlyName"),
            "new");
}

TEST_F(RegistryTest, MalformedHiveFileNamesFileAndLineAndIsNeverOverwritten) {
  struct Case {
    std::string text;
    int line;
  };
  // Each broken file is paired with the 1-based line its error must name. In order: a wrong
  // header, a value before any section, a missing ']', a section of another hive, an empty key
  // name, an unclosed string, an unknown escape, text after the string, a nine-digit dword, a
  // non-hex dword, a hex value, an unquoted name and a missing '='.
  const std::vector<Case> cases = {
      {"REGEDIT5\n", 1},
      {"Windows Registry Editor Version 5.00\n\n\"Name\"=\"no key yet\"\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\n", 2},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\A]\n", 2},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A\\\\B]\n", 2},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=\"open\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=\"C:\\x\"\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=\"a\" tail\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=dword:123456789\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=dword:xyz\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\"=hex:01,02\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\nN=\"x\"\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n\"N\" \"x\"\n", 3},
      // Deeper than the registry's 512 levels, or a name longer than 255 characters.
      {"Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER" + Repeated("\\k", 513) + "]\n",
       3},
      {"Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\" + std::string(256, 'n') + "]\n",
       2},
  };
  const auto file = registry.HiveFile(Hive::CurrentUser);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(file, c.text);
    try {
      // Any access to a hive reads its file, so even KeyExists throws; the message must contain
      // the file path and "line N:".
      registry.KeyExists(Hive::CurrentUser, "A");
      ADD_FAILURE() << "no error";
    } catch (const RegistryError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_NE(message.find("line " + std::to_string(c.line) + ":"), std::string::npos) << message;
    }
    EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, "B"), RegistryError);
    EXPECT_EQ(ReadBytes(file), c.text);
  }
  // Once the file is repaired, the registry works again.
  WriteBytes(file, "Windows Registry Editor Version 5.00\n[HKEY_CURRENT_USER\\A]\n");
  EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, "A"));
}

TEST_F(RegistryTest, RefusesWhatAHiveFileCannotHoldAndTypeMismatches) {
  const auto key = Create(Hive::CurrentUser, "Software\\T");
  key.WriteString("Text", "one");
  key.WriteDword("Number", 1);
  const std::string file = ReadBytes(registry.HiveFile(Hive::CurrentUser));
  // A line break in a value, a NUL in a value name and an empty path component are all refused.
  EXPECT_THROW(key.WriteString("Text", "two\nlines"), RegistryError);
  EXPECT_THROW(key.WriteString(std::string("a\0b", 3), "x"), RegistryError);
  EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, "Software\\\\Empty"), RegistryError);
  // The registry's limits: 512 levels and names of 255 characters hold, one more does not;
  // nor does a whole path beyond 32,767 characters.
  EXPECT_NO_THROW(registry.CreateKey(Hive::CurrentUser, "Deep" + Repeated("\\k", 511)));
  EXPECT_NO_THROW(registry.CreateKey(Hive::CurrentUser, std::string(255, 'n')));
  EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, "Deep" + Repeated("\\k", 512)), RegistryError);
  EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, std::string(256, 'n')), RegistryError);
  EXPECT_THROW(registry.CreateKey(Hive::CurrentUser, Repeated(std::string(250, 'w') + "\\", 140)),
               RegistryError);  // names and depth within the limits, 35,140 characters in all
  // Removing the two accepted keys must give back the earlier file bytes, so the refused creations
  // added nothing.
  registry.DeleteKey(Hive::CurrentUser, "Deep");
  registry.DeleteKey(Hive::CurrentUser, std::string(255, 'n'));
  EXPECT_EQ(ReadBytes(registry.HiveFile(Hive::CurrentUser)), file);

  EXPECT_THROW(key.ReadDword("Text"), RegistryError);
  EXPECT_THROW(key.ReadString("Number"), RegistryError);
  EXPECT_EQ(key.TypeOf("number"), platform::ValueType::Dword);
  key.WriteString("Number", "now text");  // a write may change the type, as on Windows
  EXPECT_EQ(key.ReadString("Number"), "now text");
}

TEST(RegistryFolder, ComesFromTheEnvironment) {
  TempDir dir;
  const testsupport::EnvGuard folder("TAVRO_REGISTRY_DIR", dir.path().string());
  // The default constructor takes its folder from TAVRO_REGISTRY_DIR, and CreateKey makes the hive
  // file there.
  Registry registry;
  EXPECT_EQ(registry.Folder(), dir.path());
  registry.CreateKey(Hive::CurrentUser, "Software");
  EXPECT_TRUE(std::filesystem::exists(dir / "HKEY_CURRENT_USER.reg"));
}

}  // namespace
