#pragma once
// A loaded 3-D animation: its objects, named transformation nodes, cameras with the track that
// switches between them, fog and sound list.
//
// ".a3d" files hold the stream header and the animation record; ".snd" files the header and
// the sound-list record (little-endian; strings as int32 length and bytes):
//
//     animation   int32 version (above 7 reads as 7); int32 object count; the object records;
//                 nodes (version >= 1): int32 count, then per node a name and a transformation
//                 controller record; a camera flag byte and, when set, a camera record named
//                 "camera_1" (version 2 only); cameras (version >= 3): int32 count, then per
//                 camera a name and a shared pointer; the camera switch as a shared pointer
//                 (version >= 3); the render path byte (version >= 4); two reserved int32
//                 (version >= 6); the fog record (version >= 7)
//     sound list  int32 list version; the list; the loop byte. List forms by version:
//                 0 or less: int32 count, per entry float32 start and a name; 1: int32 count,
//                 per entry float32 start and a sound record; 2: a vector of sound records
//                 (-2 count form); 3 or more: int32 count, then the sound records. Forms 0 and 1
//                 are put in order of start time.
//     sound       int32 version; name; float32 start, loop byte, fade-in byte (version >= 2);
//                 float32 stop (version >= 3)
//
// Reading stops at the first object, node, camera or sound that fails, with the stream failed;
// the caller decides what a failed stream means. Counts are checked against the bytes left.
#include <map>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "vorna/g/Controller.h"
#include "vorna/g/Interpolator.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Object.h"

namespace vorna::tindra::a3d {

class AnimationLoaderBase;

class Animation {
 public:
  struct SoundInfo {
    std::string name;
    std::vector<int> variants;
    float start_time = 0;
    bool loop = false;
    bool fade_in = false;
    // 0: none.
    float stop_time = 0;

    void read(io::IStream& in);
    // The current record form (version 3).
    void write(io::OStream& out) const;
  };

  using CameraSwitch = g::DiscreteInterpolator<g::DiscreteKey<std::string>>;

  Animation();

  void read(io::IStream& in);
  // The current record form (version 7).
  void write(io::OStream& out) const;
  // Appends the list's sounds and sets the loop flag.
  void read_sounds(io::IStream& in);
  // The current form (list version 3).
  void write_sounds(io::OStream& out) const;

  void load_textures(AnimationLoaderBase& loader, const std::string& folder, int mode);
  // Appends every object named exactly so, in object order.
  void find_objects(const std::string& name, std::vector<boost::shared_ptr<Object>>& out) const;

  std::vector<boost::shared_ptr<Object>> objects;
  std::map<std::string, g::TransformationController> nodes;
  std::map<std::string, boost::shared_ptr<Camera>> cameras;
  boost::shared_ptr<CameraSwitch> camera_switch;
  Camera* current_camera = nullptr;
  std::string last_camera_name;
  // 0: the drawing transforms vertices itself; else the 3-D device does.
  unsigned char render_path = 0;
  int reserved[2] = {-1, -1};
  Fog fog;
  // The time of the drawing's cached triangle lists; -1 for none.
  float chunk_time = -1;
  std::vector<boost::shared_ptr<SoundInfo>> sounds;
  bool loop = false;
};

// Registers the stored classes of animation files under their names (once; every Animation
// does it when made).
void register_animation_classes();

}  // namespace vorna::tindra::a3d
