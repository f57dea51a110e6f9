/*
 * DDImage is an image that can also hold its picture in a surface of the display, besides
 * MemoryImage's pixels. GenerateSurface converts the memory pixels into the surface's 16- or
 * 32-bit format and picks a colour key for pixels that are not opaque. ReadBackSurface widens
 * surface pixels back into memory when the surface holds the only copy. Drawing calls take one of
 * three routes: to the display's 3-D interface when the image is the 3-D screen, to MemoryImage
 * when the image must draw in memory, or onto the locked surface followed by DropMemoryPixels.
 * Locking is counted: only the outermost LockSurface/UnlockSurface pair touches the surface, and
 * mLockDesc describes the pixels only while the count is above zero.
 */
#include "lark/graphics/DDImage.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/graphics/Display3D.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/SurfaceBlitters.h"

namespace Lark {

namespace dd = platform::dd;

namespace {

// Null when there is no application object.
DDInterface* ApplicationDisplay() { return gAppBase != nullptr ? gAppBase->mDDInterface : nullptr; }

// The top n bits of each 8-bit channel moved to the channel's place in the surface format.
uint32_t Convert(uint32_t p, const DDInterface& d, const dd::PixelFormat& f) {
  auto part = [](uint32_t v, int down, int shift, uint32_t mask) {
    // `down` moves the channel's top bits to bit 0, and a negative value shifts left instead. The
    // mask after the placing shift removes alpha and neighbouring bits. Example: 5-bit red from
    // 0x00FF8040 gives down = 19 and 0xFF8040 >> 19 = 0x1F.
    v = down >= 0 ? v >> down : v << -down;
    return (v << shift) & mask;
  };
  return part(p, 8 - d.mBlueBits, d.mBlueShift, f.blue_mask) |
         part(p, 16 - d.mGreenBits, d.mGreenShift, f.green_mask) |
         part(p, 24 - d.mRedBits, d.mRedShift, f.red_mask);
}

// An 8-bit channel from a channel of n bits, its top bits repeated into the low ones.
uint32_t Widen(uint32_t value, uint32_t mask, int shift, int bits) {
  // A missing channel reads as 0, and channels of 8 bits or more keep their top 8. Example: 5-bit
  // v = 0x10 repeats to 1000010000, and the top 8 bits give 0x84; v = 0x1F gives 0xFF.
  if (bits <= 0) return 0;
  uint32_t v = (value & mask) >> shift;
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  uint32_t out = 0;
  int filled = 0;
  while (filled < 8) {
    out = (out << bits) | v;
    filled += bits;
  }
  return (out >> (filled - 8)) & 0xFF;
}

}  // namespace

// Uses the application's display, which may be null.
DDImage::DDImage() : DDImage(ApplicationDisplay()) {}

DDImage::DDImage(DDInterface* display)
    : MemoryImage(display != nullptr ? display->mApp : gAppBase), mDisplay(display) {
  mLockDesc.size = 108;
  // Registered with the display here and unregistered in the destructor.
  if (mDisplay != nullptr) mDisplay->RegisterImage(this);
}

DDImage::~DDImage() {
  while (mLockCount > 0) UnlockSurface();
  mSurface.reset();
  if (mDisplay != nullptr) mDisplay->UnregisterImage(this);
}

bool DDImage::Is3DScreen() const {
  // Only the 3-D display's own screen image. Locking refuses for it, and its drawing goes to the
  // 3-D interface.
  return mDisplay != nullptr && mDisplay->mIs3D && mDisplay->mScreenImage == this;
}

bool DDImage::DrawsInMemory() const {
  // Colour-key transparency can be shown by the surface, so only other transparency forces memory
  // drawing.
  return mMemoryOnly || mHasTranslucency || (mHasTransparency && !mColorKeyTransparency) ||
         mDisplay == nullptr || mDisplay->mIs3D;
}

// ---------------------------------------------------------------------------------------------
// The surface

bool DDImage::GenerateSurface() {
  if (mSurface) return true;
  // Fails without a display or with an empty size. It also fails on translucency, which a colour
  // key cannot show, so such images keep drawing in memory.
  if (mDisplay == nullptr || mWidth <= 0 || mHeight <= 0) return false;
  UpdateAlphaFlags();
  if (mHasTranslucency) return false;
  // Recorded even when creation later fails; PurgeBits reads it.
  mWantsSurface = true;
  if (mColorTable) MemoryImage::GetBits();

  dd::SurfaceDesc desc;
  desc.size = 124;
  desc.flags = dd::kDescCaps | dd::kDescHeight | dd::kDescWidth;
  desc.caps = mVideoMemory ? dd::kCapsVideoMemory : dd::kCapsSystemMemory;
  desc.width = mWidth;
  desc.height = mHeight;

  // The display's lock is held while the surface is created and filled.
  std::lock_guard<std::recursive_mutex> lock(mDisplay->mCritSect);
  if (mDisplay->CreateSurface(desc, &mSurface) < 0 || !mSurface) {
    mSurface.reset();
    return false;
  }
  // LockSurface finds mSurface already set here, so it locks instead of calling back into
  // GenerateSurface.
  if (!LockSurface()) {
    // An unfilled surface would show garbage as if it held the picture.
    mSurface.reset();
    return false;
  }
  const uint32_t* bits = MemoryImage::GetBits();
  const size_t w = size_t(mWidth), h = size_t(mHeight);
  const dd::PixelFormat& f = mLockDesc.format;
  auto* out = static_cast<uint8_t*>(mLockDesc.bits);
  const size_t pitch = size_t(mLockDesc.pitch);
  uint32_t key = 0;
  if (f.bits == 16) {
    std::vector<uint16_t> converted(w * h);
    bool keyFound = false;
    for (size_t i = 0; i < w * h; ++i) {
      converted[i] = uint16_t(Convert(bits[i], *mDisplay, f));
      // The first pixel with alpha below 255 supplies the key candidate.
      if (!keyFound && (bits[i] >> 24) < 255) {
        key = converted[i];
        keyFound = true;
      }
    }
    // Conversion drops low bits, so an opaque pixel can convert to the key's value and vanish.
    // Example: in a 5-6-5 format, opaque 0xFF000007 and transparent 0x00000000 both become 0. On
    // such a collision the key becomes the first 16-bit value used by no pixel with alpha above 0;
    // if all 65536 are used, the key keeps its old value.
    if (mHasTransparency) {
      bool collision = false;
      for (size_t i = 0; i < w * h && !collision; ++i)
        collision = (bits[i] >> 24) == 255 && converted[i] == key;
      if (collision) {
        std::vector<bool> used(65536);
        for (size_t i = 0; i < w * h; ++i)
          if ((bits[i] >> 24) > 0) used[converted[i]] = true;
        for (uint32_t v = 0; v < 65536; ++v)
          if (!used[v]) {
            key = v;
            break;
          }
      }
      // Every pixel with alpha below 255 is written as the key and all others as their converted
      // colour.
      for (size_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(out + y * pitch);
        for (size_t x = 0; x < w; ++x)
          row[x] = (bits[y * w + x] >> 24) < 255 ? uint16_t(key) : converted[y * w + x];
      }
    } else {
      for (size_t y = 0; y < h; ++y) std::memcpy(out + y * pitch, &converted[y * w], w * 2);
    }
  } else if (f.bits == 32) {
    for (size_t i = 0; i < w * h; ++i)
      if ((bits[i] >> 24) < 255) {
        key = bits[i];
        break;
      }
    if (mHasTransparency) {
      // The surface's key compares colour bits only: a key with a non-zero alpha byte (taken
      // from a translucent edge pixel) collides with every opaque pixel of its colour.
      bool collision = false;
      for (size_t i = 0; i < w * h && !collision; ++i)
        collision = (bits[i] >> 24) == 255 && (bits[i] & 0xFFFFFF) == (key & 0xFFFFFF);
      if (collision) {
        // A bitmap of all 2^24 colours in 2^18 words. The first word that is not all ones gives
        // the key through the lowest zero bit: word 0 missing only bit 5 gives key 5.
        std::vector<uint64_t> used(size_t(1) << 18);
        for (size_t i = 0; i < w * h; ++i)
          if ((bits[i] >> 24) > 0) {
            const uint32_t v = bits[i] & 0xFFFFFF;
            used[v >> 6] |= uint64_t(1) << (v & 63);
          }
        for (size_t word = 0; word < used.size(); ++word)
          if (~used[word] != 0) {
            key = uint32_t(word * 64) + uint32_t(__builtin_ctzll(~used[word]));
            break;
          }
      }
      for (size_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + y * pitch);
        for (size_t x = 0; x < w; ++x) {
          const uint32_t p = bits[y * w + x];
          // Non-opaque pixels get the raw key, and the surface key is set to that same value
          // below.
          row[x] = (p >> 24) < 255 ? key : Convert(p, *mDisplay, f);
        }
      }
    } else {
      for (size_t y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out + y * pitch);
        for (size_t x = 0; x < w; ++x) row[x] = Convert(bits[y * w + x], *mDisplay, f);
      }
    }
  }
  // Low and high bound are equal, so exactly one value is transparent.
  if (mHasTransparency) mSurface->set_color_key(key, key);
  UnlockSurface();
  return true;
}

bool DDImage::EnsureSurface() { return GenerateSurface(); }

dd::Surface* DDImage::GetSurface() {
  // Creates the surface on demand; the result is null when that fails.
  if (!mSurface) GenerateSurface();
  return mSurface.get();
}

bool DDImage::LockSurface() {
  if (Is3DScreen()) return false;
  // Only the first lock resets the descriptor and locks the surface. When there is no surface yet,
  // GenerateSurface runs and completes its own lock/unlock pair before this lock, and a failure
  // leaves the count unchanged.
  if (mLockCount == 0) {
    mLockDesc = dd::SurfaceDesc();
    mLockDesc.size = 108;
    if (!mSurface) GenerateSurface();
    if (!mSurface || mSurface->lock(&mLockDesc, dd::kLockWait) < 0) return false;
  }
  ++mLockCount;
  return true;
}

bool DDImage::UnlockSurface() {
  if (Is3DScreen()) return false;
  if (mLockCount <= 0) return false;
  // Only the last unlock releases the surface.
  if (--mLockCount == 0 && mSurface) mSurface->unlock();
  return true;
}

DeviceResult DDImage::SetSurface(SurfacePtr surface) {
  // Marks the image as adopting the surface, which stops purging and bit changes from dropping it.
  // Width and height come from the surface even when querying it fails, and a null surface returns
  // an error with the adopted flag still set.
  mSurfaceAdopted = true;
  mSurface = std::move(surface);
  mNoColorKey = false;
  if (!mSurface) return dd::kErrInvalidParams;
  dd::SurfaceDesc desc;
  desc.size = 108;
  desc.flags = dd::kDescHeight | dd::kDescWidth;
  const DeviceResult r = mSurface->get_surface_desc(&desc);
  mWidth = desc.width;
  mHeight = desc.height;
  return r;
}

void DDImage::ReadBackSurface() {
  // The surface holds the only copy: widen its pixels back into memory.
  if (!mSurface || mBits != nullptr || mCompressedBits || mColorIndices) return;
  if (!mSurfaceOnly && !mSurfaceAdopted) return;
  const bool locked = mLockCount > 0;
  // An existing lock is reused and left in place.
  if (!locked && !LockSurface()) return;
  const dd::PixelFormat& f = mLockDesc.format;
  int rs = 0, rb = 0, gs = 0, gb = 0, bs = 0, bb = 0;
  // shift is the mask's lowest set bit and bits its width. Example: 0xF800 gives ctz 11 and 32 -
  // 16 - 11 = 5 bits.
  auto shiftWidth = [](uint32_t mask, int& shift, int& bits) {
    if (mask == 0) return;
    shift = __builtin_ctz(mask);
    bits = 32 - __builtin_clz(mask) - shift;
  };
  shiftWidth(f.red_mask, rs, rb);
  shiftWidth(f.green_mask, gs, gb);
  shiftWidth(f.blue_mask, bs, bb);
  const uint32_t rgb = f.red_mask | f.green_mask | f.blue_mask;
  // Keyed pixels read back as 0. The comparison uses colour bits only.
  const bool keyed = mSurface->has_color_key() && mHasTransparency;
  const uint32_t key = mSurface->color_key_low() & rgb;
  const size_t w = size_t(mWidth), h = size_t(mHeight);
  // One word past the pixels holds kGuardWord.
  auto* pixels = new uint32_t[w * h + 1];
  pixels[w * h] = kGuardWord;
  const auto* in = static_cast<const uint8_t*>(mLockDesc.bits);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* row = in + y * size_t(mLockDesc.pitch);
    for (size_t x = 0; x < w; ++x) {
      uint32_t v;
      // Any format other than 16 bits is read as 4 bytes per pixel.
      if (f.bits == 16) {
        uint16_t s;
        std::memcpy(&s, row + x * 2, 2);
        v = s;
      } else {
        std::memcpy(&v, row + x * 4, 4);
      }
      if (keyed && (v & rgb) == key) {
        pixels[y * w + x] = 0;
        continue;
      }
      // Every unkeyed pixel reads back fully opaque.
      pixels[y * w + x] = 0xFF000000u | (Widen(v, f.red_mask, rs, rb) << 16) |
                          (Widen(v, f.green_mask, gs, gb) << 8) | Widen(v, f.blue_mask, bs, bb);
    }
  }
  if (!locked) UnlockSurface();
  mBits = pixels;
  mSurfaceOnly = false;
}

uint32_t* DDImage::GetBits() {
  ReadBackSurface();
  return MemoryImage::GetBits();
}

void DDImage::ReleaseSurface() {
  if (!mSurface) return;
  // The picture is read back, or a memory form is made, before the surface goes.
  ReadBackSurface();
  if (mBits == nullptr && !mColorTable && mTextureData == nullptr) MemoryImage::GetBits();
  while (mLockCount > 0) UnlockSurface();
  mSurface.reset();
  mSurfaceOnly = false;
}

void DDImage::DeleteNonSurfaceData() {
  // Without a surface the memory pixels are the only copy of the picture: it moves to a surface
  // first, and stays in memory when it cannot.
  if (!mSurface && !GenerateSurface()) return;
  // Reached only with a surface holding the picture.
  delete[] mBits;
  mBits = nullptr;
  mNativeAlphaData.reset();
  mRLAlphaData.reset();
  mRLAdditiveData.reset();
  mColorTable.reset();
  mColorIndices.reset();
  // The compressed copy shows the picture before the draw.
  mCompressedBits.reset();
  mCompressedLength = 0;
  // Tells ReadBackSurface and PurgeBits that the surface is now the only copy.
  mSurfaceOnly = true;
}

void DDImage::SetSurfaceInVideoMemory(bool video) {
  if (video == mVideoMemory) return;
  mVideoMemory = video;
  // Reads the picture back first, so the next GenerateSurface rebuilds it in the new kind of
  // memory.
  GetBits();
  ReleaseSurface();
}

void DDImage::Create(int width, int height) {
  while (mLockCount > 0) UnlockSurface();
  delete[] mBits;
  mBits = nullptr;
  mColorTable.reset();
  mColorIndices.reset();
  mCompressedBits.reset();
  mCompressedLength = 0;
  mWidth = width;
  mHeight = height;
  MarkBitsChanged();
}

void DDImage::PurgeBits() {
  // Adopted surfaces are the picture itself, so they never purge.
  if (mSurfaceAdopted) return;
  mPurgeAfterUpload = true;
  UpdateAlphaFlags();
  // When drawing on hardware the surface is read back and released, and only the memory purge
  // applies.
  if (mApp != nullptr && mApp->IsHardwareDrawing()) {
    if (mSurface) {
      GetBits();
      ReleaseSurface();
    }
    MemoryImage::PurgeBits();
    return;
  }
  if (mWantsSurface && GenerateSurface()) {
    // The surface shows the picture; the compressed copy keeps it for when the surface goes.
    if (mSurfaceOnly) return;
    // Palette indices are expanded before MemoryImage's purge. When that purge leaves no pixels,
    // the palette data goes too, since the surface shows the picture.
    if (mBits == nullptr && mColorIndices) MemoryImage::GetBits();
    MemoryImage::PurgeBits();
    if (mBits == nullptr) {
      mColorIndices.reset();
      mColorTable.reset();
    }
    return;
  }
  MemoryImage::PurgeBits();
}

void DDImage::DeleteAllDerivedData() {
  if (mSurfaceAdopted) return;
  DeleteCachedData();
  DeleteDeviceData();
  ReleaseSurface();
}

void DDImage::MarkBitsChanged() {
  MemoryImage::MarkBitsChanged();
  if (mSurfaceAdopted) return;  // the display's own surfaces are the picture
  while (mLockCount > 0) UnlockSurface();
  mSurface.reset();
  mSurfaceOnly = false;
}

void DDImage::UpdateAlphaFlags() {
  // With a surface the flags from surface creation stand, since the memory pixels may be gone.
  if (!mSurface) MemoryImage::UpdateAlphaFlags();
}

void DDImage::DropNativeData() {
  if (mSurfaceAdopted) return;
  MemoryImage::DropNativeData();
  ReleaseSurface();
}

bool DDImage::Palettize() {
  if (!MemoryImage::Palettize()) return false;
  ReleaseSurface();
  return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing: the 3-D screen, memory, or the surface.

bool DDImage::FillPolygon3D(const Point* points, int count, const Rect* clip, const Color& color,
                            int drawMode, int offsetX, int offsetY) {
  // False tells the caller the polygon was not drawn here.
  if (!Is3DScreen() || mDisplay->mD3DInterface == nullptr) return false;
  mDisplay->mD3DInterface->FillPolygon(points, count, clip, color, drawMode, offsetX, offsetY,
                                       mLastContext);
  return true;
}

void DDImage::FillRect(const Rect& rect, const Color& color, int drawMode) {
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->FillRect(rect, color, drawMode, mLastContext);
    return;
  }
  UpdateAlphaFlags();
  if (DrawsInMemory()) {
    MemoryImage::FillRect(rect, color, drawMode);
    return;
  }
  const Rect clipped = rect.Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth > 0 && clipped.mHeight > 0) {
    // On the surface only mode 0, normal, and mode 1, additive, draw; other modes draw nothing.
    if (drawMode == 0)
      NormalFillRect(clipped, color);
    else if (drawMode == 1)
      AdditiveFillRect(clipped, color);
  }
  // After a surface draw the memory pixels no longer match the picture.
  DropMemoryPixels();
}

void DDImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                       int drawMode) {
  DrawAnyLine(x1, y1, x2, y2, color, drawMode, false);
}

void DDImage::DrawLineSmooth(double x1, double y1, double x2, double y2, const Color& color,
                             int drawMode) {
  DrawAnyLine(x1, y1, x2, y2, color, drawMode, true);
}

void DDImage::DrawAnyLine(double x1, double y1, double x2, double y2, const Color& color,
                          int drawMode, bool smooth) {
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->DrawLine(x1, y1, x2, y2, color, drawMode, mLastContext);
    return;
  }
  // Lines go to memory on any transparent pixel, whether or not the key could stand for it.
  if (mMemoryOnly || mHasTranslucency || mHasTransparency || mDisplay == nullptr ||
      mDisplay->mIs3D) {
    if (smooth)
      MemoryImage::DrawLineSmooth(x1, y1, x2, y2, color, drawMode);
    else
      MemoryImage::DrawLine(x1, y1, x2, y2, color, drawMode);
    return;
  }
  // Horizontal and vertical lines become one-pixel rectangles. Example: (10, 5) to (3, 5) gives
  // left 3, width 10 - 3 + 1 = 8 and height 1.
  if (y1 == y2) {
    const int left = int(std::min(x1, x2));
    FillRect(Rect(left, int(y1), int(std::max(x1, x2)) - left + 1, int(y2 - y1 + 1.0)), color,
             drawMode);
    return;
  }
  if (x1 == x2) {
    const int top = int(std::min(y1, y2));
    FillRect(Rect(int(x1), top, int(x2 - x1 + 1.0), int(std::max(y1, y2)) - top + 1), color,
             drawMode);
    return;
  }
  UpdateAlphaFlags();
  // Smooth lines in a mode other than 0 draw nothing on the surface.
  if (smooth && drawMode == 0)
    DrawSmoothLine(x1, y1, x2, y2, color);
  else if (!smooth && drawMode == 0)
    NormalDrawLine(x1, y1, x2, y2, color);
  else if (!smooth && drawMode == 1)
    AdditiveDrawLine(x1, y1, x2, y2, color);
  DropMemoryPixels();
}

void DDImage::FillSpansWithCoverage(const int* spans, int count, const Color& color, int drawMode,
                                    const uint8_t* coverage, int coverX, int coverY, int coverWidth,
                                    int coverHeight) {
  if (count <= 0) return;
  if (Is3DScreen()) {
    // Spans are triples (y, x, width). On the 3-D screen they are drawn into a temporary image
    // covering their bounding box, which is then blitted at its top-left. Example: (5, 10, 4) and
    // (6, 8, 3) give left 8, top 5, right 13, bottom 6, so the image is 6 × 2.
    int left = spans[1], top = spans[0], right = spans[1] + spans[2] - 1, bottom = spans[0];
    for (int i = 0; i < count; ++i) {
      const int* s = spans + 3 * i;
      left = std::min(left, s[1]);
      top = std::min(top, s[0]);
      right = std::max(right, s[1] + s[2] - 1);
      bottom = std::max(bottom, s[0]);
    }
    std::vector<int> moved(spans, spans + 3 * count);
    for (int i = 0; i < count; ++i) {
      moved[size_t(3 * i)] -= top;
      moved[size_t(3 * i + 1)] -= left;
    }
    MemoryImage temp(mApp);
    temp.MemoryImage::Create(right - left + 1, bottom - top + 1);
    temp.SetAlphaFlags(true, true);
    temp.mPurgeAfterUpload = false;
    temp.MarkBitsChanged();
    temp.FillSpansWithCoverage(moved.data(), count, color, drawMode, coverage, coverX - left,
                               coverY - top, coverWidth, coverHeight);
    Blt(&temp, left, top, Rect(0, 0, temp.mWidth, temp.mHeight), Color(255, 255, 255, 255),
        drawMode);
    return;
  }
  if (mDisplay == nullptr || mDisplay->mIs3D) return;
  if (!LockSurface()) return;
  SurfaceTarget t(*this);
  if (t.mBits != nullptr) {
    uint32_t native = 0;
    for (int c = 0; c < 3; ++c) {
      const int component = c == 0 ? color.mRed : c == 1 ? color.mGreen : color.mBlue;
      // Each 8-bit component is scaled into its channel mask to make the colour in the surface's
      // format.
      native += ((uint32_t(component) * t.mMask[c]) >> 8) & t.mMask[c];
    }
    for (int i = 0; i < count; ++i) {
      const int y = spans[3 * i], x0 = spans[3 * i + 1], width = spans[3 * i + 2];
      // Rows outside the image or the coverage map are skipped, and columns are clipped to both
      // below.
      if (y < 0 || y >= mHeight || y < coverY || y >= coverY + coverHeight) continue;
      for (int x = std::max(x0, 0); x < std::min(x0 + width, mWidth); ++x) {
        if (x < coverX || x >= coverX + coverWidth) continue;
        const uint32_t cover =
            coverage[size_t(y - coverY) * size_t(coverWidth) + size_t(x - coverX)];
        // Coverage 255 with alpha 255 gives (256 * 255) >> 8 = 255, and coverage 0 gives 0. Each
        // channel then blends destination and colour as d * (256 - a) + c * a, shifted right by 8.
        const uint32_t a = ((cover + 1) * uint32_t(color.mAlpha)) >> 8;
        const uint32_t d = t.Get(x, y);
        uint32_t out = 0;
        for (int c = 0; c < 3; ++c) {
          const uint32_t m = t.mMask[c];
          out |= (((d & m) * (256 - a) + (native & m) * a) >> 8) & m;
        }
        t.Put(x, y, out);
      }
    }
  }
  UnlockSurface();
  DropMemoryPixels();
}

void DDImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                  int drawMode) {
  Rect src = srcRect;
  Image* root = ResolveSubImage(source, src);
  // The destination is clipped to this image and the source moved by the same amount. Example: x =
  // -5 with width 20 gives x 0, width 15, and src.mX increased by 5.
  const Rect clipped =
      Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0) return;
  src.mX += clipped.mX - x;
  src.mY += clipped.mY - y;
  src.mWidth = clipped.mWidth;
  src.mHeight = clipped.mHeight;
  root->mDrawn = true;
  UpdateAlphaFlags();
  auto* ddSource = dynamic_cast<DDImage*>(root);
  if (Is3DScreen()) {
    Display3D* d3d = mDisplay->mD3DInterface;
    // A direct surface copy is used only for a plain draw: source surface present, no 3-D
    // transform, mode 0, white colour and no translucency in the source.
    if (ddSource != nullptr && ddSource->mSurface && d3d != nullptr && !d3d->HasTransform() &&
        drawMode == 0 && color == Color(255, 255, 255, 255) && !ddSource->mHasTranslucency &&
        GetSurface() != nullptr) {
      const bool locked = mLockCount > 0;
      // An outer lock is dropped for the copy and taken again after it, so the holder's mLockDesc
      // stays usable.
      if (locked) mSurface->unlock();
      const dd::Rect d{clipped.mX, clipped.mY, clipped.mX + clipped.mWidth,
                       clipped.mY + clipped.mHeight};
      const dd::Rect s{src.mX, src.mY, src.mX + src.mWidth, src.mY + src.mHeight};
      mSurface->blt(&d, ddSource->GetSurface(), &s,
                    dd::kBltWait | (ddSource->mHasTransparency ? dd::kBltKeySrc : 0));
      if (locked) mSurface->lock(&mLockDesc, dd::kLockWait);
    } else if (d3d != nullptr) {
      d3d->Blt(root, float(clipped.mX), float(clipped.mY), src, color, drawMode, false,
               mLastContext);
    }
    return;
  }
  // The cursor-area images draw on their surfaces even on a 3-D display.
  const bool cursorArea = mDisplay != nullptr && (this == mDisplay->mOldCursorAreaImage ||
                                                  this == mDisplay->mNewCursorAreaImage);
  const bool inMemory = mMemoryOnly || mHasTranslucency ||
                        (mHasTransparency && !mColorKeyTransparency) || mDisplay == nullptr ||
                        (mDisplay->mIs3D && !cursorArea);
  if (inMemory) {
    MemoryImage::Blt(root, clipped.mX, clipped.mY, src, color, drawMode);
    return;
  }
  BltByMode(root, clipped.mX, clipped.mY, src, color, drawMode, false);
}

void DDImage::BltByMode(Image* root, int x, int y, const Rect& src, const Color& color,
                        int drawMode, bool mirror) {
  switch (drawMode) {
    case 0:
      mirror ? NormalBltMirror(root, x, y, src, color) : NormalBlt(root, x, y, src, color);
      break;
    case 1:
      mirror ? AdditiveBltMirror(root, x, y, src, color) : AdditiveBlt(root, x, y, src, color);
      break;
    case 2:
      mirror ? MultiplyBltMirror(root, x, y, src, color) : MultiplyBlt(root, x, y, src, color);
      break;
    // Unknown modes draw nothing, but the memory pixels are still dropped.
    default: break;
  }
  DropMemoryPixels();
}

void DDImage::BltFlipped(Image* source, int x, int y, const Rect& srcRect, const Color& color,
                         int drawMode) {
  Rect src = srcRect;
  Image* root = ResolveSubImage(source, src);
  UpdateAlphaFlags();
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->Blt(root, float(x), float(y), src, color, drawMode, true,
                                   mLastContext);
    return;
  }
  if (mDisplay == nullptr || mDisplay->mIs3D) return;
  // The mirrored blitters write from x + width - 1 leftwards: clip the source to what lands here.
  const Rect clipped =
      Rect(x, y, src.mWidth, src.mHeight).Intersection(Rect(0, 0, mWidth, mHeight));
  if (clipped.mWidth <= 0 || clipped.mHeight <= 0) return;
  // Dest columns cut on the left come off the source's right end. Example: x = 90, width 20 in a
  // 100-wide image gives width 10 and src.mX + 10, dropping the source's left 10 columns, which
  // would land right of the edge.
  src.mX += (x + src.mWidth) - (clipped.mX + clipped.mWidth);
  src.mY += clipped.mY - y;
  src.mWidth = clipped.mWidth;
  src.mHeight = clipped.mHeight;
  BltByMode(root, clipped.mX, clipped.mY, src, color, drawMode, true);
}

void DDImage::BltFloat(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                       const Color& color, int drawMode) {
  if (Is3DScreen()) {
    Display3D* d3d = mDisplay->mD3DInterface;
    if (d3d == nullptr) return;
    const RectD area(x, y, srcRect.mWidth, srcRect.mHeight);
    const RectD visible = area.Intersection(RectD(clip));
    // Fully visible draws use the plain blit, partly visible ones the clipped blit, and invisible
    // ones nothing.
    if (visible.mWidth == area.mWidth && visible.mHeight == area.mHeight)
      d3d->Blt(source, x, y, srcRect, color, drawMode, false, mLastContext);
    else if (visible.mWidth > 0 && visible.mHeight > 0)
      d3d->BltClipped(source, x, y, srcRect, clip, color, drawMode, mLastContext);
    return;
  }
  BltWithRotation(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

void DDImage::BltTransformed(Image* source, float x, float y, const Matrix3& matrix,
                             const Rect& clip, const Color& color, int drawMode,
                             const Rect& srcRect, bool filter) {
  Image* root = source->mParent != nullptr ? source->mParent : source;
  root->mDrawn = true;
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->BltTransformed(source, x, y, matrix, clip, color, drawMode, srcRect,
                                              filter, mLastContext);
    return;
  }
  if (mDisplay == nullptr || mDisplay->mIs3D) return;
  if (!LockSurface()) return;
  const int code = SurfaceFormatCode(mLockDesc.format);
  // A format code of 0 draws nothing.
  if (code != 0)
    BltMatrixToBits(source, x, y, matrix, clip, color, drawMode, srcRect, mLockDesc.bits,
                    mLockDesc.pitch, code, filter);
  UnlockSurface();
  DropMemoryPixels();
}

namespace {
// The texture transform of a sub-image texture: where its rectangle lies in its parent.
void SubImageTransform(Image* texture, float out[4]) {
  // Same layout as the 3-D mapping: uOffset, vOffset, uScale, vScale. Example: a (64, 0, 32, 32)
  // sub-rectangle of a 128 × 64 parent gives {0.5, 0, 0.25, 0.5}.
  out[0] = 0, out[1] = 0, out[2] = 1, out[3] = 1;
  if (texture == nullptr || texture->mParent == nullptr) return;
  const Image* parent = texture->mParent;
  const float pw = float(parent->mWidth), ph = float(parent->mHeight);
  if (pw <= 0 || ph <= 0) return;
  out[0] = float(texture->mSubRect.mX) / pw;
  out[1] = float(texture->mSubRect.mY) / ph;
  out[2] = float(texture->mSubRect.mWidth) / pw;
  out[3] = float(texture->mSubRect.mHeight) / ph;
}
}  // namespace

Image* TriangleTextures(Image* texture, Graphics* context, float transform[4], float second[4]) {
  SubImageTransform(texture, transform);
  // The second transform is taken before the context's second texture is replaced by its parent,
  // which changes the context for later draws.
  SubImageTransform(context != nullptr ? context->mSecondTexture : nullptr, second);
  if (context != nullptr && context->mSecondTexture != nullptr &&
      context->mSecondTexture->mParent != nullptr)
    context->mSecondTexture = context->mSecondTexture->mParent;
  Image* root = texture != nullptr && texture->mParent != nullptr ? texture->mParent : texture;
  if (root != nullptr) root->mDrawn = true;
  return root;
}

void DDImage::BltTexturedTriangles(Image* texture, const TexturedVertex* vertices,
                                   int triangleCount, const Rect& clip, const Color& color,
                                   int drawMode, float offsetX, float offsetY, bool filter) {
  float transform[4], second[4];
  Image* root = TriangleTextures(texture, mLastContext, transform, second);
  if (Is3DScreen()) {
    if (mDisplay->mD3DInterface != nullptr)
      mDisplay->mD3DInterface->DrawTriangles(root, vertices, triangleCount, clip, color, drawMode,
                                             offsetX, offsetY, filter, transform, second, false,
                                             mLastContext);
    return;
  }
  if (mDisplay == nullptr || mDisplay->mIs3D) return;
  if (!LockSurface()) return;
  const int code = SurfaceFormatCode(mLockDesc.format);
  // The surface path uses only the first texture's transform; the second is unused.
  if (code != 0)
    DrawTrianglesToBits(root, vertices, triangleCount, clip, color, drawMode, mLockDesc.bits,
                        mLockDesc.pitch, code, offsetX, offsetY, filter, transform[0], transform[1],
                        transform[2], transform[3]);
  UnlockSurface();
  DropMemoryPixels();
}

void DDImage::BltTexturedTriangles3D(Image* texture, const std::vector<TexturedVertex>& vertices,
                                     int triangleCount, const Rect& clip, const Color& color,
                                     int drawMode, float offsetX, float offsetY, bool filter) {
  float transform[4], second[4];
  Image* root = TriangleTextures(texture, mLastContext, transform, second);
  // Draws only on the 3-D screen; any other target draws nothing.
  if (Is3DScreen() && mDisplay->mD3DInterface != nullptr)
    mDisplay->mD3DInterface->DrawTriangles(root, vertices.data(), triangleCount, clip, color,
                                           drawMode, offsetX, offsetY, filter, transform, second,
                                           true, mLastContext);
}

}  // namespace Lark
