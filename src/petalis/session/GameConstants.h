#pragma once
// The game's shared constants: the ids under which a player's seen tutorials and hints are
// recorded (User::shown_tutorials), the sound folder, the game names, key prefixes of the skin,
// the drifts of the map highlight and the cursor trail, and the set of buyer pictures in use.
#include <array>
#include <set>
#include <string>

#include "vorna/math/Vector2.h"

namespace vorna::petalis {

// Tutorial and hint ids. Every one but "dialog_page" is offered only while the current user has
// not seen it; "dialog_page" only changes how soon the location dialog's page hints come.
namespace tutorial {
inline constexpr const char* kDialogPage = "dialog_page";
inline constexpr const char* kFirstScreen = "first_screen";
inline constexpr const char* kBouquetsBuyersOrder = "bouquets_buers_order";
inline constexpr const char* kBouquetsBuyersComb = "bouquets_buers_comb";
inline constexpr const char* kBouquetsFirstComb = "bouquets_first_comb";
inline constexpr const char* kBouquetsGold = "bouquets_gold";
inline constexpr const char* kIllFlower = "ill_flower";
inline constexpr const char* kButterfly = "butterfly";
inline constexpr const char* kDeadFlower = "dead_flower";
inline constexpr const char* kClearWeb = "clear_web";
inline constexpr const char* kClearWeed = "clear_weed";
inline constexpr const char* kClearWeedFairy = "clear_weed_fairy";
inline constexpr const char* kPuzzleTutorial = "puzzle_tutorial";
inline constexpr const char* kShootFlowersMode = "shoot_flowers_mode";
inline constexpr const char* kFindPairsMode = "find_pairs_mode";
inline constexpr const char* kCutBonus = "cut_bonus";
inline constexpr const char* kHealAllBonus = "heal_all_bonus";
inline constexpr const char* kWhirlBonus = "whirl_bonus";
inline constexpr const char* kSnow = "snow";
inline constexpr const char* kBornIce = "born_ice";
// Defined, offered and recorded by nothing.
inline constexpr const char* kShopButton = "shop_button";
inline constexpr const char* kSurvivalTime = "survival_time";
// A local bonus's hint is recorded as this prefix followed by the bonus text of its cell.
inline constexpr const char* kBonusHintPrefix = "bonus_hint_";

// Every fixed id, in its fixed order.
inline constexpr std::array<const char*, 22> kAll = {kDialogPage,
                                                     kFirstScreen,
                                                     kBouquetsBuyersOrder,
                                                     kBouquetsBuyersComb,
                                                     kBouquetsFirstComb,
                                                     kBouquetsGold,
                                                     kIllFlower,
                                                     kButterfly,
                                                     kDeadFlower,
                                                     kClearWeb,
                                                     kClearWeed,
                                                     kClearWeedFairy,
                                                     kPuzzleTutorial,
                                                     kShootFlowersMode,
                                                     kFindPairsMode,
                                                     kCutBonus,
                                                     kHealAllBonus,
                                                     kWhirlBonus,
                                                     kSnow,
                                                     kBornIce,
                                                     kShopButton,
                                                     kSurvivalTime};
}  // namespace tutorial

// A game sound is played by this folder followed by its id ("/board/rotate").
inline constexpr const char* kSoundFolder = "data/sounds";
// The two games: their save files, game states and high-score tables.
inline constexpr const char* kAdventureGame = "adventure";
inline constexpr const char* kSurvivalGame = "survival";
// The find-pairs boards' folder.
inline constexpr const char* kFindPairsBoardFolder = "data/find_pairs/boards/";
// Skin keys: the buyers' balloon, the buyers' pictures (followed by 0, 1, ...) and the bonus
// bar's buttons (followed by the bonus name).
inline constexpr const char* kBuyerBalloonKey = "root/tooltips/buyer_baloon";
inline constexpr const char* kBuyerPicturePrefix = "root/buyers/buyer_";
inline constexpr const char* kBonusButtonPrefix = "root/bonuses/select/";

// Added, times the step in seconds, to a drift each update: the map's location highlight and
// each star of the cursor trail.
inline constexpr math::Vector2<float> kHighlightDrift{0.0f, 25.0f};
inline constexpr math::Vector2<float> kCursorTrailDrift{0.0f, 50.0f};

// The buyer pictures shown now (picture keys), recorded by the buyers that show them.
std::set<std::string>& buyer_pictures_in_use();

// The read-only setting "debug/@survival_always_enabled" (default false).
bool survival_always_enabled();

}  // namespace vorna::petalis
