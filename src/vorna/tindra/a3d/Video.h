#pragma once
// Videos shown as textures.
//
// A texture map whose name has a video of the same base name beside it (".ogv") shows the
// video instead: the map makes a video image through the installed factory, opens the video in
// it and drives it with a MapVideoTextureController, which sets the video's time to the plain
// animation time on every update. The image the factory makes is a Lark::Image that also
// implements VideoTexture; without a factory (or with one that makes nothing) the map has no
// image.
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "vorna/g/Controller.h"

namespace Lark {
class Image;
}

namespace vorna::tindra::a3d {

// The controls of a video image.
class VideoTexture {
 public:
  virtual ~VideoTexture() = default;
  // NOLINTBEGIN(readability-identifier-naming): the video interface's names
  // Opens the video file and sizes the image to its frames; false when it cannot be opened.
  virtual bool Open(const std::string& path) = 0;
  // The open video's length in seconds; 0 when none is open.
  virtual float GetDuration() = 0;
  // Moves to a time in seconds (at most the duration), decoding up to it.
  virtual void SetTime(float seconds) = 0;
  // While set, each decoded frame writes its brightness into the alpha channel only.
  virtual void SetFlag(bool alpha_only) = 0;
  // NOLINTEND(readability-identifier-naming)
};

using VideoImageFactory = boost::function<boost::shared_ptr<Lark::Image>()>;

// Installs the factory of video images (an empty function removes it).
void set_video_image_factory(VideoImageFactory factory);
// A new, empty video image; null without a factory.
boost::shared_ptr<Lark::Image> make_video_image();
// The video controls of an image, or null when it shows no video.
VideoTexture* video_of(Lark::Image* image);

// Moves its target map's video to the animation time; neither enabled nor the time mapping
// count. Made by the map that opens a video, never stored in files (its record would be the
// controller record alone).
class MapVideoTextureController final : public g::Controller {
 public:
  void update(float t) override;
};

}  // namespace vorna::tindra::a3d
