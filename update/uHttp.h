#pragma once
// HTTP over libcurl for the update check and the updater: a whole reply as text, or a reply
// streamed block by block. Only HTTPS is used, except for plain HTTP to the loopback addresses
// of this machine (local test servers). Proxies come from the system's settings (http_proxy,
// https_proxy, no_proxy), which libcurl honours by itself.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tavro {

// A request that failed: an address that may not be used, no connection, a reply that is not
// a success, a transfer that broke off. The message names the address.
class THttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The receiver stopped the transfer (THttpOptions::KeepGoing said no).
class THttpCancelled : public THttpError {
 public:
  using THttpError::THttpError;
};

struct THttpOptions {
  std::string UserAgent = "TAVRO-SVN";
  // Upper bound of a whole reply (HttpGet); a longer reply fails instead of filling memory.
  std::size_t MaxReplyBytes = 4 * 1024 * 1024;
  // Seconds for the whole request (HttpGet) or 0 for no limit; a stream that stalls (less than
  // MinBytesPerSecond on average over StallSeconds) fails either way, so that a server that
  // trickles a few bytes now and then cannot hold the transfer for ever.
  long TimeoutSeconds = 60;
  long ConnectTimeoutSeconds = 20;
  long StallSeconds = 60;
  long MinBytesPerSecond = 1;
  // Asked often while the transfer runs (at least about once a second, also while no data
  // arrive); false stops it with THttpCancelled.
  std::function<bool()> KeepGoing;
  // Refuse a reply whose end cannot be told from a broken connection: HTTP/1 without
  // Content-Length and without chunked transfer encoding.
  bool RequireKnownEnd = false;
};

// Whether a host name is this machine's loopback: "localhost", 127.0.0.0/8 or [::1].
bool IsLoopbackHost(std::string_view host);

// Throws THttpError unless the address is an https:// address, or an http:// address of a
// loopback host.
void CheckTransferAddress(const std::string& url);

// The reply body of a GET to `url` (checked by CheckTransferAddress). Redirects are followed
// to HTTPS addresses only. Throws THttpError when the request fails or the status is not 2xx.
std::string HttpGet(const std::string& url, const THttpOptions& options = {});

// Receives the blocks of a reply in order. Returning false aborts the transfer; HttpStream
// then throws THttpError with the reason given by `abortReason`.
using THttpSink = std::function<bool(std::string_view block)>;

// GETs `url` like HttpGet, handing each block of the body to `sink` as it arrives. A transfer
// that ends before the length the server announced fails.
void HttpStream(const std::string& url, const THttpSink& sink, const THttpOptions& options = {},
                const std::function<std::string()>& abortReason = {});

// The last segment of the address's path, percent-decoded: "tavro_svn.so" for
// "https://host/files/tavro_svn.so?v=2#top". Empty when the path ends with "/". Throws
// THttpError for text that is no address.
std::string UrlFileName(const std::string& url);

// `text` escaped for use as a URL query value.
std::string UrlEncode(std::string_view text);

}  // namespace tavro
