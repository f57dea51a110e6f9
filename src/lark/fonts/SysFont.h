#pragma once
// A font of the system's installed faces. It measures with the font service and draws through a
// one-layer image font made on its first draw, into which every character it can draw (codes 31
// to 255 and U+0400 to U+04FF) is rendered once.
#include <memory>
#include <string>

#include "lark/fonts/Font.h"

namespace platform {
class FontFace;
}

namespace Lark {

class ImageFont;
class LarkAppBase;

class SysFont : public Font {
 public:
  // For the process-wide application, sized at 96 dots per inch.
  SysFont(const std::string& face, int pointSize, bool bold = false, bool italic = false,
          bool underline = false);
  // Sized at the display's dots per inch. The character set does not change the face.
  SysFont(LarkAppBase* app, const std::string& face, int pointSize, int charSet, bool bold = false,
          bool italic = false, bool underline = false);
  // The same face and metrics; no converted font.
  SysFont(const SysFont& other);
  ~SysFont() override;

  int TextWidth(const std::wstring& text) override;
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                  const Rect& clip) override;
  Font* Duplicate() override;

  // The conversion into an image font, which owns its glyph strip; called by the first
  // DrawString. Null when the strip would be too large.
  ImageFont* CreateImageFont();

  // The face's pixel size (its em size).
  int GetPixelSize() const { return mPixelSize; }
  bool IsUnderlined() const { return mUnderline; }

  LarkAppBase* mApp = nullptr;
  ImageFont* GetConvertedFont() const { return mImageFont.get(); }

 private:
  void Init(LarkAppBase* app, const std::string& face, int pointSize, bool bold, bool italic,
            bool underline, bool useDeviceResolution);

  std::shared_ptr<platform::FontFace> mFace;
  std::unique_ptr<ImageFont> mImageFont;
  int mPixelSize = 0;
  bool mUnderline = false;
  bool mConversionFailed = false;  // the strip could not be had: measures, draws nothing
};

}  // namespace Lark
