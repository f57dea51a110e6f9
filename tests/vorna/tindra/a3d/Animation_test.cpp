/*
 * Checks that Animation reads its records field by field for every record version, writes them
 * back and rejects damaged counts. Record builds the bytes, MemoryIn reads them, and read() makes
 * the test fail unless the stream stays ok and is used up exactly. Further tests cover the
 * separate sound list through read_sounds, finding objects by name, sharing loaded textures, and
 * the class-name table. That table registers each class under its first name and loads it under
 * every alias.
 */
#include "vorna/tindra/a3d/Animation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_loader_fixture.h"
#include "object_bytes_fixture.h"
#include "support/vorna/LogCapture.h"
#include "vorna/AbstractFactory.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/tindra/a3d/TextureCache.h"

namespace {

using anim_test::ObjectOptions;
using anim_test::Record;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::tindra::a3d::Animation;
using vorna::tindra::a3d::Camera;
namespace names = vorna::tindra::a3d::class_names;

// Most records are read with this saved-data mask. ReadingStopsAtTheFirstObjectThatFails and the
// damaged sound lists use MemoryIn's default instead.
constexpr int kMask = vorna::io::Stream::kSavedDataMask;

// An animation record of a version: one object, one node, one camera "cam" with a switch
// naming it, render path 1, reserved 3 and 4, a fog.
Record animation(int version, bool v2_camera = true) {
  // Fields are added in the order the reader takes them, each one gated on the version. Moving one
  // breaks every later version's case.
  Record r;
  r.header().i32(version).i32(1);
  anim_test::object(r, 6);
  if (version >= 1) {
    r.i32(1).text("root");
    anim_test::transformation(r, 7);
  }
  // Only version 2 has a flag byte and a single camera, and the reader names that camera
  // "camera_1".
  if (version == 2) {
    r.u8(v2_camera);
    if (v2_camera) anim_test::camera(r);
  }
  if (version >= 3) {
    r.i32(1).text("cam");
    r.ptr(names::kCamera, [](Record& b) { anim_test::camera(b); });
    r.ptr(names::kDiscreteTextTrack, [](Record& t) {
      // The switch track holds one key naming "cam" at time 0.
      t.u8(0).floats({0, 0}).i32(1).text("cam").f32(0);
    });
  }
  if (version >= 4) r.u8(1);
  if (version >= 6) r.i32(3).i32(4);
  if (version >= 7) anim_test::fog(r);
  return r;
}

// Fails the test if the stream is not ok or bytes are left over, so each record must be read to
// its last byte.
Animation read(const std::string& bytes, int mask = kMask) {
  MemoryIn in(bytes, mask);
  in.stream.read_header();
  Animation a;
  a.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  EXPECT_EQ(in.stream.remaining(), 0);
  return a;
}

TEST(AnimationTest, RecordVersions) {
  struct Case {
    int version;
    bool v2_camera;
    size_t nodes;
    std::string camera;  // empty: none
    int render_path;
    int reserved;
    bool fog;
  };
  // Fields a record lacks keep their defaults: render path 0 and reserved −1. Version 12 reads
  // like version 7.
  const Case cases[] = {
      {0, false, 0, "", 0, -1, false},    {1, false, 1, "", 0, -1, false},
      {2, false, 1, "", 0, -1, false},    {2, true, 1, "camera_1", 0, -1, false},
      {3, false, 1, "cam", 0, -1, false}, {4, false, 1, "cam", 1, -1, false},
      {5, false, 1, "cam", 1, -1, false}, {6, false, 1, "cam", 1, 3, false},
      {7, false, 1, "cam", 1, 3, true},   {12, false, 1, "cam", 1, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    const Animation a = read(animation(c.version, c.v2_camera).str());
    ASSERT_EQ(a.objects.size(), 1u);
    EXPECT_EQ(a.objects[0]->name, "thing");
    EXPECT_EQ(a.nodes.size(), c.nodes);
    if (c.nodes) {
      // The 7 comes from transformation(r, 7).
      EXPECT_EQ(a.nodes.at("root").base_translation.x, 7);
    }
    if (c.camera.empty()) {
      EXPECT_TRUE(a.cameras.empty());
      EXPECT_FALSE(a.camera_switch);
    } else {
      ASSERT_EQ(a.cameras.size(), 1u);
      ASSERT_TRUE(a.cameras.at(c.camera));
      EXPECT_EQ(a.cameras.at(c.camera)->far_z, 101);
      ASSERT_TRUE(a.camera_switch);
      EXPECT_EQ(a.camera_switch->key_count(), 1);
      EXPECT_EQ(a.camera_switch->value(0), c.camera);
    }
    EXPECT_EQ(a.current_camera, nullptr);
    EXPECT_EQ(a.render_path, c.render_path);
    EXPECT_EQ(a.reserved[0], c.reserved);
    EXPECT_EQ(a.fog.enabled, c.fog);
    // No version sets chunk_time, and current_camera stays null after a read.
    EXPECT_EQ(a.chunk_time, -1);
  }
}

TEST(AnimationTest, NodesKeepFieldsTheirRecordsDoNotCarry) {
  Record r;
  // Version 1 with no objects and three nodes named "a", "b" and "a".
  r.header().i32(1).i32(0).i32(3).text("a");
  // Only the first node gives controller fields: mode 2, time offset 0.5 and speed 3. The later
  // records carry 0xFF00 in their place.
  r.controller(true, false, 2, 0, 1, 0.5f, 3).i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  anim_test::bases(r, 1);
  r.text("b").u16(0xFF00).i32(1).i32(0).i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  anim_test::bases(r, 2);
  r.text("a").u16(0xFF00).i32(1).i32(0).i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  anim_test::bases(r, 3);
  const Animation a = read(r.str());
  ASSERT_EQ(a.nodes.size(), 2u);
  // The second "a" replaces the first, so the map holds two nodes.
  EXPECT_EQ(a.nodes.at("a").base_translation.x, 3) << "a later node replaces one of its name";
  const auto& b = a.nodes.at("b");
  EXPECT_EQ(b.base_translation.x, 2);
  EXPECT_EQ(b.mode, 2) << "taken from the node before";
  EXPECT_EQ(b.time_offset, 0.5f);
  EXPECT_EQ(b.speed, 3);
}

// The second camera entry holds a float track where a camera is expected. The read fails, but the
// camera read before it stays in the map.
TEST(AnimationTest, ACameraEntryThatFailsEndsTheMap) {
  Record r;
  r.header().i32(3).i32(0).i32(0).i32(2).text("first");
  r.ptr(names::kCamera, [](Record& b) { anim_test::camera(b); });
  r.text("second");
  r.ptr(names::kLinearFloatTrack, [](Record& t) { t.linear(0xFFFFFF01u, 0, 1, {}); });
  MemoryIn in(r.str(), kMask);
  in.stream.read_header();
  Animation a;
  // failure_of runs the read and returns the failure message it raised.
  const std::string message = stream_test::failure_of([&] { a.read(in.stream); });
  EXPECT_EQ(message.rfind("Object of an unexpected class.", 0), 0u) << message;
  ASSERT_EQ(a.cameras.size(), 1u);
  EXPECT_TRUE(a.cameras.count("first"));
}

TEST(AnimationTest, AFileFromBeforeTheObjectMarkers) {
  // No stream header: a legacy stream. Object heads are their keys alone, class names their
  // length and bytes, and bodies carry no length.
  Record r;
  // No stream header comes first. Version 3, with no objects, nodes or cameras, is followed
  // directly by the switch track.
  r.i32(3).i32(0).i32(0).i32(0);
  r.i32(2).text(names::kDiscreteTextTrack).u8(0).floats({0, 5}).i32(2);
  r.text("left").f32(0).text("right").f32(5);
  r.i32(3).text("long").i32(4).i32(0);
  MemoryIn in(r.str(), kMask);
  in.stream.read_header();
  Animation a;
  a.read(in.stream);
  EXPECT_TRUE(in.stream.ok());
  ASSERT_TRUE(a.camera_switch);
  // The switch keys sit at 0 and 5, so at 4 it still gives the earlier key's value.
  EXPECT_EQ(a.camera_switch->value(4), "left");
  EXPECT_EQ(a.camera_switch->value(5), "right");
}

TEST(AnimationTest, DamagedCountsFailBeforeAnythingIsMade) {
  struct Case {
    const char* what;
    Record bytes;
    const char* message;
  };
  Record objects;
  // 0xFFFFFFF0 is taken as unsigned and reported as 4294967280.
  objects.header().i32(0).i32(0xFFFFFFF0u).i32(0).i32(0);
  Record many_objects;
  many_objects.header().i32(0).i32(0x10000000).i32(0);
  Record nodes;
  nodes.header().i32(1).i32(0).i32(0x40000000);
  Record cameras;
  cameras.header().i32(3).i32(0).i32(0).i32(-9);
  // Each count is checked against its range and the remaining data before anything is made, so
  // objects stay empty in every case.
  const Case cases[] = {
      {"an object count above the int range", objects, "Invalid count (4294967280)."},
      {"an object count beyond the data", many_objects, "Invalid count (268435456)."},
      {"a node count beyond the data", nodes, "Invalid count (1073741824)."},
      {"a negative camera count", cameras, "Invalid count (-9)."},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kMask);
    in.stream.read_header();
    Animation a;
    const std::string message = stream_test::failure_of([&] { a.read(in.stream); });
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    EXPECT_TRUE(a.objects.empty()) << c.what;
  }
}

TEST(AnimationTest, ReadingStopsAtTheFirstObjectThatFails) {
  Record r;
  r.header().i32(0).i32(3);
  anim_test::object(r, 6);
  // The second object is a mesh whose index count runs past the end of the data.
  r.i32(6).i32(2).i32(5);  // a mesh whose index count is beyond the data
  MemoryIn in(r.str());
  in.stream.read_header();
  Animation a;
  a.read(in.stream);
  EXPECT_FALSE(in.stream.ok());
  // The object that failed is still added, but reading stops there.
  EXPECT_EQ(a.objects.size(), 2u) << "the good object and the one that failed; no third";
}

TEST(AnimationTest, SoundLists) {
  struct Case {
    const char* what;
    Record bytes;
    std::vector<std::string> names;
    std::vector<float> starts;
    bool loop, fade_in;
    float stop;
    bool animation_loop;
  };
  Record form0, form1, form2, form2_long, form3, form3_empty;
  // Form 0 gives three start-and-name pairs and then the loop byte. The sounds come back sorted by
  // start time, with b kept before c at the equal time 2.
  form0.i32(0).i32(3).f32(2).text("b").f32(1).text("a").f32(2).text("c").u8(1);
  form1.i32(1).i32(2).f32(2).i32(3).text("b").f32(9).u8(1).u8(1).f32(1);
  form1.f32(1).i32(1).text("a").u8(0);
  form2.i32(2).i32(2).i32(2).text("b").f32(2).u8(1).u8(1).i32(1).text("a").u8(0);
  // A count of −2 is followed by the real count, here 1.
  form2_long.i32(2).i32(-2).i32(1).i32(3).text("b").f32(2).u8(1).u8(1).f32(4).u8(1);
  form3.i32(3).i32(2).i32(3).text("b").f32(2).u8(1).u8(1).f32(4).i32(1).text("a").u8(0);
  // Version 7 is read as form 3.
  form3_empty.i32(7).i32(0).u8(1);
  const Case cases[] = {
      {"form 0, put in order", form0, {"a", "b", "c"}, {1, 2, 2}, false, false, 0, true},
      {"form 1 with record versions 3 and 1", form1, {"a", "b"}, {1, 2}, false, false, 0, false},
      {"form 2 with record versions 2 and 1", form2, {"b", "a"}, {2, 0}, true, true, 0, false},
      {"form 2 with the long count", form2_long, {"b"}, {2}, true, true, 4, true},
      {"form 3 with record versions 3 and 1", form3, {"b", "a"}, {2, 0}, true, true, 4, false},
      {"form 3 with no sound", form3_empty, {}, {}, false, false, 0, true},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kMask);
    Animation a;
    // read_sounds reads a bare list, with no stream header.
    a.read_sounds(in.stream);
    // Nothing may be left over, including the trailing byte that sets the animation's loop flag.
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    ASSERT_EQ(a.sounds.size(), c.names.size()) << c.what;
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(a.sounds[i]->name, c.names[i]) << c.what;
      EXPECT_EQ(a.sounds[i]->start_time, c.starts[i]) << c.what;
    }
    if (!c.names.empty()) {
      EXPECT_EQ(a.sounds[0]->loop, c.loop) << c.what;
      EXPECT_EQ(a.sounds[0]->fade_in, c.fade_in) << c.what;
      EXPECT_EQ(a.sounds[0]->stop_time, c.stop) << c.what;
    }
    EXPECT_EQ(a.loop, c.animation_loop) << c.what;
  }
}

TEST(AnimationTest, DamagedSoundListsStopAtTheFirstBadEntry) {
  struct Case {
    const char* what;
    Record bytes;
    size_t kept;
  };
  Record huge3, huge2, short3;
  // The count 0x7FFFFFFF runs past the data and is rejected before any entry is read, so none is
  // kept.
  huge3.i32(3).i32(0x7FFFFFFF).i32(1).text("a");
  huge2.i32(2).i32(-2).i32(0x40000000).i32(1).text("a");
  // The third entry is cut short, but the two entries read before it are kept.
  short3.i32(3).i32(3).i32(1).text("a").i32(1).text("b").i32(1).i32(99);
  const Case cases[] = {
      {"form 3, a count beyond the data", huge3, 0},
      {"form 2, a long count beyond the data", huge2, 0},
      {"form 3, the third entry cut short", short3, 2},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str());
    Animation a;
    a.read_sounds(in.stream);
    EXPECT_FALSE(in.stream.ok()) << c.what;
    EXPECT_EQ(a.sounds.size(), c.kept) << c.what;
  }
}

TEST(AnimationTest, FindObjectsAndLoadTextures) {
  Record r;
  r.header().i32(0).i32(3);
  ObjectOptions leaf;
  leaf.name = "leaf";
  anim_test::object(r, 6, leaf);
  anim_test::object(r, 6);
  anim_test::object(r, 6, leaf);
  Animation a = read(r.str());
  std::vector<boost::shared_ptr<vorna::tindra::a3d::Object>> found;
  // find_objects adds matches in list order and compares names exactly, case included.
  a.find_objects("leaf", found);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], a.objects[0]);
  EXPECT_EQ(found[1], a.objects[2]);
  found.clear();
  a.find_objects("Leaf", found);
  EXPECT_TRUE(found.empty()) << "names compare case included";

  // The fake loader knows only "find/tex", the texture name with the prefix passed to
  // load_textures.
  anim_test::FakeLoader loader({"find/tex"});
  a.load_textures(loader, "find/", 0);
  // All three objects use the one cached texture, so its use count is 3 and the objects share an
  // image.
  EXPECT_EQ(vorna::tindra::a3d::TextureCache::uses("tex", "find/"), 3);
  EXPECT_EQ(a.objects[1]->material.map1().image(), a.objects[0]->material.map1().image());
}

TEST(AnimationTest, WriteAndReadBack) {
  // A version 7 record has every field, so the round trip covers them all.
  const Animation a = read(animation(7).str());
  MemoryOut out;
  out.stream.write_header();
  a.write(out.stream);
  const Animation b = read(out.bytes());
  ASSERT_EQ(b.objects.size(), 1u);
  EXPECT_EQ(b.objects[0]->name, "thing");
  EXPECT_EQ(b.objects[0]->mesh.indices(), a.objects[0]->mesh.indices());
  EXPECT_EQ(b.cameras.size(), 1u);
  EXPECT_EQ(b.camera_switch->value(0), "cam");
  EXPECT_TRUE(b.fog.enabled);
  EXPECT_EQ(b.reserved[1], 4);
}

// Every name of the class-name table loads its row's class; a row's first name is the one the
// class is written under.
TEST(ClassNamesTest, EveryNameLoadsItsClass) {
  // The classes must be registered before any name can be found.
  vorna::tindra::a3d::register_animation_classes();
  const std::string first_names[] = {
      names::kMaterial,
      names::kLinearFloatTrack,
      names::kMeshMorph,
      names::kTextureTransformationController,
      names::kTextureAnimationController,
      names::kTextureSequence,
      names::kTextureSwitcher,
      names::kLinearVector3Track,
      names::kLinearQuaternionTrack,
      names::kDiscreteTextureTransformationController,
      names::kDiscreteVector3Track,
      names::kDiscreteQuaternionTrack,
      names::kLinearFloatKeyTrack,
      names::kMap,
      names::kDiscreteTextTrack,
      names::kCamera,
      names::kDiscreteFloatKeyTrack,
      names::kFog,
      names::kMaterialColorController,
      names::kLinearColorTrack,
      names::kFogColorController,
      names::kVisibilityController,
      names::kDiscreteVisibilityController,
      names::kMorphTimeController,
      names::kMaterialAlphaController,
      names::kFogDensityController,
      names::kCameraFovController,
  };
  // Adding a row to the table needs a matching first name here, or the sizes differ.
  ASSERT_EQ(std::size(names::kRows), std::size(first_names));
  for (size_t row = 0; row < std::size(names::kRows); ++row) {
    const names::Row& r = names::kRows[row];
    EXPECT_EQ(r.names[0], first_names[row]) << "row " << row + 1;
    vorna::AbstractFactory* own = vorna::AbstractFactory::find(r.names[0]);
    ASSERT_NE(own, nullptr) << r.names[0];
    auto* made = static_cast<vorna::io::Object*>(own->create_obj());
    const std::type_info& type = typeid(*made);
    // Asking the factory for the made object's type gives the row's first name, the one the class
    // is written under.
    EXPECT_STREQ(vorna::AbstractFactory::type_name(type), r.names[0]) << "written under its own";
    own->destroy(made);
    // Aliases fill names 1 to count − 1, and each one must make the same type.
    for (int i = 1; i < r.count; ++i) {
      vorna::AbstractFactory* alias = vorna::AbstractFactory::find(r.names[i]);
      ASSERT_NE(alias, nullptr) << r.names[i];
      auto* other = static_cast<vorna::io::Object*>(alias->create_obj());
      EXPECT_TRUE(typeid(*other) == type) << r.names[i];
      alias->destroy(other);
    }
  }
}

TEST(ClassNamesTest, AnOldColourControllerNameLoadsTheSameController) {
  for (const char* name : {names::kMaterialColorController, names::kMaterialColorControllerAlias1,
                           names::kMaterialColorControllerAlias2}) {
    Record r;
    r.header().i32(1);
    // Each record holds the controller list of a material colour controller with the colour {1,
    // 0.5, 0, 1}.
    r.unshared(name, [](Record& b) { b.controller().u8(0).null_ptr().floats({1, 0.5f, 0, 1}); });
    MemoryIn in(r.str(), kMask);
    in.stream.read_header();
    vorna::tindra::a3d::Material m;
    // The record holds only the controller list, so the ControlledObj base's load is called by
    // name.
    m.vorna::g::ControlledObj::load(in.stream);
    ASSERT_EQ(m.controllers().size(), 1u) << name;
    m.update(0);
    // Green at 0.5 becomes 128 in the colour.
    EXPECT_EQ(m.colour(), Lark::Color(255, 128, 0, 255)) << name;
  }
}

}  // namespace
