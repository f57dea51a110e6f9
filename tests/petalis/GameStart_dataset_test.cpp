// The game's own data set, as the build packs it into main.pak: every file the start-up reads
// parses with the game's readers, every resource group loads, every key the code reads
// resolves for every flowers set and size set of the level file, every sound the code plays
// exists, every level makes a playable level, and the first tutorial's board fits its level.
// Each check lists everything that is missing rather than stopping at the first.
#include "petalis/session/GamePaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lark/LarkAppBase.h"
#include "lark/Tunables.h"
#include "lark/data/PakFile.h"
#include "lark/data/PakInterface.h"
#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/App.h"
#include "petalis/GameStart.h"
#include "petalis/board/BoardShape.h"
#include "petalis/board/Bonus.h"
#include "petalis/board/Cell.h"
#include "petalis/board/GameHolder.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/LevelData.h"
#include "petalis/board/LevelFilePath.h"
#include "petalis/board/MatchFinder.h"
#include "petalis/board/Whirl.h"
#include "petalis/controls/GatheredFlowersControl.h"
#include "petalis/effects/StringForSubmitImageStarter.h"
#include "petalis/session/GameState.h"
#include "petalis/session/HighScoresData.h"
#include "petalis/session/Level.h"
#include "petalis/session/PropertyFiles.h"
#include "petalis/view/CellSkin.h"
#include "platform/AudioDevice.h"
#include "platform/SystemSound.h"
#include "platform/WindowMessages.h"
#include "support/petalis/AnimationKeys.h"
#include "support/petalis/DataSetTest.h"
#include "vorna/AbstractFactory.h"
#include "vorna/Random.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/tindra/ResourceManager.h"
#include "vorna/tindra/base/Language.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/ParticleSystem.h"
#include "vorna/tindra/gui/PositionsPath.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/SkinResourceAdapter.h"
#include "vorna/xml/Document.h"
#include "vorna/xml/XmlConfig.h"

namespace vorna::petalis {
namespace {

std::string listed(const std::vector<std::string>& missing) {
  std::string out;
  for (const std::string& m : missing) out += "\n  " + m;
  return out;
}

using DataSet = testing_support::DataSetTest;

// Every flowers set and size set the levels of both games name, and the level backgrounds.
struct LevelSets {
  std::set<std::string> flowers, sizes, backgrounds;
};

LevelSets level_sets() {
  LevelSets sets;
  for (const char* game : {"root/adventure", "root/survival"}) {
    const LevelData data(game);
    for (const auto& [name, location] : data.locations()) {
      for (const LevelDescription& level : location.levels) {
        sets.flowers.insert(level.flowers_set);
        sets.sizes.insert(level.skin_size_set);
        sets.backgrounds.insert(level.background);
      }
    }
  }
  return sets;
}

TEST_F(DataSet, StartUpFilesParseWithTheGamesReaders) {
  std::vector<std::string> missing;
  for (const char* file : {"xml/publisher.xml", "xml/language_id.xml", "xml/en/en.xml",
                           "xml/en/skin_en.xml", "xml/properties.xml", "xml/en/properties_en.xml",
                           "xml/resource.xml", "xml/levels.xml", "xml/en/default_scores_en.xml"}) {
    tindra::xml::Document document;
    if (!document.load(file) || !document.complete()) missing.push_back(file);
  }
  EXPECT_TRUE(missing.empty()) << "files that do not parse whole:" << listed(missing);
  EXPECT_EQ(read_language_id("xml/language_id.xml"), "en");

  // The application configuration lies beside the program, where the program writes it back.
  tindra::XmlConfig config;
  ASSERT_TRUE(
      config.load((testing_support::kDataSet.parent_path() / "config/config.cfg.xml").string()));
  for (const char* key : {"app/@dt", "debug/@show_load_progress", "debug/@cheats_enable"})
    EXPECT_NE(config.find_attribute(key), nullptr) << key;
  EXPECT_FALSE(packed("config/config.cfg.xml")) << "the archive would hide the player's edits";

  EXPECT_EQ(head("data/music/play_list.txt", 3), "dat") << "a play list line is a file path";
}

TEST_F(DataSet, EveryResourceGroupLoads) {
  Lark::LarkAppBase app;
  tindra::ResourceManager manager(&app);
  ASSERT_TRUE(manager.ReadManifest("xml/resource.xml")) << manager.ErrorText();
  // The groups the start-up and the screens load, and every other group of the manifest.
  std::set<std::string> groups = {"Loading",
                                  "Common",
                                  "root/main_menu",
                                  "root/global_map",
                                  "root/game",
                                  "root/game_menu",
                                  "root/pause_screen",
                                  "root/game_over",
                                  "root/options",
                                  "root/highscores",
                                  "root/select_user",
                                  "root/new_user",
                                  "root/message_screen",
                                  "root/adventure_complete_screen",
                                  "root/start_location"};
  tindra::xml::Document document;
  ASSERT_TRUE(document.load("xml/resource.xml"));
  const tindra::xml::NodePtr manifest = document.find_node("ResourceManifest");
  ASSERT_NE(manifest, nullptr);
  for (const tindra::xml::NodePtr& group : manifest->children)
    if (const tindra::xml::Attribute* id = group->find_attribute("id"))
      groups.insert(narrow_text(*id));
  std::vector<std::string> failed;
  for (const std::string& group : groups) {
    if (!manager.LoadGroup(group)) failed.push_back(group + ": " + manager.ErrorText());
  }
  EXPECT_TRUE(failed.empty()) << "groups that do not load:" << listed(failed);
}

// The window's icon is a picture of the group the start-up loads first, so the window shows it
// from the start.
TEST_F(DataSet, TheWindowIconLoadsWithTheFirstGroup) {
  Lark::LarkAppBase app;
  tindra::ResourceManager manager(&app);
  tindra::SkinResourceAdapter adapter(&manager, &app);
  make_skins(&adapter, {"Loading"});
  auto* icon = dynamic_cast<Lark::MemoryImage*>(tindra::skin()->find_image(kWindowIconKey));
  ASSERT_NE(icon, nullptr) << kWindowIconKey;
  EXPECT_NE(icon->GetBits(), nullptr);
  EXPECT_EQ(icon->GetWidth(), 32);
  EXPECT_EQ(icon->GetHeight(), 32);
  release_skins();
}

// The main skin and the properties skin over the packed files, every group loaded.
class DataSetSkin : public DataSet {
 protected:
  void SetUp() override {
    DataSet::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    make_skins(&adapter_,
               {"Loading", "Common", "root/global_map", "root/game", "root/start_location",
                "root/main_menu", "root/options", "root/select_user", "root/new_user"});
  }

  Lark::LarkAppBase app_;
  tindra::ResourceManager manager_{&app_};
  tindra::SkinResourceAdapter adapter_{&manager_, &app_};
};

TEST_F(DataSetSkin, EveryImageKeyTheCodeReadsResolves) {
  const LevelSets sets = level_sets();
  ASSERT_FALSE(sets.flowers.empty());
  std::vector<std::string> keys;
  for (const std::string& f : sets.flowers) {
    for (int kind = 1; kind <= 8; ++kind)
      for (const char* state : {"normal", "ill", "dead"})
        keys.push_back("root/cell_skin/" + f + "/cell_type_" + std::to_string(kind) + "/" + state);
  }
  keys.push_back("root/cell_skin/cell_type_grass");
  for (const std::string& s : sets.sizes) {
    const std::string base = "root/cell_skin/" + s;
    for (const char* dir : {"up", "down", "7"}) {
      keys.push_back(base + "/selection_" + dir);
      keys.push_back(base + "/cut/selection_" + dir);
      keys.push_back(base + "/whirl/selection_" + dir);
    }
    for (const char* cover : {"weed", "web", "ice", "born_ice", "butterfly"})
      keys.push_back(base + "/" + cover);
  }
  for (const std::string& b : sets.backgrounds) keys.push_back("root/game/background/" + b);
  // The board's frame: the variants the board view picks from.
  for (int v = 0; v < 4; ++v) {
    keys.push_back("root/border_and_shadow_" + std::to_string(v));
    keys.push_back("root/center_" + std::to_string(v));
  }
  for (int v = 0; v < 2; ++v) keys.push_back("root/board_back_" + std::to_string(v));
  for (int i = 0; i < 8; ++i) {
    keys.push_back("root/find_pairs_skin/simple/opened/n" + std::to_string(i));
    keys.push_back("root/find_pairs_skin/simple/rotate/n" + std::to_string(i));
  }
  for (const char* key : {"root/find_pairs_skin/simple/closed",
                          "root/find_pairs/pair_decor",
                          "root/bonuses/whirl_path",
                          "root/bonuses/whirl_walk_path",
                          "root/bonuses/whirl_star",
                          "root/bonuses/lightning_bolt_effect",
                          "root/main_menu/cursor_menu_star/t0",
                          "root/main_menu/cursor_menu_star/t1",
                          "root/main_menu/cursor_menu_star/t2",
                          "root/main_menu/cursor_menu_star/t3",
                          "root/main_menu/title",
                          "root/web_highlight/t",
                          "root/weed_highlight/t",
                          "root/loading/background",
                          "root/loading/progress",
                          "root/tutorial/exclamation_mark",
                          "root/tutorial/gather_ctrl_fader",
                          "root/tutorial/dead_ctrl_fader",
                          "root/tutorial/remove_spec_cell_ctrl_fader",
                          "cursor/pointer",
                          "cursor/hand",
                          "root/cell_skin/simple/selection_down",
                          "root/global_map/bkg",
                          "root/start_location/prehistory",
                          "root/fairy/stand/red",
                          "root/fairy/fly/red"})
    keys.push_back(key);
  for (int n = 1; n <= 6; ++n) keys.push_back("root/fairy/bind_" + std::to_string(n));
  // The adventure map: every location's picture (by its map name), the stars, the icons and
  // the navigator's bar.
  const LevelData adventure("root/adventure");
  for (const auto& [name, location] : adventure.locations())
    keys.push_back("root/global_map/locations/" + location.map);
  for (int n = 0; n < 4; ++n) keys.push_back("root/highlight_location/t" + std::to_string(n));
  for (const char* key : {"root/level_icon", "root/talk_icon", "root/global_map/map_navigator/bar"})
    keys.push_back(key);
  // The bonuses: flying icons, the bar's buttons and their disabled faces.
  for (const char* bonus : {"bomb", "sota", "lightning_bolt", "x2", "cut", "whirl", "heal_all"})
    keys.push_back(std::string("root/bonuses/") + bonus);
  for (const char* bonus : {"cut", "whirl", "heal_all"}) {
    keys.push_back(std::string("root/bonuses/select/") + bonus);
    keys.push_back(std::string("root/bonuses/select/") + bonus + "/disabled");
  }
  // Particle sprites and the level controls' pictures.
  for (const char* key :
       {"particles/bomb_bonus_explosion", "particles/gather_shooted_flower_shlafe",
        "particles/level_complete_salute/shoot", "particles/level_complete_salute",
        "root/select_bonus_control/back", "root/dead_limit_control/spider",
        "root/gathered_flowers_control/back", "root/gathered_flowers_control/fill",
        "root/gathered_flowers_control/star_path", "root/buyers/comb_path", "root/buyers/gold_path",
        "root/bouquets/roll", "root/game/decor", "root/highscores/in_game",
        "root/global_map/locations/fairy_wood"})
    keys.push_back(key);
  // Image buttons and check boxes: a picture per face (and per checked face).
  for (const char* face : {"normal", "active", "selected", "disabled"}) {
    for (const char* button : {"root/dagger", "root/start_location/dialog_prev",
                               "root/start_location/dialog_next", "root/main_menu/publisher"})
      keys.push_back(std::string(button) + "/" + face);
    for (const char* box : {"fullscreen", "acceleration", "custom_cursor"}) {
      keys.push_back(std::string("root/options/") + box + "/" + face);
      keys.push_back(std::string("root/options/") + box + "/checked-" + face);
    }
  }
  for (const char* bar : {"root/options/music_volume", "root/options/sound_volume"}) {
    keys.push_back(std::string(bar) + "/track");
    keys.push_back(std::string(bar) + "/thumb");
  }
  for (const char* screen : {"root/main_menu", "root/global_map", "root/game", "root/options",
                             "root/start_location", "root/select_user"})
    keys.push_back(std::string(screen) + "/background");
  // The level controls: the gathered panel's gag and opening marker, the buyers' pictures and
  // balloon frames.
  for (const char* key :
       {"root/gathered_flowers_control/gag", "root/gathered_flowers_control/open_anim",
        "root/buyers/buyer_0", "root/tooltips/buyer_baloon", "root/tooltips/tooltip"})
    keys.push_back(key);

  std::vector<std::string> missing;
  for (const std::string& key : keys)
    if (tindra::skin()->find_image(key) == nullptr) missing.push_back(key);
  EXPECT_TRUE(missing.empty()) << "image keys without a picture:" << listed(missing);
}

// Every animation the code loads has its picture strip and its play time.
TEST_F(DataSetSkin, EveryAnimationTheCodeLoadsResolves) {
  std::vector<std::string> missing;
  for (const std::string& key : session_test::animation_keys()) {
    tindra::AnimationSpot spot;
    try {
      tindra::load_animation_spot(spot, key);
      if (spot.image() == nullptr || !(spot.play_time() > 0)) missing.push_back(key);
    } catch (const std::exception& e) {
      missing.push_back(key + " (" + e.what() + ")");
    }
  }
  EXPECT_TRUE(missing.empty()) << "animations that do not load:" << listed(missing);
}

// A gathered kind's marker opens by playing its strip backward and rests on the first frame;
// the kinds a level does not gather rest there from the start. Only the markers in play show:
// a resting frame that draws anything leaves a ring at every place no kind uses.
TEST_F(DataSetSkin, OnlyTheMarkersOfTheKindsToGatherShow) {
  const LevelData adventure("root/adventure");
  const LevelDescription& level = adventure.level("fairy_wood", 0);
  const CellSkin cells(level.flowers_set, level.skin_size_set, {0, 0}, {0, 0});
  GatheredFlowersControl panel("root/gathered_flowers_control", cells);
  panel.set_needed_count(10);
  panel.add_kind(2);
  panel.show_counts({{2, 0}});  // the seven other kinds complete at once
  Lark::MemoryImage canvas;
  canvas.Create(400, 400);
  canvas.Clear();
  Lark::Graphics g(&canvas);
  panel.on_draw(&g);
  const math::Point2<int> marker = panel.kinds().at(2).marker;
  const math::Dimensions2<int> flower = panel.get_flowers_dim();
  ASSERT_GT(flower.width, 0);
  int in_marker = 0;
  std::vector<std::string> stray;
  for (const auto& [kind, state] : panel.kinds()) {
    int drawn = 0;
    for (int y = state.marker.y; y < state.marker.y + flower.height; ++y)
      for (int x = state.marker.x; x < state.marker.x + flower.width; ++x)
        if (x < canvas.GetWidth() && y < canvas.GetHeight() &&
            (canvas.GetBits()[y * canvas.GetWidth() + x] >> 24) != 0)
          ++drawn;
    if (kind == 2) {
      in_marker = drawn;
    } else if (drawn > 0) {
      stray.push_back("kind " + std::to_string(kind) + " at " + std::to_string(state.marker.x) +
                      ", " + std::to_string(state.marker.y));
    }
  }
  EXPECT_GT(in_marker, 0) << "the kind to gather shows its flower at " << marker.x << ", "
                          << marker.y;
  EXPECT_TRUE(stray.empty()) << "markers drawn for kinds not to gather:" << listed(stray);
}

// Pictures that fill a place have its size: the logo fader stretches a logo over the window,
// so a smaller logo shows stretched out of shape; a list box's picture is cut at its box.
TEST_F(DataSetSkin, PicturesHaveTheSizeOfThePlaceTheyFill) {
  std::vector<std::string> wrong;
  for (const char* key :
       {"root/logo/publisher_large", "root/logo/publisher2_large", "root/logo/developer_large",
        "root/loading/background", "root/main_menu/background"}) {
    Lark::Image* image = tindra::skin()->find_image(key);
    if (image == nullptr) {
      wrong.push_back(std::string(key) + " (no picture)");
    } else if (image->GetWidth() != 800 || image->GetHeight() != 600) {
      wrong.push_back(std::string(key) + " (" + std::to_string(image->GetWidth()) + " x " +
                      std::to_string(image->GetHeight()) + ")");
    }
  }
  // A list box draws its picture at its corner, uncut and unstretched: the picture has the
  // box's size.
  for (const char* box : {"root/select_user/list_box"}) {
    const std::string key = std::string(box) + "/background";
    const math::Dimensions2<int> size = tindra::skin()->get_dimensions(box);
    Lark::Image* image = tindra::skin()->find_image(key);
    if (image == nullptr || image->GetWidth() != size.width || image->GetHeight() != size.height)
      wrong.push_back(key + " (not the box's " + std::to_string(size.width) + " x " +
                      std::to_string(size.height) + ")");
  }
  // The logo screen finds its pictures by the keys' paths.
  for (const char* key :
       {"root/logo/publisher_large", "root/logo/publisher2_large", "root/logo/developer_large"}) {
    std::string path;
    if (!tindra::skin()->try_get_string(key, "path", path) ||
        !packed(tindra::skin()->get_path(key)))
      wrong.push_back(std::string(key) + " (no packed file at its path)");
  }
  EXPECT_TRUE(wrong.empty()) << "pictures of another size than their place:" << listed(wrong);
}

// The fonts that show a player's name have the letters players type beyond ASCII: the name
// field takes only characters its font can draw.
TEST_F(DataSetSkin, FontsShowingPlayersNamesHaveTheirLetters) {
  const std::wstring letters = L"\u00e9\u00eb\u00f8\u00d1\u00df\u0142\u017c\u0152\u0161";
  std::vector<std::string> missing;
  for (const char* id : {"root/new_user/edit/font", "root/select_user/list_box/font",
                         "root/highscores/font", "FONT_BUTTON", "FONT_TEXT"}) {
    Lark::Font* font = tindra::skin()->find_font(id);
    if (font == nullptr) {
      missing.push_back(std::string(id) + " (no font)");
      continue;
    }
    for (const wchar_t letter : letters)
      if (font->GlyphWidth(letter) <= 0)
        missing.push_back(std::string(id) + " U+" + std::to_string(unsigned(letter)));
  }
  EXPECT_TRUE(missing.empty()) << "letters without a glyph:" << listed(missing);
}

// The pop-ups of the menus place their texts and buttons in their panel's own coordinates:
// every one is a real area inside the panel (a text area left empty wraps a message one letter
// to a line).
TEST_F(DataSetSkin, PopUpsKeepTheirTextsAndButtonsInsideTheirPanel) {
  struct Case {
    const char* panel;
    std::vector<const char*> parts;
  };
  const Case cases[] = {
      {"root/message_screen", {"/text", "/ok", "/yes", "/no"}},
      {"root/menu_exit", {"/text", "/exit", "/logoff", "/cancel"}},
      {"root/new_user", {"/edit", "/ok", "/cancel"}},
      {"root/select_user", {"/list_box", "/ok", "/new", "/delete"}},
      {"root/highscores", {"/ok"}},
      {"root/options", {"/ok", "/cancel"}},
  };
  tindra::Skin* skin = tindra::skin();
  std::vector<std::string> wrong;
  for (const Case& c : cases) {
    const math::Dimensions2<int> panel = skin->get_dimensions(c.panel);
    for (const char* part : c.parts) {
      const std::string key = std::string(c.panel) + part;
      const math::Point2<int> at = skin->get_position(key);
      const math::Dimensions2<int> size = skin->get_dimensions(key);
      if (size.width <= 0 || size.height <= 0 || at.x < 0 || at.y < 0 ||
          at.x + size.width > panel.width || at.y + size.height > panel.height)
        wrong.push_back(key + " at " + std::to_string(at.x) + ", " + std::to_string(at.y) +
                        " size " + std::to_string(size.width) + " x " +
                        std::to_string(size.height));
    }
  }
  EXPECT_TRUE(wrong.empty()) << "parts outside their panel or without an area:" << listed(wrong);
}

TEST_F(DataSetSkin, FontsTextsAndPathsTheCodeReadsResolve) {
  tindra::Skin* skin = tindra::skin();
  std::vector<std::string> missing;
  for (const char* path :
       {"root/header/font", "root/title/font", "root/loading/font", "root/tooltips/tooltip/font",
        "root/bomb_float_string/font", "root/sota_float_string/font",
        "root/lightning_bolt_float_string/font", "root/x2_float_string/font", "root/butterfly/font",
        "root/buyers/font", "root/float_points/font", "root/options/labels/font",
        "root/level_complete_text/font"}) {
    if (skin->get_font(path) == nullptr) missing.push_back(std::string(path) + " (font)");
  }
  // The level controls' fonts, by resource id.
  for (const char* id : {"root/dead_limit_control/font", "root/bonuses/select/font",
                         "root/buyers/font", "root/game_stat/font", "root/levels/fairy/time/font",
                         "root/levels/shoot_flowers/time/font", "root/levels/survival/time/font"})
    if (skin->find_font(id) == nullptr) missing.push_back(std::string(id) + " (font id)");
  for (const char* key : {"root/app/@title",
                          "root/tooltips/@points_hint",
                          "root/tooltips/@dead_limit_hint",
                          "root/tooltips/@gather_flowers_hint",
                          "root/tooltips/@bouquet_order",
                          "root/tooltips/@bouquet_order_hint",
                          "root/tooltips/@bouquet_comb_hint",
                          "root/tooltips/@bonus_desc_cut",
                          "root/tooltips/@bonus_desc_heal_all",
                          "root/loading/@text",
                          "root/tooltips/@no_connection_warning",
                          "root/tooltips/@clear_web_hint",
                          "root/tooltips/@clear_weed_hint",
                          "root/tooltips/@game_menu_button",
                          "root/tutorial/@rotate_1",
                          "root/tutorial/@rotate_2",
                          "root/tutorial/@show_chain",
                          "root/tutorial/@show_gather_ctrl",
                          "root/tutorial/@puzzle",
                          "root/tutorial/@find_pairs",
                          "root/tutorial/@shoot_flowers",
                          "root/tutorial/@clear_web",
                          "root/tutorial/@clear_weed",
                          "root/bonus_float_string/@bomb",
                          "root/bonus_float_string/@sota",
                          "root/bonus_float_string/@lightning_bolt",
                          "root/bonus_float_string/@butterfly",
                          "root/buttons/ok/@label",
                          "root/buttons/menu/@label",
                          "root/headers/@game_over",
                          "root/level_fin/@level_failed",
                          "root/start_location/prehistory/p0/@ph0"}) {
    if (!skin->text_exists(key)) missing.push_back(std::string(key) + " (text)");
  }
  // The adventure map and the location pop-up: fonts, hints, mode messages, location tooltips.
  for (const char* path : {"root/global_map/font", "root/start_location/font"}) {
    if (skin->get_font(path) == nullptr) missing.push_back(std::string(path) + " (font)");
  }
  for (const char* key :
       {"root/tooltips/@points_hint", "root/tooltips/@global_map_show_locations_hint",
        "root/tooltips/@dialog_next_hint", "root/tooltips/@dialog_prev_hint",
        "root/mode_enabled/@survival"}) {
    if (!skin->text_exists(key)) missing.push_back(std::string(key) + " (text)");
  }
  if (skin->get_text("root/tooltips/@points_hint").find(L"%points%") == std::wstring::npos)
    missing.push_back("root/tooltips/@points_hint (without %points%)");
  const LevelData adventure("root/adventure");
  for (const auto& [name, location] : adventure.locations()) {
    const std::string key = "root/locations/tooltips/@" + location.map;
    if (!skin->text_exists(key)) missing.push_back(key + " (text)");
  }
  // The tutorials' balloons and the bonus hints' tips.
  for (const char* key :
       {"root/tutorial/@bouquets_buers_order", "root/tutorial/@bouquets_buers_comb",
        "root/tutorial/@select_bonus_cut", "root/tutorial/@select_bonus_heal_all",
        "root/tutorial/@select_bonus_whirl", "root/tutorial/@snow", "root/tutorial/@born_ice",
        "root/tutorial/@bomb", "root/tutorial/@sota", "root/tutorial/@lightning_bolt",
        "root/tutorial/@x2"}) {
    if (!skin->text_exists(key)) missing.push_back(std::string(key) + " (text)");
  }
  for (const char* path : {"root/main_menu/background-image", "root/game/background-image",
                           "root/global_map/background-image"}) {
    const std::string file = skin->get_path(path);
    if (!packed(file)) missing.push_back(std::string(path) + " (file " + file + ")");
  }
  EXPECT_TRUE(missing.empty()) << "keys that do not resolve:" << listed(missing);
  EXPECT_EQ(skin->get_text("root/app/@title"), L"Petalis");
  EXPECT_GT(skin->get_dimensions("root/cell_skin/simple/cell").width, 0);
}

// The game screen, its pop-ups and the options screen: fonts, texts, the slider test sound and
// every place and size they read. An empty slide bar rectangle is a data error (the bar would be
// invisible), as are buttons of the menu without their places.
TEST_F(DataSetSkin, GameScreensFindTheirLayoutTextsAndFonts) {
  tindra::Skin* skin = tindra::skin();
  std::vector<std::string> missing;
  for (const char* path : {"root/fonts/headers", "root/game_over/table/font"}) {
    if (skin->get_font(path) == nullptr) missing.push_back(std::string(path) + " (font)");
  }
  for (const char* key : {"root/pause_screen/@text",
                          "root/level_fin/@press_any_key",
                          "root/buttons/exit_game/@label",
                          "root/buttons/restart/@label",
                          "root/buttons/options_but/@label",
                          "root/buttons/return/@label",
                          "root/buttons/cancel/@label",
                          "root/buttons/yes/@label",
                          "root/buttons/no/@label",
                          "root/rotate_ill_warning/@text",
                          "root/rotate_ill_warning/@text_last",
                          "root/level_stat/@points",
                          "root/level_stat/@turns",
                          "root/level_stat/@max_avalanche",
                          "root/level_stat/@combs",
                          "root/level_stat/@butterflyes",
                          "root/level_stat/@time_text",
                          "root/options/@title",
                          "root/options/music_volume/@text",
                          "root/options/sound_volume/@text",
                          "root/options/fullscreen/@text",
                          "root/options/acc/@text",
                          "root/options/custom_cursor/@text"}) {
    if (!skin->text_exists(key)) missing.push_back(std::string(key) + " (text)");
  }
  const std::string tune = skin->get_path("root/sounds/slider") + ".ogg";
  if (!packed(tune)) missing.push_back("root/sounds/slider (file " + tune + ")");
  for (const char* key :
       {"root/game_menu/exit_game", "root/game_menu/restart", "root/game_menu/options",
        "root/game_menu/cancel", "root/game_menu/without_restart/exit_game",
        "root/game_menu/without_restart/options", "root/game_menu/without_restart/cancel",
        "root/game_over/header", "root/game_over/table", "root/game_over/ok",
        "root/pause_screen/text", "root/options/ok", "root/options/cancel"}) {
    if (!skin->value_exist(key, "position")) missing.push_back(std::string(key) + " (position)");
  }
  // The properties the screens read, in the language manager, none left at its empty default.
  tindra::TindraPropertyHolder options("root/options", false);
  for (const char* bar : {"music_slider_", "sound_slider_"}) {
    for (const char* side : {"width", "height"}) {
      const std::string name = std::string(bar) + side;
      if (options.get_int(name, 0) <= 0) missing.push_back("root/options/@" + name + " (empty)");
    }
  }
  for (const char* box : {"check_fullscreen_dim", "check_3d_dim", "check_custom_cursor_dim",
                          "full_screen_text_dim", "text_3d_acc_dim", "custom_cursor_text_dim"}) {
    if (options.get_dimensions(box, {0, 0}).width <= 0)
      missing.push_back(std::string("root/options/@") + box + " (empty)");
  }
  tindra::TindraPropertyHolder over("root/game_over", false);
  for (const char* name : {"row_height", "col_0_width", "col_1_width"}) {
    if (over.get_int(name, 0) <= 0)
      missing.push_back(std::string("root/game_over/@") + name + " (empty)");
  }
  tindra::TindraPropertyHolder pause("root/pause_screen", false);
  if (skin->find_font(pause.get_value("text_font", "")) == nullptr)
    missing.push_back("root/pause_screen/@text_font (font)");
  tindra::TindraPropertyHolder balloon("root/warning_baloon", false);
  if (balloon.get_int("center_x", -1) < 0) missing.push_back("root/warning_baloon/@center_x");
  EXPECT_TRUE(missing.empty()) << "game screens' keys that do not resolve:" << listed(missing);
}

// Pictures cut by their layout and screens that cover the window: a frame picture must leave
// a middle piece between its borders (a strip of pieces side by side frames nothing), and a
// screen whose root control holds controls all over the window must be as large as it.
TEST_F(DataSetSkin, FramesAndWindowScreensFitTheirLayout) {
  tindra::Skin* skin = tindra::skin();
  std::vector<std::string> wrong;
  for (const char* style : {"root/tooltips/tooltip", "root/tooltips/baloon",
                            "root/tooltips/warning_baloon", "root/tooltips/buyer_baloon"}) {
    Lark::Image* frame = skin->find_image(style);
    if (frame == nullptr) {
      wrong.push_back(std::string(style) + " (no picture)");
      continue;
    }
    tindra::TindraPropertyHolder border(tindra::kCommonPropertyManagerId,
                                        std::string(style) + "/border");
    const float across = border.get_float("left", 0) + border.get_float("right", 0);
    const float down = border.get_float("top", 0) + border.get_float("bottom", 0);
    if (across >= float(frame->GetWidth()) || down >= float(frame->GetHeight()))
      wrong.push_back(std::string(style) + " (borders " + std::to_string(int(across)) + " x " +
                      std::to_string(int(down)) + " leave no middle in " +
                      std::to_string(frame->GetWidth()) + " x " +
                      std::to_string(frame->GetHeight()) + ")");
    if (skin->find_font(std::string(style) + "/font") == nullptr &&
        std::string(style) != "root/tooltips/tooltip")
      wrong.push_back(std::string(style) + "/font (font)");
  }
  // The pop-ups' buttons and texts stand inside their panels, and the panels inside the window.
  const std::map<std::string, std::vector<std::string>> panels = {
      {"root/new_or_continue_game", {"text", "new_game", "continue_game", "return"}},
      {"root/game_menu", {"exit_game", "restart", "options", "cancel"}},
      {"root/game_over", {"ok"}},
      {"root/options", {"ok", "cancel"}}};
  for (const auto& [panel, controls] : panels) {
    tindra::TindraPropertyHolder layout(panel, false);
    const math::Point2<int> at = layout.get_position("position", {-1, -1});
    const math::Dimensions2<int> size = layout.get_dimensions("dimensions", {0, 0});
    if (at.x < 0 || at.y < 0 || at.x + size.width > 800 || at.y + size.height > 600 ||
        size.width <= 0 || size.height <= 0) {
      wrong.push_back(panel + " (not inside the window)");
      continue;
    }
    for (const std::string& name : controls) {
      tindra::TindraPropertyHolder control(panel + "/" + name, false);
      const math::Point2<int> p = control.get_position("position", {-1, -1});
      const math::Dimensions2<int> d = control.get_dimensions("dimensions", {0, 0});
      if (p.x < 0 || p.y < 0 || d.width <= 0 || p.x + d.width > size.width ||
          p.y + d.height > size.height)
        wrong.push_back(panel + "/" + name + " (not inside its panel)");
    }
  }
  for (const char* text :
       {"root/new_or_continue_game/text", "root/new_or_continue_game/confirmation"})
    if (!skin->text_exists(text)) wrong.push_back(std::string(text) + " (text)");
  for (const char* screen : {"root/game", "root/global_map"}) {
    tindra::TindraPropertyHolder layout(screen, false);
    if (layout.get_dimensions("dimensions", {0, 0}) != math::Dimensions2<int>{800, 600})
      wrong.push_back(std::string(screen) + " (not 800 x 600)");
  }
  EXPECT_TRUE(wrong.empty()) << "pictures and screens that do not fit their layout:"
                             << listed(wrong);
}

// The whirl's paths are strokes drawn in order: each position a step from the one before (a
// picture whose pixels are not ordered along a line makes the whirl and its stars jump). The
// walk stays on the screen once it starts at the screen's middle; a star keeps near the whirl.
TEST_F(DataSetSkin, TheWhirlsPathsAreUnbrokenStrokes) {
  const WhirlArt art = whirl_art_from_skin();
  struct Case {
    const char* key;
    Lark::Image* image;
    math::Point2<int> start;
    size_t min_positions;
    int reach;  // how far from the start any position lies at most, on each axis
  };
  const Case cases[] = {{"root/bonuses/whirl_walk_path", art.walk_path, {400, 300}, 300, 399},
                        {"root/bonuses/whirl_path", art.star_path, {0, 0}, 30, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    tindra::PositionsPath path(c.image);
    ASSERT_GE(path.size(), c.min_positions);
    const math::Point2<int> first = path.position(0);
    path.translate({c.start.x - first.x, c.start.y - first.y});
    for (size_t i = 1; i < path.size(); ++i) {
      const math::Point2<int>& a = path.position(i - 1);
      const math::Point2<int>& b = path.position(i);
      ASSERT_LE(std::abs(a.x - b.x), 1) << "position " << i;
      ASSERT_LE(std::abs(a.y - b.y), 1) << "position " << i;
    }
    EXPECT_TRUE(path.lies_within({c.start.x - c.reach, c.start.y - c.reach},
                                 {2 * c.reach + 1, 2 * c.reach + 1}));
  }
  tindra::PositionsPath walk(art.walk_path);
  walk.translate({400 - walk.position(0).x, 300 - walk.position(0).y});
  EXPECT_TRUE(walk.lies_within({0, 0}, {800, 600})) << "the walk leaves the screen";
  EXPECT_GT(art.star->mNumCols, 1) << "the star is a strip of frames";
}

TEST_F(DataSet, EverySoundAndParticleTheCodeNamesExists) {
  std::vector<std::string> missing;
  for (const char* id : {"/board/arrive_cell",
                         "/board/board_arrive",
                         "/board/born_ice",
                         "/board/born_snowflake",
                         "/board/butterfly_arrive",
                         "/board/butterfly_submit",
                         "/board/chain_submit",
                         "/board/comb_submit",
                         "/board/dead",
                         "/board/dead_ice",
                         "/board/dead_snowflake",
                         "/board/fall_cell",
                         "/board/find_pairs/close_spot",
                         "/board/find_pairs/open_spot",
                         "/board/find_pairs/submit_spots",
                         "/board/gather_flowers",
                         "/board/gather_flowers_detonate",
                         "/board/gather_flowers_level_complete",
                         "/board/highlight_cells",
                         "/board/ill",
                         "/board/local_bonus/bomb",
                         "/board/local_bonus/lightning_bolt",
                         "/board/local_bonus/sota",
                         "/board/local_bonus/x2",
                         "/board/rotate",
                         "/board/shoot_flowers/empty_shot",
                         "/board/shoot_flowers/shot_and_gather",
                         "/board/shoot_flowers/shot_not_gather",
                         "/board/web_submit",
                         "/board/weed_submit",
                         "/bouquets/comb",
                         "/bouquets/gather_gold",
                         "/bouquets/gold",
                         "/bouquets/order",
                         "/bouquets/wait",
                         "/level_complete/move_text_fin",
                         "/level_complete/move_text_start",
                         "/level_complete/salute_explosion",
                         "/level_complete/salute_shoot",
                         "/screen/modal_screen_arrive",
                         "/buttons/simple_button_activated",
                         "/buttons/simple_button_deactivated",
                         "/buttons/simple_button_selected",
                         "/buttons/simple_button_deselected"}) {
    const std::string base = std::string("data/sounds") + id;
    if (!sound_packed(base)) missing.push_back(base);
  }
  // The names the code composes: the rating word's sound of a run of every size, and the sound
  // of every bonus a game file can hold, each class under the name it is made with.
  std::set<std::string> ratings;
  for (int cells = 0; cells <= 100; ++cells)
    if (const std::string id = submit_rating_sound(cells); !id.empty()) ratings.insert(id);
  std::set<std::string> bonuses;
  int classes = 0;
  const char* const* class_names = stored_class_names(classes);
  for (int i = 0; i < classes; ++i) {
    vorna::AbstractFactory* factory = vorna::AbstractFactory::find(class_names[i]);
    ASSERT_NE(factory, nullptr) << class_names[i];
    auto* made = static_cast<vorna::io::Object*>(factory->create_obj());
    if (const auto* bonus = dynamic_cast<const Bonus*>(made)) bonuses.insert(bonus->sound_id());
    factory->destroy(made);
  }
  EXPECT_FALSE(ratings.empty());
  EXPECT_FALSE(bonuses.empty());
  for (const std::set<std::string>* ids : {&ratings, &bonuses})
    for (const std::string& id : *ids)
      if (!sound_packed("data/sounds" + id)) missing.push_back("data/sounds" + id);
  // The options screen plays its test sound as music: an Ogg file.
  if (head("data/sounds/sliders/slider.ogg", 4) != "OggS")
    missing.push_back("data/sounds/sliders/slider.ogg");
  for (const char* song : {"garden_morning", "brook_waltz", "starlight"}) {
    const std::string path = std::string("data/music/") + song + ".ogg";
    if (head(path, 4) != "OggS") missing.push_back(path);
  }
  for (const char* name : {"bomb_bonus", "sota_bonus", "gathered_flowers_shlafe",
                           "gathered_flower_arrived", "salute_shoot", "salute_explosion"}) {
    const std::string path = std::string("data/particles/") + name + ".psi";
    tindra::ParticleSystemInfo info;
    if (!tindra::load_particle_info(info, path) || info.emission <= 0) missing.push_back(path);
  }
  EXPECT_TRUE(missing.empty()) << "sounds, songs and emitters missing:" << listed(missing);
}

// Presses a key on the application's window with the modifiers held, as the window brings it,
// and lets the loop take it.
void dataset_press_key(Lark::LarkAppBase& app, int key, std::initializer_list<int> held) {
  for (const int k : held) app.WindowProc(nullptr, platform::WM_KEYDOWN, uintptr_t(k), 1);
  app.WindowProc(nullptr, platform::WM_KEYDOWN, uintptr_t(key), 1);
  app.WindowProc(nullptr, platform::WM_KEYUP, uintptr_t(key), 1);
  for (const int k : held) app.WindowProc(nullptr, platform::WM_KEYUP, uintptr_t(k), 1);
  app.ReplayDeferredMessages(false);
}

// The developer keys' sound is the data set's own: in the game's application, Ctrl+Alt+D and an
// Alt+R that read a changed source each start it on the mixer, and it is heard.
TEST_F(DataSet, TheDeveloperKeysSoundPlaysFromTheSet) {
  platform::ScopedAudioDeviceKind audio(platform::AudioDeviceKind::null);
  const std::shared_ptr<platform::AudioDevice> device = platform::AudioDevice::open();
  ASSERT_NE(device, nullptr);
  App app;
  app.mDeveloperKeysAllowed = true;

  // A source file with one marked constant, registered and newer than the last re-read.
  testing_support::TempDir sources;
  const std::string source = sources.write("tuned.cpp", "int a = M(5);\n");
  const std::string descriptor = source + "1,1";
  std::vector<char> record(15 + descriptor.size() + 1, '\0');
  record[0] = 1;
  std::memcpy(&record[5], "LARKMODVAL", 10);
  std::memcpy(&record[15], descriptor.c_str(), descriptor.size() + 1);
  Lark::TunableRegistry& tunables = Lark::TheTunables();
  const int64_t newest = tunables.mNewestTime;
  ASSERT_TRUE(tunables.ScanForMarkers(record.data(), record.size()));
  tunables.Register(reinterpret_cast<Lark::TunableMarker*>(record.data()));
  tunables.mNewestTime = 1;
  Lark::SetTuningEnabled(true);

  const struct {
    const char* what;
    int key;
    std::initializer_list<int> held;
  } presses[] = {
      {"Ctrl+Alt+D", 'D', {platform::VK_CONTROL, platform::VK_MENU}},
      {"Alt+R", 'R', {platform::VK_MENU}},
  };
  for (const auto& press : presses) {
    SCOPED_TRACE(press.what);
    dataset_press_key(app, press.key, press.held);
    EXPECT_EQ(platform::playing_sound_files(), 1u);
    const std::vector<int16_t> heard = device->mixer().render(4410);
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 1000) << "a sound, not silence";
    device->mixer().render(44100);
    EXPECT_EQ(platform::playing_sound_files(), 0u);
  }
  EXPECT_TRUE(app.mDebugKeysEnabled);
  EXPECT_TRUE(tunables.ValueOf(reinterpret_cast<Lark::TunableMarker*>(record.data()))->mSet)
      << "Alt+R read the source";

  Lark::SetTuningEnabled(false);
  tunables.Files().erase(source);
  tunables.mNewestTime = newest;
}

TEST_F(DataSet, EveryLevelMakesAPlayableLevel) {
  std::vector<std::string> failed;
  std::set<std::string> modes;
  int count = 0;
  for (const char* game : {"adventure", "survival"}) {
    const LevelData data(std::string("root/") + game);
    for (const auto& [name, location] : data.locations()) {
      for (const LevelDescription& description : location.levels) {
        const std::string label = std::string(game) + " " + name + " " +
                                  std::to_string(description.index) + " (" + description.mode + ")";
        GameState state(game);
        try {
          if (!state.start_level(name, description.index) || !state.current_level()) {
            failed.push_back(label + ": no level");
            continue;
          }
        } catch (const std::exception& e) {
          failed.push_back(label + ": " + e.what());
          continue;
        } catch (const char* text) {
          failed.push_back(label + ": " + text);
          continue;
        }
        // A flower falls ill once turned turns_to_ill times: 0 would make every turned flower
        // ill at once, and the next turn would kill it.
        if (description.turns_to_ill < 1)
          failed.push_back(label + ": every turned flower falls ill (turns_to_ill " +
                           std::to_string(description.turns_to_ill) + ")");
        modes.insert(description.mode);
        ++count;
      }
    }
  }
  EXPECT_TRUE(failed.empty()) << "levels that cannot be played:" << listed(failed);
  const std::set<std::string> every_kind = {"gather_flowers", "clear_weed", "clear_web",
                                            "fairy",          "puzzle",     "shoot_flowers",
                                            "find_pairs",     "survival"};
  EXPECT_EQ(modes, every_kind);
  EXPECT_GE(count, 40) << "the adventure is too short";

  const LevelData adventure("root/adventure");
  EXPECT_EQ(adventure.level_count("prehistory"), 0) << "the start location has pages only";
  EXPECT_GT(adventure.level_count("fairy_wood"), 0);
  EXPECT_GT(adventure.level_count("polyana_06"), 0);
}

// Every playable place of every board shape refills: a place no entry and no falling flower
// reaches stays empty for the rest of a level once its first flower is gone.
TEST_F(DataSet, EveryPlaceOfEveryBoardShapeRefills) {
  tindra::xml::Document document;
  ASSERT_TRUE(document.load(levels_xml_path()) && document.complete());
  const tindra::xml::NodePtr list = document.find_node("root/boards");
  ASSERT_TRUE(list);
  BoardShapeTable shapes;
  parse_board_shapes(*list, shapes);
  EXPECT_FALSE(shapes.empty());
  std::vector<std::string> never;
  for (const auto& [name, shape] : shapes)
    for (const CellIndex& p : places_never_filled(shape))
      never.push_back(name + " " + std::to_string(p.x) + "," + std::to_string(p.y));
  EXPECT_TRUE(never.empty()) << "places that never refill:" << listed(never);
}

TEST_F(DataSet, FirstTutorialBoardFitsItsLevel) {
  const LevelData adventure("root/adventure");
  const LevelDescription& level = adventure.level("fairy_wood", 0);
  Board board;
  board.resize(level.board.width, level.board.height);
  ASSERT_TRUE(read_board_file(kTutorialBoardPath, board));
  MatchFinder finder(board);
  std::vector<std::string> wrong;
  for (int y = 0; y < board.height(); ++y) {
    for (int x = 0; x < board.width(); ++x) {
      const Cell& cell = board.at(x, y);
      finder.add({x, y});
      if (cell.flags() != level.board.flag_at(x, y))
        wrong.push_back("flags at " + std::to_string(x) + "," + std::to_string(y));
      if (cell.flags() != kShapeHole && (cell.kind() < 0 || cell.kind() >= level.flowers_count))
        wrong.push_back("kind at " + std::to_string(x) + "," + std::to_string(y));
    }
  }
  EXPECT_TRUE(wrong.empty()) << "the board does not match its level:" << listed(wrong);
  CellSets runs;
  EXPECT_FALSE(finder.find(runs)) << "a run stands before the first move";

  // The tutorial's two moves, whichever way the triangle turns: the first makes exactly the
  // run it shows, the second makes a run through its own cells.
  struct Move {
    CellList cells;
    CellSet run;  // the run the move must make; empty: any run through the move's cells
  };
  const Move moves[] = {{{{4, 7}, {5, 7}, {5, 8}}, {{3, 8}, {4, 8}, {5, 8}}},
                        {{{0, 6}, {1, 6}, {0, 7}}, {}}};
  for (const Move& move : moves) {
    for (const bool forward : {true, false}) {
      Board turned = board;
      const size_t n = move.cells.size();
      for (size_t k = 0; k < n; ++k) {
        const CellIndex& from = move.cells[forward ? (k + n - 1) % n : (k + 1) % n];
        turned.set(move.cells[k].x, move.cells[k].y, board.at(from));
      }
      MatchFinder after(turned);
      for (const CellIndex& p : move.cells) after.add(p);
      CellSets made;
      after.find(made);
      CellSet cells;
      for (const CellSet& run : made) cells.insert(run.begin(), run.end());
      if (!move.run.empty()) {
        EXPECT_EQ(cells, move.run) << "first move, forward " << forward;
      } else {
        EXPECT_FALSE(cells.empty()) << "second move, forward " << forward;
      }
    }
  }
}

}  // namespace
}  // namespace vorna::petalis
