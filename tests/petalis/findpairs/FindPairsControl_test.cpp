// The find-pairs control on screen: the skin's pictures and turning animations, the turns that
// the animations' ends drive, the drawing order of spots and decor, the decor offset setting and
// the editor's outlines.
#include "petalis/findpairs/FindPairsControl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "petalis/session/PlayerFile.h"
#include "support/lark/PngImage.h"
#include "support/petalis/FindPairsArt.h"
#include "support/petalis/session/GameWorld.h"
#include "support/platform/TempDir.h"
#include "vorna/properties/Properties.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/Input.h"

namespace {

using namespace vorna::petalis;
using testing_support::FindPairsArt;
using vorna::math::Point2;

// The board lays out 16-pixel spots with 2-pixel gaps inside a 4-pixel margin: 2 × 4 + 4 × 16 + 3
// × 2 = 78 pixels each way.
constexpr int kCell = 16;
constexpr int kGap = 2;
constexpr int kMargin = 4;
constexpr int kDecorSize = 6;
// The background every canvas is painted with before drawing, so pixels nothing covers can be told
// apart.
constexpr uint32_t kCanvas = 0xFF203040u;
constexpr int kCanvasSize = 2 * kMargin + 4 * kCell + 3 * kGap;

class FindPairsControlTest : public session_test::SessionTest {
 protected:
  // The decor reaches past each spot's bottom-right corner: 12 + 6 > 16.
  FindPairsControlTest() : previous_(std::filesystem::current_path()) {
    // The test runs in the fixture's own folder, so files the game writes land there; the
    // destructor returns to the previous folder.
    std::filesystem::current_path(dir_.path());
    // The drag-objects manager is one shared instance; it is reset so no selection or band from
    // another test carries over.
    DragObjectsManager::instance().reset();
    FindPairsArt::add(skin_, kCell, kDecorSize);
    skin_.managers.put(false, "root/find_pairs", {{"decor_offset", "12; 12"}});
    grid_.init(4, 4);
    // Spots are numbered row by row and each kind is index / 2, so pairs sit side by side: (0, 0)
    // and (1, 0) are kind 0, and (2, 1), index 6, is kind 3.
    for (int i = 0; i < 16; ++i) grid_.spots()[size_t(i)]->kind = i / 2;
    skin = std::make_unique<FindPairsSkin>("simple", "drawn", 0, 4, 4);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        skin->set_default_position(x, y, at(x, y));
        // One drag object per spot, keyed by the spot's address, which the editor test uses to
        // select a spot.
        drag_objects_[&grid_.at(x, y)] = std::make_shared<FindPairsSpotDragObject>(x, y, *skin);
      }
  }
  ~FindPairsControlTest() override {
    // Torn down in reverse order of making: the control, made from the skin and drag objects, goes
    // first, then the drag objects made from the skin, then the skin itself.
    control.reset();
    drag_objects_.clear();
    skin.reset();
    DragObjectsManager::instance().reset();
    std::filesystem::current_path(previous_);
  }
  static Point2<int> at(int x, int y) {
    // For example at(1, 2) = (4 + 18, 4 + 36) = (22, 40).
    return {kMargin + x * (kCell + kGap), kMargin + y * (kCell + kGap)};
  }
  void make_control(bool cheats) {
    control = std::make_unique<FindPairsControl>(nullptr, grid_, game_, *skin, drag_objects_,
                                                 level_stat_, state_.stat(), nullptr, cheats);
    control->set_dimensions({kCanvasSize, kCanvasSize});
  }
  void click(int x, int y) {
    // One pixel in from the spot's corner, so the press lands inside the spot.
    input_.set_position({at(x, y).x + 1, at(x, y).y + 1});
    vorna::tindra::SelectPressEvent event(input_);
    // Delivered straight to the control's handler rather than through a screen system.
    control->on_process_event(event);
  }
  void hold_alt() {
    vorna::tindra::KeyPressEvent event(input_, FindPairsControl::kAltKey, false);
    control->on_process_event(event);
  }
  // Updates in steps of 0.1 s.
  void run(float seconds) {
    // The 0.001 s slack keeps float sums from adding a step: run(0.4f) makes exactly four updates.
    for (float t = 0; t < seconds - 0.001f; t += 0.1f) control->update(0.1f);
  }
  std::unique_ptr<Lark::MemoryImage> draw() {
    auto canvas = std::make_unique<Lark::MemoryImage>();
    canvas->Create(kCanvasSize, kCanvasSize);
    FindPairsArt::paint(*canvas, [](int, int) { return kCanvas; });
    Lark::Graphics g(canvas.get());
    // A colour set beforehand, so the check below proves that draw_at restores it.
    g.SetColor(Lark::Color(1, 2, 3, 4));
    control->draw_at(&g, 0, 0);
    EXPECT_EQ(g.GetColor(), Lark::Color(1, 2, 3, 4)) << "the drawing colour is restored";
    return canvas;
  }
  // The pixel at an offset from a spot's corner.
  static uint32_t pixel(Lark::MemoryImage& canvas, int x, int y, int dx, int dy) {
    const Point2<int> p = at(x, y);
    // Bits are row-major: pixel(3, 3, 16, 16) reads (58 + 16, 58 + 16) = (74, 74), index 74 × 78 +
    // 74.
    return canvas.GetBits()[size_t((p.y + dy) * canvas.GetWidth() + p.x + dx)];
  }

  std::filesystem::path previous_;
  testing_support::SkinFixture skin_;
  FindPairsSpotGrid grid_;
  // Declared after grid_, so the grid exists when the game is made from its address.
  FindPairsGame game_{&grid_};
  vorna::petalis::GameState state_{"adventure"};
  LevelStat level_stat_;
  FindPairsDragObjects drag_objects_;
  vorna::tindra::Input input_;
  std::unique_ptr<FindPairsSkin> skin;
  std::unique_ptr<FindPairsControl> control;
};

TEST_F(FindPairsControlTest, TheSkinGivesPicturesAndTurningAnimations) {
  EXPECT_EQ(skin->cell_size(), (vorna::math::Dimensions2<int>{kCell, kCell}));
  ASSERT_NE(skin->closed_image(), nullptr);
  EXPECT_EQ(skin->closed_image(),
            skin_.resources.images.at("root/find_pairs_skin/simple/closed").get());
  for (int kind = 0; kind < 8; ++kind) {
    EXPECT_EQ(
        skin->opened_image(kind),
        skin_.resources.images.at("root/find_pairs_skin/simple/opened/n" + std::to_string(kind))
            .get());
    auto animation = skin->make_rotate_animation(kind);
    ASSERT_TRUE(animation);
    EXPECT_EQ(animation->frame_count(), FindPairsArt::kFrames);
    EXPECT_FLOAT_EQ(animation->play_time(), 0.4f);
    EXPECT_FALSE(animation->is_playing());
    EXPECT_NE(animation, skin->make_rotate_animation(kind)) << "each turn has its own";
  }
  // A negative kind and kNoKind give neither an opened picture nor an animation.
  for (int kind : {-1, FindPairsSpot::kNoKind}) {
    EXPECT_EQ(skin->opened_image(kind), nullptr);
    EXPECT_FALSE(skin->make_rotate_animation(kind));
  }
}

TEST_F(FindPairsControlTest, AMissingPictureRaisesTheSkinsError) {
  struct Case {
    const char* missing;
  };
  for (const Case& c :
       {Case{"root/find_pairs_skin/simple/closed"}, Case{"root/find_pairs_skin/simple/opened/n7"},
        Case{"root/find_pairs_skin/simple/rotate/n3"}, Case{"root/find_pairs/pair_decor"}}) {
    SCOPED_TRACE(c.missing);
    // Taken out for one case and put back at its end, so each case lacks just one picture.
    auto held = std::move(skin_.resources.images.at(c.missing));
    skin_.resources.images.erase(c.missing);
    try {
      FindPairsSkin broken("simple", "drawn", 0, 4, 4);
      ADD_FAILURE() << "made without " << c.missing;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Image resource not found: ") + c.missing);
    }
    skin_.resources.images[c.missing] = std::move(held);
  }
}

TEST_F(FindPairsControlTest, TheAnimationsEndsDriveTheTurns) {
  make_control(false);
  click(0, 0);
  ASSERT_TRUE(control->turns()[0]);
  EXPECT_TRUE(control->turns()[0]->is_playing());
  EXPECT_EQ(control->turns()[0]->position(), at(0, 0));
  EXPECT_EQ(level_stat_.turns(), 1);
  // Four updates of 0.1 s cover the 0.4 s play time; the spot opens only at the update after the
  // last frame.
  run(0.4f);
  EXPECT_EQ(grid_.at(0, 0).state, FindPairsSpot::kClosed) << "still turning at its last frame";
  control->update(0.1f);
  EXPECT_EQ(grid_.at(0, 0).state, FindPairsSpot::kOpen);
  EXPECT_FALSE(control->turns()[0]);
  // A mismatch: both spots close by the opening played backwards, from its end.
  click(2, 0);
  run(0.5f);
  ASSERT_EQ(grid_.at(2, 0).state, FindPairsSpot::kOpen);
  run(FindPairsGame::kShowTime + 0.1f);
  ASSERT_TRUE(control->turns()[0]);
  ASSERT_TRUE(control->turns()[2]);
  EXPECT_EQ(control->turns()[0]->direction(), 1);
  // The last frame's rectangle starts at (kFrames − 1) × 16, the frames lying side by side one
  // cell apart.
  EXPECT_EQ(control->turns()[0]->frame_rect().mX, (FindPairsArt::kFrames - 1) * kCell)
      << "closing starts at the open face";
  run(0.5f);
  EXPECT_EQ(grid_.at(0, 0).state, FindPairsSpot::kClosed);
  EXPECT_EQ(grid_.at(2, 0).state, FindPairsSpot::kClosed);
  EXPECT_FALSE(control->turns()[0] || control->turns()[2]);
  EXPECT_EQ(level_stat_.turns(), 2) << "closing is no turn";
}

TEST_F(FindPairsControlTest, ASpotWithoutAnAnimationTurnsAtTheNextUpdate) {
  // Both (0, 0) and (3, 3) lose their kind; the spot still gets a turn entry, which opens without
  // waiting for frames.
  grid_.at(0, 0).kind = grid_.at(3, 3).kind = FindPairsSpot::kNoKind;
  make_control(false);
  click(0, 0);
  ASSERT_TRUE(control->turns()[0]);
  control->update(0.01f);
  EXPECT_EQ(grid_.at(0, 0).state, FindPairsSpot::kOpen);
}

TEST_F(FindPairsControlTest, TheDecorOffsetFollowsItsSetting) {
  make_control(false);
  EXPECT_EQ(control->decor_offset(), (vorna::math::Vector2<int>{12, 12}));
  // The changed setting is picked up without making the control again.
  skin_.managers.manager(false)
      ->find_properties("root/find_pairs")
      ->own_property("decor_offset")
      ->set_value("-2; 3");
  EXPECT_EQ(control->decor_offset(), (vorna::math::Vector2<int>{-2, 3}));
}

// A found pair, a spot half-way through its turn and closed spots, with the decor reaching out
// of each spot's bottom-right corner.
TEST_F(FindPairsControlTest, DrawsAFoundPairATurningSpotAndClosedSpots) {
  make_control(false);
  // Spots (0, 0) and (1, 0) share kind 0, so these two turns make a found pair.
  for (int x : {0, 1}) {
    click(x, 0);
    run(0.5f);
  }
  ASSERT_EQ(game_.found().size(), 2u);
  click(2, 1);
  // 0.2 s is half of the 0.4 s turn, so spot (2, 1), index 6, is mid-turn when drawn.
  run(0.2f);
  ASSERT_TRUE(control->turns()[6]);
  auto canvas = draw();
  EXPECT_TRUE(testing_support::MatchesGoldenPng("controls/find_pairs.png", canvas->GetWidth(),
                                                canvas->GetHeight(), canvas->GetBits()));
  // The decor lies under a closed spot and over a found one; its part outside the spot shows
  // either way (the last spot of a row is drawn over by nothing).
  EXPECT_EQ(pixel(*canvas, 3, 3, 13, 13), FindPairsArt::kClosed);
  EXPECT_EQ(pixel(*canvas, 3, 3, 16, 16), FindPairsArt::kDecor);
  EXPECT_EQ(pixel(*canvas, 0, 0, 13, 13), FindPairsArt::kDecor);
  EXPECT_EQ(pixel(*canvas, 0, 0, 5, 5), FindPairsArt::opened(0));
  // Half-way through the turn: the squeezed open face, with the decor in the clear side.
  EXPECT_EQ(pixel(*canvas, 2, 1, 8, 8), FindPairsArt::opened(3));
  // The squeezed face leaves the spot's corner bare, so the background shows there.
  EXPECT_EQ(pixel(*canvas, 2, 1, 1, 1), kCanvas);
  EXPECT_EQ(pixel(*canvas, 2, 1, 13, 13), FindPairsArt::kDecor);
}

TEST_F(FindPairsControlTest, TheEditorsOutlinesShowOnlyWithTheCheatsFlag) {
  struct Case {
    bool cheats;
    bool alt;
    bool selected_outlined;
    bool band_outlined;
  };
  const uint32_t red = 0xFFFF0000u;
  const uint32_t black = 0xFF000000u;
  // Without the cheats flag nothing is outlined, even with Alt held; with it the selected spot is
  // outlined, and the band only while Alt is held.
  for (const Case& c : {Case{false, true, false, false}, Case{true, false, true, false},
                        Case{true, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.cheats << c.alt);
    make_control(c.cheats);
    if (c.alt) hold_alt();
    drag_objects_.at(&grid_.at(3, 3))->selected = true;
    DragObjectsManager& editor = DragObjectsManager::instance();
    // A drag from (1, 1) to (2, 30) makes the band whose corners are read back below.
    editor.on_mouse_down({1, 1});
    editor.on_mouse_move({2, 30});
    auto canvas = draw();
    // The outline runs on the spot's own border pixels.
    EXPECT_EQ(pixel(*canvas, 3, 3, 0, 0) == red, c.selected_outlined);
    EXPECT_EQ(pixel(*canvas, 3, 3, kCell - 1, kCell - 1) == red, c.selected_outlined);
    EXPECT_NE(pixel(*canvas, 3, 3, 1, 1), red);
    // The neighbouring spot (2, 3) is not selected, so its corner stays free of red.
    EXPECT_NE(pixel(*canvas, 2, 3, 0, 0), red);
    // The band spans its corners.
    EXPECT_EQ(canvas->GetBits()[size_t(1 * kCanvasSize + 1)] == black, c.band_outlined);
    EXPECT_EQ(canvas->GetBits()[size_t(30 * kCanvasSize + 2)] == black, c.band_outlined);
    // Reset together with the selection, so the next case starts without either.
    editor.reset();
    drag_objects_.at(&grid_.at(3, 3))->selected = false;
  }
}

// The find-pairs layouts can live in a folder given by path: read and written there, with the
// working folder left as it is.
TEST(GamePaths, FindPairsLayoutsLiveInTheFolderGiven) {
  testing_support::TempDir dir;
  const std::string folder = dir.file("layouts");
  std::filesystem::create_directories(folder);
  const std::filesystem::path working = std::filesystem::current_path();
  set_find_pairs_layouts_dir(folder);
  EXPECT_EQ(find_pairs_cache_path("pairs", 3), folder + "/pairs_3");
  // One entry after the leading count 1: spot (2, 1) at (40, 50), which position(2, 1) reads back.
  dir.write("layouts/pairs_3",
            player_file_bytes([](vorna::io::OStream& out) { out << 1 << 2 << 1 << 40 << 50; }));
  {
    FindPairsSkin skin("simple", "pairs", 3, 4, 4);
    EXPECT_TRUE(skin.loaded_from_cache());
    EXPECT_EQ(skin.position(2, 1), (vorna::math::Point2<int>{40, 50}));
    // Once the skin is gone the file holds both positions, the moved spot (0, 0) first, as the
    // check below reads it.
    skin.move_position(0, 0, {7, 8});
  }
  EXPECT_EQ(testing_support::TempDir::read(folder + "/pairs_3"),
            player_file_bytes([](vorna::io::OStream& out) {
              out << 2 << 0 << 0 << 7 << 8 << 2 << 1 << 40 << 50;
            }));
  EXPECT_EQ(std::filesystem::current_path(), working);
  // An empty folder brings back the default path under data/find_pairs/boards.
  set_find_pairs_layouts_dir("");
  EXPECT_EQ(find_pairs_cache_path("pairs", 3), "data/find_pairs/boards/pairs_3");
}

}  // namespace
