/*
 * Checks Object records of versions 0 to 6 built by the object fixtures, and the render mode
 * chosen from the meshes when a version stores none. It also checks that a visibility controller
 * drives the object and writes its record, and that the read fails when that slot holds another
 * controller class. Camera and fog bodies are read and updated, and the camera is saved back byte
 * for byte. read_object reads the stream header, then the object, and expects no bytes left over.
 */
#include "vorna/tindra/a3d/Object.h"

#include <gtest/gtest.h>

#include <string>

#include "object_bytes_fixture.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/tindra/a3d/Animation.h"

namespace {

using anim_test::ObjectOptions;
using anim_test::Record;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::tindra::a3d::Camera;
using vorna::tindra::a3d::Fog;
using vorna::tindra::a3d::Object;
using vorna::tindra::a3d::VisibilityController;
namespace names = vorna::tindra::a3d::class_names;

constexpr int kObjectMask = vorna::io::Stream::kSavedDataMask;
const bool kObjectClassesRegistered = (vorna::tindra::a3d::register_animation_classes(), true);

Object read_object(const Record& r) {
  MemoryIn in(r.str(), kObjectMask);
  in.stream.read_header();
  Object o;
  o.read(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  return o;
}

TEST(ObjectTest, RecordVersions) {
  struct Case {
    int version;
    bool visibility_controller;
    size_t controllers;
    int depth_bias;
    std::string node, name;
    int render_mode;
    float visibility;
  };
  // Each version adds fields: 2 adds the visibility slot (tried with and without a controller), 3
  // the depth bias -5 and node name, 4 the name, 5 the render mode 2, and 6 the visibility 0.5.
  const Case cases[] = {
      {0, false, 0, 0, "", "", 0, 1},           {1, false, 0, 0, "", "", 0, 1},
      {2, false, 0, 0, "", "", 0, 1},           {2, true, 1, 0, "", "", 0, 1},
      {3, true, 1, -5, "node", "", 0, 1},       {4, false, 0, -5, "node", "thing", 0, 1},
      {5, false, 0, -5, "node", "thing", 2, 1}, {6, false, 0, -5, "node", "thing", 2, 0.5f},
  };
  for (const Case& c : cases) {
    Record r;
    r.header();
    ObjectOptions options;
    options.visibility_controller = c.visibility_controller;
    anim_test::object(r, c.version, options);
    Object o = read_object(r);
    EXPECT_EQ(o.controllers().size(), c.controllers) << c.version;
    EXPECT_EQ(o.depth_bias, c.depth_bias) << c.version;
    EXPECT_EQ(o.node_name, c.node) << c.version;
    EXPECT_EQ(o.name, c.name) << c.version;
    EXPECT_EQ(o.render_mode, c.render_mode) << c.version;
    EXPECT_EQ(o.visibility, c.visibility) << c.version;
    EXPECT_EQ(o.material.map1().name(), "tex.png") << c.version;
    EXPECT_EQ(o.mesh.indices().size(), 3u) << c.version;
  }
}

TEST(ObjectTest, RenderModeFromTheMeshesWhenNotStored) {
  struct Case {
    bool mesh_index, morph_index;
    int mode;
  };
  // Version 4 stores no render mode. Indices in the mesh choose the mesh even when the morph has
  // them too, morph indices alone choose the morph, and neither means nothing is drawn.
  for (const Case& c : {Case{true, true, Object::kDrawMesh}, Case{false, true, Object::kDrawMorph},
                        Case{false, false, Object::kDrawNothing}}) {
    Record r;
    r.header();
    ObjectOptions options;
    options.mesh_index = c.mesh_index;
    options.morph_index = c.morph_index;
    anim_test::object(r, 4, options);
    EXPECT_EQ(read_object(r).render_mode, c.mode);
  }
}

TEST(ObjectTest, VisibilityControllerDrivesTheObject) {
  Record r;
  r.header();
  ObjectOptions options;
  options.visibility_controller = true;
  anim_test::object(r, 2, options);
  Object o = read_object(r);
  ASSERT_EQ(o.controllers().size(), 1u);
  const auto* v = dynamic_cast<VisibilityController*>(o.controllers()[0].get());
  ASSERT_TRUE(v);
  // The record's controller range is 0 to infinity, but the read takes the track's range of 1 to
  // 3.
  EXPECT_EQ(v->start_time, 1);
  EXPECT_EQ(v->end_time, 3);
  o.update(2);
  // Time 2 is halfway between the key 0.25 at time 1 and the key 0.75 at time 3.
  EXPECT_FLOAT_EQ(o.visibility, 0.5f);

  // It writes its record: the controller record with the track's range, the version, the track.
  MemoryOut out;
  v->save(out.stream);
  Record expected;
  expected.controller(true, false, 1, 1, 3).i32(0);
  expected.ptr(names::kLinearFloatKeyTrack, [](Record& t) {
    t.linear(0xFFFFFF01u, 1, 3, {{0.25f, 1}, {0.75f, 3}});
  });
  EXPECT_EQ(out.bytes(), expected.str());
}

TEST(ObjectTest, AnotherKindWhereAVisibilityControllerBelongsFailsTheRead) {
  Record r;
  // A version-2 record whose visibility slot points to a material alpha controller.
  r.header().i32(2);
  anim_test::mesh(r, true);
  anim_test::morph(r, false);
  anim_test::material(r);
  anim_test::transformation(r);
  anim_test::discrete_transformation(r).u8(0);
  r.ptr(names::kMaterialAlphaController,
        [](Record& b) { b.controller().u8(0).null_ptr().f32(0.5f); });
  MemoryIn in(r.str(), kObjectMask);
  in.stream.read_header();
  Object o;
  const std::string message = stream_test::failure_of([&] { o.read(in.stream); });
  // rfind with position 0 tests that the message starts with this text.
  EXPECT_EQ(message.rfind("Object of an unexpected class.", 0), 0u) << message;
  EXPECT_TRUE(o.controllers().empty());
}

TEST(CameraTest, RecordSaveAndUpdate) {
  Record r;
  anim_test::camera(r);
  MemoryIn in(r.str(), kObjectMask);
  Camera camera;
  camera.load(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_EQ(camera.fov, 0.5f);
  EXPECT_EQ(camera.second_fov, 0.335f);
  EXPECT_EQ(camera.near_z, 1);
  EXPECT_EQ(camera.far_z, 101);

  MemoryOut out;
  camera.save(out.stream);
  EXPECT_EQ(out.bytes(), r.str()) << "the camera writes what it reads";

  camera.update(0);
  EXPECT_EQ(camera.fov, 1.0f) << "its fov controller ran first";
  // second_fov scales by the same factor as fov, from 0.335 to 0.67 as a float.
  EXPECT_EQ(camera.second_fov, 0.67000002f);
  // Aspect 800 / 600 for a horizontal fov of 1 radian.
  const float s = 1.0f / std::tan(0.5f);
  EXPECT_FLOAT_EQ(camera.projection(0, 0), s);
  EXPECT_FLOAT_EQ(camera.projection(1, 1), s * 800.0f / 600.0f);
  // The eye at the origin looks along −y with z up.
  vorna::math::Vector3<float> ahead;
  // A point 5 units along −y lands 5 along view z.
  vorna::math::transform_point(vorna::math::Vector3<float>(0, -5, 0), camera.view, ahead);
  EXPECT_NEAR(ahead.x, 0, 1e-6f);
  EXPECT_NEAR(ahead.y, 0, 1e-6f);
  EXPECT_NEAR(ahead.z, 5, 1e-6f);
}

TEST(FogTest, RecordAndControllers) {
  Record r;
  anim_test::fog(r);
  MemoryIn in(r.str(), kObjectMask);
  Fog fog;
  fog.read(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_TRUE(fog.enabled);
  EXPECT_EQ(fog.density, 0.1f);
  // The int32 0x80FF0000 reads as alpha 128 and red 255.
  EXPECT_EQ(fog.colour, Lark::Color(255, 0, 0, 128));
  fog.update(0);
  EXPECT_EQ(fog.density, 0.25f);
  fog.set_color(vorna::tindra::a3d::RgbaF(0, 0.5f, 1, 0));
  // A channel of 0.5 becomes 128 and a channel of 1 becomes 255.
  EXPECT_EQ(fog.colour, Lark::Color(0, 128, 255, 255));
}

}  // namespace
