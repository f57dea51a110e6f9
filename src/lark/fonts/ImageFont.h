#pragma once
// Bitmap fonts: glyphs cut out of images and placed by per-character metrics. A description
// (FontData, read from a font-descriptor file) holds layers, each with its glyph image, glyph
// rectangles, widths, offsets, kerning, colour multiply and add, draw mode, draw order and the
// point sizes and tags it is used for. An ImageFont draws every character once per active layer,
// in draw order.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lark/Color.h"
#include "lark/Point.h"
#include "lark/Rect.h"
#include "lark/fonts/DescParser.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/SharedImage.h"

namespace Lark {

class FontData;
class LarkAppBase;
class MemoryImage;

struct CharData {
  Rect mImageRect;
  Point mOffset;
  std::map<wchar_t, int8_t> mKerningOffsets;  // by the following character
  int mWidth = 0;                             // the advance
  int mOrder = 0;
};

class FontLayer {
 public:
  explicit FontLayer(FontData* owner);
  // Copies characters, tags and metrics; the image is shared.
  FontLayer(const FontLayer& other);
  FontLayer& operator=(const FontLayer&) = delete;
  virtual ~FontLayer();

  // The data of a character, making its block of 256 when missing.
  CharData* GetCharData(wchar_t c);
  // The data of a character: its block's, else block 0's entry of the same low 8 bits; null
  // when neither block exists.
  const CharData* FindCharData(wchar_t c) const;

  FontData* mFontData;
  std::vector<std::wstring> mRequiredTags;
  std::vector<std::wstring> mExcludedTags;
  std::unique_ptr<CharData[]> mCharDataBlocks[256];
  Color mColorMult = Color(255, 255, 255, 255);
  Color mColorAdd = Color(0, 0, 0, 0);
  SharedImageHandle mImage;
  int mDrawMode = -1;  // -1: the context's
  Point mOffset;
  int mSpacing = 0;
  int mMinPointSize = -1;
  int mMaxPointSize = -1;  // -1: no limit
  int mPointSize = 0;      // the size the glyphs were made for; 0: no scaling by point size
  int mAscent = 0;
  int mAscentPadding = 0;
  int mHeight = 0;
  int mDefaultHeight = 0;
  int mLineSpacingOffset = 0;
  int mBaseOrder = 0;
};

// A layer prepared for the font's current point size, scale and tags.
class ActiveFontLayer {
 public:
  ActiveFontLayer() = default;
  // An owned image is copied, so each layer owns its own.
  ActiveFontLayer(const ActiveFontLayer& other);
  ActiveFontLayer& operator=(const ActiveFontLayer&) = delete;
  virtual ~ActiveFontLayer();

  // The glyph rectangle of a character: its block's, else block 0's; null when neither exists.
  const Rect* FindCharRect(wchar_t c) const;

  FontLayer* mBaseFontLayer = nullptr;
  MemoryImage* mScaledImage = nullptr;
  bool mOwnsImage = false;
  std::unique_ptr<Rect[]> mScaledCharImageRects[256];
};

class FontData : public DescParserW {
 public:
  FontData();
  ~FontData() override;

  // Reports the error in a message box when the font was loaded for an application.
  bool Error(const std::wstring& text) override;
  bool HandleCommand(const ListDataElement& params) override;

  // Reads a descriptor; mInitialized tells whether it succeeded. False only when already loaded.
  bool Load(LarkAppBase* app, const std::string& path);
  // One layer over a strip image (not owned) whose glyph widths come from a text file.
  bool LoadFromImage(MemoryImage* image, const std::string& path);
  // The layer a single value names; an unknown name is an error.
  bool GetLayer(const DataElement* element, FontLayer*& layer);

  void Ref() { ++mRefCount; }
  // Deletes the description with the last reference.
  void Deref();

  bool mInitialized = false;
  int mRefCount = 0;
  LarkAppBase* mApp = nullptr;
  int mDefaultPointSize = 0;
  uint8_t mCharMap[256];
  std::map<std::string, SharedImageHandle> mImageMap;
  std::list<FontLayer> mFontLayerList;
  std::map<std::wstring, FontLayer*> mFontLayerMap;
  std::string mSourceFile;
  std::string mFontErrorHeader;
  // The characters drawn white whatever the colour (the "nocolorcharlist" define); read once.
  std::wstring mNoColorChars;
  bool mNoColorCharsRead = false;

 private:
  bool CheckCount(const ListDataElement& params, size_t count);
  bool GetInt(const DataElement* element, int& value);
  bool GetChar(const std::wstring& text, wchar_t& c);
  // Loads a layer image through the application's shared images.
  MemoryImage* LoadLayerImage(const std::string& path, SharedImageHandle& handle);
};

class ImageFont : public Font {
 public:
  // From a descriptor file, prepared at the description's default point size.
  ImageFont(LarkAppBase* app, const std::string& descriptorPath);
  // From a strip image (not owned) and its width file.
  ImageFont(MemoryImage* image, const std::string& widthFilePath);
  // One layer, named by the empty name, over an image (not owned) whose height gives the
  // layer's default height and ascent; not prepared.
  explicit ImageFont(MemoryImage* image);
  // Shares the description.
  ImageFont(const ImageFont& other);
  ~ImageFont() override;

  int TextWidth(const std::wstring& text) override;
  int GlyphWidth(wchar_t c) override;
  int KernedGlyphWidth(wchar_t c, wchar_t previous) override;
  void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                  const Rect& clip) override;
  Font* Duplicate() override;

  // Builds the active layers for the point size, scale and tags, and the metrics.
  virtual void Prepare();
  // Draws every glyph of every active layer in draw order through the context's image draws;
  // rects (when given) receives each queued glyph's rectangle and width the advance. The clip
  // argument is not used: the context's clip applies.
  virtual void DrawStringEx(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                            const Rect& clip, std::vector<Rect>* rects, int* width);
  // The 8-bit twins: every byte is one character.
  virtual void DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text,
                                  const Color& color, const Rect& clip, std::vector<Rect>* rects,
                                  int* width);
  virtual int GlyphWidthNarrow(char c);
  virtual int KernedGlyphWidthNarrow(char c, char previous);
  virtual int TextWidthNarrow(const std::string& text);
  virtual void DrawStringNarrow(Graphics* g, int x, int y, const std::string& text,
                                const Color& color, const Rect& clip);
  // These leave the layers to be prepared again.
  virtual void SetPointSize(int pointSize);
  virtual int GetPointSize();
  virtual void SetScale(double scale);
  virtual int GetDefaultPointSize();
  virtual bool AddTag(const std::string& tag);
  virtual bool RemoveTag(const std::string& tag);
  virtual bool HasTag(const std::string& tag);
  // The text of a define, or empty.
  virtual std::wstring GetDefineText(const std::string& name);
  // Prepares the layers when they are stale.
  virtual void EnsurePrepared();

  FontData* mFontData;
  int mPointSize = 0;
  std::vector<std::wstring> mTagVector;  // upper-cased
  bool mActiveListValid = false;
  std::list<ActiveFontLayer> mActiveLayerList;
  double mScale = 1.0;

 private:
  // The scale of a layer at the current point size and scale.
  double LayerRatio(const FontLayer& layer) const;
  template <class Text>
  void DrawGlyphs(Graphics* g, int x, int y, const Text& text, bool narrow, const Color& color,
                  std::vector<Rect>* rects, int* width);
  int KernedWidth(wchar_t c, wchar_t previous);
  wchar_t MapChar(wchar_t c) const;
};

}  // namespace Lark
