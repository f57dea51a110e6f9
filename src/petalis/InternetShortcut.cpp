#include "petalis/InternetShortcut.h"

#include <cstddef>
#include <fstream>
#include <sstream>

#include "lark/Helpers.h"
#include "platform/Links.h"
#include "vorna/Log.h"

namespace vorna::petalis {
namespace {

constexpr size_t kShortcutFileLimit = 64 * 1024;

}  // namespace

std::string internet_shortcut_url(const std::string& file) {
  if (!Lark::FileExists(file)) return {};
  std::ifstream in(file, std::ios::binary);
  std::string text(kShortcutFileLimit, '\0');
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(size_t(in.gcount()));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // a UTF-8 mark
  std::istringstream lines(text);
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
    return platform::is_web_link(url) ? url : std::string();
  }
  return {};
}

bool open_internet_shortcut(const std::string& file) {
  const std::string url = internet_shortcut_url(file);
  if (url.empty()) {
    if (Lark::FileExists(file))
      channel::warning().line() << file << ": no http or https address; nothing opened"
                                << std::endl;
    return false;
  }
  if (platform::open_web_link(url)) return true;
  channel::warning().line() << file << ": the browser did not start for " << url << std::endl;
  return false;
}

}  // namespace vorna::petalis
