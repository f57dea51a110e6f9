/*
 * Holds the installed video image factory in a function-local static and finds the video controls
 * of an image by a dynamic cast.
 */
#include "vorna/tindra/a3d/Video.h"

#include "lark/graphics/Image.h"
#include "vorna/tindra/a3d/Material.h"

namespace vorna::tindra::a3d {
namespace {

VideoImageFactory& factory() {
  static VideoImageFactory f;
  return f;
}

}  // namespace

void set_video_image_factory(VideoImageFactory f) { factory() = std::move(f); }

boost::shared_ptr<Lark::Image> make_video_image() {
  return factory() ? factory()() : boost::shared_ptr<Lark::Image>();
}

VideoTexture* video_of(Lark::Image* image) { return dynamic_cast<VideoTexture*>(image); }

void MapVideoTextureController::update(float t) {
  const Map* map = dynamic_cast<const Map*>(target);
  if (!map) return;
  // A target that is not a map, or a map image without video, is left alone; t is used without the
  // time mapping.
  if (VideoTexture* video = video_of(map->image().get())) video->SetTime(t);
}

}  // namespace vorna::tindra::a3d
