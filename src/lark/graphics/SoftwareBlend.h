#pragma once
// The compositing formulas of the memory image's software drawing. Integer arithmetic with fixed
// rounding: divisions by 255 truncate; red and blue are blended together in one 32-bit word and
// green alone.
#include <cstdint>

#include "lark/Color.h"
#include "lark/Rect.h"

namespace Lark {

class Image;
class MemoryImage;

namespace blend {

inline bool IsWhite(const Color& c) {
  return c.mRed == 255 && c.mGreen == 255 && c.mBlue == 255 && c.mAlpha == 255;
}

// Source over destination for a source alpha sa (0 to 255) and the destination's own alpha.
// Returns the weights f (source) and i (destination) and the result alpha; false when sa is 0.
inline bool OverWeights(uint32_t sa, uint32_t da, uint32_t& f, uint32_t& i, uint32_t& a) {
  if (sa == 0) return false;
  a = da + ((255 - da) * sa) / 255;
  f = (sa * 255) / a;
  i = 256 - f;
  return true;
}

inline uint32_t OverWhite(uint32_t d, uint32_t s, uint32_t sa) {
  uint32_t f, i, a;
  if (!OverWeights(sa, d >> 24, f, i, a)) return d;
  const uint32_t rb = ((((d & 0xFF00FF) * i) >> 8) + (((s & 0xFF00FF) * f) >> 8)) & 0xFF00FF;
  const uint32_t g = ((((d & 0xFF00) * i) >> 8) + (((s & 0xFF00) * f) >> 8)) & 0xFF00;
  return rb | g | a << 24;
}

// A grey colour (red = green = blue = k); sa already scaled by the colour's alpha.
inline uint32_t OverGrey(uint32_t d, uint32_t s, uint32_t sa, uint32_t k) {
  uint32_t f, i, a;
  if (!OverWeights(sa, d >> 24, f, i, a)) return d;
  const uint32_t srb = (((((s & 0xFF00FF) * k) >> 8) & 0xFF00FF) * f) >> 8;
  const uint32_t sg = ((s & 0xFF00) * f * k) >> 16;
  const uint32_t rb = ((((d & 0xFF00FF) * i) >> 8) + srb) & 0xFF00FF;
  const uint32_t g = ((((d & 0xFF00) * i) >> 8) + sg) & 0xFF00;
  return rb | g | a << 24;
}

// Any other colour, channel by channel; sa already scaled by the colour's alpha.
inline uint32_t OverColor(uint32_t d, uint32_t s, uint32_t sa, const Color& c) {
  uint32_t f, i, a;
  if (!OverWeights(sa, d >> 24, f, i, a)) return d;
  const uint32_t sr = (((((s & 0xFF0000) * f) >> 8) * uint32_t(c.mRed)) >> 8);
  const uint32_t sg = ((s & 0xFF00) * f * uint32_t(c.mGreen)) >> 16;
  const uint32_t sb = ((s & 0xFF) * f * uint32_t(c.mBlue)) >> 16;
  const uint32_t r = ((((d & 0xFF0000) * i) >> 8) + sr) & 0xFF0000;
  const uint32_t g = ((((d & 0xFF00) * i) >> 8) + sg) & 0xFF00;
  const uint32_t b = ((((d & 0xFF) * i) >> 8) + sb) & 0xFF;
  return r | g | b | a << 24;
}

// Source over destination with the colour applied: unmodulated for white, the grey formula when
// red = green = blue, else channel by channel.
inline uint32_t OverColored(uint32_t d, uint32_t s, const Color& c) {
  if (IsWhite(c)) return OverWhite(d, s, s >> 24);
  const uint32_t sa = ((s >> 24) * uint32_t(c.mAlpha)) / 255;
  if (c.mRed == c.mGreen && c.mGreen == c.mBlue) return OverGrey(d, s, sa, uint32_t(c.mRed));
  return OverColor(d, s, sa, c);
}

// Adds source p to d, channel by channel through the saturation table sat (512 entries); d's
// alpha stays. The source is scaled by the colour unless it is white, and by its own alpha when
// `translucent`.
inline uint32_t Add(uint32_t d, uint32_t p, const Color& c, bool translucent, const uint8_t* sat) {
  const uint32_t sa = p >> 24, sr = (p >> 16) & 0xFF, sg = (p >> 8) & 0xFF, sb = p & 0xFF;
  uint32_t tr, tg, tb;
  if (IsWhite(c)) {
    tr = translucent ? (sr * sa) >> 8 : sr;
    tg = translucent ? (sg * sa) >> 8 : sg;
    tb = translucent ? (sb * sa) >> 8 : sb;
  } else {
    const uint32_t ca = uint32_t(c.mAlpha);
    const uint32_t kr = (ca * uint32_t(c.mRed)) / 255;
    const uint32_t kg = (uint32_t(c.mGreen) * ca) / 255;
    const uint32_t kb = (ca * uint32_t(c.mBlue)) / 255;
    if (translucent) {
      tr = ((kr * sr) * sa) >> 16;
      tg = (sa * (sg * kg)) >> 16;
      tb = (sa * ((kb * sb) >> 8)) >> 8;
    } else {
      tr = (kr * sr) >> 8;
      tg = (sg * kg) >> 8;
      tb = (kb * sb) >> 8;
    }
  }
  return (d & 0xFF000000u) | uint32_t(sat[((d >> 16) & 0xFF) + tr]) << 16 |
         uint32_t(sat[((d >> 8) & 0xFF) + tg]) << 8 | sat[(d & 0xFF) + tb];
}

// Fills with colour c at weight w (0 to 255) over d.
inline uint32_t Fill(uint32_t d, const Color& c, uint32_t w) {
  const uint32_t da = d >> 24;
  const uint32_t a = da + ((255 - da) * w) / 255;
  if (a == 0) return 0;
  const uint32_t m = (w * 255) / a;
  const uint32_t o = 256 - m;
  const uint32_t r = (uint32_t(c.mRed) * m + ((d >> 16) & 0xFF) * o) >> 8;
  const uint32_t g = (uint32_t(c.mGreen) * m + ((d >> 8) & 0xFF) * o) >> 8;
  const uint32_t b = (uint32_t(c.mBlue) * m + (d & 0xFF) * o) >> 8;
  return a << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

// Row kernels (SoftwareBlendSpans.cpp): n source pixels s onto n destination pixels d, left to
// right, with exactly the results of the per-pixel formulas above.
// OverWhite with the destination taken as opaque (its alpha read as 255), as the blit onto an
// opaque image does for the translucent runs of its source.
void OverOpaqueRun(uint32_t* d, const uint32_t* s, int n);
// OverColored.
void OverRun(uint32_t* d, const uint32_t* s, int n, const Color& color);
// Add. `saturating` tells that sat holds min(x, 255), as it does unless it was changed
// (IsSaturating), which the row kernels then use.
void AddRun(uint32_t* d, const uint32_t* s, int n, const Color& color, bool translucent,
            const uint8_t* sat, bool saturating);
bool IsSaturating(const uint8_t* sat);

// The premultiplied blit onto a display surface, over whole groups of pixels (the caller does
// the rest pixel by pixel); each returns how many pixels it did. The source words are the
// display's premultiplied words (its pixel, the alpha a in the top byte).
// 32-bit surface: d = s + ((d c (256 - a)) >> 8) for each channel c, as one 32-bit sum.
int SurfaceOver32(uint32_t* d, const uint32_t* s, int n);
// 16-bit surface with the red and green fields given (blue is the low five bits): each field
// becomes ((d field ((256 - a) >> 3)) >> 5) kept to the field, and the low half of s is added.
int SurfaceOver16(uint16_t* d, const uint32_t* s, int n, uint16_t red, uint16_t green);

// A blit source resolved to the image that holds its pixels.
struct Source {
  MemoryImage* image = nullptr;  // null: nothing to draw
  Rect rect;                     // inside the image
  // How far each edge of the asked rectangle moved inward to stay inside the image.
  int cutLeft = 0, cutTop = 0, cutRight = 0, cutBottom = 0;
};

// Walks a sub-image source up to its root image, moving the source rectangle with each
// sub-rectangle, clips the rectangle to every image on the way and marks the root as drawn. Gives
// no image when the root is not a memory image or nothing of the rectangle is left.
Source ResolveSource(Image* source, const Rect& srcRect);

}  // namespace blend
}  // namespace Lark
