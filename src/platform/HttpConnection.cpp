#include "platform/HttpConnection.h"

#include <curl/curl.h>
#include <poll.h>

#include <cerrno>
#include <mutex>

namespace platform {
namespace {

void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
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
  if (impl_->curl) curl_easy_cleanup(impl_->curl);
  impl_->curl = nullptr;
}

ConnectResult HttpConnection::connect(const std::string& scheme, const std::string& host, int port,
                                      const std::atomic<bool>& stop) {
  close();
  if (scheme != "http" && scheme != "https") return ConnectResult::bad_scheme;
  if (host.empty() || host.find_first_of("/?#@ \r\n") != std::string::npos || port <= 0 ||
      port > 65535)
    return ConnectResult::resolve_failed;
  global_init();
  CURL* curl = curl_easy_init();
  if (!curl) return ConnectResult::socket_failed;
  impl_->curl = curl;
  // A literal IPv6 address goes between brackets in the URL.
  const bool ipv6 = host.find(':') != std::string::npos;
  const std::string url =
      scheme + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_CONNECT_ONLY, 1L);
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 30000L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
  if (stop.load(std::memory_order_acquire)) {
    close();
    return ConnectResult::stopped;
  }
  const CURLcode code = curl_easy_perform(curl);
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
  const CURLcode code = curl_easy_send(impl_->curl, data, size, sent);
  if (code == CURLE_AGAIN) return IoStatus::would_block;
  return code == CURLE_OK ? IoStatus::done : IoStatus::failed;
}

IoStatus HttpConnection::receive(void* data, size_t size, size_t* received) {
  *received = 0;
  if (!impl_->curl) return IoStatus::failed;
  const CURLcode code = curl_easy_recv(impl_->curl, data, size, received);
  if (code == CURLE_AGAIN) return IoStatus::would_block;
  if (code != CURLE_OK) return IoStatus::failed;
  return *received == 0 ? IoStatus::closed : IoStatus::done;
}

bool HttpConnection::wait(bool for_read, bool for_write, int timeout_ms) {
  if (!impl_->curl) return false;
  curl_socket_t socket = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(impl_->curl, CURLINFO_ACTIVESOCKET, &socket) != CURLE_OK ||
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
