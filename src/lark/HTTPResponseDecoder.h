#pragma once
// The HTTP transfer's response decoder: takes the bytes of a response as they arrive, in pieces
// of any size, and gives the transfer's result (HTTPTransfer.h) once the response is complete or
// wrong. The status line must be "HTTP/1.x 200"; the body follows Transfer-Encoding (anything
// but "identity" is read as chunks), else Content-Length, else it runs up to the close of the
// connection. Limits: the status line and headers together at most kMaxHeaderBytes, the body at
// most HTTPTransfer::kMaxResponseBytes (result 11 past either); two Content-Length headers that
// differ, or one that is no decimal number, make the response malformed (result 10).
#include <cstddef>
#include <string>
#include <utility>

namespace Lark {

class HTTPResponseDecoder {
 public:
  // The most bytes the status line and the headers may take together, their line ends included.
  static constexpr size_t kMaxHeaderBytes = size_t(64) << 10;

  // Takes more bytes: HTTPTransfer::kInProgress while more are wanted, else the result. Not to
  // be called again once it gave a result.
  int Feed(const char* data, size_t size);
  // The peer closed the connection: the result for what has arrived.
  int Closed() const;

  // The body received so far.
  const std::string& Content() const { return mContent; }
  std::string TakeContent() { return std::move(mContent); }
  // The Content-Length header's value; 0 when there was none.
  int ContentLength() const { return mContentLength; }

 private:
  enum class State { status, headers, chunk_size, chunk_data, chunk_end, length, until_close };

  bool TakeLine(std::string* line);
  int AppendBody(size_t count);
  int Header(const std::string& line);
  int ChunkSize(const std::string& line);
  int Step();

  State mState = State::status;
  std::string mPending;
  size_t mPos = 0;
  bool mWaiting = false;
  bool mChunked = false;
  bool mHasLength = false;
  size_t mRemaining = 0;
  // Bytes of the status line and headers read so far.
  size_t mHeaderBytes = 0;
  std::string mContent;
  int mContentLength = 0;
};

}  // namespace Lark
