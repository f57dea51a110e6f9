// The board's sounds reach the toolkit's sound registry unless a player is installed.
#include "petalis/board/GameSound.h"

#include <gtest/gtest.h>

#include "support/vorna/tindra/FakeAudio.h"

namespace {

using namespace vorna::petalis;

TEST(GameSound, PlaysThroughTheSoundRegistryOnceAndForced) {
  testing_support::FakeAudio audio;
  audio.sounds.present.insert("data/sounds/board/rotate");
  // An empty player sends sounds to the registry; the player it replaces is kept and put back at
  // the end so later tests still see it.
  const GameSoundPlayer previous = set_game_sound_player(GameSoundPlayer());
  play_game_sound("/board/rotate");
  play_game_sound("/board/rotate");
  // The second call makes a second instance even though the first one is still playing.
  ASSERT_EQ(audio.sounds.instances.size(), 2u) << "played again while the first still plays";
  EXPECT_FALSE(audio.sounds.instances[0]->looping);
  EXPECT_TRUE(audio.sounds.instances[1]->playing);

  std::vector<std::string> heard;
  // An installed player gets the full registry name, and the registry gets no new instance.
  set_game_sound_player([&heard](const std::string& name) { heard.push_back(name); });
  play_game_sound("/bonuses/cut");
  EXPECT_EQ(heard, (std::vector<std::string>{"data/sounds/bonuses/cut"}));
  EXPECT_EQ(audio.sounds.instances.size(), 2u);
  set_game_sound_player(previous);
}

}  // namespace
