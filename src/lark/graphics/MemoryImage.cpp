/*
 * Keeps a software image's ARGB pixels and the forms derived from them, rebuilding each form
 * lazily. GetBits is the hub: it restores purged pixels from the compressed copy, or makes blank
 * or palette-expanded ones, and most methods here call it before touching pixels. MarkBitsChanged
 * drops the compressed copy, the premultiplied native copy and both run tables, so every pixel
 * write must be followed by it before those caches are read again; UpdateAlphaFlags then rescans
 * the alpha flags. PurgeBits and Palettize free mBits in favour of a compressed or 8-bit form, and
 * each image registers with its application while it lives.
 */
#include "lark/graphics/MemoryImage.h"

#include <algorithm>
#include <cstring>

#include "lark/LarkAppBase.h"
#include "lark/graphics/D3DInterface.h"
#include "lark/graphics/NativeDisplay.h"
#include "lark/graphics/PurgeCompressor.h"
#include "lark/graphics/TextureData.h"
#include "vorna/Profiler.h"

namespace Lark {

namespace {

// Builds a run table: per pixel, how many pixels of its class remain in its run within the row,
// itself included, capped at 255.
template <class ClassOf>
std::unique_ptr<uint8_t[]> BuildRunLengths(int width, int height, ClassOf classOf) {
  // Negative sizes count as zero, so w * h cannot come from a negative int.
  const size_t w = size_t(std::max(width, 0));
  const size_t h = size_t(std::max(height, 0));
  // Every entry is written below (a picture of no pixels keeps one 0).
  auto runs = std::make_unique_for_overwrite<uint8_t[]>(std::max<size_t>(w * h, 1));
  runs[0] = 0;
  for (size_t y = 0; y < h; ++y) {
    int count = 0;
    int nextClass = -1;
    // Rows are walked right to left so each count already includes every following pixel of the
    // same class; classes 1,1,0 give runs 2,1,1.
    for (size_t x = w; x-- > 0;) {
      const int c = classOf(y * w + x);
      count = c == nextClass ? count + 1 : 1;
      nextClass = c;
      // The cap keeps the value in a byte: a run of 300 equal pixels reads 255 at its first 46
      // pixels, then 254 down to 1.
      runs[y * w + x] = uint8_t(std::min(count, 255));
    }
  }
  return runs;
}

// Three classes: 0 for alpha 0, 1 for alpha 255, 2 for anything in between.
int AlphaClass(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  return a == 0 ? 0 : a == 255 ? 1 : 2;
}

uint32_t ToNative(uint32_t p, const NativeDisplay& d) {
  const uint32_t a = p >> 24;
  auto channel = [&](uint32_t c, int bits, int shift, uint32_t mask) {
    // Premultiplies by (a + 1) / 256: with a = 255 a channel of 200 stays 200, with a = 0 it
    // becomes 0.
    uint32_t v = (c * (a + 1)) >> 8;
    const int down = 8 - bits;
    // Channels wider than 8 bits are shifted up, narrower ones down; 5 red bits keep the top 5 of
    // the 8.
    v = down >= 0 ? v >> down : v << -down;
    return (v << shift) & mask;
  };
  // The alpha byte passes through unchanged, whatever the display's masks.
  return channel((p >> 16) & 0xFF, d.mRedBits, d.mRedShift, d.mRedMask) |
         channel((p >> 8) & 0xFF, d.mGreenBits, d.mGreenShift, d.mGreenMask) |
         channel(p & 0xFF, d.mBlueBits, d.mBlueShift, d.mBlueMask) | (p & 0xFF000000u);
}

}  // namespace

MemoryImage::MemoryImage() : MemoryImage(gAppBase) {}

MemoryImage::MemoryImage(LarkAppBase* app) : mApp(app) {
  // The destructor undoes this registration.
  if (mApp != nullptr) mApp->RegisterMemoryImage(this);
}

MemoryImage::MemoryImage(const MemoryImage& other)
    : Image(other),
      mBitsChangedCount(other.mBitsChangedCount),
      mTextureFlags(other.mTextureFlags),
      mAlphaFlagsByHand(other.mAlphaFlagsByHand),
      mHasTransparency(other.mHasTransparency),
      mHasTranslucency(other.mHasTranslucency),
      mDrawFlag(other.mDrawFlag),
      mPurgeAfterUpload(other.mPurgeAfterUpload),
      mPalettized(other.mPalettized),
      mBitsChanged(other.mBitsChanged),
      mApp(other.mApp) {
  // restored is true only when neither pixels nor palette indices exist; a palettised source is
  // not expanded into pixels.
  MemoryImage& source = const_cast<MemoryImage&>(other);
  const bool restored = source.mBits == nullptr && source.mColorIndices == nullptr;
  if (restored) source.GetBits();
  const size_t count = source.PixelCount();
  // The compressed copy and the texture are not copied: the new image starts with plain pixels and
  // no texture.
  if (source.mBits != nullptr) {
    // count + 1 words, so the guard word after the pixels is copied too.
    mBits = new uint32_t[count + 1];
    std::memcpy(mBits, source.mBits, (count + 1) * sizeof(uint32_t));
  }
  if (restored) source.PurgeBits();

  // A palettised source's native copy has 256 entries, one per palette slot, not one per pixel.
  const size_t nativeCount = source.mColorTable ? 256 : count;
  auto copyArray = [](const auto& from, auto& to, size_t n) {
    using T = std::remove_reference_t<decltype(from[0])>;
    if (!from) return;
    // At least one element, so an empty image still gets a non-null array and presence matches the
    // source's.
    to.reset(new std::remove_const_t<T>[std::max<size_t>(n, 1)]);
    std::memcpy(to.get(), from.get(), n * sizeof(T));
  };
  copyArray(source.mColorTable, mColorTable, 256);
  copyArray(source.mColorIndices, mColorIndices, count);
  copyArray(source.mNativeAlphaData, mNativeAlphaData, nativeCount);
  copyArray(source.mRLAlphaData, mRLAlphaData, count);
  copyArray(source.mRLAdditiveData, mRLAdditiveData, count);
  if (mApp != nullptr) mApp->RegisterMemoryImage(this);
}

MemoryImage::~MemoryImage() {
  if (mApp != nullptr) mApp->UnregisterMemoryImage(this);
  // Textures on the 3-D path go with the image, and the display forgets it.
  if (mTextureData != nullptr) {
    // A texture held by a display is released through it; one without an owner is deleted here.
    if (mTextureData->mOwner != nullptr) {
      mTextureData->mOwner->ReleaseImageTexture(this);
    } else {
      delete mTextureData;
      mTextureData = nullptr;
    }
  }
  FreeBits();
}

size_t MemoryImage::PixelCount() const {
  // A size of -3 by 10 gives 0 pixels.
  return size_t(std::max(mWidth, 0)) * size_t(std::max(mHeight, 0));
}

uint32_t MemoryImage::PixelAt(size_t i) {
  // The palette form is read directly, without expanding it into pixels.
  if (mColorTable && mColorIndices) return mColorTable[mColorIndices[i]];
  return GetBits()[i];
}

const uint8_t* MemoryImage::SaturationTable() const {
  return mApp != nullptr ? mApp->mAdd8BitMaxTable : LarkAppBase::DefaultSaturationTable();
}

void MemoryImage::AllocateBits() {
  const size_t count = PixelCount();
  mBits = new uint32_t[count + 1];
  // One word past the pixels holds kGuardWord; SetBits writes it again after its copy.
  mBits[count] = kGuardWord;
}

void MemoryImage::FreeBits() {
  delete[] mBits;
  mBits = nullptr;
}

uint32_t* MemoryImage::GetBits() {
  // Only a purged image has a compressed copy and no pixels; the lock is the one PurgeBits holds,
  // so a restore and a purge do not interleave.
  if (mCompressedBits && mBits == nullptr) {
    std::lock_guard<std::recursive_mutex> guard(mLock);
    vorna::ProfileScope scope("MemoryImage::GetBits::qlz_decompressed");
    // The length is cleared but the block kept, so a later purge with no change in between reuses
    // it instead of compressing again.
    mCompressedLength = 0;
    const char* block = mCompressedBits.get();
    const size_t bytes = PixelCount() * 4;
    // The block's header gives its decompressed size, which must equal width * height * 4; a 10 by
    // 10 image needs 400 bytes.
    if (qlz_size_decompressed(block) == bytes) {
      AllocateBits();
      auto state = std::make_unique<qlz_state_decompress>();
      // The buffer was cut to the block's size when the pixels were purged.
      if (qlz_decompress(block, qlz_size_compressed(block), mBits, bytes, state.get()) != bytes) {
        FreeBits();  // a damaged copy: the pixels start anew below
        mCompressedBits.reset();
      }
    } else {
      mCompressedBits.reset();  // a copy of another size describes nothing of this image
    }
  }
  if (mBits == nullptr) {
    AllocateBits();
    const size_t count = PixelCount();
    // New pixels are never left unfilled: they show the palette form when there is one, else 0.
    if (mColorTable && mColorIndices) {
      for (size_t i = 0; i < count; ++i) mBits[i] = mColorTable[mColorIndices[i]];
    } else {
      std::fill_n(mBits, count, 0u);
    }
  }
  return mBits;
}

void MemoryImage::SetBits(const uint32_t* bits, int width, int height, bool rescan) {
  // Passing the image's own pixels changes nothing, not even the flags.
  if (bits == mBits) return;
  mColorTable.reset();
  mColorIndices.reset();
  // A size change reallocates; the same size reuses the buffer, or allocates one after a purge.
  if (width != mWidth || height != mHeight) {
    FreeBits();
    mWidth = width;
    mHeight = height;
    AllocateBits();
  } else if (mBits == nullptr) {
    AllocateBits();
  }
  const size_t count = PixelCount();
  std::memcpy(mBits, bits, count * sizeof(uint32_t));
  mBits[count] = kGuardWord;
  MarkBitsChanged();
  // With rescan false the flags stay as they were, but mBitsChanged is set, so a later
  // UpdateAlphaFlags still rescans.
  if (rescan) UpdateAlphaFlags();
}

void MemoryImage::Create(int width, int height) {
  // Pixels are freed, not made; the next GetBits builds zeroed ones at the new size.
  FreeBits();
  // The palette form and the compressed copy describe the previous pixels and size.
  mColorTable.reset();
  mColorIndices.reset();
  mCompressedBits.reset();
  mCompressedLength = 0;
  mPalettized = false;
  mWidth = width;
  mHeight = height;
  // Blank pixels have alpha 0, so transparency holds; translucency stays set until
  // UpdateAlphaFlags clears it.
  mHasTransparency = true;
  mHasTranslucency = true;
  mPurgeAfterUpload = false;
  MarkBitsChanged();
}

void MemoryImage::Clear() {
  uint32_t* bits = GetBits();
  if (bits == nullptr) return;
  std::fill_n(bits, PixelCount(), 0u);
  MarkBitsChanged();
}

void MemoryImage::MarkBitsChanged() {
  // The compressed copy is dropped only when pixels exist; with none, it is still the only full
  // form of the image.
  if (mBits != nullptr) {
    mCompressedBits.reset();
    mCompressedLength = 0;
  }
  // mBitsChangedCount counts the calls; mBitsChanged tells UpdateAlphaFlags a rescan is due.
  ++mBitsChangedCount;
  mBitsChanged = true;
  mNativeAlphaData.reset();
  mRLAlphaData.reset();
  mRLAdditiveData.reset();
}

void MemoryImage::UpdateAlphaFlags() {
  // Skipped when nothing changed since the last scan, or when SetAlphaFlags fixed the flags.
  if (!mBitsChanged || mAlphaFlagsByHand) return;
  mHasTranslucency = false;
  auto scan = [&](const uint32_t* words, size_t count) {
    mHasTransparency = false;
    // The scan stops early once both flags are set, since no further pixel can change them.
    for (size_t i = 0; i < count && !(mHasTransparency && mHasTranslucency); ++i) {
      const uint32_t a = words[i] >> 24;
      if (a == 0)
        mHasTransparency = true;
      else if (a != 255)
        mHasTranslucency = true;
    }
  };
  // Palette entries that Palettize left unused are 0, so a palettised image with fewer than 256
  // colours reports transparency.
  if (mBits != nullptr)
    scan(mBits, PixelCount());
  else if (mColorTable)
    scan(mColorTable.get(), 256);
  else
    mHasTransparency = true;
  mBitsChanged = false;
}

void MemoryImage::SetAlphaFlags(bool transparency, bool translucency) {
  mHasTransparency = transparency;
  mHasTranslucency = translucency;
  // UpdateAlphaFlags leaves both flags alone from now on; nothing here clears mAlphaFlagsByHand.
  mAlphaFlagsByHand = true;
}

void MemoryImage::SetDrawFlag(bool flag) { mDrawFlag = flag; }

uint32_t* MemoryImage::GetPremultipliedNativeBits(const NativeDisplay* display) {
  // The cached copy is returned even when a different display is passed.
  if (mNativeAlphaData) return mNativeAlphaData.get();
  if (display == nullptr) return nullptr;
  UpdateAlphaFlags();
  // A palettised image converts only its 256 table words; GetAdditiveRunLengths indexes them
  // through mColorIndices.
  if (mColorTable) {
    mNativeAlphaData = std::make_unique<uint32_t[]>(256);
    for (size_t i = 0; i < 256; ++i) mNativeAlphaData[i] = ToNative(mColorTable[i], *display);
  } else {
    const uint32_t* bits = GetBits();
    const size_t count = PixelCount();
    // Every word is written below (a picture of no pixels keeps one 0).
    mNativeAlphaData = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(count, 1));
    mNativeAlphaData[0] = 0;
    for (size_t i = 0; i < count; ++i) mNativeAlphaData[i] = ToNative(bits[i], *display);
  }
  return mNativeAlphaData.get();
}

uint8_t* MemoryImage::GetAlphaRunLengths() {
  if (mRLAlphaData) return mRLAlphaData.get();
  // The palette form is classed through its table, without expanding the pixels.
  if (mColorTable && mColorIndices) {
    mRLAlphaData = BuildRunLengths(
        mWidth, mHeight, [&](size_t i) { return AlphaClass(mColorTable[mColorIndices[i]]); });
  } else {
    // ToNative keeps the alpha byte, so the native copy gives the same classes as the ARGB words.
    const uint32_t* words = mNativeAlphaData ? mNativeAlphaData.get() : GetBits();
    mRLAlphaData = BuildRunLengths(mWidth, mHeight, [&](size_t i) { return AlphaClass(words[i]); });
  }
  return mRLAlphaData.get();
}

uint8_t* MemoryImage::GetAdditiveRunLengths(const NativeDisplay* display) {
  if (mRLAdditiveData) return mRLAdditiveData.get();
  const uint32_t* native = GetPremultipliedNativeBits(display);
  if (native == nullptr) return nullptr;
  const bool palette = mColorTable && mColorIndices;
  mRLAdditiveData = BuildRunLengths(mWidth, mHeight, [&](size_t i) {
    const uint32_t word = palette ? native[mColorIndices[i]] : native[i];
    // Class 1 when any colour bit of the premultiplied word is set, alpha ignored; 0x80000000
    // counts as 0.
    return (word & 0xFFFFFF) != 0 ? 1 : 0;
  });
  return mRLAdditiveData.get();
}

void MemoryImage::PurgeBits() {
  // Set first; it is cleared again only when no compressed copy can be made.
  mPurgeAfterUpload = true;
  if (mBits == nullptr) return;
  // For software drawing the native copy is built while the pixels exist; later calls return it
  // without restoring them.
  if (mApp != nullptr && !mApp->IsHardwareDrawing())
    GetPremultipliedNativeBits(mApp->GetNativeDisplay());

  std::lock_guard<std::recursive_mutex> guard(mLock);
  const size_t bytes = PixelCount() * 4;
  // A block kept from an earlier purge is reused; an image of no pixels keeps no block but still
  // frees its buffer.
  if (!mCompressedBits && bytes > 0) {
    vorna::ProfileScope scope("MemoryImage::PurgeBits:qlz_compress");
    // QLZ_BUFFER_PADDING extra bytes give room for output longer than the input.
    char* buffer = static_cast<char*>(std::malloc(bytes + QLZ_BUFFER_PADDING));
    if (buffer == nullptr) {  // no room for a copy: the pixels stay as they are
      mPurgeAfterUpload = false;
      return;
    }
    auto state = std::make_unique<qlz_state_compress>();
    const size_t length = qlz_compress(mBits, buffer, bytes, state.get());
    // Output longer than the raw pixels is thrown away and the pixels kept.
    if (length > bytes) {
      std::free(buffer);
      mCompressedLength = 0;
      mPurgeAfterUpload = false;
      return;
    }
    mCompressedBits.reset(static_cast<char*>(std::realloc(buffer, length)));
    mCompressedLength = uint32_t(length);
  }
  FreeBits();
  // With a texture uploaded the palette form goes too; without one it stays, and GetBits can
  // rebuild pixels from it.
  if (mTextureData != nullptr) {
    mColorIndices.reset();
    mColorTable.reset();
  }
}

bool MemoryImage::Palettize() {
  UpdateAlphaFlags();
  // An image already in palette form succeeds at once.
  if (mColorTable) return true;
  const uint32_t* bits = GetBits();
  const size_t count = PixelCount();
  if (bits == nullptr || count == 0) return false;

  auto indices = std::make_unique<uint8_t[]>(count);
  auto palette = std::make_unique<uint32_t[]>(256);
  // Colours met so far, sorted, with their palette entries.
  struct Seen {
    uint32_t color;
    uint8_t entry;
  };
  // Entries are numbered in order of first appearance, while the list itself is sorted by colour
  // for binary search.
  Seen seen[256];
  int seenCount = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t color = bits[i];
    Seen* end = seen + seenCount;
    Seen* at =
        std::lower_bound(seen, end, color, [](const Seen& s, uint32_t c) { return s.color < c; });
    if (at == end || at->color != color) {
      // A 257th distinct colour fails; the pixels stay and no palette form is kept.
      if (seenCount == 256) {
        mPalettized = false;
        return false;
      }
      // Shifting the tail keeps the list sorted: with colours 5 and 9 seen, a new 7 goes between
      // them with entry 2, and at then points at it for the index below.
      std::move_backward(at, end, end + 1);
      *at = {color, uint8_t(seenCount)};
      palette[size_t(seenCount)] = color;
      ++seenCount;
    }
    indices[i] = at->entry;
  }
  mColorIndices = std::move(indices);
  mColorTable = std::move(palette);
  // GetBits rebuilds the pixels from the palette when they are needed.
  FreeBits();
  // The native copy, made per pixel, does not match the 256-entry palette form.
  mNativeAlphaData.reset();
  mPalettized = true;
  return true;
}

void MemoryImage::ReinitDeviceData() {
  // Only images palettised before are redone; Palettize returns at once while the palette form
  // still exists.
  if (mPalettized) Palettize();
}

void MemoryImage::DeleteCachedData() {
  // A purged image gets its pixels back before its derived forms are dropped.
  if (mBits == nullptr && !mColorIndices) GetBits();
  mNativeAlphaData.reset();
  mRLAlphaData.reset();
  mRLAdditiveData.reset();
}

void MemoryImage::DropNativeData() {
  if (mBits == nullptr && !mColorIndices) GetBits();
  mNativeAlphaData.reset();
  // Unlike DeleteCachedData, the alpha run table stays.
  mRLAdditiveData.reset();
}

void MemoryImage::DeleteDeviceData() {
  if (mApp != nullptr) mApp->ReleaseImageTexture(this);
}

void MemoryImage::DeleteAllDerivedData() {
  DeleteCachedData();
  DeleteDeviceData();
}

void MemoryImage::CopyGridAndAnim(const Image& image) {
  mNumRows = image.mNumRows;
  mNumCols = image.mNumCols;
  // The animation information is copied in full; none in the source leaves none here.
  mAnimInfo = image.mAnimInfo ? std::make_unique<AnimInfo>(*image.mAnimInfo) : nullptr;
}

void MemoryImage::do_lock(Lock& lock, const Rect& rect, int) {
  // A rectangle that is not inside the image gives no pixels rather than a pointer outside them.
  if (rect.mX < 0 || rect.mY < 0 || rect.mWidth < 0 || rect.mHeight < 0 ||
      rect.mX + rect.mWidth > mWidth || rect.mY + rect.mHeight > mHeight)
    return;
  // The pointer is the rectangle's top-left pixel with the whole image's row pitch in bytes: at
  // (2, 3) in a 10-wide image it is 32 words in, with a pitch of 40.
  uint32_t* bits = GetBits();
  lock.mRect = rect;
  lock.mBits = bits + size_t(rect.mY) * size_t(mWidth) + size_t(rect.mX);
  lock.mPitch = mWidth * 4;
}

void MemoryImage::do_unlock(Lock& lock) {
  // Read locks keep the caches; any other mode counts as a write.
  if (lock.mMode == Lock::kRead) return;
  MarkBitsChanged();
  UpdateAlphaFlags();
}

Color MemoryImage::do_get_pixel(int x, int y) {
  // Pixels outside the image read as transparent black.
  if (x < 0 || y < 0 || x >= mWidth || y >= mHeight) return Color(0, 0, 0, 0);
  return Color(int(GetBits()[size_t(y) * size_t(mWidth) + size_t(x)]));
}

}  // namespace Lark
