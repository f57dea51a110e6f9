/*
 * Shows both high-score tables from HighScoresData. Every layout value is copied into a member,
 * and its updater marks the root control dirty when the language property changes, because the
 * screen is not redrawn on each update. draw paints the adventure table, then the survival table
 * shifted right by right_side_x_offset_, then the two headers. The game's rank and points go only
 * to the table of its mode, and the other table gets -1 for both. The in-game icons become child
 * controls during the first draw only.
 */
#include "petalis/screens/HighScoresScreen.h"

#include <boost/make_shared.hpp>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "petalis/App.h"
#include "petalis/screens/ScreenLayout.h"
#include "petalis/session/HighScoresData.h"
#include "platform/Text.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StaticImage.h"
#include "vorna/tindra/gui/StringButton.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {
namespace {

constexpr float kHighScoresScreenArrivalSeconds = 0.15f;
constexpr const char* kHighScoresScreenAdventure = "adventure";
constexpr const char* kHighScoresScreenSurvival = "survival";

// A layout value stored into its member, after which the screen is drawn again: the screen draws
// only what changes.
template <class T>
properties::UpdaterPtr store_into(T* member, tindra::Control* root) {
  // Builds an updater that writes a new value into the member and then marks root dirty, so the
  // change shows at the next frame.
  return properties::make_value_updater<T>(member, [root] { root->mark_dirty(); });
}

void draw_text(Lark::Graphics* g, Lark::Font* font, const Lark::Color& color,
               const std::wstring& text, int x, int baseline) {
  g->SetFont(font);
  g->SetColor(color);
  g->DrawString(text, x, baseline);
}

}  // namespace

HighScoresScreen::HighScoresScreen(App& app, const std::string& mode, int rank, int points)
    : BasicScreen(app.screen_system(), "root/highscores"),
      mode_(mode),
      ok_(std::make_unique<tindra::StringButton>(control(), skin_path() + "/ok",
                                                 "root/button_styles/normal")),
      rank_(rank),
      points_(points),
      arrival_(this, app, kHighScoresScreenArrivalSeconds, ArriveOutsidePushScreenEffect::random),
      layout_(std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId,
                                                             skin_path())) {
  tindra::Skin* main = tindra::skin();
  ok_->set_label(main->get_text("root/buttons/ok/@label"));
  // Kept as UTF-8 and widened again each time the extra line is drawn.
  out_line_text_ = platform::wide_to_utf8(main->get_text(skin_path() + "/@out_line"));
  bind_screen_dimensions(*this, *layout_);

  // The table font: a key the skin lacks falls back to the default one, which must exist.
  const std::string font_key =
      layout_->get_value("font", kDefaultFont,
                         boost::make_shared<properties::PropertyValueUpdater<const std::string&>>(
                             [this](const std::string& key) {
                               use_font(key);
                               control()->mark_dirty();
                             }));
  use_font(font_key);
  // Reached only when find_font found neither the key nor the default, so the default is then
  // asked for through font() instead.
  if (font_ == nullptr) font_ = main->font(kDefaultFont);

  layout_->get_color("font_color", main->get_color(skin_path() + "/line"),
                     store_into(&font_color_, control()));
  layout_->get_color("selected_color", main->get_color(skin_path() + "/selected_line"),
                     store_into(&selected_color_, control()));
  layout_->get_position("first_line_pos", main->get_position(skin_path() + "/first_line"),
                        store_into(&first_line_, control()));
  layout_->get_position("out_line_pos", main->get_position(skin_path() + "/out_line"),
                        store_into(&out_line_, control()));
  layout_->get_offset("offset", main->get_offset(skin_path() + "/first_line"),
                      store_into(&offset_, control()));
  // With the default 0, both tables start at the same x and draw over each other.
  layout_->get_int("right_side_x_offset", 0, store_into(&right_side_x_offset_, control()));
  ok_->set_on_click([this] { close(); });

  make_header(adventure_header_, "root/header/font",
              main->get_text("root/headers/@adventure_header"), skin_path() + "/adventure_header",
              *layout_, "adventure_header_pos");
  make_header(survival_header_, "root/header/font", main->get_text("root/headers/@survival_header"),
              skin_path() + "/survival_header", *layout_, "survival_header_pos");
  // The tables stand still and the button marks what it changes: a still screen draws nothing.
  set_redrawn_each_update(false);
}

HighScoresScreen::~HighScoresScreen() = default;

// Tries the key, then the default. Example: a missing "x" with the default present gives the
// default font, and with both missing font_ keeps its earlier value, which is null during
// construction.
void HighScoresScreen::use_font(const std::string& key) {
  tindra::Skin* main = tindra::skin();
  if (Lark::Font* font = main->find_font(key)) {
    font_ = font;
    return;
  }
  // A later change to a key the skin lacks keeps the font drawn so far.
  if (Lark::Font* fallback = main->find_font(kDefaultFont)) font_ = fallback;
}

// The OK button, Escape and Return all end here.
void HighScoresScreen::close() { screen_system().pop_screen(); }

void HighScoresScreen::draw(Lark::Graphics* g) {
  // A table gets the result only when mode_ names it. An empty or other mode passes -1 to both, so
  // no row is highlighted and no extra line is drawn.
  draw_table(g, first_line_, 0, kHighScoresScreenAdventure,
             mode_ == kHighScoresScreenAdventure ? rank_ : -1,
             mode_ == kHighScoresScreenAdventure ? points_ : -1);
  draw_table(g, first_line_, right_side_x_offset_, kHighScoresScreenSurvival,
             mode_ == kHighScoresScreenSurvival ? rank_ : -1,
             mode_ == kHighScoresScreenSurvival ? points_ : -1);
  // Set after both tables, so the icons of both are made in the same first draw and later draws do
  // not add them again.
  icons_made_ = true;
  adventure_header_.draw(g);
  survival_header_.draw(g);
}

void HighScoresScreen::draw_table(Lark::Graphics* g, const math::Point2<int>& origin, int x_shift,
                                  const std::string& mode, int rank, int points) {
  const HighScoresData& table = HighScoresData::get(mode);
  // Rows are placed by their top edge, and adding the ascent turns that into the baseline
  // DrawString expects.
  const int ascent = font_->Ascent();
  int x = origin.x + x_shift;
  int y = origin.y;
  for (int i = 0; i < table.size(); ++i) {
    const HighScoreEntry& entry = table.entry(i);
    // Rank is compared with the row index, so -1 never highlights a row.
    const Lark::Color& colour = i == rank ? selected_color_ : font_color_;
    draw_text(g, font_, colour, platform::utf8_to_wide(entry.name), x, y + ascent);
    const std::wstring value = std::to_wstring(entry.points);
    // Points are right-aligned to x + offset_.x. Example: x 100, offset_.x 200 and a 30-pixel
    // value start it at 270 so that it ends at 300.
    draw_text(g, font_, colour, value, x + offset_.x - font_->TextWidth(value), y + ascent);
    if (!icons_made_ && entry.current) {
      auto icon = boost::make_shared<tindra::StaticImage>(control());
      icon->set_image(tindra::skin()->image("root/highscores/in_game"));
      const math::Dimensions2<int> size = icon->dimensions();
      // Placed kIconGap left of the name and centred on the line. Example: icon height 20 and font
      // height 14 move it up by 3.
      icon->set_position({x - size.width - kIconGap, y - (size.height - font_->GetHeight()) / 2});
      icon->set_tooltip(boost::make_shared<tindra::TextTooltip>(
          "root/tooltips/tooltip", tindra::skin()->get_text("root/tooltips/@in_game")));
      icons_.push_back(icon);
    }
    // Rows are offset_.y apart, starting at origin.y.
    y += offset_.y;
  }
  // Only a result with points but no row in this table gets the extra line. Its x is out_line_.x
  // plus the table's shift, and its y is out_line_.y.
  if (rank == -1 && points != -1) {
    const int baseline = out_line_.y + ascent;
    draw_text(g, font_, selected_color_, platform::utf8_to_wide(out_line_text_),
              x_shift + out_line_.x, baseline);
    const std::wstring value = std::to_wstring(points);
    draw_text(g, font_, selected_color_, value,
              x_shift + out_line_.x + offset_.x - font_->TextWidth(value), baseline);
  }
}

}  // namespace vorna::petalis
