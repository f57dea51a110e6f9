#pragma once
// The core library's files: vorna::File, a system file handle behind the abstract interface
// vorna::AbstractFile, and three free helpers that delete, move and test for files.
//
// Every open, failed open and failed transfer is logged on the "vorna.io" channels, and the
// last system error is kept in the file's error record for error reports. Operations report
// failure by their result (false, -1 or a short count) and never throw.
//
// Text mode (an open mode without `binary`) turns CR-LF into LF when reading and ends the data
// at a ^Z byte; writing never translates.
#include <string>

#include "platform/File.h"
#include "vorna/ErrorInfo.h"

namespace vorna {

// Open modes: the core library's own bits, the same for vorna::File and vorna::io::FileBuf.
// A mode of 0 means "closed".
namespace open_mode {
inline constexpr int in = 0x01;      // read
inline constexpr int out = 0x02;     // write
inline constexpr int ate = 0x04;     // after opening, move to the end
inline constexpr int app = 0x08;     // before every write, move to the end
inline constexpr int trunc = 0x10;   // empty the file when it is opened
inline constexpr int binary = 0x20;  // no text translation
}  // namespace open_mode

// The process-wide page size that stream buffers size their buffers from (4096 when the
// system reports none).
int file_page_size();

class AbstractFile {
 public:
  AbstractFile();
  virtual ~AbstractFile() = default;
  AbstractFile(const AbstractFile&) = delete;
  AbstractFile& operator=(const AbstractFile&) = delete;

  // Opens through do_open and, on success, stores the mode.
  bool open(const char* name, int mode);
  // Closes when open; false when not open or when closing fails.
  bool close();
  bool is_open() const { return mode_ != 0; }
  int mode() const { return mode_; }

  // The size in bytes (low 32 bits).
  virtual int size() = 0;
  virtual bool flush() = 0;
  // Reads up to count bytes; the bytes delivered (text translation applied).
  virtual int read(void* buffer, int count) = 0;
  // Writes count bytes; the bytes written.
  virtual int write(const void* data, int count) = 0;
  // Moves the position: origin 0 start, 1 current, 2 end. The new position, or -1.
  virtual int seek(int offset, int origin) = 0;
  // The record of the last system error.
  virtual SystemErrorInfo* error_info() = 0;

  // The number of file bytes that a range of bytes read from this file stood for: its length,
  // plus one for every LF in text mode (each LF was a CR-LF in the file).
  int text_length(const char* first, const char* last) const;

 protected:
  virtual bool do_open(const char* name, int mode) = 0;
  virtual bool do_close() = 0;
  void set_mode(int mode) { mode_ = mode; }

 private:
  int mode_ = 0;
};

class File : public AbstractFile {
 public:
  File();
  ~File() override;

  // Opens a file. The mode without `ate` and `binary` selects the access:
  //   in            read;        others may read and write; the file must exist
  //   out           write;       others may read; opened or created
  //   out+app       write;       others may read; opened or created
  //   in+out        read+write;  others may read; opened or created
  //   out+trunc     write;       others may read; created or emptied
  //   in+out+trunc  read+write;  others may read; opened or created, then emptied
  // Any other combination fails without touching the file system, as does a file that is
  // already open. "Others may read" means no second writer: a file being written by another
  // handle (of any process) does not open for writing.
  using AbstractFile::open;
  // Takes a handle that stays owned by the caller; false when open or the handle is invalid.
  bool attach(platform::FileHandle handle, int mode);

  int size() override;
  bool flush() override;
  int read(void* buffer, int count) override;
  int write(const void* data, int count) override;
  int seek(int offset, int origin) override;
  SystemErrorInfo* error_info() override { return &error_; }

  platform::FileHandle handle() const { return handle_; }
  // The name the file was opened with; empty for an attached handle or a closed file.
  const std::string& path() const { return path_; }

 protected:
  bool do_open(const char* name, int mode) override;
  bool do_close() override;

 private:
  void record_error();
  int read_text(char* buffer, int count);

  platform::FileHandle handle_ = platform::kInvalidFile;
  bool owns_handle_ = false;
  SystemErrorInfo error_;
  std::string path_;
};

// Deletes a file; true on success.
bool delete_file(const char* name);
// Creates the folders of the target path (create_directories), then moves the file; fails
// when the target exists.
bool move_file(const char* from, const char* to);
// Something exists under the name (a folder counts).
bool file_exists(const char* name);

}  // namespace vorna
