/*
 * Builds the adventure-complete pop-up. The constructor checks the session and places the OK
 * button, two headers and a two-column table from skin positions. Language layout properties may
 * then override those positions and sizes. The table is filled once from the game's statistics;
 * close pops the screen, and draw paints the headers and the table.
 */
#include "petalis/screens/AdventureCompleteScreen.h"

#include <stdexcept>

#include <boost/make_shared.hpp>

#include "lark/Color.h"
#include "lark/Helpers.h"
#include "petalis/App.h"
#include "petalis/screens/InGameScreens.h"
#include "petalis/screens/ScreenLayout.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameStat.h"
#include "petalis/session/GameState.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/StringButton.h"

namespace vorna::petalis {
namespace {

constexpr float kArrivalSeconds = 0.15f;
constexpr int kDefaultCellSize = 10;

// Called in the base initializer, so a session without the application throws before any member is
// built. The arrival effect below then reads session.app() knowing it is set.
App& app_of(GameSession& session) {
  if (session.app() == nullptr)
    throw std::runtime_error("The adventure-complete screen needs the game's application");
  return *session.app();
}

// A session without a game throws here, after the button is built, instead of reading statistics
// from a null game.
const GameStat& stat_of(const GameSession& session) {
  const GameState* game = session.game_state();
  if (game == nullptr) throw std::runtime_error("The adventure-complete screen needs a game");
  return game->stat();
}

template <class T>
properties::UpdaterPtr setter(boost::function<void(T)> apply) {
  return boost::make_shared<properties::PropertyValueUpdater<T>>(std::move(apply));
}

// A header centred on its skin position, then placed by its property.
void place_header(tindra::StringSpot& header, const std::string& position_key,
                  const std::string& text_key, tindra::TindraPropertyHolder& layout,
                  const std::string& property) {
  tindra::Skin* main = tindra::skin();
  // The skin position is set first and serves as the default of the layout property, which can
  // then move the header. The header is sized to its text before that.
  header.set_position(main->get_position(position_key));
  header.set_centered();
  header.set_font(main->font("root/fonts/headers"));
  header.set_color(Lark::Color(255, 255, 255, 255));
  header.set_text(main->get_text(text_key));
  header.set_dimensions(header.text_dimensions());
  tindra::StringSpot* spot = &header;
  layout.get_position(property, header.position(),
                      setter<const math::Point2<int>&>(
                          [spot](const math::Point2<int>& p) { spot->set_position(p); }));
}

}  // namespace

AdventureCompleteScreen::AdventureCompleteScreen(GameSession& session)
    : BasicScreen(app_of(session).screen_system(), "root/adventure_complete_screen"),
      ok_(std::make_unique<tindra::StringButton>(control(), skin_path() + "/ok",
                                                 "root/button_styles/normal")),
      arrival_(this, *session.app(), kArrivalSeconds, ArriveOutsidePushScreenEffect::random),
      layout_(std::make_unique<tindra::TindraPropertyHolder>(tindra::kLangPropertyManagerId,
                                                             skin_path())) {
  tindra::Skin* main = tindra::skin();
  bind_screen_dimensions(*this, *layout_);
  ok_->set_on_click([this] { close(); });
  ok_->set_label(main->get_text("root/buttons/ok/@label"));
  const GameStat& stat = stat_of(session);

  place_header(header_1_, skin_path() + "/header_1", "root/headers/@adventure_complete_1", *layout_,
               "header_1_pos");
  place_header(header_2_, skin_path() + "/header_2", "root/headers/@adventure_complete_2", *layout_,
               "header_2_pos");

  table_.set_position(main->get_position(skin_path() + "/table"));
  table_.set_font(main->font(skin_path() + "/table/font"));
  table_.set_color(Lark::Color(255, 255, 255, 255));
  table_.resize(kRows, 2);
  table_.set_cell_align(-1, 1, 2);
  tindra::StringTableSpot* table = &table_;
  // Row height and both column widths default to 10 when the layout gives none. Each updater
  // applies its value to the table.
  layout_->get_int("row_height", kDefaultCellSize,
                   setter<int>([table](int height) { table->set_row_height(-1, height); }));
  layout_->get_int("col_0_width", kDefaultCellSize,
                   setter<int>([table](int width) { table->set_column_width(0, width); }));
  layout_->get_int("col_1_width", kDefaultCellSize,
                   setter<int>([table](int width) { table->set_column_width(1, width); }));
  layout_->get_position("table_pos", table_.position(),
                        setter<const math::Point2<int>&>(
                            [table](const math::Point2<int>& p) { table->set_position(p); }));

  // Each row pairs a label key with its statistic as wide text. The time is formatted by
  // format_time and then widened.
  const std::pair<const char*, std::wstring> rows[kRows] = {
      {"root/level_stat/@points", std::to_wstring(stat.total_points())},
      {"root/level_stat/@turns", std::to_wstring(stat.total_turns())},
      {"root/level_stat/@max_avalanche", std::to_wstring(stat.max_avalanche())},
      {"root/level_stat/@combs", std::to_wstring(stat.total_combs())},
      {"root/level_stat/@butterflyes", std::to_wstring(stat.total_butterflies())},
      {"root/level_stat/@time_text", Lark::WidenString(format_time(stat.time()))},
  };
  // Column 0 gets the translated label and column 1 the value, for each of the kRows rows.
  for (int row = 0; row < kRows; ++row) {
    table_.set_cell_text(row, 0, main->get_text(rows[row].first));
    table_.set_cell_text(row, 1, rows[row].second);
  }
}

AdventureCompleteScreen::~AdventureCompleteScreen() = default;

void AdventureCompleteScreen::close() { screen_system().pop_screen(); }

// Only the headers and the table are drawn by this method.
void AdventureCompleteScreen::draw(Lark::Graphics* g) {
  header_1_.draw(g);
  header_2_.draw(g);
  table_.draw(g);
}

}  // namespace vorna::petalis
