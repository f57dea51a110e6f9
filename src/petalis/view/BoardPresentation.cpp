/*
 * Carries out the presentation declared beside it. The constructor wires the board view, the
 * submit-effects controller and the rating listener into the level, then registers with the
 * manager as its animator and screen; the destructor undoes this. Step calls pass straight to the
 * BoardView. Effect calls turn a cell into a screen point (the cell view's board-relative place
 * plus the skin's board position) and hand images or controllers to submit_effects_. Bonus texts
 * are rendered on first use and cached per name, and bonus icon flights are tracked weakly so
 * complete_bonus_flights can end them.
 */
#include "petalis/view/BoardPresentation.h"

#include <algorithm>

#include <boost/make_shared.hpp>

#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "petalis/board/BoardManager.h"
#include "petalis/board/TextImage.h"
#include "petalis/effects/DefferedAddFloatPoints.h"
#include "petalis/effects/FloatPointsRenderer.h"
#include "petalis/effects/FloatStringForSubmitController.h"
#include "petalis/effects/SubmitEffectControllers.h"
#include "petalis/session/Level.h"
#include "petalis/view/BoardControl.h"
#include "petalis/view/CellSelector.h"
#include "petalis/view/CellSkin.h"
#include "petalis/view/CellView.h"
#include "petalis/view/Controller.h"
#include "vorna/tindra/gui/AnimationSpot.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::petalis {

namespace {

// One local bonus's floating text: its bonus name, the skin paths of its text and font, and its
// colour.
struct FloatString {
  const char* bonus;
  const char* text;
  const char* font;
  Lark::Color colour;
};
// The only names float_string_image answers for; any other name gets no image.
const FloatString kFloatStrings[] = {
    {"lightning_bolt", "root/bonus_float_string/@lightning_bolt",
     "root/lightning_bolt_float_string/font", Lark::Color(255, 130, 0)},
    {"bomb", "root/bonus_float_string/@bomb", "root/bomb_float_string/font",
     Lark::Color(255, 0, 0)},
    {"sota", "root/bonus_float_string/@sota", "root/sota_float_string/font",
     Lark::Color(255, 200, 0)},
};

const char* const kLightningEffect = "root/bonuses/lightning_bolt_effect";
const char* const kExplosionImage = "particles/bomb_bonus_explosion";

// The lightning bolt's flash, from the skin; without a skin a spot without frames that plays
// one second.
boost::shared_ptr<tindra::AnimationSpot> lightning_spot() {
  auto spot = boost::make_shared<tindra::AnimationSpot>();
  // Without a skin the spot has no frames, but its play time lets the effect still end.
  if (tindra::skin())
    tindra::load_animation_spot(*spot, kLightningEffect);
  else
    spot->set_play_time(1);
  return spot;
}

// Null while no skin is installed; the particles controller is then handed a null sprite.
Lark::Image* explosion_sprite() {
  tindra::Skin* skin = tindra::skin();
  return skin ? skin->image(kExplosionImage) : nullptr;
}

}  // namespace

// The manager is registered last, so it can only call back into a presentation whose view, effects
// and listener already exist.
BoardPresentation::BoardPresentation(BoardManager& manager, Level& level)
    : manager_(&manager),
      level_(&level),
      view_(std::make_unique<BoardView>(&level.board(), &manager.places(), &level.cell_skin())),
      submit_effects_(boost::make_shared<FloatStringForSubmitController>()) {
  view_->set_controllers(&level.controllers());
  level.controllers().add(submit_effects_);
  rating_listener_ =
      std::make_unique<StringForSubmitImageStarter>(&submit_strings_, submit_effects_.get());
  level.board_listeners().add(rating_listener_.get());
  manager.set_animator(this);
  manager.set_screen(this);
}

BoardPresentation::~BoardPresentation() {
  // Flights are completed first, so their charge callbacks run while the level and manager are
  // still reachable.
  complete_bonus_flights();
  level_->board_listeners().remove(rating_listener_.get());
  // Cleared only while still registered, so a presentation that has since taken the manager over
  // keeps its place.
  if (manager_->animator() == this) manager_->set_animator(nullptr);
  if (manager_->screen() == this) manager_->set_screen(nullptr);
  // The controller stays in the level's list until its next pass: it must not redraw a
  // control that goes with the board.
  submit_effects_->set_parent(nullptr);
  submit_effects_->finish();
  // Summed points still waiting are finished with the rest of the effects.
  if (deferred_points_) deferred_points_->finish();
}

void BoardPresentation::set_control(BoardControl* control) {
  control_ = control;
  // The view follows the control's toolkit control; a null control leaves the view without a
  // parent.
  view_->set_parent(parent());
}

tindra::Control* BoardPresentation::parent() const {
  return control_ ? control_->control() : nullptr;
}

const CellSkin& BoardPresentation::skin() const { return level_->cell_skin(); }

void BoardPresentation::rotate(const CellList& cells, Done done) {
  view_->rotate(cells, std::move(done));
}

void BoardPresentation::remove(const CellIndex& position, int kind, Done done) {
  view_->remove(position, kind, std::move(done));
}

void BoardPresentation::fall(const CellIndex& from, const CellIndex& to, Done done) {
  view_->fall(from, to, std::move(done));
}

void BoardPresentation::arrive(const CellIndex& position, Done done) {
  view_->arrive(position, std::move(done));
}

void BoardPresentation::cell_changed(const CellIndex& position) { view_->cell_changed(position); }

void BoardPresentation::cell_placed(const CellIndex& position) { view_->cell_placed(position); }

bool BoardPresentation::send_bonus_icon(const CellIndex& p, const std::string& name,
                                        const std::function<void()>& charge) {
  math::Point2<int> target;
  // Without a target the cell's icon is left untouched, since the check comes before take_icon.
  if (!level_->bonus_target(name, target)) return false;
  CellView& cell_view = view_->at(p);
  const math::Point2<int> origin = skin().get_board_position();
  // The cell's own icon flies off, from its place on screen; a cell that has not drawn one yet
  // (a headless game) sends an empty one.
  boost::shared_ptr<tindra::AnimationSpot> icon = cell_view.take_icon();
  const math::Point2<int> at =
      icon ? icon->position() : math::Point2<int>{cell_view.get_x(), cell_view.get_y()};
  if (!icon) icon = boost::make_shared<tindra::AnimationSpot>();
  // Icon and cell positions are board-relative: with the board at (100, 50) and the icon at (40,
  // 80), the flight starts at (140, 130).
  icon->set_position({origin.x + at.x, origin.y + at.y});
  auto flight = boost::make_shared<FlyGatherBonusController2>(icon, target, charge);
  // Expired or finished flights are dropped before each new one, so the list stays bounded over a
  // level.
  std::erase_if(bonus_flights_, [](const boost::weak_ptr<FlyGatherBonusController2>& f) {
    const boost::shared_ptr<FlyGatherBonusController2> held = f.lock();
    return !held || held->is_done();
  });
  bonus_flights_.push_back(flight);
  add_effect(flight);
  return true;
}

void BoardPresentation::complete_bonus_flights() {
  // A callback may start another flight: take the list first.
  std::vector<boost::weak_ptr<FlyGatherBonusController2>> flights;
  flights.swap(bonus_flights_);
  for (const boost::weak_ptr<FlyGatherBonusController2>& f : flights)
    if (const boost::shared_ptr<FlyGatherBonusController2> held = f.lock()) held->complete();
}

boost::shared_ptr<Lark::MemoryImage> BoardPresentation::float_string_image(
    const std::string& bonus) {
  tindra::Skin* skin = tindra::skin();
  for (const FloatString& entry : kFloatStrings) {
    if (bonus != entry.bonus) continue;
    // The lookup inserts an empty entry; it stays empty while no skin is installed, so a later
    // call with a skin still renders the text.
    boost::shared_ptr<Lark::MemoryImage>& image = float_strings_[bonus];
    if (image || !skin) return image;
    // A missing font raises the skin's error.
    image = render_text_image(skin->font(entry.font), skin->get_text(entry.text), entry.colour);
    return image;
  }
  return nullptr;
}

void BoardPresentation::float_text(const std::string& what, const CellIndex& p) {
  if (const boost::shared_ptr<Lark::MemoryImage> image = float_string_image(what))
    float_image(what, image, p);
}

void BoardPresentation::float_image(const std::string& what,
                                    const boost::shared_ptr<Lark::Image>& image,
                                    const CellIndex& p) {
  // Each byte of the name becomes one wide character of the label.
  submit_effects_->float_image(image, cell_centre(p), nullptr,
                               std::wstring(what.begin(), what.end()));
}

// With the cell view at (40, 80), a 60×60 image and the board at (100, 50), the centre is (170,
// 160); without an image it is the cell's top-left corner.
math::Point2<int> BoardPresentation::cell_centre(const CellIndex& p) const {
  const CellView& cell_view = view_->at(p);
  const Lark::Image* image = cell_view.get_image();
  const math::Point2<int> origin = skin().get_board_position();
  return {origin.x + cell_view.get_x() + (image ? image->GetWidth() / 2 : 0),
          origin.y + cell_view.get_y() + (image ? image->GetHeight() / 2 : 0)};
}

void BoardPresentation::add_effect(const boost::shared_ptr<Controller2>& effect) {
  submit_effects_->add(effect);
}

bool BoardPresentation::effects_running() const { return !submit_effects_->has_no_sequences(); }

const FloatPointsRenderer& BoardPresentation::float_points_renderer() {
  if (!float_points_renderer_) float_points_renderer_ = std::make_unique<FloatPointsRenderer>();
  return *float_points_renderer_;
}

void BoardPresentation::lightning(const CellIndex& p) {
  const boost::shared_ptr<tindra::AnimationSpot> flash = lightning_spot();
  const math::Dimensions2<int> frame = flash->frame_size();
  const math::Point2<int> centre = cell_centre(p);
  const int left = skin().get_board_position().x;
  // Board left 100 and width 400 give right 500; a 200-wide frame centred at x 150 starts at 50
  // and is pushed to 100. The right check comes last, so a frame wider than the board ends at the
  // right edge.
  const int right = left + skin().get_board_dimensions().width;
  int flash_x = centre.x - frame.width / 2;
  if (flash_x < left) flash_x = left;
  if (flash_x + frame.width > right) flash_x = right - frame.width;
  flash->set_position({flash_x, centre.y - frame.height / 2});
  flash->play();
  add_effect(boost::make_shared<DrawAnimationController2>(flash));
}

void BoardPresentation::explosion(const CellIndex& p, const std::string& particles) {
  add_effect(
      boost::make_shared<DrawParticlesController2>(explosion_sprite(), particles, cell_centre(p)));
}

bool BoardPresentation::turn_groups(std::vector<CellList>& groups) const {
  const CellSelector* selector = control_ ? control_->get_selector() : nullptr;
  // Without a control or a selector, no groups are offered.
  if (!selector) return false;
  selector->build_candidates(groups);
  return true;
}

// Unlike cell_centre, this centre uses the skin's cell size, not the image size.
void BoardPresentation::float_points(int points, const CellIndex& position) {
  const CellView& cell_view = view_->at(position);
  const math::Dimensions2<int>& cell = skin().get_cell_dimensions();
  const math::Point2<int> point(
      skin().get_board_position().x + cell_view.get_x() + cell.width / 2,
      skin().get_board_position().y + cell_view.get_y() + cell.height / 2);
  // One summing controller is reused until it is done; then a fresh one joins the level's
  // controllers.
  if (!deferred_points_ || deferred_points_->is_done()) {
    deferred_points_ =
        boost::make_shared<DefferedAddFloatPoints>(submit_effects_.get(), &float_points_renderer());
    level_->controllers().add(deferred_points_);
  }
  deferred_points_->add(points, point, position);
}

void BoardPresentation::float_points_at(int points, const math::Point2<int>& point) {
  submit_effects_->float_image(float_points_renderer().render(points), point, nullptr,
                               float_points_text(points));
}

BoardPresentation* presentation_of(const BoardManager& manager) {
  // Null when the screen is another type or none.
  return dynamic_cast<BoardPresentation*>(manager.screen());
}

// Dereferences without a check, so it needs a presentation.
BoardView& view_of(const BoardManager& manager) { return presentation_of(manager)->view(); }

}  // namespace vorna::petalis
