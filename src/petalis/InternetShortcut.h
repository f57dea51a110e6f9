#pragma once
// Internet shortcut files of the working folder ("website.url", "play.url"): a "URL=<address>"
// line in the "[InternetShortcut]" section. Only an http or https address is taken, and it is
// opened with the desktop's browser (platform/Links.h: one argument, no shell); a shortcut that
// names anything else (a file, a program, a script) is never followed. The working folder is
// the program's own folder, or the one "-changedir" names. Only a regular file is read, and
// without waiting: a named pipe or a device under the name never holds the game up.
#include <string>

namespace vorna::petalis {

// The shortcut's http or https address; empty without the file, or when it names none that may
// be opened. The file is read up to 64 KB: a line that runs past that without its end is not
// taken (an address is never opened cut short). A UTF-8 mark, spaces round the key and the
// value and the letter case of the section and the key do not matter.
std::string internet_shortcut_url(const std::string& file);

// Opens the shortcut's address with the desktop's browser; false when the file names no address
// that may be opened (logged, with the reason, when something is under the name) or the
// browser did not start (logged).
bool open_internet_shortcut(const std::string& file);

}  // namespace vorna::petalis
