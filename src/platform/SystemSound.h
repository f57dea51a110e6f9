#pragma once
// Sounds played outside the program's own sound manager, as the system's sound player plays
// them: a WAV file (or its bytes) played once in the background on the process's audio device,
// at the device's own volume.
#include <cstddef>
#include <string>

namespace platform {

// Starts the WAV file (8- or 16-bit PCM, one or two channels) and returns at once; false when
// the file cannot be read or decoded or no audio device opens. A playing sound keeps the audio
// device open until it ends.
bool play_sound_file(const std::string& path);
// The same for a WAV file's bytes, already read (from the data archive, say); the bytes are
// copied, so the caller may let them go at once.
bool play_sound_data(const void* bytes, size_t size);

// How many sounds that play_sound_file started are still playing.
size_t playing_sound_files();

}  // namespace platform
