/*
 * Maps an image name to a link image cut from a shared texture. ImageForLink turns the name into a
 * ".ilnk" name and parses that file once into a Link (ParseLink, ParseRect). It resolves the
 * texture path (ResolveTexture), decodes the texture once through ImageLib, and returns a new
 * image showing the clipped rectangle. Link records, textures and per-texture user counts live in
 * three maps. Each ImageForLink adds one user to its texture, and each ReleaseLink with that
 * texture takes one away; the last release frees it.
 */
#include "lark/resources/ImageLinkCache.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/resources/ImageLib.h"
#include "vorna/Log.h"

namespace Lark {

ImageLinkCache gImageLinkCache;

namespace {

vorna::LogChannel& LinkLog() {
  static vorna::LogChannel channel("Lark.ImageLink", vorna::kLogError, 0);
  return channel;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Four integers, each after optional blanks, separated by one non-blank character.
bool ParseRect(const std::string& text, Rect& rect) {
  int values[4];
  const char* p = text.c_str();
  // Text after the fourth number is ignored, and the separator may be any non-blank character:
  // "10, 20,30x40" gives 10,20,30,40, while "10 ,20,30,40" fails because a blank stands where the
  // separator belongs.
  for (int i = 0; i < 4; ++i) {
    if (i > 0) {
      if (*p == '\0' || IsBlank(*p)) return false;
      ++p;
    }
    while (IsBlank(*p)) ++p;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(p, &end, 10);
    // end == p means no digits were read; the bounds also reject -2147483648, since the lower
    // limit is -0x7FFFFFFF.
    if (end == p || errno == ERANGE || value < -0x7FFFFFFFL || value > 0x7FFFFFFFL) return false;
    values[i] = int(value);
    p = end;
  }
  rect = Rect(values[0], values[1], values[2], values[3]);
  return true;
}

}  // namespace

ImageLinkCache::Link ImageLinkCache::ParseLink(const std::string& text) {
  Link link;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    // A CR before the LF belongs to the line end; lines ended by LF alone keep every character.
    if (end > start && end < text.size() && text[end - 1] == '\r') --end;
    const std::string line = text.substr(start, end - start);
    // Keys must start in the first column; other lines, unknown keys included, are ignored. A rect
    // line that fails to parse sets a default Rect rather than keeping an earlier rectangle.
    if (line.compare(0, 5, "rect=") == 0) {
      Rect rect;
      link.mRect = ParseRect(line.substr(5), rect) ? rect : Rect();
    } else if (line.compare(0, 8, "texture=") == 0) {
      link.mTexture = line.substr(8);
    }
    start = next;
  }
  return link;
}

std::string ImageLinkCache::ResolveTexture(std::string folder, std::string texture) {
  // Each pass removes the first three characters and one folder level: folder "ui/menus" with
  // "..\..\bg.png" gives "bg.png". The second pass finds no '/' in "ui", clears it and stops, so
  // any later "..\" stays in the name.
  while (texture.find("..\\") != std::string::npos) {
    texture.erase(0, 3);
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) {
      folder.clear();
      break;
    }
    folder.erase(slash);
  }
  return folder.empty() ? texture : folder + "/" + texture;
}

MemoryImage* ImageLinkCache::ImageForLink(const std::string& name, bool commitBits) {
  const size_t slash = name.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : name.substr(0, slash);
  // A dot counts only after the last '/': "img/ui/button.png" gives "img/ui/button.ilnk", and
  // "img.v2/button" gives "img.v2/button.ilnk".
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && slash != std::string::npos && dot < slash)
    dot = std::string::npos;
  const std::string linkName = name.substr(0, dot) + ".ilnk";

  // A link file that cannot be opened is not remembered, so each later call for that name tries
  // again.
  auto found = mLinks.find(linkName);
  if (found == mLinks.end()) {
    ArchiveFile* file = PakFileOpen(linkName.c_str(), "rb");
    if (file == nullptr) return nullptr;
    std::string text(kMaxLinkFileBytes, '\0');
    text.resize(PakFileRead(text.data(), 1, text.size(), file));
    PakFileClose(file);
    found = mLinks.emplace(linkName, ParseLink(text)).first;
  }
  const Link& link = found->second;
  const std::string fileName = ResolveTexture(folder, link.mTexture);

  MemoryImage* texture = nullptr;
  auto loaded = mTextures.find(fileName);
  if (loaded == mTextures.end()) {
    std::unique_ptr<ImageLib::Image> decoded = ImageLib::GetImage(fileName, true);
    if (decoded == nullptr) return nullptr;
    texture = NewImageFromFile(gAppBase, *decoded, fileName, commitBits);
    // mTextures owns the texture. mTextureUsers maps its pointer back to the file name, so
    // ReleaseLink, given only the pointer, can find the entry to erase.
    mTextures.emplace(fileName, std::shared_ptr<MemoryImage>(texture));
    mTextureUsers[texture] = Users{fileName, 1};
  } else {
    texture = loaded->second.get();
    if (texture == nullptr) return nullptr;
    ++mTextureUsers[texture].mCount;
  }

  // A rectangle reaching past the texture is logged, and the clipped one is used.
  const Rect bounds(0, 0, texture->GetWidth(), texture->GetHeight());
  const Rect rect = link.mRect.Intersection(bounds);
  if (rect != link.mRect)
    LinkLog().line() << "link '" << linkName << "': rectangle " << link.mRect.mX << ","
                     << link.mRect.mY << "," << link.mRect.mWidth << "," << link.mRect.mHeight
                     << " clipped to the texture '" << fileName << "' (" << bounds.mWidth << "x"
                     << bounds.mHeight << ")" << std::endl;
  MemoryImage* image = gAppBase != nullptr ? gAppBase->CreateSurfaceImage() : new MemoryImage();
  image->mLinkHeld = true;
  image->SetSubImage(texture, rect);
  return image;
}

void ImageLinkCache::ReleaseLink(MemoryImage* texture) {
  auto users = mTextureUsers.find(texture);
  if (users == mTextureUsers.end()) return;
  if (--users->second.mCount > 0) return;
  // The name is copied first because erasing the Users record destroys the string it lives in;
  // erasing from mTextures then drops the cache's ownership of the texture.
  const std::string fileName = users->second.mFileName;
  mTextureUsers.erase(users);
  mTextures.erase(fileName);
}

int ImageLinkCache::TextureUsers(const std::string& fileName) const {
  auto texture = mTextures.find(fileName);
  if (texture == mTextures.end()) return 0;
  auto users = mTextureUsers.find(texture->second.get());
  return users == mTextureUsers.end() ? 0 : users->second.mCount;
}

MemoryImage* NewImageFromFile(LarkAppBase* app, const ImageLib::Image& decoded,
                              const std::string& name, bool commitBits) {
  MemoryImage* image = app != nullptr ? app->CreateSurfaceImage() : new MemoryImage();
  image->mFilePath = name;
  image->SetBits(decoded.mBits.get(), decoded.mWidth, decoded.mHeight, commitBits);
  return image;
}

}  // namespace Lark
