#include "update/uHttp.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>

#include <exception>
#include <memory>

namespace tavro {
namespace {

struct CurlDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
  void operator()(char* text) const { curl_free(text); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlDeleter>;
using CurlText = std::unique_ptr<char, CurlDeleter>;

std::string UrlPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, 0) != CURLUE_OK || text == nullptr) return {};
  const CurlText owned(text);
  return std::string(owned.get());
}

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
  const THttpSink* sink = nullptr;
  bool aborted = false;
  std::exception_ptr error;
};

size_t WriteBlock(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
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

void SetOption(CURL* handle, CURLoption option, long value) {
  curl_easy_setopt(handle, option, value);
}
void SetOption(CURL* handle, CURLoption option, const char* value) {
  curl_easy_setopt(handle, option, value);
}

void Perform(const std::string& url, const THttpSink& sink, const THttpOptions& options,
             const std::function<std::string()>& abortReason) {
  CheckTransferAddress(url);
  const CurlHandle handle(curl_easy_init());
  if (!handle) throw THttpError("Cannot request " + url + ": libcurl could not be initialised");
  CURL* const curl = handle.get();

  char errorText[CURL_ERROR_SIZE] = {};
  Transfer transfer;
  transfer.sink = &sink;
  SetOption(curl, CURLOPT_URL, url.c_str());
  SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
  SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  SetOption(curl, CURLOPT_MAXREDIRS, 5L);
  SetOption(curl, CURLOPT_USERAGENT, options.UserAgent.c_str());
  SetOption(curl, CURLOPT_NOSIGNAL, 1L);
  SetOption(curl, CURLOPT_FAILONERROR, 1L);
  SetOption(curl, CURLOPT_CONNECTTIMEOUT, options.ConnectTimeoutSeconds);
  SetOption(curl, CURLOPT_TIMEOUT, options.TimeoutSeconds);
  SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  SetOption(curl, CURLOPT_LOW_SPEED_TIME, options.StallSeconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBlock);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);

  const CURLcode code = curl_easy_perform(curl);
  if (transfer.error) std::rethrow_exception(transfer.error);
  if (transfer.aborted) {
    throw THttpError("Download of " + url + " stopped: " +
                     (abortReason ? abortReason() : std::string("refused by the receiver")));
  }
  if (code != CURLE_OK) {
    const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    throw THttpError("Request to " + url + " failed: " + reason);
  }
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) {
    throw THttpError("Request to " + url + " failed: HTTP status " + std::to_string(status));
  }
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  const std::string name = Lower(host);
  if (name == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
    return (ntohl(v4.s_addr) >> 24) == 127;
  }
  std::string bare = name;
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') {
    bare = bare.substr(1, bare.size() - 2);
  }
  in6_addr v6{};
  return inet_pton(AF_INET6, bare.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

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
