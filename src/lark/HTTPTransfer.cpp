/*
 * Runs one HTTP transfer: the owner thread prepares it with SetURL or Start, then a worker thread
 * connects, sends the request text and feeds the bytes it receives to HTTPResponseDecoder, and
 * Finish publishes the result through atomics that the owner polls. The worker writes mContent and
 * mContentLength before Finish stores the result and clears mBusy, so the owner reads them only
 * once GetResult is no longer in progress. Stop and abort flags go the other way and are checked
 * before every send and receive. SyncWithDemo ties results to a demo, either recording their
 * changes or replaying them in place of the worker.
 */
#include "lark/HTTPTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <locale>

#include "lark/Buffer.h"
#include "lark/HTTPResponseDecoder.h"
#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "platform/Clock.h"
#include "platform/HttpConnection.h"
#include "platform/Threads.h"

namespace Lark {
namespace {

constexpr int kWaitStepMs = 20;
constexpr int kSelectMs = 100;
// Each receive asks for at most this many bytes, into a stack buffer in ThreadProc.
constexpr size_t kReceiveBytes = 4096;

// fetch_add returns the value before the increment, so the first id drawn is 1.
std::atomic<int> gTransferIds{1};

int DrawTransferId() { return gTransferIds.fetch_add(1); }

// Every code but 2 counts as final, idle (1) included, so the content getters also answer on an
// idle transfer, whose content Reset has cleared.
bool IsFinal(int result) { return result != HTTPTransfer::kInProgress; }

// The transfer's progress: the window of time since it last moved kProgressBytes.
class TransferProgress {
 public:
  TransferProgress() : mWindowStart(platform::performance_counter()) {}
  // Bytes add up until kProgressBytes, then the count drops to 0 and a new window starts: 1000 and
  // then 100 bytes restart the window on the second call, and the 76 bytes over the threshold are
  // not carried into the new window.
  void Moved(size_t bytes) {
    mBytes += bytes;
    if (mBytes < HTTPTransfer::kProgressBytes) return;
    mBytes = 0;
    mWindowStart = platform::performance_counter();
  }
  // Whether the window had run out at `now`, a reading taken before the attempt that found
  // nothing to move.
  bool StalledAt(uint64_t now) const {
    // The factor of 1,000,000 per millisecond means the counter readings are compared in
    // nanoseconds.
    return now - mWindowStart >= uint64_t(HTTPTransfer::kStallMs) * 1'000'000;
  }

 private:
  uint64_t mWindowStart;
  size_t mBytes = 0;
};

}  // namespace

// Each byte is cast to unsigned char so that bytes above 0x7F stay within std::isspace's domain; a
// text of only white space gives an empty string.
std::string TrimWhitespace(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

void HTTPTransfer::SetNextTransferId(int id) { gTransferIds.store(id); }

HTTPTransfer::HTTPTransfer() : mTransferId(DrawTransferId()) {}

// Abort comes before join so the worker sees mStop at its next check and ends, instead of the join
// waiting for the whole response.
HTTPTransfer::~HTTPTransfer() {
  Abort();
  if (mThread.joinable()) mThread.join();
}

void HTTPTransfer::Abort() {
  mAborted.store(true, std::memory_order_release);
  mStop.store(true, std::memory_order_release);
}

void HTTPTransfer::Reset() {
  if (mThread.joinable()) {
    Abort();
    mThread.join();
  }
  mTransferId = DrawTransferId();
  mResult.store(kIdle, std::memory_order_release);
  mRecordedResult = kIdle;
  mBusy.store(false, std::memory_order_release);
  mContent.clear();
  mContentLength = 0;
  mStop.store(false, std::memory_order_release);
  mAborted.store(false, std::memory_order_release);
  mURL.clear();
  mRequest.clear();
  mPath.clear();
}

void HTTPTransfer::SetURL(const std::string& url) {
  Reset();
  // This is a second id after the one Reset drew, so every SetURL, and so every Start, moves the
  // counter on by two; a replay draws matching ids only if it makes the same calls.
  mTransferId = DrawTransferId();
  mURL = url;
  // From here on the result is 2 before any worker exists, so GetContent stays empty until Finish
  // or a replayed final record changes it.
  mResult.store(kInProgress, std::memory_order_release);
  mScheme = "http";
  size_t hostStart = 0;
  const size_t slashes = url.find("//");
  if (slashes != std::string::npos) {
    mScheme = slashes > 0 ? url.substr(0, slashes - 1) : std::string();
    hostStart = slashes + 2;
  }
  mScheme = Lower(mScheme);
  mPort = mScheme == "https" ? 443 : 80;
  const size_t slash = url.find('/', hostStart);
  if (slash == std::string::npos) {
    mHost = url.substr(hostStart);
    mPath.assign(1, '/');
  } else {
    mHost = url.substr(hostStart, slash - hostStart);
    mPath = url.substr(slash);
  }
  const size_t colon = mHost.rfind(':');
  // "host:8080" gives host "host" and port 8080; digits that do not parse, or a leading minus,
  // give port 0. A host containing ']' is left whole, so the colons of a bracketed IPv6 address
  // are not read as a port.
  if (colon != std::string::npos && mHost.find(']') == std::string::npos) {
    int port = 0;
    const std::string digits = mHost.substr(colon + 1);
    mPort = ParseInt(digits, &port) && !digits.empty() && digits[0] != '-' ? port : 0;
    mHost.erase(colon);
  }
}

void HTTPTransfer::Start(const std::string& url, const std::string& request) {
  SetURL(url);
  mRequest = request;
  mBusy.store(true, std::memory_order_release);
  // During playback no worker starts, and mBusy stays true until SyncWithDemo replays a final
  // result for this id.
  if (gAppBase != nullptr && gAppBase->IsReplaying()) return;
  mRunning.store(true, std::memory_order_release);
  // Assigning to a joinable std::thread would call std::terminate; SetURL's Reset has already
  // joined any earlier worker.
  mThread = std::thread([this] { ThreadProc(); });
}

void HTTPTransfer::WaitDone() {
  while (IsBusy()) {
    SyncWithDemo();
    // The check is repeated after syncing so that a replayed final result ends the wait without
    // one more sleep.
    if (!IsBusy()) break;
    platform::sleep_ms(kWaitStepMs);
  }
  // The worker's final result reaches a recorded demo here at the latest.
  SyncWithDemo();
}

std::string HTTPTransfer::GetContent() const {
  return IsFinal(GetResult()) ? mContent : std::string();
}

int HTTPTransfer::GetContentLength() const { return IsFinal(GetResult()) ? mContentLength : 0; }

bool HTTPTransfer::WaitForSocket(void* connection, bool forRead, bool forWrite) {
  auto* c = static_cast<platform::HttpConnection*>(connection);
  if (mStop.load(std::memory_order_acquire)) return true;
  return c->wait(forRead, forWrite, kSelectMs);
}

void HTTPTransfer::Finish(int result) {
  // An abort replaces whatever result the worker reached, even a finished one.
  if (mAborted.load(std::memory_order_acquire)) result = kAborted;
  mStop.store(true, std::memory_order_release);
  mResult.store(result, std::memory_order_release);
  mRunning.store(false, std::memory_order_release);
  // mBusy is cleared last, with release, so an owner that sees it false also sees the result and
  // the content stored before it.
  mBusy.store(false, std::memory_order_release);
}

void HTTPTransfer::ThreadProc() {
  platform::HttpConnection connection;
  switch (connection.connect(mScheme, mHost, mPort, mStop)) {
    case platform::ConnectResult::connected: break;
    case platform::ConnectResult::stopped: return Finish(kAborted);
    case platform::ConnectResult::socket_failed: return Finish(kSocketFailed);
    case platform::ConnectResult::resolve_failed: return Finish(kResolveFailed);
    case platform::ConnectResult::connect_failed:
    case platform::ConnectResult::bad_scheme: return Finish(kConnectFailed);
  }
  // The clock is read before each attempt: a stall is what an attempt then found, so bytes that
  // arrive while the clock moves are never taken for one.
  TransferProgress progress;
  size_t offset = 0;
  while (offset < mRequest.size()) {
    if (mStop.load(std::memory_order_acquire)) return Finish(kAborted);
    const uint64_t now = platform::performance_counter();
    size_t sent = 0;
    const platform::IoStatus status =
        connection.send(mRequest.data() + offset, mRequest.size() - offset, &sent);
    if (status == platform::IoStatus::failed) return Finish(kSendFailed);
    offset += sent;
    progress.Moved(sent);
    // Only a send that would block is tested for a stall; a partial send goes straight back to
    // send the rest.
    if (status != platform::IoStatus::would_block) continue;
    if (progress.StalledAt(now)) return Finish(kTimedOut);
    if (!WaitForSocket(&connection, false, true)) return Finish(kSocketFailed);
  }
  HTTPResponseDecoder decoder;
  char bytes[kReceiveBytes];
  int result = kInProgress;
  // The loop runs until the decoder, a stall, a close or an error gives a final code; an abort
  // returns at once and stores no content.
  while (result == kInProgress) {
    if (mStop.load(std::memory_order_acquire)) return Finish(kAborted);
    const uint64_t now = platform::performance_counter();
    size_t received = 0;
    switch (connection.receive(bytes, sizeof bytes, &received)) {
      case platform::IoStatus::done:
        progress.Moved(received);
        result = decoder.Feed(bytes, received);
        break;
      case platform::IoStatus::would_block:
        if (progress.StalledAt(now))
          result = kTimedOut;
        else if (!WaitForSocket(&connection, true, false))
          result = kSocketFailed;
        break;
      // On close the decoder judges what has arrived, so a body that runs up to the close can
      // still finish with 0.
      case platform::IoStatus::closed: result = decoder.Closed(); break;
      case platform::IoStatus::failed: result = kIncomplete; break;
    }
  }
  connection.close();
  // The content is moved out before Finish so that it is in place when the result is published.
  mContentLength = decoder.ContentLength();
  mContent = decoder.TakeContent();
  Finish(result);
}

void HTTPTransfer::SyncWithDemo() {
  LarkAppBase* app = gAppBase;
  if (app == nullptr) return;
  if (app->IsReplaying()) {
    if (!app->ReadDemoRecordHeader() || app->mDemoIsShortCmd || app->mDemoCmdNum != 17) return;
    // The read position is saved so that a record belonging to another id can be put back unread.
    const int saved = app->mDemoBuffer.mReadBitPos;
    int id = 0;
    int state = 0;
    std::string text;
    if (!app->ReplayTransferResult(&id, &state, &text)) return;
    if (id != mTransferId) {
      // Another transfer's record: left for it.
      app->mDemoBuffer.mReadBitPos = saved;
      app->mDemoNeedsCommand = false;
      return;
    }
    mContent = text;
    // Replayed records carry no length, so GetContentLength gives 0 during playback.
    mContentLength = 0;
    mRecordedResult = state;
    mResult.store(state, std::memory_order_release);
    // The recorded run's worker ended here: so does the waiting.
    if (IsFinal(state)) mBusy.store(false, std::memory_order_release);
    return;
  }
  if (!app->mRecording) return;
  const int result = GetResult();
  // Only changes are recorded: polling the same result again writes nothing.
  if (result == mRecordedResult) return;
  // The live content itself is cut, not only the copy written to the record.
  if (IsFinal(result) && mContent.size() > size_t(Buffer::kMaxStringBytes))
    mContent.resize(size_t(Buffer::kMaxStringBytes));
  app->RecordTransferResult(mTransferId, result, IsFinal(result) ? mContent : std::string());
  mRecordedResult = result;
}

HTTPTransfer& TheHTTPTransfer() {
  // Built on its first call; at process exit its destructor aborts and joins any worker still
  // running.
  static HTTPTransfer transfer;
  return transfer;
}

}  // namespace Lark
