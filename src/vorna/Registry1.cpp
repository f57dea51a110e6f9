/*
 * Encodes factory references in the legacy form: a class already written is 0 then its id, a new
 * one is its name length and bytes, so on reading a nonzero first int is a name length.
 */
#include "vorna/Registry1.h"

#include "vorna/Log.h"
#include "vorna/stream.h"

namespace vorna::io {

bool Registry1::write_factory(OStream& stream, const std::string& class_name) {
  if (const int id = id_of(class_name)) {
    stream.write_int(0);
    stream.write_int(id);
    if (!stream.ok()) {
      channel::io_error().line() << "Failed to write factory id." << std::endl;
      return false;
    }
    return true;
  }
  // An empty name's length 0 would read back as the id marker.
  if (class_name.empty()) {
    TextualErrorInfo info("Invalid attempt to store empty factory name.");
    raise(VORNA_SOURCE_POSITION_IN("vorna::io::Registry1::write_factory"), Failure(info));
  }
  return write_name(stream, class_name);
}

AbstractFactory* Registry1::read_factory(IStream& stream, bool warn) {
  int value = 0;
  if (!stream.read_int(value)) return nullptr;
  if (value != 0) return read_name(stream, value, warn);
  int id = 0;
  if (!stream.read_int(id)) {
    channel::io_error().line() << "Failed to read factory id." << std::endl;
    return nullptr;
  }
  return factory_of_id(stream, id);
}

}  // namespace vorna::io
