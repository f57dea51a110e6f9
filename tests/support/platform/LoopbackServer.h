#pragma once
// A scripted HTTP peer on 127.0.0.1 for the tests of network clients. Each accepted connection
// takes the next queued answer: the server reads the request (its headers and the body that its
// Content-Length announces), then sends the answer's pieces in order and closes the connection,
// or holds it open until the client closes it or the server is destroyed. Every loop waits in
// steps of 20 ms and ends when the server stops.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

struct ScriptedAnswer {
  std::vector<std::string> pieces;  // sent one after another, each with its own send call
  bool close_after = true;          // false: the connection is held open
};

class LoopbackServer {
 public:
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  int port() const { return port_; }
  void serve(const ScriptedAnswer& answer);
  // Called on the server's thread before each piece of the answers served from now on, with
  // the piece's index (a test moves its clock there); empty: none.
  void before_each_piece(std::function<void(size_t piece)> hook);
  // The requests received so far, in order.
  std::vector<std::string> requests() const;

 private:
  void run();
  void answer(int connection);

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::deque<ScriptedAnswer> answers_;
  std::function<void(size_t)> before_piece_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 on which nothing listens (bound, then released).
int refused_port();

}  // namespace testing_support
