#include "petalis/InternetShortcut.h"

#include <cerrno>
#include <cstddef>
#include <optional>
#include <sstream>

#include "lark/Helpers.h"
#include "platform/File.h"
#include "platform/Links.h"
#include "platform/SystemError.h"
#include "vorna/Log.h"

namespace vorna::petalis {
namespace {

constexpr size_t kShortcutFileLimit = 64 * 1024;

// What reading a shortcut found: its address, or why there is none. `why` is empty without
// the file (nothing to say) and when the address was found.
struct ShortcutAddress {
  std::string url;
  std::string why;
};

ShortcutAddress read_shortcut(const std::string& file) {
  // Read without waiting: a named pipe or a device under the name is refused, never waited on.
  std::optional<std::string> text = platform::read_regular_file(file, kShortcutFileLimit + 1);
  if (!text) {
    const int error = platform::last_error();
    if (error == ENOENT) return {};
    if (error == EINVAL || error == EISDIR) return {{}, "not a regular file"};
    return {{}, "cannot be read (" + platform::error_text(error) + ")"};
  }
  // A file that runs past the limit is read to it: a line that reaches it without its end may
  // be cut anywhere, so it is not taken at all.
  bool line_cut = false;
  if (text->size() > kShortcutFileLimit) {
    text->resize(kShortcutFileLimit);
    const size_t last_end = text->rfind('\n');
    text->resize(last_end == std::string::npos ? 0 : last_end + 1);
    line_cut = true;
  }
  if (text->rfind("\xEF\xBB\xBF", 0) == 0) text->erase(0, 3);  // a UTF-8 mark
  std::istringstream lines(*text);
  std::string line;
  bool in_section = false;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    line.erase(0, line.find_first_not_of(" \t"));
    if (!line.empty() && line.front() == '[') {
      in_section = Lark::Lower(line) == "[internetshortcut]";
      continue;
    }
    const size_t equals = line.find('=');
    if (!in_section || equals == std::string::npos) continue;
    std::string key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.pop_back();
    if (Lark::Lower(key) != "url") continue;
    std::string url = line.substr(equals + 1);
    url.erase(0, url.find_first_not_of(" \t"));
    if (platform::is_web_link(url)) return {url, {}};
    return {{}, "no http or https address"};
  }
  if (line_cut) return {{}, "no http or https address (a line runs past 64 KB)"};
  return {{}, "no http or https address"};
}

}  // namespace

std::string internet_shortcut_url(const std::string& file) { return read_shortcut(file).url; }

bool open_internet_shortcut(const std::string& file) {
  const ShortcutAddress address = read_shortcut(file);
  if (address.url.empty()) {
    if (!address.why.empty())
      channel::warning().line() << file << ": " << address.why << "; nothing opened" << std::endl;
    return false;
  }
  if (platform::open_web_link(address.url)) return true;
  channel::warning().line() << file << ": the browser did not start for " << address.url
                            << std::endl;
  return false;
}

}  // namespace vorna::petalis
