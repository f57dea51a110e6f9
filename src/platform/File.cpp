/*
 * Maps the program's file calls onto POSIX descriptors, turning each failure into the thread's
 * last error and giving deny_write sharing through exclusive non-blocking flocks. Test faults live
 * in a mutex-guarded table that is never destroyed: opens consult it first, note_opened records a
 * write fault for each descriptor opened for writing, note_closed drops it, and write_file then
 * fails without touching the disk. An atomic flag lets all these checks return at once when no
 * fault is installed. replace_file chains create_new_file, write_file, flush_file and move_file to
 * swap a file's contents whole, and MappedFile maps a file read-only through open_file.
 */
#include "platform/File.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "platform/SystemError.h"

namespace platform {
namespace {

// Stores errno as the last error and answers false, so a call can end in "syscall() == 0 ||
// fail()".
bool fail() {
  capture_errno();
  return false;
}

// The faults a test installed, and the handles whose writes fail (with their error codes).
struct InjectedFileFaults {
  std::mutex lock;
  FileFaults faults;
  std::map<FileHandle, int> failing_writes;
};
// Read without the lock as a quick check; set_file_faults sets it under the lock, after the faults
// are stored.
std::atomic<bool> file_faults_installed{false};

InjectedFileFaults& injected_file_faults() {
  // Never destroyed: files may be closed by the destructors of other statics.
  static auto* faults = new InjectedFileFaults;
  return *faults;
}

// The error code an installed fault gives the open, or 0.
int injected_open_fault(const std::string& path, unsigned access) {
  // The flag is tested before locking, so ordinary opens pay only one atomic load.
  if (!file_faults_installed) return 0;
  InjectedFileFaults& injected = injected_file_faults();
  std::lock_guard<std::mutex> hold(injected.lock);
  return injected.faults.open ? injected.faults.open(path, access) : 0;
}

// Descriptor numbers are reused after a close, so any entry still under this number is dropped
// before the new file's write fault is asked for and stored.
void note_opened(FileHandle handle, const std::string& path, unsigned access) {
  if (!file_faults_installed) return;
  InjectedFileFaults& injected = injected_file_faults();
  std::lock_guard<std::mutex> hold(injected.lock);
  injected.failing_writes.erase(handle);
  if (!(access & kAccessWrite) || !injected.faults.write) return;
  if (const int code = injected.faults.write(path); code != 0)
    injected.failing_writes[handle] = code;
}

void note_closed(FileHandle handle) {
  if (!file_faults_installed) return;
  InjectedFileFaults& injected = injected_file_faults();
  std::lock_guard<std::mutex> hold(injected.lock);
  injected.failing_writes.erase(handle);
}

// The code recorded at open for this descriptor, or 0.
int injected_write_fault(FileHandle handle) {
  if (!file_faults_installed) return 0;
  InjectedFileFaults& injected = injected_file_faults();
  std::lock_guard<std::mutex> hold(injected.lock);
  const auto it = injected.failing_writes.find(handle);
  return it == injected.failing_writes.end() ? 0 : it->second;
}

}  // namespace

// Clearing failing_writes lets handles already open write as usual; only files opened afterwards
// meet the new write fault. Empty functions switch the flag off.
void set_file_faults(FileFaults faults) {
  InjectedFileFaults& injected = injected_file_faults();
  std::lock_guard<std::mutex> hold(injected.lock);
  const bool any = faults.open || faults.write;
  injected.faults = std::move(faults);
  injected.failing_writes.clear();
  file_faults_installed = any;
}

FileHandle open_file(const std::string& path, unsigned access, Sharing sharing, Creation creation) {
  if (const int code = injected_open_fault(path, access); code != 0) {
    set_last_error(code);
    return kInvalidFile;
  }
  // O_CLOEXEC keeps the descriptor out of programs started with exec.
  int flags = O_CLOEXEC;
  if ((access & kAccessRead) && (access & kAccessWrite))
    flags |= O_RDWR;
  else if (access & kAccessWrite)
    flags |= O_WRONLY;
  else if (access & kAccessRead)
    flags |= O_RDONLY;
  else {
    // Access with neither bit set is refused before anything is opened.
    set_last_error(EINVAL);
    return kInvalidFile;
  }
  // Both open_always and create_always create a missing file; only create_always empties it, and
  // only after the lock is taken.
  if (creation != Creation::open_existing) flags |= O_CREAT;
  // Never O_TRUNC here: the file is emptied only after the sharing check has passed.
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    capture_errno();
    return kInvalidFile;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    // When fstat itself fails, st stays zeroed, so S_ISDIR is false and the code is EINVAL.
    int code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    set_last_error(code);
    return kInvalidFile;
  }
  // LOCK_NB makes a lock held elsewhere fail at once with EWOULDBLOCK, reported as
  // kSharingViolation instead of waiting.
  if (sharing == Sharing::deny_write && flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int code = (errno == EWOULDBLOCK) ? kSharingViolation : errno;
    ::close(fd);
    set_last_error(code);
    return kInvalidFile;
  }
  // Emptying only now means a file that another deny_write handle holds is refused before its
  // contents are lost.
  if (creation == Creation::create_always && ftruncate(fd, 0) != 0) {
    capture_errno();
    ::close(fd);
    return kInvalidFile;
  }
  note_opened(fd, path, access);
  return fd;
}

bool close_file(FileHandle handle) {
  // kInvalidFile and any other negative handle fail with EBADF without calling close.
  if (handle < 0) {
    set_last_error(EBADF);
    return false;
  }
  // The fault entry is dropped before the close, so a number that another thread's open reuses at
  // once keeps its own entry.
  note_closed(handle);
  // The descriptor is released even when close reports an error; never retry it.
  return ::close(handle) == 0 || fail();
}

int64_t read_file(FileHandle handle, void* buffer, size_t count) {
  ssize_t n;
  do {
    // An interrupted read is retried; a short read is returned as it is.
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) capture_errno();
  return n;
}

int64_t write_file(FileHandle handle, const void* data, size_t count) {
  // An injected fault fails before any byte is written.
  if (const int code = injected_write_fault(handle); code != 0) {
    set_last_error(code);
    return -1;
  }
  size_t done = 0;
  const auto* p = static_cast<const char*>(data);
  // Partial writes are continued: writes of 60 then 40 bytes for count 100 answer 100.
  while (done < count) {
    ssize_t n = ::write(handle, p + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      capture_errno();
      // Bytes already written are reported rather than -1, so the caller sees a short count with
      // the error kept.
      return done ? int64_t(done) : -1;
    }
    // A write of zero bytes is taken as a full disk: the loop stops with a short count and ENOSPC.
    if (n == 0) {
      set_last_error(ENOSPC);
      break;
    }
    done += size_t(n);
  }
  return int64_t(done);
}

int64_t seek_file(FileHandle handle, int64_t offset, SeekOrigin origin) {
  int whence = origin == SeekOrigin::begin     ? SEEK_SET
               : origin == SeekOrigin::current ? SEEK_CUR
                                               : SEEK_END;
  off_t r = ::lseek(handle, off_t(offset), whence);
  if (r < 0) capture_errno();
  return r;
}

int64_t file_size(FileHandle handle) {
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    capture_errno();
    return -1;
  }
  return st.st_size;
}

bool truncate_file(FileHandle handle) {
  // The file is cut where the handle stands: after writing 10 bytes at the start of a 50-byte
  // file, it keeps 10.
  off_t at = ::lseek(handle, 0, SEEK_CUR);
  if (at < 0) return fail();
  return ftruncate(handle, at) == 0 || fail();
}

bool flush_file(FileHandle handle) { return fsync(handle) == 0 || fail(); }

bool delete_file(const std::string& path) { return ::unlink(path.c_str()) == 0 || fail(); }

bool move_file(const std::string& from, const std::string& to, bool replace) {
  if (replace) return ::rename(from.c_str(), to.c_str()) == 0 || fail();
  // RENAME_NOREPLACE makes an existing target fail with EEXIST; a file system without it answers
  // EINVAL, which set_file_aside handles.
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 || fail();
}

namespace {

// Removes what stands under the name of a file about to be created anew: a plain file (unless
// another handle is writing it), a link (itself) or anything else but a folder. True when the
// name is free.
bool remove_stale_file(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link is removed, never its target; a missing
  // name is already free.
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || fail();
  if (S_ISDIR(st.st_mode)) {
    set_last_error(EISDIR);
    return false;
  }
  int probe = -1;
  if (S_ISREG(st.st_mode)) {
    // Held while it goes, so that no writer takes it in between.
    probe = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    // A held lock means another deny_write handle is writing the file, so it stays and the call
    // fails.
    if (probe >= 0 && flock(probe, LOCK_EX | LOCK_NB) != 0) {
      const int code = errno == EWOULDBLOCK ? kSharingViolation : errno;
      ::close(probe);
      set_last_error(code);
      return false;
    }
  }
  // errno is saved before close can change it; ENOENT means the name was freed meanwhile.
  const bool removed = ::unlink(path.c_str()) == 0 || errno == ENOENT;
  const int code = errno;
  if (probe >= 0) ::close(probe);
  if (removed) return true;
  set_last_error(code);
  return false;
}

}  // namespace

FileHandle create_new_file(const std::string& path) {
  if (const int code = injected_open_fault(path, kAccessWrite); code != 0) {
    set_last_error(code);
    return kInvalidFile;
  }
  if (!remove_stale_file(path)) return kInvalidFile;
  int fd;
  do {
    // O_EXCL with O_NOFOLLOW fails when anything, a link included, appeared under the name since
    // the removal.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    capture_errno();
    return kInvalidFile;
  }
  // Gives the new file the same deny_write sharing that open_file gives.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int code = errno == EWOULDBLOCK ? kSharingViolation : errno;
    ::close(fd);
    set_last_error(code);
    return kInvalidFile;
  }
  note_opened(fd, path, kAccessWrite);
  return fd;
}

bool replace_file(const std::string& path, std::string_view bytes, ReplaceStep* failed) {
  const std::string temporary = path + kTemporarySuffix;
  ReplaceStep step = ReplaceStep::create;
  const FileHandle file = create_new_file(temporary);
  bool ok = file != kInvalidFile;
  // Each failing step's error is kept at once, because the later close and unlink overwrite the
  // last error.
  int error = ok ? 0 : last_error();
  if (ok) {
    step = ReplaceStep::write;
    // A short write counts as failure; the flush comes before the rename so that the renamed file
    // holds all the bytes on the disk.
    ok = write_file(file, bytes.data(), bytes.size()) == int64_t(bytes.size()) && flush_file(file);
    if (!ok) error = last_error();
    // The handle is closed even after a failed write; a close error replaces the code only when
    // the steps before it succeeded.
    if (!close_file(file) && ok) {
      ok = false;
      error = last_error();
    }
  }
  if (ok) {
    step = ReplaceStep::rename;
    ok = move_file(temporary, path, true);
    if (!ok) error = last_error();
  }
  if (ok) return true;
  // Only a file this call made is removed.
  if (file != kInvalidFile) ::unlink(temporary.c_str());
  if (failed != nullptr) *failed = step;
  set_last_error(error);
  return false;
}

std::optional<std::string> set_file_aside(const std::string& path) {
  std::string aside;
  // Names tried in turn: ".bad", ".bad.2", up to ".bad.5".
  for (int n = 1; n <= kMaxDamagedCopies; ++n) {
    aside = path + ".bad";
    if (n > 1) aside.append(".").append(std::to_string(n));
    if (move_file(path, aside)) return aside;
    // A file system without the no-replace rename: look first.
    if (last_error() == EINVAL && !path_exists(aside)) {
      if (move_file(path, aside, true)) return aside;
      return std::nullopt;
    }
    // EEXIST tries the next name; any other error gives up.
    if (last_error() != EEXIST && last_error() != EINVAL) return std::nullopt;
  }
  // Every name is taken: the newest copy gives way, the older ones stay.
  if (move_file(path, aside, true)) return aside;
  return std::nullopt;
}

std::optional<std::string> read_regular_file(const std::string& path, size_t limit) {
  if (const int code = injected_open_fault(path, kAccessRead); code != 0) {
    set_last_error(code);
    return std::nullopt;
  }
  int fd;
  do {
    // O_NONBLOCK keeps the open of a pipe without a writer from waiting; O_NOCTTY keeps a terminal
    // from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    capture_errno();
    return std::nullopt;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int code = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    set_last_error(code);
    return std::nullopt;
  }
  std::string bytes;
  // One byte past the size, capped at limit, so the end shows as a read of 0 without regrowing:
  // size 10 and limit 100 give 11 bytes.
  bytes.resize(std::min<size_t>(limit, size_t(std::max<off_t>(st.st_size, 0)) + 1));
  size_t got = 0;
  while (got < limit) {
    // A file that grew meanwhile grows the buffer twice plus one, capped at limit: 11, 23, 47.
    if (got == bytes.size()) bytes.resize(std::min(limit, bytes.size() * 2 + 1));
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      capture_errno();
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += size_t(n);
  }
  ::close(fd);
  // Drops the unused tail, such as the extra byte.
  bytes.resize(got);
  return bytes;
}

bool path_exists(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to nothing counts as missing.
  return ::stat(path.c_str(), &st) == 0 || fail();
}

bool is_folder(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return fail();
  return S_ISDIR(st.st_mode);
}

std::optional<int64_t> last_write_ticks(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    fail();
    return std::nullopt;
  }
  // Seconds times 10^7 plus nanoseconds over 100: 1.5 s gives 15000000.
  return int64_t(st.st_mtim.tv_sec) * 10000000 + st.st_mtim.tv_nsec / 100;
}

size_t page_size() {
  // Asked once; 0 when sysconf cannot tell.
  static const size_t size = [] {
    long n = sysconf(_SC_PAGESIZE);
    return n > 0 ? size_t(n) : size_t(0);
  }();
  return size;
}

MappedFile::~MappedFile() { close(); }

bool MappedFile::open(const std::string& path) {
  // Closing first lets an object be reopened; a failure leaves it closed.
  close();
  FileHandle fd = open_file(path, kAccessRead, Sharing::all, Creation::open_existing);
  if (fd == kInvalidFile) return false;
  int64_t size = file_size(fd);
  if (size < 0) {
    ::close(fd);
    return false;
  }
  // A zero-length mapping fails, so an empty file stays open with null data.
  if (size > 0) {
    void* p = mmap(nullptr, size_t(size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
      capture_errno();
      ::close(fd);
      return false;
    }
    data_ = static_cast<const uint8_t*>(p);
  }
  ::close(fd);  // the mapping stays valid without the descriptor
  size_ = size_t(size);
  open_ = true;
  return true;
}

void MappedFile::close() {
  // data_ is null for an empty file, so nothing is unmapped.
  if (data_) munmap(const_cast<uint8_t*>(data_), size_);
  data_ = nullptr;
  size_ = 0;
  open_ = false;
}

}  // namespace platform
