/*
 * Implements a stream buffer that holds one handle from PakFileOpen and forwards block reads and
 * seeks to the archive-aware file functions, plus a stream that owns that buffer. The stream
 * attaches the buffer in its constructor; each open resets the stream, opens the buffer and, on
 * success, reads the header unless the stream is headerless. Closing is idempotent because a null
 * handle means closed.
 */
#include "vorna/xml/PakIFStream.h"

#include <cstdint>
#include <limits>

#include "lark/data/PakFile.h"

namespace vorna::tindra {

namespace {

// -1 is the standard stream failure position answered by every failed seek.
const std::streambuf::pos_type kNoPosition = std::streambuf::pos_type(std::streambuf::off_type(-1));

}  // namespace

// ---------------------------------------------------------------------------------------------
// PakIFStreamBuf

PakIFStreamBuf::~PakIFStreamBuf() { close(); }

bool PakIFStreamBuf::open(const char* name) {
  close();
  // A null name is kept as empty, so name() always has a string for failure messages.
  name_ = name ? name : "";
  file_ = PakFileOpen(name_.c_str(), "rb");
  return file_ != nullptr;
}

void PakIFStreamBuf::close() {
  if (!file_) return;
  PakFileClose(file_);
  file_ = nullptr;
}

std::streamsize PakIFStreamBuf::read_block(char* destination, std::streamsize n) {
  if (!file_ || n <= 0) return 0;
  // Bytes as elements: a block cut short by the end of the file answers what it consumed.
  return std::streamsize(PakFileRead(destination, 1, size_t(n), file_));
}

std::streambuf::pos_type PakIFStreamBuf::seek(off_type offset, std::ios_base::seekdir direction,
                                              std::ios_base::openmode) {
  if (!file_) return kNoPosition;
  // PakFileSeek takes a 32-bit offset; a 3 GiB offset answers -1 without moving the file.
  if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
    return kNoPosition;
  // Origins 0, 1 and 2 are begin, current and end, the same order as the C library's seek
  // constants.
  int origin = 0;
  if (direction == std::ios_base::cur)
    origin = 1;
  else if (direction == std::ios_base::end)
    origin = 2;
  if (PakFileSeek(file_, int32_t(offset), origin) != 0) return kNoPosition;
  const int32_t at = PakFileTell(file_);
  // A negative tell means the position is unknown, which is reported as a failure.
  return at < 0 ? kNoPosition : pos_type(off_type(at));
}

std::streamsize PakIFStreamBuf::xsgetn(char* destination, std::streamsize n) {
  return read_block(destination, n);
}

std::streambuf::pos_type PakIFStreamBuf::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which) {
  return seek(offset, direction, which);
}

std::streambuf::pos_type PakIFStreamBuf::seekpos(pos_type position, std::ios_base::openmode which) {
  // An absolute position becomes an offset from the beginning.
  return seek(off_type(position), std::ios_base::beg, which);
}

// ---------------------------------------------------------------------------------------------
// PakIFStream

PakIFStream::PakIFStream(const char* name) : Stream(nullptr, nullptr), IStream(nullptr) {
  // The buffer is attached in the body because the member does not yet exist while the bases are
  // being constructed.
  attach_buffer(&pak_buf_);
  open(name);
}

PakIFStream::~PakIFStream() { pak_buf_.close(); }

void PakIFStream::open(const char* name) {
  // Closing first releases the old handle before the state is reset for the new file.
  if (pak_buf_.is_open()) close();
  reset_state(exceptions_);
  forget_positions();
  // The header is read only from a file that actually opened.
  if (pak_buf_.open(name) && !(flags_ & headerless)) read_header();
}

void PakIFStream::close() {
  pak_buf_.close();
  // The buffer is closed before the base forgets what the stream read.
  IStream::close();
}

}  // namespace vorna::tindra
