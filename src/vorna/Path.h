#pragma once
// Paths, folders and text encodings: a fixed-size path text, splitting paths, the program's
// file name and the special folders, creating and removing folder trees, the search of the
// usual folders in which the log, its settings file and the crash dump are opened, a file-find
// iterator, wide/narrow conversion and a reader of integer lists.
//
// Paths are narrow UTF-8 text; "\" and "/" both separate folders where a path is split or
// walked. Every function reports failure by its result (false, -1 or an empty text) and never
// throws; texts longer than a PathString's capacity are cut.
#include <string>
#include <string_view>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "platform/Folders.h"
#include "vorna/File.h"

namespace vorna {

// A path text of at most 260 characters held inside the object.
class PathString {
 public:
  static constexpr int kCapacity = 260;

  PathString() { text_[0] = '\0'; }
  explicit PathString(const char* text) : PathString() { assign(text); }

  PathString& assign(const char* first, const char* last);
  PathString& assign(const char* text);
  PathString& append(const PathString& other) { return append(other.text_, other.end_); }
  PathString& append(const char* text);
  // Erases count characters from pos (count is cut to the end).
  PathString& erase(int pos, int count);
  // The position of the last character of the set before pos, or -1.
  int find_last_of(const char* set, int before) const;

  const char* c_str() const { return text_; }
  int size() const { return end_; }
  bool empty() const { return end_ == 0; }
  char operator[](int i) const { return text_[i]; }
  std::string str() const { return std::string(text_, size_t(end_)); }

 private:
  PathString& append(const char* text, int length);

  char text_[kCapacity + 1];
  int end_ = 0;
};

// The three parts of a path: the folder (before the last separator, without it; empty when
// there is none), the name (after it, without the extension) and the extension (from the last
// "." of the name, the dot included; empty when the name has no dot).
struct PathParts {
  std::string_view folder;
  std::string_view name;
  std::string_view extension;
};
PathParts split_path(std::string_view path);

// The program's own file name; its length, 0 when unavailable (the text is then empty).
int module_file_path(PathString& out);
// The path as the system knows it (Linux has no separate short form); empty when nothing
// exists under it.
PathString short_path(const std::wstring& path);
// The special folder of a Windows folder number: 26 (application data), 28 (local
// application data) and 35 (all users' application data) are the per-user data folder, made
// (mode 0700) when it is missing, as the system's folder always exists; empty when it cannot
// be found or made. Every other number is unavailable (empty).
PathString special_folder_path(int csidl);
// The current user's application-data folder (number 26).
PathString app_data_path();
// The temporary folder with a trailing separator; its length, 0 when unavailable.
int temp_path(PathString& out);

// Creates the folders of a path. Only the folder part is used, so the last component is
// created only when the path ends with a separator; "C:" drives and "\\server\" prefixes are
// kept as they are, "." and ".." are walked but not created. True when every missing folder
// was created.
bool create_directories(const char* path);
// Removes a folder and everything in it (one trailing separator is ignored). Symbolic links
// are never followed out of the tree. False for an empty path, or when anything remains.
bool remove_directory_tree(const char* path);

// Opens a file with a File open mode in the first of the usual folders where that works:
//   a. the path's own folder, when it has one;
//   b. the program's folder;
//   c. a sub-folder named after the file (without extension) of the application-data folder;
//   d. the temporary folder;
//   e. the current folder.
// For a mode with `in` only a and b are tried. In each folder, a mode with `out` or `trunc`
// first moves an existing file of that name aside to name + ".prev" + extension, unless
// another process holds it open for writing; then the name is opened; when that fails (and
// the mode has no `in`) the numbered names name_1, name_2, ... name_2t (base 36) follow.
// A file that is already open is not opened again (false).
bool open_in_usual_folders(File& file, const char* path, int mode);

// A find-first/find-next iterator over the entries of one folder that match a wildcard mask.
class FileFinder {
 public:
  static constexpr int kFolders = 1;  // accept folders
  static constexpr int kFiles = 2;    // accept files

  class Entry {
   public:
    // The end entry.
    Entry() = default;
    bool valid() const { return valid_; }
    const platform::FolderEntry& data() const { return (*entries_)[index_]; }
    const std::string& name() const { return data().name; }
    bool is_folder() const { return data().is_folder; }
    // The pattern's folder followed by the entry's name.
    std::string path() const;
    // Advances to the next accepted match; becomes the end entry when none is left.
    Entry& operator++();
    // Two entries are equal when both are the end, or both point at the same match.
    bool operator==(const Entry& o) const;

   private:
    friend class FileFinder;
    void settle();

    // The folder's listing, shared by the copies of an entry (equal entries share it).
    boost::shared_ptr<const std::vector<platform::FolderEntry>> entries_;
    std::string folder_;
    int flags_ = 0;
    size_t index_ = 0;
    bool valid_ = false;
  };

  // Starts the search: a folder, a separator and a mask ("data/*.xml"); flags 1 folders,
  // 2 files, 3 both.
  FileFinder(const std::string& pattern, int flags);
  // The first accepted entry, or the end entry.
  Entry current() const;
  static Entry end() { return Entry(); }

 private:
  Entry first_;
};

// Wide text to narrow text. The narrow text is UTF-8 whatever the code page asked for. A
// negative count reads to the NUL. Answers the characters written, or -1 when the result
// would be empty (the output is then unchanged).
int to_narrow(const wchar_t* wide, int count, std::string& out, unsigned code_page = 0);
int to_narrow(const wchar_t* wide, std::string& out, unsigned code_page = 0);
// Narrow (UTF-8) text to wide text; malformed bytes become U+FFFD. As to_narrow otherwise.
int to_wide(const char* text, int count, std::wstring& out);

// Reads a list of integers, each followed by one separator character ("1,2,3" gives 1, 2, 3):
// the reading ends at the first integer or separator that cannot be read, so in "1 2 3" the 2
// is taken as a separator (1, 3) and "1,x,3" gives 1.
void split_ints(std::vector<int>& out, const char* text);

}  // namespace vorna
