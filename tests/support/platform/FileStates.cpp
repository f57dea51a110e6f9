/*
 * Takes a snapshot of every regular file under a folder, keyed by path, holding its bytes, inode
 * and modification time in nanoseconds. written_since takes a fresh snapshot and compares it with
 * an earlier one to list the paths that were added, changed or removed.
 */
#include "support/platform/FileStates.h"

#include <sys/stat.h>

#include <system_error>

#include "support/platform/TempDir.h"

namespace testing_support {

FileStates files_under(const std::filesystem::path& folder) {
  FileStates files;
  std::error_code error;
  // Any error from opening or advancing the iterator ends the walk, so a missing folder gives an
  // empty map instead of an exception.
  for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    struct stat info {};
    if (!it->is_regular_file() || stat(it->path().c_str(), &info) != 0) continue;
    files[it->path().string()] = {
        TempDir::read(it->path()), info.st_ino,
        static_cast<long long>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
  }
  return files;
}

std::vector<std::string> written_since(const FileStates& before,
                                       const std::filesystem::path& folder) {
  const FileStates now = files_under(folder);
  std::vector<std::string> written;
  for (const auto& [path, state] : now) {
    const auto was = before.find(path);
    if (was == before.end() || !(was->second == state)) written.push_back(path);
  }
  for (const auto& [path, state] : before)
    if (now.count(path) == 0) written.push_back(path + " (gone)");
  return written;
}

}  // namespace testing_support
