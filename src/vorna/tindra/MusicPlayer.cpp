/*
 * Plays a list of songs through the sound host's music interface, with all state held in Impl.
 * Play and next fade the current song out into the fading list and fade a newly loaded song in.
 * Update, called once per frame, unloads songs whose fades have ended and moves on when the
 * current song stops. current_song is -1 whenever nothing plays. Every song put into fading is
 * unloaded later by drop_finished_fades, which the destructor also runs.
 */
#include "vorna/tindra/MusicPlayer.h"

#include <list>

#include "lark/data/PakFile.h"
#include "lark/sound/MusicInterface.h"
#include "lark/sound/SoundManager.h"
#include "vorna/Log.h"
#include "vorna/Profiler.h"
#include "vorna/Random.h"
#include "vorna/tindra/SoundRegistry.h"

namespace vorna::tindra {

struct MusicPlayer::Impl {
  bool playing = false;
  bool paused = false;
  // Kept as int; any value other than sequential or random makes next_song stop choosing.
  int order = sequential;
  std::vector<std::string> play_list;
  // Song id from load_music, or -1; current_index keeps the list position even when that load
  // failed.
  int current_song = -1;
  int current_index = -1;
  // Songs faded out or stopped but not yet unloaded.
  std::list<int> fading;
  double fade_in_speed = 0.002;
  double fade_out_speed = 0.002;
  std::string play_list_path;

  Lark::MusicInterface* music() const {
    SoundHost* host = sound_host();
    return host ? host->music_interface() : nullptr;
  }

  bool sound_ready() const {
    SoundHost* host = sound_host();
    Lark::SoundManager* sounds = host ? host->sound_manager() : nullptr;
    return sounds && sounds->IsReady();
  }

  void fade_out_current() {
    if (current_song == -1) return;
    // The song joins fading even without a music interface, so it is still unloaded later.
    if (Lark::MusicInterface* m = music()) m->FadeOut(current_song, true, fade_out_speed);
    fading.push_back(current_song);
    current_song = -1;
  }

  int following(int index) const {
    const int size = int(play_list.size());
    // Wraps around: -1 or the last index gives 0, so a list of 3 plays 0, 1, 2, 0.
    return index < 0 || index >= size - 1 ? 0 : index + 1;
  }

  void next_song() {
    if (!sound_ready()) return;
    // The current song fades out before the list is checked, so next on an empty list still
    // silences the music.
    fade_out_current();
    if (play_list.empty()) return;
    // One round at most: a song that does not load is passed over for the next.
    for (size_t tries = 0; tries < play_list.size(); ++tries) {
      int index;
      if (order == sequential)
        index = following(current_index);
      else if (order == random)
        index = vorna::rand() % int(play_list.size());
      else
        return;
      current_index = index;
      current_song = load_music(play_list[size_t(index)]);
      // A failed load leaves current_song at -1, and update does nothing while it is -1; after a
      // full round of failures the music stays silent.
      if (current_song == -1) continue;
      if (Lark::MusicInterface* m = music()) m->FadeIn(current_song, 0, fade_in_speed, true);
      return;
    }
  }

  void drop_finished_fades() {
    Lark::MusicInterface* m = music();
    for (auto it = fading.begin(); it != fading.end();) {
      // Without a music interface no song counts as playing, so every fading song is unloaded.
      if (m && m->IsPlaying(*it)) {
        ++it;
        continue;
      }
      unload_music(*it);
      it = fading.erase(it);
    }
  }
};

MusicPlayer::MusicPlayer() : impl_(std::make_unique<Impl>()) {}

MusicPlayer::~MusicPlayer() {
  // Moving the current song into fading lets the sweep below unload it.
  stop_now();
  impl_->drop_finished_fades();
}

bool MusicPlayer::load_play_list(const std::string& path) {
  ArchiveFile* file = PakFileOpen(path.c_str(), "rb");
  // Nothing changes before the file opens; after that the old list is replaced, even by an empty
  // one.
  if (!file) return false;
  Impl& p = *impl_;
  p.play_list_path = path;
  p.play_list.clear();
  std::string line;
  auto finish_line = [&] {
    // Stripping a trailing CR makes CR-LF files yield the same names as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A NUL would cut the name short where the song is opened: another file would play than
    // the one the line names, so the damaged line is passed over.
    if (line.find('\0') != std::string::npos) {
      vorna::channel::io_warning().line()
          << "'" << path << "': a line of the play list holds a NUL byte and is passed over"
          << std::endl;
    } else if (!line.empty()) {
      p.play_list.push_back(line);
    }
    line.clear();
  };
  // PakFileGetChar answers -1 at the end; a last line without a newline is kept by the finish_line
  // after the loop.
  for (int c = PakFileGetChar(file); c != -1; c = PakFileGetChar(file)) {
    if (c == '\n')
      finish_line();
    else
      line.push_back(char(c));
  }
  finish_line();
  PakFileClose(file);
  return true;
}

void MusicPlayer::play() {
  impl_->playing = true;
  impl_->next_song();
}

void MusicPlayer::stop() {
  ProfileScope scope("MusicPlayer::stop()");
  impl_->playing = false;
  impl_->fade_out_current();
  // Reset so sequential play starts again from index 0, because following(-1) is 0.
  impl_->current_index = -1;
}

void MusicPlayer::next() { impl_->next_song(); }

void MusicPlayer::pause() {
  impl_->paused = true;
  pause_all_music();
}

void MusicPlayer::resume() {
  impl_->paused = false;
  resume_all_music();
}

void MusicPlayer::stop_now() {
  Impl& p = *impl_;
  if (p.current_song == -1) return;
  // Unlike stop, this leaves playing true, but update idles until play or next starts a song.
  music_stop(p.current_song);
  p.fading.push_back(p.current_song);
  p.current_song = -1;
}

void MusicPlayer::update() {
  ProfileScope scope("MusicPlayer::update()");
  Impl& p = *impl_;
  // Fading songs are only swept while a song is current and unpaused, or in the destructor.
  if (!p.playing || p.current_song == -1 || p.paused) return;
  p.drop_finished_fades();
  if (!music_is_playing(p.current_song)) p.next_song();
}

bool MusicPlayer::is_playing() const { return impl_->playing; }
bool MusicPlayer::is_paused() const { return impl_->paused; }
void MusicPlayer::set_fade_in_speed(double speed) { impl_->fade_in_speed = speed; }
void MusicPlayer::set_fade_out_speed(double speed) { impl_->fade_out_speed = speed; }
int MusicPlayer::order() const { return impl_->order; }
void MusicPlayer::set_order(int order) { impl_->order = order; }
const std::vector<std::string>& MusicPlayer::play_list() const { return impl_->play_list; }
int MusicPlayer::current_song() const { return impl_->current_song; }
int MusicPlayer::current_index() const { return impl_->current_index; }

}  // namespace vorna::tindra
