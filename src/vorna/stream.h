#pragma once
// Binary object streams: the format of every file the game saves (users, games, high scores,
// frame data, the tutorial board) and of the 3-D animation files.
//
// A file begins with a 21-byte header: the 17 ASCII bytes "vorna::io::Stream" and an int32
// of stream flags (2, `sized`, in every file written here). Then come plain values and object
// records. Every value is little-endian and unpadded:
//
//     int, unsigned, enumeration, float   4 bytes
//     bool                                1 byte, 0 or 1
//     std::string                         int32 byte count, then the bytes (-1: empty)
//     plain structures (points, vectors)  their bytes in one transfer
//
// Object records (io::Object and its factories, see vorna/Registry.h) carry a per-stream key
// so that a shared object is written once and read back as one object. A file without the
// header is read as a legacy stream: no body lengths and the older factory references.
//
// State. Failures add bits to the state: bad (no buffer; a body length did not match; a
// transfer was left by an exception), eof (a short transfer), fail (any failed operation) and
// skipped (an object of an unknown class was skipped, or a body length could not be written
// back). A stream is ok while fail is clear; an operation runs only when the state is 0 or
// exactly skipped, otherwise it adds fail and does nothing. Whenever the state meets the
// exception mask the stream raises vorna::io::Failure at once. Saved data is read and written
// with the mask 13 (bad + fail + skipped), so every failure raises.
//
// Counts read from a stream (string lengths, element counts, body lengths, block sizes) are
// checked against the bytes that remain before anything is allocated: a count below -1 or
// beyond the end of the data fails the stream.
//
// Writing. While an object body is open its bytes are kept by the stream, so that the body
// length can be filled in without seeking the buffer; they are handed to the buffer when the
// outermost body is complete (or in 64 KiB pieces, after which a length is written back by
// seeking). A writer that needs its bytes in the file calls flush or close.
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/smart_ptr/owner_less.hpp>

#include "vorna/ErrorInfo.h"
#include "vorna/Exception.h"
#include "vorna/FileBuf.h"
#include "vorna/math/Vector2.h"

namespace vorna {
class AbstractFactory;
}

namespace vorna::io {

class IStream;
class OStream;
class Registry;
namespace stream {
class BoostRegistry;
}

// The base of every class stored as an object record. Abstract classes leave save and load
// abstract; every concrete stored class has a vorna::Factory.
class Object {
 public:
  virtual void save(OStream& out) const = 0;
  virtual void load(IStream& in) = 0;
  virtual ~Object() = default;
};

// The exception a stream raises.
class Failure : public Exception {
 public:
  explicit Failure(const ErrorInfo& info) noexcept : Exception(info) {}
};

// Shared pointers a reader hands to its stream to keep objects alive as long as the stream.
using KeepAliveSet = std::set<boost::shared_ptr<const void>, boost::owner_less<>>;

class Stream {
 public:
  // State bits.
  static constexpr int bad = 1;
  static constexpr int eof = 2;
  static constexpr int fail = 4;
  static constexpr int skipped = 8;
  // Stream flags.
  static constexpr int sized = 2;       // every object body is preceded by its int32 length
  static constexpr int headerless = 4;  // opening a file stream neither reads nor writes a header

  // The exception mask of saved data: bad + fail + skipped.
  static constexpr int kSavedDataMask = bad | fail | skipped;

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
  virtual const char* label() const;
  virtual ~Stream();

  int state() const { return state_; }
  bool ok() const { return !(state_ & fail); }
  int exceptions() const { return exceptions_; }
  // Sets the mask; raises at once when the state meets it.
  void set_exceptions(int mask);
  int flags() const { return flags_; }
  void set_flags(int flags) { flags_ = flags; }
  std::streambuf* buffer() const { return buffer_; }

  // Adds state bits (and bad when there is no buffer); raises when the new state meets the
  // mask, with the description when one is given.
  void add_state(int bits, const ErrorInfo* info = nullptr);
  // Whether an operation may run: true in a clean state (0 or exactly skipped); otherwise
  // adds fail (raising under the mask) and answers false.
  bool ready();

  // The registry, creating a Registry2 owned by the stream when there is none.
  Registry& registry();
  // Installs a registry (not owned). A different registry forgets the shared pointers and the
  // keep-alive set, and deletes the current registry when the stream owns it.
  void set_registry(Registry* registry);
  stream::BoostRegistry& boost_registry();
  KeepAliveSet& keep_alive();

 protected:
  Stream(std::streambuf* buffer, Registry* registry);
  // Sets the buffer after construction (the file streams' own buffer); the state becomes that
  // of a new stream over it.
  void attach_buffer(StreamBufEx* buffer);
  // The state of a fresh stream: bad without a buffer, else 0; then the new mask. Raises when
  // the reset state meets the old mask or the new one.
  void reset_state(int mask);
  void release_extras();
  [[noreturn]] void throw_failure(const ErrorInfo* info);

  std::string name_;
  std::streambuf* buffer_ = nullptr;
  StreamBufEx* buffer_ex_ = nullptr;
  Registry* registry_ = nullptr;
  bool owns_registry_ = false;
  int state_ = 0;
  int exceptions_ = 0;
  int flags_ = sized;
  std::unique_ptr<stream::BoostRegistry> boost_registry_;
  std::unique_ptr<KeepAliveSet> keep_alive_;
};

class IStream : public virtual Stream {
 public:
  explicit IStream(std::streambuf* buffer, Registry* registry = nullptr);
  ~IStream() override;

  // Reads count bytes; fewer add eof + fail. Refused in a state that is not clean.
  bool read_raw(void* data, int count);
  // Reads up to count bytes in a clean state; fewer add eof, none add eof + fail.
  int read_some(void* data, int count);
  // The reads of plain values leave the target unchanged when they fail.
  bool read_int(int& value);
  bool read_unsigned(unsigned& value);
  bool read_float(float& value);
  bool read_bool(bool& value);
  // Empties the string first; a count of -1 leaves it empty, so does a failure.
  bool read_string(std::string& value);
  bool read_point2i(math::Point2<int>& value);
  template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 4) bool read_enum(E& value) {
    return read_plain(value);
  }
  // A plain structure as its bytes in one transfer.
  template <class T>
  requires std::is_trivially_copyable_v<T>
  bool read_plain(T& value) {
    T v;
    if (!read_raw(&v, int(sizeof(T)))) return false;
    value = v;
    return true;
  }

  // Reads the header: a current stream sets the flags from it; anything else is read as a
  // legacy stream from the first byte.
  void read_header();
  int header_length() const { return header_length_; }

  // The position, or -1 without a buffer or when fail is set.
  long long tell();
  // Moves to a position; the new position, or -1 (no move) without a buffer, when fail is set
  // or when the buffer refuses.
  long long seek(long long position);
  // Bytes from the position to the end of the data, or -1 when the buffer cannot tell.
  long long remaining();
  // Checks a count read from the stream: below -1, or more elements of at least unit bytes
  // than the data can hold, fails the stream ("Invalid count (...)"), raising under the mask.
  bool check_count(int count, int unit = 1);

  // Reads an object record. With a factory the record's object is made by it; with none the
  // class named in the stream is used, and an unknown class is skipped (null).
  Object* read_object(AbstractFactory* factory = nullptr);
  // Reads a shared raw block: factory memory (of exactly the factory's size) or a block from
  // vorna::Allocator. A repeated key gives the block read before.
  void* read_shared(AbstractFactory* factory = nullptr);

  // The same reads, saying whether the result was made by this read (a full record) rather
  // than found under a known key; the pointer readers need that to own what they read.
  struct ObjectRead {
    Object* object = nullptr;
    bool created = false;
  };
  ObjectRead read_object_record(AbstractFactory* factory);
  struct BlockRead {
    void* block = nullptr;
    uint32_t key = 0;
    bool created = false;
  };
  BlockRead read_shared_record(AbstractFactory* factory);

  // Forgets objects, factories, shared pointers and the keep-alive set; the state stays.
  void close();

  // How deeply object records may nest in one stream.
  static constexpr int kMaxDepth = 256;

 protected:
  // Reads count bytes from the buffer, whatever the state; answers the bytes read.
  int get_bytes(void* data, int count);
  Object* load_object(AbstractFactory* factory, uint32_t key);
  bool skip_body();
  void forget_positions();

  Registry* own_registry_ = nullptr;
  int header_length_ = 0;

 private:
  long long position_ = -1;  // the buffer's position as this stream moved it; -1 unknown
  long long end_ = -1;       // the end of the data; -1 unknown
  bool end_probed_ = false;
  int depth_ = 0;
};

class OStream : public virtual Stream {
 public:
  explicit OStream(std::streambuf* buffer, Registry* registry = nullptr);
  // Hands what the stream still holds to the buffer (without raising).
  ~OStream() override;

  // Writes count bytes; fewer add eof + fail. Refused in a state that is not clean.
  bool write_raw(const void* data, int count);
  bool write_int(int value);
  bool write_unsigned(unsigned value);
  bool write_float(float value);
  bool write_bool(bool value);
  // An int32 count, then the bytes.
  bool write_counted(const void* data, int count);
  bool write_string(const std::string& value);
  bool write_point2i(const math::Point2<int>& value);
  template <class E>
  requires(std::is_enum_v<E> && sizeof(E) == 4) bool write_enum(E value) {
    return write_plain(value);
  }
  template <class T>
  requires std::is_trivially_copyable_v<T>
  bool write_plain(const T& value) { return write_raw(&value, int(sizeof(T))); }

  // Writes the header. A buffer that cannot tell its position clears `sized`.
  void write_header();
  int header_length() const { return header_length_; }

  // The position (bytes held by the stream included), or -1 without a buffer or when fail is
  // set.
  long long tell();
  // Hands held bytes to the buffer, then moves it; the new position or -1.
  long long seek(long long position);

  // Writes an object record under the type-name text of the object's dynamic class (of the
  // declared class for null). A shared object (unshared false) is written in full once per
  // stream and as a 12-byte reference afterwards; an unshared one always in full.
  void write_object(const Object* object, const char* class_name, bool unshared = false);
  // Writes a shared raw block record: the head keyed by the block, and for a new key the type
  // name's factory reference, the int32 byte count and the bytes.
  void write_shared(const void* block, int count, const char* type_name, bool unshared = false);

  // Hands held bytes to the buffer and synchronises it; a failure adds bad + fail.
  bool flush();
  // Hands held bytes to the buffer and forgets objects, factories, shared pointers and the
  // keep-alive set; the state stays.
  void close();

 protected:
  // Hands held bytes to the buffer; false when it took fewer.
  bool flush_held();

  int header_length_ = 0;

 private:
  struct Body {
    long long placeholder;  // offset in held_ while in_held, else the buffer position
    bool in_held;
    long long start;  // written_ after the placeholder
  };

  // Writes bytes whatever the state: kept while a body is open, else given to the buffer.
  bool put_bytes(const void* data, size_t count);
  bool put_to_buffer(const void* data, size_t count);
  // Hands held bytes to the buffer while bodies are open; their placeholders move to the
  // buffer's positions.
  bool spill();
  void begin_body();
  void end_body();
  void abandon_bodies(size_t depth);
  long long buffer_position();

  static constexpr size_t kHoldLimit = 64 * 1024;

  std::string held_;
  std::vector<Body> bodies_;
  long long written_ = 0;
};

// A stream over a file: the file buffer is the stream's buffer.
class FStreamMixin {
 public:
  FileBuf file_buf;
};

class IFStream : public IStream, public FStreamMixin {
 public:
  IFStream();
  // Readers of saved data use mode 1 and the mask kSavedDataMask.
  IFStream(const char* name, int mode, int mask);
  ~IFStream() override;

  // Closes first when open; resets the state and takes the mask; opens the file for reading
  // (binary) and reads the header unless `headerless`. A file that does not open fails with
  // the system's text followed by " ('" name "')".
  void open(const char* name, int mode, int mask);
  void close();
  bool is_open() const { return file_buf.is_open(); }
};

class OFStream : public OStream, public FStreamMixin {
 public:
  OFStream();
  // Writers of saved data use mode 18 (out + trunc) and the mask kSavedDataMask.
  OFStream(const char* name, int mode, int mask);
  ~OFStream() override;

  void open(const char* name, int mode, int mask);
  // Writes out everything and closes the file. When the bytes cannot all be written the
  // stream gains bad + fail (raising under the mask): a save that did not reach the file
  // never looks successful.
  void close();
  bool is_open() const { return file_buf.is_open(); }

 private:
  bool close_own_file();
};

}  // namespace vorna::io
