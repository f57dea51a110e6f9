#include "vorna/xml/FileSafety.h"

#include <filesystem>
#include <system_error>

#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"
#include "platform/File.h"
#include "vorna/Log.h"

namespace vorna::tindra {

bool is_writable_xml_name(std::string_view name) {
  if (name.empty() || name.front() == '?' || name.front() == '!') return false;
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

bool set_aside_damaged_file(const std::string& path) {
  if (PakInterfaceBase* pak = FindPakInterface(); pak && pak->IsPacked(path)) return false;
  const std::string disk_path = pak::DiskPath(path);
  const std::string aside = disk_path + ".bad";
  if (!platform::move_file(disk_path, aside, true)) {
    channel::io_error().line() << "'" << path << "' is damaged and could not be renamed to '"
                               << aside << "'" << std::endl;
    return false;
  }
  channel::io_warning().line() << "'" << path << "' is damaged; it was renamed to '" << aside
                               << "' and what could be read of it is used" << std::endl;
  return true;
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

}  // namespace vorna::tindra
