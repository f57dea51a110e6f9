#include "vorna/xml/FileSafety.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "vorna/File.h"
#include "vorna/Log.h"

namespace vorna::properties {

bool is_writable_xml_name(std::string_view name) {
  if (name.empty() || name.front() == '?' || name.front() == '!') return false;
  // The non-characters U+FFFE and U+FFFF in UTF-8: a reference to one reads into a name, but the
  // name is written as it is, and a file with a byte-order mark refuses them.
  if (name.find("\xEF\xBF\xBE") != std::string_view::npos ||
      name.find("\xEF\xBF\xBF") != std::string_view::npos)
    return false;
  for (const char c : name) {
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    switch (c) {
      case '<':
      case '>':
      case '&':
      case '"':
      case '\'':
      case '=':
      case '/':
      case '\\': return false;
      default: break;
    }
  }
  return true;
}

bool set_aside_damaged_file(const std::string& path, const std::string& reason,
                            std::string* aside_name) {
  if (PakInterfaceBase* pak = FindPakInterface(); pak && pak->IsPacked(path)) return false;
  const std::string disk_path = pak::DiskPath(path);
  const std::optional<std::string> aside = platform::set_file_aside(disk_path);
  if (!aside) {
    channel::io_error().line() << "'" << path << "' is damaged (" << reason
                               << ") and could not be renamed aside: "
                               << platform::error_text(platform::last_error()) << std::endl;
    return false;
  }
  channel::io_warning().line() << "'" << path << "' is damaged (" << reason
                               << "); it was renamed to '" << *aside
                               << "' and what could be read of it is used" << std::endl;
  if (aside_name) *aside_name = *aside;
  return true;
}

bool write_file_replacing(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".tmp";
  vorna::File file;
  bool ok = file.open(temporary.c_str(),
                      vorna::open_mode::out | vorna::open_mode::trunc | vorna::open_mode::binary);
  const char* step = "cannot be created";
  if (ok && !bytes.empty()) {
    ok = file.write(bytes.data(), int(bytes.size())) == int(bytes.size());
    step = "cannot be written";
  }
  if (ok) {
    ok = file.flush() && file.close();
    step = "cannot be written";
  }
  if (ok) {
    ok = platform::move_file(temporary, path, true);
    step = "cannot replace the file";
  }
  if (ok) return true;
  const int error = platform::last_error();
  file.close();
  platform::delete_file(temporary);
  channel::io_error().line() << "'" << path << "' was not saved: '" << temporary << "' " << step
                             << ": " << platform::error_text(error) << std::endl;
  platform::set_last_error(error);
  return false;
}

bool back_up_file(const std::string& path) {
  const std::string disk_path = pak::DiskPath(path);
  if (!platform::path_exists(disk_path)) return true;
  const std::string backup = disk_path + ".bak";
  const std::string copy = backup + ".tmp";
  std::error_code error;
  std::filesystem::copy_file(disk_path, copy, std::filesystem::copy_options::overwrite_existing,
                             error);
  if (!error && platform::move_file(copy, backup, true)) return true;
  platform::delete_file(copy);
  channel::io_warning().line() << "No backup of '" << path << "' could be made" << std::endl;
  return false;
}

}  // namespace vorna::properties
