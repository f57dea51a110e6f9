/*
 * Tests the animation controllers: how a controller turns scene time into its own local time under
 * each mode, how its stored record is read in every form and written back, how an object's list of
 * controllers updates, drops finished ones and shares tracks, and how transformation controllers
 * build their matrix. Byte records are built with Record and read or written through in-memory
 * streams, and each case checks both the values and that every byte was used. ProbeController, a
 * linear controller that sets one float on a Probe, is the concrete controller. Its class name is
 * tied to kProbeControllerName so lists can name it.
 */
#include "vorna/g/Controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "../tindra/a3d/record_bytes_fixture.h"
#include "vorna/AbstractFactory.h"
#include "vorna/stream_bytes_fixture.h"
#include "vorna/stream_classes_fixture.h"
#include "vorna/tindra/a3d/Animation.h"
#include "vorna/tindra/a3d/ClassNames.h"

namespace anim_test {

// A scene object with one float to drive, and a second kind that the probe's controller must
// leave alone.
struct Probe : vorna::g::ControlledObj {
  // Counts every call, so a test can tell whether an update reached the probe at all; a disabled
  // or mistargeted controller must leave calls unchanged.
  void set_value(float v) {
    value = v;
    ++calls;
  }
  float value = -1;
  int calls = 0;
};
// Has a float named value but no setter; ListUpdate gives it a probe controller and expects value
// to stay -1 and no call to be made.
struct OtherObject : vorna::g::ControlledObj {
  float value = -1;
};

using ProbeController = vorna::g::MethodLinearController<Probe, float, &Probe::set_value>;
// The class name that records carry for a probe controller; the TypeNameOf specialisation below
// ties ProbeController to it.
constexpr const char kProbeControllerName[] = "class anim_test::ProbeController";

}  // namespace anim_test

template <>
struct vorna::TypeNameOf<anim_test::ProbeController> {
  static constexpr const char* value = anim_test::kProbeControllerName;
};

namespace {

using anim_test::Probe;
using anim_test::ProbeController;
using anim_test::Record;
using stream_test::MemoryIn;
using stream_test::MemoryOut;
using vorna::Ptr;
using vorna::g::Controller;
using vorna::g::DiscreteTransformationController;
using vorna::g::TransformationController;
using vorna::math::Matrix4;
using vorna::math::Quaternion;
using vorna::math::Vector3;
namespace names = vorna::tindra::a3d::class_names;

using V3 = Vector3<float>;
using Q = Quaternion<float>;

// A factory for ProbeController, constructed at namespace scope before any test body runs.
vorna::Factory<ProbeController> probe_controller_factory;
// The comma expression runs register_animation_classes during static initialisation, before any
// test reads a record that names a track class; the bool only holds that call.
const bool registered = (vorna::tindra::a3d::register_animation_classes(), true);

// The end time a controller keeps when its record stores no range, as the RecordForms cases
// expect.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr int kControllerMask = vorna::io::Stream::kSavedDataMask;

TEST(ControllerTest, LocalTime) {
  struct Case {
    const char* what;
    int mode;
    float start, end, speed, offset;
    float t, expected;
  };
  // Traces: loop on [1, 3] takes t = 4 to 1 + (3 mod 2) = 2, and t = 0 to 1 + (−1 mod 2) = 2,
  // wrapping from below too. Ping-pong on [0, 2] runs a 4-long cycle, so t = 3 lies 1 past the
  // turn and gives 1, and t = 4.5 gives 0.5. With speed 2, t = 3 becomes 6 and clamps to 2. An
  // empty range gives its start whatever the mode.
  const Case cases[] = {
      {"default", 1, 0, kInf, 1, 0, 3.5f, 3.5f},
      {"default, negative", 1, 0, kInf, 1, 0, -2, 0},
      {"loop past the end", 1, 1, 3, 1, 0, 4, 2},
      {"loop, second pass", 1, 1, 3, 1, 0, 5, 1},
      {"loop before the start", 1, 1, 3, 1, 0, 0, 2},
      {"ping-pong forth", 2, 0, 2, 1, 0, 1, 1},
      {"ping-pong back", 2, 0, 2, 1, 0, 3, 1},
      {"ping-pong back later", 2, 0, 2, 1, 0, 2.5f, 1.5f},
      {"ping-pong third pass", 2, 0, 2, 1, 0, 4.5f, 0.5f},
      {"clamp above, with speed", 0, 0, 2, 2, 0, 3, 2},
      {"clamp below", 0, 0, 2, 2, 0, -1, 0},
      {"offset", 0, 0, 10, 1, 2.5f, 1, 3.5f},
      {"empty range loops to the start", 1, 2, 2, 1, 0, 7, 2},
      {"empty range ping-pongs to the start", 5, 2, 2, 1, 0, 7, 2},
  };
  for (const Case& c : cases) {
    ProbeController controller;
    controller.mode = c.mode;
    controller.start_time = c.start;
    controller.end_time = c.end;
    controller.speed = c.speed;
    controller.time_offset = c.offset;
    EXPECT_FLOAT_EQ(controller.local_time(c.t), c.expected) << c.what;
    // local_time also stores its result in current_time; the disabled case below depends on that
    // stored value.
    EXPECT_FLOAT_EQ(controller.current_time, c.expected) << c.what;
  }

  // The first call sets current_time to 2; once disabled, a later time of 9 is ignored and the
  // stored 2 comes back.
  ProbeController disabled;
  disabled.local_time(2);
  disabled.enabled = false;
  EXPECT_EQ(disabled.local_time(9), 2) << "a disabled controller keeps its time";
}

TEST(ControllerTest, RecordForms) {
  struct Case {
    const char* what;
    Record bytes;
    bool enabled, finished;
    int mode;
    float start, end, offset, speed;
  };
  // The 16-bit marker picks the form. 0xFF02 carries every field and the finished byte, 0xFF01 has
  // no finished byte, and markers above 0xFF02 read like 0xFF02. 0xFF00 and a record without a
  // marker keep the defaults: mode 1, range 0 to infinity, offset 0, speed 1.
  const Case cases[] = {
      {"0xFF02", Record().controller(false, true, 2, 1, 5, 0.5f, 2), false, true, 2, 1, 5, 0.5f, 2},
      {"0xFF01: no finished byte", Record().u16(0xFF01).u8(1).i32(0).i32(0).floats({1, 5, 0.5f, 2}),
       true, false, 0, 1, 5, 0.5f, 2},
      {"0xFF00: enabled and the reference only", Record().u16(0xFF00).i32(0).i32(0), false, false,
       1, 0, kInf, 0, 1},
      {"no marker", Record().i32(7).i32(0), true, false, 1, 0, kInf, 0, 1},
      {"above 0xFF02", Record().u16(0xFF09).u8(1).u8(1).i32(0).i32(0).floats({1, 5, 0.5f, 2}), true,
       true, 0, 1, 5, 0.5f, 2},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kControllerMask);
    ProbeController controller;
    // Calls the base Controller::load so only the controller record is read; the probe's own
    // fields would otherwise consume bytes the cases do not hold.
    controller.Controller::load(in.stream);
    EXPECT_TRUE(in.stream.ok()) << c.what;
    // Every form must consume exactly its bytes; a form read too short or too long would leave
    // remaining non-zero or fail the stream.
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    EXPECT_EQ(controller.enabled, c.enabled) << c.what;
    EXPECT_EQ(controller.finished, c.finished) << c.what;
    EXPECT_EQ(controller.mode, c.mode) << c.what;
    EXPECT_EQ(controller.start_time, c.start) << c.what;
    EXPECT_EQ(controller.end_time, c.end) << c.what;
    EXPECT_EQ(controller.time_offset, c.offset) << c.what;
    EXPECT_EQ(controller.speed, c.speed) << c.what;
    EXPECT_EQ(controller.target, nullptr) << c.what;
  }
}

// A probe controller record: the controller record, the lead byte, a track, the default.
void probe_body(Record& r, bool enabled = true, bool finished = false) {
  // Three Record calls follow the controller record: a zero lead byte, a null track pointer, then
  // 42 as the default value.
  r.controller(enabled, finished).u8(0).null_ptr().f32(42);
}

TEST(ControllerTest, SaveWritesTheRecords) {
  ProbeController controller;
  controller.default_value = 42;
  MemoryOut out;
  controller.save(out.stream);
  Record expected;
  probe_body(expected);
  EXPECT_EQ(out.bytes(), expected.str());

  Probe probe;
  // Adds a copy, so the list holds its own controller with the same default of 42.
  probe.add_controller(Ptr<Controller>(new ProbeController(controller)));
  MemoryOut list_out;
  list_out.stream.write_header();
  probe.save(list_out.stream);
  Record list;
  // The list form: stream header, the count, then each controller as an unshared record under its
  // class name.
  list.header().i32(1);
  list.unshared(anim_test::kProbeControllerName, [](Record& r) { probe_body(r); });
  EXPECT_EQ(list_out.bytes(), list.str());

  MemoryIn in(list.str(), kControllerMask);
  in.stream.read_header();
  Probe back;
  back.load(in.stream);
  ASSERT_EQ(back.controllers().size(), 1u);
  back.update(1);
  // The reloaded controller has a null track, so update applies its default 42 to the probe.
  EXPECT_EQ(back.value, 42) << "a linear controller without a track applies its default";
}

TEST(ControllerTest, ListUpdate) {
  Record r;
  r.header().i32(3);
  // Three controllers in order: finished, disabled, then plain; only the last may call set_value.
  r.unshared(anim_test::kProbeControllerName, [](Record& b) { probe_body(b, true, true); });
  r.unshared(anim_test::kProbeControllerName, [](Record& b) { probe_body(b, false); });
  r.unshared(anim_test::kProbeControllerName, [](Record& b) { probe_body(b); });
  MemoryIn in(r.str(), kControllerMask);
  in.stream.read_header();
  Probe probe;
  probe.load(in.stream);
  ASSERT_EQ(probe.controllers().size(), 3u);
  const Controller* finished = probe.controllers()[0].get();
  probe.update(2);
  // The finished controller is removed during this update, so index 0 now holds another
  // controller.
  ASSERT_EQ(probe.controllers().size(), 2u) << "the finished controller left at once";
  EXPECT_NE(probe.controllers()[0].get(), finished);
  EXPECT_EQ(probe.calls, 1) << "the disabled one changed nothing";
  // Loading the list set each remaining controller's target to the probe that owns it.
  EXPECT_EQ(probe.controllers()[0]->target, &probe);

  // A controller whose target is of another class does nothing.
  anim_test::OtherObject other;
  // Adds the plain probe controller to an object of another class; updating it must neither write
  // other.value nor call the probe again.
  other.add_controller(probe.controllers()[1]);
  other.update(3);
  EXPECT_EQ(other.value, -1);
  EXPECT_EQ(probe.calls, 1);

  probe.remove_controller(probe.controllers()[0].get());
  // Removing the first controller leaves one; removing nullptr must remove nothing.
  probe.remove_controller(nullptr);
  EXPECT_EQ(probe.controllers().size(), 1u);
}

TEST(ControllerTest, TrackSpanAndSharing) {
  Record r;
  r.header().i32(2);
  std::pair<uint32_t, uint32_t> track;
  r.unshared(anim_test::kProbeControllerName, [&track](Record& b) {
    // This controller stores the range 7 to 9, which the track's own range of 0.5 to 4 then
    // replaces.
    b.controller(true, false, 1, 7, 9).u8(0);
    track = b.ptr(names::kLinearFloatTrack, [](Record& t) {
      t.linear(0xFFFFFF01u, 0.5f, 4, {{0, 0.5f}, {7, 4}});
    });
    b.f32(0);
  });
  r.unshared(anim_test::kProbeControllerName,
             [&track](Record& b) { b.controller().u8(0).ref(track).f32(0); });
  MemoryIn in(r.str(), kControllerMask);
  in.stream.read_header();
  Probe probe;
  probe.load(in.stream);
  ASSERT_TRUE(in.stream.ok());
  ASSERT_EQ(probe.controllers().size(), 2u);
  auto* first = dynamic_cast<ProbeController*>(probe.controllers()[0].get());
  auto* second = dynamic_cast<ProbeController*>(probe.controllers()[1].get());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->interpolator.get(), second->interpolator.get()) << "one shared track";
  EXPECT_EQ(first->interpolator.get_refs()->use_count, 2);
  EXPECT_EQ(first->start_time, 0.5f) << "the stored range is replaced by the track's";
  EXPECT_EQ(first->end_time, 4);
  // With range 0.5 to 4 (width 3.5), t = 4.5 wraps to 0.5 + (4 mod 3.5) = 1. Between value 0 at
  // 0.5 and value 7 at 4 that gives 7 × 0.5 / 3.5 = 1.
  probe.update(4.5f);  // loops back to 1
  EXPECT_FLOAT_EQ(probe.value, 0 + 7 * (0.5f / 3.5f));
}

TEST(ControllerTest, WrongClassesFailTheRead) {
  struct Case {
    const char* what;
    Record bytes;
  };
  Record track_in_list;
  track_in_list.header().i32(1);
  track_in_list.unshared(names::kLinearFloatTrack, [](Record& t) {
    t.linear(0xFFFFFF01u, 0, 1, {{1, 0}});
  });
  Record controller_as_track;
  controller_as_track.header().i32(1);
  controller_as_track.unshared(anim_test::kProbeControllerName, [](Record& b) {
    b.controller().u8(0);
    b.ptr(anim_test::kProbeControllerName, [](Record& inner) { probe_body(inner); });
    b.f32(0);
  });
  Record key_for_two_kinds;  // a track key used again as a controller
  key_for_two_kinds.header().i32(2);
  std::pair<uint32_t, uint32_t> track;
  key_for_two_kinds.unshared(anim_test::kProbeControllerName, [&track](Record& b) {
    b.controller().u8(0);
    track = b.ptr(names::kLinearFloatTrack, [](Record& t) { t.linear(0, 0, 1, {}); });
    b.f32(0);
  });
  // Writes the list's second entry as a head that reuses the track's key, so an object read as a
  // track is met again where a controller is expected.
  key_for_two_kinds.b.head(track.first);
  const Case cases[] = {
      {"a track in a controller list", track_in_list},
      {"a controller where a track belongs", controller_as_track},
      {"an object read before, in a list", key_for_two_kinds},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kControllerMask);
    in.stream.read_header();
    Probe probe;
    // failure_of returns the read failure's message; a non-empty message and a stream that is no
    // longer ok both show that each bad record failed the read.
    const std::string message = stream_test::failure_of([&] { probe.load(in.stream); });
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_FALSE(in.stream.ok()) << c.what;
  }
}

// The transformation record after the controller record, in each form.
Record transformation(uint32_t marker, bool discrete_tracks) {
  Record r;
  // Layout after the header and controller record: marker, track references, base translation (1,
  // 2, 3), a zero base rotation, base scale 5, then an identity pivot.
  r.header().controller();
  // Without a marker the next word is read as the start of the first reference, so that test
  // uses the head form without markers (the key alone: 0 for null).
  if (marker)
    r.i32(marker).null_ptr();
  else
    r.i32(0).i32(0);
  // One more null track reference, then the scale track: range 1 to 6 and one key with value (2,
  // 2, 2) at time 1.
  r.null_ptr();
  r.ptr(names::kLinearVector3Track, [](Record& t) {
    t.i32(0xFFFFFF01u).floats({1, 6}).i32(1).floats({2, 2, 2, 1});
  });
  // Only the 0xFFFFFF01 form has three more references, which are read and dropped; the test still
  // expects all bytes to be consumed.
  if (discrete_tracks) r.null_ptr().null_ptr().null_ptr();
  r.floats({1, 2, 3}).floats({0, 0, 0, 0}).floats({5, 5, 5});
  r.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  return r;
}

TEST(TransformationControllerTest, RecordForms) {
  struct Case {
    const char* what;
    Record bytes;
  };
  const Case cases[] = {
      {"0xFFFFFF02", transformation(0xFFFFFF02u, false)},
      {"0xFFFFFF01 with dropped discrete tracks", transformation(0xFFFFFF01u, true)},
      {"0xFFFFFF00", transformation(0xFFFFFF00u, false)},
      {"no marker", transformation(0, false)},
  };
  for (const Case& c : cases) {
    MemoryIn in(c.bytes.str(), kControllerMask);
    in.stream.read_header();
    TransformationController t;
    t.load(in.stream);
    EXPECT_TRUE(in.stream.ok()) << c.what;
    EXPECT_EQ(in.stream.remaining(), 0) << c.what;
    EXPECT_FALSE(t.translation) << c.what;
    ASSERT_TRUE(t.scale) << c.what;
    EXPECT_EQ(t.base_translation, V3(1, 2, 3)) << c.what;
    // The range comes from the scale track, 1 to 6, not from the controller record's defaults.
    EXPECT_EQ(t.start_time, 1) << c.what;
    EXPECT_EQ(t.end_time, 6) << c.what;
    // Zero base rotation: nothing turns. The scale track gives 2.
    t.update(3);
    // The one scale key gives 2 at any time, and the zero base rotation adds no turn. The base
    // translation (1, 2, 3) fills the last row.
    EXPECT_TRUE(t.matrix == Matrix4({2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1})) << c.what;
  }
}

TEST(TransformationControllerTest, SaveWritesTheRecord) {
  TransformationController t;
  t.set_translation(V3(1, 2, 3));
  t.set_rotation(Q(0, 0, 0, 1));
  t.set_scale(V3(5, 5, 5));
  MemoryOut out;
  t.save(out.stream);
  Record expected;
  // Tracks set through set_translation, set_rotation and set_scale are written as base values with
  // three null track references under marker 0xFFFFFF02.
  expected.controller().i32(0xFFFFFF02u).null_ptr().null_ptr().null_ptr();
  expected.floats({1, 2, 3}).floats({0, 0, 0, 1}).floats({5, 5, 5});
  expected.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(out.bytes(), expected.str());

  DiscreteTransformationController d;
  d.set_scale(V3(5, 5, 5));
  MemoryOut discrete_out;
  d.save(discrete_out.stream);
  Record discrete;
  // The discrete kind writes 0 where the plain kind writes its marker. Unset bases stay at zero
  // translation and identity rotation.
  discrete.controller().i32(0).null_ptr().null_ptr().null_ptr();
  discrete.floats({0, 0, 0}).floats({0, 0, 0, 1}).floats({5, 5, 5});
  discrete.floats({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  EXPECT_EQ(discrete_out.bytes(), discrete.str());
  MemoryIn in(discrete.str(), kControllerMask);
  DiscreteTransformationController back;
  back.load(in.stream);
  EXPECT_EQ(back.base_scale, V3(5, 5, 5));
  EXPECT_EQ(in.stream.remaining(), 0);
}

// Wraps transform_point's out parameter so tests can compare a moved point directly.
V3 controller_moved(const V3& p, const Matrix4& m) {
  V3 out;
  vorna::math::transform_point(p, m, out);
  return out;
}

TEST(TransformationControllerTest, MatrixIsScaleThenRotationThenTranslation) {
  TransformationController t;
  t.set_scale(V3(2, 2, 2));
  t.set_rotation(Q(0, 0, 0.7071068f, 0.7071068f));
  t.set_translation(V3(10, 0, 0));
  // Scale, then turn, then move: (1, 0, 0) becomes (2, 0, 0), then (0, −2, 0) after the quarter
  // turn, then (10, −2, 0).
  const V3 p = controller_moved(V3(1, 0, 0), t.matrix_at(0));
  EXPECT_NEAR(p.x, 10, 1e-5f);
  EXPECT_NEAR(p.y, -2, 1e-5f) << "the quarter turn runs the other way to its matrix";

  // The discrete kind adds the pivot after, the plain kind does not.
  DiscreteTransformationController d;
  d.set_scale(V3(2, 2, 2));
  d.set_rotation(Q(0, 0, 0, 1));
  d.set_pivot(Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
  // pivot⁻¹ × S × T(0) × pivot: (1, 0, 0) → (−4, 0, 0) → (−8, 0, 0) → (−3, 0, 0).
  EXPECT_EQ(controller_moved(V3(1, 0, 0), d.matrix_at(0)), V3(-3, 0, 0));
  TransformationController plain;
  plain.set_scale(V3(2, 2, 2));
  plain.set_rotation(Q(0, 0, 0, 1));
  plain.set_pivot(Matrix4({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1}));
  // Without the pivot added back: (1, 0, 0) becomes (−4, 0, 0) through the inverse pivot and (−8,
  // 0, 0) through the scale, and stays there.
  EXPECT_EQ(controller_moved(V3(1, 0, 0), plain.matrix_at(0)), V3(-8, 0, 0));

  // A rotation track is normalised before use.
  plain.set_pivot(Matrix4());
  plain.rotation.reset(new vorna::g::LinearInterpolator<vorna::g::LinearKey<Q>>);
  // The key (0, 0, 2, 2) is not of unit length; once normalised it is the same quarter turn as
  // above. With the scale of 2 still set, (1, 0, 0) ends at y = −2.
  plain.rotation->add_key(Q(0, 0, 2, 2), 0);
  const V3 turned = controller_moved(V3(1, 0, 0), plain.matrix_at(0));
  EXPECT_NEAR(turned.y, -2, 1e-5f);

  // Disabled: update changes nothing.
  plain.enabled = false;
  plain.update(1);
  // matrix_at did not write matrix, and a disabled update leaves it at its default Matrix4().
  EXPECT_TRUE(plain.matrix == Matrix4());
}

}  // namespace
