#pragma once
// Buffered standard stream buffers over the core library's files.
//
// vorna::io::BasicFileBuf is a std::streambuf over a vorna::AbstractFile that it does not own;
// vorna::io::FileBuf owns its vorna::File and is a self-contained buffered file. The binary
// object streams, the log settings reader and the crash dump writer read and write through
// them. Characters are bytes: the character conversion is the identity.
//
// States. A buffer is idle, reading, writing or failed. It enters reading on the first read
// when its file is open with `in` and it is neither writing nor failed; it enters writing on
// the first write when its file is open with `out` and it is neither reading nor failed. A
// seek, a sync or close leaves writing by writing out the pending bytes; a short write makes
// the buffer failed, and a failed buffer refuses every transfer until it is closed. So a file
// open for both reading and writing must be sought between a read and a write.
//
// Buffers. The file buffer holds the smallest multiple of the page size that is at least 4096
// bytes and is allocated on the first transfer (setbuf, honoured only before that, can hand in
// one or ask for none). The put area is the file buffer less one byte.
//
// Putting back. Inside the get area the read position moves back (storing the character when
// it differs). At the start of the get area up to 8 further characters go to a putback area;
// reads take them first, then go on with the saved get area.
//
// Positions. A non-zero offset needs `binary`: in text mode one byte read may stand for two in
// the file, so only offset 0 (report the position, or move to the start or the end) is
// allowed. While reading, the position is the file's less the file bytes of what was read
// ahead but not consumed.
#include <streambuf>
#include <string>

#include "vorna/ErrorInfo.h"
#include "vorna/File.h"

namespace vorna::io {

// The stream buffer base that the binary streams know: it can describe the last failure of
// its file and has a name.
class StreamBufEx : public std::streambuf {
 public:
  // The description of the last failure of the underlying file, or null.
  virtual ErrorInfo* error_info() = 0;
  // The buffer's name text (empty unless set).
  virtual const char* name() const = 0;
};

class BasicFileBuf : public StreamBufEx {
 public:
  BasicFileBuf();
  ~BasicFileBuf() override;
  BasicFileBuf(const BasicFileBuf&) = delete;
  BasicFileBuf& operator=(const BasicFileBuf&) = delete;

  // Sets the file (not owned) and the name (null gives an empty name).
  void attach(AbstractFile* file, const char* name);
  // Writes out pending bytes when writing, closes the file and returns to idle (the buffers
  // stay allocated). This buffer, or null when the write-out or the file's close failed.
  BasicFileBuf* close();
  // A file is attached and open.
  bool is_open() const;
  // The attached file's error record, or null without a file.
  ErrorInfo* error_info() override;
  const char* name() const override { return name_.c_str(); }

  static constexpr int kPutbackSize = 8;

 protected:
  int_type underflow() override;
  int_type overflow(int_type c) override;
  int_type pbackfail(int_type c) override;
  std::streamsize showmanyc() override;
  std::streambuf* setbuf(char* buffer, std::streamsize count) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir origin,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;
  int sync() override;

 private:
  enum class State { idle, reading, writing, failed };

  bool allocate();
  bool enter_reading();
  bool enter_writing();
  bool write_out();
  // Writes out when writing and clears the areas; false when the write-out failed.
  bool leave_transfer();
  // The logical position of the next character; -1 when unknown.
  long long position();
  int mode() const { return file_ ? file_->mode() : 0; }

  AbstractFile* file_ = nullptr;
  State state_ = State::idle;
  bool in_putback_ = false;
  bool transferred_ = false;  // reading or writing was entered once
  char* buffer_ = nullptr;
  int buffer_size_ = 0;
  bool owns_buffer_ = false;
  char putback_[kPutbackSize] = {};
  char* saved_begin_ = nullptr;
  char* saved_next_ = nullptr;
  char* saved_end_ = nullptr;
  std::string name_;
};

class FileBuf : public BasicFileBuf {
 public:
  // A closed buffer with its own file.
  FileBuf();
  // Takes a handle (not owned) open with a File mode.
  FileBuf(platform::FileHandle handle, int mode);
  ~FileBuf() override;

  // Opens the file; this buffer, or null when the file does not open.
  FileBuf* open(const char* name, int mode);
  File& file() { return file_; }

 private:
  File file_;
};

}  // namespace vorna::io
