#pragma once
// The update check: asks the update server for its version document ("version.xml") and reads
// the newest version, the manual download, the files of the update package and a message for
// the user into a TVersionInfo.
//
// The document (UTF-8 XML, root element of any name):
//   <tavro current="3.0.0.1">
//     <download url="https://…/tavro_svn-3.0.0.1.zip" size="1234567"/>
//     <updates>
//       <file url="https://…/tavro_svn.so" size="456789"/>
//       …
//     </updates>
//     <info type="2">A message for the user</info>
//   </tavro>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro {

struct TVersionInfo {
  std::string CurrentVersion;  // root attribute "current", dotted ("2.9.7.351")
  std::string DownloadURL;     // "download" url
  int DownloadSize = 0;        // "download" size
  std::string UpdateURLs;      // the "url" of each child of "updates", comma-separated
  std::string UpdateSizes;     // the "size" of each child of "updates", comma-separated
  std::string Message;         // the text of "info"
  int MessageType = 0;         // "info" type, when present

  bool operator==(const TVersionInfo&) const = default;
};

// A version document that could not be fetched or read.
class TVersionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The address of the update server: $TAVRO_UPDATE_URL when set and not empty, else the address
// chosen when the system was built. Without a trailing "/".
std::string UpdateServerAddress();

// The full address of the version document for this installation:
// <server>/version.xml?param=<InstallationParam()>.
std::string VersionDocumentAddress();

// Reads a version document into `info`. Elements that are missing leave their fields as they
// are; on an error the fields read before it keep their new values. Throws TVersionError when
// the text is not XML or a number attribute (size, type) is not a decimal integer of 0 or more.
void ReadVersionDocument(std::string_view text, TVersionInfo& info);

// Fetches the version document from the update server and reads it into `info`. An empty reply
// changes nothing. Throws TVersionError (no connection, HTTP failure, unreadable document).
void FetchVersionInfo(TVersionInfo& info);

// FetchVersionInfo that never throws: a failure is written to the log (text 678) and leaves
// `info` partly or wholly as it was. Shows the hourglass cursor meanwhile when there is a user
// interface. True when the server's reply was read (also when it was empty).
bool ReadVersionInfo(TVersionInfo& info);

// The dotted version as one number: the dots removed and the rest read as a decimal integer
// ("2.9.7.351" gives 297351); text that is not such a number gives 0.
int VersionNumber(std::string_view version);

// Whether `candidate` is a later version than `installed`, comparing the dotted parts one by
// one as numbers (a missing part counts as 0): 3.0.0.1 is newer than 2.9.7.351. False when
// either is not made of dotted decimal numbers.
bool IsNewerVersion(std::string_view candidate, std::string_view installed);

// This build's version ("3.0.0.0").
std::string InstalledVersion();

}  // namespace tavro
