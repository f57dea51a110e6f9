/*
 * Reads Mesh and MeshMorph from bytes built field by field. It checks each record version, the
 * refusal of indices or keys that point past their vertices or key meshes, and the blending of key
 * meshes over time. Every read goes through a MemoryIn with the saved-data mask and must use up
 * the stream exactly. Refused data leaves the stream readable, logs a line and leaves nothing to
 * draw.
 */
#include "vorna/tindra/a3d/Mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/vorna/LogCapture.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/record_bytes_fixture.h"

namespace {

using anim_test::Record;
using stream_test::MemoryIn;
using vorna::math::Vector3;
using vorna::tindra::a3d::Mesh;
using vorna::tindra::a3d::MeshMorph;
using vorna::tindra::a3d::MeshVertex;
namespace names = vorna::tindra::a3d::class_names;

using V3 = Vector3<float>;
constexpr int kMeshMask = vorna::io::Stream::kSavedDataMask;
// Runs register_animation_classes once during static initialization, before any test reads a
// record that names a class such as the morph-time controller.
const bool kMeshClassesRegistered = (vorna::tindra::a3d::register_animation_classes(), true);

// u and v are a tenth of x and y, so vertex(2, 4, -6) has u 0.2 and v 0.4, and a comparison
// catches texture coordinates read from the wrong slots.
MeshVertex vertex(float x, float y, float z, uint32_t colour = 0) {
  return MeshVertex{x, y, z, x / 10, y / 10, colour};
}

// Writes the count, then for each vertex an int32 0, the five floats x, y, z, u, v, and the colour
// as an int32.
Record& vertices(Record& r, const std::vector<MeshVertex>& list) {
  r.i32(int64_t(list.size()));
  for (const MeshVertex& v : list) r.i32(0).floats({v.x, v.y, v.z, v.u, v.v}).i32(v.colour);
  return r;
}

Record& wide_indices(Record& r, const std::vector<int64_t>& list) {
  r.i32(int64_t(list.size()));
  for (int64_t i : list) r.i32(i);
  return r;
}

Record& short_indices(Record& r, const std::vector<int>& list) {
  r.i32(int64_t(list.size()));
  for (int i : list) r.u16(i);
  return r;
}

// Its bounding box spans x 0 to 2, y 0 to 4 and z -6 to 0, which gives the centre (1, 2, -3) that
// version 0 derives.
const std::vector<MeshVertex> kTriangle = {vertex(0, 0, 0), vertex(2, 4, -6), vertex(1, 1, -1)};

TEST(MeshTest, RecordVersions) {
  // With 4465 vertices, index 4464 is the last valid one; 4464 is the low 16 bits of 70000 (70000
  // - 65536).
  std::vector<MeshVertex> many(4465, vertex(0, 0, 0));
  many.back() = vertex(8, 8, 8);
  struct Case {
    const char* what;
    Record bytes;
    std::vector<uint16_t> indices;
    size_t vertex_count;
    V3 centre;
  };
  Record v0, v1, v2;
  vertices(wide_indices(v0.i32(0), {0, 1, 2}), kTriangle);
  vertices(wide_indices(v1.i32(1), {70000, 0, 1}), many).floats({7, 8, 9});
  vertices(short_indices(v2.i32(2), {2, 1, 0}), kTriangle).floats({-1, -2, -3});
  const Case cases[] = {
      {"version 0: int32 indices, the centre from the bounding box",
       v0,
       {0, 1, 2},
       3,
       V3(1, 2, -3)},
      {"version 1: the low 16 bits of 70000", v1, {4464, 0, 1}, 4465, V3(7, 8, 9)},
      {"version 2: uint16 indices", v2, {2, 1, 0}, 3, V3(-1, -2, -3)},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kMeshMask);
    Mesh mesh;
    mesh.read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    EXPECT_EQ(mesh.indices(), c.indices) << c.what;
    EXPECT_EQ(mesh.vertices().size(), c.vertex_count) << c.what;
    EXPECT_EQ(mesh.centre(), c.centre) << c.what;
  }
  // The version-0 bytes read through MemoryIn's default mask still give the vertices in order.
  MemoryIn in(v0.str());
  Mesh mesh;
  mesh.read(in.stream);
  EXPECT_EQ(mesh.vertices()[1], vertex(2, 4, -6));
}

TEST(MeshTest, IndicesBeyondTheVerticesAreRefused) {
  testing_support::LogCapture log;
  Record r;
  // Index 3 equals the vertex count, one past the last vertex.
  vertices(short_indices(r.i32(2), {0, 1, 3}), kTriangle).floats({0, 0, 0});
  MemoryIn in(r.str(), kMeshMask);
  Mesh mesh;
  mesh.read(in.stream);
  EXPECT_TRUE(in.stream.ok()) << "the file reads on";
  EXPECT_TRUE(mesh.indices().empty()) << "nothing of it is drawn";
  EXPECT_NE(log.text().find("[animationA3d] Mesh refused"), std::string::npos) << log.text();
}

// A morph record of the given version: three key meshes of one triangle each, keys at times
// 0, 1 and 2 naming key meshes 0, 1, 2, and a morph-time controller.
Record morph(int version, int bad_key = -1) {
  Record r;
  r.header().i32(version);
  // A version-0 morph is the version field alone and reads as no key meshes, no controllers and no
  // track keys.
  if (version <= 0) return r;
  r.i32(3);
  for (float k : {0.0f, 10.0f, 20.0f})
    vertices(r, {vertex(k, 0, 0, 0xFF000000u), vertex(k, 1, 0), vertex(k + 2, 2, 0)});
  // The track is the marker, start 0, end 2 and three keys. Each key is a key-mesh number and a
  // time, and bad_key replaces the number in the last key.
  r.i32(0xFFFFFF01u).floats({0, 2}).i32(3);
  r.i32(0).f32(0).i32(1).f32(1).i32(bad_key >= 0 ? bad_key : 2).f32(2);
  if (version >= 3)
    short_indices(r, {0, 1, 2});
  else
    wide_indices(r, {0, 1, 2});
  // From version 2 the three centres are stored. Version 1 derives the first centre from key mesh
  // 0, whose box spans x 0 to 2 and y 0 to 2, giving (1, 1, 0).
  if (version >= 2) r.i32(3).floats({5, 5, 5, 6, 6, 6, 7, 7, 7});
  r.i32(1);
  r.unshared(names::kMorphTimeController,
             [](Record& b) { b.controller().u8(0).null_ptr().f32(1.5f); });
  return r;
}

TEST(MeshMorphTest, RecordVersions) {
  struct Case {
    int version;
    size_t keys;
    V3 first_centre;
  };
  for (const Case& c : {Case{0, 0, V3()}, Case{1, 3, V3(1, 1, 0)}, Case{2, 3, V3(5, 5, 5)},
                        Case{3, 3, V3(5, 5, 5)}}) {
    // read_header is needed because morph() writes a stream header before the body.
    MemoryIn in(morph(c.version).str(), kMeshMask);
    in.stream.read_header();
    MeshMorph m;
    m.read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << c.version;
    EXPECT_EQ(m.key_meshes().size(), c.keys) << c.version;
    if (c.version <= 0) {
      EXPECT_TRUE(m.controllers().empty());
      EXPECT_EQ(m.track().key_count(), 0);
      continue;
    }
    ASSERT_EQ(m.centres().size(), 3u) << c.version;
    EXPECT_EQ(m.centres()[0], c.first_centre) << c.version;
    EXPECT_EQ(m.indices().size(), 3u) << c.version;
    ASSERT_EQ(m.controllers().size(), 1u) << c.version;
    m.update(0);
    EXPECT_EQ(m.morph_time(), 1.5f) << "the morph-time controller sets it";
  }
}

TEST(MeshMorphTest, KeysBeyondTheKeyMeshesAreRefused) {
  testing_support::LogCapture log;
  // bad_key 3 makes the last key name key mesh 3, one past the three key meshes.
  MemoryIn in(morph(3, 3).str(), kMeshMask);
  in.stream.read_header();
  MeshMorph m;
  m.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_TRUE(m.indices().empty());
  std::vector<MeshVertex> out;
  m.blend(2, out);
  EXPECT_TRUE(out.empty()) << "drawing it gives nothing";
  EXPECT_NE(log.text().find("[animationA3d] Morph refused"), std::string::npos) << log.text();
}

TEST(MeshMorphTest, Blend) {
  MemoryIn in(morph(3).str(), kMeshMask);
  in.stream.read_header();
  MeshMorph m;
  m.read(in.stream);
  struct Case {
    float time;
    float x0;  // x of the first vertex
  };
  // The key meshes put the first vertex at x 0, 10 and 20 at times 0, 1 and 2. Time 0.25 is a
  // quarter of the way from 0 to 10, giving 2.5, and times before 0 or after 2 hold the end keys.
  for (const Case& c : {Case{-1, 0}, Case{0, 0}, Case{0.25f, 2.5f}, Case{1, 10}, Case{1.5f, 15},
                        Case{2, 20}, Case{5, 20}}) {
    std::vector<MeshVertex> out;
    m.blend(c.time, out);
    ASSERT_EQ(out.size(), 3u) << c.time;
    EXPECT_FLOAT_EQ(out[0].x, c.x0) << c.time;
    // In every key mesh the third vertex is 2 to the right of the first, so it stays at x0 + 2.
    EXPECT_FLOAT_EQ(out[2].x, c.x0 + 2) << c.time;
  }
  // The colour blends as one number: 0xFF000000 towards 0 at 0.5.
  const MeshVertex mixed =
      vorna::tindra::a3d::blend_vertex(vertex(0, 0, 0, 0xFF000000u), vertex(0, 0, 0, 0), 0.5f);
  EXPECT_EQ(mixed.colour, 0xFF800000u);
}

}  // namespace
