#pragma once
// One client connection for HTTP and HTTPS: name lookup, connecting and the TLS handshake are
// done by libcurl in its connect-only mode; the caller then sends and receives raw bytes over
// the connection. Everything may be cut short by a stop flag that another thread sets.
//
// Only "http" and "https" are spoken; an https peer's certificate and host name are checked
// against the system's trusted authorities.
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>

namespace platform {

enum class ConnectResult {
  connected,
  stopped,         // the stop flag was set while connecting
  socket_failed,   // the connection could not be set up (no memory, no socket)
  resolve_failed,  // the host name does not resolve
  connect_failed,  // refused, unreachable, timed out, or the TLS handshake failed
  bad_scheme       // neither "http" nor "https"
};

// What a send or receive did.
enum class IoStatus {
  done,         // bytes moved (receive: at least one)
  would_block,  // nothing can move now; wait and try again
  closed,       // receive only: the peer closed the connection
  failed
};

class HttpConnection {
 public:
  HttpConnection();
  ~HttpConnection();
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // Connects to host:port ("http" plain, "https" with TLS); the stop flag is looked at every
  // 100 ms or sooner. An earlier connection is closed first.
  ConnectResult connect(const std::string& scheme, const std::string& host, int port,
                        const std::atomic<bool>& stop);
  // Sends what it can of the bytes now; *sent is the count.
  IoStatus send(const void* data, size_t size, size_t* sent);
  // Receives up to size bytes; *received is the count.
  IoStatus receive(void* data, size_t size, size_t* received);
  // Waits until the socket can be read (or written) or timeout_ms pass; false on a socket error.
  bool wait(bool for_read, bool for_write, int timeout_ms);
  void close();
  bool is_open() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
