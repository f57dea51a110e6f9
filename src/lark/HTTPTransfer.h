#pragma once
// The framework's HTTP client: one prepared request sent on a worker thread, its response
// decoded (Content-Length, chunked, or up to the close of the connection) and a result code
// that the caller polls. Name lookup, connecting and TLS go through the platform's connection,
// so "https://" URLs are spoken over TLS with the peer's certificate checked.
//
// The caller writes the whole request text (request line, headers, body); it is sent unchanged.
// Results (GetResult):
//   0  finished: the whole body arrived        6  socket failure
//   1  idle: constructed or reset              7  the host name does not resolve
//   2  in progress                             8  the connection failed (or TLS)
//   3  the status code is 404                  9  sending failed
//   4  any other status but 200, or no status  10 the response ended early or was malformed
//   5  aborted by the caller                      (body short of its length, no last chunk,
//                                                  two different lengths, a receive error)
//                                              11 the response is too large: a body over
//                                                  1 MiB, or headers over 64 KiB
//                                              12 timed out: the peer made no progress
//
// The transfer gives up by itself on a peer that makes no progress: once the connection is made,
// every 30 s (on the installed clock, platform/Clock.h) must move at least 1 KiB either way, or
// finish the response; a peer that stalls, or drips a few bytes at a time, ends with result 12.
// Connecting (name lookup, the TLS handshake) has a 30 s limit of its own.
//
// Threads: Start runs the transfer on a worker thread; everything else is called from the one
// thread that owns the transfer. The content may be read once the result is no longer 2.
//
// Demos: while the application records a demo, every change of the result is written as a
// record of kind 17 (transfer id, result byte, content as a string of at most 32767 bytes; the
// content seen while recording is cut the same way, so a replay sees what the run saw). While a
// demo plays back, Start opens no connection and SyncWithDemo takes the results from the
// records of this transfer's id.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace Lark {

// The text without leading and trailing white space.
std::string TrimWhitespace(const std::string& text);

class HTTPTransfer {
 public:
  enum Result {
    kDone = 0,
    kIdle = 1,
    kInProgress = 2,
    kNotFound = 3,
    kBadStatus = 4,
    kAborted = 5,
    kSocketFailed = 6,
    kResolveFailed = 7,
    kConnectFailed = 8,
    kSendFailed = 9,
    kIncomplete = 10,
    kTooLarge = 11,
    kTimedOut = 12
  };
  // The most bytes a response's body may hold.
  static constexpr size_t kMaxResponseBytes = size_t(1) << 20;
  // A transfer times out after kStallMs in which fewer than kProgressBytes moved.
  static constexpr uint32_t kStallMs = 30000;
  static constexpr size_t kProgressBytes = 1024;

  HTTPTransfer();
  virtual ~HTTPTransfer();
  HTTPTransfer(const HTTPTransfer&) = delete;
  HTTPTransfer& operator=(const HTTPTransfer&) = delete;

  // Resets (waiting for a running worker), splits the URL and starts the worker with the
  // request (no worker while a demo plays back).
  void Start(const std::string& url, const std::string& request);
  // Resets, then takes the URL apart: "[scheme://]host[:port][/path]"; the scheme defaults to
  // "http", the port to 80 (443 for "https").
  void SetURL(const std::string& url);
  // Stops and waits for a running worker; back to idle with a new transfer id.
  void Reset();
  // Asks the worker to stop; it ends with result 5. Safe from any thread.
  void Abort();
  // Waits in 20 ms steps while the transfer is busy, exchanging results with a demo.
  void WaitDone();
  // Writes a changed result into the demo being recorded, or takes this transfer's result from
  // the demo being played back. The owner calls it each time it polls.
  void SyncWithDemo();

  int GetResult() const { return mResult.load(std::memory_order_acquire); }
  bool IsBusy() const { return mBusy.load(std::memory_order_acquire); }
  bool IsAborted() const { return mAborted.load(std::memory_order_acquire); }
  // The body received; empty while the transfer is in progress.
  std::string GetContent() const;
  // The response's Content-Length (0 when it had none); valid with the content.
  int GetContentLength() const;
  int GetTransferId() const { return mTransferId; }
  // Where the process-wide counter of transfer ids goes on (it starts at 1, so a recorded run
  // and its replay draw the same ids); tests that record and replay in one process use it.
  static void SetNextTransferId(int id);
  const std::string& GetURL() const { return mURL; }
  const std::string& GetScheme() const { return mScheme; }
  const std::string& GetHost() const { return mHost; }
  int GetPort() const { return mPort; }
  const std::string& GetPath() const { return mPath; }

 private:
  void ThreadProc();
  // Waits up to 100 ms at a time until the connection can be read or written; false on a
  // socket error. True at once once stop is set.
  bool WaitForSocket(void* connection, bool forRead, bool forWrite);
  void Finish(int result);

  int mTransferId = 0;
  std::string mRequest;
  std::string mURL;
  std::string mScheme;
  std::string mHost;
  int mPort = 80;
  std::string mPath;
  // Written by the worker while the result is 2, read by the owner after.
  std::string mContent;
  int mContentLength = 0;

  std::thread mThread;
  std::atomic<bool> mBusy{false};
  std::atomic<bool> mRunning{false};
  std::atomic<bool> mStop{false};
  std::atomic<bool> mAborted{false};
  std::atomic<int> mResult{kIdle};
  int mRecordedResult = kIdle;
};

// The process's one transfer (the crash report's upload uses it).
HTTPTransfer& TheHTTPTransfer();

}  // namespace Lark
