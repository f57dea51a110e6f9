#pragma once
// A grid of text cells drawn row by row from the spot's corner: each cell as wide as its width,
// each row as high as its first cell. A cell takes the table's font and colour when `resize`
// makes it; later changes of the table's font or colour reach only cells made afterwards.
// Indexes outside the table are ignored; -1 stands for every row (or every column) where noted.
#include <string>
#include <vector>

#include "lark/Color.h"
#include "vorna/tindra/gui/BasicSpot.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {

class StringTableSpot : public BasicSpot {
 public:
  struct Cell {
    int width = 0;
    int height = 0;
    std::wstring text;
    int align = 0;  // 0 left, 1 centred, 2 right
    Lark::Font* font = nullptr;
    Lark::Color color{0, 0, 0, 255};
  };

  StringTableSpot();
  ~StringTableSpot() override;

  void on_draw(Lark::Graphics* g) override;

  void set_font(Lark::Font* font) { font_ = font; }
  void set_color(const Lark::Color& color) { color_ = color; }
  // Rows beyond the count are removed; new rows get `columns` new cells; existing rows keep
  // theirs.
  void resize(int rows, int columns);
  // Column -1: every cell.
  void set_column_width(int column, int width);
  // Row -1: every cell.
  void set_row_height(int row, int height);
  // Row -1: the column in every row.
  void set_cell_align(int row, int column, int align);
  void set_cell_text(int row, int column, const std::wstring& text);

  int row_count() const { return int(rows_.size()); }
  // Null outside the table.
  const Cell* cell(int row, int column) const;

 private:
  Cell* mutable_cell(int row, int column);

  Lark::Font* font_ = nullptr;
  Lark::Color color_{0, 0, 0, 255};
  std::vector<std::vector<Cell>> rows_;
};

}  // namespace vorna::tindra
