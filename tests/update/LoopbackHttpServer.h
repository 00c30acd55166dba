#pragma once
// A tiny HTTP/1.1 server on 127.0.0.1 for tests: a free port, one thread, one request per
// connection, replies from a table of paths. It stops when it goes out of scope, and by itself
// after a generous lifetime so that a stuck test never keeps it running.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

struct HttpReply {
  HttpReply() = default;
  HttpReply(int status, std::string body, std::optional<std::size_t> breakAfter = std::nullopt)
      : status(status), body(std::move(body)), breakAfter(breakAfter) {}

  int status = 200;
  std::string body;
  // When set, the reply announces the whole body's length but the connection is closed after
  // this many bytes of it.
  std::optional<std::size_t> breakAfter;
  // How the body's end is told: by Content-Length (the default), by chunked transfer encoding,
  // or only by closing the connection (neither).
  enum class Framing { Length, Chunked, Close } framing = Framing::Length;
  // When not zero, the body goes out in pieces of this many bytes with `trickleDelay` between.
  std::size_t trickleBytes = 0;
  std::chrono::milliseconds trickleDelay{0};
};

class LoopbackHttpServer {
 public:
  using Clock = std::chrono::steady_clock;

  explicit LoopbackHttpServer(std::chrono::seconds lifetime = std::chrono::seconds(120))
      : deadline_(Clock::now() + lifetime) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::runtime_error("test server: no socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ::close(listener_);
      throw std::runtime_error("test server: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }

  ~LoopbackHttpServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }

  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  // The reply for GET `path` (without the query); any other path gets 404.
  void Set(const std::string& path, HttpReply reply) {
    const std::lock_guard lock(mutex_);
    replies_[path] = std::move(reply);
  }

  std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return BaseUrl() + path; }

  // The request targets (path and query) received so far, in order.
  std::vector<std::string> Requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
  }
  // When the first request arrived.
  std::optional<Clock::time_point> FirstRequestTime() const {
    const std::lock_guard lock(mutex_);
    return firstRequest_;
  }

 private:
  void Serve() {
    while (!stop_ && Clock::now() < deadline_) {
      pollfd watch{listener_, POLLIN, 0};
      if (::poll(&watch, 1, 50) <= 0) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      Answer(connection);
      ::close(connection);
    }
  }

  // Reads the request head (up to its blank line) and sends the reply.
  void Answer(int connection) {
    std::string head;
    char buffer[4096];
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (head.find("\r\n\r\n") == std::string::npos && Clock::now() < until && !stop_) {
      pollfd watch{connection, POLLIN, 0};
      if (::poll(&watch, 1, 50) <= 0) continue;
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      head.append(buffer, static_cast<std::size_t>(got));
    }
    const std::size_t firstSpace = head.find(' ');
    const std::size_t secondSpace = head.find(' ', firstSpace + 1);
    if (firstSpace == std::string::npos || secondSpace == std::string::npos) return;
    const std::string target = head.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    const std::string path = target.substr(0, target.find('?'));

    HttpReply reply{404, "not found"};
    {
      const std::lock_guard lock(mutex_);
      requests_.push_back(target);
      if (!firstRequest_) firstRequest_ = Clock::now();
      if (const auto found = replies_.find(path); found != replies_.end()) reply = found->second;
    }
    using Framing = HttpReply::Framing;
    std::string status = "HTTP/1.1 " + std::to_string(reply.status) +
                         (reply.status == 200 ? " OK" : " Error") + "\r\n";
    if (reply.framing == Framing::Length) {
      status += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    } else if (reply.framing == Framing::Chunked) {
      status += "Transfer-Encoding: chunked\r\n";
    }
    status += "Connection: close\r\n\r\n";
    if (!Send(connection, status)) return;
    const std::string body = reply.body.substr(0, reply.breakAfter.value_or(reply.body.size()));
    const std::size_t piece = reply.trickleBytes == 0 ? body.size() : reply.trickleBytes;
    for (std::size_t at = 0; at < body.size(); at += piece) {
      if (at > 0 && !Pause(reply.trickleDelay)) return;
      const std::string part = body.substr(at, piece);
      std::string framed = part;
      if (reply.framing == Framing::Chunked) {
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        framed = size + part + "\r\n";
      }
      if (!Send(connection, framed)) return;
    }
    if (reply.framing == Framing::Chunked && !reply.breakAfter && !Send(connection, "0\r\n\r\n")) {
      return;
    }
    ::shutdown(connection, SHUT_WR);
  }

  bool Send(int connection, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
      const ssize_t n = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return false;
      sent += static_cast<std::size_t>(n);
    }
    return true;
  }

  // Waits, ending early when the server stops; false then.
  bool Pause(std::chrono::milliseconds delay) {
    const auto until = Clock::now() + delay;
    while (Clock::now() < until) {
      if (stop_) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !stop_;
  }

  const Clock::time_point deadline_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, HttpReply> replies_;
  std::vector<std::string> requests_;
  std::optional<Clock::time_point> firstRequest_;
  std::thread thread_;
};

}  // namespace testsupport
