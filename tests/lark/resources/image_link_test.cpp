/*
 * Tests ImageLinkCache: parsing link text into a rectangle and a texture name, resolving that name
 * against the link's folder, and loading. A request for an image whose base name has a .ilnk file
 * beside it yields a MemoryImage cut from a shared parent texture. The fixture writes a 64 by 64
 * atlas whose pixel at (x, y) holds 0xFF000000 | (y * 64 + x), so a sub-image's pixels show where
 * it was cut. Textures are counted per file path through TextureUsers and are loaded again after
 * their last link is gone.
 */
#include "lark/resources/ImageLinkCache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/data/pak_fixture.h"
#include "lark/graphics/MemoryImage.h"
#include "support/lark/ImageFiles.h"
#include "support/platform/TempDir.h"
#include "support/vorna/LogCapture.h"

namespace {

using Lark::ImageLinkCache;
using Lark::MemoryImage;
using Lark::Rect;

TEST(ImageLinkParse, LinesOfBothKindsWithCrLfOrLfEnds) {
  // rect needs exactly four comma-separated integers, with blanks allowed after the commas; any
  // other form, or a value beyond int, leaves 0,0,0,0, and a later line replaces an earlier one.
  struct Case {
    const char* name;
    std::string text;
    Rect rect;
    std::string texture;
  } cases[] = {
      {"CR LF", "rect=10,20,30,40\r\ntexture=..\\atlas.png\r\n", Rect(10, 20, 30, 40),
       "..\\atlas.png"},
      {"LF alone keeps every character", "rect=1,2,3,4\ntexture=atlas\n", Rect(1, 2, 3, 4),
       "atlas"},
      {"last line without end", "texture=a.png\nrect= 5, 6, 7, 8", Rect(5, 6, 7, 8), "a.png"},
      {"later line wins", "rect=1,1,1,1\nrect=2,2,2,2\n", Rect(2, 2, 2, 2), ""},
      {"three numbers leave 0,0,0,0", "rect=1,2,3\ntexture=t", Rect(), "t"},
      {"blank separator is no separator", "rect=1 2,3,4", Rect(), ""},
      {"negative values are read", "rect=-1,-2,3,4", Rect(-1, -2, 3, 4), ""},
      {"out of range", "rect=1,2,3,99999999999", Rect(), ""},
      {"other lines ignored", "# atlas\nscale=2\ntexture=x", Rect(), "x"},
  };
  for (const Case& c : cases) {
    const ImageLinkCache::Link link = ImageLinkCache::ParseLink(c.text);
    EXPECT_EQ(link.mRect, c.rect) << c.name;
    EXPECT_EQ(link.mTexture, c.texture) << c.name;
  }
}

TEST(ImageLinkParse, TextureNamesClimbFolders) {
  struct Case {
    const char* folder;
    const char* texture;
    const char* want;
  } cases[] = {
      {"data/gfx", "atlas.png", "data/gfx/atlas.png"},
      {"data/gfx", "..\\atlas.png", "data/atlas.png"},
      {"data/gfx", "..\\..\\atlas.png", "atlas.png"},
      {"gfx", "..\\..\\atlas.png", "..\\atlas.png"},  // climbing stops at the top
      {"", "atlas.png", "atlas.png"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ImageLinkCache::ResolveTexture(c.folder, c.texture), c.want) << c.texture;
}

class ImageLinkTest : public ::testing::Test {
 protected:
  ImageLinkTest() {
    std::vector<uint32_t> atlas(64 * 64);
    // Pixel i is y * 64 + x under the opaque alpha byte.
    for (size_t i = 0; i < atlas.size(); ++i) atlas[i] = 0xFF000000 | uint32_t(i);
    dir.write("atlas.png", testing_support::PngFileArgb(64, 64, atlas.data()));
  }
  std::string Texture() const { return dir.file("atlas.png"); }
  std::unique_ptr<MemoryImage> Link(const std::string& name) {
    // The unique_ptr's delete is what releases the link's hold on its texture, as the sharing test
    // shows.
    return std::unique_ptr<MemoryImage>(Lark::gImageLinkCache.ImageForLink(dir.file(name), true));
  }

  testing_support::TempDir dir;
  // GetImage on app consults link files first, as the button and plain-image tests show.
  Lark::LarkAppBase app;
};

TEST_F(ImageLinkTest, ButtonExampleCutsItsRectangleFromTheTopFolder) {
  dir.write("gfx/btn.ilnk", "rect=10,20,30,40\r\ntexture=..\\atlas.png\r\n");
  // A request for btn.png finds gfx/btn.ilnk; ..\atlas.png climbs from gfx to the top folder.
  std::unique_ptr<MemoryImage> image(app.GetImage(dir.file("gfx/btn.png"), true));
  ASSERT_NE(image, nullptr);
  EXPECT_TRUE(image->mLinkHeld);
  ASSERT_NE(image->mParent, nullptr);
  EXPECT_EQ(image->mParent->mFilePath, Texture());
  EXPECT_EQ(image->mSubRect, Rect(10, 20, 30, 40));
  EXPECT_EQ(image->GetWidth(), 30);
  EXPECT_EQ(image->GetHeight(), 40);
  // Pixel (0, 0) is atlas pixel (10, 20): 20 * 64 + 10 = 1290.
  EXPECT_EQ(uint32_t(image->get_pixel(0, 0).ToInt()), 0xFF000000 | (20 * 64 + 10));
}

TEST_F(ImageLinkTest, TextureIsSharedAndFreedWithItsLastLink) {
  dir.write("a.ilnk", "rect=0,0,8,8\ntexture=atlas.png\n");
  dir.write("b.ilnk", "rect=8,0,8,8\ntexture=atlas\n");
  auto a = Link("a.png");
  auto b = Link("b.tga");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // "atlas" without extension resolves to another file name, so it is a texture of its own.
  EXPECT_EQ(Lark::gImageLinkCache.TextureUsers(Texture()), 1);
  // Another extension of a finds the same a.ilnk and shares a's parent texture.
  auto a2 = Link("a.jpg");
  EXPECT_EQ(a2->mParent, a->mParent);
  EXPECT_EQ(Lark::gImageLinkCache.TextureUsers(Texture()), 2);
  a.reset();
  EXPECT_EQ(Lark::gImageLinkCache.TextureUsers(Texture()), 1);
  // a2's pixel (1, 1) is atlas pixel (1, 1), 64 + 1 = 65, still readable after a is gone.
  EXPECT_EQ(uint32_t(a2->get_pixel(1, 1).ToInt()), 0xFF000000 | 65);
  a2.reset();
  EXPECT_EQ(Lark::gImageLinkCache.TextureUsers(Texture()), 0);
  // The next link loads it again.
  a = Link("a.png");
  EXPECT_EQ(Lark::gImageLinkCache.TextureUsers(Texture()), 1);
}

TEST_F(ImageLinkTest, RectangleOutsideTheTextureIsClipped) {
  dir.write("c.ilnk", "rect=60,40,10,30\ntexture=atlas.png");
  dir.write("d.ilnk", "rect=100,100,5,5\ntexture=atlas.png");
  testing_support::LogCapture log;
  auto c = Link("c.png");
  ASSERT_NE(c, nullptr);
  EXPECT_NE(log.text().find("rectangle 60,40,10,30 clipped"), std::string::npos) << log.text();
  // 60 + 10 passes 64, so the width becomes 4; 40 + 30 passes it, so the height becomes 24.
  EXPECT_EQ(c->mSubRect, Rect(60, 40, 4, 24));
  auto d = Link("d.png");
  ASSERT_NE(d, nullptr);
  // A rectangle entirely outside the texture still gives an image, only an empty one.
  EXPECT_EQ(d->GetWidth(), 0);
}

TEST_F(ImageLinkTest, OnlyTheFirst1024BytesAreRead) {
  // The last line's final number, 45, straddles the cut.
  const std::string text =
      "texture=atlas.png\n" + std::string(993, '#') + "\nrect=1,2,3,45\ntexture=none.png";
  // "texture=atlas.png\n" is 18 bytes; 993 '#' and a newline reach 1012, and "rect=1,2,3," adds 11
  // more, so the 4 of 45 is byte 1023, the last one read.
  ASSERT_EQ(text.find("45"), 1023u);
  dir.write("e.ilnk", text);
  auto e = Link("e.png");
  ASSERT_NE(e, nullptr);
  // The 5 and the texture=none.png line are never seen, so the rect ends in 4 and atlas.png stays
  // the texture.
  EXPECT_EQ(e->mSubRect, Rect(1, 2, 3, 4));
}

TEST_F(ImageLinkTest, MissingLinkOrTextureGivesNull) {
  EXPECT_EQ(Link("nothing.png"), nullptr);
  dir.write("f.ilnk", "rect=0,0,1,1\ntexture=missing.png");
  EXPECT_EQ(Link("f.png"), nullptr);
  EXPECT_EQ(Link("f.png"), nullptr);  // the record stays and the texture is tried again
  // The application then decodes the image file itself.
  std::vector<uint32_t> pixels(4, 0xFF00FF00);
  dir.write("plain.png", testing_support::PngFileArgb(2, 2, pixels.data()));
  std::unique_ptr<MemoryImage> plain(app.GetImage(dir.file("plain.png"), true));
  ASSERT_NE(plain, nullptr);
  // Without a link file the image is decoded from plain.png itself and no link holds it.
  EXPECT_FALSE(plain->mLinkHeld);
  EXPECT_EQ(plain->mFilePath, dir.file("plain.png"));
  EXPECT_FALSE(plain->mPurgeAfterUpload);
}

TEST_F(ImageLinkTest, NameWithoutFolderResolvesInTheCurrentFolder) {
  // ScopedCurrentFolder makes dir the current folder for this test, so bare names resolve inside
  // it.
  pak_fixture::ScopedCurrentFolder here(dir.path());
  dir.write("g.ilnk", "rect=0,0,2,2\ntexture=atlas.png");
  std::unique_ptr<MemoryImage> g(Lark::gImageLinkCache.ImageForLink("g.png", true));
  ASSERT_NE(g, nullptr);
  // With no folder in g.png, the texture path stays the bare relative name.
  EXPECT_EQ(g->mParent->mFilePath, "atlas.png");
}

}  // namespace
