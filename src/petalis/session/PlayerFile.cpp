#include "petalis/session/PlayerFile.h"

#include <exception>
#include <sstream>

#include "platform/File.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/xml/FileSafety.h"

namespace vorna::petalis {

std::string player_file_bytes(const std::function<void(io::OStream&)>& write) {
  std::stringbuf buffer(std::ios::out);
  io::OStream out(&buffer);
  out.set_exceptions(io::Stream::kSavedDataMask);
  out.write_header();
  write(out);
  out.flush();
  return buffer.str();
}

bool write_player_file(const std::string& path, const std::function<void(io::OStream&)>& write) {
  std::string bytes;
  try {
    bytes = player_file_bytes(write);
  } catch (const std::exception& error) {
    channel::io_error().line() << "'" << path << "' was not saved: " << error.what() << std::endl;
    return false;
  }
  create_directories(path.c_str());
  return properties::write_file_replacing(path, bytes);
}

PlayerFileRead read_player_file(const std::string& path, const char* what,
                                const std::function<void(io::IStream&)>& read) {
  if (!platform::path_exists(path)) return PlayerFileRead::missing;
  std::string damage;
  try {
    io::IFStream in(path.c_str(), 1, io::Stream::kSavedDataMask);
    read(in);
    if (const long long left = in.remaining(); left != 0)
      damage = left > 0 ? std::to_string(left) + " bytes follow the data" : "its end is unknown";
  } catch (const std::exception& error) {
    damage = error.what();
  }
  if (damage.empty()) return PlayerFileRead::loaded;
  channel::io_warning().line() << "The " << what << " '" << path << "' cannot be read: " << damage
                               << std::endl;
  properties::set_aside_damaged_file(path, damage);
  return PlayerFileRead::damaged;
}

}  // namespace vorna::petalis
