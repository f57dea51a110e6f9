/*
 * Runs a loopback TCP server on a background thread that handles one connection at a time. It
 * reads until a complete request arrives, records it, then sends the next queued ScriptedAnswer
 * piece by piece. serve, before_each_piece and requests share the queue, hook and log with that
 * thread under mutex_. Waits poll in kStepMs slices, so the destructor's stop_ ends the thread
 * quickly.
 */
#include "support/platform/LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace testing_support {
namespace {

constexpr int kStepMs = 20;

// Binding to port 0 lets the system pick a free loopback port, which getsockname then reports. On
// failure the socket is closed, -1 is returned and *port is left unchanged.
int bound_socket(int* port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  *port = ntohs(address.sin_port);
  return fd;
}

// The request is whole once its headers ended and its announced body arrived.
bool request_complete(const std::string& request) {
  const size_t end = request.find("\r\n\r\n");
  if (end == std::string::npos) return false;
  const size_t header = request.find("Content-Length: ");
  if (header == std::string::npos || header > end) return true;
  // 16 is the length of "Content-Length: ". For example, headers ending at 40 with length 5 need
  // at least 40+4+5 = 49 bytes.
  const size_t length = size_t(std::strtoul(request.c_str() + header + 16, nullptr, 10));
  return request.size() >= end + 4 + length;
}

}  // namespace

LoopbackServer::LoopbackServer() {
  listener_ = bound_socket(&port_);
  if (listener_ >= 0 && ::listen(listener_, 8) == 0) thread_ = std::thread([this] { run(); });
}

LoopbackServer::~LoopbackServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
}

void LoopbackServer::serve(const ScriptedAnswer& answer) {
  std::lock_guard<std::mutex> lock(mutex_);
  answers_.push_back(answer);
}

void LoopbackServer::before_each_piece(std::function<void(size_t piece)> hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  before_piece_ = std::move(hook);
}

std::vector<std::string> LoopbackServer::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void LoopbackServer::run() {
  while (!stop_) {
    pollfd entry{listener_, POLLIN, 0};
    if (::poll(&entry, 1, kStepMs) <= 0) continue;
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    answer(connection);
    ::close(connection);
  }
}

void LoopbackServer::answer(int connection) {
  std::string request;
  char bytes[4096];
  while (!stop_ && !request_complete(request)) {
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, kStepMs) <= 0) continue;
    const ssize_t n = ::recv(connection, bytes, sizeof bytes, 0);
    if (n <= 0) break;
    request.append(bytes, size_t(n));
  }
  ScriptedAnswer answer;
  std::function<void(size_t)> before_piece;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The hook is copied under the lock so that it runs without holding mutex_ while sending.
    before_piece = before_piece_;
    requests_.push_back(request);
    if (!answers_.empty()) {
      answer = answers_.front();
      answers_.pop_front();
    }
  }
  for (size_t k = 0; k < answer.pieces.size(); ++k) {
    const std::string& piece = answer.pieces[k];
    if (before_piece) before_piece(k);
    size_t sent = 0;
    while (!stop_ && sent < piece.size()) {
      const ssize_t n = ::send(connection, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
      // A failed send, for example because the client closed, drops the rest of the answer.
      if (n <= 0) return;
      sent += size_t(n);
    }
  }
  // Otherwise the connection stays open until the client closes it or the server stops.
  if (answer.close_after) return;
  while (!stop_) {
    pollfd entry{connection, POLLIN, 0};
    if (::poll(&entry, 1, kStepMs) <= 0) continue;
    if (::recv(connection, bytes, sizeof bytes, 0) <= 0) return;
  }
}

// The port was just bound and then closed, so nothing listens on it. Returns 0 if binding failed.
int refused_port() {
  int port = 0;
  const int fd = bound_socket(&port);
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace testing_support
