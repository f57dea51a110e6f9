/*
 * Binary streams over a std::streambuf that read and write plain values, counted strings, objects
 * made by factories and shared memory blocks. Stream holds the buffer, the state bits with an
 * exception mask, and a registry that is made on first use; the registry writes and reads each
 * object's header and maps keys to objects already met. OStream keeps bytes in memory while an
 * object body is open so that the body's length placeholder can be filled in; IStream uses those
 * lengths to check each load and to skip objects it has no factory for. IFStream and OFStream bind
 * a file buffer, and open() writes or reads the stream header before anything else, unless the
 * headerless flag is set.
 */
#include "vorna/stream.h"

#include <algorithm>
#include <bit>
#include <string>

#include "vorna/AbstractFactory.h"
#include "vorna/Allocator.h"
#include "vorna/File.h"
#include "vorna/Log.h"
#include "vorna/Registry1.h"
#include "vorna/Registry2.h"
#include "vorna/stream_ptr.h"

namespace vorna::io {

static_assert(std::endian::native == std::endian::little,
              "stream values are written as their little-endian in-memory bytes");

namespace {

// The header is this text without its terminator, followed by a 4-byte flags int, so kHeaderLength
// is 17 + 4 = 21.
constexpr char kHeaderText[] = "vorna::io::Stream";
constexpr int kHeaderTextLength = 17;
constexpr int kHeaderLength = kHeaderTextLength + 4;

using std::ios_base;

// A failed seek returns pos_type(-1), which becomes -1 here; every caller treats a negative result
// as a failed or unknown position.
long long position_of(std::streampos p) { return std::streamoff(p); }

// Logs an error on "vorna.io" and fails the stream with the text as its description.
void stream_fail_with(Stream& stream, const std::string& text) {
  channel::io_error().line() << text << std::endl;
  TextualErrorInfo info(text.c_str());
  // add_state throws when fail is in the exception mask, and this text is then the description of
  // the failure.
  stream.add_state(Stream::fail, &info);
}

// The class name as the object trace writes it.
std::string escaped(const char* name) {
  // For example, "Ptr<Foo>" becomes "Ptr&lt;Foo&gt;".
  std::string out;
  for (const char* c = name; *c; ++c) {
    if (*c == '<')
      out += "&lt;";
    else if (*c == '>')
      out += "&gt;";
    else
      out += *c;
  }
  return out;
}

const std::type_info& object_kind() { return typeid(Object); }
const std::type_info& raw_block_kind() { return typeid(unsigned char); }

// A null kind matches nothing, so a reference whose kind was not recorded is rejected.
bool same_kind(const std::type_info* a, const std::type_info& b) { return a && *a == b; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Stream

Stream::Stream(std::streambuf* buffer, Registry* registry)
    : buffer_(buffer), registry_(registry), state_(buffer ? 0 : bad) {}

Stream::~Stream() {
  release_extras();
  // The registry is deleted only when registry() created it; a registry passed in is never deleted
  // here.
  if (owns_registry_) delete registry_;
}

const char* Stream::label() const { return ""; }

// The bits are recorded before any throw, and bad is forced whenever there is no buffer.
void Stream::add_state(int bits, const ErrorInfo* info) {
  state_ |= bits;
  if (!buffer_) state_ |= bad;
  if (state_ & exceptions_) throw_failure(info);
}

void Stream::set_exceptions(int mask) {
  exceptions_ = mask;
  // A new mask that covers bits already set throws at once.
  if (state_ & exceptions_) throw_failure(nullptr);
}

// Every read and write passes through this gate. Only a clean state, or one with nothing but
// skipped, lets the call go on; any other bit also adds fail. For example, eof alone becomes
// eof|fail on the next read.
bool Stream::ready() {
  if (state_ == 0 || state_ == skipped) return true;
  add_state(fail);
  return false;
}

Registry& Stream::registry() {
  if (!registry_) {
    // The stream owns this registry, so a later set_registry() or the destructor deletes it.
    registry_ = new Registry2;
    owns_registry_ = true;
  }
  return *registry_;
}

void Stream::set_registry(Registry* registry) {
  // Setting the same registry again does nothing, so a registry the stream owns is not deleted
  // while it is still in use.
  if (registry == registry_) return;
  release_extras();
  if (owns_registry_) delete registry_;
  registry_ = registry;
  owns_registry_ = false;
}

stream::BoostRegistry& Stream::boost_registry() {
  if (!boost_registry_) boost_registry_ = std::make_unique<stream::BoostRegistry>();
  return *boost_registry_;
}

KeepAliveSet& Stream::keep_alive() {
  if (!keep_alive_) keep_alive_ = std::make_unique<KeepAliveSet>();
  return *keep_alive_;
}

void Stream::attach_buffer(StreamBufEx* buffer) {
  buffer_ = buffer;
  buffer_ex_ = buffer;
  // Attaching a buffer clears the state: zero with a buffer, bad without one.
  state_ = buffer ? 0 : bad;
}

void Stream::reset_state(int mask) {
  state_ = buffer_ ? 0 : bad;
  // The first check uses the old mask against the cleared state, so it can throw only for a
  // missing buffer; the new mask is then checked in the same way.
  if (state_ & exceptions_) throw_failure(nullptr);
  exceptions_ = mask;
  if (state_ & exceptions_) throw_failure(nullptr);
}

void Stream::release_extras() {
  boost_registry_.reset();
  keep_alive_.reset();
}

// The description is the given info or a plain i/o error. When that description has no context, it
// is wrapped with one, taken from the extended buffer's name, then the buffer's demangled type,
// then the stream's name.
void Stream::throw_failure(const ErrorInfo* info) {
  const TextualErrorInfo io_error("i/o error");
  const ErrorInfo* described = info ? info : &io_error;
  std::string context;
  ErrorInfo named;
  if (!described->context || !*described->context) {
    if (buffer_ex_)
      context = buffer_ex_->name();
    else if (buffer_)
      context = demangle(typeid(*buffer_));
    else
      context = name_;
    named = ErrorInfo(context.c_str(), described);
    described = &named;
  }
  raise(VORNA_SOURCE_POSITION_IN("vorna::io::Stream::throw_failure"), Failure(*described));
}

// ---------------------------------------------------------------------------------------------
// IStream

IStream::IStream(std::streambuf* buffer, Registry* registry) : Stream(buffer, registry) {}

IStream::~IStream() {
  // The base is left without a pointer to the registry deleted below.
  if (registry_ == own_registry_) registry_ = nullptr;
  delete own_registry_;
}

int IStream::get_bytes(void* data, int count) {
  if (count <= 0) return 0;
  std::streamsize got = 0;
  try {
    got = buffer_->sgetn(static_cast<char*>(data), count);
  } catch (...) {
    // The bits are set directly rather than through add_state, so no second exception is raised
    // before the buffer's own exception is rethrown.
    state_ |= bad | fail;
    throw;
  }
  // A cached position is moved forward by the bytes actually read; an unknown position (-1) stays
  // unknown.
  if (position_ >= 0) position_ += got;
  return int(got);
}

bool IStream::read_raw(void* data, int count) {
  if (!ready()) return false;
  if (count < 0) {
    add_state(fail);
    return false;
  }
  // The read is all-or-nothing: any short read sets eof|fail. A count of 0 succeeds without
  // reading anything.
  if (get_bytes(data, count) < count) {
    add_state(eof | fail);
    return false;
  }
  return true;
}

int IStream::read_some(void* data, int count) {
  if (!ready()) return 0;
  const int got = get_bytes(data, count);
  // Asking for 13 bytes and getting 5 returns 5 with only eof set, so the next ready() adds fail.
  // Getting nothing sets eof|fail at once.
  if (got < count) add_state(got == 0 ? eof | fail : eof);
  return got;
}

bool IStream::read_int(int& value) { return read_plain(value); }
bool IStream::read_unsigned(unsigned& value) { return read_plain(value); }
bool IStream::read_float(float& value) { return read_plain(value); }
bool IStream::read_point2i(math::Point2<int>& value) { return read_plain(value); }

bool IStream::read_bool(bool& value) {
  unsigned char byte = 0;
  if (!read_raw(&byte, 1)) return false;
  // Any nonzero byte reads as true.
  value = byte != 0;
  return true;
}

bool IStream::read_string(std::string& value) {
  value.clear();
  int count = 0;
  if (!read_int(count)) return false;
  // The format is an int count followed by that many bytes. Both -1 and 0 give an empty string.
  if (count == -1 || count == 0) return true;
  if (!check_count(count)) return false;
  // Without a known end the text is read in pieces, so a damaged count cannot allocate more
  // than the data that is really there.
  const int piece = remaining() >= 0 ? count : 64 * 1024;
  // With an unknown end, a count of 150000 is read as 65536, 65536 and then 18928 bytes. On
  // failure the string is left empty.
  for (int done = 0; done < count;) {
    const int step = std::min(piece, count - done);
    value.resize(size_t(done) + size_t(step));
    if (!read_raw(value.data() + done, step)) {
      value.clear();
      return false;
    }
    done += step;
  }
  return true;
}

long long IStream::tell() {
  if (!buffer_ || (state_ & fail)) return -1;
  // The buffer is asked only when the position is unknown; after that, get_bytes and seek keep the
  // cached value up to date.
  if (position_ < 0) position_ = position_of(buffer_->pubseekoff(0, ios_base::cur, ios_base::in));
  return position_;
}

long long IStream::seek(long long position) {
  if (!buffer_ || (state_ & fail)) return -1;
  long long at = -1;
  if (position >= 0) {
    // A move relative to a known position lets a buffer stay inside what it has read ahead.
    at = position_ >= 0
             ? position_of(buffer_->pubseekoff(position - position_, ios_base::cur, ios_base::in))
             : position_of(buffer_->pubseekpos(position, ios_base::in));
  }
  // A negative target or a failed seek leaves the position at -1, so the next tell() asks the
  // buffer again.
  position_ = at;
  return at;
}

long long IStream::remaining() {
  const long long here = tell();
  if (here < 0) return -1;
  // The end is probed once, until forget_positions(), by seeking to the end and back. If the
  // stream cannot return to where it was, it becomes bad.
  if (!end_probed_) {
    end_probed_ = true;
    end_ = position_of(buffer_->pubseekoff(0, ios_base::end, ios_base::in));
    if (position_of(buffer_->pubseekpos(here, ios_base::in)) != here) {
      position_ = -1;
      end_ = -1;
      add_state(bad | fail);
      return -1;
    }
  }
  // With the end at 100 and the position at 40, this returns 60. A buffer that cannot report its
  // end gives -1, meaning no bound is known.
  return end_ < 0 ? -1 : std::max(0LL, end_ - here);
}

bool IStream::check_count(int count, int unit) {
  // Counts of -1 and 0 always pass, and so does any count when the end is unknown. Otherwise the
  // product, computed in long long, must fit in what is left. For example, count 10 with unit 4
  // against 30 bytes left needs 40 and fails.
  if (count >= -1) {
    if (count <= 0) return true;
    const long long left = remaining();
    if (left < 0 || static_cast<long long>(count) * std::max(unit, 1) <= left) return true;
  }
  stream_fail_with(*this, "Invalid count (" + std::to_string(count) + ").");
  return false;
}

void IStream::forget_positions() {
  position_ = -1;
  end_ = -1;
  end_probed_ = false;
}

void IStream::read_header() {
  forget_positions();
  const long long start = buffer_ ? tell() : -1;
  // Without a known start position the body lengths cannot be checked, so sized is cleared here. A
  // current header can set it again from the file's flags.
  if (start < 0) flags_ &= ~sized;
  // The registry is detached before the legacy registry from an earlier header is deleted.
  set_registry(nullptr);
  delete own_registry_;
  own_registry_ = nullptr;

  // The first word is read with only `bad` in the mask: a file that is not a current stream
  // is no failure.
  const int saved_state = state_;
  const int saved_mask = exceptions_;
  exceptions_ = bad;
  int word = 0;
  bool read_ok = false;
  try {
    read_ok = read_int(word);
  } catch (...) {
    exceptions_ = saved_mask;
    throw;
  }
  // The caller's state comes back, so eof or fail from a stream shorter than four bytes does not
  // stay set.
  state_ = saved_state | (buffer_ ? 0 : bad);
  exceptions_ = saved_mask;
  if (state_ & exceptions_) throw_failure(nullptr);

  // The int holds the first four bytes as they were read, so it is compared with the first four
  // characters of the text. The other 13 characters must follow.
  if (read_ok && std::memcmp(&word, kHeaderText, 4) == 0) {
    char rest[kHeaderTextLength - 4];
    if (read_some(rest, int(sizeof rest)) == int(sizeof rest) &&
        std::memcmp(rest, kHeaderText + 4, sizeof rest) == 0) {
      int file_flags = 0;
      if (read_int(file_flags) && ok()) {
        // The file's flags, without their lowest bit, replace sized and are added to the flags
        // already set.
        flags_ = (flags_ & ~sized) | (file_flags & ~1);
        header_length_ = kHeaderLength;
        return;
      }
    }
  }

  // A legacy stream: read from the first byte with the older factory references and without
  // body lengths.
  state_ = buffer_ ? 0 : bad;
  if (state_ & exceptions_) throw_failure(nullptr);
  own_registry_ = new Registry1;
  set_registry(own_registry_);
  flags_ &= ~sized;
  header_length_ = 0;
  // Going back to the start needs a known position, so a legacy stream on a buffer that cannot
  // report its position fails to open.
  if (seek(start) < 0) {
    TextualErrorInfo info("Failed to open legacy stream.");
    add_state(fail, &info);
  }
}

Object* IStream::read_object(AbstractFactory* factory) {
  return read_object_record(factory).object;
}

void* IStream::read_shared(AbstractFactory* factory) { return read_shared_record(factory).block; }

// read_object_header tells whether a body follows. Without a body, a known key yields the earlier
// object if it was registered as an Object, and an unknown key yields null with no error.
IStream::ObjectRead IStream::read_object_record(AbstractFactory* factory) {
  ObjectRead result;
  if (!ready()) return result;
  ObjectHeader header;
  header.factory = factory;
  const bool body = registry().read_object_header(*this, header, factory == nullptr);
  if (!body) {
    if (header.known) {
      if (same_kind(header.kind, object_kind()))
        result.object = static_cast<Object*>(header.object);
      else
        stream_fail_with(*this, "Invalid object reference (" + std::to_string(header.key) + ").");
    }
    return result;
  }
  if (!ok()) return result;
  // If neither the caller nor the header gave a factory, the body is skipped. Its key is
  // registered with null, so later references to it also yield null. The skipped bit set here is
  // still accepted by ready().
  if (!header.factory) {
    if (skip_body()) {
      registry().register_object(header.key, nullptr, &object_kind());
      channel::io_warning().line() << "Object skipped." << std::endl;
      add_state(skipped);
    }
    return result;
  }
  result.object = load_object(header.factory, header.key);
  result.created = result.object != nullptr;
  return result;
}

Object* IStream::load_object(AbstractFactory* factory, uint32_t key) {
  int length = -1;
  if (flags_ & sized) {
    if (!read_int(length) || !check_count(length)) return nullptr;
  }
  // Nesting is limited by the depth counter, which counts load() calls now running.
  if (depth_ >= kMaxDepth) {
    stream_fail_with(*this, "Objects nested too deeply.");
    return nullptr;
  }
  // The start is taken after the length field, so a length of 24 against 20 bytes consumed logs
  // "loaded less than must" and makes the stream bad.
  const long long start = tell();
  Object* object = static_cast<Object*>(factory->create_obj());
  if (!object) return nullptr;
  try {
    // The object is registered under its key before load() runs.
    registry().register_object(key, object, &object_kind());
    ++depth_;
    try {
      object->load(*this);
    } catch (...) {
      --depth_;
      throw;
    }
    --depth_;
    if ((flags_ & sized) && start >= 0 && ok()) {
      const long long consumed = tell() - start;
      if (consumed != length) {
        channel::error().line() << "Object: " << factory->name() << " - "
                                << (consumed > length ? "loaded more than must"
                                                      : "loaded less than must")
                                << std::endl;
        add_state(bad | fail);
      }
    }
  } catch (...) {
    // Objects read inside the failed one may have gone with it: the stream reads nothing more.
    state_ |= bad | fail;
    // An error while forgetting the key is ignored, so the exception from the load is the one
    // passed on.
    try {
      registry().forget_object(key);
    } catch (...) {
    }
    factory->destroy(object);
    throw;
  }
  return object;
}

bool IStream::skip_body() {
  int length = 0;
  // Skipping needs a sized stream and a stored length other than -1.
  if (!read_int(length) || !(flags_ & sized)) {
    stream_fail_with(*this, "Failed to skip object.");
    return false;
  }
  if (length == -1) {
    stream_fail_with(*this, "Data length is not available for skipping.");
    return false;
  }
  if (!check_count(length)) return false;
  if (seek(tell() + length) < 0) {
    stream_fail_with(*this, "Seek failed while skipping data.");
    return false;
  }
  return true;
}

IStream::BlockRead IStream::read_shared_record(AbstractFactory* factory) {
  BlockRead result;
  if (!ready()) return result;
  // The kind recorded for a block is the factory's block type, or unsigned char for raw memory.
  // References are checked against this kind.
  const std::type_info& kind = factory ? factory->block_type() : raw_block_kind();
  ObjectHeader header;
  header.factory = factory;
  const bool body = registry().read_object_header(*this, header, factory == nullptr);
  result.key = header.key;
  if (!body) {
    if (header.known) {
      if (same_kind(header.kind, kind))
        result.block = header.object;
      else
        stream_fail_with(*this, "Invalid object reference (" + std::to_string(header.key) + ").");
    }
    return result;
  }
  if (!ok()) return result;
  int count = 0;
  if (!read_int(count)) return result;
  // Unlike check_count, -1 is rejected here too.
  if (count < 0) {
    stream_fail_with(*this, "Invalid count (" + std::to_string(count) + ").");
    return result;
  }
  if (!check_count(count)) return result;
  // Only the caller's factory makes the memory: a block is never read into an object that a
  // stored name happens to select.
  if (factory && size_t(count) != factory->object_size()) {
    stream_fail_with(*this, "Invalid block size (" + std::to_string(count) + ").");
    return result;
  }
  void* memory = factory ? factory->create_obj() : Allocator::allocate(size_t(count));
  // The memory is given back to whichever made it, the factory or the allocator.
  auto give_back = [&] {
    if (factory)
      factory->destroy(memory);
    else
      Allocator::free(memory);
  };
  bool read = false;
  try {
    read = read_raw(memory, count);
  } catch (...) {
    give_back();
    throw;
  }
  if (!read) {
    give_back();
    return result;
  }
  // A block is registered only after all of its bytes have been read, so a failed read leaves its
  // key unknown.
  registry().register_object(header.key, memory, &kind);
  result.block = memory;
  result.created = true;
  return result;
}

void IStream::close() {
  release_extras();
  // The registry is kept but emptied.
  if (registry_) registry_->clear();
  header_length_ = 0;
  depth_ = 0;
  forget_positions();
}

// ---------------------------------------------------------------------------------------------
// OStream

OStream::OStream(std::streambuf* buffer, Registry* registry) : Stream(buffer, registry) {}

OStream::~OStream() {
  // Open bodies are dropped without their lengths being filled in. Any held bytes are then handed
  // over with exceptions off, and errors are ignored.
  bodies_.clear();
  if (held_.empty() || !buffer_) return;
  exceptions_ = 0;
  try {
    flush_held();
  } catch (...) {
  }
}

// This is the buffer's own position, which does not count the bytes still held.
long long OStream::buffer_position() {
  return buffer_ ? position_of(buffer_->pubseekoff(0, ios_base::cur, ios_base::out)) : -1;
}

// The buffer can take fewer bytes than asked; a short write sets eof|fail, and an exception from
// the buffer sets bad|fail and is passed on.
bool OStream::put_to_buffer(const void* data, size_t count) {
  if (!buffer_) {
    add_state(fail);
    return false;
  }
  std::streamsize put = 0;
  try {
    put = buffer_->sputn(static_cast<const char*>(data), std::streamsize(count));
  } catch (...) {
    state_ |= bad | fail;
    throw;
  }
  if (put < std::streamsize(count)) {
    add_state(eof | fail);
    return false;
  }
  return true;
}

// With no body open, bytes go straight to the buffer. Inside a body they are held, so the
// placeholder can still be patched in memory, until the hold limit forces them out. written_
// counts bytes either way, and body lengths are differences of it.
bool OStream::put_bytes(const void* data, size_t count) {
  if (bodies_.empty()) {
    if (!put_to_buffer(data, count)) return false;
    written_ += static_cast<long long>(count);
    return true;
  }
  held_.append(static_cast<const char*>(data), count);
  written_ += static_cast<long long>(count);
  return held_.size() < kHoldLimit || flush_held();
}

bool OStream::flush_held() {
  if (held_.empty()) return true;
  if (!bodies_.empty()) {
    // Each placeholder still in the held bytes changes from an offset into them to a buffer
    // position. For example, offset 12 with the buffer at 1000 becomes 1012; an unknown buffer
    // position gives -1.
    const long long base = buffer_position();
    for (Body& body : bodies_) {
      if (!body.in_held) continue;
      body.placeholder = base < 0 ? -1 : base + body.placeholder;
      body.in_held = false;
    }
  }
  std::string out;
  out.swap(held_);
  return put_to_buffer(out.data(), out.size());
}

bool OStream::write_raw(const void* data, int count) {
  if (!ready()) return false;
  if (count < 0) {
    add_state(fail);
    return false;
  }
  return put_bytes(data, size_t(count));
}

bool OStream::write_int(int value) { return write_plain(value); }
bool OStream::write_unsigned(unsigned value) { return write_plain(value); }
bool OStream::write_float(float value) { return write_plain(value); }
bool OStream::write_point2i(const math::Point2<int>& value) { return write_plain(value); }

bool OStream::write_bool(bool value) {
  const unsigned char byte = value ? 1 : 0;
  return write_raw(&byte, 1);
}

bool OStream::write_counted(const void* data, int count) {
  if (!write_int(count)) return false;
  // A count of 0 or less writes only the count.
  return count <= 0 || write_raw(data, count);
}

bool OStream::write_string(const std::string& value) {
  return write_counted(value.data(), int(value.size()));
}

void OStream::write_header() {
  const long long start = buffer_position();
  // Without a known position, length placeholders could not be written back by seeking, so sized
  // is cleared. header_length_ is then 0 instead of the 21 bytes the header takes.
  if (start < 0) flags_ &= ~sized;
  if (ready()) write_raw(kHeaderText, kHeaderTextLength);
  write_int(flags_);
  const long long end = tell();
  header_length_ = start >= 0 && end >= 0 ? int(end - start) : 0;
}

long long OStream::tell() {
  if (!buffer_ || (state_ & fail)) return -1;
  const long long at = buffer_position();
  // The logical position includes the held bytes that have not yet reached the buffer.
  return at < 0 ? -1 : at + static_cast<long long>(held_.size());
}

long long OStream::seek(long long position) {
  if (!buffer_ || (state_ & fail)) return -1;
  // Held bytes are written out first, so they land at the old position and not the new one.
  if (!flush_held()) return -1;
  return position < 0 ? -1 : position_of(buffer_->pubseekpos(position, ios_base::out));
}

void OStream::begin_body() {
  // The placeholder's offset is recorded before the -1 is written, and start after it, so the
  // length leaves out those 4 bytes. With written_ at 100 and 20 bytes saved, start is 104 and the
  // length is 20.
  bodies_.push_back(Body{static_cast<long long>(held_.size()), true, 0});
  write_int(-1);
  bodies_.back().start = written_;
}

void OStream::end_body() {
  const Body body = bodies_.back();
  bodies_.pop_back();
  const int length = int(written_ - body.start);
  // A placeholder still held is overwritten in memory. One already sent to the buffer is written
  // back by seeking to it and then returning to the end. If that cannot be done, the skipped bit
  // is set and the -1 stays in the data.
  if (body.in_held) {
    if (size_t(body.placeholder) + 4 <= held_.size())
      std::memcpy(held_.data() + body.placeholder, &length, 4);
  } else if (ok()) {
    // The placeholder already went to the buffer: write the length back by seeking.
    const long long end = buffer_position();
    if (body.placeholder < 0 || end < 0 ||
        position_of(buffer_->pubseekpos(body.placeholder, ios_base::out)) != body.placeholder) {
      add_state(skipped);
    } else {
      put_to_buffer(&length, 4);
      if (position_of(buffer_->pubseekpos(end, ios_base::out)) != end) add_state(fail);
    }
  }
  // When the outermost body closes, all held bytes are handed to the buffer.
  if (bodies_.empty()) flush_held();
}

void OStream::abandon_bodies(size_t depth) {
  while (bodies_.size() > depth) bodies_.pop_back();
  // Held bytes are discarded only when no body is left open.
  if (bodies_.empty()) held_.clear();
}

void OStream::write_object(const Object* object, const char* class_name, bool unshared) {
  const char* name = class_name ? class_name : "";
  // A false result means the registry wrote only a reference, so no body follows and only the
  // trace line is written.
  if (!registry().write_object_header(*this, object, name, unshared)) {
    channel::object_trace().line() << "<reference/>" << std::endl;
    return;
  }
  if (LogLine line = channel::object_trace().line())
    line << "<object tag=\"" << escaped(name) << "\">" << std::endl;
  // Only the bodies opened by this call are dropped when save() throws.
  const size_t depth = bodies_.size();
  try {
    if (flags_ & sized) {
      begin_body();
      // A stream that already failed skips save(), but end_body() still pops the body it opened.
      if (ok()) object->save(*this);
      end_body();
    } else {
      object->save(*this);
    }
  } catch (...) {
    // What the stream still holds of an abandoned record is dropped; the stream writes
    // nothing more.
    state_ |= bad | fail;
    abandon_bodies(depth);
    throw;
  }
  channel::object_trace().line() << "</object>" << std::endl;
}

void OStream::write_shared(const void* block, int count, const char* type_name, bool unshared) {
  if (!registry().write_object_header(*this, block, type_name ? type_name : "", unshared)) return;
  // A block is written as an int count and raw bytes, with no body length; read_shared_record
  // reads it in the same layout.
  if (write_int(count)) write_raw(block, count);
}

bool OStream::flush() {
  const bool handed = flush_held();
  // The result is false when the held bytes could not be handed over or when the buffer's sync
  // fails.
  if (buffer_ && buffer_->pubsync() == -1) {
    add_state(bad | fail);
    return false;
  }
  return handed;
}

void OStream::close() {
  flush_held();
  bodies_.clear();
  written_ = 0;
  release_extras();
  if (registry_) registry_->clear();
  header_length_ = 0;
}

// ---------------------------------------------------------------------------------------------
// File streams

IFStream::IFStream() : Stream(nullptr, nullptr), IStream(nullptr) { attach_buffer(&file_buf); }

IFStream::IFStream(const char* name, int mode, int mask) : IFStream() { open(name, mode, mask); }

IFStream::~IFStream() { file_buf.close(); }

// Any file already open is closed first, then the state, the mask and the cached positions are
// reset. A null name is opened as an empty path, and the mode always adds input and binary.
void IFStream::open(const char* name, int mode, int mask) {
  if (file_buf.is_open()) close();
  reset_state(mask);
  forget_positions();
  const char* path = name ? name : "";
  if (!file_buf.open(path, mode | open_mode::in | open_mode::binary)) {
    // The path becomes the context of the failure, together with the file buffer's own error.
    ErrorInfo info(path, file_buf.error_info());
    add_state(fail, &info);
    return;
  }
  if (!(flags_ & headerless)) read_header();
}

void IFStream::close() {
  if (file_buf.is_open()) file_buf.close();
  IStream::close();
}

OFStream::OFStream() : Stream(nullptr, nullptr), OStream(nullptr) { attach_buffer(&file_buf); }

OFStream::OFStream(const char* name, int mode, int mask) : OFStream() { open(name, mode, mask); }

OFStream::~OFStream() {
  exceptions_ = 0;
  try {
    // flush_held() empties the held bytes through its swap even when it throws, so ~OStream finds
    // nothing left to write.
    flush_held();
  } catch (...) {
  }
  file_buf.close();
}

void OFStream::open(const char* name, int mode, int mask) {
  if (file_buf.is_open()) close();
  reset_state(mask);
  const char* path = name ? name : "";
  if (!file_buf.open(path, mode | open_mode::out | open_mode::binary)) {
    ErrorInfo info(path, file_buf.error_info());
    add_state(fail, &info);
    return;
  }
  if (!(flags_ & headerless)) write_header();
}

// True when no file is open or when closing it succeeded.
bool OFStream::close_own_file() { return !file_buf.is_open() || file_buf.close() != nullptr; }

void OFStream::close() {
  const bool was_ok = ok();
  bool handed = true;
  try {
    // If flushing throws, the file is still closed and the stream reset before the exception is
    // passed on.
    handed = flush_held();
  } catch (...) {
    close_own_file();
    OStream::close();
    throw;
  }
  const bool closed = close_own_file();
  OStream::close();
  // A failed close is reported only when the stream was fine and all held bytes were handed over.
  if (was_ok && handed && !closed) add_state(bad | fail);
}

}  // namespace vorna::io
