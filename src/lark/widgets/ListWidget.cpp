/*
 * Shows a scrolling list of text lines that can be chained through mPrev and mNext into
 * side-by-side columns. Inserting, removing, colouring, selecting, highlighting and sorting start
 * from the first list and apply to every list in the chain. Each list keeps its own lines and line
 * colours, indexed alike across the chain. The scroll position comes in through OnScroll and is
 * passed down the chain, so all columns show the same rows. The listener hears about clicks on the
 * highlighted line, highlight changes and detaching.
 */
#include "lark/widgets/ListWidget.h"

#include <algorithm>
#include <numeric>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/widgets/WidgetManager.h"

namespace Lark {

void ListListener::OnListClick(int, int, int) {}
void ListListener::OnListDetached(int) {}
void ListListener::OnListHighlightChanged(int, int, int) {}

namespace {
// Rows follow the order of the enum below, and SetColorTableRGB loads all six as the widget's
// colour table.
constexpr int kListColors[6][3] = {
    {255, 255, 255},  // background
    {255, 255, 255},  // outline
    {0, 0, 0},        // default line colour
    {0, 192, 0},      // highlighted line text
    {0, 0, 128},      // selection bar
    {255, 255, 255},  // selected line text
};
enum {
  LIST_COLOR_BACKGROUND,
  LIST_COLOR_OUTLINE,
  LIST_COLOR_TEXT,
  LIST_COLOR_HILITE,
  LIST_COLOR_SELECT,
  LIST_COLOR_SELECT_TEXT
};

// Calls f on every list of the chain that starts at first.
template <class F>
void ForChain(ListWidget* first, F f) {
  for (ListWidget* list = first; list != nullptr; list = list->mNext) f(list);
}
}  // namespace

ListWidget::ListWidget(int id, Font* font, ListListener* listener)
    : mId(id), mFont(font), mListener(listener), mItemHeight(font ? font->GetHeight() : -1) {
  SetColorTableRGB(kListColors, 6);
}

// Walks mPrev to the head, so chain-wide operations reach every column whichever one was called.
ListWidget* ListWidget::FirstInChain() {
  ListWidget* list = this;
  while (list->mPrev != nullptr) list = list->mPrev;
  return list;
}

int ListWidget::LineHeight() {
  const int height = mItemHeight != -1 ? mItemHeight : (mFont ? mFont->GetHeight() : 0);
  // Positions divide by it.
  return std::max(1, height);
}

std::wstring ListWidget::GetLine(int index) {
  // An out-of-range index gives an empty string, which SortKey then pads like any other key.
  if (index < 0 || index >= LineCount()) return std::wstring();
  return mLines[size_t(index)];
}

int ListWidget::LineCount() { return int(mLines.size()); }

int ListWidget::IndexOfLine(const std::wstring& text) {
  auto it = std::find(mLines.begin(), mLines.end(), text);
  return it == mLines.end() ? -1 : int(it - mLines.begin());
}

int ListWidget::InsertLine(const std::wstring& text, bool sorted) {
  int index = LineCount();
  if (sorted) {
    // Finds the first line greater than the text, so equal lines go after the existing ones. With
    // {"a","c"}, inserting "b" gives 1 and inserting "c" gives 2.
    auto greater = std::find_if(mLines.begin(), mLines.end(),
                                [&](const std::wstring& line) { return line > text; });
    index = int(greater - mLines.begin());
  }
  const Color color = GetColor(LIST_COLOR_TEXT);
  // The other lists get a "-" placeholder at the same index, clamped to their own size, and every
  // list gets the default text colour there.
  ForChain(FirstInChain(), [&](ListWidget* list) {
    const size_t at = std::min(size_t(index), list->mLines.size());
    list->mLines.insert(list->mLines.begin() + long(at), list == this ? text : L"-");
    list->mLineColors.insert(
        list->mLineColors.begin() + long(std::min(at, list->mLineColors.size())), color);
    list->Invalidate();
  });
  // The scrollbar maximum follows this list's count only.
  if (mScrollbar != nullptr) mScrollbar->SetMaximum(LineCount());
  return index;
}

// Changes only this list; line colours and the other columns stay as they are.
void ListWidget::ReplaceLine(int index, const std::wstring& text) {
  if (index < 0 || index >= LineCount()) return;
  mLines[size_t(index)] = text;
  Invalidate();
}

void ListWidget::SetLineColorByText(const std::wstring& text, const Color& color) {
  // Only the first matching line is coloured. No match gives -1, which SetLineColorAt ignores.
  SetLineColorAt(IndexOfLine(text), color);
}

void ListWidget::SetLineColorAt(int index, const Color& color) {
  // The range is checked against this list only; other lists are coloured only where they hold
  // that index.
  if (index < 0 || index >= LineCount()) return;
  ForChain(FirstInChain(), [&](ListWidget* list) {
    if (size_t(index) < list->mLineColors.size()) list->mLineColors[size_t(index)] = color;
    list->Invalidate();
  });
}

void ListWidget::RemoveLine(int index) {
  // -1 means no line. Other indices are checked per list, so a list shorter than the index keeps
  // its lines.
  if (index == -1) return;
  ForChain(FirstInChain(), [&](ListWidget* list) {
    if (index >= 0 && size_t(index) < list->mLines.size()) {
      list->mLines.erase(list->mLines.begin() + index);
    }
    if (index >= 0 && size_t(index) < list->mLineColors.size()) {
      list->mLineColors.erase(list->mLineColors.begin() + index);
    }
    list->Invalidate();
  });
  if (mScrollbar != nullptr) mScrollbar->SetMaximum(LineCount());
}

void ListWidget::RemoveAll() {
  // Also clears the highlight and the selection, since no line is left for them to point at.
  ForChain(FirstInChain(), [](ListWidget* list) {
    list->mLines.clear();
    list->mLineColors.clear();
    list->mHiliteIdx = -1;
    list->mSelectIdx = -1;
    list->Invalidate();
  });
  if (mScrollbar != nullptr) mScrollbar->SetMaximum(0);
}

int ListWidget::PreferredWidth() {
  int widest = 0;
  for (const std::wstring& line : mLines) {
    if (mFont != nullptr) widest = std::max(widest, mFont->TextWidth(line));
  }
  // 16 pixels of padding are added; without a font the result is 16.
  return widest + 16;
}

// Adds the 4-pixel top and bottom margins: 10 lines of height 15 give 158.
int ListWidget::ContentHeight() { return LineHeight() * LineCount() + 8; }

void ListWidget::SelectLine(int index) {
  // The selection is shared by every column and not range-checked; -1 clears it.
  ForChain(FirstInChain(), [&](ListWidget* list) {
    list->mSelectIdx = index;
    list->Invalidate();
  });
}

std::wstring ListWidget::SortKey(int index) {
  // Left-pads with zeros to mMaxNumericPlaces, so numbers compare by value: with 3 places, "7"
  // becomes "007" and sorts before "012". Keys of the following lists are appended, or prepended
  // when mSortFromChild is set. Lists before this one in the chain are not part of the key.
  std::wstring key = GetLine(index);
  if (int(key.size()) < mMaxNumericPlaces)
    key.insert(0, size_t(mMaxNumericPlaces) - key.size(), L'0');
  if (mNext == nullptr) return key;
  if (mSortFromChild) return mNext->SortKey(index) + key;
  return key + mNext->SortKey(index);
}

void ListWidget::Sort(bool ascending) {
  // Keys cover this list's line count, and the same permutation is applied to every list of that
  // size.
  const int count = LineCount();
  std::vector<std::wstring> keys;
  keys.reserve(size_t(count));
  for (int i = 0; i < count; ++i) keys.push_back(SortKey(i));
  std::vector<size_t> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), size_t(0));
  // Equal keys keep their order, as adjacent swaps of strictly misordered keys would leave them.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return ascending ? keys[a] < keys[b] : keys[b] < keys[a];
  });
  ForChain(FirstInChain(), [&](ListWidget* list) {
    // A list out of step with this one is left as it is.
    if (list->mLines.size() == order.size()) {
      std::vector<std::wstring> lines;
      lines.reserve(order.size());
      // Each index appears once in the order, so each line is moved out exactly once.
      for (size_t i : order) lines.push_back(std::move(list->mLines[i]));
      list->mLines = std::move(lines);
    }
    if (list->mLineColors.size() == order.size()) {
      std::vector<Color> colors;
      colors.reserve(order.size());
      for (size_t i : order) colors.push_back(list->mLineColors[i]);
      list->mLineColors = std::move(colors);
    }
    list->Invalidate();
  });
}

void ListWidget::Resize(int x, int y, int width, int height) {
  Widget::Resize(x, y, width, height);
  const int lineHeight = LineHeight();
  // The page size is the number of visible lines and may be fractional: height 100 and line height
  // 15 give 92/15 ≈ 6.13. A list too short for one line counts as 1.
  mPageSize = lineHeight + 8 < height ? double(height - 8) / lineHeight : 1;
  if (mScrollbar != nullptr) mScrollbar->SetPage(mPageSize);
}

void ListWidget::OnScroll(int id, double position) {
  // Passing the position down the chain keeps the columns scrolled together; mPosition counts
  // lines.
  if (mNext != nullptr) mNext->OnScroll(id, position);
  mPosition = position;
  Invalidate();
}

void ListWidget::MouseMove(int, int y) {
  int line = int(double(y - 4) / LineHeight() + mPosition);
  if (line < 0 || line >= LineCount()) line = -1;
  // Returning when the row is unchanged keeps listeners from hearing repeated moves within one
  // line.
  if (line == mHiliteIdx) return;
  ForChain(FirstInChain(), [&](ListWidget* list) {
    const int old = list->mHiliteIdx;
    list->mHiliteIdx = line;
    if (old != line) {
      // Each list reports through its own listener with its own id, so every column hears the same
      // row change.
      if (list->mListener != nullptr) list->mListener->OnListHighlightChanged(list->mId, old, line);
      list->Invalidate();
    }
  });
  LarkAppBase* app = mManager != nullptr ? mManager->mApp : gAppBase;
  if (app != nullptr)
    app->SetCursor(line != -1 && mDoFingerWhenHilited ? CURSOR_HAND : CURSOR_POINTER);
}

void ListWidget::MouseLeave() {
  ForChain(FirstInChain(), [](ListWidget* list) {
    const int old = list->mHiliteIdx;
    list->mHiliteIdx = -1;
    if (old != -1 && list->mListener != nullptr) {
      list->mListener->OnListHighlightChanged(list->mId, old, -1);
    }
    list->Invalidate();
  });
  LarkAppBase* app = mManager != nullptr ? mManager->mApp : gAppBase;
  if (app != nullptr) app->SetCursor(CURSOR_POINTER);
}

void ListWidget::MouseDown(int, int, int, int clicks) {
  // The click goes to the line highlighted by the last move, not to the clicked position, and only
  // when a line is highlighted.
  if (mHiliteIdx != -1 && mListener != nullptr) mListener->OnListClick(mId, mHiliteIdx, clicks);
}

void ListWidget::MouseWheel(int delta) {
  if (mScrollbar == nullptr || delta == 0) return;
  // Each wheel step moves the scrollbar 5 units; a positive delta scrolls toward the top.
  mScrollbar->SetScrollValue(mScrollbar->mValue + (delta > 0 ? -5 : 5));
}

void ListWidget::OnDetached(WidgetManager* manager) {
  Widget::OnDetached(manager);
  if (mListener != nullptr) mListener->OnListDetached(mId);
}

void ListWidget::OnOrderChanged() {
  if (mManager == nullptr) return;
  // After a reorder, the next column and the scrollbar are placed back in front of this list.
  if (mNext != nullptr) mManager->PlaceInFront(mNext, this);
  if (mScrollbar != nullptr) mManager->PlaceInFront(mScrollbar, this);
}

void ListWidget::Draw(Graphics* g) {
  g->SetColor(GetColor(LIST_COLOR_BACKGROUND));
  g->FillRect(0, 0, mWidth, mHeight);
  // Text is clipped 4 pixels in on every side. Selection bars keep the full width but not the top
  // and bottom margins.
  Graphics text(*g);
  text.ClipRect(4, 4, mWidth - 8, mHeight - 8);
  text.SetFont(mFont);
  Graphics bars(*g);
  bars.ClipRect(0, 4, mWidth, mHeight - 8);
  const int lineHeight = LineHeight();
  const int offset =
      mItemHeight != -1 && mFont != nullptr ? (lineHeight - mFont->GetHeight()) / 2 : 0;
  const int ascent = mFont != nullptr ? mFont->Ascent() : 0;
  const int first = std::max(0, int(mPosition));
  const int last = std::min(int(mPageSize) + int(mPosition) + 1, LineCount() - 1);
  for (int i = first; i <= last; ++i) {
    const int y = int((i - mPosition) * lineHeight + 4);
    if (i == mSelectIdx || (i == mHiliteIdx && mDrawSelectWhenHilited)) {
      bars.SetColor(GetColor(LIST_COLOR_SELECT));
      bars.FillRect(0, y, mWidth, lineHeight);
    }
    // Text colour precedence: highlight, then selected text (only when the table holds all six
    // colours), then the line's own colour, then the default.
    if (i == mHiliteIdx) {
      text.SetColor(GetColor(LIST_COLOR_HILITE));
    } else if (i == mSelectIdx && mColors.size() >= 6) {
      text.SetColor(GetColor(LIST_COLOR_SELECT_TEXT));
    } else {
      text.SetColor(size_t(i) < mLineColors.size() ? mLineColors[size_t(i)]
                                                   : GetColor(LIST_COLOR_TEXT));
    }
    const std::wstring& line = mLines[size_t(i)];
    const int width = mFont != nullptr ? mFont->TextWidth(line) : 0;
    // mJustify 0 is left-aligned with a 4-pixel inset, 1 is centred, and any other value is
    // right-aligned 4 pixels from the edge.
    const int x = mJustify == 0 ? 4 : mJustify == 1 ? (mWidth - width) / 2 : mWidth - width - 4;
    text.DrawString(line, x, y + ascent + offset);
  }
  // The outline is drawn last, on top of the selection bars.
  if (mDrawOutline) {
    g->SetColor(GetColor(LIST_COLOR_OUTLINE));
    g->DrawRect(0, 0, mWidth - 1, mHeight - 1);
  }
}

}  // namespace Lark
