/*
 * Finds fonts through fontconfig and opens them with FreeType, handing out shared FontFace objects
 * measured in whole pixels. A requested family goes through the built-in map, then a cached
 * fontconfig check, then falls back to the default; find_file turns the resolved family and style
 * into a file. The face cache keeps weak pointers keyed by file and size, so a face lives only
 * while someone holds it and is reopened afterwards. Each face caches glyph indices and advances,
 * a table for low codes and a hash map for the rest, plus kerning of byte pairs; the service's
 * mutex guards its own maps only.
 */
#include "platform/FontService.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

namespace platform {

namespace {

// Shared by every thread without a lock; 0 means not set.
std::atomic<int> g_display_dpi{0};

FT_Face face_of(void* face) { return static_cast<FT_Face>(face); }

std::string lower(std::string text) {
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Face names the data asks for, and the installed free families that stand in for them.
const std::map<std::string, std::string>& family_map() {
  static const std::map<std::string, std::string> map = {
      {"arial unicode ms", "DejaVu Sans"}, {"arial", "DejaVu Sans"},
      {"tahoma", "DejaVu Sans"},           {"sansserif", "DejaVu Sans"},
      {"courier new", "DejaVu Sans Mono"},
  };
  return map;
}

// FreeType's 26.6 fixed-point values count 64ths of a pixel: 96 is 1.5 px and rounds to 2, -96 to
// -2.
int round_pixels(long value_26_6) { return int(std::lround(double(value_26_6) / 64.0)); }

}  // namespace

// ---------------------------------------------------------------------------------------------

FontFace::~FontFace() {
  if (face_ != nullptr) FT_Done_Face(face_of(face_));
}

const FontFace::Glyph& FontFace::glyph(char32_t c) {
  const auto load = [&](Glyph& g) {
    // Control codes below 32 get index 0 and so advance 0, like a missing glyph; a load failure
    // keeps the index but leaves advance 0.
    g.index = c < 32 ? 0 : FT_Get_Char_Index(face_of(face_), c);
    g.advance = 0;
    if (g.index != 0 && FT_Load_Glyph(face_of(face_), g.index, FT_LOAD_DEFAULT) == 0)
      g.advance = round_pixels(face_of(face_)->glyph->advance.x);
  };
  // The flag vector tells never-loaded entries from loaded ones whose index is 0, so a missing
  // character is looked up once.
  if (c < kLowGlyphs) {
    if (!low_known_[c]) {
      load(low_glyphs_[c]);
      low_known_[c] = true;
    }
    return low_glyphs_[c];
  }
  // try_emplace inserts a zeroed Glyph only on first sight and made says whether to fill it;
  // references into an unordered_map survive later inserts, so the returned reference stays
  // usable.
  auto [it, made] = other_glyphs_.try_emplace(c);
  if (made) load(it->second);
  return it->second;
}

int FontFace::advance(char32_t c) { return glyph(c).advance; }

int FontFace::kerning(char32_t left, char32_t right) {
  if (!has_kerning_) return 0;
  // Only pairs of codes below 256 are cached; the key packs both, so 'A' (65) and 'V' (86) use
  // entry 65*256+86 = 16726.
  const bool low = left < 256 && right < 256;
  int16_t* cached = low ? &low_kerning_[(left << 8) | right] : nullptr;
  if (cached != nullptr && *cached != kUnknownKerning) return *cached;
  const uint32_t a = glyph(left).index, b = glyph(right).index;
  int value = 0;
  FT_Vector delta;
  if (a != 0 && b != 0 && FT_Get_Kerning(face_of(face_), a, b, FT_KERNING_DEFAULT, &delta) == 0)
    value = round_pixels(delta.x);
  // Clamping keeps INT16_MIN free, so a stored value is never taken for unknown; the value
  // returned is not clamped.
  if (cached != nullptr) *cached = int16_t(std::clamp(value, -32767, 32767));
  return value;
}

int FontFace::text_width(const wchar_t* text, size_t length) {
  int width = 0;
  for (size_t i = 0; i < length; ++i) {
    const char32_t c = char32_t(text[i]);
    width += advance(c);
    // "AV" measures advance(A) + advance(V) + kerning(A, V): each character after the first adds
    // its kerning with the one before.
    if (i > 0) width += kerning(char32_t(text[i - 1]), c);
  }
  return width;
}

void FontFace::render(char32_t c, int x, int y, uint8_t* buffer, int width, int height, int pitch,
                      int box_x, int box_y, int box_w, int box_h) {
  const uint32_t index = glyph(c).index;
  if (index == 0) return;
  FT_Face face = face_of(face_);
  // Loading with rendering overwrites the face's single glyph slot, which is why a face is used by
  // one thread at a time.
  if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_RENDER) != 0) return;
  const FT_Bitmap& bitmap = face->glyph->bitmap;
  if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  // bitmap_top counts up from the baseline while buffer rows run down, hence the subtraction.
  const int left = x + face->glyph->bitmap_left, top = y - face->glyph->bitmap_top;
  // The drawn area is the intersection of the glyph bitmap, the box and the buffer; when it is
  // empty the loops do nothing.
  const int x0 = std::max({left, box_x, 0});
  const int y0 = std::max({top, box_y, 0});
  const int x1 = std::min({left + int(bitmap.width), box_x + box_w, width});
  const int y1 = std::min({top + int(bitmap.rows), box_y + box_h, height});
  for (int row = y0; row < y1; ++row) {
    const uint8_t* from = bitmap.buffer + (row - top) * bitmap.pitch;
    uint8_t* to = buffer + size_t(row) * size_t(pitch);
    // Taking the larger coverage lets overlapping glyphs share pixels without summing past 255.
    for (int col = x0; col < x1; ++col) to[col] = std::max(to[col], from[col - left]);
  }
}

// ---------------------------------------------------------------------------------------------

FontService& FontService::instance() {
  // Never destroyed: faces held by static objects may outlive every other static.
  static FontService* service = new FontService;
  return *service;
}

FontService::FontService() {
  FT_Library library = nullptr;
  // If FreeType cannot start, library_ stays null and open answers null for every request.
  if (FT_Init_FreeType(&library) == 0) library_ = library;
  config_ = FcInitLoadConfigAndFonts();
}

FontService::~FontService() {
  if (library_ != nullptr) FT_Done_FreeType(static_cast<FT_Library>(library_));
  if (config_ != nullptr) FcConfigDestroy(static_cast<FcConfig*>(config_));
}

int FontService::display_dpi() {
  const int dpi = g_display_dpi.load();
  // Any value of 0 or below reads as 96.
  return dpi > 0 ? dpi : 96;
}

void FontService::set_display_dpi(int dpi) { g_display_dpi.store(dpi); }

std::string FontService::resolve_family(const std::string& family) {
  // resolve expects the mutex held; open calls it while already holding it, since a std::mutex
  // cannot be locked twice.
  std::lock_guard<std::mutex> lock(mutex_);
  return resolve(family);
}

std::string FontService::resolve(const std::string& family) {
  const std::string key = lower(family);
  if (auto it = family_map().find(key); it != family_map().end()) return it->second;
  // Hits and misses alike are cached per lowercased name, so each unknown name reaches fontconfig
  // once.
  if (auto it = families_.find(key); it != families_.end()) return it->second;
  std::string resolved = kDefaultFamily;
  std::string found;
  if (!family.empty()) {
    // fontconfig answers its best match even for an uninstalled family, so the name counts as
    // installed only when the matched family equals it ignoring case; "Verdana" matched to another
    // family resolves to the default.
    find_file(family, false, false, &found);
    if (lower(found) == key) resolved = found;
  }
  families_[key] = resolved;
  return resolved;
}

std::string FontService::find_file(const std::string& family, bool bold, bool italic,
                                   std::string* found) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfig* config = static_cast<FcConfig*>(config_);
  // Substitution must run before FcFontMatch so the configuration's aliases and the defaults fill
  // the pattern.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  std::string file;
  if (match != nullptr) {
    FcChar8* text = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch)
      file = reinterpret_cast<const char*>(text);
    if (found != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch)
      *found = reinterpret_cast<const char*>(text);
    // The strings read from match point into it, so they are copied into std::string before it is
    // destroyed.
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

std::shared_ptr<FontFace> FontService::open(const std::string& family, int pixel_size, bool bold,
                                            bool italic) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (library_ == nullptr || config_ == nullptr) return nullptr;
  pixel_size = std::max(1, pixel_size);
  const std::string file = find_file(resolve(family), bold, italic, nullptr);
  if (file.empty()) return nullptr;
  const auto key = std::make_pair(file, pixel_size);
  // An expired entry stays in the map and is overwritten below by the new face.
  if (auto it = faces_.find(key); it != faces_.end())
    if (auto face = it->second.lock()) return face;

  FT_Face ft = nullptr;
  if (FT_New_Face(static_cast<FT_Library>(library_), file.c_str(), 0, &ft) != 0) return nullptr;
  std::shared_ptr<FontFace> face(new FontFace);
  face->face_ = ft;
  face->file_ = file;
  face->pixel_size_ = pixel_size;
  // The shared_ptr already owns ft here, so returning early closes the face through ~FontFace.
  if (FT_Set_Pixel_Sizes(ft, 0, FT_UInt(pixel_size)) != 0) return nullptr;
  const FT_Size_Metrics& size = ft->size->metrics;
  face->metrics_.ascent = round_pixels(size.ascender);
  face->metrics_.descent = round_pixels(-size.descender);
  face->metrics_.height = face->metrics_.ascent + face->metrics_.descent;
  // The underline values are in font units; FT_MulFix with y_scale turns them into 26.6 pixels.
  const long position = FT_MulFix(ft->underline_position, size.y_scale);
  const long thickness = FT_MulFix(ft->underline_thickness, size.y_scale);
  face->metrics_.underline_thickness = std::max(1, round_pixels(thickness));
  // FreeType gives the underline's centre, positive upwards; negating and subtracting half the
  // thickness gives the top edge below the baseline. A centre at -128 with thickness 64 gives 96,
  // which rounds to 2 px.
  face->metrics_.underline_position = round_pixels(-position - thickness / 2);
  face->has_kerning_ = FT_HAS_KERNING(ft);
  face->low_glyphs_.resize(FontFace::kLowGlyphs);
  face->low_known_.resize(FontFace::kLowGlyphs);
  // 65536 int16 entries, 128 KiB, made only for faces with kerning; kerning returns 0 before
  // touching the table otherwise.
  if (face->has_kerning_) face->low_kerning_.assign(size_t(1) << 16, FontFace::kUnknownKerning);
  faces_[key] = face;
  return face;
}

}  // namespace platform

#if defined(__SANITIZE_ADDRESS__)
// The font configuration library keeps blocks of its parsed configuration files without a
// pointer to them for the life of the process, and the message bus library, which SDL's video
// connects to the desktop's bus through on a real window system, keeps the buffer of that
// connection, which lives as long as the process; the leak checker is told to leave them alone.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
