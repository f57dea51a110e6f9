#pragma once
// The texture loader of the writer's sample scenes: "checker" an 8 by 8 board of two colours,
// "dot" a disc, anything else plain white.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene_fixture.h"
#include "vorna/tindra/a3d/TextureCache.h"

namespace anim_test {

class PictureLoader : public vorna::tindra::a3d::AnimationLoaderBase {
 public:
  boost::shared_ptr<Lark::Image> load_texture(const std::string& path) override {
    asked.push_back(path);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name == "checker") {
      auto image = texture(8, 8);
      uint32_t* bits = image->GetBits();
      for (int i = 0; i < 64; ++i) bits[i] = ((i % 8) + (i / 8)) % 2 ? 0xFF2060C0u : 0xFFF0E0A0u;
      return image;
    }
    if (name == "dot") {
      auto image = texture(16, 16, 0);
      uint32_t* bits = image->GetBits();
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
          if ((x - 7.5) * (x - 7.5) + (y - 7.5) * (y - 7.5) < 56) bits[y * 16 + x] = 0xFFFF4040u;
      return image;
    }
    return texture(4, 4);
  }
  std::vector<std::string> asked;
};

}  // namespace anim_test
