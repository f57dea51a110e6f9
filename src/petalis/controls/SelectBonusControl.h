#pragma once
// The bar of bonus buttons of a running level: one button per entry of the player's bonus stock
// (in the stock's name order) with the bonus's picture, a red line rising with the charge of
// the next unit, and the number of units owned. A click on a button with units uses the bonus:
// a whole-board bonus is applied at once while the board is idle and its unit is taken on the
// next frame; any other bonus is armed on the board control, which applies it to the cells the
// player clicks next. At the end of a level the bar stops taking input and slides off to the
// right at 100 pixels per second.
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "petalis/controls/GameControls.h"

namespace Lark {
class Font;
class Image;
}  // namespace Lark

namespace vorna::tindra {
class PropertyControlHolder;
class RectanglePropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class BoardManager;
class Bonuses;
class ControllerList;
struct BonusCharge;

class SelectBonusControl : public GameControl {
 public:
  // One button: "<bar>/b<i>" gives its place and size, "<bar>/b<i>/target" its clickable
  // rectangle in screen coordinates. Pictures "root/bonuses/select/<name>" and its "/disabled";
  // the count's font "root/bonuses/select/font".
  class Button : public tindra::Control {
   public:
    Button(SelectBonusControl& bar, const std::string& path, const std::string& name, int index);
    ~Button() override;

    boost::shared_ptr<tindra::Tooltip> tooltip() override;
    tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
    tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
    void on_draw(Lark::Graphics* g) override;

    const std::string& bonus_name() const { return name_; }
    // The stock's entry; null once the stock has none of that name.
    const BonusCharge* entry() const;
    const math::Point2<int>& target_position() const { return target_position_; }
    const math::Dimensions2<int>& target_dimensions() const { return target_dimensions_; }
    void set_target(const math::Point2<int>& position, const math::Dimensions2<int>& size);
    bool frozen() const { return frozen_; }
    void freeze();
    bool hovered() const { return hover_; }
    const std::string& count_text() const { return count_text_; }
    // The row of the red line's first stroke, h - fill (h the picture's height).
    int charge_row() const;

   private:
    bool inside_target(const math::Point2<int>& point) const;
    void refresh_count();
    void click();

    SelectBonusControl* bar_;
    std::string name_;
    int index_;
    math::Point2<int> target_position_{0, 0};
    math::Dimensions2<int> target_dimensions_{0, 0};
    math::Vector2<int> target_offset_{0, 0};
    bool frozen_ = false;
    bool hover_ = false;
    Lark::Image* image_ = nullptr;
    Lark::Image* disabled_image_ = nullptr;
    Lark::Font* font_ = nullptr;
    std::string count_text_;
    int shown_count_ = -1;
    std::unique_ptr<tindra::PropertyControlHolder> holder_;
    std::unique_ptr<tindra::RectanglePropertyHolder> target_holder_;
  };

  // The level passes "root/select_bonus_control", its bonus stock, its board control and
  // board manager (whose views tell whether the board is busy) and its controller list.
  SelectBonusControl(GameControl* parent, const std::string& path, Bonuses* bonuses,
                     BoardControl* board, BoardManager* manager, ControllerList* controllers);
  ~SelectBonusControl() override;

  // The slide-out step while sliding.
  void update(float dt);
  // Stops input and starts the slide-out.
  void disable();
  bool disabled() const { return sliding_ || done_; }
  bool is_done() const { return done_; }
  // The old name of is_done.
  bool is_finished() const { return done_; }
  // The centre of the clickable rectangle of the bonus's button; (0, 0) when none has it.
  math::Point2<int> bonus_target(const std::string& name) const;
  // Whether a button has the bonus.
  bool has_button(const std::string& name) const;
  const std::vector<boost::shared_ptr<Button>>& buttons() const { return buttons_; }
  // Every view of a non-empty cell is at rest.
  bool is_board_idle() const;

  tindra::events::AcceptResult on_filter_event(const tindra::events::Event& e) override;
  tindra::events::HandleResult on_process_event(const tindra::events::Event& e) override;
  void on_draw(Lark::Graphics* g) override;

 private:
  friend class Button;
  void rebuild();
  void on_bonus_used(int index);
  // The whole-board bonus of the button is applied; its unit goes on the next frame.
  void apply_whole_board(int index);
  void arm(int index);

  Lark::Image* back_ = nullptr;
  bool hover_ = false;
  bool sliding_ = false;
  bool done_ = false;
  Bonuses* bonuses_;
  BoardControl* board_;
  BoardManager* manager_;
  ControllerList* controllers_;
  std::vector<boost::shared_ptr<Button>> buttons_;
  std::unique_ptr<tindra::PropertyControlHolder> holder_;
};

}  // namespace vorna::petalis
