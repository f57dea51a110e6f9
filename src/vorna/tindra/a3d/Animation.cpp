/*
 * Reads and writes the animation and sound-list records laid out in the header, finds objects by
 * name and loads their textures. read fills objects, nodes, cameras, the camera switch, the render
 * path, the reserved words and the fog in stream order, and returns at the first step that fails.
 * write always emits the newest form, so a file read at any version is written back as version 7.
 * read_sounds appends to sounds rather than replacing them, and the two oldest list forms are put
 * in order of start time.
 */
#include "vorna/tindra/a3d/Animation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <boost/make_shared.hpp>

#include "vorna/g/Record.h"
#include "vorna/stream_operators.h"
#include "vorna/stream_ptr.h"

namespace vorna::tindra::a3d {
namespace {

// The version that write emits; read treats any higher version like this one, because every
// feature test is "at least".
constexpr int kNewestVersion = 7;
// The fewest bytes an object record can take: its version and those of its mesh, morph and
// material with their first counts.
constexpr int kMinObjectBytes = 24;
// The fewest bytes of a sound-list entry in each form.
constexpr int kMinEntryBytes = 8;

// Orders sounds by start time, a start that is not a number last.
bool starts_before(const boost::shared_ptr<Animation::SoundInfo>& a,
                   const boost::shared_ptr<Animation::SoundInfo>& b) {
  // A start that is not a number sorts after every number: starts 2, NaN, 1 come out as 1, 2, NaN.
  return !std::isnan(a->start_time) && (std::isnan(b->start_time) || a->start_time < b->start_time);
}

}  // namespace

// Every construction registers the stored classes first, so a read on any instance finds them.
Animation::Animation() { register_animation_classes(); }

void Animation::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  unsigned count = 0;
  if (!in.read_unsigned(count)) return;
  // The count is read unsigned and refused above INT_MAX before it is cast to int for check_count.
  if (count > unsigned(std::numeric_limits<int>::max())) {
    const std::string text = "Invalid count (" + std::to_string(count) + ").";
    g::fail_record(in, text.c_str());
    return;
  }
  // Refuses a count whose objects could not fit in the bytes left at 24 bytes each, before any
  // object is made.
  if (!in.check_count(int(count), kMinObjectBytes)) return;
  for (unsigned i = 0; i < count; ++i) {
    // The object is appended before it is read, so on failure the partly read object stays at the
    // end of objects.
    objects.push_back(boost::make_shared<Object>());
    objects.back()->read(in);
    if (!in.ok()) return;
  }
  if (version >= 1) {
    // Nodes are replaced, not merged; a name repeated in the file keeps its last controller.
    nodes.clear();
    int node_count = 0;
    if (!in.read_int(node_count) || !in.check_count(node_count, 8)) return;
    g::TransformationController working;
    for (int i = 0; i < node_count; ++i) {
      std::string name;
      in >> name;
      working.load(in);
      if (!in.ok()) return;
      nodes[name] = working;
    }
  }
  // Any camera pointer into the previous camera set is dropped here.
  current_camera = nullptr;
  // Only version 2 stores one optional camera; it becomes "camera_1" with a switch key at time 0,
  // and the switch is created when there is none.
  if (version == 2) {
    bool has_camera = false;
    in >> has_camera;
    if (has_camera) {
      auto camera = boost::make_shared<Camera>();
      camera->load(in);
      cameras["camera_1"] = camera;
      if (!camera_switch) camera_switch = boost::make_shared<CameraSwitch>();
      camera_switch->add_key("camera_1", 0);
    }
  }
  if (version >= 3) {
    // From version 3 on, the stored list replaces the whole camera map.
    cameras.clear();
    int camera_count = 0;
    if (!in.read_int(camera_count) || !in.check_count(camera_count, 8)) return;
    for (int i = 0; i < camera_count; ++i) {
      std::string name;
      boost::shared_ptr<Camera> camera;
      in >> name >> camera;
      if (!in.ok()) return;
      cameras[name] = camera;
    }
    in >> camera_switch;
  }
  if (version >= 4) in.read_raw(&render_path, 1);
  // A chunk time of -1 makes the next get_render_chunks rebuild, even at the last drawn time.
  chunk_time = -1;
  // Versions 4 and 5 keep the reserved words at their current values.
  if (version >= 6) in.read_raw(reserved, 8);
  if (version >= 7) fog.read(in);
}

void Animation::write(io::OStream& out) const {
  // Always the newest form; the count is cast to int to match the int32 that read checks.
  out << kNewestVersion << int(objects.size());
  for (const auto& object : objects) {
    object->write(out);
    if (!out.ok()) return;
  }
  out << int(nodes.size());
  for (const auto& [name, node] : nodes) {
    out << name;
    node.save(out);
  }
  out << int(cameras.size());
  for (const auto& [name, camera] : cameras) out << name << camera;
  out << camera_switch;
  out.write_raw(&render_path, 1);
  out.write_raw(reserved, 8);
  fog.write(out);
}

void Animation::SoundInfo::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  in >> name;
  // Older records leave start, loop and fade-in at their current values; before version 3 the stop
  // time stays as well.
  if (version >= 2) in >> start_time >> loop >> fade_in;
  if (version >= 3) in >> stop_time;
}

void Animation::SoundInfo::write(io::OStream& out) const {
  out << 3 << name << start_time << loop << fade_in << stop_time;
}

void Animation::read_sounds(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  int count = 0;
  if (!in.read_int(count)) return;
  // In the list-version 2 form a count of -2 is a marker, and the real count follows it.
  if (version == 2 && count == -2 && !in.read_int(count)) return;
  if (!in.check_count(count, kMinEntryBytes)) return;
  std::vector<boost::shared_ptr<SoundInfo>> read;
  for (int i = 0; i < count; ++i) {
    auto sound = boost::make_shared<SoundInfo>();
    if (version <= 1) {
      float start = 0;
      in >> start;
      if (version <= 0)
        in >> sound->name;
      else
        sound->read(in);
      *sound = SoundInfo{sound->name, {}, start, false, false, 0};
    } else {
      sound->read(in);
    }
    // An entry whose read failed is dropped and the rest of the list is not read; the earlier
    // entries are still appended.
    if (!in.ok()) break;
    read.push_back(sound);
  }
  // The sort is stable, so equal starts keep their file order.
  if (version <= 1) std::stable_sort(read.begin(), read.end(), starts_before);
  sounds.insert(sounds.end(), read.begin(), read.end());
  in >> loop;
}

void Animation::write_sounds(io::OStream& out) const {
  out << 3 << int(sounds.size());
  for (const auto& sound : sounds) sound->write(out);
  out << loop;
}

void Animation::load_textures(AnimationLoaderBase& loader, const std::string& folder, int mode) {
  for (const auto& object : objects) object->material.load_textures(loader, folder, mode);
}

void Animation::find_objects(const std::string& name,
                             std::vector<boost::shared_ptr<Object>>& out) const {
  for (const auto& object : objects)
    if (object->name == name) out.push_back(object);
}

}  // namespace vorna::tindra::a3d
