/*
 * Works out the process, per-user and product folders and holds them in one static record, and
 * maps resource paths into a language folder. compute fills the record on its first call that
 * finds no process path and logs the result. set_postfix and product_file_path call it, while the
 * plain accessors return whatever is held, which is empty before then.
 */
#include "vorna/tindra/base/PathManager.h"

#include <locale>

#include <boost/algorithm/string/case_conv.hpp>

#include "platform/Folders.h"
#include "vorna/Log.h"
#include "vorna/Path.h"
#include "vorna/tindra/base/Language.h"

namespace vorna::tindra {
namespace {

struct Paths {
  PathString process;
  PathString user;
  PathString product;
  std::string postfix;
};

Paths& paths() {
  static Paths p;
  return p;
}

void compute() {
  Paths& p = paths();
  // A non-empty process path marks the record as computed, so later calls change nothing.
  if (!p.process.empty()) return;
  PathString module;
  module_file_path(module);
  int slash = module.find_last_of("\\/", module.size());
  // Everything up to and including the last slash is kept: "C:\game\run.exe" gives "C:\game\".
  p.process.assign(module.c_str(), module.c_str() + slash + 1);

  // Without the per-user folder (it could not be made) there is no user or product path: the
  // files that belong there are then neither read nor written, never put elsewhere.
  p.user = app_data_path();
  if (!p.user.empty()) p.user.append("/");

  if (!p.postfix.empty() && !p.user.empty()) {
    p.product = p.user;
    p.product.append(p.postfix.c_str());
    if (p.product.find_last_of("/", p.product.size()) != p.product.size() - 1)
      p.product.append("/");
    platform::create_private_folders(p.product.str());
  }

  const LogChannel& log = channel::path_manager();
  log.line() << "Postfix: " << p.postfix << std::endl;
  log.line() << "Process path: " << p.process.c_str() << std::endl;
  log.line() << "System's user path: " << p.user.c_str() << std::endl;
  log.line() << "System's product path: " << p.product.c_str() << std::endl;
}

}  // namespace

void PathManager::set_postfix(const std::string& postfix) {
  paths().postfix = postfix;
  compute();
}

std::string PathManager::product_file_path(const std::string& name) {
  compute();
  const Paths& p = paths();
  if (!p.product.empty()) return p.product.str() + name;
  // A postfix without a product folder gives an empty path rather than one under the process
  // folder.
  return p.postfix.empty() ? p.process.str() + name : std::string();
}

std::string PathManager::resource_local_path(const std::string& path) {
  // Only ASCII letters change: the C locale knows no others.
  const std::string lower = boost::algorithm::to_lower_copy(path, std::locale::classic());
  size_t at = lower.find("data");
  if (at != 0) {
    const std::string process = paths().process.str();
    size_t in_process = process.rfind("data");
    // The search in the lowered path starts at the offset just past the last "data" in the process
    // path.
    at = in_process == std::string::npos ? std::string::npos : lower.find("data", in_process + 4);
  }
  if (at == std::string::npos) return path;
  // With language "en", "Data/Textures/A.png" becomes "data/en/textures/a.png"; the tail comes
  // from the lowered copy.
  return "data/" + language() + lower.substr(at + 4);
}

std::string PathManager::process_path() { return paths().process.str(); }
std::string PathManager::user_path() { return paths().user.str(); }
std::string PathManager::product_path() { return paths().product.str(); }
std::string PathManager::postfix() { return paths().postfix; }

}  // namespace vorna::tindra
