// Any bytes as an HTTP response, fed whole, a byte at a time and in pieces of the sizes the bytes
// themselves choose: each way ends with the same result and the same body, the result is one of
// the decoder's, and the body stays within its limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/HTTPResponseDecoder.h"
#include "lark/HTTPTransfer.h"

namespace {

using Lark::HTTPResponseDecoder;
using Lark::HTTPTransfer;

struct Outcome {
  int result;
  std::string content;
};

// Feeds the pieces that `next` cuts until a result comes; the connection closes at the end.
template <class Next>
Outcome Decode(const uint8_t* data, size_t size, Next next) {
  HTTPResponseDecoder decoder;
  int result = HTTPTransfer::kInProgress;
  for (size_t at = 0; at < size && result == HTTPTransfer::kInProgress;) {
    const size_t n = std::min(size - at, std::max<size_t>(1, next(at)));
    result = decoder.Feed(reinterpret_cast<const char*>(data) + at, n);
    at += n;
  }
  if (result == HTTPTransfer::kInProgress) result = decoder.Closed();
  return {result, decoder.Content()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Outcome whole = Decode(data, size, [size](size_t) { return size; });
  const Outcome bytes = Decode(data, size, [](size_t) { return size_t(1); });
  const Outcome pieces = Decode(data, size, [data](size_t at) { return size_t(data[at] % 23); });
  for (const Outcome* o : {&whole, &bytes, &pieces}) {
    switch (o->result) {
      case HTTPTransfer::kDone:
      case HTTPTransfer::kNotFound:
      case HTTPTransfer::kBadStatus:
      case HTTPTransfer::kIncomplete:
      case HTTPTransfer::kTooLarge: break;
      default: __builtin_trap();
    }
    if (o->content.size() > HTTPTransfer::kMaxResponseBytes) __builtin_trap();
    if (o->result != whole.result || o->content != whole.content) __builtin_trap();
  }
  return 0;
}
