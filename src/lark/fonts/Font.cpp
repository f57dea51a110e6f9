/*
 * Keeps the one installed text-draw observer and gives the base font its defaults: the metrics
 * come straight from the stored fields, any text measures 0, and a glyph is measured as
 * one-character text, so a font that overrides only TextWidth also gets glyph and kerned widths.
 */
#include "lark/fonts/Font.h"

namespace Lark {

namespace {
TextDrawObserver* gTextDrawObserver = nullptr;
}  // namespace

TextDrawObserver* SetTextDrawObserver(TextDrawObserver* observer) {
  // The old observer is handed back so that a caller can put it back later.
  TextDrawObserver* previous = gTextDrawObserver;
  gTextDrawObserver = observer;
  return previous;
}

TextDrawObserver* CurrentTextDrawObserver() { return gTextDrawObserver; }

Font::~Font() = default;

int Font::Ascent() { return mAscent; }
int Font::AscentPadding() { return mAscentPadding; }
int Font::Descent() { return mHeight - mAscent; }
int Font::GetHeight() { return mHeight; }
int Font::ExtraLineSpacing() { return mLineSpacingOffset; }
int Font::LineSpacing() { return mHeight + mLineSpacingOffset; }
int Font::TextWidth(const std::wstring&) { return 0; }
int Font::GlyphWidth(wchar_t c) { return TextWidth(std::wstring(1, c)); }
int Font::KernedGlyphWidth(wchar_t c, wchar_t) { return GlyphWidth(c); }
void Font::DrawString(Graphics*, int, int, const std::wstring&, const Color&, const Rect&) {}

}  // namespace Lark
