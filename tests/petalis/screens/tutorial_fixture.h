#pragma once
// The tutorials' world: the game's application over a skin with the balloon's font, borders
// (left 10, right 20, top and bottom 8) and small opaque pictures for the exclamation mark (10
// by 10), the close image (8 by 8), the marker and the faders; the players and levels of the
// session tests; a session over the application with the player "Ann". The pointer is driven
// through the screen system as the window's messages would be.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include "lark/graphics/MemoryImage.h"
#include "petalis/screens/screens_fixture.h"
#include "petalis/session/GameSession.h"
#include "petalis/session/User.h"
#include "petalis/session/UsersManager.h"
#include "support/petalis/session/GameWorld.h"
#include "support/vorna/properties/StandardManagers.h"
#include "support/vorna/tindra/ScreenTestSupport.h"

namespace tutorial_test {

// A picture of one colour.
inline std::unique_ptr<Lark::MemoryImage> solid_image(int w, int h, uint32_t argb) {
  auto image = std::make_unique<Lark::MemoryImage>();
  image->Create(w, h);
  uint32_t* bits = image->GetBits();
  for (int i = 0; i < w * h; ++i) bits[i] = argb;
  image->MarkBitsChanged();
  return image;
}

class TutorialFixture : public session_test::SessionTest, public screens_test::GameScreensFixture {
 protected:
  TutorialFixture()
      : GameScreensFixture(
            "<tooltips><tooltip><font id=\"font\"/></tooltip></tooltips>"
            "<tutorial rotate_1=\"Turn them\"/>") {
    testing_support::StandardManagers::put(
        true, "root/tooltips/baloon/border",
        {{"left", "10"}, {"top", "8"}, {"right", "20"}, {"bottom", "8"}});
    // The balloons' frames and the dagger's other faces are optional: without them the balloon
    // has no frame and the dagger keeps its one face.
    skin.resources.counted_prefixes.push_back("root/tooltips/");
    skin.resources.counted_prefixes.push_back("root/dagger/");
    image("root/tutorial/exclamation_mark", 10, 10);
    image("root/dagger/normal", 8, 8);
    image("root/cell_skin/simple/selection_down", 30, 30);
    image("root/tutorial/gather_ctrl_fader", 20, 10);
    image("root/bouquets/roll", 20, 20);
    ann = session.users().create_user("Ann");
    session.set_user(ann);
    // The logical screen the start-up sets: pop-ups are centred on it.
    vorna::tindra::set_screen_dimensions(800, 600);
  }
  ~TutorialFixture() override {
    vorna::tindra::set_screen_dimensions(previous_screen_.width, previous_screen_.height);
  }

  void image(const std::string& id, int w, int h) {
    images_[id] = solid_image(w, h, 0xFFFFFFFFu);
    skin.resources.images[id] = images_[id].get();
  }

  void send(uint32_t message, uint32_t wparam, int x, int y) {
    app.screen_system().process_message(message, wparam, testing_support::at(x, y));
  }
  void move(int x, int y) { send(testing_support::kMouseMove, 0, x, y); }
  void left_click(int x, int y) {
    move(x, y);
    send(testing_support::kLeftDown, 1, x, y);
    send(testing_support::kLeftUp, 0, x, y);
  }
  void right_click(int x, int y) {
    move(x, y);
    send(testing_support::kRightDown, 2, x, y);
    send(0x205, 0, x, y);
  }
  // Calculations until the predicate holds, at most `limit`; whether it held.
  template <typename Predicate>
  bool run_until(Predicate done, int limit = 1000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      calculate();
    }
    return done();
  }

  vorna::math::Dimensions2<int> previous_screen_ = vorna::tindra::screen_dimensions();
  vorna::petalis::GameSession session{app};
  boost::shared_ptr<vorna::petalis::User> ann;

 private:
  std::map<std::string, std::unique_ptr<Lark::MemoryImage>> images_;
};

}  // namespace tutorial_test
