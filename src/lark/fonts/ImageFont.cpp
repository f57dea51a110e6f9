#include "lark/fonts/ImageFont.h"

#include "lark/graphics/MemoryImage.h"

namespace Lark {

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}
FontLayer::FontLayer(const FontLayer& other) : mFontData(other.mFontData) {}
FontLayer::~FontLayer() = default;
CharData* FontLayer::GetCharData(wchar_t) { return nullptr; }
const CharData* FontLayer::FindCharData(wchar_t) const { return nullptr; }

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer) {}
ActiveFontLayer::~ActiveFontLayer() = default;
const Rect* ActiveFontLayer::FindCharRect(wchar_t) const { return nullptr; }

FontData::FontData() {
  for (int i = 0; i < 256; ++i) mCharMap[i] = uint8_t(i);
}
FontData::~FontData() = default;
bool FontData::Error(const std::wstring& text) { return DescParserW::Error(text); }
bool FontData::HandleCommand(const ListDataElement&) { return false; }
bool FontData::Load(LarkAppBase*, const std::string&) { return true; }
bool FontData::LoadFromImage(MemoryImage*, const std::string&) { return false; }
bool FontData::GetLayer(const DataElement*, FontLayer*&) { return false; }
void FontData::Deref() {
  if (--mRefCount <= 0) delete this;
}

ImageFont::ImageFont(LarkAppBase*, const std::string&) : mFontData(new FontData) {
  mFontData->Ref();
}
ImageFont::ImageFont(MemoryImage*, const std::string&) : mFontData(new FontData) {
  mFontData->Ref();
}
ImageFont::ImageFont(MemoryImage*) : mFontData(new FontData) { mFontData->Ref(); }
ImageFont::ImageFont(const ImageFont& other) : Font(other), mFontData(other.mFontData) {
  mFontData->Ref();
}
ImageFont::~ImageFont() { mFontData->Deref(); }
int ImageFont::TextWidth(const std::wstring&) { return 0; }
int ImageFont::GlyphWidth(wchar_t) { return 0; }
int ImageFont::KernedGlyphWidth(wchar_t, wchar_t) { return 0; }
void ImageFont::DrawString(Graphics*, int, int, const std::wstring&, const Color&, const Rect&) {}
Font* ImageFont::Duplicate() { return new ImageFont(*this); }
void ImageFont::Prepare() {}
void ImageFont::DrawStringEx(Graphics*, int, int, const std::wstring&, const Color&, const Rect&,
                             std::vector<Rect>*, int*) {}
void ImageFont::DrawStringExNarrow(Graphics*, int, int, const std::string&, const Color&,
                                   const Rect&, std::vector<Rect>*, int*) {}
int ImageFont::GlyphWidthNarrow(char) { return 0; }
int ImageFont::KernedGlyphWidthNarrow(char, char) { return 0; }
int ImageFont::TextWidthNarrow(const std::string&) { return 0; }
void ImageFont::DrawStringNarrow(Graphics*, int, int, const std::string&, const Color&,
                                 const Rect&) {}
void ImageFont::SetPointSize(int pointSize) { mPointSize = pointSize; }
int ImageFont::GetPointSize() { return mPointSize; }
void ImageFont::SetScale(double scale) { mScale = scale; }
int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }
bool ImageFont::AddTag(const std::string&) { return false; }
bool ImageFont::RemoveTag(const std::string&) { return false; }
bool ImageFont::HasTag(const std::string&) { return false; }
std::wstring ImageFont::GetDefineText(const std::string&) { return {}; }
void ImageFont::EnsurePrepared() {}

}  // namespace Lark
