/*
 * Implements the test font's metrics and drawing. Widths come from the map, with 6 as default, and
 * a kerning pair's delta is added to the second character's width. TextWidth sums kerned advances
 * starting from a previous character of 0, so "AV" with a pair delta of -1 measures 6 + 5 = 11.
 */
#include "support/lark/FixedWidthFont.h"

#include "lark/graphics/Graphics.h"

namespace testing_support {

FixedWidthFont::FixedWidthFont() {
  mAscent = 8;
  mHeight = 10;
  mLineSpacingOffset = 2;
}

int FixedWidthFont::GlyphWidth(wchar_t c) {
  auto found = widths_.find(c);
  return found == widths_.end() ? 6 : found->second;
}

int FixedWidthFont::KernedGlyphWidth(wchar_t c, wchar_t previous) {
  auto found = kerning_.find({previous, c});
  return GlyphWidth(c) + (found == kerning_.end() ? 0 : found->second);
}

int FixedWidthFont::TextWidth(const std::wstring& text) {
  int width = 0;
  wchar_t previous = 0;
  for (wchar_t c : text) {
    width += KernedGlyphWidth(c, previous);
    previous = c;
  }
  return width;
}

void FixedWidthFont::DrawString(Lark::Graphics* g, int x, int y, const std::wstring& text,
                                const Lark::Color& color, const Lark::Rect& clip) {
  std::string narrow;
  for (wchar_t c : text) narrow += c < 128 ? char(c) : '?';
  narrow += "@" + std::to_string(x) + "," + std::to_string(y);
  if (color.mAlpha != 255) narrow += "/" + std::to_string(color.mAlpha);
  drawn.push_back(narrow);
  clips.push_back(clip);

  const Lark::Color old_color = g->GetColor();
  g->SetColor(color);
  int pen = x;
  wchar_t previous = 0;
  for (wchar_t c : text) {
    const int advance = KernedGlyphWidth(c, previous);
    // The box uses the glyph's own width minus one, not the kerned advance, so kerning moves boxes
    // without resizing them.
    if (c != L' ') g->FillRect(pen, y - mAscent, GlyphWidth(c) - 1, mAscent);
    pen += advance;
    previous = c;
  }
  g->SetColor(old_color);
}

}  // namespace testing_support
