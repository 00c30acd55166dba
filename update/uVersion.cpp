/*
 * Reads the update server's version document into a TVersionInfo and compares dotted version
 * strings. FetchVersionInfo gets the document over HTTP from the server address plus the
 * installation parameter, then hands the text to ReadVersionDocument, which copies each attribute
 * and text it finds into its field. ReadVersionInfo wraps this for callers that want a bool rather
 * than an exception. The number helpers accept only a whole decimal text, so a stray leading or
 * trailing character counts as no number.
 */
#include "update/uVersion.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include <pugixml.hpp>

#include "foundation/uGlobals.h"
#include "foundation/uLogWriter.h"
#include "foundation/uTexts.h"
#include "platform/ui/Ui.h"
#include "update/uHttp.h"
#include "update/uInstallationId.h"

#ifndef TAVRO_UPDATE_SERVER
#define TAVRO_UPDATE_SERVER "https://update.tavro-svn.invalid"
#endif
#ifndef TAVRO_VERSION
#define TAVRO_VERSION "0.0.0.0"
#endif

namespace tavro {
namespace {

// The whole text as a decimal int, or nothing.
std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars for int accepts a leading minus, so "-5" parses here and IntAttribute rejects it.
  // "+5", " 5" and "5x" give nothing because the sign, space or tail is not consumed.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A size or a type: a decimal number, never negative.
int IntAttribute(const pugi::xml_node& node, const char* name) {
  const std::string_view text = node.attribute(name).value();
  const auto value = ParseInt(text);
  if (!value || *value < 0) {
    throw TVersionError("The attribute \"" + std::string(name) + "\" of <" + node.name() +
                        "> is not a number of 0 or more: \"" + std::string(text) + "\"");
  }
  return *value;
}

// An item is appended even when it is empty, so the two lists stay aligned by position: a second
// file without a size turns sizes "10" into "10,".
void AppendListItem(std::string& list, std::string_view item, bool first) {
  if (!first) list += ',';
  list += item;
}

// The dotted parts as numbers; nothing when a part is not a decimal number.
std::optional<std::vector<std::uint64_t>> VersionParts(std::string_view version) {
  std::vector<std::uint64_t> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = version.find('.', start);
    const std::string_view part =
        version.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    // An empty part fails, so "", "1." and "2..1" are not versions.
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) {
      return std::nullopt;
    }
    parts.push_back(value);
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

}  // namespace

std::string UpdateServerAddress() {
  const char* fromEnvironment = std::getenv("TAVRO_UPDATE_URL");
  std::string address = fromEnvironment != nullptr && *fromEnvironment != '\0'
                            ? std::string(fromEnvironment)
                            : std::string(TAVRO_UPDATE_SERVER);
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address;
}

std::string VersionDocumentAddress() {
  return UpdateServerAddress() + "/version.xml?param=" + UrlEncode(InstallationParam());
}

void ReadVersionDocument(std::string_view text, TVersionInfo& info) {
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
  if (!parsed) {
    throw TVersionError(std::string("The version document is not valid XML: ") +
                        parsed.description() + " at offset " + std::to_string(parsed.offset));
  }
  const pugi::xml_node root = doc.document_element();
  if (!root) throw TVersionError("The version document has no root element");

  if (const pugi::xml_attribute current = root.attribute("current")) {
    info.CurrentVersion = current.value();
  }
  if (const pugi::xml_node download = root.child("download")) {
    if (const pugi::xml_attribute url = download.attribute("url")) info.DownloadURL = url.value();
    // Only an attribute that is present is read, so a missing size leaves DownloadSize as it was
    // instead of failing on the empty text.
    if (download.attribute("size")) info.DownloadSize = IntAttribute(download, "size");
  }
  if (const pugi::xml_node updates = root.child("updates")) {
    std::string urls;
    std::string sizes;
    bool first = true;
    for (const pugi::xml_node file : updates.children()) {
      // Comments, text and other non-element children are skipped, so they add no empty entry to
      // either list.
      if (file.type() != pugi::node_element) continue;
      AppendListItem(urls, file.attribute("url").value(), first);
      AppendListItem(sizes, file.attribute("size").value(), first);
      first = false;
    }
    info.UpdateURLs = std::move(urls);
    info.UpdateSizes = std::move(sizes);
  }
  if (const pugi::xml_node message = root.child("info")) {
    info.Message = message.text().get();
    if (message.attribute("type")) info.MessageType = IntAttribute(message, "type");
  }
}

void FetchVersionInfo(TVersionInfo& info) {
  std::string reply;
  try {
    THttpOptions options;
    options.UserAgent = "TAVRO-SVN/" + InstalledVersion();
    options.TimeoutSeconds = 30;
    reply = HttpGet(VersionDocumentAddress(), options);
  } catch (const THttpError& e) {
    // Turning the HTTP error into TVersionError lets callers handle one exception type for both
    // fetching and reading.
    throw TVersionError(e.what());
  }
  if (reply.empty()) return;
  ReadVersionDocument(reply, info);
}

bool ReadVersionInfo(TVersionInfo& info) {
  // Kept in an optional so the cursor object exists only when there is a user interface; it lives
  // until the function returns, also through the catch.
  std::optional<platform::HourglassCursor> hourglass;
  try {
    if (const TGlobals* globals = GlobalsOrNull(); globals != nullptr && globals->Ui) {
      hourglass.emplace(globals->Ui->ShowHourglass());
    }
    FetchVersionInfo(info);
    return true;
  } catch (const std::exception& e) {
    const std::string line = GetTextFmt(678, std::string(e.what()));
    // When the numbered text yields nothing, an English line with the error is logged instead.
    LogOrTrace(line.empty() ? std::string("[ERR] Error retrieving version info: ") + e.what()
                            : line);
    return false;
  }
}

int VersionNumber(std::string_view version) {
  std::string digits;
  digits.reserve(version.size());
  for (const char c : version) {
    if (c != '.') digits += c;
  }
  return ParseInt(digits).value_or(0);
}

bool IsNewerVersion(std::string_view candidate, std::string_view installed) {
  const auto newer = VersionParts(candidate);
  const auto current = VersionParts(installed);
  if (!newer || !current) return false;
  const std::size_t count = std::max(newer->size(), current->size());
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t a = i < newer->size() ? (*newer)[i] : 0;
    const std::uint64_t b = i < current->size() ? (*current)[i] : 0;
    if (a != b) return a > b;
  }
  return false;
}

std::string InstalledVersion() {
  return TAVRO_VERSION;
}

}  // namespace tavro
