/*
 * Builds bitmap fonts from a descriptor file, or from a glyph strip and a width file, then
 * measures and draws text with them. A FontData holds the parsed description: named layers, each
 * with an image, per-character rectangles, widths, offsets, draw orders and kerning, kept in
 * 256-entry blocks made on demand, plus a byte character map and the defines. FontData is
 * reference counted and shared by every ImageFont copied from it. Each ImageFont chooses, in
 * Prepare, the layers that fit its point size and tags, scales their glyphs into a private strip
 * when needed, and merges their metrics; setters only mark that choice stale. Drawing queues every
 * glyph of every active layer into a shared, locked pool sorted by draw order, then draws the
 * buckets in order.
 */
#include "lark/fonts/ImageFont.h"

#include <algorithm>
#include <cmath>
#include <locale>
#include <mutex>
#include <sstream>

#include "lark/Helpers.h"
#include "lark/LarkAppBase.h"
#include "lark/data/PakFile.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "platform/Text.h"
#include "vorna/Log.h"

namespace Lark {

namespace {

// A narrow text widened byte by byte and upper-cased.
std::wstring WidenUpper(const std::string& text) {
  // Each byte becomes the code of the same value (0 to 255), with no multi-byte decoding, so tags
  // given as narrow text compare with the upper-cased wide tags of the layers.
  std::wstring wide;
  for (char c : text) wide += wchar_t(uint8_t(c));
  return Upper(wide);
}

// The block of a character code: its high byte; -1 beyond 16 bits.
int BlockOf(wchar_t c) {
  // Example: 0x263A is in block 0x26. A code above 0xFFFF, possible where wchar_t is 32-bit, gets
  // -1, so lookups go straight to block 0.
  const uint32_t code = uint32_t(c);
  return code <= 0xFFFF ? int(code >> 8) : -1;
}

// A character with neither its own block nor block 0 in a layer: no glyph, no width.
const CharData kNoCharData;

// Strips too large for memory are not built: the layer then draws nothing.
constexpr int64_t kMaxStripPixels = int64_t(1) << 26;

// The glyph queue shared by every string drawn: a fixed pool of records chained into 256 draw
// order buckets, so that drawing a string allocates nothing.
struct GlyphRecord {
  // The strip the glyph is cut from: either the owned scaled strip of an active layer or the
  // layer's own image.
  MemoryImage* image;
  int x, y;
  Rect src;
  // The layer's draw mode; -1 leaves the context's current mode in place.
  int drawMode;
  Color color;
  // The next record in the same bucket, null at the end of the bucket.
  GlyphRecord* next;
};
// Records are handed out from index 0 for each string, and the heads and tails are cleared at the
// start of every draw, so nothing carries over from one string to the next.
struct GlyphQueue {
  // Glyphs beyond this many in one string still advance the pen but are not queued or drawn.
  static constexpr int kPoolSize = 4096;
  std::mutex lock;
  GlyphRecord pool[kPoolSize];
  GlyphRecord* head[256];
  GlyphRecord* tail[256];
};
GlyphQueue& TheGlyphQueue() {
  static GlyphQueue queue;
  return queue;
}

// Example: mult 128, color 200 and add 0 give 128 * 200 / 255 = 100. A positive add can push the
// sum past 255 and a negative one below 0; both are clamped.
int Channel(int mult, int color, int add) { return std::clamp(mult * color / 255 + add, 0, 255); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layers

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}

FontLayer::FontLayer(const FontLayer& other)
    : mFontData(other.mFontData),
      mRequiredTags(other.mRequiredTags),
      mExcludedTags(other.mExcludedTags),
      mColorMult(other.mColorMult),
      mColorAdd(other.mColorAdd),
      mImage(other.mImage),
      mDrawMode(other.mDrawMode),
      mOffset(other.mOffset),
      mSpacing(other.mSpacing),
      mMinPointSize(other.mMinPointSize),
      mMaxPointSize(other.mMaxPointSize),
      mPointSize(other.mPointSize),
      mAscent(other.mAscent),
      mAscentPadding(other.mAscentPadding),
      mHeight(other.mHeight),
      mDefaultHeight(other.mDefaultHeight),
      mLineSpacingOffset(other.mLineSpacingOffset),
      mBaseOrder(other.mBaseOrder) {
  // Copies only the blocks that exist, each as its own array, so the copy can be edited without
  // touching the source. The image handle is copied as a handle.
  for (int b = 0; b < 256; ++b) {
    if (!other.mCharDataBlocks[b]) continue;
    mCharDataBlocks[b] = std::make_unique<CharData[]>(256);
    std::copy(other.mCharDataBlocks[b].get(), other.mCharDataBlocks[b].get() + 256,
              mCharDataBlocks[b].get());
  }
}

FontLayer::~FontLayer() = default;

CharData* FontLayer::GetCharData(wchar_t c) {
  // The code is cut to 16 bits, so a code above 0xFFFF takes the slot of its low 16 bits. A
  // missing block is made on first touch, which is why this is only called while building a layer.
  const uint32_t code = uint32_t(c) & 0xFFFF;
  auto& block = mCharDataBlocks[code >> 8];
  if (!block) block = std::make_unique<CharData[]>(256);
  return &block[code & 0xFF];
}

const CharData* FontLayer::FindCharData(wchar_t c) const {
  // Tries the character's own block, then block 0 at the same low byte: with block 1 absent,
  // 0x0141 reads the entry of 0x41. Null only when neither block exists.
  const int b = BlockOf(c);
  if (b >= 0 && mCharDataBlocks[b]) return &mCharDataBlocks[b][uint32_t(c) & 0xFF];
  if (mCharDataBlocks[0]) return &mCharDataBlocks[0][uint32_t(c) & 0xFF];
  return nullptr;
}

ActiveFontLayer::ActiveFontLayer(const ActiveFontLayer& other)
    : mBaseFontLayer(other.mBaseFontLayer),
      mScaledImage(other.mScaledImage),
      mOwnsImage(other.mOwnsImage) {
  // An owned strip is copied so that each copy deletes its own; a borrowed layer image stays
  // shared.
  if (mOwnsImage && mScaledImage != nullptr) mScaledImage = new MemoryImage(*mScaledImage);
  for (int b = 0; b < 256; ++b) {
    if (!other.mScaledCharImageRects[b]) continue;
    mScaledCharImageRects[b] = std::make_unique<Rect[]>(256);
    std::copy(other.mScaledCharImageRects[b].get(), other.mScaledCharImageRects[b].get() + 256,
              mScaledCharImageRects[b].get());
  }
}

ActiveFontLayer::~ActiveFontLayer() {
  // Only a strip built by Prepare is owned; a borrowed layer image is left to its handle.
  if (mOwnsImage) delete mScaledImage;
}

const Rect* ActiveFontLayer::FindCharRect(wchar_t c) const {
  const int b = BlockOf(c);
  // The same fallback as FindCharData: the character's own block, then block 0 at the same low
  // byte.
  if (b >= 0 && mScaledCharImageRects[b]) return &mScaledCharImageRects[b][uint32_t(c) & 0xFF];
  if (mScaledCharImageRects[0]) return &mScaledCharImageRects[0][uint32_t(c) & 0xFF];
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The description

FontData::FontData() {
  // Starts as the identity over 0..255; SETCHARMAP and the case folding of LoadFromImage change
  // single entries.
  for (int i = 0; i < 256; ++i) mCharMap[i] = uint8_t(i);
}

FontData::~FontData() = default;

void FontData::Deref() {
  // Each ImageFont takes one reference and gives it back here; the last one out deletes the
  // description.
  if (--mRefCount <= 0) delete this;
}

// With an app known, shows the text in an error box under the file's header, adding the line
// number and the line's text while a command is being read (mCurrentLineNum > 0). Returns false,
// as the base does, so handlers can return Error(...) directly.
bool FontData::Error(const std::wstring& text) {
  DescParserW::Error(text);
  if (mApp != nullptr) {
    std::string message = mFontErrorHeader + platform::wide_to_utf8(text);
    if (mCurrentLineNum > 0)
      message += " on Line " + std::to_string(mCurrentLineNum) + ":\r\n\r\n" +
                 platform::wide_to_utf8(mCurrentLine);
    mApp->ErrorBox(message);
  }
  return false;
}

bool FontData::Load(LarkAppBase* app, const std::string& path) {
  // A description loads at most once. mInitialized records whether LoadDescriptor read the whole
  // file with no failed command.
  if (mInitialized) return false;
  mApp = app;
  mCurrentLine.clear();
  mFontErrorHeader = "Font Descriptor Error in " + path + "\r\n";
  mSourceFile = path;
  mInitialized = LoadDescriptor(path);
  return true;
}

// The width file is text: the space's width, the ascent, then pairs of a one-byte character and
// its width. Example: "5 12 a 6 b 7" gives 'a' strip columns 0 to 5 and 'b' columns 6 to 12, each
// as tall as the image.
bool FontData::LoadFromImage(MemoryImage* image, const std::string& path) {
  if (mInitialized || image == nullptr) return false;
  // Only one unnamed layer may exist.
  if (mFontLayerMap.count(L"") != 0) return false;
  FontLayer& layer = mFontLayerList.emplace_back(this);
  mFontLayerMap[L""] = &layer;
  layer.mImage = image;
  // The image height stands for both until the file sets the ascent below.
  layer.mDefaultHeight = layer.mAscent = image->mHeight;

  ArchiveFile* file = PakFileOpen(path.c_str(), "r");
  if (file == nullptr) return false;
  std::string content;
  char buffer[4096];
  // The whole file is read into memory in 4096-byte pieces before any parsing.
  for (size_t n; (n = PakFileRead(buffer, 1, sizeof buffer, file)) > 0;) content.append(buffer, n);
  PakFileClose(file);

  mSourceFile = path;
  // Makes block 0 exist before anything is read, so the case-folding pass below can index it even
  // when the file yields no glyph.
  layer.GetCharData(0);
  // The file's numbers are pixel sizes: the space's width and the ascent within the side of the
  // largest picture, each glyph's width within what is left of the strip, where the glyphs lie
  // side by side. A number outside its range ends the reading, as a failed read does.
  constexpr int kMaxMetric = 16384;
  const auto fits = [&path](int value, int low, int high, const std::string& what) {
    if (value >= low && value <= high) return true;
    vorna::channel::io_warning().line()
        << "'" << path << "': " << what << " " << value
        << " does not fit the font's strip; the rest of the file is left out" << std::endl;
    return false;
  };
  std::istringstream in(content);
  int spaceWidth = 0;
  int ascent = 0;
  // reading turns false at the first failed read or out-of-range number, and every later step
  // checks it.
  bool reading = bool(in >> spaceWidth);
  if (reading) reading = fits(spaceWidth, 0, kMaxMetric, "the space's width");
  if (reading) {
    layer.GetCharData(L' ')->mWidth = spaceWidth;
    reading = bool(in >> ascent);
    layer.mAscent = 0;  // what a failed read leaves
    if (reading) reading = fits(ascent, -kMaxMetric, kMaxMetric, "the ascent");
    if (reading) layer.mAscent = ascent;
  }
  int x = 0;
  char c;
  int width;
  // Characters read before a failure keep their rectangles and widths.
  while (reading && in >> c >> width) {
    // The width must fit in what is left of the strip: with an image 100 wide and x at 90, widths
    // 0 to 10 pass.
    reading = fits(width, 0, image->mWidth - x, std::string("the width of '") + c + "',");
    if (!reading) break;
    // The byte is widened to a code 0..255, so every glyph of this file lands in block 0.
    CharData* data = layer.GetCharData(wchar_t(uint8_t(c)));
    data->mImageRect = Rect(x, 0, width, image->mHeight);
    data->mWidth = width;
    x += width;
  }
  // Case folding: a letter with no width of its own is mapped to the other case when that one has
  // a width.
  const CharData* block = layer.mCharDataBlocks[0].get();
  for (int upper = 'A'; upper <= 'Z'; ++upper) {
    const int lower = upper - 'A' + 'a';
    // Example: with only 'a' given a width, 'A' maps to 'a' and draws as the lowercase glyph.
    if (block[upper].mWidth == 0 && block[lower].mWidth != 0) mCharMap[upper] = uint8_t(lower);
    if (block[lower].mWidth == 0 && block[upper].mWidth != 0) mCharMap[lower] = uint8_t(upper);
  }
  // Set even when reading stopped early, so the glyphs read before it are used.
  mInitialized = true;
  return true;
}

bool FontData::GetLayer(const DataElement* element, FontLayer*& layer) {
  if (element->mIsList) return false;
  // Layers are stored under upper-cased names, so a layer matches in any case of letters. A list
  // parameter returns false without a message, and the callers then report the type error.
  auto it = mFontLayerMap.find(Upper(static_cast<const SingleDataElementW*>(element)->mValue));
  if (it == mFontLayerMap.end()) return Error(L"Undefined Layer");
  layer = it->second;
  return true;
}

bool FontData::CheckCount(const ListDataElement& params, size_t count) {
  if (params.mElementVector.size() == count) return true;
  return Error(L"Invalid Number of Parameters");
}

bool FontData::GetInt(const DataElement* element, int& value) {
  // Only a single value can be an int; ParseInt decides whether its text is a number.
  return !element->mIsList &&
         ParseInt(static_cast<const SingleDataElementW*>(element)->mValue, &value);
}

bool FontData::GetChar(const std::wstring& text, wchar_t& c) {
  // A character parameter must be exactly one character long.
  if (text.size() != 1) return false;
  c = text[0];
  return true;
}

MemoryImage* FontData::LoadLayerImage(const std::string& path, SharedImageHandle& handle) {
  // Images are cached by resolved path within one description, so layers naming the same file
  // share one handle.
  if (auto it = mImageMap.find(path); it != mImageMap.end()) {
    handle = it->second;
    return handle.GetImage();
  }
  // The app given to Load comes first, then gAppBase; with neither, no image can be loaded.
  LarkAppBase* app = mApp != nullptr ? mApp : gAppBase;
  if (app == nullptr) return nullptr;
  bool created = false;
  SharedImageHandle loaded = app->AcquireSharedImage(path, "", &created);
  MemoryImage* image = loaded.GetImage();
  if (image == nullptr) return nullptr;
  // Only a newly created shared image is palettized, so an image already in use elsewhere is left
  // as it stands.
  if (created) image->Palettize();
  mImageMap[path] = loaded;
  handle = loaded;
  return image;
}

bool FontData::HandleCommand(const ListDataElement& params) {
  const auto& p = params.mElementVector;
  // p[0] is the command name, compared upper-cased so commands match in any case of letters.
  const std::wstring command = Upper(static_cast<const SingleDataElementW*>(p[0])->mValue);
  const std::wstring badType = L"Invalid Paramater Type";
  FontLayer* layer = nullptr;
  // Commands of the form: name, layer, then count - 2 further parameters.
  const auto layerCommand = [&](size_t count) {
    if (!CheckCount(params, count)) return false;
    if (!GetLayer(p[1], layer)) return Error(badType);
    return true;
  };
  // Sets one int field of the layer through a pointer to member, so each single-int command is a
  // single line below.
  const auto layerInt = [&](int FontLayer::*field) {
    int value;
    if (!layerCommand(3)) return false;
    if (!GetInt(p[2], value)) return Error(badType);
    layer->*field = value;
    return true;
  };

  // Defines a list of rectangles laid side by side: from a start rect (x, y, w, h) and a list of
  // widths, each entry is (x, y, width, h) and x moves on by that width. Example: (10, 20, 0, 30)
  // with widths (4, 6) gives (10, 20, 4, 30) and (14, 20, 6, 30). The w of the start rect is not
  // read.
  if (command == L"CREATEHORZSPANRECTLIST") {
    if (!CheckCount(params, 4)) return false;
    std::vector<int> rect, widths;
    if (p[1]->mIsList || !GetIntListParam(p[2], rect) || rect.size() != 4 ||
        !GetIntListParam(p[3], widths))
      return Error(badType);
    const std::wstring key = Upper(static_cast<const SingleDataElementW*>(p[1])->mValue);
    // The key must be a name, not a number or a quoted string, since it is looked up as a define
    // later.
    if (IsImmediate(key)) return Error(badType);
    auto* list = new ListDataElement;
    // x is 64-bit so a long run of widths cannot overflow while summing.
    int64_t x = rect[0];
    for (int w : widths) {
      auto* entry = new ListDataElement;
      for (int64_t v : {x, int64_t(rect[1]), int64_t(w), int64_t(rect[3])})
        entry->mElementVector.push_back(new SingleDataElementW(std::to_wstring(v)));
      list->mElementVector.push_back(entry);
      x += w;
    }
    // A define of the same name is replaced and its old value deleted, as the map owns its values.
    if (auto it = mDefineMap.find(key); it != mDefineMap.end()) delete it->second;
    mDefineMap[key] = list;
    return true;
  }
  if (command == L"SETDEFAULTPOINTSIZE") {
    if (!CheckCount(params, 2)) return false;
    // Read by each ImageFont as its starting point size.
    if (!GetInt(p[1], mDefaultPointSize)) return Error(badType);
    return true;
  }
  if (command == L"SETCHARMAP") {
    if (!CheckCount(params, 3)) return false;
    std::vector<std::wstring> from, to;
    if (!GetStringListParam(p[1], from) || !GetStringListParam(p[2], to)) return Error(badType);
    if (from.size() != to.size()) return Error(L"List Size Mismatch");
    // Only pairs of single characters take effect, others are skipped silently; each side uses its
    // low byte. Example: ("a") and ("b") makes 'a' draw as 'b'.
    for (size_t i = 0; i < from.size(); ++i)
      if (from[i].size() == 1 && to[i].size() == 1)
        mCharMap[uint32_t(from[i][0]) & 0xFF] = uint8_t(uint32_t(to[i][0]) & 0xFF);
    return true;
  }
  if (command == L"CREATELAYER" || command == L"CREATELAYERFROM") {
    // CREATELAYERFROM starts the new layer as a copy of another, including its characters, image
    // handle and tags.
    const bool from = command == L"CREATELAYERFROM";
    if (!CheckCount(params, from ? 3 : 2)) return false;
    if (p[1]->mIsList) return Error(badType);
    FontLayer* source = nullptr;
    if (from && !GetLayer(p[2], source)) return Error(badType);
    FontLayer& made = source != nullptr ? mFontLayerList.emplace_back(*source)
                                        : mFontLayerList.emplace_back(this);
    const std::wstring name = Upper(static_cast<const SingleDataElementW*>(p[1])->mValue);
    if (mFontLayerMap.count(name) != 0) {
      Error(L"Layer Already Exists");
      return true;
    }
    mFontLayerMap[name] = &made;
    return true;
  }
  if (command == L"LAYERREQUIRETAGS" || command == L"LAYEREXCLUDETAGS") {
    // Tags are stored upper-cased, as ImageFont upper-cases its own, so matching ignores case.
    if (!layerCommand(3)) return false;
    std::vector<std::wstring> tags;
    if (!GetStringListParam(p[2], tags)) return Error(badType);
    auto& into = command == L"LAYERREQUIRETAGS" ? layer->mRequiredTags : layer->mExcludedTags;
    for (const std::wstring& tag : tags) into.push_back(Upper(tag));
    return true;
  }
  if (command == L"LAYERPOINTRANGE") {
    int low, high;
    if (!layerCommand(4)) return false;
    if (!GetInt(p[2], low) || !GetInt(p[3], high)) return Error(badType);
    // Prepare treats a maximum of -1 as no upper limit.
    layer->mMinPointSize = low;
    layer->mMaxPointSize = high;
    return true;
  }
  if (command == L"LAYERSETPOINTSIZE") return layerInt(&FontLayer::mPointSize);
  if (command == L"LAYERSETDEFAULTHEIGHT") return layerInt(&FontLayer::mDefaultHeight);
  if (command == L"LAYERSETASCENT") return layerInt(&FontLayer::mAscent);
  if (command == L"LAYERSETASCENTPADDING") return layerInt(&FontLayer::mAscentPadding);
  if (command == L"LAYERSETLINESPACINGOFFSET") return layerInt(&FontLayer::mLineSpacingOffset);
  if (command == L"LAYERSETSPACING") return layerInt(&FontLayer::mSpacing);
  if (command == L"LAYERSETBASEORDER") return layerInt(&FontLayer::mBaseOrder);
  if (command == L"LAYERSETIMAGE") {
    if (!layerCommand(3)) return false;
    std::wstring file;
    if (!GetStringParam(p[2], file)) return Error(badType);
    // A relative image path is taken from the folder of the descriptor file; a descriptor with no
    // folder part gives an empty folder.
    const size_t cut = mSourceFile.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? "" : mSourceFile.substr(0, cut);
    const std::string path = GetPathFrom(platform::wide_to_utf8(file), folder);
    if (LoadLayerImage(path, layer->mImage) == nullptr) return Error(L"Failed to Load Image");
    return true;
  }
  if (command == L"LAYERSETDRAWMODE") {
    int mode;
    if (!layerCommand(3)) return false;
    // Only modes 0 and 1 are accepted here.
    if (!GetInt(p[2], mode) || mode < 0 || mode > 1) return Error(badType);
    layer->mDrawMode = mode;
    return true;
  }
  if (command == L"LAYERSETCOLORMULT" || command == L"LAYERSETCOLORADD") {
    std::vector<double> v;
    if (!layerCommand(3)) return false;
    // Four values, red, green, blue and alpha, each a fraction where 1 stands for 255.
    if (!GetDoubleListParam(p[2], v) || v.size() != 4) return Error(badType);
    // To the nearest step, so that 0.5 halves a channel.
    const auto channel = [](double d) {
      // Example: 0.5 gives floor(127.5 + 0.5) = 128 and 1 gives 255; the clamp keeps huge values
      // inside int before the cast.
      return int(std::floor(std::clamp(d * 255, -1e9, 1e9) + 0.5));
    };
    const Color color(channel(v[0]), channel(v[1]), channel(v[2]), channel(v[3]));
    (command == L"LAYERSETCOLORMULT" ? layer->mColorMult : layer->mColorAdd) = color;
    return true;
  }
  if (command == L"LAYERSETOFFSET") {
    std::vector<int> v;
    if (!layerCommand(3)) return false;
    if (!GetIntListParam(p[2], v) || v.size() != 2) return Error(badType);
    layer->mOffset = Point(v[0], v[1]);
    return true;
  }
  if (command == L"LAYERSETCHARWIDTHS" || command == L"LAYERSETCHARORDERS") {
    std::vector<std::wstring> chars;
    std::vector<int> values;
    if (!layerCommand(4)) return false;
    if (!GetStringListParam(p[2], chars) || !GetIntListParam(p[3], values)) return Error(badType);
    if (chars.size() != values.size()) return Error(L"List Size Mismatch");
    // A bad entry is skipped and the rest still applied; the command then reports one type error
    // at the end.
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
      wchar_t c;
      if (!GetChar(chars[i], c)) {
        ok = false;
        continue;
      }
      CharData* data = layer->GetCharData(c);
      (command == L"LAYERSETCHARWIDTHS" ? data->mWidth : data->mOrder) = values[i];
    }
    return ok || Error(badType);
  }
  if (command == L"LAYERSETIMAGEMAP" || command == L"LAYERSETCHAROFFSETS") {
    // The image map takes (x, y, w, h) per character and needs the layer image set first; the
    // offsets take (x, y).
    const bool map = command == L"LAYERSETIMAGEMAP";
    std::vector<std::wstring> chars;
    ListDataElement entries;
    if (!layerCommand(4)) return false;
    if (!GetStringListParam(p[2], chars) || !ResolveListParam(p[3], &entries))
      return Error(badType);
    if (chars.size() != entries.mElementVector.size()) return Error(L"List Size Mismatch");
    MemoryImage* image = layer->mImage.GetImage();
    if (map && image == nullptr) return Error(L"Layer image not set");
    bool ok = true;
    for (size_t i = 0; i < chars.size(); ++i) {
      wchar_t c;
      std::vector<int> v;
      if (!GetChar(chars[i], c) || !GetIntListParam(entries.mElementVector[i], v) ||
          v.size() != (map ? 4u : 2u)) {
        ok = false;
        continue;
      }
      if (!map) {
        layer->GetCharData(c)->mOffset = Point(v[0], v[1]);
        continue;
      }
      // Every part must be non-negative and the rect must lie inside the image; the limits are
      // checked by subtraction so that large values cannot overflow a sum. A rect out of bounds
      // ends the command at once.
      if (v[0] < 0 || v[1] < 0 || v[2] < 0 || v[3] < 0 || v[0] > image->mWidth - v[2] ||
          v[1] > image->mHeight - v[3])
        return Error(L"Image rectangle out of bounds");
      layer->GetCharData(c)->mImageRect = Rect(v[0], v[1], v[2], v[3]);
    }
    if (map) {
      // The default height is the lowest point any glyph of the layer reaches, rectangle height
      // plus y offset, over every character set so far.
      int tallest = 0;
      for (const auto& block : layer->mCharDataBlocks)
        if (block)
          for (int k = 0; k < 256; ++k)
            tallest = std::max(tallest, block[k].mImageRect.mHeight + block[k].mOffset.mY);
      layer->mDefaultHeight = tallest;
    }
    return ok || Error(badType);
  }
  if (command == L"LAYERSETKERNINGPAIRS") {
    std::vector<std::wstring> pairs;
    std::vector<int> offsets;
    if (!layerCommand(4)) return false;
    if (!GetStringListParam(p[2], pairs) || !GetIntListParam(p[3], offsets)) return Error(badType);
    if (pairs.size() != offsets.size()) return Error(L"List Size Mismatch");
    bool ok = true;
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (pairs[i].size() != 2) {
        ok = false;
        continue;
      }
      // Each pair is two characters; the offset is stored on the first, keyed by the second, in a
      // signed byte.
      layer->GetCharData(pairs[i][0])->mKerningOffsets[pairs[i][1]] = int8_t(offsets[i]);
    }
    return ok || Error(badType);
  }
  return Error(L"Unknown Command");
}

// ---------------------------------------------------------------------------------------------
// The font

ImageFont::ImageFont(LarkAppBase* app, const std::string& descriptorPath)
    : mFontData(new FontData) {
  // This font's reference; the destructor gives it back.
  mFontData->Ref();
  // A failed load leaves mInitialized false, so Prepare builds no layers and drawing does nothing.
  mFontData->Load(app, descriptorPath);
  mPointSize = mFontData->mDefaultPointSize;
  Prepare();
  mActiveListValid = true;
}

ImageFont::ImageFont(MemoryImage* image, const std::string& widthFilePath)
    : mFontData(new FontData) {
  mFontData->Ref();
  mFontData->LoadFromImage(image, widthFilePath);
  mPointSize = mFontData->mDefaultPointSize;
  Prepare();
  mActiveListValid = true;
}

// Wraps an image as one unnamed layer with no characters defined: it has metrics from the image
// height but no glyph widths. A null image gives a layer with zero metrics.
ImageFont::ImageFont(MemoryImage* image) : mFontData(new FontData) {
  mFontData->Ref();
  mFontData->mInitialized = true;
  FontLayer& layer = mFontData->mFontLayerList.emplace_back(mFontData);
  mFontData->mFontLayerMap[L""] = &layer;
  layer.mImage = image;
  if (image != nullptr) layer.mDefaultHeight = layer.mAscent = image->mHeight;
  mPointSize = mFontData->mDefaultPointSize;
}

// Shares the description by taking a reference, and copies the active layers only when they are
// current; otherwise the copy builds them on first use.
ImageFont::ImageFont(const ImageFont& other)
    : Font(other),
      mFontData(other.mFontData),
      mPointSize(other.mPointSize),
      mTagVector(other.mTagVector),
      mActiveListValid(other.mActiveListValid),
      mScale(other.mScale) {
  mFontData->Ref();
  if (mActiveListValid)
    for (const ActiveFontLayer& layer : other.mActiveLayerList)
      mActiveLayerList.emplace_back(layer);
}

ImageFont::~ImageFont() {
  // The active layers point into layers owned by the description, so they go before the reference
  // that may delete it.
  mActiveLayerList.clear();
  mFontData->Deref();
}

Font* ImageFont::Duplicate() { return new ImageFont(*this); }

double ImageFont::LayerRatio(const FontLayer& layer) const {
  // Example: point size 12, scale 1 and a layer made for 24 give 0.5, so a 20-pixel glyph becomes
  // 10. A layer with no point size of its own follows the scale alone.
  if (layer.mPointSize == 0) return mScale;
  return double(mPointSize) * mScale / layer.mPointSize;
}

void ImageFont::Prepare() {
  mActiveLayerList.clear();
  // Metrics reset first, so with no matching layer the font measures 0 throughout.
  mAscent = mHeight = mAscentPadding = mLineSpacingOffset = 0;
  if (!mFontData->mInitialized) return;
  bool first = true;
  for (FontLayer& layer : mFontData->mFontLayerList) {
    // A layer is used only when the point size lies in its range (a maximum of -1 means none),
    // every required tag is set on the font and no excluded tag is.
    if (mPointSize < layer.mMinPointSize ||
        (layer.mMaxPointSize != -1 && layer.mMaxPointSize < mPointSize))
      continue;
    const auto hasTag = [&](const std::wstring& tag) {
      return std::find(mTagVector.begin(), mTagVector.end(), tag) != mTagVector.end();
    };
    if (!std::all_of(layer.mRequiredTags.begin(), layer.mRequiredTags.end(), hasTag)) continue;
    if (std::any_of(layer.mExcludedTags.begin(), layer.mExcludedTags.end(), hasTag)) continue;

    const double r = LayerRatio(layer);
    ActiveFontLayer& active = mActiveLayerList.emplace_back();
    active.mBaseFontLayer = &layer;
    // A new strip is built when scaling is needed; otherwise the layer image is used as it is.
    if (mScale != 1.0 || (layer.mPointSize != 0 && layer.mPointSize != mPointSize)) {
      int64_t x = 0;
      int tallest = 0;
      // Every glyph of the existing blocks is scaled and placed side by side in one row, as tall
      // as the tallest scaled glyph. Negative sizes become 0 and the clamp keeps the cast inside
      // int.
      for (int b = 0; b < 256; ++b) {
        if (!layer.mCharDataBlocks[b]) continue;
        active.mScaledCharImageRects[b] = std::make_unique<Rect[]>(256);
        for (int k = 0; k < 256; ++k) {
          const Rect& from = layer.mCharDataBlocks[b][k].mImageRect;
          const int w = std::max(0, int(std::clamp(r * from.mWidth, -1e6, 1e6)));
          const int h = std::max(0, int(std::clamp(r * from.mHeight, -1e6, 1e6)));
          // The position is capped at 2^30 so that it fits an int; such a strip is refused below
          // anyway.
          active.mScaledCharImageRects[b][k] = Rect(int(std::min<int64_t>(x, 1 << 30)), 0, w, h);
          x += w;
          tallest = std::max(tallest, h);
        }
      }
      auto* strip = new MemoryImage(mFontData->mApp);
      active.mScaledImage = strip;
      active.mOwnsImage = true;
      // A strip above 2^26 pixels is not built: the rects are dropped, so the layer draws nothing,
      // and its metrics are left out of the font.
      if (x * tallest > kMaxStripPixels) {
        for (auto& block : active.mScaledCharImageRects) block.reset();
        continue;
      }
      strip->Create(int(x), tallest);
      if (MemoryImage* image = layer.mImage.GetImage()) {
        Graphics g(strip);
        // Mode 3 copies the glyph pixels into the strip, per the code's own note, rather than
        // blending them.
        g.SetDrawMode(3);  // copy the glyph pixels
        for (int b = 0; b < 256; ++b) {
          if (!layer.mCharDataBlocks[b]) continue;
          for (int k = 0; k < 256; ++k) {
            const Rect& to = active.mScaledCharImageRects[b][k];
            if (to.mWidth > 0 && to.mHeight > 0)
              g.DrawImage(image, to, layer.mCharDataBlocks[b][k].mImageRect);
          }
        }
      }
      strip->Palettize();
    } else {
      active.mScaledImage = layer.mImage.GetImage();
      active.mOwnsImage = false;
      for (int b = 0; b < 256; ++b) {
        if (!layer.mCharDataBlocks[b]) continue;
        active.mScaledCharImageRects[b] = std::make_unique<Rect[]>(256);
        for (int k = 0; k < 256; ++k)
          active.mScaledCharImageRects[b][k] = layer.mCharDataBlocks[b][k].mImageRect;
      }
    }
    // Layer metrics are scaled and truncated toward zero.
    const int ascent = int(layer.mAscent * r);
    const int height = int((layer.mHeight != 0 ? layer.mHeight : layer.mDefaultHeight) * r);
    const int padding = int(layer.mAscentPadding * r);
    const int spacing = int(layer.mLineSpacingOffset * r);
    // The first active layer sets the metrics; later ones widen ascent, height and line spacing to
    // the largest and padding to the smallest.
    if (first) {
      mAscent = ascent;
      mHeight = height;
      mAscentPadding = padding;
      mLineSpacingOffset = spacing;
      first = false;
    } else {
      mAscent = std::max(mAscent, ascent);
      mHeight = std::max(mHeight, height);
      mAscentPadding = std::min(mAscentPadding, padding);
      mLineSpacingOffset = std::max(mLineSpacingOffset, spacing);
    }
  }
}

void ImageFont::EnsurePrepared() {
  // Builds the active layers lazily: setters only clear mActiveListValid, and each measure or draw
  // calls this first.
  if (mActiveListValid) return;
  Prepare();
  mActiveListValid = true;
}

wchar_t ImageFont::MapChar(wchar_t c) const {
  // Only codes below 256 go through the character map; wider codes pass unchanged.
  return uint32_t(c) < 256 ? wchar_t(mFontData->mCharMap[uint32_t(c)]) : c;
}

// A character's width is the widest over the active layers; with a previous character, the layer's
// spacing plus the kerning of previous followed by c is added. Example: r 1, width 8, spacing 1
// and kerning -2 give 7. With no active layer the answer is 0.
int ImageFont::KernedWidth(wchar_t c, wchar_t previous) {
  EnsurePrepared();
  c = MapChar(c);
  if (previous != 0) previous = MapChar(previous);
  bool any = false;
  int widest = 0;
  for (const ActiveFontLayer& active : mActiveLayerList) {
    const FontLayer& layer = *active.mBaseFontLayer;
    const double r = LayerRatio(layer);
    const CharData* data = layer.FindCharData(c);
    // A character no layer block covers measures 0.
    if (data == nullptr) data = &kNoCharData;
    int width = int(r * data->mWidth);
    if (previous != 0) {
      const CharData* before = layer.FindCharData(previous);
      int kerning = 0;
      if (before != nullptr) {
        auto it = before->mKerningOffsets.find(c);
        if (it != before->mKerningOffsets.end()) kerning = it->second;
      }
      width += int(r * (layer.mSpacing + kerning));
    }
    widest = any ? std::max(widest, width) : width;
    any = true;
  }
  return widest;
}

int ImageFont::KernedGlyphWidth(wchar_t c, wchar_t previous) { return KernedWidth(c, previous); }

int ImageFont::GlyphWidth(wchar_t c) { return KernedGlyphWidth(c, 0); }

int ImageFont::TextWidth(const std::wstring& text) {
  // Each character is measured after the one before it, so spacing and kerning fall between
  // characters and never before the first.
  int width = 0;
  wchar_t previous = 0;
  for (wchar_t c : text) {
    width += KernedGlyphWidth(c, previous);
    previous = c;
  }
  return width;
}

int ImageFont::GlyphWidthNarrow(char c) { return KernedGlyphWidthNarrow(c, 0); }

int ImageFont::KernedGlyphWidthNarrow(char c, char previous) {
  // Bytes widen to codes 0..255, so a narrow 0 previous means no previous character.
  return KernedWidth(wchar_t(uint8_t(c)), wchar_t(uint8_t(previous)));
}

int ImageFont::TextWidthNarrow(const std::string& text) {
  int width = 0;
  char previous = 0;
  for (char c : text) {
    width += KernedGlyphWidthNarrow(c, previous);
    previous = c;
  }
  return width;
}

void ImageFont::DrawString(Graphics* g, int x, int y, const std::wstring& text, const Color& color,
                           const Rect& clip) {
  DrawStringEx(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringNarrow(Graphics* g, int x, int y, const std::string& text,
                                 const Color& color, const Rect& clip) {
  DrawStringExNarrow(g, x, y, text, color, clip, nullptr, nullptr);
}

void ImageFont::DrawStringEx(Graphics* g, int x, int y, const std::wstring& text,
                             const Color& color, const Rect&, std::vector<Rect>* rects,
                             int* width) {
  DrawGlyphs(g, x, y, text, false, color, rects, width);
}

void ImageFont::DrawStringExNarrow(Graphics* g, int x, int y, const std::string& text,
                                   const Color& color, const Rect&, std::vector<Rect>* rects,
                                   int* width) {
  DrawGlyphs(g, x, y, text, true, color, rects, width);
}

// Queues every glyph of every active layer, then draws the queue by order, so a layer with a lower
// order lies beneath one with a higher order across the whole string. Writes the boxes drawn into
// rects and the total advance into width when they are given.
template <class Text>
void ImageFont::DrawGlyphs(Graphics* g, int x, int y, const Text& text, bool narrow,
                           const Color& color, std::vector<Rect>* rects, int* width) {
  GlyphQueue& queue = TheGlyphQueue();
  // The queue is shared by all fonts, so only one string is queued and drawn at a time.
  std::lock_guard<std::mutex> hold(queue.lock);
  // The define "nocolorcharlist" is read once per description: one '(' and the last ')' are
  // dropped, commas separate, a doubled comma stands for a comma, and spaces and tabs are dropped.
  // Example: "(a, b,,)" gives "ab,".
  if (!mFontData->mNoColorCharsRead) {
    const std::wstring list = GetDefineText("nocolorcharlist");
    std::wstring s = list;
    if (size_t open = s.find(L'('); open != std::wstring::npos) s.erase(open, 1);
    if (size_t close = s.rfind(L')'); close != std::wstring::npos) s.erase(close, 1);
    std::wstring chars;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == L',') {
        if (i + 1 < s.size() && s[i + 1] == L',') {
          chars += L',';
          ++i;
        }
        continue;
      }
      if (s[i] != L' ' && s[i] != L'\t') chars += s[i];
    }
    mFontData->mNoColorChars = chars;
    mFontData->mNoColorCharsRead = true;
  }
  std::fill(std::begin(queue.head), std::end(queue.head), nullptr);
  std::fill(std::begin(queue.tail), std::end(queue.tail), nullptr);
  if (rects != nullptr) rects->clear();
  // With no description loaded or no context, nothing is drawn and the width is 0.
  if (!mFontData->mInitialized || g == nullptr) {
    if (width != nullptr) *width = 0;
    return;
  }
  EnsurePrepared();
  // The observer sees the string, widened the same way as the glyphs, before anything is drawn.
  if (TextDrawObserver* observer = CurrentTextDrawObserver()) {
    std::wstring shown;
    for (const auto c : text) shown += narrow ? wchar_t(uint8_t(c)) : wchar_t(c);
    observer->OnDrawText(*g, shown, x, y);
  }
  // Tinting is turned on so each glyph takes its record's color; the old setting is put back at
  // the end.
  const bool savedTint = g->GetTintImages();
  g->SetTintImages(true);

  const auto charAt = [&](size_t i) {
    const wchar_t c = narrow ? wchar_t(uint8_t(text[i])) : wchar_t(text[i]);
    return MapChar(c);
  };
  int cur = x;
  int used = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = charAt(i);
    // The next character chooses the kerning and whether spacing is added after this one.
    const wchar_t next = i + 1 < text.size() ? charAt(i + 1) : 0;
    // Characters in the no-color list keep full white in red, green and blue; alpha still follows
    // the color.
    const bool white = mFontData->mNoColorChars.find(c) != std::wstring::npos;
    int advance = 0;
    bool any = false;
    for (const ActiveFontLayer& active : mActiveLayerList) {
      const FontLayer& layer = *active.mBaseFontLayer;
      const double r = LayerRatio(layer);
      const CharData* data = layer.FindCharData(c);
      if (data == nullptr) data = &kNoCharData;
      int kerning = 0;
      if (next != 0) {
        auto it = data->mKerningOffsets.find(next);
        if (it != data->mKerningOffsets.end()) kerning = it->second;
      }
      int px, py, step, spacing = 0;
      // At ratio 1 positions are exact; scaled, the offsets are scaled together before truncation.
      if (r == 1.0) {
        px = cur + data->mOffset.mX + layer.mOffset.mX;
        // Example: baseline y 100 and ascent 12 put the glyph's top at 88, before the offsets.
        py = y + data->mOffset.mY - layer.mAscent + layer.mOffset.mY;
        step = data->mWidth;
        if (next != 0) spacing = layer.mSpacing + kerning;
      } else {
        px = cur + int((data->mOffset.mX + layer.mOffset.mX) * r);
        py = y - int((layer.mAscent - data->mOffset.mY - layer.mOffset.mY) * r);
        step = int(r * data->mWidth);
        if (next != 0) spacing = int((layer.mSpacing + kerning) * r);
      }
      const Color& mult = layer.mColorMult;
      const Color& add = layer.mColorAdd;
      const Color glyphColor(white ? 255 : Channel(mult.mRed, color.mRed, add.mRed),
                             white ? 255 : Channel(mult.mGreen, color.mGreen, add.mGreen),
                             white ? 255 : Channel(mult.mBlue, color.mBlue, add.mBlue),
                             Channel(mult.mAlpha, color.mAlpha, add.mAlpha));
      const Rect* src = active.FindCharRect(c);
      // A glyph with no rect in the active layer, no strip or no free pool record is not drawn but
      // still advances.
      if (used < GlyphQueue::kPoolSize && src != nullptr && active.mScaledImage != nullptr) {
        GlyphRecord& record = queue.pool[used++];
        record =
            GlyphRecord{active.mScaledImage, px, py, *src, layer.mDrawMode, glyphColor, nullptr};
        // Example: order 0 and base order 0 give bucket 128; an order of -200 is clamped into
        // bucket 0.
        const int bucket = std::clamp(data->mOrder + layer.mBaseOrder + 128, 0, 255);
        if (queue.tail[bucket] != nullptr)
          queue.tail[bucket]->next = &record;
        else
          queue.head[bucket] = &record;
        queue.tail[bucket] = &record;
        if (rects != nullptr) rects->push_back(Rect(px, py, src->mWidth, src->mHeight));
      }
      // The pen moves by the widest advance among the layers.
      advance = any ? std::max(advance, step + spacing) : step + spacing;
      any = true;
    }
    // A negative advance is treated as 0, so the pen never moves back.
    cur += std::max(advance, 0);
  }
  if (width != nullptr) *width = cur - x;

  const Color savedColor = g->GetColor();
  const int savedMode = g->GetDrawMode();
  // Buckets are drawn from 0 to 255, and within one in queue order.
  for (GlyphRecord* bucket : queue.head) {
    for (GlyphRecord* record = bucket; record != nullptr; record = record->next) {
      // The saved mode is put back after each glyph, so one layer's mode does not carry to the
      // next.
      if (record->drawMode != -1) g->SetDrawMode(record->drawMode);
      g->SetColor(record->color);
      g->DrawImage(record->image, record->x, record->y, record->src);
      g->SetDrawMode(savedMode);
    }
  }
  g->SetColor(savedColor);
  g->SetTintImages(savedTint);
}

void ImageFont::SetPointSize(int pointSize) {
  // The active layers are rebuilt at the next measure or draw.
  mPointSize = pointSize;
  mActiveListValid = false;
}

int ImageFont::GetPointSize() { return mPointSize; }

void ImageFont::SetScale(double scale) {
  mActiveListValid = false;
  mScale = scale;
}

int ImageFont::GetDefaultPointSize() { return mFontData->mDefaultPointSize; }

bool ImageFont::AddTag(const std::string& tag) {
  // Tags are kept widened and upper-cased, so adding the same tag in another case is refused.
  if (HasTag(tag)) return false;
  mTagVector.push_back(WidenUpper(tag));
  mActiveListValid = false;
  return true;
}

bool ImageFont::RemoveTag(const std::string& tag) {
  auto it = std::find(mTagVector.begin(), mTagVector.end(), WidenUpper(tag));
  if (it == mTagVector.end()) return false;
  mTagVector.erase(it);
  mActiveListValid = false;
  return true;
}

bool ImageFont::HasTag(const std::string& tag) {
  return std::find(mTagVector.begin(), mTagVector.end(), WidenUpper(tag)) != mTagVector.end();
}

std::wstring ImageFont::GetDefineText(const std::string& name) {
  std::wstring wide;
  for (char c : name) wide += wchar_t(uint8_t(c));
  // The define is found in any case of letters; with none the text is empty.
  const DataElement* define = mFontData->FindDefine(wide);
  return define != nullptr ? DescParserW::ElementToString(define) : std::wstring();
}

}  // namespace Lark
