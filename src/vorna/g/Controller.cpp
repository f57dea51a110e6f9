/*
 * Reads and writes the controller record and its older forms, maps animation time to controller
 * time, and keeps each controlled object's controller list. References that a record reads but
 * does not hold go to the stream's keep_alive set through keep_for_stream, so later records
 * referring to the same object still find it. The transformation controllers end with read_bases,
 * which must follow their tracks because it takes the time range from them.
 */
#include "vorna/g/Controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <boost/make_shared.hpp>

#include "vorna/AbstractFactory.h"
#include "vorna/g/Record.h"

namespace vorna::g {
namespace {

constexpr uint16_t kControllerMarker0 = 0xFF00;
constexpr uint16_t kControllerMarker1 = 0xFF01;
constexpr uint16_t kControllerMarker2 = 0xFF02;

bool read_byte(io::IStream& in, uint8_t& value) { return in.read_raw(&value, 1); }

// Reads an object reference that the record does not keep. An object made by the read stays
// alive with the stream, so later references to it stay sound.
void read_dropped_reference(io::IStream& in) {
  const io::IStream::ObjectRead read = in.read_object_record(nullptr);
  // Only an object this read made is kept; one read earlier is left as it is.
  if (read.created) keep_for_stream(in, Ptr<io::Object>(read.object));
}

}  // namespace

void keep_for_stream(io::IStream& in, const Ptr<io::Object>& pointer) {
  if (pointer) in.keep_alive().insert(boost::make_shared<Ptr<io::Object>>(pointer));
}

void Controller::save(io::OStream& out) const {
  const uint16_t marker = kControllerMarker2;
  const uint8_t flags[2] = {uint8_t(enabled ? 1 : 0), uint8_t(finished ? 1 : 0)};
  out.write_raw(&marker, 2);
  out.write_raw(flags, 2);
  // The 0 is the empty target reference: the target is never stored.
  out << 0 << mode << start_time << end_time << time_offset << speed;
}

void Controller::load(io::IStream& in) {
  uint16_t marker = 0;
  if (!in.read_raw(&marker, 2)) return;
  // A first word below 0xFF00 is the start of the 0xFF00 form's int32, so both bytes are put back
  // and read again as part of it.
  if (marker < kControllerMarker0) {
    step_back(in, 2);
    marker = kControllerMarker0;
  }
  if (marker == kControllerMarker0) {
    int on = 0;
    if (!in.read_int(on)) return;
    enabled = on != 0;
    // This form ends here; finished, mode and the times keep their values.
    read_dropped_reference(in);
    return;
  }
  uint8_t byte = 0;
  if (!read_byte(in, byte)) return;
  enabled = byte != 0;
  finished = false;
  // Only 0xFF01 lacks the finished byte, so markers above 0xFF02 read as 0xFF02.
  if (marker != kControllerMarker1) {
    if (!read_byte(in, byte)) return;
    finished = byte != 0;
  }
  read_dropped_reference(in);
  in >> mode >> start_time >> end_time >> time_offset >> speed;
}

float Controller::local_time(float t) {
  if (!enabled) return current_time;
  float v = t * speed + time_offset;
  if (mode != 0 && end_time != std::numeric_limits<float>::infinity()) {
    const float length = end_time - start_time;
    // An empty or reversed range pins the time to start_time instead of dividing by its length.
    if (length <= 0) {
      v = start_time;
    } else {
      // Example: start 0, end 2 and v 3.5 give c 1.75, n 1 and r 0.75. Looping gives 1.5, while
      // ping-pong, on an odd n, runs backward to 0.5.
      const float c = (v - start_time) / length;
      const float n = std::floor(c);
      const float r = c - n;
      if (mode == 1 || std::fmod(n, 2.0f) == 0)
        v = start_time + r * length;
      else
        v = end_time - r * length;
    }
  } else {
    // Mode 0 or no end: the time is clamped, from below only when end_time is infinite.
    if (v < start_time) v = start_time;
    if (v > end_time) v = end_time;
  }
  current_time = v;
  return v;
}

void ControlledObjMixin::remove_controller(const Controller* controller) {
  const auto it =
      std::find_if(controllers_.begin(), controllers_.end(),
                   [controller](const Ptr<Controller>& c) { return c.get() == controller; });
  if (it != controllers_.end()) controllers_.erase(it);
}

void ControlledObjMixin::read_controllers(io::IStream& in) {
  int count = 0;
  // A count that fails to read or check leaves the list unchanged.
  if (!in.read_int(count) || !in.check_count(count, 4)) return;
  for (int i = 0; i < count; ++i) {
    const io::IStream::ObjectRead read = in.read_object_record(nullptr);
    if (read.object && !read.created) {
      // A list owns its controllers; one read before belongs to another owner already.
      fail_record(in, "Controller stored twice.");
      return;
    }
    Ptr<io::Object> owner(read.object);
    Ptr<Controller> controller = dynamic_ptr_cast<Controller>(owner);
    // An object of another class is kept alive with the stream before the stream is failed.
    if (owner && !controller) {
      keep_for_stream(in, owner);
      io::fail_unexpected_class(in);
      return;
    }
    if (controller) controllers_.push_back(controller);
    if (!in.ok()) return;
  }
}

void ControlledObjMixin::write_controllers(io::OStream& out) const {
  if (!out.write_int(int(controllers_.size()))) return;
  for (const Ptr<Controller>& c : controllers_) {
    // A null entry goes under the empty name; a class without a factory name throws.
    const char* name = c ? AbstractFactory::type_name(typeid(*c)) : "";
    if (!name) throw_factory_exception(typeid(*c).name());
    out.write_object(c.get(), name, true);
    if (!out.ok()) return;
  }
}

void ControlledObj::save(io::OStream& out) const { write_controllers(out); }
void ControlledObj::load(io::IStream& in) { read_controllers(in); }

void ControlledObj::add_controller(const Ptr<Controller>& controller) {
  if (controller) controller->target = this;
  controllers_.push_back(controller);
}

void ControlledObj::update(float t) {
  // Indexed rather than iterated because erasing a finished controller shifts the rest; i stays
  // put after an erase.
  for (size_t i = 0; i < controllers_.size();) {
    Ptr<Controller> c = controllers_[i];
    if (!c) {
      ++i;
      continue;
    }
    if (c->finished) {
      controllers_.erase(controllers_.begin() + std::ptrdiff_t(i));
      continue;
    }
    c->target = this;
    c->update(t);
    ++i;
  }
}

void TransformationController::save(io::OStream& out) const {
  Controller::save(out);
  out << kMarker2 << translation << rotation << scale;
  write_bases(out);
}

void TransformationController::load(io::IStream& in) {
  Controller::load(in);
  int marker = 0;
  if (!in.read_int(marker)) return;
  // With no known marker, the int was the start of the translation track's reference, so it is put
  // back.
  if (marker != kMarker0 && marker != kMarker1 && marker != kMarker2) step_back(in, 4);
  in >> translation >> rotation >> scale;
  if (marker == kMarker1) {
    Ptr<DiscreteInterpolator<DiscreteKey<math::Vector3<float>>>> t, s;
    Ptr<DiscreteInterpolator<DiscreteKey<math::Quaternion<float>>>> r;
    in >> t >> r >> s;
    // The legacy discrete tracks are dropped but kept alive for later references.
    keep_for_stream(in, t);
    keep_for_stream(in, r);
    keep_for_stream(in, s);
  }
  read_bases(in);
}

void DiscreteTransformationController::save(io::OStream& out) const {
  Controller::save(out);
  out << 0 << translation << rotation << scale;
  write_bases(out);
}

void DiscreteTransformationController::load(io::IStream& in) {
  Controller::load(in);
  int ignored = 0;
  in >> ignored >> translation >> rotation >> scale;
  read_bases(in);
}

}  // namespace vorna::g
