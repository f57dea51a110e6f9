/*
 * Encodes factory references in the current form: a class already written is its id, a new one is
 * 0, its name length and bytes, so on reading a nonzero first int is an id.
 */
#include "vorna/Registry2.h"

#include "vorna/Log.h"
#include "vorna/stream.h"

namespace vorna::io {

bool Registry2::write_factory(OStream& stream, const std::string& class_name) {
  if (const int id = id_of(class_name)) {
    if (!stream.write_int(id)) {
      channel::io_error().line() << "Failed to write factory id." << std::endl;
      return false;
    }
    return true;
  }
  // An empty name's length 0 would fail the reader's length check.
  if (class_name.empty())
    raise(VORNA_SOURCE_POSITION_IN("vorna::io::Registry2::write_factory"),
          Exception("Invalid attempt to store empty factory name."));
  stream.write_int(0);
  return write_name(stream, class_name);
}

AbstractFactory* Registry2::read_factory(IStream& stream, bool warn) {
  int value = 0;
  if (!stream.read_int(value)) return nullptr;
  if (value != 0) return factory_of_id(stream, value);
  int length = 0;
  if (!stream.read_int(length)) {
    channel::io_error().line() << "Failed to read factory name length." << std::endl;
    return nullptr;
  }
  return read_name(stream, length, warn);
}

}  // namespace vorna::io
