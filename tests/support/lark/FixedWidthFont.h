#pragma once
// A font of fixed metrics for layout tests and golden pictures: every character is 6 pixels wide
// unless given another width, with optional kerning pairs; ascent 8, height 10, line-spacing
// offset 2. It records each draw as "text@x,y" (plus "/alpha" when the alpha is not 255) and
// paints each character other than the space as a solid box one pixel narrower than its advance,
// from the top of the ascent down to the baseline.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "lark/fonts/Font.h"

namespace testing_support {

class FixedWidthFont : public Lark::Font {
 public:
  FixedWidthFont();

  void set_width(wchar_t c, int width) { widths_[c] = width; }
  // The advance of `c` after `previous` changes by `delta`.
  void set_kerning(wchar_t previous, wchar_t c, int delta) { kerning_[{previous, c}] = delta; }

  int TextWidth(const std::wstring& text) override;
  int GlyphWidth(wchar_t c) override;
  int KernedGlyphWidth(wchar_t c, wchar_t previous) override;
  void DrawString(Lark::Graphics* g, int x, int y, const std::wstring& text,
                  const Lark::Color& color, const Lark::Rect& clip) override;
  Lark::Font* Duplicate() override { return new FixedWidthFont(*this); }

  std::vector<std::string> drawn;
  std::vector<Lark::Rect> clips;

 private:
  std::map<wchar_t, int> widths_;
  std::map<std::pair<wchar_t, wchar_t>, int> kerning_;
};

}  // namespace testing_support
