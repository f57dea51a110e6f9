#pragma once
// Folders: the program's folder, the per-user and temporary folders, creating, listing and
// removing folders.
//
// Paths are UTF-8 with "/" separators. The folder getters answer without a trailing separator
// and do not create anything; they answer an empty text when the folder cannot be found.
// Failures store their error code as the thread's last error (platform/SystemError.h).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The program's own file (the target of /proc/self/exe).
std::string program_path();
// The folder that holds the program, or the folder set with set_program_folder.
std::string program_folder();
// Makes program_folder answer the given folder instead (tests use it to place the program's
// folder in a fixture); an empty text restores the real one.
void set_program_folder(const std::string& folder);
// The per-user application-data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share (the home folder from the password database when $HOME is unset).
// The all-users application-data folder maps to the same folder.
std::string app_data_folder();
// The temporary folder: $TMPDIR when it is set, else /tmp.
std::string temp_folder();
// The per-user state folder: $XDG_STATE_HOME when it is an absolute path, else
// $HOME/.local/state (the home folder from the password database when $HOME is unset).
std::string state_folder();
// The per-user folder of crash reports (the crash log, the dump, the crash text): the state
// folder, "/" and the application's sub-folder ("Company/Product", set once the application
// knows its name; the program's file name until then). Not created here.
std::string crash_folder();
// The user's private folder of runtime files: $XDG_RUNTIME_DIR when it names a folder (not a
// link) of the user's own that no one else may write into; empty otherwise.
std::string private_runtime_folder();
// The private folder of the crash handler's state files: the private runtime folder, else
// "crash-states" in the program's folder under the state folder
// ("<state folder>/<program's file name>/crash-states"). Not created here.
std::string crash_state_folder();
// Sets the application's sub-folder of crash_folder; a sub-folder with an empty, "." or ".."
// part, or a leading separator, is refused (false, nothing changes).
bool set_crash_subfolder(const std::string& sub_folder);

// Creates one folder; fails (EEXIST) when something exists under the path.
bool create_folder(const std::string& path);
// Creates the folder and every missing folder on its way, each made with mode 0700 (the
// folders that hold one user's files: the per-user base folders and the program's below them);
// folders that exist are left as they are. True when the path is a folder afterwards.
bool create_private_folders(const std::string& path);
// Removes one empty folder.
bool remove_folder(const std::string& path);

// Removes a folder with everything in it. Symbolic links are never followed: a link inside
// the tree is deleted as a link, whatever it points to, and a path that is itself a link is
// refused (false, ELOOP) without removing anything. True when the whole tree is gone; on a
// failure the walk goes on with the other entries and the answer is false.
bool remove_tree(const std::string& path);

// One entry of a folder listing.
struct FolderEntry {
  std::string name;           // the entry's name, without a folder
  bool is_folder = false;     // a folder, or a symbolic link to one
  bool is_link = false;       // a symbolic link
  bool read_only = false;     // the owner may not write it
  uint64_t size = 0;          // bytes (0 for a folder)
  int64_t creation_time = 0;  // seconds since 1970 (the status-change time on Linux)
  int64_t access_time = 0;
  int64_t write_time = 0;
};

// Whether a name matches a Windows-style wildcard mask: "*" matches any run of characters
// (also none), "?" exactly one character; letters A-Z match either case. As on Windows, a
// mask ending in ".*" also matches names without that dot, so "*.*" matches every name.
bool matches_wildcard(std::string_view name, std::string_view mask);

// Lists the entries of a folder whose names match a mask, sorted by name; "." and ".." are
// never listed. The pattern is a folder, a separator and the mask ("data/*.xml"); a pattern
// without a separator lists the current folder. Nothing when the folder cannot be read.
std::optional<std::vector<FolderEntry>> list_folder(const std::string& pattern);

}  // namespace platform
