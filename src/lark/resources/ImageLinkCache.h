#pragma once
// Image links: a text file "<name>.ilnk" beside (or instead of) an image file names a rectangle
// of a larger texture image. The cache reads each link file once, loads each texture once and
// shares it among every link image cut from it; the texture is freed with its last link image.
//
// A link file holds lines "rect=x,y,width,height" and "texture=<file name>", the texture named
// relative to the link file's folder ("..\" climbs one folder; without an extension every image
// format is tried). Only the first 1024 bytes are read. The rectangle is clipped to the texture.
#include <map>
#include <memory>
#include <string>

#include "lark/Rect.h"

namespace ImageLib {
class Image;
}

namespace Lark {

class LarkAppBase;
class MemoryImage;

class ImageLinkCache {
 public:
  static constexpr size_t kMaxLinkFileBytes = 1024;

  struct Link {
    Rect mRect;
    std::string mTexture;  // relative to the link file's folder
  };

  // A new link image for the image file name, owned by the caller; null when no link file
  // stands for the name or its texture cannot be loaded.
  MemoryImage* ImageForLink(const std::string& name, bool commitBits);
  // Drops one reference of a texture; the last one frees it.
  void ReleaseLink(MemoryImage* texture);

  // The link file's lines read into a record (later lines of a kind replace earlier ones).
  static Link ParseLink(const std::string& text);
  // The texture's file name: the folder joined with the relative name, each leading "..\" of
  // the name climbing one folder.
  static std::string ResolveTexture(std::string folder, std::string texture);

  // How many link images hold the texture of that file name (0 when it is not loaded).
  int TextureUsers(const std::string& fileName) const;

 private:
  struct Users {
    std::string mFileName;
    int mCount = 0;
  };

  std::map<std::string, Link> mLinks;
  std::map<std::string, std::shared_ptr<MemoryImage>> mTextures;
  std::map<MemoryImage*, Users> mTextureUsers;
};

// The process-wide cache.
extern ImageLinkCache gImageLinkCache;

// A new image of the application's display (a plain memory image without an application) named
// by the file name, holding a copy of the decoded pixels.
MemoryImage* NewImageFromFile(LarkAppBase* app, const ImageLib::Image& decoded,
                              const std::string& name, bool commitBits);

}  // namespace Lark
