// Reads any bytes as an animation file: the stream header, then the animation record with its
// objects, nodes, cameras, camera switch and fog. Whatever the input, the reading must end in
// a failed stream (or a vorna::io::Failure under the mask) or give a whole animation: no crash,
// no wrong cast, no leak and no allocation beyond the input's size. The animation is then run
// and its morphs blended, so half-made objects show.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzLog.h"
#include "vorna/Log.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

void exercise(vorna::tindra::a3d::Animation& a) {
  std::vector<vorna::tindra::a3d::MeshVertex> vertices;
  for (float t : {-1.0f, 0.0f, 0.5f, 3.0f}) {
    for (const auto& object : a.objects) {
      object->update(t);
      object->material.update(t);
      object->transformation.update(t);
      object->discrete_transformation.update(t);
      object->morph.update(t);
      object->morph.blend(object->morph.morph_time(), vertices);
    }
    for (auto& [name, node] : a.nodes) node.update(t);
    for (auto& [name, camera] : a.cameras)
      if (camera) camera->update(t);
    if (a.camera_switch) (void)a.camera_switch->value(t);
    a.fog.update(t);
  }
}

void read(const std::string& bytes, int mask) {
  std::stringbuf buffer(bytes, std::ios::in);
  vorna::io::IStream in(&buffer);
  in.set_exceptions(mask);
  vorna::tindra::a3d::Animation a;
  try {
    in.read_header();
    a.read(in);
  } catch (const vorna::io::Failure&) {
  }
  exercise(a);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  read(bytes, 0);
  read(bytes, vorna::io::Stream::kSavedDataMask);
  return 0;
}
