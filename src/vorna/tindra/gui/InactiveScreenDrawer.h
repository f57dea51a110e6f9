#pragma once
// A screen under dialogs turns grey: the drawer lies over the screen's root control and, while
// only modal screens are above the screen, draws a grey copy of the screen fading in. Whether a
// screen gets a drawer is read from the properties skin at the screen's skin path +
// "/InactiveScreenDrawer/BlackAndWhite" ("enabled", and "alpha_inc_time", the seconds the copy
// takes to become opaque).
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "vorna/tindra/gui/Control.h"

namespace Lark {
class Image;
class MemoryImage;
}  // namespace Lark

namespace vorna::tindra {

class BasicScreen;

class InactiveScreenDrawer : public Control {
 public:
  // A child of the screen's root control, without a name.
  explicit InactiveScreenDrawer(BasicScreen* screen);
  ~InactiveScreenDrawer() override;
  BasicScreen* screen() const { return screen_; }
  // True while the drawer's picture lies over the whole screen, which then need not draw its
  // background or itself; this plain drawer draws nothing and never covers it.
  virtual bool covers_screen() const { return false; }

 private:
  BasicScreen* screen_;
};

// The toolkit names its drawer kinds after the look they give.
class InactiveScreenDrawer_BlackAndWhite  // NOLINT(readability-identifier-naming)
    : public InactiveScreenDrawer {
 public:
  InactiveScreenDrawer_BlackAndWhite(BasicScreen* screen, const std::string& key_path);
  ~InactiveScreenDrawer_BlackAndWhite() override;

  void on_update(float dt) override;
  void on_draw(Lark::Graphics* g) override;
  // While it holds its grey copy (from the update that takes it until the screen is uncovered).
  bool covers_screen() const override;

  Lark::Image* grey_image() const;
  // 0 to 255.
  float alpha() const { return alpha_; }
  float alpha_increase_time() const { return alpha_increase_time_; }

 private:
  std::unique_ptr<Lark::MemoryImage> grey_;
  float alpha_ = 0;
  float alpha_increase_time_ = 1;
};

// The drawer the properties ask for at the screen's key path, or empty.
boost::shared_ptr<InactiveScreenDrawer> make_inactive_screen_drawer(BasicScreen* screen);

// Every pixel's red, green and blue become their integer mean; alpha stays.
void convert_to_grey(Lark::MemoryImage* image);

}  // namespace vorna::tindra
