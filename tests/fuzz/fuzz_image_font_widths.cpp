// Any bytes as the width file of a font cut from a strip image: the font loads (or stays empty),
// and measures and draws every character the file names, plain and scaled, without fault; no
// glyph reaches outside the strip.
#include <cstdint>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"

#include "FuzzFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("image_font_widths");
  if (!files.write(".txt", data, size)) return 0;
  Lark::LarkAppBase app;
  Lark::MemoryImage strip(&app);
  std::vector<uint32_t> pixels(64 * 12, 0x80FFFFFF);
  strip.SetBits(pixels.data(), 64, 12);
  Lark::ImageFont font(&strip, files.path(".txt"));

  std::wstring text;
  for (size_t i = 0; i < size && text.size() < 64; ++i) text += wchar_t(data[i]);
  const Lark::CharData* block = nullptr;
  if (!font.mFontData->mFontLayerList.empty())
    block = font.mFontData->mFontLayerList.front().mCharDataBlocks[0].get();
  if (block != nullptr) {
    for (int c = 0; c < 256; ++c) {
      const Lark::Rect& r = block[c].mImageRect;
      if (r.mWidth == 0) continue;
      if (r.mX < 0 || r.mWidth < 0 || int64_t(r.mX) + r.mWidth > strip.mWidth) __builtin_trap();
    }
  }
  font.TextWidth(text);
  Lark::MemoryImage canvas(&app);
  canvas.Create(48, 16);
  Lark::Graphics g(&canvas);
  g.SetFont(&font);
  g.DrawString(text, 2, 12);
  font.SetScale(1.5);
  font.TextWidth(text);
  g.DrawString(text, 2, 12);
  return 0;
}
