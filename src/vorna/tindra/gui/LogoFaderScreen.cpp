#include "vorna/tindra/gui/LogoFaderScreen.h"

#include <algorithm>
#include <cmath>

#include "lark/LarkAppBase.h"
#include "lark/Rect.h"
#include "lark/graphics/Graphics.h"
#include "lark/graphics/Image.h"
#include "lark/graphics/MemoryImage.h"
#include "lark/widgets/FlashWidget.h"
#include "vorna/Log.h"
#include "vorna/properties/PropertyNames.h"
#include "vorna/tindra/a3d/AnimationRender.h"
#include "vorna/tindra/a3d/LoadAnimation.h"
#include "vorna/tindra/gui/Control.h"
#include "vorna/tindra/gui/DrawPacedSteps.h"
#include "vorna/tindra/gui/Skin.h"

namespace vorna::tindra {

namespace {

math::Dimensions2<int> fader_window_dimensions() {
  if (Lark::gAppBase != nullptr) return {Lark::gAppBase->mWidth, Lark::gAppBase->mHeight};
  return screen_dimensions();
}

constexpr float kTimeTolerance = 1e-4f;

int alpha_byte(float alpha) {
  return static_cast<int>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Takes the select presses and key presses that skip the logos; reports them as not handled.
class CancelControl : public Control {
 public:
  CancelControl(Control* parent, LogoFaderScreen* screen)
      : Control(parent, std::string(), kLangPropertyManagerId), screen_(screen) {}
  events::AcceptResult on_filter_event(const events::Event& e) override {
    events::AcceptResult result;
    return result.set(dynamic_cast<const SelectPressEvent*>(&e) != nullptr ||
                      dynamic_cast<const KeyPressEvent*>(&e) != nullptr);
  }
  events::HandleResult on_process_event(const events::Event&) override {
    screen_->skip();
    return events::HandleResult();
  }

 private:
  LogoFaderScreen* screen_;
};

}  // namespace

ImageLogoFaderObject::ImageLogoFaderObject(const boost::shared_ptr<Lark::Image>& image)
    : image_(image) {}

ImageLogoFaderObject::~ImageLogoFaderObject() = default;

void ImageLogoFaderObject::draw(Lark::Graphics* g, float alpha) {
  if (image_ == nullptr || g == nullptr) return;
  const math::Dimensions2<int> window = fader_window_dimensions();
  // The game area is the window in this system: no view size of its own is set.
  const math::Dimensions2<int> game = window;
  Lark::Image* shown = image_.get();
  if (shown->GetWidth() != game.width || shown->GetHeight() != game.height) {
    // Stretched once, with nearest sampling, into a copy of the game area's size: the fade
    // then draws the copy unstretched with its alpha each frame.
    if (scaled_ == nullptr) {
      scaled_ = std::make_unique<Lark::MemoryImage>();
      scaled_->Create(game.width, game.height);
      scaled_->Clear();
      Lark::Graphics stretch(scaled_.get());
      stretch.SetNearestStretch(true);
      stretch.DrawImage(shown, Lark::Rect(0, 0, game.width, game.height),
                        Lark::Rect(0, 0, shown->GetWidth(), shown->GetHeight()));
    }
    shown = scaled_.get();
  }
  Lark::Graphics context(*g);
  context.SetColor(Lark::Color(255, 255, 255, alpha_byte(alpha)));
  context.SetTintImages(true);
  context.SetDrawMode(Lark::Graphics::DRAWMODE_NORMAL);
  context.ClipRect(0, 0, window.width, window.height);
  context.DrawImage(shown, (window.width - game.width) / 2, (window.height - game.height) / 2);
}

FlashLogoFaderObject::FlashLogoFaderObject(const std::string& movie_path)
    : movie_path_(movie_path), movie_(std::make_unique<Lark::FlashWidget>(0, nullptr)) {
  const math::Dimensions2<int> window = fader_window_dimensions();
  movie_->Resize(0, 0, window.width, window.height);
  playing_ = movie_->PlayMovie(movie_path);
  if (!playing_) {
    vorna::channel::warning().line()
        << "Logo: no movie player, " << movie_path << " cannot play" << std::endl;
  }
}

FlashLogoFaderObject::~FlashLogoFaderObject() = default;

void FlashLogoFaderObject::draw(Lark::Graphics* g, float alpha) {
  if (g == nullptr) return;
  const math::Dimensions2<int> window = fader_window_dimensions();
  if (playing_) movie_->Draw(g);
  // The black over the movie fades out as the logo fades in; without a movie all is black.
  const float cover = playing_ ? 1.0f - alpha : 1.0f;
  Lark::Graphics context(*g);
  context.SetColor(Lark::Color(0, 0, 0, alpha_byte(cover)));
  context.SetDrawMode(Lark::Graphics::DRAWMODE_NORMAL);
  context.FillRect(0, 0, window.width, window.height);
}

A3DLogoFaderObject::A3DLogoFaderObject(const std::string& path)
    : render_(std::make_unique<a3d::AnimationRender>()) {
  render_->set_animation(a3d::load_animation(path));
}

A3DLogoFaderObject::~A3DLogoFaderObject() = default;

void A3DLogoFaderObject::update(float seconds) { render_->update(seconds); }

void A3DLogoFaderObject::draw(Lark::Graphics* g, float) {
  if (g != nullptr && !render_->is_finished()) render_->render(*g);
}

float A3DLogoFaderObject::hold_time(const LogoFaderScreen& screen) const {
  return std::max(render_->play_time() - 2.0f * screen.fade_time(), 0.0f);
}

struct LogoFaderScreen::Impl {
  std::list<boost::shared_ptr<LogoFaderObject>> logos;
  Lark::MemoryImage background;
  float default_hold_time = 2.0f;
  float fade_time = 2.0f;
  float remaining = 0.0f;
  DrawPacedSteps clock{true};
  Phase phase = not_started;
  bool skippable = true;
  float time_step = 0.032f;
  boost::function<void()> completion;
  std::unique_ptr<CancelControl> cancel;
};

LogoFaderScreen::LogoFaderScreen(ScreenSystem& system)
    : BasicScreen(system, std::string()), impl_(std::make_unique<Impl>()) {
  const math::Dimensions2<int> window = fader_window_dimensions();
  control()->set_position({0, 0});
  control()->set_dimensions(window);
  impl_->background.Create(window.width, window.height);
  set_background_color(Lark::Color(0, 0, 0, 255));
  impl_->cancel = std::make_unique<CancelControl>(control(), this);
  impl_->cancel->set_dimensions(window);
}

LogoFaderScreen::~LogoFaderScreen() {
  impl_->cancel.reset();
  impl_->completion.clear();
}

void LogoFaderScreen::add_logo(const boost::shared_ptr<LogoFaderObject>& logo) {
  if (logo) impl_->logos.push_back(logo);
}

void LogoFaderScreen::add_image_logo(const boost::shared_ptr<Lark::Image>& image) {
  add_logo(boost::shared_ptr<LogoFaderObject>(new ImageLogoFaderObject(image)));
}

void LogoFaderScreen::add_animation_logo(const std::string& path) {
  add_logo(boost::shared_ptr<LogoFaderObject>(new A3DLogoFaderObject(path)));
}

void LogoFaderScreen::set_completion(const boost::function<void()>& completion) {
  impl_->completion = completion;
}

void LogoFaderScreen::set_time_step(float seconds) { impl_->time_step = seconds; }
void LogoFaderScreen::set_fade_time(float seconds) { impl_->fade_time = seconds; }
float LogoFaderScreen::fade_time() const { return impl_->fade_time; }
void LogoFaderScreen::set_default_hold_time(float seconds) { impl_->default_hold_time = seconds; }
void LogoFaderScreen::set_skippable(bool skippable) { impl_->skippable = skippable; }

void LogoFaderScreen::set_background_color(const Lark::Color& color) {
  Lark::MemoryImage& background = impl_->background;
  background.Clear();
  Lark::Graphics g(&background);
  g.SetColor(color);
  g.FillRect(0, 0, background.GetWidth(), background.GetHeight());
}

LogoFaderScreen::Phase LogoFaderScreen::phase() const { return impl_->phase; }
size_t LogoFaderScreen::logos_left() const { return impl_->logos.size(); }

void LogoFaderScreen::on_calculate() {
  BasicScreen::on_calculate();
  Impl& d = *impl_;
  if (d.logos.empty()) {
    if (d.completion) d.completion();
    return;
  }
  // Time runs on the update steps while the window draws: a slow window shows fewer frames of
  // the fade, not a longer fade. Before the first draw, and while nothing is drawn for a run of
  // steps, the fader waits.
  if (!d.clock.step()) return;
  if (d.phase == not_started) {
    d.phase = fading_in;
    d.remaining = d.fade_time;
  }
  d.logos.front()->update(d.time_step);
  d.remaining -= d.time_step;
  // The fade changes the picture every frame: the screen is drawn again.
  control()->mark_dirty();
}

void LogoFaderScreen::draw(Lark::Graphics* g) {
  Impl& d = *impl_;
  d.clock.on_draw();
  if (g != nullptr) g->DrawImage(&d.background, 0, 0);
  if (d.phase == not_started || d.logos.empty()) return;
  float alpha = 1.0f;
  bool skip_draw = false;
  if (d.phase != holding) {
    const float part = d.fade_time > 0 ? (d.fade_time - d.remaining) / d.fade_time : 1.0f;
    alpha = d.phase == fading_in ? part : 1.0f - part;
    alpha = std::min(alpha, 1.0f);
    skip_draw = !(alpha > 0.0f);
  }
  if (!skip_draw) d.logos.front()->draw(g, alpha);
  advance();
}

void LogoFaderScreen::advance() {
  Impl& d = *impl_;
  // A phase ends once its time is used up; the steps summed in floats may leave a trace of
  // time that is no step's worth (2 s in steps of 0.01 leaves about 1e-6).
  if (d.logos.empty() || d.remaining > kTimeTolerance) return;
  // The steps run since the phase ended (several when the window draws slowly) count in the
  // next phase, so the whole sequence keeps its length.
  const float overrun = std::min(d.remaining, 0.0f);
  switch (d.phase) {
    case fading_in: {
      const float hold = d.logos.front()->hold_time(*this);
      d.phase = holding;
      d.remaining = (hold < 0 ? d.default_hold_time : hold) + overrun;
      break;
    }
    case holding:
      d.phase = fading_out;
      d.remaining = d.fade_time + overrun;
      break;
    case fading_out:
      d.logos.pop_front();
      if (d.logos.empty()) {
        d.phase = not_started;
        if (d.completion) d.completion();
      } else {
        d.phase = fading_in;
        d.remaining = d.fade_time + overrun;
      }
      break;
    case not_started: break;
  }
}

void LogoFaderScreen::skip() {
  Impl& d = *impl_;
  if (!d.skippable || d.logos.empty()) return;
  d.logos.clear();
  if (d.completion) d.completion();
}

}  // namespace vorna::tindra
