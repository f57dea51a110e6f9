/*
 * Manages butterflies as cell covers: combinations count down to the next landing, combinations
 * holding a butterfly pay its points, and removals or deaths take butterflies off the board.
 * on_board_ counts those landed and not yet gone, remaining_ those still to collect; landing stops
 * once every remaining one is on the board. The manager registers itself with the game's listeners
 * on construction and unregisters on destruction, so it must not outlive the game. The floating
 * points picture is drawn lazily and dropped whenever a setting it shows changes.
 */
#include "petalis/board/ButterflyManager.h"

#include <algorithm>

#include <boost/bind/bind.hpp>
#include <boost/make_shared.hpp>

#include "lark/fonts/Font.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardGame.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameSound.h"
#include "petalis/board/TextParams.h"
#include "vorna/Random.h"
#include "vorna/properties/TindraPropertyHolder.h"
#include "vorna/properties/ValueUpdater.h"
#include "vorna/stream_operators.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"

namespace vorna::petalis {

namespace {
constexpr int kButterflyManagerVersion = 0;
constexpr int kLandingTries = 20;
const char* const kButterflyFont = "root/butterfly/font";
}  // namespace

ButterflyManager::ButterflyManager(BoardGame& game, int count)
    : game_(&game),
      remaining_(count),
      settings_(boost::make_shared<tindra::TindraPropertyHolder>("root/common/butterlfy", false)) {
  // The points show in the picture: a new number draws it anew.
  settings_->get_int("points", points_,
                     properties::make_value_updater(
                         &points_, boost::bind(&ButterflyManager::drop_points_image, this)));
  // Updaters keep the turn bounds in step with later changes of the property file.
  settings_->get_int("min_turns_to_next", min_turns_to_next_,
                     properties::make_value_updater(&min_turns_to_next_));
  settings_->get_int("max_turns_to_next", max_turns_to_next_,
                     properties::make_value_updater(&max_turns_to_next_));
  // Drawn after the settings are read so the first countdown uses them.
  draw_countdown();
  game_->listeners().add(this);
}

ButterflyManager::~ButterflyManager() { game_->listeners().remove(this); }

void ButterflyManager::draw_countdown() {
  // With min 5 and max 10 the countdown is 5 + rand() % 5, i.e. 5 to 9; max itself is never drawn.
  // A countdown of 0 makes every combination attempt a landing.
  if (min_turns_to_next_ > 0 && max_turns_to_next_ > min_turns_to_next_) {
    countdown_ = min_turns_to_next_ + vorna::rand() % (max_turns_to_next_ - min_turns_to_next_);
  } else {
    countdown_ = 0;
  }
}

void ButterflyManager::land(BoardManager& board) {
  // remaining_ includes the butterflies already on the board, so no more land than are left to
  // collect.
  if (on_board_ >= remaining_) return;
  Board& cells = board.board();
  // Guards the modulo by the board's size below.
  if (cells.width() <= 0 || cells.height() <= 0) return;
  // Twenty random draws at most; if none fits, nothing lands and the next try waits for the next
  // countdown.
  for (int i = 0; i < kLandingTries; ++i) {
    const int x = vorna::rand() % cells.width();
    const int y = vorna::rand() % cells.height();
    Cell& cell = cells.at(x, y);
    if (cell.cover() != kCoverNone || cell.is_empty() || cell.kind() == kGrassCell ||
        cell.state() != kStateNormal || board.places().is_busy({x, y}))
      continue;
    play_game_sound("/board/butterfly_arrive");
    ++on_board_;
    cell.set_cover(kCoverButterfly);
    // Listeners learn of the landing after the cover is set.
    game_->listeners().butterfly_arrived(board, {x, y});
    return;
  }
}

const boost::shared_ptr<Lark::MemoryImage>& ButterflyManager::points_image() {
  // Cached until drop_points_image clears it.
  if (points_image_) return points_image_;
  // The font and the colour are first read here; a later change of either draws the picture
  // anew. Their watch is set once: the holder keeps every updater it is given.
  properties::UpdaterPtr watch;
  // Later makings pass an empty updater, so the font and colour watches are added only once.
  if (!watching_look_) {
    watch = boost::make_shared<properties::PropertySimpleUpdater>(
        boost::bind(&ButterflyManager::drop_points_image, this));
    watching_look_ = true;
  }
  const std::string font_key = settings_->get_value("font", kButterflyFont, watch);
  const Lark::Color colour = settings_->get_color("color", Lark::Color(0, 0, 0, 255), watch);
  auto image = boost::make_shared<Lark::MemoryImage>();
  tindra::Skin* skin = tindra::skin();
  Lark::Font* font = skin ? skin->find_font(font_key) : nullptr;
  // A missing skin or font still yields a valid blank 1 x 1 picture rather than none.
  if (!font) {
    image->Create(1, 1);
    image->Clear();
  } else {
    tindra::WideSubstitutions params;
    set_text_param(params, L"%points%", points_);
    tindra::TextSpot text;
    text.set_dimensions({800, 600});
    text.set_font(font);
    text.set_color(colour);
    text.set_align(1);
    text.set_text(skin->get_text("root/bonus_float_string/@butterfly", params));
    text.fit_to_text();
    const math::Dimensions2<int> size = text.dimensions();
    // At least 1 x 1 even when the laid-out text is empty.
    image->Create(std::max(1, size.width), std::max(1, size.height));
    image->Clear();
    Lark::Graphics g(image.get());
    text.draw(&g);
  }
  points_image_ = image;
  return points_image_;
}

void ButterflyManager::on_combination(BoardManager& board, const CellSet& cells) {
  // The countdown runs before payment, so a butterfly landing now is never paid by the combination
  // that brought it.
  if (--countdown_ < 1) {
    draw_countdown();
    land(board);
  }
  for (const CellIndex& p : cells) {
    if (board.board().at(p).cover() != kCoverButterfly) continue;
    play_game_sound("/board/butterfly_submit");
    // The submit sound plays for every butterfly cell; the picture floats only when the game
    // accepts the points.
    if (!game_->butterfly_gathered(points_)) continue;
    board.float_image("butterfly", points_image(), p);
  }
}

void ButterflyManager::on_cell_removed(BoardManager& board, const CellIndex& p) {
  Cell& cell = board.board().at(p);
  if (cell.cover() != kCoverButterfly) return;
  cell.set_cover(kCoverNone);
  // A removed butterfly is collected: it leaves both the board and the remaining count.
  --remaining_;
  --on_board_;
}

void ButterflyManager::on_cell_dead(BoardManager& board, const CellIndex& p) {
  Cell& cell = board.board().at(p);
  if (cell.cover() != kCoverButterfly) return;
  cell.set_cover(kCoverNone);
  // A dying cell's butterfly leaves the board without being collected, so remaining_ is unchanged
  // and it may land again later.
  --on_board_;
}

void ButterflyManager::create_visualizers(ControllerList& /*controllers*/,
                                          FlyFlowersEffectLayer& /*layer*/) {}

void ButterflyManager::write(io::OStream& out) const {
  out << kButterflyManagerVersion << on_board_ << remaining_ << countdown_;
}

// Read into locals and assigned only when the whole record was read; the version is ignored.
void ButterflyManager::read(io::IStream& in) {
  int version = 0, on_board = 0, remaining = 0, countdown = 0;
  in >> version >> on_board >> remaining >> countdown;
  if (!in.ok()) return;
  on_board_ = on_board;
  remaining_ = remaining;
  countdown_ = countdown;
}

}  // namespace vorna::petalis
