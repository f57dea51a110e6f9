#pragma once
// The high-score pop-up: the adventure table and the survival table side by side (name and
// points per row, best first) with one OK button. Opened after a game, the row of that game's
// result is drawn in the selected colour, or, when the result did not enter its table, an
// extra line under the table shows the result's points. Entries of games still in progress
// carry a small icon with a tooltip, made once at the first drawing. The tables are read, never
// changed.
//
// Layout (language properties at "root/highscores", applied at the next frame when changed):
// "font" (a font key of the skin; default "root/highscores/font"), "font_color",
// "selected_color", "first_line_pos", "out_line_pos", "offset" (x: from a row's left edge to
// the right edge of its points; y: from row to row), "right_side_x_offset", "dimensions",
// "adventure_header_pos", "survival_header_pos". Skin: "root/highscores/ok", "/@out_line",
// "/adventure_header", "/survival_header", "/line", "/selected_line", "/first_line",
// "/out_line", the image "root/highscores/in_game"; the font "root/header/font"; texts
// "root/headers/@adventure_header", "root/headers/@survival_header", "root/tooltips/@in_game".
//
// A table font that the skin lacks falls back to "root/highscores/font"; without that either
// the screen is refused at construction with the skin's error.
#include <list>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "petalis/screens/PushEffects.h"
#include "vorna/math/Vector2.h"
#include "vorna/tindra/BasicScreen.h"
#include "vorna/tindra/gui/StringSpot.h"

namespace Lark {
class Font;
}

namespace vorna::tindra {
class StaticImage;
class StringButton;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;

class HighScoresScreen : public tindra::BasicScreen {
 public:
  static constexpr const char* kDefaultFont = "root/highscores/font";
  // The icon's gap to the left of its name, pixels.
  static constexpr int kIconGap = 7;

  // mode: "adventure" or "survival" for a result to show, empty for none; rank: the result's
  // row in its table or -1; points: the result's points or -1.
  HighScoresScreen(App& app, const std::string& mode, int rank, int points);
  ~HighScoresScreen() override;

  void on_escape() override { close(); }
  void on_enter() override { close(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  void close();
  void draw_table(Lark::Graphics* g, const math::Point2<int>& origin, int x_shift,
                  const std::string& mode, int rank, int points);

  const std::string& mode() const { return mode_; }
  int rank() const { return rank_; }
  int points() const { return points_; }
  Lark::Font* font() const { return font_; }
  tindra::StringButton& ok_button() const { return *ok_; }
  const std::list<boost::shared_ptr<tindra::StaticImage>>& icons() const { return icons_; }

 private:
  void use_font(const std::string& key);

  std::string mode_;
  std::unique_ptr<tindra::StringButton> ok_;
  int rank_;
  int points_;
  Lark::Font* font_ = nullptr;
  Lark::Color font_color_;
  Lark::Color selected_color_;
  math::Point2<int> first_line_{0, 0};
  math::Point2<int> out_line_{0, 0};
  std::string out_line_text_;
  math::Vector2<int> offset_{0, 0};
  int right_side_x_offset_ = 0;
  ArriveOutsidePushScreenEffect arrival_;
  tindra::StringSpot adventure_header_;
  tindra::StringSpot survival_header_;
  std::list<boost::shared_ptr<tindra::StaticImage>> icons_;
  bool icons_made_ = false;
  std::unique_ptr<tindra::TindraPropertyHolder> layout_;
};

}  // namespace vorna::petalis
