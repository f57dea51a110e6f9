// A level frame's controls drawn in software on an 800 x 600 screen: the points, the dead-cell
// spider with its number, the gathered-flowers panel with four kinds filling, the removal
// counter with its covered places, the clock, and a bonus bar of three buttons with full
// charge lines, over a skin of solid pictures and a fixed-width font.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/Bonus.h"
#include "petalis/controls/DeadLimitControl.h"
#include "petalis/controls/GatheredFlowersControl.h"
#include "petalis/controls/SelectBonusControl.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "petalis/view/CellSkin.h"
#include "vorna/tindra/gui/Skin.h"

namespace {

using namespace vorna::petalis;

// Boxes for every character: 7 pixels wide, 12 high.
class BoxFont : public Lark::Font {
 public:
  // The ascent of 10 matches DrawString, which fills from y - 10 up to the baseline y.
  BoxFont() {
    mAscent = 10;
    mHeight = 12;
  }
  // Fixed 7-pixel advance, so e.g. L"125" is 21 pixels wide.
  int TextWidth(const std::wstring& text) override { return int(text.size()) * 7; }
  int GlyphWidth(wchar_t) override { return 7; }
  // Each character becomes a 6 x 10 filled box, leaving a 1-pixel gap in its 7-pixel cell; the
  // clip rectangle is ignored.
  void DrawString(Lark::Graphics* g, int x, int y, const std::wstring& text,
                  const Lark::Color& color, const Lark::Rect&) override {
    const Lark::Color before = g->GetColor();
    g->SetColor(color);
    for (size_t i = 0; i < text.size(); ++i) g->FillRect(x + int(i) * 7, y - 10, 6, 10);
    // Restores the caller's color so drawing text leaves the Graphics state as it found it.
    g->SetColor(before);
  }
  Lark::Font* Duplicate() override { return new BoxFont(*this); }
};

// Serves the skin from memory: the manifest and group calls succeed without doing anything, an
// unknown image id gives nullptr, file loads give nullptr, and every font request returns the same
// BoxFont.
class Resources : public vorna::tindra::SkinResources {
 public:
  bool ReadManifest(const std::string&) override { return true; }
  bool LoadGroup(const std::string&) override { return true; }
  void UnloadGroup(const std::string&) override {}
  std::string ErrorText() const override { return {}; }
  Lark::Image* GetImage(const std::string& id, bool) override {
    auto it = images.find(id);
    return it == images.end() ? nullptr : it->second.get();
  }
  Lark::Font* GetFont(const std::string&, bool) override { return &font; }
  boost::shared_ptr<Lark::Image> LoadImageFile(const std::string&) override { return nullptr; }
  // Fills the whole image with one ARGB value; MarkBitsChanged follows because the bits were
  // written directly, and adding an id again replaces and destroys its previous image.
  void add(const std::string& id, int w, int h, uint32_t argb) {
    auto image = std::make_unique<Lark::MemoryImage>();
    image->Create(w, h);
    uint32_t* bits = image->GetBits();
    for (int i = 0; i < w * h; ++i) bits[i] = argb;
    image->MarkBitsChanged();
    images[id] = std::move(image);
  }
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images;
  BoxFont font;
};

// Images are added before create_skin so the skin sees them; the controls are built afterward with
// their skin paths.
struct Frame {
  Frame() {
    vorna::tindra::set_skin_path("");
    vorna::tindra::set_language_text_path("");
    res.add("root/dead_limit_control/spider", 32, 32, 0xC0402020u);
    res.add("root/gathered_flowers_control/back", 44, 44, 0x80F0E0D0u);
    res.add("root/gathered_flowers_control/fill", 44, 44, 0xC0F0C040u);
    res.add("root/gathered_flowers_control/gag", 44, 44, 0xC0504030u);
    res.add("root/select_bonus_control/back", 180, 64, 0xC0705030u);
    // Each of the three bonuses gets a normal and a disabled 48 x 48 picture.
    for (const char* b : {"cut", "heal_all", "whirl"}) {
      res.add(std::string("root/bonuses/select/") + b, 48, 48, 0xFF60A0E0u);
      res.add(std::string("root/bonuses/select/") + b + "/disabled", 48, 48, 0xFF808080u);
    }
    for (int k = 0; k < 4; ++k) res.add("flower" + std::to_string(k), 40, 40, 0xFFE04040u);
    vorna::tindra::create_skin(&res);
    // Kinds 0 to 3 map to the four flower pictures added above.
    for (int k = 0; k < 4; ++k)
      cell_skin.set_image(CellType(k), 0, res.images["flower" + std::to_string(k)].get());
    canvas.Create(800, 600);
    stat = std::make_unique<GameState>("adventure");
    points = std::make_unique<GameStatControl>("root/game_stat", stat->stat());
    points->set_position({40, 60});
    dead = std::make_unique<DeadLimitControl>("root/dead_limit_control", 5, 2);
    dead->set_position({40, 440});
    gathered = std::make_unique<GatheredFlowersControl>("root/gathered_flowers_control", cell_skin);
    gathered->set_needed_count(10);
    // Kind k gets 2k + 1 flowers: 1, 3, 5 and 7 of the 10 needed, so the four panels show
    // different fill levels.
    for (int k = 0; k < 4; ++k) {
      gathered->add_kind(k);
      gathered->add_gathered(k, 2 * k + 1);
    }
    removal = std::make_unique<RemoveSpecCellsProgressControl>("root/remove_spec_cell_progress");
    removal->set_total(20);
    removal->set_removed(7);
    clock = std::make_unique<TimeControl>("root/levels/survival/time");
    clock->set_time(125);
    // Each bonus gets a count of 3 and a charge of 0.99.
    for (Bonus* b : std::initializer_list<Bonus*>{&cut, &heal, &whirl}) {
      stock.add_count(*b, 3);
      stock.set_fraction(*b, 0.99f);
    }
    bar = std::make_unique<SelectBonusControl>(nullptr, "root/select_bonus_control", &stock,
                                               nullptr, nullptr, nullptr);
    bar->set_position({40, 500});
  }
  // The destructor body runs before the members are destroyed, so the skin goes away while the
  // controls still exist.
  ~Frame() { vorna::tindra::destroy_skin(); }

  void draw() {
    Lark::Graphics g(&canvas);
    // Each control in its own coordinates, as the framework's drawing pass puts it; the bar's
    // buttons over the bar.
    auto draw_one = [&g](vorna::tindra::Control& c, const vorna::math::Point2<int>& at) {
      // Translating back afterwards returns the origin to the canvas corner for the next control.
      g.Translate(at.x, at.y);
      c.on_draw(&g);
      g.Translate(-at.x, -at.y);
    };
    for (vorna::tindra::Control* c : std::initializer_list<vorna::tindra::Control*>{
             points.get(), dead.get(), gathered.get(), removal.get(), clock.get(), bar.get()})
      draw_one(*c, c->position());
    // The buttons use their absolute positions and are drawn after the bar, so they appear on top
    // of it.
    for (const auto& button : bar->buttons()) draw_one(*button, button->absolute_position());
  }

  Resources res;
  CellSkin cell_skin{"", "", {0, 0}, {0, 0}};
  Lark::MemoryImage canvas;
  std::unique_ptr<GameState> stat;
  std::unique_ptr<GameStatControl> points;
  std::unique_ptr<DeadLimitControl> dead;
  std::unique_ptr<GatheredFlowersControl> gathered;
  std::unique_ptr<RemoveSpecCellsProgressControl> removal;
  std::unique_ptr<TimeControl> clock;
  // Declared before bar, which holds a pointer to it; bar comes last, so it is destroyed first.
  Bonuses stock;
  CutBonus cut;
  HealAllBonus heal;
  WhirlBonus whirl;
  std::unique_ptr<SelectBonusControl> bar;
};

void BM_LevelControlsFrame(benchmark::State& state) {
  Frame frame;
  // One draw outside the timed loop, so the pixel count below has a finished frame to measure.
  frame.draw();
  // The pixels the frame covers, to show what is measured.
  int64_t covered = 0;
  const uint32_t* bits = frame.canvas.GetBits();
  // Counts nonzero pixels of the 800 x 600 canvas as the area the controls cover.
  for (int i = 0; i < 800 * 600; ++i) covered += bits[i] != 0 ? 1 : 0;
  state.counters["pixels"] = double(covered);
  for (auto _ : state) {
    frame.draw();
    benchmark::DoNotOptimize(frame.canvas.GetBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_LevelControlsFrame)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
