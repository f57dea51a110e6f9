#pragma once
// Lines of text with per-line colours, a highlighted line under the pointer, a selected line,
// sorting and an optional scroll bar that it keeps informed. Lists can be chained through their
// previous and next links; the lists of a chain scroll, sort, highlight and select together, as the
// columns of one table, and every change of lines starts at the first list of the chain.
#include <string>
#include <vector>

#include "lark/widgets/ScrollbarWidget.h"
#include "lark/widgets/Widget.h"

namespace Lark {

class Font;

class ListListener {
 public:
  virtual ~ListListener() = default;
  virtual void OnListClick(int id, int line, int clickCount);
  virtual void OnListDetached(int id);
  // -1 stands for no line.
  virtual void OnListHighlightChanged(int id, int oldLine, int newLine);
};

class ListWidget : public Widget, public ScrollListener {
 public:
  ListWidget(int id, Font* font, ListListener* listener);

  virtual std::wstring SortKey(int index);
  virtual void Sort(bool ascending);
  virtual std::wstring GetLine(int index);
  // With sorted, before the first line that compares greater; the other lists of the chain get
  // "-" there. Returns the index.
  virtual int InsertLine(const std::wstring& text, bool sorted);
  virtual void ReplaceLine(int index, const std::wstring& text);
  virtual int LineCount();
  virtual int IndexOfLine(const std::wstring& text);
  virtual void SetLineColorByText(const std::wstring& text, const Color& color);
  virtual void SetLineColorAt(int index, const Color& color);
  virtual void RemoveLine(int index);
  virtual void RemoveAll();
  virtual int PreferredWidth();
  virtual int ContentHeight();
  virtual void SelectLine(int index);

  void Resize(int x, int y, int width, int height) override;
  void Draw(Graphics* g) override;
  void MouseMove(int x, int y) override;
  void MouseLeave() override;
  void MouseDown(int x, int y, int button, int clicks) override;
  void MouseWheel(int delta) override;
  void OnDetached(WidgetManager* manager) override;
  void OnOrderChanged() override;
  void OnScroll(int id, double position) override;

  // The height of a line: the line height, or the font's height when it is -1.
  int LineHeight();
  // The first list of the chain.
  ListWidget* FirstInChain();

  int mId;
  Font* mFont;
  ScrollbarWidget* mScrollbar = nullptr;
  int mJustify = 0;  // 0 left, 1 centred, else right
  std::vector<std::wstring> mLines;
  std::vector<Color> mLineColors;
  double mPosition = 0;
  double mPageSize = 0;
  int mHiliteIdx = -1;
  int mSelectIdx = -1;
  ListListener* mListener;
  ListWidget* mPrev = nullptr;
  ListWidget* mNext = nullptr;
  bool mSortFromChild = false;  // the next list's key goes before this list's
  bool mDrawOutline = true;
  int mMaxNumericPlaces = 0;  // sort keys are padded with "0" to this length
  int mItemHeight;
  bool mDrawSelectWhenHilited = false;  // a bar under the highlighted line too
  bool mDoFingerWhenHilited = true;     // the hand over a highlighted line
};

}  // namespace Lark
