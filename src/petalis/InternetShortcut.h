#pragma once
// Internet shortcut files of the working folder ("website.url", "play.url"): a "URL=<address>"
// line in the "[InternetShortcut]" section. Only an http or https address is taken, and it is
// opened with the desktop's browser (platform/Links.h: one argument, no shell); a shortcut that
// names anything else (a file, a program, a script) is never followed.
#include <string>

namespace vorna::petalis {

// The shortcut's http or https address; empty without the file, or when it names none that may
// be opened. The file is read up to 64 KB; a UTF-8 mark, spaces round the key and the value and
// the letter case of the section and the key do not matter.
std::string internet_shortcut_url(const std::string& file);

// Opens the shortcut's address with the desktop's browser; false when the file names no address
// that may be opened (logged when the file exists) or the browser did not start (logged).
bool open_internet_shortcut(const std::string& file);

}  // namespace vorna::petalis
