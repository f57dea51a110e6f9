#pragma once
// The screen of logos before the game: each logo fades in over a black background, stays, and
// fades out, then the next one follows; when the last is gone, or when the player clicks or
// presses a key, the completion function runs. Time starts with the first draw and then
// advances by a fixed step in every calculation, so a fade takes its time in real time however
// slowly the window draws; while the window draws nothing for a few calculations in a row
// (hidden, minimised), the fader waits.
#include <list>
#include <memory>
#include <string>

#include <boost/function.hpp>
#include <boost/shared_ptr.hpp>

#include "lark/Color.h"
#include "vorna/tindra/BasicScreen.h"

namespace Lark {
class FlashWidget;
class Graphics;
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {

namespace a3d {
class AnimationRender;
}  // namespace a3d

class LogoFaderScreen;

// One logo of the sequence.
class LogoFaderObject {
 public:
  LogoFaderObject() = default;
  virtual ~LogoFaderObject() = default;
  LogoFaderObject(const LogoFaderObject&) = delete;
  LogoFaderObject& operator=(const LogoFaderObject&) = delete;

  virtual void update(float seconds) { (void)seconds; }
  // alpha 0 to 1.
  virtual void draw(Lark::Graphics* g, float alpha) = 0;
  // How long the logo stays between its fades, in seconds; negative: the screen's default.
  virtual float hold_time(const LogoFaderScreen& screen) const {
    (void)screen;
    return -1.0f;
  }
};

// An image stretched over the game area, centred in the window.
class ImageLogoFaderObject : public LogoFaderObject {
 public:
  explicit ImageLogoFaderObject(const boost::shared_ptr<Lark::Image>& image);
  ~ImageLogoFaderObject() override;
  void draw(Lark::Graphics* g, float alpha) override;

 private:
  boost::shared_ptr<Lark::Image> image_;
  std::unique_ptr<Lark::MemoryImage> scaled_;
};

// A movie logo: the framework's movie widget at the window's size plays the file, and fades in
// from black and out to black. Where no movie control exists (this system ships none) the
// movie cannot start: the object says so in the log and shows black.
class FlashLogoFaderObject : public LogoFaderObject {
 public:
  explicit FlashLogoFaderObject(const std::string& movie_path);
  ~FlashLogoFaderObject() override;
  void draw(Lark::Graphics* g, float alpha) override;
  const std::string& movie_path() const { return movie_path_; }
  // The movie started.
  bool is_playing() const { return playing_; }

 private:
  std::string movie_path_;
  std::unique_ptr<Lark::FlashWidget> movie_;
  bool playing_ = false;
};

// A 3-D animation, drawn until it ends; it holds for its length less both fades.
class A3DLogoFaderObject : public LogoFaderObject {
 public:
  explicit A3DLogoFaderObject(const std::string& path);
  ~A3DLogoFaderObject() override;
  void update(float seconds) override;
  void draw(Lark::Graphics* g, float alpha) override;
  float hold_time(const LogoFaderScreen& screen) const override;
  a3d::AnimationRender& render() { return *render_; }

 private:
  std::unique_ptr<a3d::AnimationRender> render_;
};

class LogoFaderScreen : public BasicScreen {
 public:
  enum Phase { not_started = 0, fading_in = 1, holding = 2, fading_out = 3 };

  explicit LogoFaderScreen(ScreenSystem& system);
  ~LogoFaderScreen() override;

  void add_logo(const boost::shared_ptr<LogoFaderObject>& logo);
  void add_image_logo(const boost::shared_ptr<Lark::Image>& image);
  void add_animation_logo(const std::string& path);
  void set_completion(const boost::function<void()>& completion);
  // The time the fader advances per calculation; the game sets the application's step.
  void set_time_step(float seconds);
  void set_fade_time(float seconds);
  float fade_time() const;
  void set_default_hold_time(float seconds);
  void set_skippable(bool skippable);
  void set_background_color(const Lark::Color& color);

  void on_calculate() override;
  void draw(Lark::Graphics* g) override;
  // Clears the remaining logos and calls the completion function (when skippable).
  void skip();

  Phase phase() const;
  size_t logos_left() const;

 private:
  void advance();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra
