/*
 * Keeps the per-stream tables behind object records and reads and writes record heads. A writer
 * keys shared objects in written_ from next_key_. A reader maps keys to objects in loaded_, which
 * the caller fills through register_object after a head that returns true. Subclasses encode the
 * factory reference and call back into write_name, id_of, read_name and factory_of_id, which
 * number ids_ and factories_ alike from 1.
 */
#include "vorna/Registry.h"

#include <string>

#include "vorna/AbstractFactory.h"
#include "vorna/Log.h"
#include "vorna/stream.h"

namespace vorna::io {
namespace {

// The accepted marker range; only kMarker is written.
constexpr uint32_t kMarkerFirst = 0xFFFFFF00u;
constexpr uint32_t kMarker = 0xFFFFFF01u;
constexpr uint32_t kMarkerLast = 0xFFFFFF02u;

// Logs one text and fails the stream with another as its error info.
void fail_with(Stream& stream, const std::string& logged, const std::string& described) {
  channel::io_error().line() << logged << std::endl;
  TextualErrorInfo info(described.c_str());
  stream.add_state(Stream::fail, &info);
}

}  // namespace

void BasicRegistry::clear_objects() {
  loaded_.clear();
  written_.clear();
  // Keys 0 and 1 mean null and unshared, so shared keys start at 2.
  next_key_ = 2;
}

void BasicRegistry::clear_factories() {
  factories_.clear();
  ids_.clear();
}

bool BasicRegistry::write_object_header(OStream& stream, const void* object, const char* class_name,
                                        bool unshared) {
  uint32_t key = 0;
  bool seen = false;
  // Example: a first shared object gets key 2 and next_key_ becomes 3. Writing it again finds 2 in
  // written_, so only the head is written and false is returned.
  if (object && unshared) {
    key = 1;
  } else if (object) {
    auto it = written_.find(object);
    seen = it != written_.end();
    key = seen ? it->second : next_key_;
  }
  stream.write_int(int(kMarker));
  stream.write_int(int(key));
  stream.write_int(0);
  if (!stream.ok() || key == 0 || seen) return false;
  if (!write_factory(stream, class_name ? class_name : "")) return false;
  // Unshared objects are never entered, so each of their writes is a full record; a shared one is
  // entered only after its factory reference was written.
  if (key != 1) {
    written_.emplace(object, key);
    ++next_key_;
  }
  return true;
}

bool BasicRegistry::read_head(IStream& stream, uint32_t& key) {
  int first = 0;
  if (!stream.read_int(first)) return false;
  const uint32_t word = uint32_t(first);
  // Example: 0xFFFFFF01 reads the key and the reserved word, 0xFFFFFF00 and 0xFFFFFF02 read the
  // key alone, and 5 is key 5 with nothing more read.
  if (word < kMarkerFirst || word > kMarkerLast) {
    // No marker: the word is the key of an older record.
    key = word;
    return true;
  }
  int k = 0;
  if (!stream.read_int(k)) return false;
  if (word == kMarker) {
    int reserved = 0;
    if (!stream.read_int(reserved)) return false;
  }
  key = uint32_t(k);
  return true;
}

bool BasicRegistry::read_object_header(IStream& stream, ObjectHeader& header, bool warn) {
  if (!read_head(stream, header.key) || header.key == 0) return false;
  if (header.key != 1) {
    auto it = loaded_.find(header.key);
    // A known key fills header from loaded_ and returns false: no factory reference or body
    // follows.
    if (it != loaded_.end()) {
      header.known = true;
      header.object = it->second.object;
      header.kind = it->second.kind;
      return false;
    }
  }
  // Read even when the caller gave a factory, since it takes its place in the stream and a new
  // name takes the next id.
  AbstractFactory* found = read_factory(stream, warn);
  if (!header.factory) header.factory = found;
  return stream.ok();
}

bool BasicRegistry::skip_object_header(IStream& stream) {
  uint32_t key = 0;
  if (!read_head(stream, key) || key == 0) return false;
  if (key != 1 && loaded_.count(key)) return true;
  read_factory(stream, false);
  return true;
}

void BasicRegistry::register_object(uint32_t key, void* object, const std::type_info* kind) {
  if (key == 1) return;
  loaded_[key] = Loaded{object, kind};
}

void BasicRegistry::forget_object(uint32_t key) {
  if (key == 1) return;
  loaded_.erase(key);
}

AbstractFactory* BasicRegistry::factory_of_id(IStream& stream, int id) {
  // Ids are 1-based: with two factories loaded, ids 1 and 2 are valid and 3 fails the stream.
  if (id >= 1 && size_t(id) <= factories_.size()) return factories_[size_t(id) - 1];
  const std::string head = "Invalid factory id (" + std::to_string(id) +
                           ") while loading object. There are " +
                           std::to_string(factories_.size()) + " factories loaded at ";
  fail_with(stream, head + "the time.", head + "this time.");
  return nullptr;
}

AbstractFactory* BasicRegistry::read_name(IStream& stream, int n, bool warn) {
  if (n <= 0 || n > kMaxNameLength) {
    const std::string text = "Invalid factory name length (" + std::to_string(n) + ").";
    fail_with(stream, text, text);
    return nullptr;
  }
  std::string name(size_t(n), '\0');
  if (!stream.read_raw(name.data(), n)) {
    channel::io_error().line() << "Reading factory name failed." << std::endl;
    return nullptr;
  }
  AbstractFactory* factory = AbstractFactory::find(name);
  // Appended even when null, so every name read gets the id of its position; a failed read appends
  // nothing.
  factories_.push_back(factory);
  if (!factory && warn)
    channel::io_warning().line() << "`" << name << "' factory not found." << std::endl;
  return factory;
}

int BasicRegistry::id_of(const std::string& name) const {
  auto it = ids_.find(name);
  return it == ids_.end() ? 0 : it->second;
}

bool BasicRegistry::write_name(OStream& stream, const std::string& name) {
  stream.write_counted(name.data(), int(name.size()));
  if (!stream.ok()) {
    channel::io_error().line() << "Failed to write factory name." << std::endl;
    return false;
  }
  // The first name gets 1 and the next 2, matching the reader's order; a failed write gives no id.
  ids_.emplace(name, int(ids_.size()) + 1);
  return true;
}

}  // namespace vorna::io
