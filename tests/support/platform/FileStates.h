#pragma once
// What a test sees of the files under a folder: each file's bytes and which file it is, so that
// a file written again, even with the same bytes (a new file renamed over the old one), counts
// as written.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

struct FileState {
  std::string bytes;
  unsigned long long inode = 0;
  long long modified_ns = 0;
  bool operator==(const FileState&) const = default;
};

// Every plain file under the folder, by path; nothing for a folder that does not exist.
using FileStates = std::map<std::string, FileState>;
FileStates files_under(const std::filesystem::path& folder);

// The files under the folder added, written or removed ("<path> (gone)") since `before`.
std::vector<std::string> written_since(const FileStates& before,
                                       const std::filesystem::path& folder);

}  // namespace testing_support
