#pragma once
// Reference-counted and shared pointers in binary object streams.
//
// A vorna::Ptr is written as its object (an object record, the full record the first time the
// object occurs in the stream, a 12-byte reference afterwards, key 0 for null) followed by a
// shared raw block for its count record: type name "long", 4 bytes, written as 0 the first
// time and as a reference afterwards. A reader rebuilds the same sharing: two pointers that
// shared one object and one record share one object and one record after loading, and every
// record counts exactly the pointers read into it.
//
// Records a reader makes delete their object through io::Object's virtual destructor. The
// reader checks that an object and its count record belong together (a new object comes with
// a new record, a known object with its own record), so a damaged file can neither give one
// object two owners nor tie a pointer into a cycle: it fails the stream instead.
//
// A reader that reads a shared object and then drops every pointer to it must hand the
// object to the stream's keep-alive set when later records may still refer to it.
//
// boost::shared_ptr goes through the stream's BoostRegistry: each object is mapped to one Ptr
// per stream, so several shared pointers to one object write one object record and read back
// as one owner group.
#include <map>
#include <type_traits>

#include <boost/shared_ptr.hpp>

#include "vorna/AbstractFactory.h"
#include "vorna/Ptr.h"
#include "vorna/stream.h"

namespace vorna {

// The count record of a pointer read from a stream.
using StreamPtrRefs = PtrRefsImpl<io::Object*, CheckedDeleter<io::Object>>;

// Sets a record's use_count to 0 for its lifetime (a stored count is always 0); a null record
// is left alone.
class PtrRefsGuard {
 public:
  explicit PtrRefsGuard(PtrRefs* refs) : refs_(refs) {
    if (refs_) {
      saved_ = refs_->use_count;
      refs_->use_count = 0;
    }
  }
  ~PtrRefsGuard() {
    if (refs_) refs_->use_count = saved_;
  }
  PtrRefsGuard(const PtrRefsGuard&) = delete;
  PtrRefsGuard& operator=(const PtrRefsGuard&) = delete;

 private:
  PtrRefs* refs_;
  int saved_ = 0;
};

// The record behind the address of its use_count, as a stream's count block holds it.
inline PtrRefs* refs_of_count(void* use_count) {
  return static_cast<PtrRefs*>(static_cast<PtrRefsData*>(use_count));
}

// Makes the count record of an object just read, when a stream first reads its count block.
// Never registered.
template <class T>
class RefsIoFactory final : public AbstractFactory {
 public:
  explicit RefsIoFactory(T* object) : object(object) {}

  void* allocate() override { return ::operator new(sizeof(StreamPtrRefs), std::nothrow); }
  // Deletes a record that no pointer holds yet; the object is not touched.
  void destroy(void* use_count) override {
    if (use_count) refs_of_count(use_count)->destroy();
  }
  // A record with both counts 0 for the object; answers the address of its use_count.
  void* create_obj() override {
    auto* refs = new StreamPtrRefs(0, 0, static_cast<io::Object*>(object));
    return &refs->use_count;
  }
  void* uninitialized_copy(void*, const void*) override { throw_factory_exception(kNoCopyMessage); }
  size_t object_size() const override { return sizeof(int); }
  const std::type_info& block_type() const override { return typeid(StreamPtrRefs); }

  T* object;
};

namespace io {

namespace stream {

// Maps each object a stream wrote or read through a shared pointer to one Ptr and one shared
// pointer of it.
class BoostRegistry {
 public:
  BoostRegistry() = default;
  BoostRegistry(const BoostRegistry&) = delete;
  BoostRegistry& operator=(const BoostRegistry&) = delete;
  // Detaches every Ptr record it holds (only the weak count drops, the object is never
  // disposed), so the objects stay owned by their shared pointers alone.
  virtual ~BoostRegistry();

  // Stores the shared pointer under its object and, when the entry holds another Ptr object,
  // a copy of the Ptr.
  void add(const boost::shared_ptr<Object>& shared, const Ptr<Object>& pointer);
  Ptr<Object> find_ptr(const Object* object) const;
  boost::shared_ptr<Object> find_shared(const Object* object) const;

 private:
  struct Entry {
    Ptr<Object> pointer;
    boost::shared_ptr<Object> shared;
  };
  std::map<const Object*, Entry> entries_;
};

}  // namespace stream

// The non-template halves of the pointer operators.
void write_ptr(OStream& stream, const Object* object, PtrRefs* refs, const char* declared_name);
Ptr<Object> read_ptr(IStream& stream);
// Fails the stream: a pointer read an object of another class than it holds.
void fail_unexpected_class(IStream& stream);

template <class T>
OStream& operator<<(OStream& stream, const Ptr<T>& pointer) {
  static_assert(std::is_base_of_v<Object, T>, "stored pointers hold io::Object classes");
  write_ptr(stream, pointer.get(), pointer.get_refs(), TypeNameOf<T>::value);
  return stream;
}

template <class T>
IStream& operator>>(IStream& stream, Ptr<T>& pointer) {
  static_assert(std::is_base_of_v<Object, T>, "stored pointers hold io::Object classes");
  if (!stream.ready()) return stream;
  Ptr<Object> read = read_ptr(stream);
  Ptr<T> typed = dynamic_ptr_cast<T>(read);
  if (read && !typed) {
    pointer.reset();
    fail_unexpected_class(stream);
    return stream;
  }
  pointer = std::move(typed);
  return stream;
}

template <class T>
OStream& operator<<(OStream& stream, const boost::shared_ptr<T>& shared) {
  static_assert(std::is_base_of_v<Object, T>, "stored pointers hold io::Object classes");
  Ptr<Object> pointer;
  if (shared) {
    stream::BoostRegistry& bridge = stream.boost_registry();
    pointer = bridge.find_ptr(shared.get());
    if (!pointer) {
      using Plain = std::remove_const_t<T>;
      boost::shared_ptr<Object> owner = boost::const_pointer_cast<Plain>(shared);
      pointer.reset(owner.get());
      try {
        bridge.add(owner, pointer);
      } catch (...) {
        // The object stays with its shared owners: drop the new record without disposing.
        ++pointer.get_refs()->use_count;
        pointer.reset();
        throw;
      }
    }
  }
  write_ptr(stream, pointer.get(), pointer.get_refs(), TypeNameOf<std::remove_const_t<T>>::value);
  return stream;
}

template <class T>
IStream& operator>>(IStream& stream, boost::shared_ptr<T>& shared) {
  Ptr<T> pointer;
  stream >> pointer;
  if (!pointer) {
    shared.reset();
    return stream;
  }
  stream::BoostRegistry& bridge = stream.boost_registry();
  boost::shared_ptr<Object> owner = bridge.find_shared(pointer.get());
  if (!owner) {
    owner = boost::shared_ptr<Object>(static_cast<Object*>(pointer.get()));
    bridge.add(owner, pointer);
  }
  shared = boost::shared_ptr<T>(owner, pointer.get());
  return stream;
}

}  // namespace io
}  // namespace vorna
