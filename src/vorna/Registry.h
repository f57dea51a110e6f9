#pragma once
// The per-stream bookkeeping of object records: which shared objects a writer has written
// under which key, which objects a reader has read under which key, and the factory
// references of the stream.
//
// Object record, all int32 little-endian:
//
//     marker     0xFFFFFF01
//     key        0 null object; 1 unshared object; else a shared object's key
//     reserved   0
//     factory    for an unshared object and for a shared key new to the stream
//     length     with the factory reference, in `sized` streams: the body's byte count
//     body       what the object's save writes
//
// A record with only the first three fields refers to nothing (key 0) or to a shared object
// written before. Keys come from a per-stream counter starting at 2. Readers also accept the
// older heads: a marker 0xFFFFFF00 or 0xFFFFFF02 followed by the key without the reserved
// word, and a first word outside 0xFFFFFF00..0xFFFFFF02, which is the key itself.
//
// Factory references: Registry2 (current streams) writes a new class as 0, the name length
// (1 to 4096) and the name, a known one as its id (from 1, in order of first reference);
// Registry1 (legacy streams without a header) writes a new class as its length and name, a
// known one as 0 and the id.
//
// Shared raw block record: the head keyed by the block, then for a new key the factory
// reference of the block's type name, an int32 byte count and the bytes (no body length).
#include <cstdint>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace vorna {
class AbstractFactory;
}

namespace vorna::io {

class IStream;
class OStream;

// What a reader learnt from a record head.
struct ObjectHeader {
  uint32_t key = 0;
  // A known key: the object or block read before under it and what kind of thing it is.
  bool known = false;
  void* object = nullptr;
  const std::type_info* kind = nullptr;
  // In: the caller's factory or null. Out: the factory to make the object with (null for a
  // class without a factory).
  AbstractFactory* factory = nullptr;
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual void clear() {
    clear_objects();
    clear_factories();
  }
  virtual void clear_objects() = 0;
  virtual void clear_factories() = 0;
  // Writes a record head and, when a body follows, the factory reference. True when the
  // caller must write the body.
  virtual bool write_object_header(OStream& stream, const void* object, const char* class_name,
                                   bool unshared) = 0;
  // Reads a record head and, for a new key, the factory reference (warning about a name
  // without a factory when warn is set). True when a body follows.
  virtual bool read_object_header(IStream& stream, ObjectHeader& header, bool warn) = 0;
  // Enters what was read under a key (key 1 is never entered).
  virtual void register_object(uint32_t key, void* object, const std::type_info* kind) = 0;
  virtual void forget_object(uint32_t key) = 0;
  // Reads a record head and the factory reference of a new key, entering nothing; false for
  // a null record.
  virtual bool skip_object_header(IStream& stream) = 0;
};

class BasicRegistry : public Registry {
 public:
  void clear_objects() override;
  void clear_factories() override;
  bool write_object_header(OStream& stream, const void* object, const char* class_name,
                           bool unshared) override;
  bool read_object_header(IStream& stream, ObjectHeader& header, bool warn) override;
  void register_object(uint32_t key, void* object, const std::type_info* kind) override;
  void forget_object(uint32_t key) override;
  bool skip_object_header(IStream& stream) override;

  virtual bool write_factory(OStream& stream, const std::string& class_name) = 0;
  virtual AbstractFactory* read_factory(IStream& stream, bool warn) = 0;

  // The bytes of a key.
  static constexpr int key_size = 4;
  // The longest class name a reader accepts.
  static constexpr int kMaxNameLength = 4096;

 protected:
  struct Loaded {
    void* object;
    const std::type_info* kind;
  };

  // Reads the marker and key (and the reserved word after 0xFFFFFF01); false when that fails.
  static bool read_head(IStream& stream, uint32_t& key);
  // The factory of an id, or null with the stream failed for an id out of range.
  AbstractFactory* factory_of_id(IStream& stream, int id);
  // Reads a name of n bytes and appends its factory (null or not) to `factories`.
  AbstractFactory* read_name(IStream& stream, int n, bool warn);
  // The id of a name already written, or 0.
  int id_of(const std::string& name) const;
  // Writes the name's length and bytes and gives the name the next id; false (logged) when the
  // write fails.
  bool write_name(OStream& stream, const std::string& name);

  std::unordered_map<uint32_t, Loaded> loaded_;
  std::vector<AbstractFactory*> factories_;
  std::unordered_map<const void*, uint32_t> written_;
  uint32_t next_key_ = 2;
  std::unordered_map<std::string, int> ids_;
};

}  // namespace vorna::io
