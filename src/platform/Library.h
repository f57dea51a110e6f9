#pragma once
// Loading a shared library at run time (the stand-in for LoadLibrary and GetProcAddress).
// Only absolute paths are accepted, so the library search path never decides which code
// is loaded; callers build the path from the program's folder.
#include <string>

namespace platform {

class Library {
 public:
  Library() = default;
  ~Library();
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;

  // Loads the library; false for a relative path (EINVAL) or when the system cannot load it
  // (ENOENT). A library already held is released first.
  bool load(const std::string& absolute_path);
  void unload();
  bool is_loaded() const { return handle_ != nullptr; }
  // The address of an exported symbol, or null.
  void* symbol(const char* name) const;
  // The system's text for the last failed load, for messages.
  const std::string& error() const { return error_; }

 private:
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace platform
