/*
 * Tests materials and their texture maps. It covers reading each stored record version, colour
 * conversion, and matching a texture to map 1 by name. It also covers frame selection in texture
 * sequences and switchers, transformation matrices and their time spans, and loading that prefers
 * frames, then a video, then a plain texture while counting texture cache uses. Records are built
 * byte by byte with Record and read from memory streams. Each read is checked to use the stream up
 * exactly, so a field read or skipped wrongly shows at once.
 */
#include "vorna/tindra/a3d/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fake_loader_fixture.h"
#include "support/platform/TempDir.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/TextureCache.h"
#include "vorna/tindra/a3d/Video.h"
#include "vorna/tindra/a3d/record_bytes_fixture.h"

namespace {

using anim_test::FakeLoader;
using anim_test::Record;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::math::Matrix4;
using vorna::tindra::a3d::Map;
using vorna::tindra::a3d::Material;
using vorna::tindra::a3d::RgbaF;
using vorna::tindra::a3d::TextureAnimationController;
using vorna::tindra::a3d::TextureCache;
using vorna::tindra::a3d::TextureSequence;
using vorna::tindra::a3d::TextureSwitcher;
using vorna::tindra::a3d::TextureTransformationController;
namespace names = vorna::tindra::a3d::class_names;

constexpr int kMaterialMask = vorna::io::Stream::kSavedDataMask;
// Registration runs during static initialization, so class names in records resolve before any
// test reads them.
const bool kMaterialClassesRegistered = (vorna::tindra::a3d::register_animation_classes(), true);

// A texture transformation controller in a list: offset u 0.25, no tracks.
void texture_transformation(Record& r) {
  r.unshared(names::kTextureTransformationController, [](Record& b) {
    b.controller();
    for (int i = 0; i < 5; ++i) b.linear(0xFFFFFF01u, 0, 0, {});
    b.floats({0.25f, 0, 1, 1, 0});
  });
}

void alpha_controller(Record& r) {
  // The stored 0.5 is what the material's alpha becomes after update.
  r.unshared(names::kMaterialAlphaController,
             [](Record& b) { b.controller().u8(0).null_ptr().f32(0.5f); });
}

// A map record of the current form with one controller.
void material_map_record(Record& r, const std::string& name) {
  // Map version 2 with one frame of frame version 1, laid out as in MapAndFrameVersions, ending
  // with a controller count of 1 and the controller.
  r.i32(2).text(name).i32(1).i32(1).text("frame.png").floats({0, 0, 1, 1}).i32(64).i32(32);
  r.i32(-3).i32(4).i32(0).i32(0).i32(64).i32(32).u8(0).u8(1).i32(1);
  texture_transformation(r);
}

// Builds a material record of the given version; each field is written only for the versions that
// store it, so RecordVersions checks both the stored value and the default an older version
// leaves.
Record material(int version) {
  Record r;
  r.header().i32(version);
  if (version <= 5) r.text("leaf.png");
  r.f32(0.75f);
  if (version >= 1) r.i32(7);
  // Versions 2 to 5 store two frame names, which become map 1's two frames.
  if (version >= 2 && version <= 5) r.i32(2).text("a.png").text("b.png");
  // Two controllers follow in every version: the alpha controller, then the texture
  // transformation.
  r.i32(2);
  alpha_controller(r);
  texture_transformation(r);
  // From version 4 the stored colour 10, 20, 30 replaces white.
  if (version >= 4) r.i32(99).i32(10).i32(20).i32(30);
  // From version 5 this byte of 0 makes the material one-sided; earlier versions stay two-sided.
  if (version >= 5) r.u8(0);
  if (version >= 6) {
    material_map_record(r, "one.png");
    material_map_record(r, "two.png");
  }
  return r;
}

TEST(MaterialTest, RecordVersions) {
  struct Case {
    int version;
    int draw_mode;
    Lark::Color colour;
    bool two_sided;
    std::string map1;
    size_t frames;
    size_t own_controllers;
  };
  const Lark::Color white(255, 255, 255, 255);
  const Lark::Color stored(10, 20, 30, 255);
  // Versions 1 and 2 also store 7, yet expect draw mode 0, so the draw mode is taken only from
  // version 3 on; up to version 5 the material keeps just its alpha controller.
  const Case cases[] = {
      {0, 0, white, true, "leaf.png", 0, 1},  {1, 0, white, true, "leaf.png", 0, 1},
      {2, 0, white, true, "leaf.png", 2, 1},  {3, 7, white, true, "leaf.png", 2, 1},
      {4, 7, stored, true, "leaf.png", 2, 1}, {5, 7, stored, false, "leaf.png", 2, 1},
      {6, 7, stored, false, "one.png", 1, 2},
  };
  for (const Case& c : cases) {
    MemoryIn in(material(c.version).str(), kMaterialMask);
    in.stream.read_header();
    Material m;
    m.read(in.stream);
    // A remaining count of 0 proves the reader consumed exactly the fields this version wrote.
    EXPECT_EQ(in.stream.remaining(), 0) << c.version;
    EXPECT_EQ(m.alpha(), 0.75f) << c.version;
    EXPECT_EQ(m.draw_mode(), c.draw_mode) << c.version;
    EXPECT_EQ(m.colour(), c.colour) << c.version;
    EXPECT_EQ(m.two_sided(), c.two_sided) << c.version;
    EXPECT_EQ(m.map1().name(), c.map1) << c.version;
    EXPECT_EQ(m.map1().frames().size(), c.frames) << c.version;
    EXPECT_EQ(m.controllers().size(), c.own_controllers) << c.version;
    // Up to version 5 the texture controller moves to map 1; from 6 on map 1 has its own.
    ASSERT_EQ(m.map1().controllers().size(), 1u) << c.version;
    EXPECT_TRUE(dynamic_cast<TextureTransformationController*>(m.map1().controllers()[0].get()));
    EXPECT_TRUE(m.map2().alpha_video()) << "map 2 masks with its video";

    m.update(0);
    EXPECT_EQ(m.alpha(), 0.5f) << "the alpha controller drives the material";
    // A u offset of 0.25 gives -0.25 in the matrix's translation row.
    EXPECT_EQ(m.map1().texture_matrix()(3, 0), -0.25f) << "the map's controller drives the map";
  }
}

TEST(MaterialTest, MapAndFrameVersions) {
  struct Case {
    const char* what;
    Record bytes;
    bool wrap_u, wrap_v;
    int full_width, offset_x, source_right;
  };
  // Version 0 has no wrap bytes and no frame geometry, so it wraps both ways with sizes of 0.
  // Version 1 adds the two wrap bytes. Frame version 0 has size and offset but no source
  // rectangle, so source_right stays 0.
  Record v0, v1, v2, frame0;
  v0.i32(0).text("m.png").i32(1).text("f.png").i32(0);
  v1.i32(1).text("m.png").i32(1).text("f.png").u8(0).u8(0).i32(0);
  v2.i32(2).text("m.png").i32(1).i32(1).text("f.png").floats({0, 0, 1, 1}).i32(64).i32(32);
  v2.i32(-3).i32(4).i32(1).i32(2).i32(60).i32(30).u8(1).u8(0).i32(0);
  frame0.i32(2).text("m.png").i32(-2).i32(1).i32(0).text("f.png").floats({0, 0, 1, 1});
  frame0.i32(64).i32(32).i32(-3).i32(4).u8(1).u8(1).i32(0);
  const Case cases[] = {
      {"version 0", v0, true, true, 0, 0, 0},
      {"version 1", v1, false, false, 0, 0, 0},
      {"version 2, frame version 1", v2, true, false, 64, -3, 60},
      {"frame version 0, -2 count form", frame0, true, true, 64, -3, 0},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kMaterialMask);
    Map map;
    map.read(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    EXPECT_EQ(map.name(), "m.png") << c.what;
    ASSERT_EQ(map.frames().size(), 1u) << c.what;
    EXPECT_EQ(map.frames()[0].name, "f.png") << c.what;
    EXPECT_EQ(map.wrap_u(), c.wrap_u) << c.what;
    EXPECT_EQ(map.wrap_v(), c.wrap_v) << c.what;
    EXPECT_EQ(map.frames()[0].full_size[0], c.full_width) << c.what;
    EXPECT_EQ(map.frames()[0].offset[0], c.offset_x) << c.what;
    EXPECT_EQ(map.frames()[0].source_rect[2], c.source_right) << c.what;
  }
}

TEST(MaterialTest, Colours) {
  Material m;
  m.set_diffuse_color(RgbaF(1.0f, 0.5f, 0.0f, 0.2f));
  EXPECT_EQ(m.colour(), Lark::Color(255, 128, 0, 255));
  m.set_diffuse_color(RgbaF(std::nanf(""), 2.0f, -1.0f, 1));
  // The expected values fit scaling by 255, adding 0.5 and truncating: 0.5 gives 128 and -1 gives
  // -254.5, cut to -254. The alpha, 0.2, never changes the 255.
  EXPECT_EQ(m.colour(), Lark::Color(0, 510, -254, 255)) << "nothing clamped; NaN gives 0";
}

TEST(MaterialTest, SetTextureMatchesMapOne) {
  struct Case {
    std::string map_name;
    bool frames;
    std::string given;
    bool matches;
  };
  // Matching ignores case and a missing extension on the given name. A given extension must match
  // the whole map name, a prefix fails, and a map with frames takes no texture.
  const Case cases[] = {
      {"leaf.png", false, "LEAF.PNG", true}, {"leaf.png", false, "Leaf", true},
      {"leaf", false, "Leaf", true},         {"leaf", false, "leaf.png", false},
      {"leaf.png", true, "leaf.png", false}, {"leaf.png", false, "lea", false},
  };
  for (const Case& c : cases) {
    Material m;
    m.map1().set_name(c.map_name);
    if (c.frames) m.map1().frames().emplace_back().name = "x.png";
    const auto image = boost::make_shared<Lark::MemoryImage>();
    EXPECT_EQ(m.set_texture(c.given, image), c.matches) << c.map_name << " / " << c.given;
    EXPECT_EQ(m.map1().image() == image, c.matches);
  }
}

TEST(TextureAnimationTest, FramesAtTimes) {
  TextureSequence sequence;
  sequence.frame_count = 4;
  sequence.frame_time = 0.1f;
  sequence.start = 1.0f;
  struct Case {
    float time;
    int frame;
  };
  // 1.25 is 0.25 s past the start, 2.5 frame times, so frame 2. Times before the start still give
  // a frame in range, both huge times give the last frame 3, and NaN gives 0.
  for (const Case& c : {Case{1.25f, 2}, Case{5.0f, 3}, Case{0.75f, 2}, Case{1.0f, 0},
                        Case{1e30f, 3}, Case{-1e30f, 3}, Case{std::nanf(""), 0}}) {
    EXPECT_EQ(sequence.frame_at(c.time), c.frame) << c.time;
  }
  // 4 frames of 0.1 s starting at 1 end at 1.4.
  EXPECT_EQ(sequence.end_time(), 4 * 0.1f + 1.0f);

  // A frame time of 0: the quotient is infinite (or NaN exactly at the start).
  sequence.frame_time = 0;
  EXPECT_EQ(sequence.frame_at(2), 3);
  EXPECT_EQ(sequence.frame_at(1), 0);
  sequence.frame_count = 1;
  EXPECT_EQ(sequence.frame_at(2), 0);

  TextureSwitcher switcher;
  switcher.frame_count = 3;
  EXPECT_EQ(switcher.frame_at(5), 0) << "no key";
  switcher.track.add_key(1, 0);
  switcher.track.add_key(7, 1);
  switcher.track.add_key(-4, 2);
  // The asserts fit value 1 held at time 0.5, value 7 at time 1 capped to 2, and value -4 at time
  // 2 raised to 0.
  EXPECT_EQ(switcher.frame_at(0.5f), 1);
  EXPECT_EQ(switcher.frame_at(1), 2) << "at most the last frame";
  EXPECT_EQ(switcher.frame_at(2), 0) << "at least 0";
  switcher.frame_count = 0;
  // With no frames the upper cap of -1 wins over the lower bound of 0.
  EXPECT_EQ(switcher.frame_at(1), -1);
}

TEST(TextureAnimationTest, RecordsAndSave) {
  Record sequence;
  // Version 0, then frame time and start, then the frame count; saving writes the same bytes back.
  sequence.i32(0).floats({0.1f, 1.0f}).i32(4);
  MemoryIn sequence_in(sequence.str(), kMaterialMask);
  TextureSequence s;
  s.load(sequence_in.stream);
  EXPECT_EQ(s.frame_count, 4);
  EXPECT_EQ(s.frame_time, 0.1f);
  EXPECT_EQ(s.start, 1.0f);
  MemoryOut sequence_out;
  s.save(sequence_out.stream);
  EXPECT_EQ(sequence_out.bytes(), sequence.str());

  for (int version : {0, 1}) {
    Record switcher;
    switcher.u8(version).f32(9).i32(2).text("a").text("b");
    switcher.discrete(0, 0, 1, {{0, 0}, {1, 1}});
    switcher.i32(2);
    if (version) switcher.f32(0.5f);
    MemoryIn in(switcher.str(), kMaterialMask);
    TextureSwitcher w;
    w.load(in.stream);
    EXPECT_EQ(in.stream.remaining(), 0) << version;
    EXPECT_EQ(w.end, 9) << version;
    EXPECT_EQ(w.names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(w.frame_count, 2);
    // Version 0 stores no start, so it reads as 0.
    EXPECT_EQ(w.start, version ? 0.5f : 0);
    EXPECT_EQ(w.frame_at(1), 1);
    if (version) {
      MemoryOut out;
      w.save(out.stream);
      EXPECT_EQ(out.bytes(), switcher.str()) << "written as version 1";
    }
  }
  EXPECT_EQ(TextureSwitcher().end, 999999995904.0f);
}

TEST(TextureAnimationTest, ControllersShareOneAnimationAndSetFrames) {
  Record r;
  r.header().i32(1).text("map").i32(2).text("a.png").text("b.png").u8(1).u8(1).i32(2);
  std::pair<uint32_t, uint32_t> shared;
  r.unshared(names::kTextureAnimationController, [&shared](Record& b) {
    b.controller();
    shared = b.ptr(names::kTextureSwitcher, [](Record& w) {
      w.u8(1).f32(4).i32(0).discrete(0, 0, 1, {{0, 0}, {1, 1}, {-1, 2}}).i32(2).f32(0);
    });
  });
  // The second controller refers back to the switcher the first one read, so both must end up
  // holding the same object.
  r.unshared(names::kTextureAnimationController,
             [&shared](Record& b) { b.controller(false).ref(shared); });
  MemoryIn in(r.str(), kMaterialMask);
  in.stream.read_header();
  Map map;
  map.read(in.stream);
  ASSERT_TRUE(in.stream.ok());
  ASSERT_EQ(map.controllers().size(), 2u);
  auto* first = dynamic_cast<TextureAnimationController*>(map.controllers()[0].get());
  auto* second = dynamic_cast<TextureAnimationController*>(map.controllers()[1].get());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->animation, second->animation) << "one shared animation";
  EXPECT_EQ(first->start_time, 0);
  EXPECT_EQ(first->end_time, 4) << "the range is the animation's";

  FakeLoader loader({"anim_frames/a", "anim_frames/b"});
  // Each frame name is looked up in the loader without its extension, under the given folder.
  map.load(loader, "anim_frames/", 2);
  ASSERT_EQ(map.frame_images().size(), 2u);
  EXPECT_EQ(map.image(), map.frame_images()[0]);
  // At time 1 the shared switcher gives frame 1, so the map shows the second frame image.
  map.update(1);
  EXPECT_EQ(map.current_frame(), 1);
  EXPECT_EQ(map.image(), map.frame_images()[1]);
  // Frames outside the frame images change nothing.
  map.set_frame(-1);
  map.set_frame(2);
  EXPECT_EQ(map.current_frame(), 1);
  EXPECT_EQ(map.image(), map.frame_images()[1]);

  MemoryOut out;
  first->save(out.stream);
  Record expected;
  expected.controller(true, false, 1, 0, 4);
  expected.ptr(names::kTextureSwitcher, [](Record& w) {
    w.u8(1).f32(4).i32(0).discrete(0, 0, 1, {{0, 0}, {1, 1}, {-1, 2}}).i32(2).f32(0);
  });
  // The expected bytes hold the switcher in full as a pointer record, not as a reference.
  EXPECT_EQ(out.bytes(), expected.str());
}

TEST(TextureAnimationTest, TransformationMatrix) {
  // A u offset of 0.25 moves texture coordinates back, so the translation row holds -0.25.
  const float offset[5] = {0.25f, 0, 1, 1, 0};
  EXPECT_TRUE(TextureTransformationController::matrix_of(offset) ==
              Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -0.25f, 0, 0, 1}));
  const float scaled[5] = {0, 0, 2, 4, 0};
  // (u, v) → (u − 0.5) · 2 + 0.5, (v − 0.5) · 4 + 0.5.
  EXPECT_TRUE(TextureTransformationController::matrix_of(scaled) ==
              Matrix4({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 0, -0.5f, -1.5f, 0, 1}));

  // The time span of the tracks: the linear kind counts tracks with keys, the discrete all.
  Record linear;  // its stored range is the tracks' span already, so it saves unchanged
  // One track has a key and spans 0.5 to 3; the four keyless tracks spanning 0 to 50 are not
  // counted, so the range stays 0.5 to 3.
  linear.controller(true, false, 1, 0.5f, 3);
  linear.linear(0xFFFFFF01u, 0.5f, 3, {{1, 0.5f}});
  for (int i = 0; i < 4; ++i) linear.linear(0xFFFFFF01u, 0, 50, {});
  linear.floats({0, 0, 1, 1, 0});
  MemoryIn in(linear.str(), kMaterialMask);
  TextureTransformationController t;
  t.load(in.stream);
  EXPECT_EQ(in.stream.remaining(), 0);
  EXPECT_EQ(t.start_time, 0.5f);
  EXPECT_EQ(t.end_time, 3);
  MemoryOut out;
  t.save(out.stream);
  EXPECT_EQ(out.bytes(), linear.str());

  Record discrete;
  discrete.controller();
  discrete.discrete(0, 0.5f, 3, {{1, 0.5f}});
  for (int i = 0; i < 4; ++i)
    discrete.discrete(0, std::numeric_limits<float>::max(), 1.1754944e-38f, {});
  discrete.floats({0, 0, 1, 1, 0});
  MemoryIn din(discrete.str(), kMaterialMask);
  vorna::tindra::a3d::DiscreteTextureTransformationController d;
  d.load(din.stream);
  EXPECT_EQ(d.start_time, 0.5f);
  EXPECT_EQ(d.end_time, 3);
}

// A video image for tests: records what the map asks of it.
struct FakeVideo : Lark::MemoryImage, vorna::tindra::a3d::VideoTexture {
  // Open always succeeds and keeps the path, so the test can check which file the map chose.
  bool Open(const std::string& p) override {
    path = p;
    return true;
  }
  float GetDuration() override { return 12.5f; }
  void SetTime(float seconds) override { time = seconds; }
  void SetFlag(bool alpha_only) override { alpha = alpha_only; }
  std::string path;
  float time = -1;
  bool alpha = false;
};

TEST(MapTest, LoadingFindsFramesVideosAndTexturesAndGivesThemBack) {
  testing_support::TempDir dir;
  const std::string folder = dir.path().string() + "/";
  dir.write("water.ogv", "video");
  dir.write("water.png", "image");
  // The factory must be set before loading, so a .ogv beside the map name becomes a FakeVideo; it
  // is cleared at the end.
  vorna::tindra::a3d::set_video_image_factory([] { return boost::make_shared<FakeVideo>(); });
  FakeLoader loader({folder + "water", folder + "stone", folder + "f1"});

  Material video_material;
  video_material.map1().set_name("water.png");
  video_material.map2().set_name("water.png");
  video_material.load_textures(loader, folder, 0);
  auto* video = dynamic_cast<FakeVideo*>(video_material.map1().image().get());
  ASSERT_TRUE(video) << "the video wins over the texture";
  EXPECT_EQ(video->path, folder + "water.ogv");
  EXPECT_FALSE(video->alpha);
  auto* mask = dynamic_cast<FakeVideo*>(video_material.map2().image().get());
  ASSERT_TRUE(mask);
  EXPECT_TRUE(mask->alpha) << "map 2 shows its video as a mask";
  ASSERT_EQ(video_material.map1().controllers().size(), 1u);
  // Loading a video adds a controller whose end is the video's duration, 12.5, so updates drive
  // the video's time.
  EXPECT_EQ(video_material.map1().controllers()[0]->end_time, 12.5f);
  video_material.update(3.25f);
  EXPECT_EQ(video->time, 3.25f);
  EXPECT_TRUE(loader.asked.empty()) << "no texture was loaded";

  {
    Map framed;
    framed.set_name("water.png");
    framed.frames().emplace_back().name = "f1.png";
    framed.load(loader, folder, 0);
    EXPECT_FALSE(dynamic_cast<FakeVideo*>(framed.image().get())) << "frames win over the video";
    // The frame's texture is counted under its name without extension.
    EXPECT_EQ(TextureCache::uses("f1", folder), 1);

    Map plain;
    plain.set_name("stone.png");
    plain.load(loader, folder, 0);
    // Loading strips the extension from the map's name.
    EXPECT_EQ(plain.name(), "stone");
    EXPECT_TRUE(plain.image());
    EXPECT_EQ(TextureCache::uses("stone", folder), 1);
    Map copy(plain);  // shares the image, takes no use
    EXPECT_EQ(copy.image(), plain.image());
  }
  // Leaving the scope destroys both maps, and the uses drop to -1; the copy took no use of its own
  // to give back.
  EXPECT_EQ(TextureCache::uses("f1", folder), -1) << "destroyed maps give their textures back";
  EXPECT_EQ(TextureCache::uses("stone", folder), -1);
  vorna::tindra::a3d::set_video_image_factory({});
}

}  // namespace
