#pragma once
// A sound service that records every call and installs itself while it lives. Sounds load
// when their name is in the set of loadable names (all names when the set is empty); handles
// count from 1 and play until stopped or until the test ends them.
#include <set>
#include <string>
#include <vector>

#include "vorna/tindra/a3d/Sounds.h"

namespace anim_test {

class FakeSounds : public vorna::tindra::a3d::SoundService {
 public:
  FakeSounds() { vorna::tindra::a3d::set_sound_service(this); }
  ~FakeSounds() override { vorna::tindra::a3d::set_sound_service(nullptr); }
  FakeSounds(const FakeSounds&) = delete;
  FakeSounds& operator=(const FakeSounds&) = delete;

  int load_sound(const std::string& name, bool force) override {
    calls.push_back("load " + name + (force ? " forced" : ""));
    if (!loadable.empty() && !loadable.count(name)) return -1;
    loaded.push_back(name);
    return int(loaded.size()) - 1;
  }
  int play_sound_id(int id, bool loop) override {
    calls.push_back("play " + std::to_string(id) + (loop ? " loop" : ""));
    playing.insert(++last_handle);
    return last_handle;
  }
  void fade_in_sound(int handle, float) override {
    calls.push_back("fade in " + std::to_string(handle));
  }
  void fade_out_sound(int handle, bool stop, float) override {
    calls.push_back("fade out " + std::to_string(handle) + (stop ? " stop" : ""));
  }
  void stop_sound(int handle) override {
    calls.push_back("stop " + std::to_string(handle));
    playing.erase(handle);
  }
  bool is_playing(int handle) override { return playing.count(handle) != 0; }

  std::set<std::string> loadable;
  std::vector<std::string> loaded;  // a sound's id is its place here
  std::vector<std::string> calls;
  std::set<int> playing;
  int last_handle = 0;
};

}  // namespace anim_test
