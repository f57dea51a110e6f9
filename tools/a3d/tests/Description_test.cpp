/*
 * Checks the writer against its sample descriptions, the stored test files and a hand-built byte
 * record. It also checks its errors and where it writes. Samples must read back and write the same
 * bytes. Every stored class name must occur in the richest sample. Bad descriptions must name the
 * file and line and leave no output. The sound list must appear beside the animation only when
 * there are sounds.
 */
#include "../Description.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <boost/make_shared.hpp>

#include "support/platform/TempDir.h"
#include "vorna/stream_bytes.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/RecordBytes.h"

namespace {

using testing_support::TempDir;
namespace a3d = vorna::tindra::a3d;
namespace names = a3d::class_names;

// VORNA_SOURCE_DIR is given by the build, so the samples are found wherever the tests run from.
const std::string kSamples = std::string(VORNA_SOURCE_DIR) + "/tools/a3d/samples/";

// The animation of the bytes, read as the player reads a file.
boost::shared_ptr<a3d::Animation> read_back(const std::string& scene, const std::string& sounds) {
  // Reads the scene bytes and then the sound bytes into one Animation, each after its own header,
  // as a file and its sound list are loaded.
  auto a = boost::make_shared<a3d::Animation>();
  stream_test::MemoryIn in(scene);
  in.stream.read_header();
  a->read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  // A skipped part means the reader did not take every record the writer emitted.
  EXPECT_EQ(in.stream.state() & vorna::io::Stream::skipped, 0);
  stream_test::MemoryIn s(sounds);
  s.stream.read_header();
  a->read_sounds(s.stream);
  EXPECT_TRUE(s.stream.ok());
  return a;
}

// Each sample must give the same bytes twice and survive a write, read and write cycle unchanged
// for both the scene and its sounds.
TEST(AnimationWriter, SamplesReadBackAndWriteTheSameBytes) {
  for (const char* sample : {"every_class.xml", "sample.xml", "sample_camera.xml"}) {
    SCOPED_TRACE(sample);
    const auto a = a3d_writer::read_description(kSamples + sample);
    const std::string scene = a3d_writer::animation_bytes(*a);
    const std::string sounds = a3d_writer::sound_bytes(*a);
    // The same description gives the same bytes.
    EXPECT_EQ(a3d_writer::animation_bytes(*a3d_writer::read_description(kSamples + sample)), scene);
    const auto again = read_back(scene, sounds);
    EXPECT_EQ(a3d_writer::animation_bytes(*again), scene);
    EXPECT_EQ(a3d_writer::sound_bytes(*again), sounds);
  }
}

// A change in the writer's output shows up here until the stored files are made again from the
// samples.
TEST(AnimationWriter, TestFilesAreWhatTheWriterMakes) {
  // The player's tests read these files; they must follow the samples.
  for (const char* sample : {"every_class", "sample", "sample_camera"}) {
    SCOPED_TRACE(sample);
    const auto a = a3d_writer::read_description(kSamples + sample + ".xml");
    EXPECT_EQ(TempDir::read(std::string(VORNA_TEST_DATA_DIR) + "/a3d/" + sample + ".a3d"),
              a3d_writer::animation_bytes(*a));
  }
}

TEST(AnimationWriter, EveryStoredClassOccurs) {
  const auto a = a3d_writer::read_description(kSamples + "every_class.xml");
  const std::string bytes = a3d_writer::animation_bytes(*a);
  // Each row's first name is the one searched for in the bytes.
  for (const auto& row : names::kRows) {
    const std::string name = row.names[0];
    // Materials, maps, morphs and the fog are stored in place, without their names.
    if (name == names::kMaterial || name == names::kMap || name == names::kMeshMorph ||
        name == names::kFog)
      continue;
    EXPECT_NE(bytes.find(name), std::string::npos) << name;
  }
  // every_class.xml uses path 1 and two looping sounds.
  EXPECT_EQ(a->render_path, 1);
  EXPECT_EQ(a->sounds.size(), 2u);
  EXPECT_TRUE(a->loop);
}

// Builds the expected bytes field by field in the order the writer emits them, for a description
// using the newest object fields, a sprite with depth bias, node, visibility and vertex colour,
// and one sound.
TEST(AnimationWriter, NewestFormsMatchTheRecordsByHand) {
  TempDir dir;
  const std::string description = dir.write("one.xml", R"(<animation>
  <object name="thing" render="sprite" depth_bias="-5" node="node" visibility="0.5">
    <mesh centre="1 0 0">
      <vertex p="0 0 0"/><vertex p="1 0 0"/><vertex p="2 0 0" colour="0x01020304"/>
      <triangles>0 1 2</triangles>
    </mesh>
    <material><map1 name="tex.png"/></material>
  </object>
  <sounds loop="true"><sound name="door" start="1.5" fade_in="true" stop="2"/></sounds>
</animation>)");
  const auto a = a3d_writer::read_description(description);

  anim_test::Record r;
  // settled writes the controller fields that each track-free transformation starts with; bases
  // writes the identity translation, rotation, unit scale and identity pivot.
  const auto settled = [](anim_test::Record& b) { b.controller(true, false, 1, 100000, 0); };
  const auto bases = [](anim_test::Record& b) {
    b.floats({0, 0, 0}).floats({0, 0, 0, 1}).floats({1, 1, 1});
    b.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  };
  r.header().i32(7).i32(1);
  r.i32(6);
  // Mesh 2: uint16 indices, vertices, centre.
  r.i32(2).i32(3).u16(0).u16(1).u16(2).i32(3);
  // Vertex i sits at (i, 0, 0) with zero uv, and only the third vertex carries the colour
  // 0x01020304 from the description.
  for (int i = 0; i < 3; ++i) r.i32(0).floats({float(i), 0, 0, 0, 0}).i32(i == 2 ? 0x01020304 : 0);
  r.floats({1, 0, 0});
  // Morph 3 without key meshes: an empty track, indices, centres and controllers.
  r.i32(3).i32(0).i32(0xFFFFFF01u).floats({3.4028235e38f, 1.1754944e-38f}).i32(0);
  r.i32(0).i32(0).i32(0);
  // Material 6 and its two maps (map 2).
  r.i32(6).f32(1).i32(0).i32(0).i32(0).i32(255).i32(255).i32(255).u8(0);
  r.i32(2).text("tex.png").i32(0).u8(1).u8(1).i32(0);
  r.i32(2).text("").i32(0).u8(1).u8(1).i32(0);
  // Transformation (0xFFFFFF02) and discrete transformation without tracks.
  settled(r);
  r.i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  bases(r);
  settled(r);
  r.i32(0).null_ptr().null_ptr().null_ptr();
  bases(r);
  r.u8(0).i32(-5).text("node").text("thing").i32(2).f32(0.5f).i32(0);
  // No nodes, no cameras, no switch, path 0, reserved, fog 0.
  r.i32(0).i32(0).null_ptr().u8(0).i32(-1).i32(-1);
  r.i32(0).i32(0).u8(0).f32(0).i32(0xFF000000u);
  EXPECT_EQ(a3d_writer::animation_bytes(*a), r.str());

  anim_test::Record s;
  // The sound record carries "door" with start 1.5, fade_in true and stop 2, matching the
  // description.
  s.header().i32(3).i32(1).i32(3).text("door").f32(1.5f).u8(0).u8(1).f32(2).u8(1);
  EXPECT_EQ(a3d_writer::sound_bytes(*a), s.str());
}

TEST(AnimationWriter, BadDescriptionsNameTheLineAndWriteNothing) {
  struct Case {
    const char* what;
    const char* body;  // inside <animation>, from line 2 on
    const char* message;
  };
  const Case cases[] = {
      {"an unknown element", "\n<thing/>", ":2: <thing>: not expected"},
      {"a number that is none", "\n<object visibility=\"half\"/>", ":2: <object>: \"visibility\""},
      {"an index beyond the vertices",
       "\n<object><mesh><vertex p=\"0 0 0\"/>\n<triangles>0 0 1</triangles></mesh></object>",
       ":2: <mesh>: an index is beyond"},
      {"a morph key naming no key mesh",
       "\n<object render=\"morph\"><morph>\n<track><key t=\"0\" v=\"2\"/></track></morph></object>",
       ":2: <morph>: a track key names no key mesh"},
      {"a controller in the wrong place", "\n<fog><controller kind=\"alpha\"/></fog>",
       ":2: <controller>: kind \"alpha\""},
      {"a vertex without its position", "\n<object><mesh><vertex/></mesh></object>",
       ":2: <vertex>: missing attribute \"p\""},
      {"two keys at one time", "\n<switch><key t=\"1\" v=\"a\"/><key t=\"1\" v=\"b\"/></switch>",
       ":2: <key>"},
      {"a tag never closed", "\n<object>", ":3: End 'animation' Doesn't Match"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string description =
        dir.write("bad.xml", std::string("<animation>") + c.body + "\n</animation>\n");
    const std::string out = dir.file("bad.a3d");
    try {
      a3d_writer::write_files(description, out);
      ADD_FAILURE() << "no error";
    } catch (const a3d_writer::DescriptionError& e) {
      // Each message must hold the description's path and the expected part, e.g. ":2: <thing>:
      // not expected".
      EXPECT_NE(std::string(e.what()).find(description), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    // No animation or sound file may exist after a failure.
    EXPECT_FALSE(std::filesystem::exists(out));
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.snd")));
  }
}

TEST(AnimationWriter, WritesTheSoundListBesideTheAnimation) {
  TempDir dir;
  const std::string out = dir.file("fx.a3d");
  a3d_writer::write_files(kSamples + "every_class.xml", out);
  const auto a = a3d_writer::read_description(kSamples + "every_class.xml");
  EXPECT_EQ(TempDir::read(out), a3d_writer::animation_bytes(*a));
  EXPECT_EQ(TempDir::read(dir.file("fx.snd")), a3d_writer::sound_bytes(*a));
  // Without sounds nothing is written beside it.
  a3d_writer::write_files(kSamples + "sample.xml", dir.file("plain.a3d"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("plain.snd")));
}

}  // namespace
