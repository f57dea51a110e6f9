#pragma once
// What a level's board looks like while it plays: the views of its cells (BoardView), which show
// the steps of the board manager's moves, and the effects the moves bring about (floating texts
// and points, the rating texts of combinations, bonus icons flying to their buttons, the local
// bonuses' flashes and explosions). It is the board manager's animator and screen; the board
// itself knows nothing of it.
//
// The effects run in one controller (submit_effects) that the presentation adds to the level's
// controller list when it is made and that stays there for the presentation's life.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "petalis/board/BoardAnimator.h"
#include "petalis/board/BoardScreen.h"
#include "petalis/board/Cell.h"
#include "petalis/effects/StringForSubmitImageStarter.h"

namespace Lark {
class MemoryImage;
}

namespace vorna::tindra {
class Control;
}

namespace vorna::petalis {

class BoardControl;
class BoardManager;
class BoardView;
class CellSkin;
class Controller2;
class DefferedAddFloatPoints;
class FloatPointsRenderer;
class FloatStringForSubmitController;
class FlyGatherBonusController2;
class Level;

class BoardPresentation : public BoardAnimator, public BoardScreen {
 public:
  // Builds the views over the level's board and skin, adds the effects to the level's
  // controllers and the rating texts to the game's listeners, and becomes the manager's
  // animator and screen.
  BoardPresentation(BoardManager& manager, Level& level);
  ~BoardPresentation() override;
  BoardPresentation(const BoardPresentation&) = delete;
  BoardPresentation& operator=(const BoardPresentation&) = delete;

  // The control the board is drawn in (may be null): the moves redraw it, and its selection
  // offers the groups the move check tries.
  void set_control(BoardControl* control);
  BoardControl* board_control() const { return control_; }

  BoardManager& manager() const { return *manager_; }
  Level& level() const { return *level_; }
  BoardView& view() const { return *view_; }
  const CellSkin& skin() const;

  // The effects of submissions (floating images, animations, particles, bonus icons in
  // flight).
  FloatStringForSubmitController& submit_effects() const { return *submit_effects_; }
  // The same, for a holder that may outlive the presentation (the game screen's layer).
  const boost::shared_ptr<FloatStringForSubmitController>& shared_submit_effects() const {
    return submit_effects_;
  }
  // Appends an effect's chain to the submit effects.
  void add_effect(const boost::shared_ptr<Controller2>& effect);
  // The renderer of the "+N" images, made on first use.
  const FloatPointsRenderer& float_points_renderer();
  // The floating text of a local bonus ("lightning_bolt", "bomb", "sota"): the skin's text in
  // the bonus's font and colour, made on first use and kept for the level. None for another
  // name, or while no skin is installed; a missing font raises the skin's error.
  boost::shared_ptr<Lark::MemoryImage> float_string_image(const std::string& bonus);

  // -- the steps, shown by the views
  void rotate(const CellList& cells, Done done) override;
  void remove(const CellIndex& position, int kind, Done done) override;
  void fall(const CellIndex& from, const CellIndex& to, Done done) override;
  void arrive(const CellIndex& position, Done done) override;
  void cell_changed(const CellIndex& position) override;
  void cell_placed(const CellIndex& position) override;

  // -- what the moves bring about
  // Floats the text image of the name (float_string_image) up from the cell's centre, when
  // there is one.
  void float_text(const std::string& what, const CellIndex& position) override;
  // Floats the picture up from the cell's centre (cell_centre) through the submit effects, with
  // no target; its floating stages carry `what` as their label.
  void float_image(const std::string& what, const boost::shared_ptr<Lark::Image>& image,
                   const CellIndex& position) override;
  // Floats "+points" at the cell; points for one place within a frame are summed.
  void float_points(int points, const CellIndex& position) override;
  // Floats "+points" up from the point at once, never summed with another, in a random
  // direction within 45 degrees of straight up.
  void float_points_at(int points, const math::Point2<int>& point) override;
  // The icon starts on the cell's place on screen and flies to the bonus's button, when the
  // level shows one.
  bool send_bonus_icon(const CellIndex& position, const std::string& name,
                       const std::function<void()>& charge) override;
  void complete_bonus_flights() override;
  bool effects_running() const override;
  // The flash centred on the cell, kept within the board's width.
  void lightning(const CellIndex& position) override;
  void explosion(const CellIndex& position, const std::string& particles) override;
  bool turn_groups(std::vector<CellList>& groups) const override;
  // The cell's view's position plus half its image's size plus the board's position.
  math::Point2<int> cell_centre(const CellIndex& position) const override;

 private:
  tindra::Control* parent() const;

  BoardManager* manager_;
  Level* level_;
  BoardControl* control_ = nullptr;
  std::unique_ptr<BoardView> view_;
  boost::shared_ptr<FloatStringForSubmitController> submit_effects_;
  std::unique_ptr<FloatPointsRenderer> float_points_renderer_;
  SubmitStringRenderer submit_strings_;
  std::unique_ptr<StringForSubmitImageStarter> rating_listener_;
  boost::shared_ptr<DefferedAddFloatPoints> deferred_points_;
  std::vector<boost::weak_ptr<FlyGatherBonusController2>> bonus_flights_;
  std::map<std::string, boost::shared_ptr<Lark::MemoryImage>> float_strings_;
};

// The presentation that shows the manager's board; none when its screen is none or another.
BoardPresentation* presentation_of(const BoardManager& manager);
// The views of the manager's board: its presentation's (the presentation must exist).
BoardView& view_of(const BoardManager& manager);

}  // namespace vorna::petalis
