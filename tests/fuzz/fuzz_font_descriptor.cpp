// Any bytes load as a font descriptor (perhaps failing with an error box); the description and a
// font made from it measure and draw without fault.
#include <cstdint>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/MessageBox.h"

#include "FuzzFiles.h"

namespace {

// Every layer image is a small white square.
class FuzzApp : public Lark::LarkAppBase {
 public:
  Lark::MemoryImage* GetImage(const std::string&, bool) override {
    auto* image = new Lark::MemoryImage(this);
    std::vector<uint32_t> pixels(64, 0xFFFFFFFF);
    image->SetBits(pixels.data(), 8, 8);
    return image;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzz_support::FuzzFiles files("font_descriptor");
  if (!files.write(".txt", data, size)) return 0;
  platform::headless_message_box().clear();
  FuzzApp app;

  auto* description = new Lark::FontData;
  description->Ref();
  description->Load(&app, files.path(".txt"));
  // Fonts are only made at modest scales: a layer made for 1 point drawn at 1000 would build
  // glyph strips of real size, which is a cost, not a fault.
  bool modest = true;
  for (const Lark::FontLayer& layer : description->mFontLayerList)
    if (layer.mPointSize != 0 && (description->mDefaultPointSize > 4 * layer.mPointSize ||
                                  4 * description->mDefaultPointSize < layer.mPointSize))
      modest = false;
  description->Deref();
  if (!modest) return 0;

  Lark::ImageFont font(&app, files.path(".txt"));
  const std::wstring text = L"AB\u0100 ^FF0000^x\u0416";
  font.TextWidth(text);
  font.TextWidthNarrow("ab,c");
  font.KernedGlyphWidth(L'B', L'A');
  Lark::MemoryImage canvas(&app);
  canvas.Create(32, 16);
  Lark::Graphics g(&canvas);
  g.SetFont(&font);
  g.DrawString(text, 2, 12);
  g.DrawWrappedString(Lark::Rect(0, 0, 20, 16), text);
  font.AddTag("bold");
  font.SetScale(1.5);
  std::vector<Lark::Rect> rects;
  int width = 0;
  font.DrawStringEx(&g, 0, 10, text, Lark::Color(1, 2, 3), g.mClipRect, &rects, &width);
  std::unique_ptr<Lark::Font> copy(font.Duplicate());
  copy->TextWidth(text);
  return 0;
}
