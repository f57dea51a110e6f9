#pragma once
// The pop-up that tells the player the adventure is finished: two header lines and a table of
// the whole game's statistics (total points, total turns, longest chain, combs, butterflies and
// the playing time), read once when the screen is built. OK, Escape and Return close it.
//
// Layout (language properties at "root/adventure_complete_screen"): "dimensions",
// "header_1_pos", "header_2_pos", "row_height", "col_0_width", "col_1_width" (10 each when
// absent), "table_pos". Skin: "/ok", "/header_1", "/header_2", "/table" (position) and
// "/table/font" below the screen's path; the font "root/fonts/headers"; texts
// "root/headers/@adventure_complete_1", "root/headers/@adventure_complete_2" and the labels
// "root/level_stat/@points", "@turns", "@max_avalanche", "@combs", "@butterflyes", "@time_text",
// shown as they are.
#include <memory>
#include <string>

#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/StringSpot.h"
#include "vorna/tindra/gui/StringTableSpot.h"

namespace vorna::tindra {
class StringButton;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class GameSession;

class AdventureCompleteScreen : public tindra::BasicScreen {
 public:
  static constexpr int kRows = 6;

  // The session must hold the finished game and belong to the game's application.
  explicit AdventureCompleteScreen(GameSession& session);
  ~AdventureCompleteScreen() override;

  void on_escape() override { close(); }
  void on_enter() override { close(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  void close();

  tindra::StringButton& ok_button() const { return *ok_; }
  const tindra::StringTableSpot& table() const { return table_; }
  const tindra::StringSpot& header(int index) const { return index == 0 ? header_1_ : header_2_; }

 private:
  std::unique_ptr<tindra::StringButton> ok_;
  ArriveOutsidePushScreenEffect arrival_;
  tindra::StringSpot header_1_;
  tindra::StringSpot header_2_;
  tindra::StringTableSpot table_;
  std::unique_ptr<tindra::TindraPropertyHolder> layout_;
};

}  // namespace vorna::petalis
