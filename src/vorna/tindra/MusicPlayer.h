#pragma once
// The background music: the songs of a play list, one after another, each faded in as it
// starts while the one before fades out, round the list again and again. Songs go through the
// sound registry's song functions (vorna/tindra/SoundRegistry.h).
//
// The play list is plain text, one song file name per line; lines may end in LF or CR-LF, and
// empty lines, and lines holding a NUL byte, are skipped. A song that does not load is passed over
// for the next one; when no song of the list loads the music falls silent until play or next is
// called again.
#include <memory>
#include <string>
#include <vector>

namespace vorna::tindra {

class MusicPlayer {
 public:
  enum Order { sequential = 0, random = 1 };

  MusicPlayer();
  // Stops the current song at once and unloads the fading songs that have fallen silent.
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // False, with the player unchanged, when the file cannot be opened.
  bool load_play_list(const std::string& path);
  // Starts playing with the next song.
  void play();
  // Fades the current song out and stops choosing songs.
  void stop();
  // The next song at once.
  void next();
  void pause();
  void resume();
  // Stops the current song without fading.
  void stop_now();
  // Once per frame: unloads faded songs and starts the next song when the current one ended.
  void update();

  bool is_playing() const;
  bool is_paused() const;
  void set_fade_in_speed(double speed);
  void set_fade_out_speed(double speed);
  int order() const;
  // Any value other than sequential or random stops the choosing of songs.
  void set_order(int order);
  const std::vector<std::string>& play_list() const;
  // The song id now playing, -1 for none, and its index in the list.
  int current_song() const;
  int current_index() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorna::tindra
