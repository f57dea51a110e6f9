// An internet shortcut ("website.url", "play.url") over any bytes: its address is either none or
// an http or https address with no blank or control character that could reach the browser as
// a second argument.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzFiles.h"
#include "FuzzLog.h"
#include "petalis/InternetShortcut.h"
#include "platform/Links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_support::keep_log_closed();
  static fuzz_support::FuzzFiles files("internet_shortcut");
  if (!files.write(".url", data, size)) return 0;
  const std::string url = vorna::petalis::internet_shortcut_url(files.path(".url"));
  if (url.empty()) return 0;
  if (url.size() > size) __builtin_trap();
  if (!platform::is_web_link(url)) __builtin_trap();
  return 0;
}
