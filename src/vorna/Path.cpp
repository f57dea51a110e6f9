/*
 * Holds fixed-capacity path strings, path splitting, folder creation and removal, a search for
 * where to open a file, a folder-listing iterator and text conversions. open_in_usual_folders
 * tries a series of folders in order, from the path's own folder to the current folder, and hands
 * each one to try_folder. For writing, try_folder first moves an existing file aside to its
 * ".prev" name and then falls back to numbered names; for reading it makes a single attempt.
 * FileFinder lists a folder once, and every copy of an Entry shares that listing. settle() skips
 * the entries whose kind the flags do not select.
 */
#include "vorna/Path.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include <boost/make_shared.hpp>

#include "platform/File.h"
#include "platform/SystemError.h"
#include "platform/Text.h"
#include "vorna/Log.h"

namespace vorna {
namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// An empty folder becomes "/"; "logs" gives "logs/", and "logs\" is kept as it is.
std::string with_separator(std::string folder) {
  if (folder.empty() || !is_separator(folder.back())) folder += '/';
  return folder;
}

// Digits are written most significant first, in lower case, with do-while so that 0 still gives
// "0"; for example 35 gives "z" and 37 gives "11".
std::string base36(int n) {
  std::string digits;
  do {
    int d = n % 36;
    digits.insert(digits.begin(), char(d < 10 ? '0' + d : 'a' + d - 10));
    n /= 36;
  } while (n > 0);
  return digits;
}

// Moves an existing file aside to its ".prev" name, unless another process holds it open
// for writing: that file is left alone (renaming it would pull the log from under its owner),
// so the open that follows fails and the numbered names are tried.
void move_aside(const std::string& full, const std::string& previous) {
  // Denying write sharing makes this open fail both when another process writes the file and when
  // the file does not exist, so both cases leave everything in place.
  platform::FileHandle probe =
      platform::open_file(full, platform::kAccessRead, platform::Sharing::deny_write,
                          platform::Creation::open_existing);
  if (probe == platform::kInvalidFile) return;
  platform::delete_file(previous);
  platform::move_file(full, previous, false);
  platform::close_file(probe);
}

bool try_folder(File& file, const std::string& folder, const PathParts& parts, int mode) {
  const std::string base = with_separator(folder);
  const std::string name(parts.name);
  const std::string ext(parts.extension);
  const std::string full = base + name + ext;
  // Any writing or truncating mode keeps one earlier file: "game.log" is renamed to
  // "game.prev.log" before the new one is opened.
  if (mode & (open_mode::out | open_mode::trunc)) move_aside(full, base + name + ".prev" + ext);
  if (file.open(full.c_str(), mode)) return true;
  // Reading never tries numbered names, since only the exact file can be read.
  if (mode & open_mode::in) return false;
  // The names run from "_1" to "_2t" (101 is 2·36+29), and the message is logged from the second
  // numbered try onward.
  for (int n = 1; n <= 101; ++n) {
    if (n > 1) channel::info().line() << "can't create unique file, trying again" << std::endl;
    const std::string numbered = base + name + "_" + base36(n) + ext;
    if (file.open(numbered.c_str(), mode)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// PathString

PathString& PathString::assign(const char* first, const char* last) {
  // Resetting to empty and then appending means an assigned text is cut to the capacity in the
  // same way append cuts it.
  end_ = 0;
  text_[0] = '\0';
  return append(first, int(last - first));
}

PathString& PathString::assign(const char* text) {
  end_ = 0;
  text_[0] = '\0';
  return append(text);
}

PathString& PathString::append(const char* text) {
  return text ? append(text, int(std::strlen(text))) : *this;
}

PathString& PathString::append(const char* text, int length) {
  // Only the room left is copied, so with 5 characters of room a 12-character text adds 5, and the
  // rest is dropped without notice. The terminator is always rewritten.
  int n = length < kCapacity - end_ ? length : kCapacity - end_;
  if (n > 0) {
    std::memmove(text_ + end_, text, size_t(n));
    end_ += n;
  }
  text_[end_] = '\0';
  return *this;
}

PathString& PathString::erase(int pos, int count) {
  // A position outside the text or a count of zero or less changes nothing. The count is clamped
  // to the end: with end_ 10, pos 7 and count 5, three characters go.
  if (pos < 0 || pos >= end_ || count <= 0) return *this;
  if (count > end_ - pos) count = end_ - pos;
  std::memmove(text_ + pos, text_ + pos + count, size_t(end_ - pos - count));
  end_ -= count;
  text_[end_] = '\0';
  return *this;
}

int PathString::find_last_of(const char* set, int before) const {
  if (before > end_) before = end_;
  for (int i = before - 1; i >= 0; --i) {
    // strchr also matches the set's own terminator when given '\0', so the second test keeps zero
    // bytes from counting as members.
    if (std::strchr(set, text_[i]) && text_[i] != '\0') return i;
  }
  return -1;
}

// ---------------------------------------------------------------------------------------------
// Splitting and special folders

PathParts split_path(std::string_view path) {
  PathParts parts;
  // "a/b/c.tar.gz" gives folder "a/b", name "c.tar" and extension ".gz". ".log" gives an empty
  // name, and "/x" gives an empty folder, which open_in_usual_folders reads as "/".
  size_t slash = path.find_last_of("\\/");
  std::string_view rest = path;
  if (slash != std::string_view::npos) {
    parts.folder = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  size_t dot = rest.rfind('.');
  if (dot == std::string_view::npos) {
    parts.name = rest;
  } else {
    parts.name = rest.substr(0, dot);
    parts.extension = rest.substr(dot);
  }
  return parts;
}

int module_file_path(PathString& out) {
  out = short_path(platform::utf8_to_wide(platform::program_path()));
  return out.size();
}

PathString short_path(const std::wstring& path) {
  std::string narrow = platform::wide_to_utf8(path);
  // A path that is empty or does not exist yields an empty PathString, so the callers' size or
  // empty tests report failure.
  if (narrow.empty() || !platform::path_exists(narrow)) return PathString();
  return PathString(narrow.c_str());
}

PathString special_folder_path(int csidl) {
  // Only 26, 28 and 35 are accepted, and each gives the same application-data folder; any other
  // value gives an empty path.
  if (csidl != 26 && csidl != 28 && csidl != 35) return PathString();
  std::string folder = platform::app_data_folder();
  if (folder.empty()) return PathString();
  // An account that never ran a program keeping data lacks the folder: it is made here, before
  // anything is read from or written to it.
  if (!platform::is_folder(folder) && !platform::create_private_folders(folder)) {
    channel::warning().line() << "The data folder '" << folder << "' cannot be made: "
                              << platform::error_text(platform::last_error()) << std::endl;
    return PathString();
  }
  return short_path(platform::utf8_to_wide(folder));
}

PathString app_data_path() { return special_folder_path(26); }

int temp_path(PathString& out) {
  std::string folder = platform::temp_folder();
  // The result ends in a separator; the returned length is 0 when there is no temporary folder.
  out.assign(folder.empty() ? "" : with_separator(folder).c_str());
  return out.size();
}

// ---------------------------------------------------------------------------------------------
// Folder trees

bool create_directories(const char* path) {
  if (!path) return false;
  std::string_view rest = path;
  std::string walk;
  // A drive prefix such as "C:" is put into walk at the start, so it is never created.
  if (rest.size() >= 2 && rest[1] == ':' &&
      ((rest[0] >= 'A' && rest[0] <= 'Z') || (rest[0] >= 'a' && rest[0] <= 'z'))) {
    walk = std::string(rest.substr(0, 2));
    rest.remove_prefix(2);
  }
  // Only the folder part: everything up to and including the last separator.
  size_t last = rest.find_last_of("\\/");
  // What follows the last separator counts as a file name and is not created: "a/b/c" makes "a"
  // and "a/b", while "a/b/" makes both as well.
  rest = last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);

  // With "\\server\share\", the server part is only copied. When no separator follows the server
  // name there is nothing to make.
  if (rest.size() > 2 && is_separator(rest[0]) && is_separator(rest[1])) {
    // A server name: "\\server\" is taken as it is.
    size_t next = rest.find_first_of("\\/", 2);
    if (next == std::string_view::npos) return true;
    walk += "//" + std::string(rest.substr(2, next - 2));
    rest.remove_prefix(next + 1);
  } else if (!rest.empty() && is_separator(rest[0])) {
    walk += '/';  // an absolute path starts at the root
  }

  while (!rest.empty()) {
    size_t sep = rest.find_first_of("\\/");
    std::string_view segment = rest.substr(0, sep);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
    // Doubled separators give empty segments, which are skipped.
    if (segment.empty()) continue;
    if (!walk.empty() && walk.back() != '/') walk += '/';
    walk += segment;
    // "." and ".." stay in walk so later segments resolve through them, but they are not created
    // themselves.
    if (segment == "." || segment == "..") continue;
    // Existing folders are passed over. The first failed creation returns false and leaves the
    // folders already made.
    if (!platform::path_exists(walk) && !platform::create_folder(walk)) return false;
  }
  return true;
}

bool remove_directory_tree(const char* path) {
  if (!path || !*path) return false;
  std::string folder = path;
  // One trailing separator is dropped; "/" becomes empty and is refused.
  if (is_separator(folder.back())) folder.pop_back();
  if (folder.empty()) return false;
  return platform::remove_tree(folder);
}

bool open_in_usual_folders(File& file, const char* path, int mode) {
  if (file.is_open() || !path) return false;
  const std::string_view text = path;
  const PathParts parts = split_path(text);
  const bool reading = mode & open_mode::in;

  // a. The path's own folder ("/" for a file in the root).
  if (text.find_first_of("\\/") != std::string_view::npos) {
    std::string folder = parts.folder.empty() ? std::string("/") : std::string(parts.folder);
    if (try_folder(file, folder, parts, mode)) return true;
    // With a folder in the path, reading looks only there, while writing goes on to the fallbacks.
    if (reading) return false;
  }
  // b. The program's folder.
  std::string program = platform::program_folder();
  if (!program.empty() && try_folder(file, program, parts, mode)) return true;
  // Reading a bare name looks only in the program's folder.
  if (reading) return false;
  // c. A sub-folder of the application-data folder named after the file. An existing folder
  //    serves as well as a new one.
  PathString data = app_data_path();
  if (!data.empty()) {
    std::string folder = with_separator(data.str()) + std::string(parts.name);
    // A failure with EEXIST on a path that is a folder still counts as usable.
    bool usable = platform::create_folder(folder) ||
                  (platform::last_error() == EEXIST && platform::is_folder(folder));
    if (usable && try_folder(file, folder, parts, mode)) return true;
  }
  // d. The temporary folder.
  PathString temp;
  if (temp_path(temp) > 0 && try_folder(file, temp.str(), parts, mode)) return true;
  // e. The current folder.
  return try_folder(file, ".", parts, mode);
}

// ---------------------------------------------------------------------------------------------
// FileFinder

FileFinder::FileFinder(const std::string& pattern, int flags) {
  // When listing fails, first_ stays invalid and so equals an ended entry. The pattern's folder
  // part is kept so path() can join it to each name.
  auto listing = platform::list_folder(pattern);
  if (!listing) return;
  size_t slash = pattern.find_last_of("\\/");
  first_.folder_ = slash == std::string::npos ? std::string() : pattern.substr(0, slash);
  first_.entries_ =
      boost::make_shared<const std::vector<platform::FolderEntry>>(std::move(*listing));
  first_.flags_ = flags;
  first_.index_ = 0;
  first_.valid_ = true;
  first_.settle();
}

// A copy is returned: advancing it leaves the finder's own entry where it is.
FileFinder::Entry FileFinder::current() const { return first_; }

std::string FileFinder::Entry::path() const {
  return folder_.empty() ? name() : with_separator(folder_) + name();
}

void FileFinder::Entry::settle() {
  while (valid_) {
    // An entry that runs past the end also drops its share of the listing; ended entries then
    // compare equal whatever they came from.
    if (index_ >= entries_->size()) {
      valid_ = false;
      entries_.reset();
      return;
    }
    const bool folder = (*entries_)[index_].is_folder;
    // Flags that select neither files nor folders skip every entry.
    if ((folder && (flags_ & kFolders)) || (!folder && (flags_ & kFiles))) return;
    ++index_;
  }
}

FileFinder::Entry& FileFinder::Entry::operator++() {
  if (valid_) {
    ++index_;
    settle();
  }
  return *this;
}

bool FileFinder::Entry::operator==(const Entry& o) const {
  if (valid_ != o.valid_) return false;
  // Live entries are equal only when they share one listing and one index.
  return !valid_ || (entries_ == o.entries_ && index_ == o.index_);
}

// ---------------------------------------------------------------------------------------------
// Text

int to_narrow(const wchar_t* wide, int count, std::string& out, unsigned /*code_page*/) {
  if (!wide) return -1;
  // A negative count means the text ends at its terminator.
  std::wstring_view view =
      count < 0 ? std::wstring_view(wide) : std::wstring_view(wide, size_t(count));
  std::string converted = platform::wide_to_utf8(view);
  // An empty result, including one from empty input, returns -1 and leaves out unchanged.
  if (converted.empty()) return -1;
  out = std::move(converted);
  return int(out.size());
}

int to_narrow(const wchar_t* wide, std::string& out, unsigned code_page) {
  return to_narrow(wide, -1, out, code_page);
}

int to_wide(const char* text, int count, std::wstring& out) {
  if (!text) return -1;
  std::string_view view =
      count < 0 ? std::string_view(text) : std::string_view(text, size_t(count));
  std::wstring converted = platform::utf8_to_wide(view);
  if (converted.empty()) return -1;
  out = std::move(converted);
  return int(out.size());
}

void split_ints(std::vector<int>& out, const char* text) {
  out.clear();
  if (!text) return;
  std::istringstream in(text);
  // The classic locale reads plain digits without grouping. After each number, one non-blank
  // character is consumed as a separator, so "1, 2;3" gives 1, 2 and 3. Reading stops at the first
  // failed number, and the values read before it stay in out.
  in.imbue(std::locale::classic());
  for (;;) {
    int value;
    if (!(in >> value)) return;
    out.push_back(value);
    char separator;
    if (!(in >> separator)) return;
  }
}

}  // namespace vorna
