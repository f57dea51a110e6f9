/*
 * Reads and writes materials, texture maps, frames and texture animations in their versioned
 * records, and ties maps to the texture cache. Material::read fills both maps. load_textures then
 * has each Map fetch its frame images, video or single image, and release_textures returns those
 * cache uses when a map is reloaded, assigned or destroyed. During update, controllers in a map's
 * list drive it: animation controllers call set_frame, and transformation controllers set the
 * matrix that matrix_of builds.
 */
#include "vorna/tindra/a3d/Material.h"

#include <cmath>
#include <limits>

#include <boost/algorithm/string/case_conv.hpp>
#include <locale>

#include "lark/data/PakInterface.h"
#include "vorna/File.h"
#include "vorna/math/Trig.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/a3d/TextureCache.h"
#include "vorna/tindra/a3d/Video.h"

namespace vorna::tindra::a3d {
namespace {

bool file_present(const std::string& path) {
  if (PakInterfaceBase* pak = FindPakInterface()) return pak->Exists(path);
  return vorna::file_exists(path.c_str());
}

std::string lower(const std::string& text) {
  // The classic locale keeps name matching independent of the user's locale.
  return boost::algorithm::to_lower_copy(text, std::locale::classic());
}

// The controllers that belong to a texture map rather than to a material.
bool is_texture_controller(const g::Controller* c) {
  // Used only for material records of version 5 and below, whose controller list mixes material
  // and texture controllers.
  return dynamic_cast<const TextureTransformationController*>(c) ||
         dynamic_cast<const TextureAnimationController*>(c) ||
         dynamic_cast<const DiscreteTextureTransformationController*>(c);
}

}  // namespace

int truncate_to_int(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is the first float past the int range, since INT_MAX has no exact float; comparing before
  // the cast avoids an out-of-range conversion. For example 3e9f gives INT_MAX.
  if (value >= 2147483648.0f) return std::numeric_limits<int>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
  return int(value);
}

Lark::Color color_of(const RgbaF& c) {
  // Not clamped: red 0.5 gives 128 (127.5 + 0.5), and red 2.0 gives 510.
  return Lark::Color(truncate_to_int(c.red * 255 + 0.5f), truncate_to_int(c.green * 255 + 0.5f),
                     truncate_to_int(c.blue * 255 + 0.5f), 255);
}

// ---------------------------------------------------------------------------------------------
// Frames and maps

void MapFrame::read(io::IStream& in) {
  int version = 0;
  // If the version cannot be read, the frame keeps its previous fields.
  if (!in.read_int(version)) return;
  in >> name;
  for (float& f : texture_rect) in >> f;
  in >> full_size[0] >> full_size[1] >> offset[0] >> offset[1];
  // A version 0 record leaves source_rect as it was.
  if (version >= 1)
    for (int& v : source_rect) in >> v;
}

void MapFrame::write(io::OStream& out) const {
  // Always writes version 1, so the source rectangle is always present.
  out << 1 << name;
  for (float f : texture_rect) out << f;
  out << full_size[0] << full_size[1] << offset[0] << offset[1];
  for (int v : source_rect) out << v;
}

// holds_cache_uses_ keeps its default of false, so destroying a copy never returns textures to the
// cache; only the map that loaded them does.
Map::Map(const Map& other)
    : g::ControlledObj(other),
      name_(other.name_),
      video_name_(other.video_name_),
      frames_(other.frames_),
      frame_images_(other.frame_images_),
      image_(other.image_),
      folder_(other.folder_),
      current_frame_(other.current_frame_),
      wrap_u_(other.wrap_u_),
      wrap_v_(other.wrap_v_),
      alpha_video_(other.alpha_video_),
      texture_matrix_(other.texture_matrix_) {}

Map& Map::operator=(const Map& other) {
  if (this == &other) return *this;
  // The old uses are returned while name_, frames_ and folder_ still hold the keys they were taken
  // under. Release also leaves the flag false, so the assigned map holds no uses.
  release_textures();
  g::ControlledObj::operator=(other);
  name_ = other.name_;
  video_name_ = other.video_name_;
  frames_ = other.frames_;
  frame_images_ = other.frame_images_;
  image_ = other.image_;
  folder_ = other.folder_;
  current_frame_ = other.current_frame_;
  wrap_u_ = other.wrap_u_;
  wrap_v_ = other.wrap_v_;
  alpha_video_ = other.alpha_video_;
  texture_matrix_ = other.texture_matrix_;
  return *this;
}

Map::~Map() { release_textures(); }

void Map::release_textures() {
  // Clearing the flag first keeps a second call from releasing twice.
  if (!holds_cache_uses_) return;
  holds_cache_uses_ = false;
  // A map with frames releases one use per frame image it still holds, bounded by both lists.
  // Otherwise the single image is released under name_.
  if (!frames_.empty() || !image_) {
    for (size_t i = 0; i < frame_images_.size() && i < frames_.size(); ++i) {
      if (!frame_images_[i]) continue;
      frame_images_[i].reset();
      TextureCache::release(frames_[i].name, folder_);
    }
  } else {
    image_.reset();
    TextureCache::release(name_, folder_);
  }
}

void Map::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  in >> name_;
  // Cleared first, so a record with no frames leaves none behind.
  frames_.clear();
  if (version >= 2) {
    in >> frames_;
  } else {
    std::vector<std::string> names;
    in >> names;
    // Older records carry only names; the other frame fields keep their defaults.
    for (std::string& n : names) frames_.emplace_back().name = std::move(n);
  }
  // A version 0 record keeps the current wrap flags (true by default).
  if (version >= 1) in >> wrap_u_ >> wrap_v_;
  g::ControlledObj::load(in);
}

void Map::write(io::OStream& out) const {
  out << 2 << name_ << frames_ << wrap_u_ << wrap_v_;
  g::ControlledObj::save(out);
}

void Map::load(AnimationLoaderBase& loader, const std::string& folder, int mode) {
  // Must run before folder_ changes, because release looks textures up by folder_ and the names.
  release_textures();
  folder_ = folder;
  holds_cache_uses_ = true;
  // The extension is stripped so the ".ogv" probe and the cache both use the bare name, e.g.
  // "wood.png" becomes "wood".
  name_ = TextureCache::strip_extension(name_);
  if (file_present(folder_ + name_ + ".ogv")) video_name_ = name_ + ".ogv";
  // Frames take precedence over a video and over the single name.
  if (!frames_.empty()) {
    frame_images_.clear();
    for (const MapFrame& frame : frames_)
      frame_images_.push_back(TextureCache::get(frame.name, folder_, loader, mode));
    // frames_ is not empty here, so frame_images_ has at least one entry; the map starts on frame
    // 0.
    image_ = frame_images_[0];
    return;
  }
  if (!video_name_.empty() && video_name_.find(".ogv") != std::string::npos) {
    open_video();
    return;
  }
  // An empty name leaves the map without an image.
  if (!name_.empty()) image_ = TextureCache::get(name_, folder_, loader, mode);
}

void Map::open_video() {
  image_ = make_video_image();
  VideoTexture* video = video_of(image_.get());
  // When the image made is not a video texture, the map ends up with no image at all.
  if (!video) {
    image_.reset();
    return;
  }
  video->Open(folder_ + video_name_);
  // Applies a flag set earlier, for example by Material's constructor on map 2.
  video->SetFlag(alpha_video_);
  // The controller spans 0 to the video's duration, so animation time drives playback.
  add_video_controller(video->GetDuration());
}

void Map::add_video_controller(float duration) {
  Ptr<g::Controller> controller(new MapVideoTextureController);
  controller->start_time = 0;
  controller->end_time = duration;
  add_controller(controller);
}

void Map::set_frame(int n) {
  // current_frame_ and image_ stay as they were for an out-of-range n.
  if (n < 0 || size_t(n) >= frame_images_.size()) return;
  current_frame_ = n;
  image_ = frame_images_[size_t(n)];
}

void Map::set_alpha_video(bool alpha_only) {
  alpha_video_ = alpha_only;
  // For a non-video image only the stored flag changes; open_video applies it later.
  if (VideoTexture* video = video_of(image_.get())) video->SetFlag(alpha_only);
}

// ---------------------------------------------------------------------------------------------
// Materials

Material::Material() { map2_.set_alpha_video(true); }

void Material::read(io::IStream& in) {
  int version = 0;
  if (!in.read_int(version)) return;
  // Before version 6 the single texture name belongs to map 1.
  if (version <= 5) {
    std::string texture;
    in >> texture;
    map1_.set_name(texture);
  }
  in >> alpha_;
  draw_mode_ = 0;
  if (version >= 1) {
    in >> draw_mode_;
    // For example, a version 2 record with draw mode 7 reads as 0, while version 3 keeps 7.
    if (version <= 2 && (draw_mode_ < 0 || draw_mode_ > 2)) draw_mode_ = 0;
  }
  if (version >= 2 && version <= 5) {
    std::vector<std::string> names;
    in >> names;
    map1_.frames().clear();
    for (std::string& n : names) map1_.frames().emplace_back().name = std::move(n);
  }
  g::ControlledObj::load(in);
  if (version >= 4) {
    // The first int is discarded; write puts 0 there.
    int unused = 0, r = 0, g = 0, b = 0;
    in >> unused >> r >> g >> b;
    colour_ = Lark::Color(r, g, b, 255);
  } else {
    colour_ = Lark::Color(255, 255, 255, 255);
  }
  if (version >= 5)
    in >> two_sided_;
  else
    two_sided_ = true;
  // From version 6 the maps carry their own records, including the name and frames read above for
  // older versions.
  if (version >= 6) {
    map1_.read(in);
    map2_.read(in);
  } else {
    // Index loop rather than iterators because elements are erased in place; i advances only when
    // the element stays.
    for (size_t i = 0; i < controllers_.size();) {
      if (is_texture_controller(controllers_[i].get())) {
        map1_.add_controller(controllers_[i]);
        controllers_.erase(controllers_.begin() + std::ptrdiff_t(i));
      } else {
        ++i;
      }
    }
  }
}

void Material::write(io::OStream& out) const {
  // Writes only version 6, so the texture name and frame names are not written at material level.
  out << 6 << alpha_ << draw_mode_;
  g::ControlledObj::save(out);
  out << 0 << colour_.mRed << colour_.mGreen << colour_.mBlue << two_sided_;
  map1_.write(out);
  map2_.write(out);
}

void Material::update(float t) {
  // Material controllers run first, then map 1's, then map 2's.
  g::ControlledObj::update(t);
  map1_.update(t);
  map2_.update(t);
}

void Material::load_textures(AnimationLoaderBase& loader, const std::string& folder, int mode) {
  map1_.load(loader, folder, mode);
  map2_.load(loader, folder, mode);
}

bool Material::set_texture(const std::string& name, const ImagePtr& image) {
  if (!map1_.frames().empty()) return false;
  const std::string given = lower(name);
  const std::string own = lower(map1_.name());
  const size_t dot = own.rfind('.');
  // For a map named "Wood.PNG", "wood.png" and "wood" match, while "wood.jpg" does not.
  if (given != own && (dot == std::string::npos || given != own.substr(0, dot))) return false;
  map1_.set_image(image);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Texture animations

void TextureSequence::save(io::OStream& out) const {
  out << 0 << frame_time << start << frame_count;
}

void TextureSequence::load(io::IStream& in) {
  // The version is read but does not change the layout.
  int version = 0;
  in >> version >> frame_time >> start >> frame_count;
}

int TextureSequence::frame_at(float t) const {
  if (frame_count <= 1) return 0;
  // fabs lets times before start count backwards. For example, start 1 and frame time 0.5: t 2.2
  // gives 2.4, so frame 2, and t 0 gives 2.
  const float q = std::fabs((t - start) / frame_time);
  // NaN arises, for example, from 0/0 when frame time is 0 and t equals start.
  if (std::isnan(q)) return 0;
  // Written as a negated comparison so that an infinite quotient (frame time 0, t ≠ start) also
  // gives the last frame.
  if (!(q < float(frame_count))) return frame_count - 1;
  return int(q);
}

void TextureSwitcher::save(io::OStream& out) const {
  // One raw version byte, 1, so the start field is always written.
  out.write_raw("\1", 1);
  out << end << names;
  track.save(out);
  out << frame_count << start;
}

void TextureSwitcher::load(io::IStream& in) {
  unsigned char version = 0;
  if (!in.read_raw(&version, 1)) return;
  in >> end >> names;
  track.load(in);
  in >> frame_count;
  start = 0;
  // Version 0 records have no start, which stays 0.
  if (version != 0) in >> start;
}

int TextureSwitcher::frame_at(float t) const {
  if (track.key_count() == 0) return 0;
  const int v = track.value(t);
  // The upper clamp runs first, so a frame count of 0 yields −1, not 0.
  if (v >= frame_count) return frame_count - 1;
  if (v < 0) return 0;
  return v;
}

void TextureAnimationController::save(io::OStream& out) const {
  Controller::save(out);
  out << animation;
}

void TextureAnimationController::load(io::IStream& in) {
  Controller::load(in);
  in >> animation;
  // Without an animation, start and end time keep what the controller record gave.
  if (animation) {
    start_time = animation->start_time();
    end_time = animation->end_time();
  }
}

void TextureAnimationController::update(float t) {
  if (!enabled || !animation) return;
  const int n = animation->frame_at(local_time(t));
  // Nothing happens when the target is not a Map.
  if (Map* map = dynamic_cast<Map*>(target)) map->set_frame(n);
}

template <class Track, bool kAllTracksTime>
math::Matrix4 TextureTransformationBase<Track, kAllTracksTime>::matrix_of(const float c[5]) {
  math::Matrix4 m;
  // Row 3 is the translation: the offset plus −0.5 moves the texture centre to the origin so
  // rotation and scale act about it.
  m(3, 0) = -c[0] - 0.5f;
  m(3, 1) = -c[1] - 0.5f;
  if (c[4] != 0) {
    const float a = -c[4];
    const float cs = math::cos_f(a);
    const float sn = math::sin_f(a);
    // All four rows are rotated, including the translation row, so the offset is rotated too.
    for (int r = 0; r < 4; ++r) {
      const float x = m(r, 0), y = m(r, 1);
      m(r, 0) = x * cs - y * sn;
      m(r, 1) = x * sn + y * cs;
    }
  }
  // The scale call is skipped when both factors are 1.
  if (c[2] != 1 || c[3] != 1) m.scale(math::Vector4(c[2], c[3], 1, 1));
  // Moves the centre back after rotation and scale.
  m(3, 0) += 0.5f;
  m(3, 1) += 0.5f;
  return m;
}

template <class Track, bool kAllTracksTime>
void TextureTransformationBase<Track, kAllTracksTime>::update(float t) {
  if (!enabled) return;
  const float l = local_time(t);
  float c[5];
  // A track without keys uses its base value. For example, with only the angle keyed, the offsets
  // come out 0 and the scales 1.
  for (int i = 0; i < 5; ++i) c[i] = tracks[i].key_count() ? tracks[i].value(l) : base[i];
  matrix = matrix_of(c);
  // The matrix is kept on the controller even when the target is not a Map.
  if (Map* map = dynamic_cast<Map*>(target)) map->set_texture_matrix(matrix);
}

// Explicit instantiations, because the member definitions live only in this file.
template class TextureTransformationBase<g::LinearInterpolator<g::LinearKey<float>>, false>;
template class TextureTransformationBase<g::DiscreteInterpolator<g::DiscreteKey<float>>, true>;

}  // namespace vorna::tindra::a3d
