#include "petalis/board/ButterflyManager.h"

#include <boost/make_shared.hpp>

#include "lark/Rect.h"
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

namespace vorna::petalis {

namespace {
constexpr int kButterflyManagerVersion = 0;
constexpr int kLandingTries = 20;
}  // namespace

ButterflyManager::ButterflyManager(BoardGame& game, int count)
    : game_(&game),
      remaining_(count),
      settings_(boost::make_shared<tindra::TindraPropertyHolder>("root/common/butterlfy", false)) {
  settings_->get_int("points", points_, properties::make_value_updater(&points_));
  settings_->get_int("min_turns_to_next", min_turns_to_next_,
                     properties::make_value_updater(&min_turns_to_next_));
  settings_->get_int("max_turns_to_next", max_turns_to_next_,
                     properties::make_value_updater(&max_turns_to_next_));
  draw_countdown();
  game_->listeners().add(this);
}

ButterflyManager::~ButterflyManager() { game_->listeners().remove(this); }

void ButterflyManager::draw_countdown() {
  if (min_turns_to_next_ > 0 && max_turns_to_next_ > min_turns_to_next_) {
    countdown_ = min_turns_to_next_ + vorna::rand() % (max_turns_to_next_ - min_turns_to_next_);
  } else {
    countdown_ = 0;
  }
}

void ButterflyManager::land(BoardManager& board) {
  if (on_board_ >= remaining_) return;
  Board& cells = board.board();
  if (cells.width() <= 0 || cells.height() <= 0) return;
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
    game_->listeners().butterfly_arrived(board, {x, y});
    return;
  }
}

const boost::shared_ptr<Lark::MemoryImage>& ButterflyManager::points_image() {
  if (points_image_) return points_image_;
  auto image = boost::make_shared<Lark::MemoryImage>();
  tindra::Skin* skin = tindra::skin();
  const std::string font_key = settings_->get_value("font", std::string());
  Lark::Font* font = skin && !font_key.empty() ? skin->find_font(font_key) : nullptr;
  if (!font) {
    image->Create(1, 1);
    image->Clear();
  } else {
    tindra::WideSubstitutions params;
    set_text_param(params, L"%points%", points_);
    const std::wstring text = skin->get_text("root/bonus_float_string/@butterfly", params);
    const Lark::Color colour = settings_->get_color("color", Lark::Color(255, 255, 255));
    image->Create(std::max(1, font->TextWidth(text)), std::max(1, font->GetHeight()));
    image->Clear();
    Lark::Graphics g(image.get());
    font->DrawString(&g, 0, font->Ascent(), text, colour, Lark::Rect());
  }
  points_image_ = image;
  return points_image_;
}

void ButterflyManager::on_combination(BoardManager& board, const CellSet& cells) {
  if (--countdown_ < 1) {
    draw_countdown();
    land(board);
  }
  for (const CellIndex& p : cells) {
    if (board.board().at(p).cover() != kCoverButterfly) continue;
    play_game_sound("/board/butterfly_submit");
    if (!game_->butterfly_gathered(points_)) continue;
    points_image();
    board.float_text("butterfly", p);
  }
}

void ButterflyManager::on_cell_removed(BoardManager& board, const CellIndex& p) {
  Cell& cell = board.board().at(p);
  if (cell.cover() != kCoverButterfly) return;
  cell.set_cover(kCoverNone);
  --remaining_;
  --on_board_;
}

void ButterflyManager::on_cell_dead(BoardManager& board, const CellIndex& p) {
  Cell& cell = board.board().at(p);
  if (cell.cover() != kCoverButterfly) return;
  cell.set_cover(kCoverNone);
  --on_board_;
}

void ButterflyManager::create_visualizers(ControllerList& /*controllers*/,
                                          FlyFlowersEffectLayer& /*layer*/) {}

void ButterflyManager::write(io::OStream& out) const {
  out << kButterflyManagerVersion << on_board_ << remaining_ << countdown_;
}

void ButterflyManager::read(io::IStream& in) {
  int version = 0, on_board = 0, remaining = 0, countdown = 0;
  in >> version >> on_board >> remaining >> countdown;
  if (!in.ok()) return;
  on_board_ = on_board;
  remaining_ = remaining;
  countdown_ = countdown;
}

}  // namespace vorna::petalis
