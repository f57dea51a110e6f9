#pragma once
// The font interface through which text is measured and drawn. Measures are whole pixels; a
// string is drawn with its baseline at the given y.
#include <string>

#include "lark/Color.h"
#include "lark/Rect.h"

namespace Lark {

class Graphics;

class Font {
 public:
  Font() = default;
  Font(const Font&) = default;
  Font& operator=(const Font&) = delete;
  virtual ~Font();

  virtual int Ascent();
  virtual int AscentPadding();
  // Height - ascent.
  virtual int Descent();
  virtual int GetHeight();
  virtual int ExtraLineSpacing();
  // Height + extra line spacing.
  virtual int LineSpacing();
  // 0 in the base.
  virtual int TextWidth(const std::wstring& text);
  // The width of the one-character text.
  virtual int GlyphWidth(wchar_t c);
  // The width of c drawn after previous (0 for none); the base ignores previous.
  virtual int KernedGlyphWidth(wchar_t c, wchar_t previous);
  // Draws at baseline (x, y) in the context's translation; the base draws nothing.
  virtual void DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                          const Rect& clip);
  // A heap copy, deleted by the caller.
  virtual Font* Duplicate() = 0;

  int mAscent = 0;
  int mAscentPadding = 0;
  int mHeight = 0;
  int mLineSpacingOffset = 0;
};

// A watch on the text the fonts draw, for the tests: with an observer installed, every string
// an image font draws is reported with its context and its baseline point, before any of it is
// drawn. Nothing is installed in the game. Main thread only.
class TextDrawObserver {
 public:
  virtual ~TextDrawObserver() = default;
  virtual void OnDrawText(const Graphics& g, const std::wstring& text, int x, int y) = 0;
};
// The installed observer, or null; the caller keeps it alive while it is installed. Answers the
// one it replaces.
TextDrawObserver* SetTextDrawObserver(TextDrawObserver* observer);
TextDrawObserver* CurrentTextDrawObserver();

}  // namespace Lark
