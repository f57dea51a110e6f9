/*
 * Saves and loads the players' binary files and holds the run-wide switch that forbids writing
 * them. A save builds every byte in memory first, so a failing writer leaves the disk untouched,
 * then hands the bytes to the replacing write. A load sorts its outcome into missing, loaded,
 * damaged or unreadable. Both go through player_notices: a load records a file it could not open,
 * and a later save of that path is then skipped.
 */
#include "petalis/session/PlayerFile.h"

#include <exception>
#include <sstream>

#include "petalis/session/PlayerNotices.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/xml/FileSafety.h"

namespace vorna::petalis {
namespace {

bool& files_kept() {
  static bool kept = false;
  return kept;
}

}  // namespace

void keep_player_files(bool kept) { files_kept() = kept; }
bool player_files_kept() { return files_kept(); }

std::string player_file_bytes(const std::function<void(io::OStream&)>& write) {
  std::stringbuf buffer(std::ios::out);
  io::OStream out(&buffer);
  // Every stream failure raises, so a half-written object ends in write_player_file's catch and
  // never reaches the disk as a short file.
  out.set_exceptions(io::Stream::kSavedDataMask);
  out.write_header();
  write(out);
  out.flush();
  return buffer.str();
}

bool write_player_file(const std::string& path, const std::function<void(io::OStream&)>& write) {
  if (files_kept()) {
    channel::io_warning().line() << "'" << path << "' was not saved: this run leaves the players' "
                                 << "files as they are" << std::endl;
    return false;
  }
  if (player_notices().is_unreadable(path)) {
    channel::io_warning().line() << "'" << path
                                 << "' was not saved: it could not be read in this run and is "
                                    "kept as it is"
                                 << std::endl;
    return false;
  }
  std::string bytes;
  try {
    bytes = player_file_bytes(write);
  } catch (const std::exception& error) {
    channel::io_error().line() << "'" << path << "' was not saved: " << error.what() << std::endl;
    return false;
  }
  create_directories(path.c_str());
  if (properties::write_file_replacing(path, bytes)) return true;
  // The replacing write failed, and the system's last error becomes the player's notice;
  // note_not_saved keeps only the first such failure of the run.
  player_notices().note_not_saved(path, platform::error_text(platform::last_error()));
  return false;
}

PlayerFileRead read_player_file(const std::string& path, const char* what,
                                const std::function<void(io::IStream&)>& read, std::string* aside) {
  if (!platform::path_exists(path)) return PlayerFileRead::missing;
  std::string damage;
  io::IFStream in;
  try {
    in.open(path.c_str(), 1, io::Stream::kSavedDataMask);
    read(in);
    // A positive remaining() means unread bytes after the data, and a negative one means the
    // stream cannot tell where it ends; both count as damage.
    if (const long long left = in.remaining(); left != 0)
      damage = left > 0 ? std::to_string(left) + " bytes follow the data" : "its end is unknown";
  } catch (const std::exception& error) {
    damage = error.what();
  }
  if (damage.empty()) return PlayerFileRead::loaded;
  if (!in.is_open()) {
    // Not read at all: nothing says the file is damaged, so it stays where it is.
    const std::string reason = platform::error_text(in.file_buf.file().error_info()->code);
    channel::io_error().line() << "The " << what << " '" << path << "' cannot be opened (" << reason
                               << "); it is left as it is and not written over" << std::endl;
    player_notices().note_unreadable(path, reason);
    return PlayerFileRead::unreadable;
  }
  channel::io_warning().line() << "The " << what << " '" << path << "' cannot be read: " << damage
                               << std::endl;
  // With the files kept, the file is still reported as damaged but is not renamed aside.
  if (!files_kept()) properties::set_aside_damaged_file(path, damage, aside);
  return PlayerFileRead::damaged;
}

}  // namespace vorna::petalis
