#pragma once
// The player's images on the application's display: pixel tests draw into a render target of the
// 3-D display, and video maps show Theora video images. install_hardware_images puts both
// factories in place; the application calls it once its display exists.
#include <string>

#include "lark/graphics/VideoImage.h"
#include "vorna/tindra/a3d/Video.h"

namespace Lark {
class D3DInterface;
class Image;
}  // namespace Lark

namespace vorna::tindra::a3d {

// A Theora video image with the player's video controls.
class TheoraVideoTexture final : public Lark::TheoraVideoImage, public VideoTexture {
 public:
  // NOLINTBEGIN(readability-identifier-naming): the video interface's names
  bool Open(const std::string& path) override { return Lark::TheoraVideoImage::Open(path); }
  float GetDuration() override { return Lark::TheoraVideoImage::GetDuration(); }
  void SetTime(float seconds) override { Lark::VideoImage::SetTime(seconds); }
  void SetFlag(bool alpha_only) override { Lark::VideoImage::SetFlag(alpha_only); }
  // NOLINTEND(readability-identifier-naming)
};

// A render target for the pixel tests on that display; null without a device, so that the
// tests draw in software.
Lark::Image* make_hit_test_target(Lark::D3DInterface* d3d);

// Installs the factories: hit-test targets on the application's 3-D display, Theora video
// images for every video map.
void install_hardware_images();

}  // namespace vorna::tindra::a3d
