/*
 * Runs GET requests through libcurl's easy interface and turns their failures into THttpError or
 * THttpCancelled. HttpGet and HttpStream both go through Perform. Perform checks the address, then
 * sets up one handle and a Transfer record that the header, write and progress callbacks share.
 * After curl_easy_perform it picks the error to report, in this order: a kept exception,
 * cancellation, the sink's refusal, the curl code, then the HTTP status. The callbacks never let
 * an exception out; they store it in the Transfer and return a value that makes libcurl stop.
 */
#include "update/uHttp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <algorithm>
#include <exception>
#include <memory>

namespace tavro {
namespace {

// One deleter for the three kinds of libcurl-owned objects, chosen by overload, so each unique_ptr
// alias frees its object with the matching libcurl call.
struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

// Copies one part of a parsed URL into a std::string and frees libcurl's copy. A part that is
// absent or cannot be read gives an empty string rather than an error.
std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  const CurlText owned(text);
  return std::string(owned.get());
}

// Lowercases ASCII letters only, without regard to the locale; any other byte, including non-ASCII
// ones, is kept as it is.
std::string Lower(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

// What the write callback needs; an exception from the sink is kept and rethrown after the
// transfer, as it must not pass through libcurl.
struct Transfer {
  // HasKnownEnd queries this handle from inside the write callback.
  CURL* curl = nullptr;
  const THttpSink* sink = nullptr;
  const THttpOptions* options = nullptr;
  // Set when the sink returned false; Perform then builds its message from abortReason.
  bool aborted = false;
  // Set when KeepGoing returned false; Perform reports it as THttpCancelled.
  bool cancelled = false;
  bool chunked = false;  // the final response's Transfer-Encoding names "chunked"
  // The first failure inside a callback; the callback that stores it also returns a value that
  // stops libcurl.
  std::exception_ptr error;
};

// Whether the end of the reply can be told from a connection that broke off: by its announced
// length, its chunked encoding, or HTTP/2 and later, whose streams end explicitly.
bool HasKnownEnd(const Transfer& transfer) {
  // The value stays -1 when libcurl knows no Content-Length, so only an announced length of 0 or
  // more counts.
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  long version = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_HTTP_VERSION, &version);
  // For example, an HTTP/1.1 reply with neither header has length -1, chunked false and a version
  // below 2, so this is false.
  return length >= 0 || transfer.chunked || version >= CURL_HTTP_VERSION_2_0;
}

constexpr const char* kUnknownEnd =
    "the reply has neither a length nor chunked encoding, so a download cut short could not be "
    "told from a whole one";

// libcurl calls this once per header line, including the status lines of redirect responses.
// Lowercasing lets names and values match whatever their case. Returning anything but the byte
// count would make libcurl abort.
size_t ReadHeader(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const std::string line = Lower(std::string_view(data, bytes));
  // Resetting on each status line keeps a chunked redirect response from marking a final reply
  // that is not chunked.
  if (line.starts_with("http/")) transfer.chunked = false;  // a new response (after a redirect)
  if (line.starts_with("transfer-encoding:") && line.find("chunked") != std::string::npos) {
    transfer.chunked = true;
  }
  return bytes;
}

// Installed only when KeepGoing is set. A nonzero return aborts the transfer; Perform reports the
// cancellation or the kept exception before it looks at libcurl's code.
int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  try {
    if (transfer.options->KeepGoing && !transfer.options->KeepGoing()) {
      transfer.cancelled = true;
      return 1;
    }
  } catch (...) {
    transfer.error = std::current_exception();
    return 1;
  }
  return 0;
}

// Any return other than the byte count makes libcurl fail the transfer, so 0 is used for every way
// to stop. The known-end check runs before the sink is handed the block, so a refused reply is
// never passed to the sink.
size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (transfer.options->RequireKnownEnd && !HasKnownEnd(transfer)) {
    transfer.error = std::make_exception_ptr(THttpError(kUnknownEnd));
    return 0;
  }
  try {
    if (!(*transfer.sink)(std::string_view(data, bytes))) {
      transfer.aborted = true;
      return 0;
    }
  } catch (...) {
    transfer.error = std::current_exception();
    return 0;
  }
  return bytes;
}

// curl_easy_setopt is variadic, so these overloads fix the argument to the long or const char*
// that libcurl reads for each kind of option.
void SetOption(CURL* handle, CURLoption option, long value) {
  curl_easy_setopt(handle, option, value);
}
void SetOption(CURL* handle, CURLoption option, const char* value) {
  curl_easy_setopt(handle, option, value);
}

// The order of the checks after the transfer decides which error wins when several apply.
void Perform(const std::string& url, const THttpSink& sink, const THttpOptions& options,
             const std::function<std::string()>& abortReason) {
  // Only the first address is checked here; where redirects may lead is limited by the options
  // below.
  CheckTransferAddress(url);
  const CurlHandle handle(curl_easy_init());
  if (!handle) throw THttpError("Cannot request " + url + ": libcurl could not be initialised");
  CURL* const curl = handle.get();

  // libcurl writes its detailed message here on failure; the buffer has to stay alive until
  // curl_easy_perform returns.
  char errorText[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.curl = curl;
  transfer.sink = &sink;
  transfer.options = &options;
  SetOption(curl, CURLOPT_URL, url.c_str());
  SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects may only lead to HTTPS and take at most 5 hops, so the plain-HTTP loopback exception
  // holds for the first address alone.
  SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
  SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  SetOption(curl, CURLOPT_MAXREDIRS, 5L);
  SetOption(curl, CURLOPT_USERAGENT, options.UserAgent.c_str());
  // NOSIGNAL keeps libcurl from using signals for its timeouts, as it must when used from several
  // threads.
  SetOption(curl, CURLOPT_NOSIGNAL, 1L);
  // With FAILONERROR a status of 400 or more ends the transfer as an error, so an error page never
  // reaches the sink.
  SetOption(curl, CURLOPT_FAILONERROR, 1L);
  SetOption(curl, CURLOPT_CONNECTTIMEOUT, options.ConnectTimeoutSeconds);
  SetOption(curl, CURLOPT_TIMEOUT, options.TimeoutSeconds);
  // The limit is clamped to at least 1, so a zero or negative MinBytesPerSecond still leaves a
  // stall limit in force.
  SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, std::max(1L, options.MinBytesPerSecond));
  SetOption(curl, CURLOPT_LOW_SPEED_TIME, options.StallSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBlock);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  // Progress is switched on only when there is a KeepGoing to ask; libcurl then calls Progress now
  // and then, even while no data arrive.
  if (options.KeepGoing) {
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    SetOption(curl, CURLOPT_NOPROGRESS, 0L);
  }

  const CURLcode code = curl_easy_perform(curl);
  // A THttpError is rewrapped with the address; an exception of any other type escapes the catch
  // and propagates unchanged.
  if (transfer.error) {
    try {
      std::rethrow_exception(transfer.error);
    } catch (const THttpError& e) {
      throw THttpError("Download of " + url + " refused: " + e.what());
    }
  }
  if (transfer.cancelled) throw THttpCancelled("Download of " + url + " cancelled");
  if (transfer.aborted) {
    throw THttpError("Download of " + url + " stopped: " +
                     (abortReason ? abortReason() : std::string("refused by the receiver")));
  }
  if (code != CURLE_OK) {
    // libcurl's more specific message is used when it filled the buffer; otherwise the generic
    // text for the code is used.
    const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    throw THttpError("Request to " + url + " failed: " + reason);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  // Statuses of 400 and up have already failed through FAILONERROR. This catches whatever else
  // lies outside 2xx, such as a 3xx that was not followed, or 0 when no status was read.
  if (status < 200 || status > 299) {
    throw THttpError("Request to " + url + " failed: HTTP status " + std::to_string(status));
  }
  // A reply without a body never reached the check in WriteBlock.
  if (options.RequireKnownEnd && !HasKnownEnd(transfer)) {
    throw THttpError("Download of " + url + " refused: " + kUnknownEnd);
  }
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  const std::string name = Lower(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
    // ntohl puts the first octet in the top byte, so shifting by 24 leaves only that octet.
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  std::string bare = name;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
    bare = bare.substr(1, bare.size() - 2);
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// The address is parsed with libcurl's own parser and the scheme is compared without regard to
// case. Plain http passes only for a loopback host; everything else throws.
void CheckTransferAddress(const std::string& url) {
  const CurlUrl parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    throw THttpError("'" + url + "' is not a valid address");
  }
  const std::string scheme = Lower(UrlPart(parsed.get(), CURLUPART_SCHEME));
  if (scheme == "https") return;
  if (scheme == "http" && IsLoopbackHost(UrlPart(parsed.get(), CURLUPART_HOST))) return;
  throw THttpError("Refused to use " + url + ": only HTTPS addresses are allowed");
}

std::string UrlFileName(const std::string& url) {
  // The path as written: a ".." must reach the name check, not vanish in normalisation.
  const CurlUrl parsed(curl_url());
  if (!parsed ||
      curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_PATH_AS_IS) != CURLUE_OK) {
    throw THttpError("'" + url + "' is not a valid address");
  }
  const std::string path = UrlPart(parsed.get(), CURLUPART_PATH);
  // The last segment first, then decoded: an encoded "/" stays inside the name.
  const std::string segment = path.substr(path.rfind('/') + 1);
  int length = 0;
  const CurlText decoded(
      curl_easy_unescape(nullptr, segment.c_str(), static_cast<int>(segment.size()), &length));
  if (!decoded) throw THttpError("The path of '" + url + "' cannot be decoded");
  // The decoded length is used instead of strlen, so a decoded NUL byte does not cut the name
  // short.
  return std::string(decoded.get(), static_cast<std::size_t>(length));
}

// Collects the body in memory and refuses the block that would cross MaxReplyBytes. With the
// default 4 MiB, a block that would bring the body to 4194305 bytes is refused and nothing more is
// appended. The abort reason is built afterwards from tooLong.
std::string HttpGet(const std::string& url, const THttpOptions& options) {
  std::string body;
  bool tooLong = false;
  const THttpSink collect = [&](std::string_view block) {
    if (body.size() + block.size() > options.MaxReplyBytes) {
      tooLong = true;
      return false;
    }
    body.append(block);
    return true;
  };
  Perform(url, collect, options, [&] {
    return tooLong ? "the reply is longer than " + std::to_string(options.MaxReplyBytes) + " bytes"
                   : std::string("refused by the receiver");
  });
  return body;
}

void HttpStream(const std::string& url, const THttpSink& sink, const THttpOptions& options,
                const std::function<std::string()>& abortReason) {
  Perform(url, sink, options, abortReason);
}

// Keeps letters, digits and - . _ ~ and turns every other byte into %XX with uppercase hex. A
// space becomes "%20", and a two-byte UTF-8 character becomes two escapes.
std::string UrlEncode(std::string_view text) {
  std::string result;
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                       (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                       byte == '~';
    if (plain) {
      result += c;
    } else {
      result += '%';
      result += kHex[byte >> 4];
      result += kHex[byte & 0x0F];
    }
  }
  return result;
}

}  // namespace tavro
