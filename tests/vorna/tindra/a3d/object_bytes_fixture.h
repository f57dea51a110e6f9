#pragma once
// Object, camera and fog records for the tests, field by field.
#include <limits>
#include <string>

#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/record_bytes_fixture.h"

namespace anim_test {

namespace names = vorna::tindra::a3d::class_names;

inline Record& identity_matrix(Record& r) {
  return r.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

// The bases (translation, rotation (x, y, z, w), scale) and an identity pivot.
inline Record& bases(Record& r, float tx = 0) {
  r.floats({tx, 0, 0}).floats({0, 0, 0, 1}).floats({1, 1, 1});
  return identity_matrix(r);
}

// The controller range of a transformation without tracks after reading is 100000 to 0; a
// record that carries it already saves back unchanged.
inline Record& transformation(Record& r, float tx = 0, bool settled = false) {
  if (settled)
    r.controller(true, false, 1, 100000, 0);
  else
    r.controller();
  r.i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  return bases(r, tx);
}

inline Record& discrete_transformation(Record& r) {
  r.controller().i32(0).null_ptr().null_ptr().null_ptr();
  return bases(r);
}

// A version-2 mesh of one triangle, or of no index at all.
inline Record& mesh(Record& r, bool with_index) {
  r.i32(2);
  if (with_index)
    r.i32(3).u16(0).u16(1).u16(2);
  else
    r.i32(0);
  r.i32(3);
  for (int i = 0; i < 3; ++i) r.i32(0).floats({float(i), 0, 0, 0, 0}).i32(0);
  return r.floats({1, 0, 0});
}

// A version-3 morph of one key mesh, or a version-0 morph.
inline Record& morph(Record& r, bool with_index) {
  if (!with_index) return r.i32(0);
  r.i32(3).i32(1).i32(3);
  for (int i = 0; i < 3; ++i) r.i32(0).floats({float(i), 1, 0, 0, 0}).i32(0);
  r.i32(0xFFFFFF01u).floats({0, 0}).i32(1).i32(0).f32(0);
  r.i32(3).u16(0).u16(1).u16(2);
  return r.i32(1).floats({1, 1, 0}).i32(0);
}

inline Record& map_record(Record& r, const std::string& name) {
  return r.i32(2).text(name).i32(0).u8(1).u8(1).i32(0);
}

inline Record& material(Record& r, const std::string& texture = "tex.png") {
  r.i32(6).f32(1).i32(0).i32(0).i32(0).i32(255).i32(255).i32(255).u8(0);
  map_record(r, texture);
  return map_record(r, "");
}

struct ObjectOptions {
  bool mesh_index = true;
  bool morph_index = false;
  bool visibility_controller = false;  // versions 2 to 5
  std::string name = "thing";
  float tx = 0;
};

inline Record& object(Record& r, int version, const ObjectOptions& o = {}) {
  r.i32(version);
  mesh(r, o.mesh_index);
  morph(r, o.morph_index);
  material(r);
  transformation(r, o.tx);
  if (version >= 1) {
    discrete_transformation(r);
    r.u8(0);
  }
  if (version >= 2 && version <= 5) {
    if (o.visibility_controller)
      r.ptr(names::kVisibilityController, [](Record& b) {
        b.controller().i32(0);
        b.ptr(names::kLinearFloatKeyTrack, [](Record& t) {
          t.linear(0xFFFFFF01u, 1, 3, {{0.25f, 1}, {0.75f, 3}});
        });
      });
    else
      r.null_ptr();
  }
  if (version >= 3) r.i32(-5).text("node");
  if (version >= 4) r.text(o.name);
  if (version >= 5) r.i32(2);
  if (version >= 6) r.f32(0.5f).i32(0);
  return r;
}

// A camera body: fov controller in its list, a transformation, viewport, fovs, near and far.
// The controllers carry the ranges they have after reading, so the body saves back unchanged.
inline Record& camera(Record& r, float x1 = 800, float y1 = 600) {
  r.u8(0).i32(1);
  r.unshared(names::kCameraFovController, [](Record& b) {
    b.controller(true, false, 1, std::numeric_limits<float>::max(), 0).u8(0).null_ptr().f32(1.0f);
  });
  transformation(r, 0, true);
  return r.floats({0, 0, x1, y1}).floats({0.5f, 0.335f, 1, 101});
}

inline Record& fog(Record& r, uint32_t colour = 0x80FF0000u) {
  r.i32(0).i32(1);
  r.unshared(names::kFogDensityController,
             [](Record& b) { b.controller().u8(0).null_ptr().f32(0.25f); });
  return r.u8(1).f32(0.1f).i32(colour);
}

}  // namespace anim_test
