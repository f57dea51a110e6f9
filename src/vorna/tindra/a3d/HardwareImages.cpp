/*
 * Binds the animation player's image factories to the application's display. Both factories are
 * stateless lambdas, so each hit-test request asks the application for its D3D interface again.
 */
#include "vorna/tindra/a3d/HardwareImages.h"

#include <boost/make_shared.hpp>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DImage.h"
#include "lark/graphics/D3DInterface.h"
#include "vorna/tindra/a3d/Animation.h"

namespace vorna::tindra::a3d {

Lark::Image* make_hit_test_target(Lark::D3DInterface* d3d) {
  // Without an interface or a device, this returns null.
  if (d3d == nullptr || d3d->GetDevice() == nullptr) return nullptr;
  return new Lark::RTImage(Lark::gAppBase, d3d);
}

void install_hardware_images() {
  set_hit_test_target_factory(
      [] { return make_hit_test_target(Lark::ApplicationD3DInterface(Lark::gAppBase)); });
  set_video_image_factory(
      []() -> boost::shared_ptr<Lark::Image> { return boost::make_shared<TheoraVideoTexture>(); });
}

}  // namespace vorna::tindra::a3d
