/*
 * Rewinds the read position for records that lack a marker, and fails a stream with a logged
 * message and an attached textual error.
 */
#include "vorna/g/Record.h"

#include <ostream>

#include "vorna/ErrorInfo.h"
#include "vorna/Log.h"

namespace vorna::g {

void step_back(io::IStream& in, int n) {
  const long long position = in.tell();
  if (position >= n) in.seek(position - n);
}

void fail_record(io::IStream& in, const char* text) {
  channel::io_error().line() << text << std::endl;
  TextualErrorInfo info(text);
  in.add_state(io::Stream::fail, &info);
}

}  // namespace vorna::g
