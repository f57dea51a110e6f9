/*
 * Keeps at most one dlopen handle: load releases any earlier one and refuses a path not starting
 * with '/'. On failure it records the loader's text and sets an errno code.
 */
#include "platform/Library.h"

#include <dlfcn.h>

#include <cerrno>

#include "platform/SystemError.h"

namespace platform {

Library::~Library() { unload(); }

bool Library::load(const std::string& absolute_path) {
  unload();
  error_.clear();
  if (absolute_path.empty() || absolute_path[0] != '/') {
    error_ = "not an absolute path: " + absolute_path;
    set_last_error(EINVAL);
    return false;
  }
  // RTLD_NOW binds every symbol at load, so an unresolved dependency fails this call rather than a
  // later one.
  handle_ = dlopen(absolute_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* text = dlerror();
    error_ = text ? text : "cannot load " + absolute_path;
    set_last_error(ENOENT);
    return false;
  }
  return true;
}

void Library::unload() {
  if (handle_) dlclose(handle_);
  handle_ = nullptr;
}

void* Library::symbol(const char* name) const {
  if (!handle_ || !name) return nullptr;
  return dlsym(handle_, name);
}

}  // namespace platform
