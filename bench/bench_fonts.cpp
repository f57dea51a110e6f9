// Text drawing and measuring speed: a three-layer image font, wrapped text, system-font widths
// and the system font's glyph-strip conversion.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/fonts/SysFont.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"

namespace {

using namespace Lark;

// Printable ASCII, 8 by 12 cells side by side, with soft edges.
std::unique_ptr<MemoryImage> GlyphStrip() {
  // Cell k holds character 32 + k, so the strip covers codes 32 to 126 and is 760 pixels wide.
  const int w = 95 * 8, h = 12;
  std::vector<uint32_t> px(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int cx = x % 8;
      // The cell border is transparent, and inside it one pixel in three is half alpha, so drawing
      // must blend.
      const uint32_t a = (cx == 0 || cx == 7 || y == 0 || y == 11) ? 0 : (cx + y) % 3 ? 255 : 128;
      px[size_t(y) * w + size_t(x)] = a << 24 | 0xFFFFFF;
    }
  auto image = std::make_unique<MemoryImage>();
  image->SetBits(px.data(), w, h);
  return image;
}

// Three layers (shadow, outline, face) over one glyph strip, advance 8.
struct LayeredFont {
  // The shadow and outline are copies of the configured face, so they keep its glyph rects and
  // widths. Only offset, order and colour differ. EnsurePrepared runs after all three layers
  // exist.
  LayeredFont() : strip(GlyphStrip()), font(strip.get()) {
    FontLayer& face = font.mFontData->mFontLayerList.front();
    face.mAscent = 10;
    for (int k = 0; k < 95; ++k) {
      CharData* data = face.GetCharData(wchar_t(32 + k));
      data->mImageRect = Rect(k * 8, 0, 8, 12);
      data->mWidth = 8;
    }
    FontLayer& shadow = font.mFontData->mFontLayerList.emplace_back(face);
    shadow.mOffset = Point(2, 2);
    shadow.mBaseOrder = -2;
    shadow.mColorMult = Color(0, 0, 0, 128);
    FontLayer& outline = font.mFontData->mFontLayerList.emplace_back(face);
    outline.mOffset = Point(1, 1);
    outline.mBaseOrder = -1;
    font.EnsurePrepared();
  }
  // `strip` is declared before `font`, so it exists when the font is built from it.
  LarkAppBase app;
  std::unique_ptr<MemoryImage> strip;
  ImageFont font;
};

std::wstring Words(size_t length) {
  static const wchar_t* words[] = {L"petal", L"bloom", L"a", L"stem", L"garden", L"of", L"ring"};
  std::wstring text;
  // Cycles the seven words, each followed by a space, and then cuts the text to exactly `length`,
  // possibly mid-word.
  for (size_t i = 0; text.size() < length; ++i) {
    text += words[i % 7];
    text += L' ';
  }
  text.resize(length);
  return text;
}

// 1,300 characters as 13 lines of 100 (800 pixels each): 3,900 glyphs into 800 by 600.
void BM_DrawStringEx_1300Chars3Layers(benchmark::State& state) {
  LayeredFont f;
  MemoryImage canvas;
  canvas.Create(800, 600);
  canvas.GetBits();
  Graphics g(&canvas);
  const std::wstring line = Words(100);
  for (auto _ : state) {
    // The lines sit at y 20, 60, ..., 500. Each line is 100 glyphs, 800 pixels, drawn in 3 layers,
    // for 3,900 glyphs per iteration.
    for (int i = 0; i < 13; ++i)
      f.font.DrawStringEx(&g, 0, 20 + 40 * i, line, Color(255, 220, 120), g.mClipRect, nullptr,
                          nullptr);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 3900);
}
BENCHMARK(BM_DrawStringEx_1300Chars3Layers)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DrawWrappedString_1300Chars_400px(benchmark::State& state) {
  LayeredFont f;
  MemoryImage canvas;
  canvas.Create(800, 600);
  canvas.GetBits();
  Graphics g(&canvas);
  g.SetFont(&f.font);
  const std::wstring text = Words(1300);
  // At 8 pixels per glyph, 400 pixels hold about 50 characters per line.
  for (auto _ : state) benchmark::DoNotOptimize(g.DrawWrappedString(Rect(0, 0, 400, 600), text));
}
BENCHMARK(BM_DrawWrappedString_1300Chars_400px)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeasureWrappedHeight_1300Chars_400px(benchmark::State& state) {
  LayeredFont f;
  // Measuring needs no target image.
  Graphics g(nullptr);
  g.SetFont(&f.font);
  const std::wstring text = Words(1300);
  for (auto _ : state) benchmark::DoNotOptimize(g.MeasureWrappedHeight(400, text));
}
BENCHMARK(BM_MeasureWrappedHeight_1300Chars_400px)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SysFontTextWidth_40Chars(benchmark::State& state) {
  LarkAppBase app;
  SysFont font("Arial Unicode MS", 12);
  const std::wstring text = L"Turn the ring of six to make a run of 3!";
  // The first call happens before timing, so only repeated calls are measured.
  font.TextWidth(text);
  for (auto _ : state) benchmark::DoNotOptimize(font.TextWidth(text));
}
BENCHMARK(BM_SysFontTextWidth_40Chars)->UseRealTime();

void BM_SysFontConversion_16px(benchmark::State& state) {
  LarkAppBase app;
  SysFont font("Arial Unicode MS", 12);
  for (auto _ : state) {
    // Each iteration builds and frees a whole image font.
    std::unique_ptr<ImageFont> converted(font.CreateImageFont());
    benchmark::DoNotOptimize(converted.get());
  }
}
BENCHMARK(BM_SysFontConversion_16px)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
