/*
 * Supplies the pieces the tutorial screens share and two of those screens. A veil is a full-window
 * image filled with one dark pixel; holes are cut by lowering its alpha under a mask, then the
 * whole veil is faded with fade_veil and drawn tinted by draw_veil. A TutorialBalloon wraps an
 * exclamation image and text in a tooltip placed by tutorial_balloon_position, and a
 * TutorialClickHandler turns select presses into a callback that only sets flags. Each screen's
 * on_calculate is a mode machine that polls those flags, pauses and resumes the game, records the
 * shown tutorial for the current user and finally pops itself.
 */
#include "petalis/screens/TutorialScreens.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

#include <boost/make_shared.hpp>

#include "lark/graphics/Graphics.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/WidgetManager.h"
#include "petalis/App.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/GameError.h"
#include "petalis/common/CommonControls.h"
#include "petalis/controls/GameControls.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/GameState.h"
#include "petalis/session/Level.h"
#include "petalis/session/User.h"
#include "petalis/view/BoardPresentation.h"
#include "petalis/view/BouquetsControl.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/ScreenSystem.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/ImagePushButton.h"
#include "vorna/tindra/gui/Skin.h"
#include "vorna/tindra/gui/TextSpot.h"
#include "vorna/tindra/gui/Tooltip.h"

namespace vorna::petalis {

namespace {

// Every veil pixel: colour bits zero, kVeilAlpha in the top byte, the alpha byte that
// cut_out_image reads and scales.
constexpr uint32_t kDarkPixel = static_cast<uint32_t>(kVeilAlpha) << 24;
// The room the simple and bouquets balloons keep for the close image at their right.
constexpr int kCloseImageRoom = 23;

}  // namespace

// ---------------------------------------------------------------------------------------------
// The veil

void fill_dark_veil(Lark::MemoryImage& veil) {
  // Overwrites every pixel, so any earlier holes are wiped; an image without bits is left as it
  // is.
  uint32_t* bits = veil.GetBits();
  if (bits == nullptr) return;
  std::fill(bits, bits + static_cast<size_t>(veil.GetWidth()) * veil.GetHeight(), kDarkPixel);
  veil.MarkBitsChanged();
}

// Holes only grow: each veil alpha is scaled by (255 - mask alpha) / 255, so an opaque mask pixel
// clears it, a transparent one keeps it, and cutting again never darkens. Mask pixels that fall
// outside the veil are skipped, which clips masks that stick out of the window.
void cut_out_image(Lark::MemoryImage& veil, const math::Point2<int>& position, Lark::Image* mask) {
  if (mask == nullptr) return;
  const std::unique_ptr<Lark::MemoryImage> pixels = tindra::copy_to_memory_image(mask);
  if (!pixels) return;
  const int w = pixels->GetWidth();
  const int h = pixels->GetHeight();
  const int veil_width = veil.GetWidth();
  const int veil_height = veil.GetHeight();
  const uint32_t* from = pixels->GetBits();
  uint32_t* to = veil.GetBits();
  if (from == nullptr || to == nullptr) return;
  for (int i = 0; i < h; ++i) {
    const int y = position.y + i;
    if (y < 0 || y >= veil_height) continue;
    for (int j = 0; j < w; ++j) {
      const int x = position.x + j;
      if (x < 0 || x >= veil_width) continue;
      const uint32_t mask_alpha = from[static_cast<size_t>(i) * w + j] >> 24;
      uint32_t& pixel = to[static_cast<size_t>(y) * veil_width + x];
      // trunc(alpha x (255 - A) / 255 + 0.5), in whole numbers.
      const uint32_t kept = ((pixel >> 24) * (255 - mask_alpha) * 2 + 255) / 510;
      pixel = (pixel & 0x00FFFFFFu) | (kept << 24);
    }
  }
  veil.MarkBitsChanged();
}

// The hole takes the shape of the cell's current image, placed at the board's origin plus the cell
// view's offset, not a rectangle.
void cut_out_cell(Lark::MemoryImage& veil, BoardManager& board, const CellSkin& skin,
                  const CellIndex& cell) {
  const CellView& view = view_of(board).at(cell);
  const math::Point2<int> origin = skin.get_board_position();
  const math::Point2<int> at = view.get_position();
  cut_out_image(veil, {origin.x + at.x, origin.y + at.y}, view.get_image());
}

// A new image replaces the old one and the hole list is emptied, so the list describes only cuts
// made on this image.
void fill_dark_veil(Veil& veil, int width, int height) {
  veil.image = boost::make_shared<Lark::MemoryImage>();
  veil.image->Create(width, height);
  fill_dark_veil(*veil.image);
  veil.holes.clear();
}

// The hole is listed even when the veil has no image; pixels are cut only when it has one.
void cut_out_image(Veil& veil, const math::Point2<int>& point, const Lark::Image* image) {
  veil.holes.push_back({point, image});
  // Cutting reads the mask only.
  if (veil.image) cut_out_image(*veil.image, point, const_cast<Lark::Image*>(image));
}

void cut_out_cell(Veil& veil, BoardManager& board, const CellSkin& skin,
                  const math::Point2<int>& cell) {
  // The hole entry also keeps the cell's (x, y).
  const CellView& view = view_of(board).at(cell.x, cell.y);
  const math::Point2<int> p = view.get_position();
  const math::Point2<int> origin = skin.get_board_position();
  veil.holes.push_back({{origin.x + p.x, origin.y + p.y}, view.get_image(), cell});
  if (veil.image) cut_out_cell(*veil.image, board, skin, {cell.x, cell.y});
}

namespace {

// Clears the rectangle of the veil.
void cut_out_place(Lark::MemoryImage& veil, const math::Point2<int>& point,
                   const math::Dimensions2<int>& size) {
  // An empty or negative size cuts nothing.
  if (size.width <= 0 || size.height <= 0) return;
  Lark::MemoryImage mask;
  mask.Create(size.width, size.height);
  // An all-opaque mask, so every covered veil pixel drops to alpha 0: a fully clear rectangle.
  std::fill(mask.GetBits(), mask.GetBits() + static_cast<size_t>(size.width) * size.height,
            0xFFFFFFFFu);
  mask.MarkBitsChanged();
  cut_out_image(veil, point, &mask);
}

}  // namespace

void cut_out_rect(Veil& veil, const math::Point2<int>& point, const math::Dimensions2<int>& size) {
  // Only the corner is listed; the hole entry keeps no size and no image.
  veil.holes.push_back({point, nullptr});
  if (veil.image) cut_out_place(*veil.image, point, size);
}

// The control is drawn into a cleared image of its own size and that drawing is the mask, so only
// what the control paints opens through the veil; its transparent parts stay dark.
void cut_out_control(Lark::MemoryImage& veil, tindra::Control& control) {
  const math::Dimensions2<int> size = control.dimensions();
  if (size.width <= 0 || size.height <= 0) return;
  Lark::MemoryImage drawn;
  drawn.Create(size.width, size.height);
  drawn.Clear();
  {
    // The Graphics lives only inside this block, which ends before the drawing is used as a mask.
    Lark::Graphics g(&drawn);
    control.draw_at(&g, 0, 0);
  }
  cut_out_image(veil, control.absolute_position(), &drawn);
}

void cut_out_control(Veil& veil, tindra::Control& control) {
  // Listed by the control's place only, with no image.
  veil.holes.push_back({control.absolute_position(), nullptr});
  if (veil.image) cut_out_control(*veil.image, control);
}

// Both the buyer's balloon, when there is one, and the buyer's picture are opened.
void cut_out_buyer(Lark::MemoryImage& veil, const BouquetsControl::BuyerView& buyer) {
  if (buyer.balloon != nullptr) cut_out_control(veil, *buyer.balloon);
  // Cutting reads the picture only.
  cut_out_image(veil, buyer.position, const_cast<Lark::Image*>(buyer.image));
}

void cut_out_buyer(Veil& veil, const BouquetsControl::BuyerView& buyer) {
  if (buyer.balloon != nullptr) cut_out_control(veil, *buyer.balloon);
  cut_out_image(veil, buyer.position, buyer.image);
}

// Middle of the bottom edge of the buyer's balloon, or of its control without one: a control at
// (300, 40) sized 80 x 60 gives (340, 100).
math::Point2<int> buyer_hint_point(const BouquetsControl::BuyerView& buyer) {
  const tindra::Control& place = buyer.balloon != nullptr ? *buyer.balloon : *buyer.control;
  const math::Point2<int> at = place.absolute_position();
  const math::Dimensions2<int> size = place.dimensions();
  return {at.x + size.width / 2, at.y + size.height};
}

void cut_out_skin_image(Veil& veil, const math::Point2<int>& point, const std::string& key) {
  tindra::Skin* skin = tindra::skin();
  cut_out_image(veil, point, skin != nullptr ? skin->find_image(key) : nullptr);
}

// Each call moves alpha by twice the step, so a full fade takes about 1 / (2 x step) calls, 25 at
// a step of 0.02. It returns true once the end is reached, clamping there, and again on any later
// call in the same direction; a zero direction never finishes.
bool fade_veil(float& alpha, float direction, float step) {
  alpha += direction * 2 * step;
  if (direction > 0 && alpha >= 1) {
    alpha = 1;
    return true;
  }
  if (direction < 0 && alpha <= 0) {
    alpha = 0;
    return true;
  }
  return false;
}

// Zero draws nothing and one draws plainly; in between the veil is tinted white with alpha rounded
// from alpha x 255 (0.5 gives 128). The colour and tint flag are put back so later drawing is not
// tinted.
void draw_veil(Lark::Graphics& g, Lark::MemoryImage& veil, float alpha) {
  if (alpha <= 0) return;
  if (alpha >= 1) {
    g.DrawImage(&veil, 0, 0);
    return;
  }
  const Lark::Color color = g.GetColor();
  const bool tint = g.GetTintImages();
  g.SetColor(Lark::Color(255, 255, 255, static_cast<int>(alpha * 255.0f + 0.5f)));
  g.SetTintImages(true);
  g.DrawImage(&veil, 0, 0);
  g.SetTintImages(tint);
  g.SetColor(color);
}

// ---------------------------------------------------------------------------------------------
// The balloon

math::Point2<int> tutorial_balloon_position(const math::Dimensions2<int>& size, float border_left,
                                            float border_right, const math::Point2<int>& anchor,
                                            bool flip_horizontally, bool flip_vertically) {
  // Unflipped, the balloon ends at the anchor plus half its right border and sits above it;
  // flipped, it starts at the anchor less half its left border, or hangs below. Then it is pushed
  // inside the tutorial screen: e.g. size 240 x 100, right border 20, anchor (100, 50) gives
  // (-130, -50), clamped to (0, 0).
  math::Point2<int> at;
  at.x = flip_horizontally
             ? static_cast<int>(static_cast<float>(anchor.x) - border_left / 2)
             : static_cast<int>(static_cast<float>(anchor.x - size.width) + border_right / 2);
  at.y = flip_vertically ? anchor.y : anchor.y - size.height;
  at.x = std::max(at.x, 0);
  at.y = std::max(at.y, 0);
  // Right and bottom are checked after left and top, so a balloon larger than the screen ends up
  // flush with the right or bottom edge.
  if (at.x + size.width > kTutorialScreenWidth) at.x = kTutorialScreenWidth - size.width;
  if (at.y + size.height > kTutorialScreenHeight) at.y = kTutorialScreenHeight - size.height;
  return at;
}

void place_tutorial_balloon(tindra::Tooltip& balloon, const math::Point2<int>& anchor) {
  // Only balloons that are not flipped vertically can be placed here; others raise GameError.
  if (balloon.is_flipped_vertically()) throw GameError("Cant place tutorial baloon");
  balloon.set_position(tutorial_balloon_position(balloon.dimensions(), balloon.border_left(),
                                                 balloon.border_right(), anchor,
                                                 balloon.is_flipped_horizontally(), false));
}

// The text is set in a TextSpot 200 wide, the content is widened by extra_width, and the flips are
// applied before the content goes in. Nothing appears on screen until show() is called.
TutorialBalloon::TutorialBalloon(tindra::ScreenSystem& screens, const std::wstring& text,
                                 int extra_width, bool flip_horizontally, bool flip_vertically)
    : screens_(&screens) {
  tindra::Skin& skin = *tindra::skin();
  auto spot = boost::make_shared<tindra::TextSpot>();
  spot->set_font(skin.get_font("root/tooltips/tooltip/font"));
  spot->set_dimensions({200, 0});
  spot->set_text(text);
  content_ = boost::make_shared<ImageWithTextControl>(skin.image("root/tutorial/exclamation_mark"),
                                                      1.0f, spot, 5);
  const math::Dimensions2<int> size = content_->dimensions();
  content_->set_dimensions({size.width + extra_width, size.height});
  tooltip_ =
      boost::make_shared<tindra::Tooltip>("root/tooltips/baloon", tindra::kCommonPropertyManagerId);
  if (flip_horizontally) tooltip_->flip_horizontally();
  if (flip_vertically) tooltip_->flip_vertically();
  tooltip_->set_content(content_);
}

// The widget is removed only when show() added it and the manager still holds it, so a balloon
// never shown leaves the manager alone.
TutorialBalloon::~TutorialBalloon() {
  Lark::WidgetManager* manager = screens_->widget_manager();
  if (shown_ && manager != nullptr && manager->HasWidget(tooltip_->widget()))
    manager->RemoveWidget(tooltip_->widget());
}

// Half-open test in absolute screen coordinates: the right and bottom edges are outside.
bool TutorialBalloon::content_hit(const math::Point2<int>& point) const {
  const math::Point2<int> at = content_->absolute_position();
  const math::Dimensions2<int> size = content_->dimensions();
  return point.x >= at.x && point.x < at.x + size.width && point.y >= at.y &&
         point.y < at.y + size.height;
}

// Sets the same content again; show_balloon calls it after flipping the tooltip.
void TutorialBalloon::relayout() { tooltip_->set_content(content_); }

// Leaves shown_ false, so a later show() still adds the tooltip to the widget manager and the
// destructor does not remove it from there.
void TutorialBalloon::show_in(tindra::Control& parent) {
  if (shown_) return;
  parent.add_child(tooltip_.get());
}

// Does nothing without a widget manager or when already shown, so repeated calls add the widget
// once.
void TutorialBalloon::show() {
  Lark::WidgetManager* manager = screens_->widget_manager();
  if (manager == nullptr || shown_) return;
  manager->AddWidget(tooltip_->widget());
  shown_ = true;
}

// ---------------------------------------------------------------------------------------------
// Shared

GameState* tutorial_game(GameSession& session) {
  // The current level's game state comes first; otherwise the session's, which may be null, so
  // callers check.
  if (Level* level = session.current_level()) return &level->game_state();
  return session.game_state();
}

// Throws when neither source yields a screen system, so a tutorial screen's constructor fails
// before building anything.
tindra::ScreenSystem& tutorial_screen_system(GameSession& session) {
  if (App* app = session.app()) return app->screen_system();
  if (auto* screens = dynamic_cast<tindra::ScreenSystem*>(session.screen_system())) return *screens;
  throw GameError("No screen system for the tutorial");
}

namespace {

// The window size only when both sides are positive; otherwise the fixed tutorial screen size.
math::Dimensions2<int> window_size(GameSession& session) {
  if (App* app = session.app(); app != nullptr && app->mWidth > 0 && app->mHeight > 0)
    return {app->mWidth, app->mHeight};
  return {kTutorialScreenWidth, kTutorialScreenHeight};
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The simple tutorial

TutorialClickHandler::TutorialClickHandler(tindra::Control& content, bool whole_screen,
                                           Callback callback)
    : Control(&content, "", tindra::kLangPropertyManagerId),
      whole_screen_(whole_screen),
      callback_(std::move(callback)),
      close_(std::make_unique<tindra::ImagePushButton>(this, "root/dagger")) {
  // The handler is a child of the balloon content with its size, so hit_test covers exactly the
  // content. The close button sits in the top-right corner at its image's size (0 x 0 without
  // one): content 250 wide and a 20-wide image put it at x 230.
  set_dimensions(content.dimensions());
  const Lark::Image* image = close_->current_image();
  const math::Dimensions2<int> button =
      image ? math::Dimensions2<int>{image->GetWidth(), image->GetHeight()}
            : math::Dimensions2<int>{0, 0};
  close_->set_dimensions(button);
  close_->set_position({dimensions().width - button.width, 0});
}

// The close button is dropped first, before the rest of the handler goes.
TutorialClickHandler::~TutorialClickHandler() { close_.reset(); }

tindra::Control& TutorialClickHandler::close_image() const { return *close_; }

// Only select presses are taken; every other event is refused here.
tindra::events::AcceptResult TutorialClickHandler::on_filter_event(const tindra::events::Event& e) {
  return tindra::events::AcceptResult().set(dynamic_cast<const tindra::SelectPressEvent*>(&e) !=
                                            nullptr);
}

tindra::events::HandleResult TutorialClickHandler::on_process_event(
    const tindra::events::Event& e) {
  const auto* press = dynamic_cast<const tindra::SelectPressEvent*>(&e);
  // With whole_screen every press reaches the callback; otherwise only presses inside the handler.
  // The press is always reported as not handled.
  if (press != nullptr && callback_ && (whole_screen_ || hit_test(press->position()))) {
    // The callback may drop this handler.
    const Callback callback = callback_;
    callback(press->position());
  }
  return tindra::events::HandleResult().set(false);
}

// The game stays paused for the screen's whole life, from here until the destructor resumes it,
// and any board selection is cleared.
TutorialSimpleScreen::TutorialSimpleScreen(GameSession& session, Veil veil, std::string text,
                                           const math::Point2<int>& point, std::string id,
                                           bool flip_horizontally, bool flip_vertically)
    : BasicScreen(tutorial_screen_system(session), std::string()),
      session_(&session),
      step_(tutorial_screen_system(session).step_seconds()),
      level_(session.current_level()),
      veil_(std::move(veil)),
      text_(std::move(text)),
      point_(point),
      id_(std::move(id)),
      flip_horizontally_(flip_horizontally),
      flip_vertically_(flip_vertically) {
  control()->set_position({0, 0});
  control()->set_dimensions(window_size(session));
  set_shade_alpha(0);
  if (level_ && level_->board_control() && level_->board_control()->get_selector())
    level_->board_control()->get_selector()->clear_selection();
  if (GameState* game = tutorial_game(session)) game->set_paused(true);
}

TutorialSimpleScreen::~TutorialSimpleScreen() {
  if (GameState* game = tutorial_game(*session_)) game->resume();
  hide_balloon();
}

// Mode 0 fades in by twice the step per frame and then shows the balloon; 1 waits for closed_, set
// by the click handler; 2 fades out, records id_ and pops; 3 keeps later calls harmless.
void TutorialSimpleScreen::on_calculate() {
  BasicScreen::on_calculate();
  switch (mode_) {
    case 0:
      veil_alpha_ += 2 * step_;
      control()->mark_dirty();
      if (veil_alpha_ >= 1) {
        veil_alpha_ = 1;
        show_balloon();
        mode_ = 1;
      }
      break;
    case 1:
      if (closed_) {
        hide_balloon();
        mode_ = 2;
      }
      break;
    case 2:
      veil_alpha_ -= 2 * step_;
      control()->mark_dirty();
      if (veil_alpha_ <= 0) {
        veil_alpha_ = 0;
        // Recorded only when there is a current user.
        if (const boost::shared_ptr<User>& user = session_->current_user()) user->add_shown(id_);
        screen_system().pop_screen();
        mode_ = 3;
      }
      break;
    case 3: break;
    default: throw GameError("Unknown mode in tutorial ill flower");
  }
}

void TutorialSimpleScreen::draw(Lark::Graphics* g) {
  // Draws only when the veil was given an image.
  if (g != nullptr && veil_.image) draw_veil(*g, *veil_.image, veil_alpha_);
}

// When the caller asked for no flips the balloon flips itself away from the top and left: at point
// (150, 80) a 220 x 90 tooltip gives 150 - 220 <= 0 and 80 - 90 <= 0, so both flips.
void TutorialSimpleScreen::show_balloon() {
  hide_balloon();
  balloon_ =
      std::make_unique<TutorialBalloon>(screen_system(), tindra::skin()->get_text(text_, params_),
                                        kCloseImageRoom, flip_horizontally_, flip_vertically_);
  tindra::Tooltip& tip = balloon_->tooltip();
  if (!flip_horizontally_ && !flip_vertically_) {
    const math::Dimensions2<int> size = tip.dimensions();
    if (point_.x - size.width <= 0) tip.flip_horizontally();
    if (point_.y - size.height <= 0) tip.flip_vertically();
    balloon_->relayout();
  }
  math::Point2<int> point = point_;
  // With an aim set, a balloon flipped downward is anchored at the aim's bottom edge so it hangs
  // below the aimed place instead of covering it.
  if (aim_size_.height > 0 && tip.is_flipped_vertically()) point.y = aim_.y + aim_size_.height;
  tip.set_position(
      tutorial_balloon_position(tip.dimensions(), tip.border_left(), tip.border_right(), point,
                                tip.is_flipped_horizontally(), tip.is_flipped_vertically()));
  // Not whole-screen: only presses inside the balloon content close it.
  click_handler_ = std::make_unique<TutorialClickHandler>(
      balloon_->content(), false, [this](const math::Point2<int>&) { closed_ = true; });
  balloon_->show();
}

void TutorialSimpleScreen::hide_balloon() {
  click_handler_.reset();
  balloon_.reset();
}

// The anchor's y becomes the aim's top, so an unflipped balloon stands just above it; the
// rectangle is kept for the flipped case.
void TutorialSimpleScreen::aim_at(const math::Point2<int>& top_left,
                                  const math::Dimensions2<int>& size) {
  aim_ = top_left;
  aim_size_ = size;
  point_.y = top_left.y;
}

tindra::Control* TutorialSimpleScreen::close_image() const {
  return click_handler_ ? &click_handler_->close_image() : nullptr;
}

}  // namespace vorna::petalis

namespace vorna::petalis {

// ---------------------------------------------------------------------------------------------
// The bouquets tutorial

namespace {

// The orders' message hangs below the middle of the panel's bottom edge, pointing up at it.
math::Point2<int> orders_anchor(const BouquetsControl* panel) {
  // Without a panel the anchor is (0, 0).
  if (panel == nullptr) return {0, 0};
  const math::Point2<int> at = panel->absolute_position();
  const math::Dimensions2<int> size = panel->dimensions();
  return {at.x + size.width / 2, at.y + size.height};
}

}  // namespace

// The veil is built here, dark with the roll image opened where the panel stands, but stays
// invisible until mode 1 fades it in.
TutorialBouquetsScreen::TutorialBouquetsScreen(GameSession& session, Level& level)
    : BasicScreen(tutorial_screen_system(session), std::string()),
      session_(&session),
      step_(tutorial_screen_system(session).step_seconds()),
      level_(&level),
      game_(&level.game_state()) {
  control()->set_position({0, 0});
  control()->set_dimensions(window_size(session));
  set_shade_alpha(0);
  veil_ = std::make_unique<Lark::MemoryImage>();
  const math::Dimensions2<int> size = control()->dimensions();
  veil_->Create(size.width, size.height);
  fill_dark_veil(*veil_);
  // The roll shows where the panel stands, and with it the buyers in front of it.
  if (const BouquetsControl* panel = level.bouquets_control())
    cut_out_image(*veil_, panel->absolute_position(), tindra::skin()->image("root/bouquets/roll"));
  if (level.board_control() && level.board_control()->get_selector())
    level.board_control()->get_selector()->clear_selection();
}

// The game is paused only from mode 1 until leaving for mode 4, so only those modes need a resume.
TutorialBouquetsScreen::~TutorialBouquetsScreen() {
  // A tutorial dropped while it holds the game lets it go.
  if (mode_ >= 1 && mode_ <= 3) game_->resume();
  hide_balloon();
}

void TutorialBouquetsScreen::show_balloon(const std::string& text,
                                          const math::Point2<int>& anchor) {
  hide_balloon();
  balloon_ = std::make_unique<TutorialBalloon>(screen_system(), tindra::skin()->get_text(text),
                                               kCloseImageRoom, false, true);
  tindra::Tooltip& tip = balloon_->tooltip();
  tip.set_position(tutorial_balloon_position(tip.dimensions(), tip.border_left(),
                                             tip.border_right(), anchor, false, true));
  // Whole-screen: every press is stored with its position, and on_calculate decides what it hit.
  click_handler_ = std::make_unique<TutorialClickHandler>(balloon_->content(), true,
                                                          [this](const math::Point2<int>& at) {
                                                            click_position_ = at;
                                                            clicked_ = true;
                                                          });
  balloon_->show();
}

void TutorialBouquetsScreen::hide_balloon() {
  click_handler_.reset();
  balloon_.reset();
}

tindra::Control* TutorialBouquetsScreen::close_image() const {
  return click_handler_ ? &click_handler_->close_image() : nullptr;
}

// Marks the screen dirty on each call so every fade step is redrawn.
bool TutorialBouquetsScreen::fade(float direction) {
  control()->mark_dirty();
  return fade_veil(veil_alpha_, direction, step_);
}

// Mode 0 waits for all buyers, then pauses; 1 fades in and shows the orders balloon; 2 takes a
// click on the balloon to go on, or on a buyer to show the comb balloon, ignoring others; 3 waits
// for a click on the balloon; 4 fades out and pops; 5 idles.
void TutorialBouquetsScreen::on_calculate() {
  BasicScreen::on_calculate();
  const boost::shared_ptr<User>& user = session_->current_user();
  // Does nothing when there is no current user.
  auto record = [&user](const char* id) {
    if (user) user->add_shown(id);
  };
  switch (mode_) {
    case 0:
      if (level_->bouquets_control() && level_->bouquets_control()->all_buyers_present()) {
        game_->set_paused(true);
        mode_ = 1;
      }
      break;
    case 1:
      if (fade(1)) {
        show_balloon("root/tutorial/@bouquets_buers_order",
                     orders_anchor(level_->bouquets_control()));
        mode_ = 2;
      }
      break;
    case 2: {
      if (!clicked_) break;
      clicked_ = false;
      BouquetsControl::BuyerView buyer;
      if (balloon_->content_hit(click_position_)) {
        game_->resume();
        hide_balloon();
        mode_ = 4;
        record("bouquets_buers_order");
      } else if (level_->bouquets_control() &&
                 level_->bouquets_control()->click_buyer_at(click_position_, buyer)) {
        // The rebuilt veil, showing only the chosen buyer, is shown at full strength at once
        // rather than faded.
        veil_alpha_ = 1;
        fill_dark_veil(*veil_);
        cut_out_buyer(*veil_, buyer);
        show_balloon("root/tutorial/@bouquets_buers_comb", buyer_hint_point(buyer));
        mode_ = 3;
        control()->mark_dirty();
        record("bouquets_buers_order");
        record("bouquets_buers_comb");
      }
      break;
    }
    case 3:
      if (!clicked_) break;
      clicked_ = false;
      if (balloon_->content_hit(click_position_)) {
        game_->resume();
        hide_balloon();
        mode_ = 4;
      }
      break;
    case 4:
      if (fade(-1)) {
        record("bouquets_buers_order");
        screen_system().pop_screen();
        mode_ = 5;
      }
      break;
    case 5: break;
    default: throw GameError("Unknown mode in tutorial bouquets screen");
  }
}

void TutorialBouquetsScreen::draw(Lark::Graphics* g) {
  // The veil always exists, since the constructor builds it.
  if (g != nullptr) draw_veil(*g, *veil_, veil_alpha_);
}

}  // namespace vorna::petalis
