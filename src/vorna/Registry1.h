#pragma once
// The registry of legacy streams (files without a header): a new factory reference is the
// name's int32 length and bytes, a known one 0 and the id.
#include "vorna/Registry.h"

namespace vorna::io {

class Registry1 : public BasicRegistry {
 public:
  bool write_factory(OStream& stream, const std::string& class_name) override;
  AbstractFactory* read_factory(IStream& stream, bool warn) override;
};

}  // namespace vorna::io
