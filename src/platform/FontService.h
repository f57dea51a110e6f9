#pragma once
// The system's font service: faces found by family name among the installed fonts, opened at a
// pixel size and measured and rendered in whole pixels. Faces are shared and cached by file and
// pixel size (the style chooses the file); the service is made by its first use and lives until
// the process ends.
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {

struct FontMetrics {
  int ascent = 0;   // whole pixels above the baseline
  int descent = 0;  // whole pixels below it
  int height = 0;   // ascent + descent
  // The underline's top edge in pixels below the baseline, and its thickness (at least 1).
  int underline_position = 0;
  int underline_thickness = 1;
};

// One face at one pixel size. Used by one thread at a time; the service shares it.
class FontFace {
 public:
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const FontMetrics& metrics() const { return metrics_; }
  const std::string& file() const { return file_; }
  int pixel_size() const { return pixel_size_; }
  // The hinted advance of a character, rounded to whole pixels; 0 for a character the face lacks
  // and for codes below 32.
  int advance(char32_t c);
  // The kerning between two characters in whole pixels (usually negative); 0 when none.
  int kerning(char32_t left, char32_t right);
  // The advances of the text plus the kerning of each pair.
  int text_width(const wchar_t* text, size_t length);
  // Renders the coverage of c with its pen origin (on the baseline) at (x, y) of an 8-bit
  // buffer, keeping to the box (box_x, box_y, box_w, box_h) and the buffer; coverage is combined
  // with what the buffer holds by taking the larger value.
  void render(char32_t c, int x, int y, uint8_t* buffer, int width, int height, int pitch,
              int box_x, int box_y, int box_w, int box_h);

 private:
  friend class FontService;
  FontFace() = default;
  struct Glyph {
    uint32_t index = 0;
    int advance = 0;
  };
  const Glyph& glyph(char32_t c);

  void* face_ = nullptr;  // the library's face record
  std::string file_;
  int pixel_size_ = 0;
  FontMetrics metrics_;
  bool has_kerning_ = false;
  static constexpr char32_t kLowGlyphs = 0x500;  // Latin and Cyrillic, kept in a table
  std::vector<Glyph> low_glyphs_;
  std::vector<bool> low_known_;
  std::unordered_map<char32_t, Glyph> other_glyphs_;
  // Kerning of pairs of codes below 256, filled on first use (kUnknownKerning until then).
  static constexpr int16_t kUnknownKerning = INT16_MIN;
  std::vector<int16_t> low_kerning_;
};

class FontService {
 public:
  // The process's service, made on first use.
  static FontService& instance();

  // The face for a family name (mapped to an installed family, else the default family) at a
  // pixel size (at least 1); null only when no font at all can be opened.
  std::shared_ptr<FontFace> open(const std::string& family, int pixel_size, bool bold, bool italic);
  // The installed family a face name asks for: the family of the built-in map, the name itself
  // when installed, else the default family.
  std::string resolve_family(const std::string& family);

  // The display's resolution in dots per inch; 96 while unknown (0).
  static int display_dpi();
  static void set_display_dpi(int dpi);

  static constexpr const char* kDefaultFamily = "DejaVu Sans";

  ~FontService();
  FontService(const FontService&) = delete;
  FontService& operator=(const FontService&) = delete;

 private:
  FontService();
  // The font file for a family and style, through the system's font configuration.
  std::string find_file(const std::string& family, bool bold, bool italic, std::string* found);

  std::mutex mutex_;
  std::string resolve(const std::string& family);

  void* library_ = nullptr;
  void* config_ = nullptr;                                                // the font configuration
  std::map<std::pair<std::string, int>, std::weak_ptr<FontFace>> faces_;  // by file and size
  std::map<std::string, std::string> families_;                           // resolved names
};

}  // namespace platform
