#pragma once
// A fresh folder under the system temp folder, removed with everything in it when the
// object goes out of scope. Tests create their files here and nowhere else.
#include <filesystem>
#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // path() / name, as a UTF-8 string.
  std::string file(const std::string& name) const;
  // Writes bytes to path() / name, creating parent folders.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Reads the whole file, or an empty string when it does not exist.
  static std::string read(const std::filesystem::path& file);

 private:
  std::filesystem::path path_;
};

// Makes a folder the process's current folder for the life of the object.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~ScopedCurrentFolder() { std::filesystem::current_path(previous_); }
  ScopedCurrentFolder(const ScopedCurrentFolder&) = delete;
  ScopedCurrentFolder& operator=(const ScopedCurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// Path of a file in tests/data.
std::string test_data(const std::string& relative);

}  // namespace testing_support
