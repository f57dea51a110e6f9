#include "lark/HTTPTransfer.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <locale>

#include "lark/Buffer.h"
#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "platform/HttpConnection.h"
#include "platform/Threads.h"

namespace Lark {
namespace {

constexpr int kWaitStepMs = 20;
constexpr int kSelectMs = 100;
constexpr size_t kReceiveBytes = 4096;

std::atomic<int> gTransferIds{1};

int DrawTransferId() { return gTransferIds.fetch_add(1); }

bool SameNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == 0;
}

// Decodes a response as its bytes arrive: the status line, the headers, then the body by
// Content-Length, in chunks, or up to the close of the connection.
class ResponseDecoder {
 public:
  // Takes more bytes. kInProgress while more are wanted, else the result.
  int Feed(const char* data, size_t size) {
    mPending.append(data, size);
    for (;;) {
      const int step = Step();
      if (step != kMore) return step;
      if (mPending.size() - mPos == 0 || mWaiting) break;
    }
    mPending.erase(0, mPos);
    mPos = 0;
    if (mPending.size() > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
    return HTTPTransfer::kInProgress;
  }

  // The peer closed the connection: the result for what has arrived.
  int Closed() const {
    if (mState == State::status) return HTTPTransfer::kBadStatus;  // no whole status line
    return mState == State::until_close ? int(HTTPTransfer::kDone) : int(HTTPTransfer::kIncomplete);
  }

  std::string mContent;
  int mContentLength = 0;

 private:
  enum class State { status, headers, chunk_size, chunk_data, chunk_end, length, until_close };
  static constexpr int kMore = -1;

  // The next line without its end, when a whole one has arrived.
  bool TakeLine(std::string* line) {
    const size_t end = mPending.find('\n', mPos);
    if (end == std::string::npos) {
      mWaiting = true;
      return false;
    }
    size_t cut = end;
    if (cut > mPos && mPending[cut - 1] == '\r') --cut;
    line->assign(mPending, mPos, cut - mPos);
    mPos = end + 1;
    return true;
  }

  int AppendBody(size_t count) {
    if (mContent.size() + count > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
    mContent.append(mPending, mPos, count);
    mPos += count;
    return kMore;
  }

  int Header(const std::string& line) {
    if (line.empty()) {
      if (mChunked) {
        mState = State::chunk_size;
      } else if (mHasLength) {
        if (mRemaining == 0) return HTTPTransfer::kDone;
        mState = State::length;
      } else {
        mState = State::until_close;
      }
      return kMore;
    }
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return kMore;  // not a header: passed over
    const std::string name = TrimWhitespace(line.substr(0, colon));
    const std::string value = TrimWhitespace(line.substr(colon + 1));
    if (SameNoCase(name, "Transfer-Encoding")) {
      mChunked = !SameNoCase(value, "identity");
    } else if (SameNoCase(name, "Content-Length")) {
      if (value.empty() || value.size() > 12 ||
          !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return HTTPTransfer::kIncomplete;
      const uint64_t length = std::stoull(value);
      if (length > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
      mHasLength = true;
      mRemaining = size_t(length);
      mContentLength = int(length);
    }
    return kMore;
  }

  // A chunk-size line: hexadecimal digits, then optionally ';' and an extension.
  int ChunkSize(const std::string& line) {
    const std::string digits = TrimWhitespace(line.substr(0, line.find(';')));
    if (digits.empty() || digits.size() > 8) return HTTPTransfer::kIncomplete;
    uint64_t size = 0;
    for (char c : digits) {
      const int d = std::isxdigit(static_cast<unsigned char>(c))
                        ? (std::isdigit(static_cast<unsigned char>(c))
                               ? c - '0'
                               : std::tolower(static_cast<unsigned char>(c)) - 'a' + 10)
                        : -1;
      if (d < 0) return HTTPTransfer::kIncomplete;
      size = size * 16 + uint64_t(d);
    }
    if (size == 0) return HTTPTransfer::kDone;  // the last chunk; trailers are not read
    if (size > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
    mRemaining = size_t(size);
    mState = State::chunk_data;
    return kMore;
  }

  int Step() {
    mWaiting = false;
    const size_t unread = mPending.size() - mPos;
    std::string line;
    switch (mState) {
      case State::status: {
        if (!TakeLine(&line)) return kMore;
        if (line.compare(0, 7, "HTTP/1.") != 0 || line.size() < 12 || line[8] != ' ')
          return HTTPTransfer::kBadStatus;
        const std::string code = line.substr(9, 3);
        if (code == "404") return HTTPTransfer::kNotFound;
        if (code != "200") return HTTPTransfer::kBadStatus;
        mState = State::headers;
        return kMore;
      }
      case State::headers:
        if (!TakeLine(&line)) return kMore;
        return Header(line);
      case State::chunk_size:
        if (!TakeLine(&line)) return kMore;
        return ChunkSize(line);
      case State::chunk_data: {
        const size_t n = std::min(mRemaining, unread);
        const int r = AppendBody(n);
        mRemaining -= n;
        if (mRemaining == 0) mState = State::chunk_end;
        if (n == 0) mWaiting = true;
        return r;
      }
      case State::chunk_end:
        if (unread < 2) {
          mWaiting = true;
          return kMore;
        }
        if (mPending.compare(mPos, 2, "\r\n") != 0) return HTTPTransfer::kIncomplete;
        mPos += 2;
        mState = State::chunk_size;
        return kMore;
      case State::length: {
        const size_t n = std::min(mRemaining, unread);
        const int r = AppendBody(n);
        mRemaining -= n;
        if (r == kMore && mRemaining == 0) return HTTPTransfer::kDone;
        if (n == 0) mWaiting = true;
        return r;
      }
      case State::until_close: {
        const int r = AppendBody(unread);
        mWaiting = true;
        return r;
      }
    }
    return kMore;
  }

  State mState = State::status;
  std::string mPending;
  size_t mPos = 0;
  bool mWaiting = false;
  bool mChunked = false;
  bool mHasLength = false;
  size_t mRemaining = 0;
};

bool IsFinal(int result) { return result != HTTPTransfer::kInProgress; }

}  // namespace

std::string TrimWhitespace(const std::string& text) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return text.substr(first, last - first);
}

void HTTPTransfer::SetNextTransferId(int id) { gTransferIds.store(id); }

HTTPTransfer::HTTPTransfer() : mTransferId(DrawTransferId()) {}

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
  mTransferId = DrawTransferId();
  mURL = url;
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
  if (gAppBase != nullptr && gAppBase->IsReplaying()) return;
  mRunning.store(true, std::memory_order_release);
  mThread = std::thread([this] { ThreadProc(); });
}

void HTTPTransfer::WaitDone() {
  while (IsBusy()) {
    SyncWithDemo();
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
  if (mAborted.load(std::memory_order_acquire)) result = kAborted;
  mStop.store(true, std::memory_order_release);
  mResult.store(result, std::memory_order_release);
  mRunning.store(false, std::memory_order_release);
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
  size_t offset = 0;
  while (offset < mRequest.size()) {
    if (mStop.load(std::memory_order_acquire)) return Finish(kAborted);
    size_t sent = 0;
    const platform::IoStatus status =
        connection.send(mRequest.data() + offset, mRequest.size() - offset, &sent);
    if (status == platform::IoStatus::failed) return Finish(kSendFailed);
    offset += sent;
    if (status == platform::IoStatus::would_block && !WaitForSocket(&connection, false, true))
      return Finish(kSocketFailed);
  }
  ResponseDecoder decoder;
  char bytes[kReceiveBytes];
  int result = kInProgress;
  while (result == kInProgress) {
    if (mStop.load(std::memory_order_acquire)) return Finish(kAborted);
    size_t received = 0;
    switch (connection.receive(bytes, sizeof bytes, &received)) {
      case platform::IoStatus::done: result = decoder.Feed(bytes, received); break;
      case platform::IoStatus::would_block:
        if (!WaitForSocket(&connection, true, false)) result = kSocketFailed;
        break;
      case platform::IoStatus::closed: result = decoder.Closed(); break;
      case platform::IoStatus::failed: result = kIncomplete; break;
    }
  }
  connection.close();
  mContent = std::move(decoder.mContent);
  mContentLength = decoder.mContentLength;
  Finish(result);
}

void HTTPTransfer::SyncWithDemo() {
  LarkAppBase* app = gAppBase;
  if (app == nullptr) return;
  if (app->IsReplaying()) {
    if (!app->ReadDemoRecordHeader() || app->mDemoIsShortCmd || app->mDemoCmdNum != 17) return;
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
    mContentLength = 0;
    mRecordedResult = state;
    mResult.store(state, std::memory_order_release);
    // The recorded run's worker ended here: so does the waiting.
    if (IsFinal(state)) mBusy.store(false, std::memory_order_release);
    return;
  }
  if (!app->mRecording) return;
  const int result = GetResult();
  if (result == mRecordedResult) return;
  if (IsFinal(result) && mContent.size() > size_t(Buffer::kMaxStringBytes))
    mContent.resize(size_t(Buffer::kMaxStringBytes));
  app->RecordTransferResult(mTransferId, result, IsFinal(result) ? mContent : std::string());
  mRecordedResult = result;
}

HTTPTransfer& TheHTTPTransfer() {
  static HTTPTransfer transfer;
  return transfer;
}

}  // namespace Lark
