#pragma once
// Files: the stand-in for the kernel's file handles.
//
// Paths are UTF-8. A handle is a POSIX descriptor, opened close-on-exec. Only regular files
// open; a folder or a device fails with EISDIR or EINVAL. Every failure stores its error code
// as the thread's last error (platform/SystemError.h) and answers -1, false or an invalid
// handle.
//
// Sharing. A handle opened with Sharing::deny_write keeps every other deny_write open of the
// same file (by this or another process, through any path) from succeeding until it is
// closed: it holds an exclusive flock on its own open file description. Openers that allow
// writing (Sharing::all, used for plain reads) take no lock and always succeed. Every write
// open of the program denies writing, so two writers never share a file, while readers may
// read a file that is being written. A refused open fails with kSharingViolation.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

using FileHandle = int;
inline constexpr FileHandle kInvalidFile = -1;

// The error code of an open refused because another handle denies writing.
inline constexpr int kSharingViolation = EBUSY;

enum FileAccess : unsigned { kAccessRead = 1, kAccessWrite = 2 };

enum class Sharing {
  all,         // others may read and write
  deny_write,  // others may read; no other deny_write open succeeds
};

enum class Creation {
  open_existing,  // fail when the file does not exist
  open_always,    // open, creating an empty file when missing
  create_always,  // open or create, then empty the file (after the sharing check)
};

enum class SeekOrigin { begin = 0, current = 1, end = 2 };

FileHandle open_file(const std::string& path, unsigned access, Sharing sharing, Creation creation);
// Closes the handle; false for an invalid handle or a failed close.
bool close_file(FileHandle handle);
// Reads up to count bytes; 0 at the end of the file, -1 on failure.
int64_t read_file(FileHandle handle, void* buffer, size_t count);
// Writes up to count bytes; the count written (short only on failure), or -1.
int64_t write_file(FileHandle handle, const void* data, size_t count);
// Moves the position; the new position, or -1 (also for a position before the start).
int64_t seek_file(FileHandle handle, int64_t offset, SeekOrigin origin);
// The size in bytes, or -1.
int64_t file_size(FileHandle handle);
// Cuts the file at the current position.
bool truncate_file(FileHandle handle);
// Writes the system's buffers of the file to the disk.
bool flush_file(FileHandle handle);

// Deletes a file (not a folder).
bool delete_file(const std::string& path);
// Renames a file or folder. Without replace, an existing target makes it fail with EEXIST;
// with replace, an existing file is replaced atomically.
bool move_file(const std::string& from, const std::string& to, bool replace = false);
// Files that must never be seen half written (saves, settings, recordings, reports) are written
// whole to a temporary file beside them, path + kTemporarySuffix, and renamed over them.
inline constexpr const char* kTemporarySuffix = ".tmp";
// Creates a new file for writing, to be renamed over another once it is complete. Whatever stands
// under the name is removed first: a file left by a run that failed, or a symbolic link planted
// there, which is removed itself and never followed. The file is then created exclusively and
// without following a link, so nothing put under the name meanwhile is written through, and it
// denies writing to other handles. A file under the name that another handle is writing is left
// alone (the call fails with kSharingViolation), and so is a folder (EISDIR).
FileHandle create_new_file(const std::string& path);
// The step of replace_file that failed.
enum class ReplaceStep { create, write, rename };
// Writes the bytes to path + kTemporarySuffix (create_new_file), writes them through to the disk
// and renames that file over path: path then holds either its old bytes or all of the new ones,
// and a link planted under either name is replaced, never written through. False on failure,
// with the failed step in `failed` when given and the system's error of that step kept as the
// last error; the temporary file is then removed.
bool replace_file(const std::string& path, std::string_view bytes, ReplaceStep* failed = nullptr);
// The most damaged copies kept of one file.
inline constexpr int kMaxDamagedCopies = 5;
// Renames a damaged file aside so that it is never overwritten: to path + ".bad", or when that
// is taken to ".bad.2", ".bad.3" ... up to kMaxDamagedCopies copies. An existing copy is never
// replaced except the newest, once every name is taken, so the first (oldest) copies are kept
// longest. The name the file now has, or nothing (the system's error kept) when it could not be
// renamed.
std::optional<std::string> set_file_aside(const std::string& path);
// Something (a file, a folder, anything a symbolic link points to) exists under the path.
bool path_exists(const std::string& path);
// A folder exists under the path (a symbolic link to a folder counts).
bool is_folder(const std::string& path);
// The last write time of a file or folder in 100-nanosecond steps since 1970, or nothing when
// it cannot be examined (the system's error is kept, as for the other calls).
std::optional<int64_t> last_write_ticks(const std::string& path);

// Reads at most `limit` bytes of a regular file, for a reader that must never wait on what it
// finds under the name: it opens without waiting (a named pipe without a writer, a device) and
// reads only a regular file. Nothing for anything else (a folder: EISDIR; a pipe, a socket or a
// device: EINVAL) and for a failed open or read, with the system's error kept. A caller that
// asks for one byte more than it takes can tell a file that runs past its limit.
std::optional<std::string> read_regular_file(const std::string& path, size_t limit);

// Faults a test makes the file calls meet, as a file it may not open or a full disk would.
struct FileFaults {
  // Asked before every open_file: an error code makes the open fail with it (nothing is opened
  // or created); 0 opens as usual.
  std::function<int(const std::string& path, unsigned access)> open;
  // Asked when a file opens for writing: an error code makes every write_file on that handle
  // write nothing and fail with it; 0 writes as usual.
  std::function<int(const std::string& path)> write;
};
// Installs the faults for the whole process until they are replaced; empty functions meet none.
void set_file_faults(FileFaults faults);

// The system's memory page size in bytes.
size_t page_size();

// A whole file mapped read-only into memory.
class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // Maps the file; false (and closed) when it cannot be opened or mapped. An empty file maps
  // as an open file with no data.
  bool open(const std::string& path);
  void close();
  bool is_open() const { return open_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_ = nullptr;
  size_t size_ = 0;
  bool open_ = false;
};

}  // namespace platform
