/*
 * Decodes an HTTP/1.x response a piece at a time as bytes arrive. Feed appends them to a pending
 * buffer and runs Step until Step gives a result or needs more bytes, then drops what was
 * consumed. Step is a state machine: status line, then headers, then a body framed by
 * Content-Length, by chunks or by the connection closing, collected in mContent. Only status 200
 * goes on to the headers. Header bytes and body size are capped (kTooLarge), and broken framing
 * gives kIncomplete.
 */
#include "lark/HTTPResponseDecoder.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>

#include "lark/HTTPTransfer.h"

namespace Lark {
namespace {

// Step's signal to keep going; any other value is final and Feed returns it.
constexpr int kDecoderMore = -1;

// Whole-string ASCII match ignoring case: "content-length" matches "Content-Length", but
// "Content-Lengths" does not.
bool SameNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i] != 0; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return i == a.size() && b[i] == 0;
}

}  // namespace

int HTTPResponseDecoder::Feed(const char* data, size_t size) {
  mPending.append(data, size);
  for (;;) {
    const int step = Step();
    if (step != kDecoderMore) return step;
    // Stops once nothing is unread or the current state waits for more bytes than are present.
    if (mPending.size() - mPos == 0 || mWaiting) break;
  }
  // Consumed bytes are dropped and mPos restarts at 0; a partial line stays for the next Feed.
  mPending.erase(0, mPos);
  mPos = 0;
  // A line still open counts against its limit before its end arrives.
  const bool inHeaders = mState == State::status || mState == State::headers;
  // A header line with no newline yet already counts, so an endless line fails without waiting for
  // its end.
  if (inHeaders && mHeaderBytes + mPending.size() > kMaxHeaderBytes) return HTTPTransfer::kTooLarge;
  if (mPending.size() > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
  return HTTPTransfer::kInProgress;
}

int HTTPResponseDecoder::Closed() const {
  if (mState == State::status) return HTTPTransfer::kBadStatus;  // no whole status line
  // Only a body read until close is whole at close; closing during a length or chunked body is
  // incomplete.
  return mState == State::until_close ? int(HTTPTransfer::kDone) : int(HTTPTransfer::kIncomplete);
}

// The next line without its end, when a whole one has arrived.
bool HTTPResponseDecoder::TakeLine(std::string* line) {
  const size_t end = mPending.find('\n', mPos);
  if (end == std::string::npos) {
    mWaiting = true;
    return false;
  }
  size_t cut = end;
  // Strips the CR of "\r\n"; lines ending in a bare "\n" are accepted too.
  if (cut > mPos && mPending[cut - 1] == '\r') --cut;
  line->assign(mPending, mPos, cut - mPos);
  // Header bytes include the line end, so the limit covers the raw bytes.
  if (mState == State::status || mState == State::headers) mHeaderBytes += end + 1 - mPos;
  mPos = end + 1;
  return true;
}

int HTTPResponseDecoder::AppendBody(size_t count) {
  // On overflow nothing is appended and mPos stays put.
  if (mContent.size() + count > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
  mContent.append(mPending, mPos, count);
  mPos += count;
  return kDecoderMore;
}

int HTTPResponseDecoder::Header(const std::string& line) {
  if (mHeaderBytes > kMaxHeaderBytes) return HTTPTransfer::kTooLarge;
  // The blank line ends the headers. Chunking takes precedence over a length, and a length of 0
  // finishes at once.
  if (line.empty()) {
    if (mChunked) {
      mState = State::chunk_size;
    } else if (mHasLength) {
      if (mRemaining == 0) return HTTPTransfer::kDone;
      mState = State::length;
    } else {
      mState = State::until_close;
    }
    return kDecoderMore;
  }
  const size_t colon = line.find(':');
  // Lines without a colon are skipped.
  if (colon == std::string::npos) return kDecoderMore;  // not a header: passed over
  const std::string name = TrimWhitespace(line.substr(0, colon));
  const std::string value = TrimWhitespace(line.substr(colon + 1));
  if (SameNoCase(name, "Transfer-Encoding")) {
    // Any encoding other than "identity" is read as chunked.
    mChunked = !SameNoCase(value, "identity");
  } else if (SameNoCase(name, "Content-Length")) {
    // Twelve decimal digits at most keeps stoull far from overflow; signs and inner spaces are
    // refused.
    if (value.empty() || value.size() > 12 ||
        !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return HTTPTransfer::kIncomplete;
    const uint64_t length = std::stoull(value);
    if (length > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
    // The same length repeated is harmless; two lengths leave the body's end unknown.
    if (mHasLength && size_t(length) != mRemaining) return HTTPTransfer::kIncomplete;
    mHasLength = true;
    mRemaining = size_t(length);
    mContentLength = int(length);
  }
  return kDecoderMore;
}

// A chunk-size line: hexadecimal digits, then optionally ';' and an extension.
int HTTPResponseDecoder::ChunkSize(const std::string& line) {
  // "1a;ext" becomes "1a", which is 26 bytes.
  const std::string digits = TrimWhitespace(line.substr(0, line.find(';')));
  // Eight hex digits cap the size at 0xFFFFFFFF, so the uint64 sum cannot overflow.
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
  // The trailer lines and final CRLF are left unread.
  if (size == 0) return HTTPTransfer::kDone;  // the last chunk; trailers are not read
  if (size > HTTPTransfer::kMaxResponseBytes) return HTTPTransfer::kTooLarge;
  mRemaining = size_t(size);
  mState = State::chunk_data;
  return kDecoderMore;
}

int HTTPResponseDecoder::Step() {
  mWaiting = false;
  const size_t unread = mPending.size() - mPos;
  std::string line;
  switch (mState) {
    case State::status: {
      if (!TakeLine(&line)) return kDecoderMore;
      // In "HTTP/1.1 200 OK", index 8 is the space and the code sits at indexes 9 to 11; at least
      // 12 characters are needed.
      if (line.compare(0, 7, "HTTP/1.") != 0 || line.size() < 12 || line[8] != ' ')
        return HTTPTransfer::kBadStatus;
      const std::string code = line.substr(9, 3);
      if (code == "404") return HTTPTransfer::kNotFound;
      if (code != "200") return HTTPTransfer::kBadStatus;
      mState = State::headers;
      return kDecoderMore;
    }
    case State::headers:
      if (!TakeLine(&line)) return kDecoderMore;
      return Header(line);
    case State::chunk_size:
      if (!TakeLine(&line)) return kDecoderMore;
      return ChunkSize(line);
    case State::chunk_data: {
      // Takes whatever part of the chunk has arrived; if none has, decoding waits.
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
        return kDecoderMore;
      }
      // Each chunk's data must be followed by exactly CRLF.
      if (mPending.compare(mPos, 2, "\r\n") != 0) return HTTPTransfer::kIncomplete;
      mPos += 2;
      mState = State::chunk_size;
      return kDecoderMore;
    case State::length: {
      const size_t n = std::min(mRemaining, unread);
      const int r = AppendBody(n);
      mRemaining -= n;
      // Done as soon as the length is met; any bytes after it are ignored.
      if (r == kDecoderMore && mRemaining == 0) return HTTPTransfer::kDone;
      if (n == 0) mWaiting = true;
      return r;
    }
    case State::until_close: {
      const int r = AppendBody(unread);
      // Always waits; the body ends only through Closed.
      mWaiting = true;
      return r;
    }
  }
  return kDecoderMore;
}

}  // namespace Lark
