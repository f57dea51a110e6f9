/*
 * Holds the table as a vector of rows, each a vector of cells that may differ in length. resize
 * fills new cells from the table's current font and colour. The setters address cells by index,
 * with -1 applying to every row or every cell. on_draw walks the rows top to bottom and each row's
 * cells left to right, advancing by the cells' own widths and heights.
 */
#include "vorna/tindra/gui/StringTableSpot.h"

#include <algorithm>
#include <utility>

#include "lark/fonts/Font.h"

namespace vorna::tindra {

StringTableSpot::StringTableSpot() = default;
StringTableSpot::~StringTableSpot() = default;

void StringTableSpot::resize(int rows, int columns) {
  Cell fresh;
  fresh.font = font_;
  fresh.color = color_;
  // vector::resize only appends copies or trims the end, so existing rows keep their column count
  // and content; a negative count acts as 0.
  rows_.resize(size_t(std::max(rows, 0)), std::vector<Cell>(size_t(std::max(columns, 0)), fresh));
}

const StringTableSpot::Cell* StringTableSpot::cell(int row, int column) const {
  if (row < 0 || size_t(row) >= rows_.size()) return nullptr;
  const std::vector<Cell>& cells = rows_[size_t(row)];
  if (column < 0 || size_t(column) >= cells.size()) return nullptr;
  return &cells[size_t(column)];
}

StringTableSpot::Cell* StringTableSpot::mutable_cell(int row, int column) {
  // Reuses the const bounds check; casting the constness away is valid because this object itself
  // is not const.
  return const_cast<Cell*>(std::as_const(*this).cell(row, column));
}

void StringTableSpot::set_column_width(int column, int width) {
  for (std::vector<Cell>& cells : rows_) {
    // The test sits inside the row loop, so a row too short for the column is skipped while the
    // others still change.
    if (column == -1) {
      for (Cell& c : cells) c.width = width;
    } else if (column >= 0 && size_t(column) < cells.size()) {
      cells[size_t(column)].width = width;
    }
  }
}

void StringTableSpot::set_row_height(int row, int height) {
  if (row == -1) {
    for (std::vector<Cell>& cells : rows_)
      for (Cell& c : cells) c.height = height;
  } else if (row >= 0 && size_t(row) < rows_.size()) {
    for (Cell& c : rows_[size_t(row)]) c.height = height;
  }
}

void StringTableSpot::set_cell_align(int row, int column, int align) {
  if (row == -1) {
    // With row -1, rows lacking the column are passed over.
    for (int r = 0; r < int(rows_.size()); ++r)
      if (Cell* c = mutable_cell(r, column)) c->align = align;
  } else if (Cell* c = mutable_cell(row, column)) {
    c->align = align;
  }
}

void StringTableSpot::set_cell_text(int row, int column, const std::wstring& text) {
  if (Cell* c = mutable_cell(row, column)) c->text = text;
}

void StringTableSpot::on_draw(Lark::Graphics* g) {
  int y = top();
  for (const std::vector<Cell>& cells : rows_) {
    // An empty row draws nothing and adds no height.
    if (cells.empty()) continue;
    int x = left();
    for (const Cell& c : cells) {
      if (c.font != nullptr && !c.text.empty()) {
        int text_x = x;
        // Centring splits the leftover width: a cell 100 wide with text 40 wide starts the text at
        // x + 30, and wider text starts left of the cell.
        if (c.align == 1) text_x = x + (c.width - c.font->TextWidth(c.text)) / 2;
        if (c.align == 2) text_x = x + c.width - c.font->TextWidth(c.text);
        c.font->DrawString(g, text_x, y + c.font->Ascent(), c.text, c.color, Lark::Rect());
      }
      x += c.width;
    }
    // A row's height is its first cell's height, whatever the other cells hold.
    y += cells.front().height;
  }
}

}  // namespace vorna::tindra
