/*
 * Answers the program's own folder from /proc/self/exe and the per-user folders from the XDG
 * variables, $HOME or the password database, and creates, lists and removes folders with plain
 * POSIX calls. A failure is reported by an empty, false or nullopt answer after its code is stored
 * through capture_errno or set_last_error, so callers read last_error right after the failing
 * call. Two process-wide settings live in function-local statics: the program-folder override and
 * the crash sub-folder, the latter guarded by its own mutex. Tree removal walks by descriptor and
 * does not follow links.
 */
#include "platform/Folders.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "platform/SystemError.h"
#include "platform/Text.h"

namespace platform {
namespace {

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A lone "/" is kept so the root stays a usable path; "/a//" becomes "/a".
void strip_trailing_separators(std::string& path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
}

// Only ASCII A-Z are folded, so other letters match only in the same case.
wchar_t fold(wchar_t c) { return (c >= L'A' && c <= L'Z') ? wchar_t(c - L'A' + L'a') : c; }

// Example with "abcd" and mask "a*d": "a" matches, the star is noted at name position 1, "d" fails
// against "b" and then "c", each failure retrying one character further on, then matches "d", and
// both ends are reached.
bool match(std::wstring_view name, std::wstring_view mask) {
  // Iterative matcher with one backtrack point for the last "*".
  size_t n = 0, m = 0, star = std::wstring_view::npos, star_n = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == L'*') {
      star = m++;
      star_n = n;
    } else if (m < mask.size() && (mask[m] == L'?' || fold(mask[m]) == fold(name[n]))) {
      ++m;
      ++n;
    } else if (star != std::wstring_view::npos) {
      m = star + 1;
      n = ++star_n;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == L'*') ++m;
  return m == mask.size();
}

// Removes everything inside the folder open as dir_fd; true when all of it went.
bool remove_contents(int dir_fd) {
  // On success the DIR owns dir_fd and closedir closes it; on failure it is closed here, so the
  // caller's descriptor is consumed either way.
  DIR* dir = fdopendir(dir_fd);
  if (!dir) {
    capture_errno();
    ::close(dir_fd);
    return false;
  }
  bool ok = true;
  // The code of the last failing entry, stored again as the last error at the end because the
  // recursive calls store codes of their own.
  int error = 0;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW makes a link describe itself, so a link to a folder is unlinked below as
    // a plain entry instead of being descended into.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      error = errno;
      ok = false;
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      // If the entry has become a link since fstatat, O_NOFOLLOW makes this open fail instead of
      // entering the link's target.
      int child = openat(dirfd(dir), e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (child < 0) {
        error = errno;
        ok = false;
        continue;
      }
      // The recursion takes ownership of child; the folder's rmdir is tried even after emptying
      // failed, and then reports its own error.
      if (!remove_contents(child)) {
        error = last_error();
        ok = false;
      }
      if (unlinkat(dirfd(dir), e->d_name, AT_REMOVEDIR) != 0) {
        error = errno;
        ok = false;
      }
    } else if (unlinkat(dirfd(dir), e->d_name, 0) != 0) {
      error = errno;
      ok = false;
    }
  }
  closedir(dir);
  if (!ok) set_last_error(error);
  return ok;
}

}  // namespace

// readlink neither terminates nor reports truncation, so a result that fills the whole buffer is
// taken as possibly cut off and the buffer doubles: a 300-byte path fills 256 bytes, then fits in
// 512.
std::string program_path() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      capture_errno();
      return {};
    }
    if (size_t(n) < buffer.size()) {
      buffer.resize(size_t(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

namespace {
// Constructed on first use, so a call from another static's initialiser finds it ready.
std::string& program_folder_override() {
  static std::string folder;
  return folder;
}
}  // namespace

void set_program_folder(const std::string& folder) { program_folder_override() = folder; }

std::string program_folder() {
  if (!program_folder_override().empty()) return program_folder_override();
  std::string path = program_path();
  size_t slash = path.rfind('/');
  // Covers the empty path that program_path answers on failure.
  if (slash == std::string::npos) return {};
  // A program at "/prog" lives in "/"; one at "/usr/bin/prog" in "/usr/bin".
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

namespace {

// $<variable> when it is an absolute path, else the home folder + the default's sub-folder.
std::string xdg_folder(const char* variable, const char* under_home) {
  std::string folder = env(variable);
  // A relative or empty value falls through to the default under the home folder.
  if (!folder.empty() && folder[0] == '/') {
    strip_trailing_separators(folder);
    return folder;
  }
  std::string home = env("HOME");
  if (home.empty()) {
    // getpwuid's record lives in static storage, so pw_dir is copied into home at once.
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) {
    set_last_error(ENOENT);
    return {};
  }
  strip_trailing_separators(home);
  // A home of "/" gives "/.local/share" rather than "//.local/share".
  return (home == "/" ? std::string() : home) + under_home;
}

std::mutex& crash_subfolder_lock() {
  static std::mutex lock;
  return lock;
}
std::string& crash_subfolder() {
  static std::string sub;
  return sub;
}

}  // namespace

std::string app_data_folder() { return xdg_folder("XDG_DATA_HOME", "/.local/share"); }

std::string state_folder() { return xdg_folder("XDG_STATE_HOME", "/.local/state"); }

bool set_crash_subfolder(const std::string& sub_folder) {
  std::string normal;
  size_t start = 0;
  if (sub_folder.empty() || sub_folder[0] == '/' || sub_folder[0] == '\\') return false;
  // Parts are split at either separator and joined with "/", so "Company\Product" is stored as
  // "Company/Product"; because the loop runs until start passes the end, a trailing separator
  // leaves an empty last part and is refused.
  while (start <= sub_folder.size()) {
    size_t end = sub_folder.find_first_of("/\\", start);
    if (end == std::string::npos) end = sub_folder.size();
    const std::string part = sub_folder.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    normal += (normal.empty() ? "" : "/") + part;
    start = end + 1;
  }
  // Validation ends before the lock is taken, so a refused value leaves the stored one untouched.
  std::lock_guard<std::mutex> hold(crash_subfolder_lock());
  crash_subfolder() = normal;
  return true;
}

std::string crash_folder() {
  const std::string state = state_folder();
  if (state.empty()) return {};
  std::string sub;
  {
    std::lock_guard<std::mutex> hold(crash_subfolder_lock());
    sub = crash_subfolder();
  }
  if (sub.empty()) {
    const std::string program = program_path();
    // With no slash, npos plus one wraps to 0 and the whole path is used; an empty path gives
    // "program".
    sub = program.substr(program.rfind('/') + 1);
    if (sub.empty()) sub = "program";
  }
  return state + "/" + sub;
}

std::string private_runtime_folder() {
  std::string folder = env("XDG_RUNTIME_DIR");
  struct stat info {};
  // lstat rather than stat, so a link is refused even when it points at a fitting folder; the 022
  // mask refuses any group or other write bit.
  if (folder.empty() || folder[0] != '/' || lstat(folder.c_str(), &info) != 0 ||
      !S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 022) != 0)
    return {};
  strip_trailing_separators(folder);
  return folder;
}

std::string crash_state_folder() {
  // The runtime folder is answered as it is, with neither the program's name nor "crash-states"
  // below it.
  if (std::string runtime = private_runtime_folder(); !runtime.empty()) return runtime;
  const std::string state = state_folder();
  if (state.empty()) return {};
  const std::string program = program_path();
  std::string name = program.substr(program.rfind('/') + 1);
  if (name.empty()) name = "program";
  return state + "/" + name + "/crash-states";
}

std::string temp_folder() {
  std::string tmp = env("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  strip_trailing_separators(tmp);
  return tmp;
}

bool create_folder(const std::string& path) {
  if (mkdir(path.c_str(), 0777) == 0) return true;
  capture_errno();
  return false;
}

bool create_private_folders(const std::string& path) {
  if (path.empty()) {
    set_last_error(ENOENT);
    return false;
  }
  // Visits each prefix ending before a "/" and then the whole path; starting the search at 1 skips
  // the root's slash. "/a/b" visits "/a" then "/a/b"; "a/b" visits "a" then "a/b".
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    const std::string prefix = path.substr(0, end);
    struct stat st {};
    if (!prefix.empty() && ::stat(prefix.c_str(), &st) != 0) {
      // Only a missing prefix is made; any other stat error ends the walk. EEXIST is accepted so a
      // folder made meanwhile by someone else does not count as a failure, and existing prefixes
      // keep their mode.
      if (errno != ENOENT || (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST)) {
        capture_errno();
        return false;
      }
    }
    if (end == std::string::npos) break;
  }
  struct stat st {};
  // stat follows links, so a link to a folder passes; a file standing in for a middle folder
  // already made a later prefix's stat fail with ENOTDIR.
  if (::stat(path.c_str(), &st) != 0) {
    capture_errno();
    return false;
  }
  if (S_ISDIR(st.st_mode)) return true;
  set_last_error(ENOTDIR);
  return false;
}

bool remove_folder(const std::string& path) {
  if (rmdir(path.c_str()) == 0) return true;
  capture_errno();
  return false;
}

bool remove_tree(const std::string& given) {
  // A trailing separator would make the system follow a link; the tree's own name is used.
  std::string path = given;
  strip_trailing_separators(path);
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    capture_errno();
    return false;
  }
  // remove_contents consumes fd; its error is read before rmdir, whose failure would store another
  // code.
  bool ok = remove_contents(fd);
  int error = last_error();
  // The folder itself is tried even after a partial failure; if anything was left, this rmdir's
  // error is the one reported.
  if (rmdir(path.c_str()) != 0) {
    capture_errno();
    return false;
  }
  if (!ok) set_last_error(error);
  return ok;
}

bool matches_wildcard(std::string_view name, std::string_view mask) {
  std::wstring n = utf8_to_wide(name);
  std::wstring m = utf8_to_wide(mask);
  if (match(n, m)) return true;
  // "*.*" against "README" fails the first match, then the shortened mask "*" matches.
  if (m.size() >= 2 && m.compare(m.size() - 2, 2, L".*") == 0)
    return match(n, std::wstring_view(m).substr(0, m.size() - 2));
  return false;
}

std::optional<std::vector<FolderEntry>> list_folder(const std::string& pattern) {
  size_t slash = pattern.rfind('/');
  std::string folder = slash == std::string::npos ? std::string(".")
                       : slash == 0               ? std::string("/")
                                                  : pattern.substr(0, slash);
  std::string mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);

  DIR* dir = opendir(folder.c_str());
  if (!dir) {
    capture_errno();
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  while (dirent* e = readdir(dir)) {
    std::string_view name = e->d_name;
    if (name == "." || name == ".." || !matches_wildcard(name, mask)) continue;
    struct stat link {};
    // An entry that vanished or cannot be examined is skipped instead of failing the whole
    // listing.
    if (fstatat(dirfd(dir), e->d_name, &link, AT_SYMLINK_NOFOLLOW) != 0) continue;
    struct stat st = link;
    FolderEntry entry;
    entry.name = std::string(name);
    entry.is_link = S_ISLNK(link.st_mode);
    // A link is described by its target; a broken link keeps the link's own status, so it is no
    // folder and its size is the link's.
    if (entry.is_link && fstatat(dirfd(dir), e->d_name, &st, 0) != 0) st = link;
    entry.is_folder = S_ISDIR(st.st_mode);
    entry.read_only = (st.st_mode & S_IWUSR) == 0;
    entry.size = entry.is_folder ? 0 : uint64_t(st.st_size);
    entry.creation_time = st.st_ctim.tv_sec;
    entry.access_time = st.st_atim.tv_sec;
    entry.write_time = st.st_mtim.tv_sec;
    entries.push_back(std::move(entry));
  }
  closedir(dir);
  // Names compare bytewise, so uppercase sorts before lowercase and UTF-8 names sort by code
  // point.
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace platform
