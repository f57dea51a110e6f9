/*
 * Implements the save-safety helpers that configuration writers call: a check that a name can be
 * written, renaming a damaged file aside, writing through a temporary file that replaces the
 * target, and keeping a backup. The rename and the backup first pass the path through
 * pak::DiskPath, while write_file_replacing uses the path exactly as given. Failures are logged,
 * and write_file_replacing also leaves the failed step's system error as the last error. The
 * backup reads the whole file into memory and writes it with the same replace routine as a save.
 */
#include "vorna/xml/FileSafety.h"

#include <optional>

#include "lark/data/PakFormat.h"
#include "lark/data/PakInterface.h"
#include "platform/File.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"

namespace vorna::properties {
namespace {

// The whole file (the files backed up are small); nothing when it cannot be read.
std::optional<std::string> read_file_to_back_up(const std::string& path) {
  const platform::FileHandle file = platform::open_file(
      path, platform::kAccessRead, platform::Sharing::all, platform::Creation::open_existing);
  // A file that cannot be opened gives no bytes, so back_up_file logs that no backup was made.
  if (file == platform::kInvalidFile) return std::nullopt;
  std::string bytes;
  char chunk[16384];
  int64_t got = 0;
  // Reads 16 KiB at a time until read_file answers 0 (end) or a negative number (error); the loop
  // also stops on an error, leaving got negative.
  while ((got = platform::read_file(file, chunk, sizeof chunk)) > 0)
    bytes.append(chunk, size_t(got));
  platform::close_file(file);
  // A read error drops the bytes read so far, so a truncated copy is never written over a good
  // backup.
  if (got < 0) return std::nullopt;
  return bytes;
}

}  // namespace

bool is_writable_xml_name(std::string_view name) {
  // A leading '?' or '!' would be read back as a processing instruction or a comment, not as an
  // element.
  if (name.empty() || name.front() == '?' || name.front() == '!') return false;
  // The non-characters U+FFFE and U+FFFF in UTF-8: a reference to one reads into a name, but the
  // name is written as it is, and a file with a byte-order mark refuses them.
  if (name.find("\xEF\xBF\xBE") != std::string_view::npos ||
      name.find("\xEF\xBF\xBF") != std::string_view::npos)
    return false;
  for (const char c : name) {
    // Bytes above 0x7F pass, so UTF-8 names are kept: "é" is 0xC3 0xA9, both above 0x20 as
    // unsigned and neither 0x7F.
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
  // A file held by the packed archive has no disk copy to rename, so it is left alone and false is
  // answered.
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
  // Starts at create, which is the step reported if replace_file fails without setting it.
  platform::ReplaceStep failed = platform::ReplaceStep::create;
  if (platform::replace_file(path, bytes, &failed)) return true;
  // Taken at once because the logging below may change the last error; it is restored at the end
  // for the caller.
  const int error = platform::last_error();
  const char* step = failed == platform::ReplaceStep::create  ? "cannot be created"
                     : failed == platform::ReplaceStep::write ? "cannot be written"
                                                              : "cannot replace the file";
  channel::io_error().line() << "'" << path << "' was not saved: '" << path
                             << platform::kTemporarySuffix << "' " << step << ": "
                             << platform::error_text(error) << std::endl;
  platform::set_last_error(error);
  return false;
}

bool back_up_file(const std::string& path) {
  const std::string disk_path = pak::DiskPath(path);
  // No file on the disk means there is nothing to keep, which counts as success.
  if (!platform::path_exists(disk_path)) return true;
  // The copy replaces the old backup as any save does.
  const std::optional<std::string> bytes = read_file_to_back_up(disk_path);
  if (bytes && platform::replace_file(disk_path + ".bak", *bytes)) return true;
  channel::io_warning().line() << "No backup of '" << path << "' could be made" << std::endl;
  return false;
}

}  // namespace vorna::properties
