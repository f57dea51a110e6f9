/*
 * Combs are fixed patterns of one to three flower kinds. Each comb type lists every board place
 * where its pattern matches idle, living cells of the wanted kinds, using one shared row-by-row
 * scan over per-type pattern tables. It also renders a scaled preview from the level's cell
 * pictures, and saves its kinds and its game holder. Prices are read lazily from the levels XML
 * and the preview scale lazily from the skin; each is cached in a function-local static.
 */
#include "petalis/board/Comb.h"

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardGame.h"
#include "petalis/board/CellLocks.h"
#include "petalis/board/CellPictures.h"
#include "petalis/board/GameError.h"
#include "petalis/board/GameHolder.h"
#include "petalis/board/LevelFilePath.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/xml/Document.h"

namespace vorna::petalis {

namespace {

// Written at the head of each comb record; load reads it and does not check it.
constexpr int kCombVersion = 0;

// ---- prices and preview scale ----

struct PriceTable {
  CombPrices prices;
  // Set before the file is read, so a missing or broken file is tried only once and leaves the
  // default prices.
  bool loaded = false;
};

PriceTable& price_table() {
  static PriceTable table;
  return table;
}

struct PreviewScale {
  float scale = 0;
  // Stays false until the skin has been read or a scale has been set by hand.
  bool known = false;
};

PreviewScale& preview_scale() {
  static PreviewScale value;
  return value;
}

// ---- place search ----

// One cell of a pattern: its offset from the anchor and which of the comb's kinds it wants.
struct PatternCell {
  int dx;
  int dy;
  // Indexes the kinds vector handed to scan, so every index used must lie inside it.
  int kind;  // index into the comb's kinds
};

struct Pattern {
  int rows;       // rows the pattern spans
  // The column bounds keep every offset of that row parity inside the board: odd_last is the
  // largest dx and even_first the negated smallest dx of their lists.
  int odd_first;  // anchor columns on odd rows: odd_first .. width - 1 - odd_last
  int odd_last;
  int even_first;  // and on even rows
  int even_last;
  std::vector<PatternCell> odd;
  std::vector<PatternCell> even;
};

bool fits(const CellLocks& places, int x, int y, CellType kind) {
  const Cell& cell = places.board().at(x, y);
  // Busy places, holes included, and dead cells never match; ill cells and covered cells do.
  return !places.is_busy({x, y}) && cell.state() != kStateDead && cell.kind() == kind;
}

void scan(const CellLocks& places, const std::vector<Pattern>& patterns,
          const std::vector<CellType>& kinds, std::vector<CellList>& out) {
  out.clear();
  const Board& board = places.board();
  const int width = board.width();
  const int height = board.height();
  // Only the first pattern's row span and column bounds are used, so every pattern in one list
  // must share them, as the small list's two do. Example: height 9 and 3 rows give anchor rows 0
  // to 6.
  for (int r = 0; r + patterns.front().rows <= height; ++r) {
    const bool odd = r % 2 != 0;
    const Pattern& first = patterns.front();
    const int from = odd ? first.odd_first : first.even_first;
    // Example: width 9 on an even row with the small bounds gives anchors 1 to 8.
    const int to = width - 1 - (odd ? first.odd_last : first.even_last);
    for (int c = from; c <= to; ++c) {
      // Each pattern that matches at an anchor adds its own place, so one small-comb anchor can
      // give two.
      for (const Pattern& pattern : patterns) {
        const std::vector<PatternCell>& cells = odd ? pattern.odd : pattern.even;
        bool all = true;
        for (const PatternCell& p : cells) {
          if (!fits(places, c + p.dx, r + p.dy, kinds[size_t(p.kind)])) {
            all = false;
            break;
          }
        }
        if (!all) continue;
        CellList place;
        place.reserve(cells.size());
        // Positions are listed in the pattern's cell order, not sorted.
        for (const PatternCell& p : cells) place.emplace_back(c + p.dx, r + p.dy);
        out.push_back(std::move(place));
      }
    }
  }
}

// Small: the upward triangle, then the downward one, at each anchor.
const std::vector<Pattern>& small_patterns() {
  static const std::vector<Pattern> patterns{
      {2, 0, 1, 1, 0, {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 0, 0}, {-1, 1, 0}, {0, 1, 0}}},
      {2, 0, 1, 1, 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{-1, 0, 0}, {0, 0, 0}, {-1, 1, 0}}}};
  return patterns;
}

const std::vector<Pattern>& quadro_patterns() {
  // Index 0 is used for the top and bottom cells and index 1 for the two middle ones; the bottom
  // row has the anchor's parity, so it keeps column c.
  static const std::vector<Pattern> patterns{{3,
                                              0,
                                              1,
                                              1,
                                              0,
                                              {{0, 0, 0}, {0, 1, 1}, {1, 1, 1}, {0, 2, 0}},
                                              {{0, 0, 0}, {-1, 1, 1}, {0, 1, 1}, {0, 2, 0}}}};
  return patterns;
}

const std::vector<Pattern>& penta_patterns() {
  // Index 0 is used for the four corners of rows r and r + 2 and index 1 for the middle cell,
  // which sits between the two corner columns.
  static const std::vector<Pattern> patterns{
      {3,
       0,
       1,
       0,
       1,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 1}, {0, 2, 0}, {1, 2, 0}},
       {{0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 2, 0}, {1, 2, 0}}}};
  return patterns;
}

// Kinds: 0 first, 1 second, 2 centre.
const std::vector<Pattern>& large_patterns() {
  // The six ring cells, clockwise from the top left, alternate indices 0 and 1 around the centre
  // at index 2.
  static const std::vector<Pattern> patterns{
      {3,
       0,
       2,
       1,
       1,
       {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {1, 2, 1}, {0, 2, 0}, {0, 1, 1}, {1, 1, 2}},
       {{0, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 2, 1}, {0, 2, 0}, {-1, 1, 1}, {0, 1, 2}}}};
  return patterns;
}

template <class T>
bool same_kinds(const T& self, const Comb& other) {
  const auto* same = dynamic_cast<const T*>(&other);
  // The typeid test rejects a subclass of T, so only combs of exactly one type with the same kinds
  // compare equal.
  return same && typeid(*same) == typeid(self) && same->kinds() == self.kinds();
}

}  // namespace

const CombPrices& comb_prices() {
  // The first call loads the prices; a failed load still counts as loaded.
  if (!price_table().loaded) load_comb_prices(levels_xml_path());
  return price_table().prices;
}

void load_comb_prices(const std::string& level_file) {
  PriceTable& table = price_table();
  table.loaded = true;
  // Reset first, so each attribute the file lacks keeps its CombPrices default.
  table.prices = CombPrices();
  tindra::xml::Document document;
  if (!document.load(level_file) || !document.complete()) return;
  const tindra::xml::NodePtr node = document.find_node("root/comb_price");
  if (!node) return;
  const auto read = [&node](const char* name, int& value) {
    if (const tindra::xml::Attribute* attribute = node->find_attribute(name))
      value = attribute->as_int();
  };
  read("small", table.prices.small);
  read("quadro", table.prices.quadro);
  read("penta", table.prices.penta);
  read("large", table.prices.large);
}

float comb_preview_scale() {
  PreviewScale& value = preview_scale();
  if (!value.known) {
    tindra::Skin* skin = tindra::skin();
    if (!skin) {
      throw GameError(
          "Attempt to read incorrect value of parameter 'scale' on a path "
          "'root/combs'");
    }
    // Cached for the rest of the run; the throw above happens before caching, so a later call with
    // a skin installed reads the value.
    value.scale = skin->get_float("root/combs", "scale");
    value.known = true;
  }
  return value.scale;
}

void set_comb_preview_scale(float scale) {
  // Marks the scale as known, so the skin is never consulted afterwards.
  preview_scale().scale = scale;
  preview_scale().known = true;
}

// ---- Comb ----

void Comb::draw(Lark::Graphics& g) const {
  if (preview_) g.DrawImage(preview_.get(), 0, 0);
}

int Comb::width() const { return preview_ ? preview_->GetWidth() : 0; }

int Comb::height() const { return preview_ ? preview_->GetHeight() : 0; }

void Comb::make_preview() {
  // holder_ is weak; without a live game, a game state or its pictures, the old preview is kept.
  const boost::shared_ptr<GameHolder> game = holder_.lock();
  const CellPictures* pictures = game && game->state() ? game->state()->level_pictures() : nullptr;
  if (!pictures) return;
  const CellPictures& skin = *pictures;
  const PreviewLayout layout = preview_layout();
  // Example with cells 40 wide and no offset (shift 20): small-comb cells (1, 0), (0, 1) and (1,
  // 1) land at x 20, 0 and 40, a top cell centred over two below.
  const int shift = layout.shifted ? skin.get_row_shift() : 0;
  const auto place = [&skin, shift](const PreviewCell& cell) {
    const math::Point2<int> p = skin.grid_to_pixel(cell.column, cell.row);
    return math::Point2<int>(p.x - shift, p.y);
  };
  const auto image_width = [&skin](CellType kind) {
    const Lark::Image* image = skin.get_image(kind, kStateNormal);
    return image ? image->GetWidth() : 0;
  };
  const auto image_height = [&skin](CellType kind) {
    const Lark::Image* image = skin.get_image(kind, kStateNormal);
    return image ? image->GetHeight() : 0;
  };
  // The canvas spans from the origin to the right edge of width_ref's picture and the bottom edge
  // of height_ref's picture.
  const int canvas_width = place(layout.width_ref).x + image_width(layout.width_ref.kind);
  const int canvas_height = place(layout.height_ref).y + image_height(layout.height_ref.kind);
  const float scale = comb_preview_scale();
  auto preview = boost::make_shared<Lark::MemoryImage>();
  // Rounded to the nearest pixel.
  const int width = int(scale * float(canvas_width) + 0.5f);
  const int height = int(scale * float(canvas_height) + 0.5f);
  // When any size is zero (no pictures, or a scale of 0) nothing is drawn, yet the uncreated new
  // image still replaces the old preview.
  if (canvas_width > 0 && canvas_height > 0 && width > 0 && height > 0) {
    Lark::MemoryImage canvas;
    canvas.Create(canvas_width, canvas_height);
    canvas.Clear();
    {
      Lark::Graphics g(&canvas);
      for (const PreviewCell& cell : layout.cells) {
        Lark::Image* image = skin.get_image(cell.kind, kStateNormal);
        // Kinds with no picture leave a gap.
        if (!image) continue;
        const math::Point2<int> at = place(cell);
        g.DrawImage(image, at.x, at.y);
      }
    }
    preview->Create(width, height);
    preview->Clear();
    Lark::Graphics g(preview.get());
    // The full canvas is stretched to the scaled size.
    g.DrawImage(&canvas, 0, 0, width, height);
  }
  preview_ = preview;
}

// Record: version, then the kinds in kinds() order, then the holder.
void Comb::save_record(io::OStream& out) const {
  out << kCombVersion;
  for (CellType kind : kinds()) out << kind;
  out << holder_.lock();
}

// All fields are read before any is checked; on a failed stream or a kind outside 0 to 7 it
// answers false and leaves holder_ unchanged, and callers then keep their kinds.
bool Comb::load_record(io::IStream& in, CellType* kinds, int n, const char* what) {
  int version = 0;
  in >> version;
  for (int i = 0; i < n; ++i) in >> kinds[i];
  boost::shared_ptr<GameHolder> holder;
  in >> holder;
  if (!in.ok()) return false;
  for (int i = 0; i < n; ++i) {
    if (kinds[i] < 0 || kinds[i] >= kFlowerKindCount) {
      fail_record(in, std::string(what) + ": kind " + std::to_string(kinds[i]) + " out of range.");
      return false;
    }
  }
  // The stream holds the holder while later records may still refer to it.
  if (holder) in.keep_alive().insert(holder);
  holder_ = holder;
  return true;
}

// ---- the four kinds ----

void SmallComb::save(io::OStream& out) const { save_record(out); }

void SmallComb::load(io::IStream& in) {
  CellType kinds[1];
  // kind_ changes only when the whole record passed.
  if (load_record(in, kinds, 1, "SmallComb")) kind_ = kinds[0];
}

void SmallComb::find_places(const CellLocks& places, std::vector<CellList>& out) const {
  scan(places, small_patterns(), kinds(), out);
}

bool SmallComb::equals(const Comb& other) const { return same_kinds(*this, other); }

Comb::PreviewLayout SmallComb::preview_layout() const {
  // Both references are the lower right cell (1, 1), which gives both the right and the bottom
  // edge.
  return {{{1, 0, kind_}, {0, 1, kind_}, {1, 1, kind_}}, true, {1, 1, kind_}, {1, 1, kind_}};
}

void QuadroComb::save(io::OStream& out) const { save_record(out); }

void QuadroComb::load(io::IStream& in) {
  CellType kinds[2];
  if (!load_record(in, kinds, 2, "QuadroComb")) return;
  outer_kind_ = kinds[0];
  inner_kind_ = kinds[1];
}

void QuadroComb::find_places(const CellLocks& places, std::vector<CellList>& out) const {
  scan(places, quadro_patterns(), kinds(), out);
}

bool QuadroComb::equals(const Comb& other) const { return same_kinds(*this, other); }

Comb::PreviewLayout QuadroComb::preview_layout() const {
  // The references are the right middle cell for the width and the bottom cell for the height.
  return {{{1, 0, outer_kind_}, {0, 1, inner_kind_}, {1, 1, inner_kind_}, {1, 2, outer_kind_}},
          true,
          {1, 1, inner_kind_},
          {1, 2, outer_kind_}};
}

void PentaComb::save(io::OStream& out) const { save_record(out); }

void PentaComb::load(io::IStream& in) {
  CellType kinds[2];
  if (!load_record(in, kinds, 2, "PentaComb")) return;
  corner_kind_ = kinds[0];
  centre_kind_ = kinds[1];
}

void PentaComb::find_places(const CellLocks& places, std::vector<CellList>& out) const {
  scan(places, penta_patterns(), kinds(), out);
}

bool PentaComb::equals(const Comb& other) const { return same_kinds(*this, other); }

Comb::PreviewLayout PentaComb::preview_layout() const {
  // Not shifted: the middle cell (0, 1) sits on an odd row, so grid_to_pixel's own shift already
  // puts it between the corner columns 0 and 1.
  return {{{0, 0, corner_kind_},
           {1, 0, corner_kind_},
           {0, 1, centre_kind_},
           {0, 2, corner_kind_},
           {1, 2, corner_kind_}},
          false,
          {1, 0, corner_kind_},
          {1, 2, corner_kind_}};
}

void LargeComb::save(io::OStream& out) const { save_record(out); }

void LargeComb::load(io::IStream& in) {
  CellType kinds[3];
  if (!load_record(in, kinds, 3, "LargeComb")) return;
  first_kind_ = kinds[0];
  second_kind_ = kinds[1];
  centre_kind_ = kinds[2];
}

void LargeComb::find_places(const CellLocks& places, std::vector<CellList>& out) const {
  scan(places, large_patterns(), kinds(), out);
}

bool LargeComb::equals(const Comb& other) const { return same_kinds(*this, other); }

Comb::PreviewLayout LargeComb::preview_layout() const {
  // The ring cells go clockwise from the top left; the references are the right cell (2, 1) and
  // the lower right cell (2, 2).
  return {{{1, 0, first_kind_},
           {2, 0, second_kind_},
           {2, 1, first_kind_},
           {2, 2, second_kind_},
           {1, 2, first_kind_},
           {0, 1, second_kind_},
           {1, 1, centre_kind_}},
          true,
          {2, 1, first_kind_},
          {2, 2, second_kind_}};
}

}  // namespace vorna::petalis
