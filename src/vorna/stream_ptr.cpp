#include "vorna/stream_ptr.h"

#include <string>

#include "vorna/Log.h"
#include "vorna/Registry.h"

namespace vorna::io {
namespace {

constexpr const char kCountTypeName[] = "long";

void fail_shared_with(IStream& stream, const char* text) {
  channel::io_error().line() << text << std::endl;
  TextualErrorInfo info(text);
  stream.add_state(Stream::fail, &info);
}

// The type-name text of an object's dynamic class; raises FactoryExc for a class that has no
// factory, since a reader could never make it again.
const char* class_name_of(const Object& object) {
  const char* name = AbstractFactory::type_name(typeid(object));
  if (!name) throw_factory_exception(demangle(typeid(object)));
  return name;
}

}  // namespace

void write_ptr(OStream& stream, const Object* object, PtrRefs* refs, const char* declared_name) {
  stream.write_object(object, object ? class_name_of(*object) : declared_name);
  PtrRefsGuard guard(refs);
  stream.write_shared(refs ? &refs->use_count : nullptr, int(sizeof(int)), kCountTypeName);
}

Ptr<Object> read_ptr(IStream& stream) {
  const IStream::ObjectRead read = stream.read_object_record(nullptr);
  Object* object = read.object;
  // An object made by this read belongs to nobody yet: the owner takes it first, so every
  // failure below (which may raise) deletes it.
  Ptr<Object> owner;
  RefsIoFactory<Object> factory(object);
  IStream::BlockRead block;
  try {
    block = stream.read_shared_record(&factory);
  } catch (...) {
    if (read.created) owner.reset(object);
    throw;
  }
  PtrRefs* refs = block.block ? refs_of_count(block.block) : nullptr;

  if (block.created) {
    // Writers store the count as 0 and the readers count their own holders; a damaged count
    // would keep the object forever or delete it under its holders, so it is not taken.
    refs->use_count = 0;
    if (object && read.created) {
      owner.reset(object, refs);
      return owner;
    }
    // A new record without a new object. After an object of an unknown class was skipped the
    // record has no object: it is dropped and its key reads as null from now on. For an
    // object read before, the record would be its second owner.
    refs->destroy();
    stream.registry().register_object(block.key, nullptr, &factory.block_type());
    if (object) fail_shared_with(stream, "Shared object has a second count record.");
    return owner;
  }
  if (refs) {
    if (object && !read.created && static_cast<StreamPtrRefs*>(refs)->object == object) {
      owner.reset(object, refs);
      return owner;
    }
    if (read.created) owner.reset(object);
    fail_shared_with(stream, "Count record belongs to another object.");
    return Ptr<Object>();
  }
  if (!object) return owner;
  // No count record: an object made by this read gets a record of its own; an object read
  // before cannot, it has one already.
  if (read.created) {
    owner.reset(object);
    return owner;
  }
  fail_shared_with(stream, "Shared object read without its count record.");
  return owner;
}

void fail_unexpected_class(IStream& stream) {
  fail_shared_with(stream, "Object of an unexpected class.");
}

namespace stream {

BoostRegistry::~BoostRegistry() {
  for (auto& [object, entry] : entries_) {
    if (PtrRefs* refs = entry.pointer.get_refs()) {
      // One more use first, so the release that drops the pointer takes only the weak count.
      ++refs->use_count;
      entry.pointer.reset();
    }
    entry.shared.reset();
  }
}

void BoostRegistry::add(const boost::shared_ptr<Object>& shared, const Ptr<Object>& pointer) {
  Entry& entry = entries_[shared.get()];
  entry.shared = shared;
  if (entry.pointer.get() != pointer.get()) entry.pointer = pointer;
}

Ptr<Object> BoostRegistry::find_ptr(const Object* object) const {
  auto it = entries_.find(object);
  return it == entries_.end() ? Ptr<Object>() : it->second.pointer;
}

boost::shared_ptr<Object> BoostRegistry::find_shared(const Object* object) const {
  auto it = entries_.find(object);
  return it == entries_.end() ? boost::shared_ptr<Object>() : it->second.shared;
}

}  // namespace stream
}  // namespace vorna::io
