#pragma once
// A game world in a temporary folder: a small level file (an adventure of gather levels, a
// survival game), the players' folder, the sounds recorded, the high-score tables forgotten
// afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "petalis/board/GameSound.h"
#include "petalis/session/GamePaths.h"
#include "petalis/session/HighScoresData.h"
#include "support/platform/TempDir.h"
#include "vorna/Random.h"

namespace session_test {

// `n` places of a board in a level file, each "1" (open).
inline std::string open_cells(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += i ? ";1" : "1";
  return out;
}

// The small boards of the test level files: b6 (6 x 5, open), f6 (the fairy's: its two top-left
// places are bewitched, flags 1 | 2) and p3 (3 x 2, for puzzles).
inline std::string small_boards() {
  return R"(  <boards>
    <b6 width="6" height="5" cells=")" +
         open_cells(30) + R"(" position="150,100" dimensions="300,250"/>
    <f6 width="6" height="5" cells="3;3;)" +
         open_cells(28) + R"(" position="150,100" dimensions="300,250"/>
    <p3 width="3" height="2" cells="1;1;1;1;1;1" position="150,100" dimensions="150,100"/>
  </boards>
)";
}

inline std::string level_file_text() {
  return R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <boards>
    <b6 width="6" height="5" cells=")" +
         open_cells(30) + R"(" position="150,100" dimensions="300,250"/>
  </boards>
  <comb_sets><two small="2"/></comb_sets>
  <comb_prob small="1"/>
  <comb_price small="10" quadro="20" penta="30" large="40"/>
  <adventure board="b6" flowers_count="4" mode="gather_flowers" count="3" turns_to_ill="5"
             dead_limit="3">
    <prehistory enable="forest" money_prize="30" enable_bonuses="cut" bonus_prize="cut"
                enable_local_bonus="bomb" on_all_complete="sea;sky" disable="nowhere">
      <l1/>
      <l2 count="5" combs="2"/>
    </prehistory>
    <forest disable="all" enable="a;b" enable_mode="survival"/>
    <fairy_wood><l1/></fairy_wood>
    <odd><l mode="puzzle"/></odd>
    <ill><l turns_to_ill="1" dec_turns="0"/><l turns_to_ill="5" dec_turns="3"/></ill>
    <none_wanted><l count="0"/></none_wanted>
    <denied><l deny_local_bonus="bomb"/></denied>
    <market><l combs="2"/><l comb_set="two"/></market>
  </adventure>
  <survival board="b6" flowers_count="5" mode="survival" dead_limit="3">
    <survival><l/></survival>
  </survival>
  <survival_time time="90" enable_min="50"/>
</root>
)";
}

class SessionTest : public ::testing::Test {
 protected:
  SessionTest() {
    vorna::petalis::set_profiles_dir(profiles());
    vorna::petalis::set_levels_xml_path(dir_.write("levels.xml", level_file_text()));
    previous_ = vorna::petalis::set_game_sound_player(
        [this](const std::string& name) { sounds.push_back(name); });
    vorna::srand(1);
  }
  ~SessionTest() override {
    vorna::petalis::HighScoresData::release_all();
    vorna::petalis::set_game_sound_player(previous_);
    vorna::petalis::set_profiles_dir("");
    vorna::petalis::set_levels_xml_path("");
  }
  std::string profiles() const { return dir_.path().string() + "/profiles"; }

  testing_support::TempDir dir_;
  std::vector<std::string> sounds;

 private:
  vorna::petalis::GameSoundPlayer previous_;
};

}  // namespace session_test
