#pragma once
// What the writers of configuration and property files do around a save and after a failed
// load, so that a player's file is never lost: a damaged file is renamed aside instead of being
// overwritten, and the previous version of a file is kept as a backup before it is replaced.
#include <string>
#include <string_view>

namespace vorna::properties {

// Whether a name (of an element or an attribute) can be written into an XML file and read back
// as the same name: not empty, no control character or space, none of < > & " ' = / \\, neither
// of the non-characters U+FFFE and U+FFFF (in UTF-8; a file with a byte-order mark refuses them,
// and a name has no escapes), and not starting with ? or ! (which would make a processing
// instruction or a comment). Names read from a damaged file, or through character references,
// can hold anything; writers leave out what they cannot write.
bool is_writable_xml_name(std::string_view name);

// Renames a file that could not be read completely to path + ".bad", or a numbered ".bad.N"
// when that is taken (platform::set_file_aside: an older damaged copy is never replaced while
// there is room), so that the program can go on with what it read and its defaults while the
// original stays available. A file that the packed archive holds is not on the disk and is left
// alone. Logs what it did with the reason the file counts as damaged; true when the file was
// renamed (its new name then goes to `aside` when given).
bool set_aside_damaged_file(const std::string& path, const std::string& reason,
                            std::string* aside = nullptr);

// Writes the bytes to path + ".tmp" and renames that over the path (platform::replace_file), so
// the path holds either its old contents or all of the new ones, and a link planted under either
// name is replaced, never written through. A failure is logged with the path and the system's
// reason, and the temporary file removed; false then, with the system's error of the failed
// step kept as the thread's last error (platform::last_error).
bool write_file_replacing(const std::string& path, const std::string& bytes);

// Keeps a copy of the file as path + ".bak": the copy is written beside it and renamed over the
// old backup (platform::replace_file), so a failure leaves the old backup as it was. True when the
// file does not exist (nothing to keep) or the backup was made; a failure is logged.
bool back_up_file(const std::string& path);

}  // namespace vorna::properties
