#pragma once
// A binary object input stream over a file that may lie in the packed archive: the file is
// opened "rb" through the archive-aware file functions (lark/data/PakFile.h), so the archive
// is looked at first and the disk after it. The animation and sound-list loaders read through
// it.
//
// A missing file is reported only by is_open (the stream's state stays clean, so the
// constructor raises nothing under any mask); reads from a stream that is not open find no
// data and fail as at the end of a file.
#include <ios>
#include <streambuf>
#include <string>

#include "vorna/FileBuf.h"
#include "vorna/stream.h"

struct ArchiveFile;

namespace vorna::tindra {

// A stream buffer over one archive-aware file handle (null when closed). It has no get or put
// area of its own: block reads and seeks go straight to the handle, single characters read
// through the standard get area find no data, and writes are refused.
class PakIFStreamBuf : public io::StreamBufEx {
 public:
  PakIFStreamBuf() = default;
  ~PakIFStreamBuf() override;
  PakIFStreamBuf(const PakIFStreamBuf&) = delete;
  PakIFStreamBuf& operator=(const PakIFStreamBuf&) = delete;

  // Closes a held file, then opens the name "rb"; false when neither the archive nor the disk
  // has it.
  bool open(const char* name);
  // Closes the held file, if any, with the archive-aware close; harmless when closed.
  void close();
  bool is_open() const { return file_ != nullptr; }

  // Reads up to n bytes; answers how many were read (fewer only at the end of the file), so
  // that a short block is never mistaken for nothing consumed.
  std::streamsize read_block(char* destination, std::streamsize n);
  // Moves the file (begin, current and end are origins 0, 1 and 2) and answers the new
  // position, or -1 when closed, when the offset does not fit the file functions or when the
  // move is refused. The open-mode argument does not matter.
  pos_type seek(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which);

  ErrorInfo* error_info() override { return nullptr; }
  // The name the file was opened with (kept after close for failure messages).
  const char* name() const override { return name_.c_str(); }

 protected:
  std::streamsize xsgetn(char* destination, std::streamsize n) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  ArchiveFile* file_ = nullptr;
  std::string name_;
};

class PakIFStream : public io::IStream {
 public:
  // Opens the file and reads its header; test is_open afterwards.
  explicit PakIFStream(const char* name);
  ~PakIFStream() override;

  // Closes first when open; starts a clean stream with the current exception mask, opens the
  // name and, when it opened, reads the header as the file stream does (unless `headerless`).
  void open(const char* name);
  bool is_open() const { return pak_buf_.is_open(); }
  // Closes the file and forgets what the stream read; harmless when closed.
  void close();

 private:
  PakIFStreamBuf pak_buf_;
};

}  // namespace vorna::tindra
