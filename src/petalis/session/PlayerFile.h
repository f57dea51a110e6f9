#pragma once
// The players' files (users, their records, saved games, high-score tables) are binary object
// streams: the stream header, then the data. They are written whole into memory and then to a
// temporary file that replaces the old one, so a failed write keeps the old file; a file that
// was read and turned out damaged is renamed aside (".bad") so that nothing of it is lost, and
// the caller goes on with its defaults. A file that exists but cannot be opened at all is not
// damaged: it stays where it is and is not written over for the rest of the run. The player
// hears of such a file, and of a save that failed (PlayerNotices.h).
#include <functional>
#include <string>

#include "vorna/stream.h"

namespace vorna::petalis {

// A run that must leave the players' files as they are (the screen saver, which runs beside the
// game and does not hold its data): from now on nothing is written (write_player_file answers
// false) and a damaged file is read as damaged but stays where it is. Off until set.
void keep_player_files(bool kept);
bool player_files_kept();

// Writes the header and what `write` puts into the stream (failures raise inside it) to the
// path, creating the folders on the way. False, with a log line, when anything failed; the old
// file then stays as it was. A failure to write the file is noted for the player; a file that
// could not be opened for reading in this run is not written (false).
bool write_player_file(const std::string& path, const std::function<void(io::OStream&)>& write);

enum class PlayerFileRead {
  loaded,      // read to its end
  missing,     // no file there
  damaged,     // opened but not read completely (or with bytes after its data): set aside
  unreadable,  // there, but it could not be opened: left as it is, noted for the player
};

// Opens the file, reads the header and runs `read` with every stream failure raising; the data
// must end exactly where the reader stops. A damaged file is renamed to path + ".bad" (or a
// numbered ".bad.N"; its new name goes to `aside` when given) with a log line naming `what`;
// what `read` took before the failure is the caller's to keep or drop.
PlayerFileRead read_player_file(const std::string& path, const char* what,
                                const std::function<void(io::IStream&)>& read,
                                std::string* aside = nullptr);

// The bytes of a stream with its header and the data `write` puts in; raises when the data
// cannot be written. The golden-byte tests and the savers share it.
std::string player_file_bytes(const std::function<void(io::OStream&)>& write);

}  // namespace vorna::petalis
