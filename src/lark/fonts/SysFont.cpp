#include "lark/fonts/SysFont.h"

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"

namespace Lark {

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  Init(gAppBase, face, pointSize, bold, italic, underline, false);
}

SysFont::SysFont(LarkAppBase* app, const std::string& face, int pointSize, int, bool bold,
                 bool italic, bool underline) {
  Init(app, face, pointSize, bold, italic, underline, true);
}

SysFont::SysFont(const SysFont& other)
    : Font(),
      mApp(other.mApp),
      mFace(other.mFace),
      mPixelSize(other.mPixelSize),
      mUnderline(other.mUnderline) {
  mAscent = other.mAscent;
  mHeight = other.mHeight;
}

SysFont::~SysFont() = default;

void SysFont::Init(LarkAppBase* app, const std::string&, int, bool, bool, bool underline, bool) {
  mApp = app;
  mUnderline = underline;
}

int SysFont::TextWidth(const std::wstring&) { return 0; }

void SysFont::DrawString(Graphics*, int, int, const std::wstring&, const Color&, const Rect&) {}

Font* SysFont::Duplicate() { return new SysFont(*this); }

ImageFont* SysFont::CreateImageFont() { return nullptr; }

}  // namespace Lark
