/*
 * Implements the buffered stream buffers as a state machine over an AbstractFile. underflow and
 * overflow enter reading or writing when first needed. write_out empties the put area and marks
 * the buffer failed after a short write. leave_transfer drops both areas before any seek. A single
 * buffer, allocated here or handed in through setbuf, is the get area while reading and the put
 * area less one byte while writing. pbackfail moves into an 8-byte putback array and saves the
 * get-area pointers, which underflow restores.
 */
#include "vorna/FileBuf.h"

#include <new>

namespace vorna::io {

using traits = std::char_traits<char>;

BasicFileBuf::BasicFileBuf() = default;

BasicFileBuf::~BasicFileBuf() {
  // Only a buffer from allocate or from setbuf(nullptr, 0) is deleted; a buffer handed in through
  // setbuf stays the caller's.
  if (owns_buffer_) delete[] buffer_;
}

void BasicFileBuf::attach(AbstractFile* file, const char* name) {
  file_ = file;
  name_ = name ? name : "";
}

bool BasicFileBuf::is_open() const { return file_ && file_->is_open(); }

ErrorInfo* BasicFileBuf::error_info() { return file_ ? file_->error_info() : nullptr; }

BasicFileBuf* BasicFileBuf::close() {
  bool ok = true;
  // Pending bytes are written before the file closes. Either failure gives null, but the buffer
  // returns to idle in every case, which also clears the failed state.
  if (state_ == State::writing) ok = write_out();
  if (!file_ || !file_->close()) ok = false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  state_ = State::idle;
  in_putback_ = false;
  return ok ? this : nullptr;
}

bool BasicFileBuf::allocate() {
  if (buffer_) return true;
  const int page = file_page_size();
  // Rounds 4096 up to a multiple of the page size: a page of 4096 gives 4096, 16384 gives 16384,
  // and 3000 gives 6000.
  int size = ((4096 + page - 1) / page) * page;
  buffer_ = new (std::nothrow) char[size_t(size)];
  if (!buffer_) return false;
  buffer_size_ = size;
  owns_buffer_ = true;
  return true;
}

bool BasicFileBuf::enter_reading() {
  if (state_ == State::reading) return true;
  // Reading is refused while writing or failed; a seek (through leave_transfer) must come first.
  if (state_ != State::idle || !is_open() || !(mode() & open_mode::in) || !allocate()) return false;
  state_ = State::reading;
  // From now on setbuf is ignored, because the buffer may hold live data.
  transferred_ = true;
  return true;
}

bool BasicFileBuf::enter_writing() {
  if (state_ == State::writing) return true;
  if (state_ != State::idle || !is_open() || !(mode() & open_mode::out) || !allocate())
    return false;
  setg(nullptr, nullptr, nullptr);
  in_putback_ = false;
  // The last byte is kept out of the put area so that overflow can store its character there
  // before writing out.
  setp(buffer_, buffer_ + buffer_size_ - 1);
  state_ = State::writing;
  transferred_ = true;
  return true;
}

bool BasicFileBuf::write_out() {
  const int n = int(pptr() - pbase());
  // A short write sets failed, which every later transfer and seek checks.
  bool ok = n == 0 || file_->write(pbase(), n) == n;
  setp(buffer_, buffer_ + buffer_size_ - 1);
  if (!ok) state_ = State::failed;
  return ok;
}

bool BasicFileBuf::leave_transfer() {
  bool ok = state_ != State::writing || write_out();
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  in_putback_ = false;
  // A failed state survives a seek; only close clears it.
  if (state_ != State::failed) state_ = State::idle;
  return ok;
}

BasicFileBuf::int_type BasicFileBuf::underflow() {
  if (in_putback_) {
    // The put-back characters are used up: go on in the saved get area.
    in_putback_ = false;
    setg(saved_begin_, saved_next_, saved_end_);
  }
  if (gptr() && gptr() < egptr()) return traits::to_int_type(*gptr());
  if (!enter_reading()) return traits::eof();
  // Each refill asks for a whole buffer; in text mode n can be smaller than the number of file
  // bytes consumed.
  int n = file_->read(buffer_, buffer_size_);
  if (n <= 0) {
    // An empty get area at the buffer start keeps gptr non-null, so position() subtracts nothing
    // for it.
    setg(buffer_, buffer_, buffer_);
    return traits::eof();
  }
  setg(buffer_, buffer_, buffer_ + n);
  return traits::to_int_type(*gptr());
}

BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
  const bool has_char = !traits::eq_int_type(c, traits::eof());
  if (state_ != State::writing) {
    // The first write only sets up the put area and stores c there; nothing reaches the file yet.
    if (!enter_writing()) return traits::eof();
    if (has_char) sputc(traits::to_char_type(c));
    return traits::not_eof(c);
  }
  if (has_char) {
    *pptr() = traits::to_char_type(c);  // the byte kept free behind the put area
    pbump(1);
  }
  return write_out() ? traits::not_eof(c) : traits::eof();
}

BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
  if (state_ == State::failed || state_ == State::writing) return traits::eof();
  const bool has_char = !traits::eq_int_type(c, traits::eof());
  // Inside the get area the pointer steps back, and a different character replaces the buffered
  // byte.
  if (gptr() && gptr() > eback()) {
    gbump(-1);
    if (has_char && !traits::eq(*gptr(), traits::to_char_type(c)))
      *gptr() = traits::to_char_type(c);
    return traits::not_eof(c);
  }
  // Before the start of the get area only a real character can be put back.
  if (!has_char) return traits::eof();
  if (!in_putback_) {
    saved_begin_ = eback();
    saved_next_ = gptr();
    saved_end_ = egptr();
    in_putback_ = true;
    // The putback area fills from its end backwards; after eight characters gptr reaches putback_
    // and further put-backs fail.
    setg(putback_, putback_ + kPutbackSize, putback_ + kPutbackSize);
  }
  if (gptr() == putback_) return traits::eof();  // the putback area is full
  gbump(-1);
  *gptr() = traits::to_char_type(c);
  return c;
}

long long BasicFileBuf::position() {
  // seek(0, 1) reads the file's current position without moving it.
  long long at = file_->seek(0, 1);
  if (at < 0) return -1;
  // While writing, the bytes not yet written lie ahead of the file position.
  if (state_ == State::writing) return at + (pptr() - pbase());
  if (state_ == State::reading || in_putback_) {
    if (in_putback_) {
      at -= egptr() - gptr();
      // Both the put-back characters and the unread rest of the saved get area lie before the file
      // position. In binary mode, with the file at 100, 20 bytes left in the saved area and 2 put
      // back, the result is 78.
      if (saved_next_) at -= file_->text_length(saved_next_, saved_end_);
    } else if (gptr()) {
      at -= file_->text_length(gptr(), egptr());
    }
  }
  return at;
}

std::streamsize BasicFileBuf::showmanyc() {
  if (!is_open() || state_ == State::writing || state_ == State::failed) return -1;
  if (in_putback_) return egptr() - gptr();
  long long at = position();
  long long size = file_->size();
  // File size minus logical position; 0 at or past the end, and also when the position is unknown.
  return at < 0 || size <= at ? 0 : std::streamsize(size - at);
}

std::streambuf* BasicFileBuf::setbuf(char* buffer, std::streamsize count) {
  // Ignored once reading or writing has been entered.
  if (transferred_) return this;
  if (buffer && count > 0) {
    if (owns_buffer_) delete[] buffer_;
    buffer_ = buffer;
    buffer_size_ = int(count);
    owns_buffer_ = false;
  } else if (!buffer && count == 0) {
    if (owns_buffer_) delete[] buffer_;
    buffer_ = new (std::nothrow) char[1];
    buffer_size_ = buffer_ ? 1 : 0;
    owns_buffer_ = buffer_ != nullptr;
  }
  return this;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type offset, std::ios_base::seekdir origin,
                                             std::ios_base::openmode) {
  const pos_type failed = pos_type(off_type(-1));
  if (!is_open() || state_ == State::failed) return failed;
  // In text mode a read byte may stand for two file bytes, so only offset 0 can be mapped.
  if (offset != 0 && !(mode() & open_mode::binary)) return failed;

  if (origin == std::ios_base::cur) {
    if (offset == 0) {
      long long at = position();
      return at < 0 ? failed : pos_type(off_type(at));
    }
    // A move that stays inside the current get area only moves the read position.
    if (state_ == State::reading && !in_putback_ && gptr() && offset >= eback() - gptr() &&
        offset <= egptr() - gptr()) {
      // Only the get pointer moves; nothing is read and the file position is unchanged.
      gbump(int(offset));
      return pos_type(off_type(position()));
    }
  }
  long long target = offset;
  int from = origin == std::ios_base::beg ? 0 : origin == std::ios_base::cur ? 1 : 2;
  if (from == 1) {
    long long at = position();
    if (at < 0) return failed;
    // A relative move becomes absolute from the logical position, because leave_transfer drops the
    // read-ahead and the file's own position would be off by it.
    target = at + offset;
    from = 0;
  }
  if (!leave_transfer()) return failed;
  // File::seek takes an int offset.
  if (target < INT32_MIN || target > INT32_MAX) return failed;
  int at = file_->seek(int(target), from);
  return at < 0 ? failed : pos_type(off_type(at));
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type position, std::ios_base::openmode) {
  const pos_type failed = pos_type(off_type(-1));
  if (!is_open() || state_ == State::failed) return failed;
  const long long target = off_type(position);
  // Negative positions and positions beyond the int range fail before the areas are dropped.
  if (target < 0 || target > INT32_MAX) return failed;
  if (!leave_transfer()) return failed;
  int at = file_->seek(int(target), 0);
  return at < 0 ? failed : pos_type(off_type(at));
}

int BasicFileBuf::sync() {
  // Outside writing there is nothing to write out; a failed buffer reports -1.
  if (state_ != State::writing) return state_ == State::failed ? -1 : 0;
  bool ok = write_out();
  setp(nullptr, nullptr);
  // After a short write the state stays failed, as write_out set it.
  if (ok) state_ = State::idle;
  return ok ? 0 : -1;
}

FileBuf::FileBuf() { attach(&file_, nullptr); }

FileBuf::FileBuf(platform::FileHandle handle, int mode) {
  file_.attach(handle, mode);
  attach(&file_, nullptr);
}

FileBuf::~FileBuf() { close(); }

FileBuf* FileBuf::open(const char* name, int mode) {
  // An open file's name stays for the failures of the stream that reads or writes it.
  const bool opened = file_.open(name, mode);
  // On failure the name is cleared, so the buffer keeps no name for a file that is not open.
  attach(&file_, opened ? name : nullptr);
  return opened ? this : nullptr;
}

}  // namespace vorna::io
