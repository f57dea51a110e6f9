#pragma once
// Combs: small patterns of flowers that the buyers of the bouquets mode order. When a comb's
// pattern lies on the board, the board manager submits it whole and the buyer is served.
//
//     SmallComb   three mutually neighbouring cells of `kind` (both triangles)
//     QuadroComb  a rhombus: a top cell, the pair below it, the cell below the pair; top and
//                 bottom of `outer_kind`, the pair of `inner_kind`
//     PentaComb   a centre of `centre_kind` with its four diagonal neighbours of `corner_kind`
//                 (its left and right neighbours do not matter)
//     LargeComb   a centre of `centre_kind` and its ring: `first_kind` at upper left, right and
//                 lower left, `second_kind` at upper right, lower right and left
//
// A board cell fits a wanted kind when its view is idle, it is not dead and it holds that
// kind; covers, illness, flags and bonuses do not matter. Patterns are never tried turned or
// mirrored. Each class scans anchors row by row, left to right, and reports every place,
// overlapping ones included, each as its cells in the pattern's order.
//
// Record of every class: int32 version (written 0, ignored), the kinds as int32 in the order
// above, then the game's holder as a shared object (written once per stream). The preview is
// not stored; a kind outside 0-7 and the empty kind 9 fail the stream.
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/Cell.h"
#include "vorna/stream.h"

namespace Lark {
class Graphics;
class MemoryImage;
}  // namespace Lark

namespace vorna::petalis {

class CellLocks;
class GameHolder;

// The comb prices, read once from the level file's "root/comb_price" ("small", "quadro",
// "penta", "large"); a missing file, node or attribute prices 0.
struct CombPrices {
  int small = 0;
  int quadro = 0;
  int penta = 0;
  int large = 0;
};
const CombPrices& comb_prices();
// Reads the table from the file given and keeps it for the rest of the run.
void load_comb_prices(const std::string& level_file);

// The scale of comb previews: the skin value "root/combs" / "scale", read on first use (a
// missing value raises the skin's error) unless set here first.
float comb_preview_scale();
void set_comb_preview_scale(float scale);

class Comb : public io::Object {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::Comb";
  ~Comb() override = default;

  // Clears `out` and appends every place of the pattern on the board.
  virtual void find_places(const CellLocks& places, std::vector<CellList>& out) const = 0;
  // Same class and equal kinds in order.
  virtual bool equals(const Comb& other) const = 0;
  virtual int price() const = 0;
  // The kinds in the order of the class's record.
  virtual std::vector<CellType> kinds() const = 0;

  // Draws the preview with its top-left corner at (0, 0); nothing without one.
  void draw(Lark::Graphics& g) const;
  // The preview's size; 0 without one.
  int width() const;
  int height() const;
  // Builds the preview from the running level's cell images, scaled by the preview scale.
  // Without a live holder, a game state or a running level it does nothing.
  void make_preview();
  const boost::shared_ptr<Lark::MemoryImage>& preview() const { return preview_; }

  boost::shared_ptr<GameHolder> holder() const { return holder_.lock(); }

 protected:
  Comb() = default;
  explicit Comb(const boost::shared_ptr<GameHolder>& holder) : holder_(holder) {}
  Comb(const Comb&) = default;
  Comb& operator=(const Comb&) = default;

  // Writes the version, the kinds and the holder.
  void save_record(io::OStream& out) const;
  // Reads the version, n kinds and the holder; true when every kind is a flower kind. A
  // holder read from the stream is kept alive by the stream.
  bool load_record(io::IStream& in, CellType* kinds, int n, const char* what);

  // The pattern cells (column, row on a three-row grid) with their kinds, in drawing order,
  // and the reference cells of the canvas size.
  struct PreviewCell {
    int column;
    int row;
    CellType kind;
  };
  struct PreviewLayout {
    std::vector<PreviewCell> cells;
    bool shifted = true;  // odd pattern rows shifted by half a cell as on the board
    PreviewCell width_ref;
    PreviewCell height_ref;
  };
  virtual PreviewLayout preview_layout() const = 0;

 private:
  boost::weak_ptr<GameHolder> holder_;
  boost::shared_ptr<Lark::MemoryImage> preview_;
};

class SmallComb : public Comb {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::SmallComb";
  SmallComb() = default;
  SmallComb(CellType kind, const boost::shared_ptr<GameHolder>& holder)
      : Comb(holder), kind_(kind) {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  void find_places(const CellLocks& places, std::vector<CellList>& out) const override;
  bool equals(const Comb& other) const override;
  int price() const override { return comb_prices().small; }
  std::vector<CellType> kinds() const override { return {kind_}; }

 protected:
  PreviewLayout preview_layout() const override;

 private:
  CellType kind_ = kEmptyCell;
};

class QuadroComb : public Comb {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::QuadroComb";
  QuadroComb() = default;
  QuadroComb(CellType outer, CellType inner, const boost::shared_ptr<GameHolder>& holder)
      : Comb(holder), outer_kind_(outer), inner_kind_(inner) {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  void find_places(const CellLocks& places, std::vector<CellList>& out) const override;
  bool equals(const Comb& other) const override;
  int price() const override { return comb_prices().quadro; }
  std::vector<CellType> kinds() const override { return {outer_kind_, inner_kind_}; }

 protected:
  PreviewLayout preview_layout() const override;

 private:
  CellType outer_kind_ = kEmptyCell;
  CellType inner_kind_ = kEmptyCell;
};

class PentaComb : public Comb {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::PentaComb";
  PentaComb() = default;
  PentaComb(CellType corner, CellType centre, const boost::shared_ptr<GameHolder>& holder)
      : Comb(holder), corner_kind_(corner), centre_kind_(centre) {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  void find_places(const CellLocks& places, std::vector<CellList>& out) const override;
  bool equals(const Comb& other) const override;
  int price() const override { return comb_prices().penta; }
  std::vector<CellType> kinds() const override { return {corner_kind_, centre_kind_}; }

 protected:
  PreviewLayout preview_layout() const override;

 private:
  CellType corner_kind_ = kEmptyCell;
  CellType centre_kind_ = kEmptyCell;
};

class LargeComb : public Comb {
 public:
  static constexpr const char kTypeName[] = "class vorna::petalis::LargeComb";
  LargeComb() = default;
  LargeComb(CellType first, CellType second, CellType centre,
            const boost::shared_ptr<GameHolder>& holder)
      : Comb(holder), first_kind_(first), second_kind_(second), centre_kind_(centre) {}
  void save(io::OStream& out) const override;
  void load(io::IStream& in) override;
  void find_places(const CellLocks& places, std::vector<CellList>& out) const override;
  bool equals(const Comb& other) const override;
  int price() const override { return comb_prices().large; }
  std::vector<CellType> kinds() const override { return {first_kind_, second_kind_, centre_kind_}; }

 protected:
  PreviewLayout preview_layout() const override;

 private:
  CellType first_kind_ = kEmptyCell;
  CellType second_kind_ = kEmptyCell;
  CellType centre_kind_ = kEmptyCell;
};

}  // namespace vorna::petalis
