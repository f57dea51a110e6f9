#include "platform/HttpConnection.h"

// The library's functions are called through pointers (below), which its checking macros would
// take for calls of their own.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <poll.h>

#include <cerrno>

namespace platform {
namespace {

// The transfer library's functions, found at the first connection: a run that never connects
// (most) never maps the library nor the TLS, name and compression libraries under it.
#define HTTP_CONNECTION_FUNCTIONS(X) \
  X(curl_global_init)                \
  X(curl_easy_init)                  \
  X(curl_easy_cleanup)               \
  X(curl_easy_setopt)                \
  X(curl_easy_perform)               \
  X(curl_easy_send)                  \
  X(curl_easy_recv)                  \
  X(curl_easy_getinfo)

struct TransferLibrary {
// The name is the declared member itself: it takes no parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define HTTP_CONNECTION_DECLARE(name) decltype(&::name) name = nullptr;
  HTTP_CONNECTION_FUNCTIONS(HTTP_CONNECTION_DECLARE)
#undef HTTP_CONNECTION_DECLARE
};

// Opened and initialised once; null when the library or a function is missing (no connection
// can then be made).
const TransferLibrary* transfer_library() {
  static const TransferLibrary* loaded = []() -> const TransferLibrary* {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static TransferLibrary found;
    bool all = true;
#define HTTP_CONNECTION_FIND(name)                                            \
  found.name = reinterpret_cast<decltype(found.name)>(dlsym(library, #name)); \
  all = all && found.name != nullptr;
    HTTP_CONNECTION_FUNCTIONS(HTTP_CONNECTION_FIND)
#undef HTTP_CONNECTION_FIND
    if (!all || found.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return &found;
  }();
  return loaded;
}

// Called by libcurl while it connects: a non-zero answer abandons the connection.
int progress(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(stop)->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

struct HttpConnection::Impl {
  CURL* curl = nullptr;
};

HttpConnection::HttpConnection() : impl_(std::make_unique<Impl>()) {}

HttpConnection::~HttpConnection() { close(); }

bool HttpConnection::is_open() const { return impl_->curl != nullptr; }

void HttpConnection::close() {
  if (impl_->curl) transfer_library()->curl_easy_cleanup(impl_->curl);
  impl_->curl = nullptr;
}

ConnectResult HttpConnection::connect(const std::string& scheme, const std::string& host, int port,
                                      const std::atomic<bool>& stop) {
  close();
  if (scheme != "http" && scheme != "https") return ConnectResult::bad_scheme;
  if (host.empty() || host.find_first_of("/?#@ \r\n") != std::string::npos || port <= 0 ||
      port > 65535)
    return ConnectResult::resolve_failed;
  const TransferLibrary* library = transfer_library();
  if (library == nullptr) return ConnectResult::socket_failed;
  const TransferLibrary& lib = *library;
  CURL* curl = lib.curl_easy_init();
  if (!curl) return ConnectResult::socket_failed;
  impl_->curl = curl;
  // A literal IPv6 address goes between brackets in the URL.
  const bool ipv6 = host.find(':') != std::string::npos;
  const std::string url =
      scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  lib.curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  lib.curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  lib.curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  lib.curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  lib.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  lib.curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
  if (stop.load(std::memory_order_acquire)) {
    close();
    return ConnectResult::stopped;
  }
  const CURLcode code = lib.curl_easy_perform(curl);
  if (code == CURLE_OK) return ConnectResult::connected;
  close();
  switch (code) {
    case CURLE_ABORTED_BY_CALLBACK: return ConnectResult::stopped;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return ConnectResult::resolve_failed;
    case CURLE_OUT_OF_MEMORY:
    case CURLE_FAILED_INIT: return ConnectResult::socket_failed;
    case CURLE_UNSUPPORTED_PROTOCOL: return ConnectResult::bad_scheme;
    default: return stop.load() ? ConnectResult::stopped : ConnectResult::connect_failed;
  }
}

IoStatus HttpConnection::send(const void* data, size_t size, size_t* sent) {
  *sent = 0;
  if (!impl_->curl) return IoStatus::failed;
  const CURLcode code = transfer_library()->curl_easy_send(impl_->curl, data, size, sent);
  if (code == CURLE_AGAIN) return IoStatus::would_block;
  return code == CURLE_OK ? IoStatus::done : IoStatus::failed;
}

IoStatus HttpConnection::receive(void* data, size_t size, size_t* received) {
  *received = 0;
  if (!impl_->curl) return IoStatus::failed;
  const CURLcode code = transfer_library()->curl_easy_recv(impl_->curl, data, size, received);
  if (code == CURLE_AGAIN) return IoStatus::would_block;
  if (code != CURLE_OK) return IoStatus::failed;
  return *received == 0 ? IoStatus::closed : IoStatus::done;
}

bool HttpConnection::wait(bool for_read, bool for_write, int timeout_ms) {
  if (!impl_->curl) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (transfer_library()->curl_easy_getinfo(impl_->curl, CURLINFO_ACTIVESOCKET, &socket) !=
          CURLE_OK ||
      socket == CURL_SOCKET_BAD)
    return false;
  pollfd entry{};
  entry.fd = socket;
  entry.events = short((for_read ? POLLIN : 0) | (for_write ? POLLOUT : 0));
  const int n = ::poll(&entry, 1, timeout_ms);
  if (n < 0) return errno == EINTR;
  // A hang-up still lets the rest be read; an error does not.
  return n == 0 || (entry.revents & (POLLERR | POLLNVAL)) == 0;
}

}  // namespace platform
