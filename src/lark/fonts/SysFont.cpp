#include "lark/fonts/SysFont.h"

#include <cmath>

#include "lark/LarkAppBase.h"
#include "lark/fonts/ImageFont.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/FontService.h"
#include "vorna/Log.h"

namespace Lark {

namespace {

vorna::LogChannel& FontLog() {
  static vorna::LogChannel channel("Lark.SysFont", vorna::kLogError, 0);
  return channel;
}

// The strip of rendered characters is refused beyond this many pixels (a 4-byte pixel and a
// coverage byte each).
constexpr int64_t kMaxFaceStripPixels = int64_t(1) << 26;

// The cells of the strip: codes 31 to 255, then U+0400 to U+04FF; 514 cells in all.
constexpr int kFirstCode = 31;
constexpr int kLatinCells = 256 - kFirstCode;
constexpr int kCyrillicCells = 256;
constexpr int kCells = 514;

wchar_t CellCode(int cell) {
  return cell < kLatinCells ? wchar_t(kFirstCode + cell) : wchar_t(0x400 + cell - kLatinCells);
}

}  // namespace

SysFont::SysFont(const std::string& face, int pointSize, bool bold, bool italic, bool underline) {
  Init(gAppBase, face, pointSize, bold, italic, underline, false);
}

SysFont::SysFont(LarkAppBase* app, const std::string& face, int pointSize, int, bool bold,
                 bool italic, bool underline) {
  Init(app, face, pointSize, bold, italic, underline, true);
}

// A copy takes only the ascent and the height of the base; padding and line spacing start at 0.
SysFont::SysFont(const SysFont& other)  // NOLINT(bugprone-copy-constructor-init): see above
    : Font(),
      mApp(other.mApp),
      mFace(other.mFace),
      mPixelSize(other.mPixelSize),
      mUnderline(other.mUnderline) {
  mAscent = other.mAscent;
  mHeight = other.mHeight;
}

SysFont::~SysFont() = default;

void SysFont::Init(LarkAppBase* app, const std::string& face, int pointSize, bool bold, bool italic,
                   bool underline, bool useDeviceResolution) {
  mApp = app;
  mUnderline = underline;
  const int dpi = useDeviceResolution ? platform::FontService::display_dpi() : 96;
  // The point size at the resolution, rounded to the nearest pixel.
  mPixelSize = std::max(1, int(std::lround(double(pointSize) * dpi / 72.0)));
  mFace = platform::FontService::instance().open(face, mPixelSize, bold, italic);
  if (mFace == nullptr) {
    FontLog().line() << "no font can be opened for \"" << face << "\"" << std::endl;
    return;
  }
  mAscent = mFace->metrics().ascent;
  mHeight = mFace->metrics().height;
}

int SysFont::TextWidth(const std::wstring& text) {
  if (text.empty() || mFace == nullptr) return 0;
  return mFace->text_width(text.data(), text.size());
}

void SysFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                         const Rect& clip) {
  if (!mImageFont && !mConversionFailed) mImageFont.reset(CreateImageFont());
  if (mImageFont) mImageFont->DrawString(g, x, y, text, color, clip);
}

Font* SysFont::Duplicate() { return new SysFont(*this); }

ImageFont* SysFont::CreateImageFont() {
  const int a = GlyphWidth(L'W');
  const int b = mHeight;
  const int cell = 2 * a;
  const int64_t stripWidth = int64_t(kCells) * cell;
  const int64_t stripHeight = 2 * int64_t(b);
  if (mFace == nullptr || a <= 0 || b <= 0 || stripWidth * stripHeight > kMaxFaceStripPixels) {
    mConversionFailed = true;
    FontLog().line() << "the glyph strip of a " << mPixelSize << " pixel font (" << stripWidth
                     << " by " << stripHeight << ") is too large; its text is not drawn"
                     << std::endl;
    return nullptr;
  }
  const int width = int(stripWidth), height = int(stripHeight);

  // Coverage of every character, drawn with its pen at a quarter cell from the cell's left and
  // its top at half a line from the strip's top.
  std::vector<uint8_t> coverage(size_t(width) * size_t(height), 0);
  const int baseline = b / 2 + mAscent;
  const platform::FontMetrics& metrics = mFace->metrics();
  for (int k = 0; k < kLatinCells + kCyrillicCells; ++k) {
    const wchar_t code = CellCode(k);
    const int pen = cell / 4 + k * cell;
    mFace->render(char32_t(code), pen, baseline, coverage.data(), width, height, width, k * cell, 0,
                  cell, height);
    if (mUnderline) {
      const int end = std::min(pen + mFace->advance(char32_t(code)), (k + 1) * cell);
      for (int row = baseline + metrics.underline_position;
           row < baseline + metrics.underline_position + metrics.underline_thickness; ++row)
        if (row >= 0 && row < height && end > pen)
          std::fill(coverage.begin() + row * width + pen, coverage.begin() + row * width + end,
                    uint8_t(255));
    }
  }

  auto* strip = new MemoryImage(mApp);
  strip->Create(width, height);
  uint32_t* bits = strip->GetBits();
  for (size_t i = 0; i < coverage.size(); ++i) bits[i] = uint32_t(coverage[i]) << 24 | 0xFFFFFF;
  strip->MarkBitsChanged();

  auto* font = new ImageFont(strip);
  FontLayer& layer = font->mFontData->mFontLayerList.front();
  layer.mImage.mOwnsUnshared = true;  // the strip goes with the font's description
  layer.mAscent = mAscent;
  layer.mHeight = mHeight;
  for (int k = 0; k < kLatinCells + kCyrillicCells; ++k) {
    const wchar_t code = CellCode(k);
    CharData* data = layer.GetCharData(code);
    data->mImageRect = Rect(k * cell, 0, cell, height);
    data->mWidth = GlyphWidth(code);
    data->mOffset = Point(-(cell / 4), -(b / 2));
  }
  font->Prepare();
  font->mActiveListValid = true;
  return font;
}

}  // namespace Lark
