#pragma once
// The options pop-up: the music and the sound volume on two slide bars, heard at once while a
// bar moves (each with its own test sound), and full screen, hardware acceleration and the
// custom cursor on three check boxes, which change nothing until OK. OK writes the five values
// to the user configuration and applies them (apply_user_config); Cancel puts the two volumes
// back and discards the rest. OK is enabled only while a value differs from the one at opening.
//
// The layout lives under "root/options" in the language property file: the texts' places and
// wrap widths, the check boxes' places and sizes, and the slide bars' rectangles
// ("music_slider_x" ... "sound_slider_height"). A slide bar whose rectangle is empty is a data
// error: the screen says so in the log, and the data set's check refuses it.
//
// The test tune of the music bar is loaded at the first move that needs it and given back when
// the screen goes (stopped if it still plays), so opening the screen again and again holds one
// tune at most.
#include <memory>
#include <string>

#include "petalis/screens/PushEffects.h"
#include "vorna/tindra/BasicScreen.h"

namespace vorna::tindra {
class ImageCheckButton;
class Slidebar;
class StringButton;
class StringSpot;
class TextSpot;
class TindraPropertyHolder;
}  // namespace vorna::tindra

namespace vorna::petalis {

class App;
class GameSession;

class OptionsScreen : public tindra::BasicScreen {
 public:
  // The skin key of both test sounds (a path; the music takes it with ".ogg").
  static constexpr const char* kTestSoundKey = "root/sounds/slider";

  // Over the application of the session, which must have one.
  explicit OptionsScreen(GameSession& session);
  ~OptionsScreen() override;

  // The toolkit's calculation, then update_ok_button.
  void on_calculate() override;
  void on_escape() override { on_cancel(); }
  void on_enter() override { on_ok(); }
  // The six texts, each while visible.
  void draw(Lark::Graphics* g) override;
  tindra::ScreenEffect* create_push_effect() override { return &arrival_; }

  // Only while OK is enabled: apply, then close.
  void on_ok();
  // Puts the two volumes back to those at opening, then closes.
  void on_cancel();
  // Writes the five values to the user configuration, then apply_user_config.
  void apply();
  // OK enabled exactly when a value differs from the one at opening.
  void update_ok_button();
  // The slide bars' change functions (whole percent).
  void on_music_volume_changed(int percent);
  void on_sound_volume_changed(int percent);

  tindra::Slidebar& music_slider() const { return *music_; }
  tindra::Slidebar& sound_slider() const { return *sound_; }
  tindra::ImageCheckButton& full_screen_box() const { return *full_screen_; }
  tindra::ImageCheckButton& acceleration_box() const { return *acceleration_; }
  tindra::ImageCheckButton& custom_cursor_box() const { return *custom_cursor_; }
  tindra::StringButton& ok_button() const { return *ok_; }
  tindra::StringButton& cancel_button() const { return *cancel_; }
  int test_music_id() const { return test_music_; }
  int test_sound_handle() const { return test_sound_; }

 private:
  struct Opening {
    int music = 0;
    int sound = 0;
    bool full_screen = false;
    bool acceleration = false;
    bool custom_cursor = false;
  };
  void lay_out();
  void close_once();

  GameSession* session_;
  App* app_;
  Opening opening_;
  std::unique_ptr<tindra::Slidebar> music_;
  std::unique_ptr<tindra::Slidebar> sound_;
  std::unique_ptr<tindra::ImageCheckButton> full_screen_;
  std::unique_ptr<tindra::ImageCheckButton> acceleration_;
  std::unique_ptr<tindra::ImageCheckButton> custom_cursor_;
  std::unique_ptr<tindra::StringButton> ok_;
  std::unique_ptr<tindra::StringButton> cancel_;
  int test_music_ = -1;
  int test_sound_ = -1;
  std::unique_ptr<tindra::StringSpot> title_;
  std::unique_ptr<tindra::StringSpot> music_label_;
  std::unique_ptr<tindra::StringSpot> sound_label_;
  std::unique_ptr<tindra::TextSpot> full_screen_label_;
  std::unique_ptr<tindra::TextSpot> acceleration_label_;
  std::unique_ptr<tindra::TextSpot> custom_cursor_label_;
  ArriveOutsidePushScreenEffect arrival_;
  std::unique_ptr<tindra::TindraPropertyHolder> holder_;
  bool closing_ = false;
};

}  // namespace vorna::petalis
