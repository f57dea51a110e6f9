/*
 * Provides two recording test doubles: an Image whose drawing overrides draw nothing, and a Font.
 * Each drawing override of the image formats its arguments into one text line and appends it to
 * calls, alongside the graphics context held in mLastContext at that moment. The font measures
 * every character as 10 pixels, and its DrawString appends the text, position and colour to drawn.
 * Str formats rectangles and colours for these lines. Name labels a source image through the names
 * table; names must be filled before drawing, or the source is logged as "?". Tests compare the
 * recorded text exactly, so the order and spacing of each line matter.
 */
#pragma once
// A destination image that draws nothing and logs each drawing call it receives as one line of
// text, and a font of fixed-width characters that logs what it is asked to draw.
#include <sstream>
#include <string>
#include <vector>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"

namespace Lark {

// Writes the fields in x, y, width, height order, so Rect(1, 2, 3, 4) prints as "(1,2,3,4)".
inline std::string Str(const Rect& r) {
  std::ostringstream out;
  out << "(" << r.mX << "," << r.mY << "," << r.mWidth << "," << r.mHeight << ")";
  return out.str();
}
// Prints the ToInt value in lowercase hex with no zero padding: 0xff0000ff prints as "#ff0000ff",
// and zero prints as "#0".
inline std::string Str(const Color& c) {
  std::ostringstream out;
  out << "#" << std::hex << uint32_t(c.ToInt());
  return out.str();
}

class RecordingImage : public Image {
 public:
  // Sets only the size fields inherited from Image; the constructor allocates no pixels, so the
  // object serves only to record calls.
  RecordingImage(int width, int height) {
    mWidth = width;
    mHeight = height;
  }

  void FillRect(const Rect& r, const Color& c, int mode) override {
    Log("FillRect " + Str(r) + " " + Str(c) + " " + std::to_string(mode));
  }
  void DrawRect(const Rect& r, const Color& c, int mode) override {
    Log("DrawRect " + Str(r) + " " + Str(c) + " " + std::to_string(mode));
  }
  // The colour and mode are left out of the line. The doubles print through the stream's default
  // format, so 0.5 appears as "0.5" and 3 as "3".
  void DrawLine(double x1, double y1, double x2, double y2, const Color&, int) override {
    std::ostringstream out;
    out << "DrawLine " << x1 << "," << y1 << " " << x2 << "," << y2;
    Log(out.str());
  }
  void Blt(Image* src, int x, int y, const Rect& s, const Color& c, int mode) override {
    Log("Blt " + Name(src) + " " + std::to_string(x) + "," + std::to_string(y) + " " + Str(s) +
        " " + Str(c) + " " + std::to_string(mode));
  }
  // Unlike Blt, the mode argument is not part of the line.
  void BltFlipped(Image* src, int x, int y, const Rect& s, const Color& c, int) override {
    Log("BltFlipped " + Name(src) + " " + std::to_string(x) + "," + std::to_string(y) + " " +
        Str(s) + " " + Str(c));
  }
  // Logs the clip rectangle but not the colour or the mode.
  void BltFloat(Image* src, float x, float y, const Rect& s, const Rect& clip, const Color&,
                int) override {
    std::ostringstream out;
    out << "BltFloat " << Name(src) << " " << x << "," << y << " " << Str(s) << " " << Str(clip);
    Log(out.str());
  }
  // The clip, colour and mode are dropped; only the position, source rectangle, angle and centre
  // are logged.
  void BltWithRotation(Image* src, float x, float y, const Rect& s, const Rect&, const Color&, int,
                       double angle, float cx, float cy) override {
    std::ostringstream out;
    out << "BltWithRotation " << Name(src) << " " << x << "," << y << " " << Str(s) << " " << angle
        << " " << cx << "," << cy;
    Log(out.str());
  }
  // The " nearest" suffix appears only when nearest is true, so a line without it means filtered
  // stretching was asked for.
  void StretchBlt(Image* src, const Rect& d, const Rect& s, const Rect& clip, const Color& c, int,
                  bool nearest) override {
    Log("StretchBlt " + Name(src) + " " + Str(d) + " " + Str(s) + " " + Str(clip) + " " + Str(c) +
        (nearest ? " nearest" : ""));
  }
  void StretchBltFlipped(Image* src, const Rect& d, const Rect& s, const Rect&, const Color&, int,
                         bool) override {
    Log("StretchBltFlipped " + Name(src) + " " + Str(d) + " " + Str(s));
  }
  void BltTransformed(Image* src, float x, float y, const Matrix3&, const Rect&, const Color&, int,
                      const Rect& s, bool filter) override {
    std::ostringstream out;
    out << "BltTransformed " << Name(src) << " " << x << "," << y << " " << Str(s)
        << (filter ? " filter" : "");
    Log(out.str());
  }
  // Only the vertex count and offset reach the log; the texture and vertex data are not recorded.
  void BltTexturedTriangles(Image*, const TexturedVertex*, int count, const Rect&, const Color&,
                            int, float ox, float oy, bool) override {
    std::ostringstream out;
    out << "BltTexturedTriangles " << count << " " << ox << "," << oy;
    Log(out.str());
  }

  // Appends to calls and contexts together, so entry i of contexts is the context in place when
  // call i was made.
  void Log(const std::string& line) {
    calls.push_back(line);
    contexts.push_back(mLastContext);
  }
  // Searches names linearly and returns the first pair whose pointer matches, so a later duplicate
  // entry for the same image is never used.
  std::string Name(Image* image) const {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i].first == image) return names[i].second;
    return "?";
  }

  std::vector<std::string> calls;
  std::vector<Graphics*> contexts;  // the last context at each call
  std::vector<std::pair<Image*, std::string>> names;
};

// Every character is 10 pixels wide; ascent 8, height 12.
class FixedFont : public Font {
 public:
  FixedFont() {
    mAscent = 8;
    mHeight = 12;
  }
  // Counts wchar_t units, so a three-character string measures 30.
  int TextWidth(const std::wstring& text) override { return 10 * int(text.size()); }
  void DrawString(Graphics*, int x, int y, const std::wstring& text, const Color& color,
                  const Rect&) override {
    // Builds a narrow string by converting each wchar_t to char, which leaves ASCII text
    // unchanged.
    std::string narrow(text.begin(), text.end());
    // No separator sits between y and the colour: "Hi" at 5,7 in a colour whose ToInt is
    // 0xff0000ff records "Hi@5,7#ff0000ff".
    drawn.push_back(narrow + "@" + std::to_string(x) + "," + std::to_string(y) + Str(color));
  }
  // The copy also carries the drawn entries recorded so far.
  Font* Duplicate() override { return new FixedFont(*this); }

  std::vector<std::string> drawn;
};

}  // namespace Lark
