#pragma once
// The registry of current streams (every file written here): a new factory reference is 0,
// the name's int32 length and bytes, a known one its id.
#include "vorna/Registry.h"

namespace vorna::io {

class Registry2 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const std::string& class_name) override;
  AbstractFactory* read_factory(IStream& stream, bool warn) override;
};

}  // namespace vorna::io
