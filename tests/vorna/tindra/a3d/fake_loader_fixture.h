#pragma once
// A texture loader over a set of paths that exist: each load of one of them gives a new memory
// image; every path asked for is recorded.
#include <set>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "lark/graphics/MemoryImage.h"
#include "vorna/tindra/a3d/TextureCache.h"

namespace anim_test {

class FakeLoader : public vorna::tindra::a3d::AnimationLoaderBase {
 public:
  explicit FakeLoader(std::set<std::string> present = {}) : present_(std::move(present)) {}

  boost::shared_ptr<Lark::Image> load_texture(const std::string& path) override {
    asked.push_back(path);
    if (!present_.count(path)) return nullptr;
    return boost::make_shared<Lark::MemoryImage>();
  }

  std::vector<std::string> asked;

 private:
  std::set<std::string> present_;
};

}  // namespace anim_test
