// The static image: sizing to a set image, and loading by key without resizing.
#include "vorna/tindra/gui/StaticImage.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "lark/graphics/MemoryImage.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/gui/ImageSpot.h"
#include "vorna/tindra/gui/skin_fixture.h"

namespace vorna::tindra {
namespace {

// Setting an image sizes the control to it. Clearing the image leaves the control's 64 by 32 size
// as it was, while image_dimensions drops to 0 by 0.
TEST(StaticImage, SetImageSizesTheControlAndNullKeepsTheSize) {
  Control parent;
  StaticImage image(&parent);
  Lark::MemoryImage picture;
  picture.Create(64, 32);
  image.set_image(&picture);
  EXPECT_EQ(image.dimensions(), math::Dimensions2<int>(64, 32));
  EXPECT_EQ(image.image_dimensions(), math::Dimensions2<int>(64, 32));
  // The cast gives the null pointer the Lark::Image pointer type for the call.
  image.set_image(static_cast<Lark::Image*>(nullptr));
  EXPECT_EQ(image.image(), nullptr);
  EXPECT_EQ(image.dimensions(), math::Dimensions2<int>(64, 32));
  EXPECT_EQ(image.image_dimensions(), math::Dimensions2<int>(0, 0));
}

TEST(StaticImage, LoadsByKeyFromTheFileElseTheResourceWithoutResizing) {
  testing::SkinFixture skin_fixture("<logo path=\"images/logo.png\"/>");
  auto file = boost::make_shared<Lark::MemoryImage>();
  file->Create(16, 8);
  // The file is stored under the data directory plus the skin node's path attribute, which is
  // where loading "root/logo" looks.
  skin_fixture.resources.files[skin_fixture.managers.dir.file("data") + "/images/logo.png"] = file;
  Lark::MemoryImage resource;
  resource.Create(4, 4);
  // The skin has no "icon" node, so this key is served from the resource images.
  skin_fixture.resources.images["root/icon"] = &resource;

  StaticImage logo("root/logo", kLangPropertyManagerId);
  EXPECT_EQ(logo.image(), file.get());
  // The loaded 16 by 8 file does not resize the control, which keeps the size from its properties.
  EXPECT_EQ(logo.dimensions(), math::Dimensions2<int>(50, 50)) << "from its properties";
  EXPECT_EQ(logo.spot().dimensions(), math::Dimensions2<int>(50, 50));
  StaticImage icon("root/icon", kLangPropertyManagerId);
  EXPECT_EQ(icon.image(), &resource);
  // An unknown key clears the image but is still stored as the key.
  icon.set_key("root/none");
  EXPECT_EQ(icon.image(), nullptr);
  EXPECT_EQ(icon.key(), "root/none");
}

}  // namespace
}  // namespace vorna::tindra
