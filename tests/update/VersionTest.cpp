// The update check against a real HTTP server on 127.0.0.1: the version document's fields, the
// request that identifies the installation, and every way the reply can go wrong.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "update/LoopbackHttpServer.h"
#include "update/uHttp.h"
#include "update/uInstallationId.h"
#include "update/uVersion.h"

namespace tavro {
namespace {

using testsupport::EnvGuard;
using testsupport::HttpReply;
using testsupport::LoopbackHttpServer;
using testsupport::ReadBytes;
using testsupport::TempDir;
using testsupport::WriteBytes;

// A server, the update address pointing at it, and a private configuration folder.
class UpdateCheckTest : public ::testing::Test {
 protected:
  // Declaration order matters: config and server are built before the two EnvGuards that read
  // config's path and server's address.
  TempDir config;
  LoopbackHttpServer server;
  EnvGuard appData{"APPDATA", config.path().string()};
  // The address ends in "/", and the requests seen later start with "/version.xml", so the check
  // asks for that path under the given address.
  EnvGuard updateUrl{"TAVRO_UPDATE_URL", server.BaseUrl() + "/"};

  // Only "/version.xml" is given a reply, so any other path the check might request gets 404.
  void Serve(HttpReply reply) { server.Set("/version.xml", std::move(reply)); }
};

// A record with every field set, to see which ones a reply changes.
TVersionInfo Prefilled() {
  // The field order follows the expected records below: current version, download address,
  // download size, update addresses, update sizes, message, and message type.
  return {"1.0", "https://old/download", 7, "https://old/a", "1", "old message", 3};
}

struct DocumentCase {
  const char* name;
  const char* body;
  TVersionInfo expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) {
  *os << c.name;
}

class VersionDocumentTest : public UpdateCheckTest,
                            public ::testing::WithParamInterface<DocumentCase> {};

// Every case has to return true and leave exactly the expected record. Fields the document lacks
// keep their prefilled values.
TEST_P(VersionDocumentTest, FillsTheFieldsTheReplyHas) {
  Serve({200, GetParam().body});
  TVersionInfo info = Prefilled();
  EXPECT_TRUE(ReadVersionInfo(info));
  EXPECT_EQ(info, GetParam().expected);
}

// The complete document takes any element under `updates` (here `file` and `other`), skips the
// comment, and joins the addresses and the sizes with commas. An empty `updates` element clears
// both lists, and an `info` element without a type keeps the type 3. An empty reply changes
// nothing and still counts as success.
INSTANTIATE_TEST_SUITE_P(
    Replies, VersionDocumentTest,
    ::testing::Values(
        DocumentCase{"Complete",
                     R"(<?xml version="1.0" encoding="utf-8"?>
<tavro current="3.0.0.1">
  <download url="https://example.org/tavro-3.0.0.1.zip" size="123456"/>
  <updates>
    <file url="https://example.org/u/tavro_svn.so" size="1000"/>
    <!-- a comment is not a file -->
    <other url="https://example.org/u/tavro.help" size="22"/>
  </updates>
  <info type="64">Neue Version mit Änderungen</info>
</tavro>)",
                     {"3.0.0.1", "https://example.org/tavro-3.0.0.1.zip", 123456,
                      "https://example.org/u/tavro_svn.so,https://example.org/u/tavro.help",
                      "1000,22", "Neue Version mit Änderungen", 64}},
        DocumentCase{"WithoutUpdatesAndInfoType",
                     R"(<v current="2.9.7.351"><updates/><info>Hello</info></v>)",
                     {"2.9.7.351", "https://old/download", 7, "", "", "Hello", 3}},
        DocumentCase{"WithoutUpdatesElement",
                     R"(<anyroot current="3.1"/>)",
                     {"3.1", "https://old/download", 7, "https://old/a", "1", "old message", 3}},
        DocumentCase{"EmptyReply", "", Prefilled()}),
    [](const auto& info) { return std::string(info.param.name); });

// On a fresh record the message type stays 0, and no `updates` element leaves both lists empty.
TEST_F(UpdateCheckTest, InfoWithoutTypeKeepsTheTypeOfAFreshRecord) {
  Serve({200, R"(<v current="3.0"><info>Text only</info></v>)"});
  TVersionInfo info;
  ASSERT_TRUE(ReadVersionInfo(info));
  EXPECT_EQ(info.Message, "Text only");
  EXPECT_EQ(info.MessageType, 0);
  EXPECT_TRUE(info.UpdateURLs.empty());
  EXPECT_TRUE(info.UpdateSizes.empty());
}

// Both checks send `param` as the installed version, a dash, and the 32 digits of the id file,
// which the first check creates under the APPDATA folder. That file holds 33 bytes: the digits and
// a line end.
TEST_F(UpdateCheckTest, AskForTheVersionDocumentWithTheInstallationsIdentity) {
  Serve({200, "<v current='1'/>"});
  TVersionInfo info;
  ASSERT_TRUE(ReadVersionInfo(info));
  ASSERT_TRUE(ReadVersionInfo(info));

  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string id = ReadBytes(config.path() / "TAVRO" / "installation.id");
  ASSERT_EQ(id.size(), 33u) << id;  // 32 hexadecimal digits and a line end
  const std::string expected = "/version.xml?param=" + InstalledVersion() + "-" + id.substr(0, 32);
  EXPECT_EQ(requests[0], expected);
  EXPECT_EQ(requests[1], expected) << "the id is made once and kept";
}

// A second call returns the same id. A file whose content is not an id is replaced by a fresh id
// in lowercase hexadecimal, written with a line end, and no other file is left in the folder.
TEST(InstallationIdTest, ReplacesAFileThatHoldsNoValidId) {
  TempDir dir;
  const auto file = dir / "sub" / "installation.id";
  const std::string first = InstallationId(file);
  EXPECT_EQ(InstallationId(file), first);

  WriteBytes(file, "../../etc/passwd\n");
  const std::string replaced = InstallationId(file);
  EXPECT_NE(replaced, first);
  EXPECT_EQ(replaced.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(ReadBytes(file), replaced + "\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "sub"), {}), 1)
      << "no temporary file is left";
}

// A failure of the check: the record keeps what it had, the log says why (text 678).
struct FailureCase {
  const char* name;
  HttpReply reply;
  const char* reason;  // part of the logged error
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

class VersionFailureTest : public UpdateCheckTest,
                           public ::testing::WithParamInterface<FailureCase> {};

// The log writer is switched on and writes into the test's folder. A failed check has to return
// false, leave the record as it was, and log the error line followed by the case's reason.
TEST_P(VersionFailureTest, IsLoggedAndLeavesTheRecord) {
  TGlobalsScope globals;
  globals->LogWriter = std::make_unique<TLogWriter>(config / "tavro.log");
  globals->LogWriter->Enabled = true;
  Serve(GetParam().reply);

  TVersionInfo info = Prefilled();
  EXPECT_FALSE(ReadVersionInfo(info));
  EXPECT_EQ(info, Prefilled());
  const std::string log = ReadBytes(config / "tavro.log");
  EXPECT_NE(log.find("[ERR] Fehler beim Abrufen der Versionsinformationen: "), std::string::npos)
      << log;
  EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
}

// NotXml leaves `download` unclosed. NotFound and ServerError must log their status codes.
// BrokenOff announces all 16 bytes but sends only 5. NoRootElement has a declaration and nothing
// else.
INSTANTIATE_TEST_SUITE_P(Replies, VersionFailureTest,
                         ::testing::Values(
                             FailureCase{
                                 "NotXml", {200, "<v current='1'><download></v>"}, "not valid XML"},
                             FailureCase{"NotFound", {404, "<v current='9'/>"}, "404"},
                             FailureCase{"ServerError", {500, ""}, "500"},
                             FailureCase{"BrokenOff", {200, "<v current='9'/>", 5}, "failed"},
                             FailureCase{"NoRootElement", {200, "<?xml version='1.0'?>"}, "XML"}),
                         [](const auto& info) { return std::string(info.param.name); });

// FetchVersionInfo throws where ReadVersionInfo returns false. `current` and the `url` that comes
// before `size` in the same element are kept, but the `info` after the error is never read.
TEST_F(UpdateCheckTest, ANumberAttributeThatIsNoNumberEndsTheReadingAfterWhatWasRead) {
  Serve({200, R"(<v current="3.0"><download url="https://x/y" size="12kB"/><info>m</info></v>)"});
  TVersionInfo info;
  try {
    FetchVersionInfo(info);
    FAIL() << "a size of 12kB was accepted";
  } catch (const TVersionError& e) {
    EXPECT_NE(std::string(e.what()).find("\"size\""), std::string::npos) << e.what();
  }
  EXPECT_EQ(info.CurrentVersion, "3.0");
  EXPECT_EQ(info.DownloadURL, "https://x/y");
  EXPECT_EQ(info.Message, "") << "elements after the error are not read";
}

TEST(UpdateServerTest, UnreachableServerIsAFailure) {
  // A port that was free a moment ago: nothing listens there.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // Binding to port 0 makes the system pick a free port. Once the socket is closed, nothing
  // listens there.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ::close(probe);

  TempDir config;
  EnvGuard appData("APPDATA", config.path().string());
  EnvGuard url("TAVRO_UPDATE_URL", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  TVersionInfo info;
  // The same failure throws from FetchVersionInfo and makes ReadVersionInfo return false, and the
  // record stays default.
  EXPECT_THROW(FetchVersionInfo(info), TVersionError);
  EXPECT_FALSE(ReadVersionInfo(info));
  EXPECT_EQ(info, TVersionInfo());
}

TEST(UpdateServerTest, PlainHttpIsRefusedExceptOnLoopback) {
  TempDir config;
  EnvGuard appData("APPDATA", config.path().string());
  EnvGuard url("TAVRO_UPDATE_URL", "http://updates.example.org");
  TVersionInfo info;
  try {
    FetchVersionInfo(info);
    FAIL() << "plain HTTP to another machine was used";
  } catch (const TVersionError& e) {
    EXPECT_NE(std::string(e.what()).find("only HTTPS"), std::string::npos) << e.what();
  }

  // Allowed are HTTPS in any letter case, and plain HTTP to any 127.x.x.x address, to localhost or
  // to [::1].
  for (const char* allowed :
       {"https://example.org/v.xml", "http://127.0.0.1:8080/v.xml", "http://127.1.2.3/v.xml",
        "http://localhost/v.xml", "http://[::1]:81/v.xml", "HTTPS://EXAMPLE.ORG/"}) {
    EXPECT_NO_THROW(CheckTransferAddress(allowed)) << allowed;
  }
  for (const char* refused :
       {"http://example.org/v.xml", "http://128.0.0.1/v.xml", "ftp://127.0.0.1/v.xml",
        "file:///etc/passwd", "http://127.0.0.1.example.org/", "not an address"}) {
    EXPECT_THROW(CheckTransferAddress(refused), THttpError) << refused;
  }
}

TEST(VersionNumberTest, JoinsTheDigits) {
  EXPECT_EQ(VersionNumber("2.9.7.351"), 297351);
  EXPECT_EQ(VersionNumber("3.0.0.1"), 3001);
  EXPECT_EQ(VersionNumber(""), 0);
  EXPECT_EQ(VersionNumber("3.0 beta"), 0);
  EXPECT_EQ(VersionNumber("99999.99999.9"), 0) << "too large for an integer";
}

TEST(VersionNumberTest, NewerComparesPartByPart) {
  struct Case {
    const char* candidate;
    const char* installed;
    bool newer;
  };
  for (const Case& c :
       {Case{"3.0.0.1", "2.9.7.351", true}, Case{"2.9.7.351", "3.0.0.1", false},
        Case{"2.10", "2.9", true}, Case{"3.0.0.0", "3.0.0.0", false}, Case{"3.0.0.1", "3.0", true},
        Case{"3.0", "3.0.0.0", false}, Case{"", "3.0", false}, Case{"3.x", "2.0", false},
        Case{"4.0", "", false}, Case{"3..1", "2.0", false}}) {
    EXPECT_EQ(IsNewerVersion(c.candidate, c.installed), c.newer)
        << c.candidate << " against " << c.installed;
  }
}

}  // namespace
}  // namespace tavro
