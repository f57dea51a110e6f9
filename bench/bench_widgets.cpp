// The widget walks against the frame budget: invalidation and the screen draw over 500 widgets,
// the update walk, the point search at depth 10, sorting a chain of lists and the edit field's
// measuring on a long text.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/EditWidget.h"
#include "lark/widgets/ListWidget.h"
#include "lark/widgets/WidgetManager.h"
#include "vorna/Random.h"

namespace {

using namespace Lark;

// 6 pixels a character, as a simple bitmap font measures.
class BenchFont : public Font {
 public:
  // Text is measured at 6 pixels a character, so the 1000-character field below is 6000 pixels
  // wide.
  BenchFont() {
    mAscent = 10;
    mHeight = 13;
  }
  int TextWidth(const std::wstring& text) override { return 6 * int(text.size()); }
  Font* Duplicate() override { return new BenchFont(*this); }
};

// 50 chains of 10 nested widgets over an 800 by 600 screen: 500 widgets, 10 deep.
struct Tree {
  static constexpr int kChains = 50;
  static constexpr int kDepth = 10;

  // app is declared before manager, so it is constructed first and already exists when manager
  // takes its address.
  Tree() : manager(&app) {
    screen.Create(800, 600);
    manager.mScreenImage = &screen;
    manager.SetMouseMapping(Rect(0, 0, 800, 600), Rect(0, 0, 800, 600));
    for (int c = 0; c < kChains; ++c) {
      WidgetContainer* parent = &manager;
      for (int d = 0; d < kDepth; ++d) {
        widgets.push_back(std::make_unique<Widget>());
        Widget* w = widgets.back().get();
        // Chain c starts at ((c % 10) * 78, (c / 10) * 115) with a size of 70 by 110. Each deeper
        // widget sits 2 pixels inside its parent and is 4 pixels smaller, so depth 9 is 34 by 74.
        // Chains never overlap, because 70 is less than 78 and 110 is less than 115.
        w->Resize(d == 0 ? (c % 10) * 78 : 2, d == 0 ? (c / 10) * 115 : 2, 70 - 4 * d, 110 - 4 * d);
        parent->AddWidget(w);
        parent = w;
      }
      // The innermost widget of each chain is kept, giving 50 in all.
      deepest.push_back(widgets.back().get());
    }
    // The first draw happens before timing, so the loops start from a screen that is already
    // drawn.
    manager.DrawScreen();
  }
  // The destructor body runs before any member is destroyed, so the widgets are detached while the
  // unique_ptrs still hold them.
  ~Tree() { manager.RemoveAllWidgets(false, true); }

  LarkAppBase app;
  WidgetManager manager;
  MemoryImage screen;
  std::vector<std::unique_ptr<Widget>> widgets;
  std::vector<Widget*> deepest;
};

void BM_InvalidateAndDrawScreen(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) {
    // Invalidating every innermost widget gives DrawScreen the same work on each pass.
    for (Widget* w : tree.deepest) w->Invalidate();
    benchmark::DoNotOptimize(tree.manager.DrawScreen());
  }
  state.SetItemsProcessed(state.iterations() * Tree::kChains);
}
BENCHMARK(BM_InvalidateAndDrawScreen)->UseRealTime();

void BM_UpdateOnce(benchmark::State& state) {
  Tree tree;
  for (auto _ : state) benchmark::DoNotOptimize(tree.manager.UpdateOnce());
  state.SetItemsProcessed(state.iterations() * Tree::kChains * Tree::kDepth);
}
BENCHMARK(BM_UpdateOnce)->UseRealTime();

// The point (722, 480) falls in chain 49, whose root is at (702, 460). Its depth-9 widget starts
// 18 pixels further in, at (720, 478), and is 34 by 74, so the point lies inside it.
void BM_WidgetAtDepth10(benchmark::State& state) {
  Tree tree;
  int x = 0, y = 0;
  for (auto _ : state) {
    // The last chain's innermost widget, searched past every other chain.
    benchmark::DoNotOptimize(tree.manager.WidgetAt(9 * 78 + 20, 4 * 115 + 20, &x, &y));
  }
}
BENCHMARK(BM_WidgetAtDepth10)->UseRealTime();

// Three chained columns of 2,000 lines with many equal keys.
void BM_SortChainOfThreeLists(benchmark::State& state) {
  // An app is made first, as in Tree and LongField, before any widget.
  LarkAppBase app;
  BenchFont font;
  ListWidget a(0, &font, nullptr), b(1, &font, nullptr), c(2, &font, nullptr);
  // The three lists are linked both ways into one chain, a to b to c.
  a.mNext = &b;
  b.mPrev = &a;
  b.mNext = &c;
  c.mPrev = &b;
  // Seed 7, with 2000 draws for a and then 2000 for b, matches BM_StableSortOfTheKeysAlone, so
  // both sort the same keys.
  vorna::srand(7);
  // Keys range from 0 to 499 over 2000 lines, so each value repeats about four times.
  for (int i = 0; i < 2000; ++i) a.InsertLine(std::to_wstring(vorna::rand() % 500), false);
  for (int i = 0; i < 2000; ++i) {
    b.ReplaceLine(i, L"name" + std::to_wstring(vorna::rand() % 50));
    c.ReplaceLine(i, std::to_wstring(i));
  }
  // 4 is the width that BM_StableSortOfTheKeysAlone pads its numbers to.
  a.mMaxNumericPlaces = 4;
  bool ascending = true;
  // Flipping the direction each pass keeps every sort from starting on input that is already in
  // order.
  for (auto _ : state) {
    a.Sort(ascending);
    ascending = !ascending;
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_SortChainOfThreeLists)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The library's stable sort of the same keys alone, for comparison.
void BM_StableSortOfTheKeysAlone(benchmark::State& state) {
  vorna::srand(7);
  std::vector<std::wstring> keys;
  for (int i = 0; i < 2000; ++i) {
    std::wstring key = std::to_wstring(vorna::rand() % 500);
    // The number is left-padded to 4 digits, so "37" becomes "0037", and with the next two steps a
    // key reads like "0037name125".
    key.insert(0, 4 - std::min<size_t>(4, key.size()), L'0');
    keys.push_back(key);
  }
  for (int i = 0; i < 2000; ++i) keys[size_t(i)] += L"name" + std::to_wstring(vorna::rand() % 50);
  for (int i = 0; i < 2000; ++i) keys[size_t(i)] += std::to_wstring(i);
  bool ascending = true;
  for (auto _ : state) {
    // Each pass sorts a fresh copy, so the copy's cost is timed too.
    std::vector<std::wstring> copy = keys;
    if (ascending) {
      std::stable_sort(copy.begin(), copy.end());
    } else {
      std::stable_sort(copy.begin(), copy.end(), std::greater<>());
    }
    ascending = !ascending;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(state.iterations() * 2000);
}
BENCHMARK(BM_StableSortOfTheKeysAlone)->UseRealTime()->Unit(benchmark::kMicrosecond);

struct LongField {
  // app is declared before edit, so it is constructed first.
  LongField() : edit(1, nullptr) {
    BenchFont font;
    edit.SetFont(&font);
    edit.Resize(0, 0, 300, 20);
    std::wstring text;
    // The text cycles through 'a' to 'z', making 1000 letters that are far wider than the
    // 300-pixel field.
    for (int i = 0; i < 1000; ++i) text += wchar_t(L'a' + i % 26);
    edit.SetText(text, true);
  }
  LarkAppBase app;
  EditWidget edit;
};

void BM_IndexAtPointOn1000Characters(benchmark::State& state) {
  LongField field;
  // x = 150 is the middle of the 300-pixel field.
  for (auto _ : state) benchmark::DoNotOptimize(field.edit.IndexAtPoint(150, 10));
}
BENCHMARK(BM_IndexAtPointOn1000Characters)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_ScrollToCursorOn1000Characters(benchmark::State& state) {
  LongField field;
  for (auto _ : state) {
    // Both values are reset each pass, so every call scrolls from the text's start to its end.
    field.edit.mFirstShown = 0;
    field.edit.mCursor = 1000;
    field.edit.ScrollToCursor(true);
    benchmark::DoNotOptimize(field.edit.mFirstShown);
  }
}
BENCHMARK(BM_ScrollToCursorOn1000Characters)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
