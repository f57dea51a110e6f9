#pragma once
// Materials, texture maps and texture animation.
//
// A material holds the colour, alpha, draw mode and two-sided flag of an object and two maps:
// map 1 is the texture, map 2 the second texture. A map shows one image by name, one of a list
// of frame images, or a video. Controllers in a map's list switch its frame by time
// (TextureAnimationController with a TextureSequence or a TextureSwitcher) or animate its
// texture matrix (TextureTransformationController and its discrete kind).
//
// Records (little-endian; strings as int32 length and bytes; vectors with the -2 count form):
//
//     material  int32 version; texture name (version <= 5, map 1's); float32 alpha; int32 draw
//               mode (version >= 1; at 2 and below only 0, 1, 2 are taken, others read as 0);
//               frame names (versions 2 to 5, map 1's); controller list; 4 int32, the first
//               unused, then red, green, blue (version >= 4; else white); two-sided byte
//               (version >= 5; else true); map 1 and map 2 (version >= 6). Up to version 5 the
//               texture controllers of the material's list move to map 1.
//     map       int32 version; name; frame records (version >= 2) or frame names; wrap u and
//               wrap v bytes (version >= 1; else true); controller list
//     frame     int32 version; name; texture rectangle (4 float32); full size (2 int32);
//               offset (2 int32); source rectangle (4 int32, version >= 1)
//     sequence  int32 version; float32 frame time; float32 start; int32 frame count
//     switcher  uint8 version; float32 end; names; the switch track in place; int32 frame
//               count; float32 start (version not 0)
//     texture animation controller: the controller record; the animation as a shared pointer
//     texture transformation controllers: the controller record; five tracks in place (offset
//               u, offset v, scale u, scale v, angle); five float32 base values
//
// Maps take their images from the texture cache when the animation loads its textures and give
// them back when destroyed. A frame number outside the frame images changes nothing.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/g/Controller.h"
#include "vorna/g/Interpolator.h"
#include "vorna/math/Matrix4.h"
#include "vorna/stream.h"
#include "vorna/tindra/a3d/ClassNames.h"
#include "vorna/tindra/a3d/RgbaF.h"

namespace Lark {
class Image;
}

namespace vorna::tindra::a3d {

class AnimationLoaderBase;

using ImagePtr = boost::shared_ptr<Lark::Image>;

// The int of a float truncated toward zero; 0 for NaN, the nearest int for anything beyond.
int truncate_to_int(float value);
// A colour of an RgbaF: each of red, green, blue times 255 plus 0.5, truncated; alpha 255.
Lark::Color color_of(const RgbaF& c);

struct MapFrame {
  std::string name;
  float texture_rect[4] = {0, 0, 0, 0};  // u, v of one corner, then of the opposite one
  int offset[2] = {0, 0};
  int full_size[2] = {0, 0};
  int source_rect[4] = {0, 0, 0, 0};  // left, top, right, bottom

  void read(io::IStream& in);
  void write(io::OStream& out) const;
};

inline io::IStream& operator>>(io::IStream& in, MapFrame& frame) {
  frame.read(in);
  return in;
}
inline io::OStream& operator<<(io::OStream& out, const MapFrame& frame) {
  frame.write(out);
  return out;
}

class Map : public g::ControlledObj {
 public:
  static constexpr const char* kTypeName = class_names::kMap;

  Map() = default;
  // Copies share images and controllers and take no use of the texture cache.
  Map(const Map& other);
  Map& operator=(const Map& other);
  // Gives the textures the map loaded back to the cache.
  ~Map() override;

  void read(io::IStream& in);
  // The current record form (version 2).
  void write(io::OStream& out) const;

  using g::ControlledObj::load;
  // Finds and loads the map's images: its frames' through the cache, else a video beside the
  // texture, else the named texture through the cache.
  void load(AnimationLoaderBase& loader, const std::string& folder, int mode);
  // Shows frame n; a frame outside the frame images changes nothing.
  void set_frame(int n);
  void set_image(const ImagePtr& image) { image_ = image; }
  // Sets the flag and the flag of an open video.
  void set_alpha_video(bool alpha_only);
  // Makes the map show a video (folder + video name), driven by the animation time.
  void open_video();
  void add_video_controller(float duration);

  const std::string& name() const { return name_; }
  void set_name(const std::string& name) { name_ = name; }
  const std::string& video_name() const { return video_name_; }
  const std::vector<MapFrame>& frames() const { return frames_; }
  std::vector<MapFrame>& frames() { return frames_; }
  const std::vector<ImagePtr>& frame_images() const { return frame_images_; }
  const ImagePtr& image() const { return image_; }
  const std::string& folder() const { return folder_; }
  int current_frame() const { return current_frame_; }
  bool wrap_u() const { return wrap_u_; }
  void set_wrap(bool u, bool v) {
    wrap_u_ = u;
    wrap_v_ = v;
  }
  bool wrap_v() const { return wrap_v_; }
  bool alpha_video() const { return alpha_video_; }
  const math::Matrix4& texture_matrix() const { return texture_matrix_; }
  void set_texture_matrix(const math::Matrix4& m) { texture_matrix_ = m; }

 private:
  void release_textures();

  std::string name_;
  std::string video_name_;
  std::vector<MapFrame> frames_;
  std::vector<ImagePtr> frame_images_;
  ImagePtr image_;
  std::string folder_;
  int current_frame_ = 0;
  bool wrap_u_ = true;
  bool wrap_v_ = true;
  bool alpha_video_ = false;
  math::Matrix4 texture_matrix_;
  // Whether this map holds uses of the texture cache (it loaded them).
  bool holds_cache_uses_ = false;
};

class Material : public g::ControlledObj {
 public:
  static constexpr const char* kTypeName = class_names::kMaterial;

  Material();

  void read(io::IStream& in);
  // The current record form (version 6).
  void write(io::OStream& out) const;
  // The material's controllers, then map 1's, then map 2's.
  void update(float t) override;

  void load_textures(AnimationLoaderBase& loader, const std::string& folder, int mode);
  // Replaces map 1's image when the name matches it (case-insensitively, with or without its
  // extension); a map with frames never matches. True when it replaced.
  bool set_texture(const std::string& name, const ImagePtr& image);

  void set_alpha(float alpha) { alpha_ = alpha; }
  void set_diffuse_color(RgbaF c) { colour_ = color_of(c); }

  float alpha() const { return alpha_; }
  const Lark::Color& colour() const { return colour_; }
  bool two_sided() const { return two_sided_; }
  void set_two_sided(bool on) { two_sided_ = on; }
  int draw_mode() const { return draw_mode_; }
  void set_draw_mode(int mode) { draw_mode_ = mode; }
  Map& map1() { return map1_; }
  Map& map2() { return map2_; }
  const Map& map1() const { return map1_; }
  const Map& map2() const { return map2_; }

 private:
  float alpha_ = 1;
  Lark::Color colour_{0, 0, 0, 255};
  bool two_sided_ = false;
  int draw_mode_ = 0;
  Map map1_;
  Map map2_;
};

// How a texture animation picks a frame by time.
class TextureAnimation : public io::Object {
 public:
  // Only for the record of an empty pointer; no object is ever of this class alone.
  static constexpr const char* kTypeName = "class vorna::tindra::a3d::TextureAnimation";

  virtual int frame_at(float t) const = 0;
  virtual float start_time() const = 0;
  virtual float end_time() const = 0;
};

// Frames at equal steps from a start time; before the start the count runs backwards and is
// taken as positive.
class TextureSequence final : public TextureAnimation {
 public:
  static constexpr const char* kTypeName = class_names::kTextureSequence;

  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // 0 for one frame or none; else |trunc((t − start) / frame time)|, at most the last frame.
  // A quotient that is not a finite int gives the last frame (0 for NaN).
  int frame_at(float t) const override;
  float start_time() const override { return start; }
  float end_time() const override { return float(frame_count) * frame_time + start; }

  int frame_count = 0;
  float frame_time = 0.033f;
  float start = 0;
};

// Frames picked by a step track.
class TextureSwitcher final : public TextureAnimation {
 public:
  static constexpr const char* kTypeName = class_names::kTextureSwitcher;

  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // 0 without keys; else the track's value, at most frame count − 1 and at least 0 (so −1 for
  // a frame count of 0).
  int frame_at(float t) const override;
  float start_time() const override { return start; }
  float end_time() const override { return end; }

  std::vector<std::string> names;
  int frame_count = 0;
  g::DiscreteInterpolator<g::DiscreteKey<int>> track;
  float end = 1e12f;
  float start = 0;
};

class TextureAnimationController final : public g::Controller {
 public:
  static constexpr const char* kTypeName = class_names::kTextureAnimationController;

  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  // Sets the target map's frame to the animation's frame at the local time.
  void update(float t) override;

  boost::shared_ptr<TextureAnimation> animation;
};

// The texture matrix from five tracks (or base values): offset u, offset v, scale u, scale v,
// angle in radians. A texture coordinate is shifted by the offset and by −0.5, rotated by
// −angle, scaled and shifted back by 0.5.
template <class Track, bool kAllTracksTime>
class TextureTransformationBase : public g::Controller {
 public:
  void save(io::OStream& out) const override {
    Controller::save(out);
    for (const Track& track : tracks) track.save(out);
    for (float b : base) out << b;
  }
  void load(io::IStream& in) override {
    Controller::load(in);
    for (Track& track : tracks) track.load(in);
    for (float& b : base) in >> b;
    float s = 100000.0f;
    float e = 0;
    for (const Track& track : tracks) {
      if (!kAllTracksTime && track.key_count() == 0) continue;
      if (track.start_time() < s) s = track.start_time();
      if (track.end_time() > e) e = track.end_time();
    }
    start_time = s;
    end_time = e;
  }
  void update(float t) override;

  // The matrix of five values.
  static math::Matrix4 matrix_of(const float c[5]);

  Track tracks[5];
  float base[5] = {0, 0, 1, 1, 0};
  math::Matrix4 matrix;
};

class TextureTransformationController final
    : public TextureTransformationBase<g::LinearInterpolator<g::LinearKey<float>>, false> {
 public:
  static constexpr const char* kTypeName = class_names::kTextureTransformationController;
};

class DiscreteTextureTransformationController final
    : public TextureTransformationBase<g::DiscreteInterpolator<g::DiscreteKey<float>>, true> {
 public:
  static constexpr const char* kTypeName = class_names::kDiscreteTextureTransformationController;
};

using MaterialColorController =
    g::MethodLinearController<Material, RgbaF, &Material::set_diffuse_color>;
using MaterialAlphaController = g::MethodLinearController<Material, float, &Material::set_alpha>;

}  // namespace vorna::tindra::a3d

namespace vorna {

template <>
struct TypeNameOf<tindra::a3d::MaterialColorController> {
  static constexpr const char* value = tindra::a3d::class_names::kMaterialColorController;
};
template <>
struct TypeNameOf<tindra::a3d::MaterialAlphaController> {
  static constexpr const char* value = tindra::a3d::class_names::kMaterialAlphaController;
};

}  // namespace vorna
