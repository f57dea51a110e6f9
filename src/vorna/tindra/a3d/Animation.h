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

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "lark/graphics/TexturedVertex.h"
#include "vorna/g/Controller.h"
#include "vorna/g/Interpolator.h"
#include "vorna/math/BoundsF.h"
#include "vorna/math/Matrix4.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/Object.h"

namespace Lark {
class Graphics;
}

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

  // The triangles of one drawn object in screen space, three vertices per triangle.
  struct RenderChunk {
    std::vector<Lark::TexturedVertex> vertices;
    const Material* material = nullptr;
    // Farther chunks have larger keys and are drawn first.
    float depth = -1000000.0f;
    // Material alpha times object visibility when built.
    float alpha = 0;
  };

  // The triangles of one drawn object in object space, for the 3-D device.
  struct RenderChunkUT {
    std::vector<Lark::TexturedVertex> vertices;
    const Material* material = nullptr;
    math::Matrix4 world;
    const math::Matrix4* texture_matrix = nullptr;
    const math::Matrix4* texture_matrix2 = nullptr;
    float depth = 0;
    float alpha = 0;
    const Object* object = nullptr;
  };

  // Most triangles one draw call takes.
  static constexpr int kMaxBatchTriangles = 5000;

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

  // Appends an object built in memory; call objects_changed once the scene is complete.
  void add_object(const boost::shared_ptr<Object>& object);
  // Forgets the time and both chunk caches, so the next draw rebuilds at any time.
  void objects_changed();

  // Moves objects, materials, transformations, morphs, the camera and the fog to t; nothing
  // when t is the time of the last move.
  void set_time(float t);
  // The latest end of the animation's timed parts; 0 when nothing is timed.
  float play_time() const;
  // Offers the image to every material; true when at least one took it.
  bool set_texture(const std::string& name, const ImagePtr& image);

  void get_render_chunks(float t);
  void get_render_chunks_ut(float t, const math::Matrix4& view);

  // Draws at t through the transform. `colour` tints every chunk; a draw-mode override other
  // than -1 replaces every material's mode; a filter other than -1 draws only the chunks whose
  // material has that mode. The context's state is as before afterwards, apart from its colour.
  void render_t(Lark::Graphics& g, const math::Matrix4& transform, float t,
                const Lark::Color& colour, int mode_override, int filter);
  // The same through the 3-D device; on the software display the same as render_t.
  void render_ut(Lark::Graphics& g, const math::Matrix4& transform, float t,
                 const Lark::Color& colour, int mode_override, int filter);
  // render_ut for files that ask for the 3-D path, else render_t.
  void render(Lark::Graphics& g, const math::Matrix4& transform, float t, const Lark::Color& colour,
              int mode_override = -1, int filter = -1);
  // render scaled by `scale` about the origin, then moved to (x, y).
  void render_at(Lark::Graphics& g, float x, float y, float t, float scale,
                 const Lark::Color& colour, int mode_override = -1);
  // The bounds of the screen-space chunks at t (left, top, right, bottom); all 0 without
  // chunks.
  math::BoundsF dimensions(float t);
  // The packed ARGB colour drawn at the point at t, 0 outside the bounds. The software test
  // draws into a 2 by 2 memory image through the processor path; the other into the shared
  // hit-test target when one can be made (else it also draws in software).
  uint32_t get_pixel(float x, float y, float t, bool software, float scale);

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
  // The time of the last set_time; -1 for none.
  float time = -1;
  // The time of the drawing's cached triangle lists; -1 for none.
  float chunk_time = -1;
  float chunk_time_ut = -1;
  math::Matrix4 chunk_view;
  std::vector<boost::shared_ptr<RenderChunk>> chunks;
  std::vector<boost::shared_ptr<RenderChunkUT>> chunks_ut;
  std::vector<boost::shared_ptr<SoundInfo>> sounds;
  bool loop = false;
};

// Registers the stored classes of animation files under their names (once; every Animation
// does it when made).
void register_animation_classes();

// The render target of the pixel tests on the 3-D display: made by the installed factory on
// first use and kept until release_hit_test_target. Without a factory the pixel tests draw in
// software.
using HitTestTargetFactory = boost::function<Lark::Image*()>;
void set_hit_test_target_factory(HitTestTargetFactory factory);
// Deletes the shared hit-test target, if any; the application does it when it ends.
void release_hit_test_target();

}  // namespace vorna::tindra::a3d
