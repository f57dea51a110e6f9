/*
 * Implements the file classes on top of the platform layer. AbstractFile keeps the open mode, with
 * 0 meaning closed, and hands opening and closing to do_open and do_close. File maps mode bits to
 * platform access, sharing and creation flags, either owns or borrows its handle, and stores
 * platform::last_error in error_ after each failure. In text mode reads go through read_text,
 * which drops the CR of each CR-LF and stops at a ^Z byte. Sizes and positions keep only the low
 * 32 bits of the platform's 64-bit values.
 */
#include "vorna/File.h"

#include <algorithm>
#include <cerrno>

#include "platform/SystemError.h"
#include "vorna/Log.h"
#include "vorna/Path.h"

namespace vorna {

// Computed once, on the first call; a page size of 0 from the platform falls back to 4096.
int file_page_size() {
  static const int size = [] {
    size_t p = platform::page_size();
    return p ? int(p) : 4096;
  }();
  return size;
}

// ---------------------------------------------------------------------------------------------
// AbstractFile

AbstractFile::AbstractFile() { file_page_size(); }

bool AbstractFile::open(const char* name, int mode) {
  // An open file cannot be reopened. mode_ is stored only after do_open succeeds, so a failed open
  // leaves the file closed (mode 0).
  if (is_open()) return false;
  if (!do_open(name, mode)) return false;
  mode_ = mode;
  return true;
}

bool AbstractFile::close() {
  if (!is_open() || !do_close()) return false;
  mode_ = 0;
  return true;
}

int AbstractFile::text_length(const char* first, const char* last) const {
  int length = int(last - first);
  // In text mode "a\nb" (3 bytes) stands for 4 file bytes, because each LF was read from a CR-LF.
  if (!(mode_ & open_mode::binary)) length += int(std::count(first, last, '\n'));
  return length;
}

// ---------------------------------------------------------------------------------------------
// File

File::File() = default;

File::~File() { close(); }

void File::record_error() { error_.code = platform::last_error(); }

bool File::do_open(const char* name, int mode) {
  using platform::Creation;
  using platform::Sharing;
  const std::string path = name ? name : "";
  // ate and binary do not change the access, so they are removed before the switch; any
  // combination that is left over keeps access at 0.
  const int access_mode = mode & ~(open_mode::ate | open_mode::binary);
  unsigned access = 0;
  Sharing sharing = Sharing::deny_write;
  Creation creation = Creation::open_always;
  switch (access_mode) {
    case open_mode::in:
      access = platform::kAccessRead;
      sharing = Sharing::all;
      creation = Creation::open_existing;
      break;
    case open_mode::out:
    case open_mode::out | open_mode::app:
    // For in+out+trunc the in bit adds read access; creation stays open_always, and the emptying
    // is done after the file opens.
    case open_mode::in | open_mode::out | open_mode::trunc:
      access =
          platform::kAccessWrite | ((access_mode & open_mode::in) ? platform::kAccessRead : 0u);
      break;
    case open_mode::in | open_mode::out:
      access = platform::kAccessRead | platform::kAccessWrite;
      break;
    case open_mode::out | open_mode::trunc:
      access = platform::kAccessWrite;
      creation = Creation::create_always;
      break;
    default: break;
  }

  platform::FileHandle h = platform::kInvalidFile;
  // An unsupported combination sets EINVAL as the last error so that record_error has a code to
  // log.
  if (access == 0) {
    platform::set_last_error(EINVAL);
  } else {
    h = platform::open_file(path, access, sharing, creation);
    if (h != platform::kInvalidFile) {
      // Truncating and moving to the end happen after the open; if either fails, the error code is
      // saved across close_file so the close cannot replace it.
      bool ok = !(mode & open_mode::trunc) || platform::truncate_file(h);
      ok = ok &&
           (!(mode & open_mode::ate) || platform::seek_file(h, 0, platform::SeekOrigin::end) >= 0);
      if (!ok) {
        int code = platform::last_error();
        platform::close_file(h);
        platform::set_last_error(code);
        h = platform::kInvalidFile;
      }
    }
  }

  if (h == platform::kInvalidFile) {
    record_error();
    // A failed read-only open is logged as a warning at verbosity 1; opens for writing are logged
    // as errors.
    if (mode & open_mode::in)
      channel::io_warning().line(1) << "'" << path << "' open failed: " << error_ << std::endl;
    else
      channel::io_error().line() << "'" << path << "' open failed: " << error_ << std::endl;
    return false;
  }
  handle_ = h;
  owns_handle_ = true;
  path_ = path;
  channel::io_info().line(5) << "'" << path << "' file opened." << std::endl;
  return true;
}

bool File::attach(platform::FileHandle handle, int mode) {
  // Mode 0 would mean closed, so it is refused. The handle is borrowed, so do_close will not close
  // it.
  if (is_open() || handle == platform::kInvalidFile || mode == 0) return false;
  handle_ = handle;
  owns_handle_ = false;
  path_.clear();
  // attach skips open() and do_open, so the mode is stored here directly.
  set_mode(mode);
  return true;
}

bool File::do_close() {
  bool ok = true;
  // A borrowed handle is only forgotten, never closed; the fields are reset even when closing
  // fails.
  if (owns_handle_) {
    ok = platform::close_file(handle_);
    if (!ok) record_error();
  }
  handle_ = platform::kInvalidFile;
  owns_handle_ = false;
  path_.clear();
  return ok;
}

int File::size() {
  int64_t size = is_open() ? platform::file_size(handle_) : -1;
  if (size < 0) {
    if (is_open()) record_error();
    return 0;
  }
  // Only the low 32 bits are kept: a file of 0x140000000 bytes reports 0x40000000.
  return int(uint32_t(uint64_t(size)));
}

bool File::flush() {
  if (!is_open()) return false;
  if (platform::flush_file(handle_)) return true;
  record_error();
  channel::io_error().line() << "flush failed: " << error_ << std::endl;
  return false;
}

int File::read(void* buffer, int count) {
  if (!is_open() || !buffer || count <= 0) return 0;
  // A read without binary goes through the CR-LF and ^Z translation.
  if (!(mode() & open_mode::binary)) return read_text(static_cast<char*>(buffer), count);
  int64_t n = platform::read_file(handle_, buffer, size_t(count));
  if (n < 0) {
    record_error();
    channel::io_error().line() << "reading failed: " << error_ << std::endl;
    return 0;
  }
  return int(n);
}

int File::read_text(char* buffer, int count) {
  for (;;) {
    int64_t n = platform::read_file(handle_, buffer, size_t(count));
    if (n < 0) {
      record_error();
      channel::io_error().line() << "reading failed: " << error_ << std::endl;
      return 0;
    }
    if (n == 0) return 0;
    int kept = 0;
    for (int i = 0; i < int(n); ++i) {
      const char c = buffer[i];
      if (c == 26) {
        // ^Z ends the text: give it back with the rest of the chunk, so every later read
        // stops here again.
        platform::seek_file(handle_, i - n, platform::SeekOrigin::current);
        return kept;
      }
      // A CR is dropped only when an LF follows it; a lone CR is kept.
      if (c == '\r') {
        if (i + 1 < int(n)) {
          if (buffer[i + 1] == '\n') continue;
        } else {
          char next;
          // A CR at the end of the chunk peeks one byte and steps back, so the LF is read with the
          // next chunk; at the end of the file the CR is kept.
          if (platform::read_file(handle_, &next, 1) == 1) {
            platform::seek_file(handle_, -1, platform::SeekOrigin::current);
            if (next == '\n') continue;
          }
        }
      }
      buffer[kept++] = c;
    }
    // A chunk that held only a CR of a CR-LF delivered nothing; reading on keeps that from
    // looking like the end of the file.
    if (kept > 0) return kept;
  }
}

int File::write(const void* data, int count) {
  if (!is_open() || !data || count <= 0) return 0;
  const char* p = static_cast<const char*>(data);
  int done = 0;
  while (done < count) {
    // In append mode each attempt first moves to the current end of the file.
    if (mode() & open_mode::app) platform::seek_file(handle_, 0, platform::SeekOrigin::end);
    int64_t n = platform::write_file(handle_, p + done, size_t(count - done));
    if (n > 0) done += int(n);
    // Any short or failed write ends the loop and is logged; done tells the caller how many bytes
    // were written.
    if (n <= 0 || done < count) {
      record_error();
      channel::io_error().line() << "writing failed: " << error_ << std::endl;
      break;
    }
  }
  return done;
}

int File::seek(int offset, int origin) {
  if (!is_open()) return -1;
  platform::SeekOrigin from;
  switch (origin) {
    case 0:
      // A negative offset from the start is refused without touching the handle.
      if (offset < 0) return -1;
      from = platform::SeekOrigin::begin;
      break;
    case 1: from = platform::SeekOrigin::current; break;
    case 2: {
      int64_t size = platform::file_size(handle_);
      if (size < 0) {
        record_error();
        return -1;
      }
      // Moving before the start from the end is refused: with size 100, offset -150 fails and
      // offset -100 gives 0.
      if (size < -int64_t(offset)) return -1;
      from = platform::SeekOrigin::end;
      break;
    }
    default: return -1;
  }
  int64_t at = platform::seek_file(handle_, int64_t(offset), from);
  if (at < 0) {
    record_error();
    return -1;
  }
  return int(uint32_t(uint64_t(at)));
}

// ---------------------------------------------------------------------------------------------
// Free helpers

bool delete_file(const char* name) { return name && platform::delete_file(name); }

bool move_file(const char* from, const char* to) {
  if (!from || !to) return false;
  // The target's folders are created before the move and are left in place even if the move then
  // fails.
  create_directories(to);
  return platform::move_file(from, to, false);
}

bool file_exists(const char* name) { return name && platform::path_exists(name); }

}  // namespace vorna
