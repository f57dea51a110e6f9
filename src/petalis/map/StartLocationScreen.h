#pragma once
// The pop-up that tells the player about a location: a picture and a text, page by page, with
// buttons for the previous and the next page and an OK button. The map opens it for a location
// without levels, right after completing that location.
//
// Pages are language texts under "root/start_location/<location>/p<progress>": "@ph0", "@ph1",
// ... one per page, or a single "@text" for a set without pages. The OK button shows on the
// last page, or at once for a page set read through before while the map lives (the page
// memory). OK, Return and Escape all close the pop-up, and only while the OK button shows.
// Two idle balloons point at the page buttons for a player who has not used them yet.
#include <map>
#include <memory>
#include <set>
#include <string>

#include <boost/shared_ptr.hpp>

#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"

namespace vorna::tindra {
class ImagePushButton;
class ImageSpot;
class PropertyControlHolder;
class StringButton;
class TextSpot;
class TindraPropertyHolder;
class Tooltip;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;
class DelayedBalloon;
class GameSession;

class StartLocationScreen : public tindra::BasicScreen {
 public:
  static constexpr const char* kPath = "root/start_location";
  // From location name to the progress values whose page set has been read to the end.
  using PageMemory = std::map<std::string, std::set<int>>;

  // The session must have the game's application. The memory (the map's) must outlive the
  // screen.
  StartLocationScreen(GameSession& session, const std::string& location, int progress,
                      PageMemory* memory);
  ~StartLocationScreen() override;

  // Advances the page hints.
  void on_calculate() override;
  // Escape and Return do what OK does, and only while it shows.
  void on_escape() override { accept(); }
  void on_enter() override { accept(); }
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  void next_page();
  void previous_page();
  // Closes the pop-up while the OK button shows; once.
  void accept();

  int page() const { return page_; }
  const tindra::TextSpot& text() const { return *text_; }
  const tindra::ImageSpot& picture() const { return *picture_; }
  tindra::StringButton& ok_button() const { return *ok_; }
  tindra::ImagePushButton& previous_button() const { return *previous_; }
  tindra::ImagePushButton& next_button() const { return *next_; }
  DelayedBalloon* next_hint() const { return next_hint_.get(); }
  DelayedBalloon* previous_hint() const { return previous_hint_.get(); }

 private:
  void show_page();
  // "root/start_location/<location>/p<progress>".
  std::string page_set() const;
  boost::shared_ptr<tindra::Tooltip> make_next_hint();
  boost::shared_ptr<tindra::Tooltip> make_previous_hint();
  // A balloon with the text whose bottom right corner stands above the middle of the button.
  boost::shared_ptr<tindra::Tooltip> make_hint(const char* text_key, const tindra::Control& button);

  App* app_;
  GameSession* session_;
  PageMemory* memory_;
  std::string location_;
  int progress_;
  int page_ = 0;
  float step_seconds_;
  std::unique_ptr<tindra::ImageSpot> picture_;
  std::unique_ptr<tindra::TextSpot> text_;
  std::unique_ptr<tindra::StringButton> ok_;
  std::unique_ptr<tindra::ImagePushButton> previous_;
  std::unique_ptr<tindra::ImagePushButton> next_;
  ArriveOutsidePushScreenEffect arrival_;
  std::unique_ptr<DelayedBalloon> next_hint_;
  std::unique_ptr<DelayedBalloon> previous_hint_;
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
  std::unique_ptr<tindra::PropertyControlHolder> previous_holder_;
  std::unique_ptr<tindra::PropertyControlHolder> next_holder_;
  math::Dimensions2<int> text_dim_{400, 0};
  bool closing_ = false;
};

}  // namespace vorna::petalis
