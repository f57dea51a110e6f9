// Any bytes as a link file: parsed without fault, and a link image cut from a small texture
// stays within it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "lark/resources/ImageLinkCache.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("image_link");
  const std::string text(reinterpret_cast<const char*>(data), size);
  Lark::ImageLinkCache::ParseLink(text);

  // A fresh cache each time, so the link file is read again; its texture name is replaced by
  // a texture of our own.
  static bool textureWritten = false;
  if (!textureWritten) {
    ImageLib::Image texture;
    texture.Create(8, 8);
    textureWritten = ImageLib::WritePNGImage(files.path("-atlas.png"), texture);
  }
  std::string link = text;
  const std::string texture = files.path("-atlas.png");
  link += "\ntexture=" + texture.substr(texture.rfind('/') + 1);
  if (!files.write(".ilnk", reinterpret_cast<const uint8_t*>(link.data()), link.size())) return 0;
  Lark::LarkAppBase app;
  Lark::ImageLinkCache cache;
  std::unique_ptr<Lark::MemoryImage> image(cache.ImageForLink(files.path(".png"), true));
  if (image == nullptr) return 0;
  const Lark::Rect& r = image->mSubRect;
  if (r.mX < 0 || r.mY < 0 || r.mWidth < 0 || r.mHeight < 0 || r.mX + r.mWidth > 8 ||
      r.mY + r.mHeight > 8)
    std::abort();
  image->mLinkHeld = false;  // the cache here is not the process-wide one
  for (int y = 0; y < image->GetHeight(); ++y)
    for (int x = 0; x < image->GetWidth(); ++x) image->get_pixel(x, y);
  return 0;
}
