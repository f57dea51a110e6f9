#pragma once
// Placeholder of the memory image: only the members the software rasteriser reads.
// The full image (pixel store, purge compression, software drawing) replaces this file;
// the names below stay.
#include <cstdint>
#include <vector>

namespace Lark {

class Image {
 public:
  virtual ~Image() = default;
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }

  int mWidth = 0;
  int mHeight = 0;
};

class MemoryImage : public Image {
 public:
  MemoryImage() = default;

  // Gives the image width x height pixels, all zero.
  virtual void Create(int width, int height) {
    mWidth = width;
    mHeight = height;
    mStore.assign(size_t(width) * size_t(height), 0u);
    mBits = mStore.data();
    MarkBitsChanged();
  }
  // 32-bit ARGB pixels, row after row, width x height of them.
  virtual uint32_t* GetBits() { return mBits; }
  virtual void MarkBitsChanged() { mBitsChanged = true; }
  virtual void SetAlphaFlags(bool transparency, bool translucency) {
    mAlphaFlagsByHand = true;
    mHasTransparency = transparency;
    mHasTranslucency = translucency;
  }
  // Rescans the two alpha flags when the pixels changed and the flags were not set by hand.
  virtual void UpdateAlphaFlags() {
    if (!mBitsChanged || mAlphaFlagsByHand) return;
    mHasTransparency = mHasTranslucency = false;
    for (uint32_t p : mStore) {
      uint32_t a = p >> 24;
      if (a == 0) mHasTransparency = true;
      else if (a < 255) mHasTranslucency = true;
      if (mHasTransparency && mHasTranslucency) break;
    }
    if (mStore.empty()) mHasTransparency = true;
    mBitsChanged = false;
  }

  uint32_t* mBits = nullptr;
  bool mAlphaFlagsByHand = false;
  bool mHasTransparency = false;   // some pixel has alpha 0
  bool mHasTranslucency = false;   // some pixel has alpha 1 to 254
  bool mBitsChanged = false;

 private:
  std::vector<uint32_t> mStore;
};

}  // namespace Lark
