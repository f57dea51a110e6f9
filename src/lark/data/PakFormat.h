#pragma once
// The packed archive format, shared by the reader (PakInterface) and the packing tool.
//
// Every byte of an archive file is stored scrambled: XOR with kScramble. After descrambling,
// all integers are little-endian:
//
//   offset 0   4 bytes   magic   kMagic
//   offset 4   4 bytes   version kVersion
//   offset 8   the directory: entry records, ended by a flags byte with kEndOfDirectory set
//   then       the data area: the entries' bytes back to back, in directory order
//
// An entry record:
//   1 byte     flags; kEndOfDirectory (bit 7) ends the directory and nothing else follows
//   1 byte     name length n (0..255)
//   n bytes    name, no terminator; folders separated by '\', relative to the program folder
//   4 bytes    data length, signed
//   8 bytes    time, a FILETIME (100 ns units since 1601-01-01 UTC), low word first
//
// Data offsets are implicit: the data area starts right after the end flag (or at the end of
// the file when the directory runs to the end without one) and each entry's data follows the
// previous entry's. Names are looked up case-insensitively through NormalizeName; the table
// keys are the stored names upper-cased.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pak {

inline constexpr uint32_t kMagic = 0xBAC04AC0;
inline constexpr uint32_t kVersion = 0;
inline constexpr uint8_t kScramble = 0xA5;
inline constexpr uint8_t kEndOfDirectory = 0x80;
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kMaxNameLength = 255;
inline constexpr char kSeparator = '\\';
// The bytes of a record besides its name: flags, name length, data length, time.
inline constexpr size_t kRecordFixedSize = 1 + 1 + 4 + 8;

// FILETIME of 1970-01-01 00:00 UTC.
inline constexpr uint64_t kUnixEpochFileTime = 116444736000000000ull;

// XORs n bytes with kScramble (the operation is its own inverse). dst may equal src.
void Scramble(uint8_t* dst, const uint8_t* src, size_t n);

// The table key for a name:
//  - an absolute name under current_folder loses that folder and the separator after it;
//  - '/' and '\' become '\', and a run of separators becomes one;
//  - a ".." component removes the folder before it; a ".." with no folder before it (at the
//    start, or after another "..") stays, and so does ".";
//  - ASCII letters are upper-cased.
std::string NormalizeName(std::string_view name, std::string_view current_folder);
// The same with the process's current folder (read only for absolute names).
std::string NormalizeName(std::string_view name);

// The key of a stored name: the name upper-cased (ASCII), nothing else changed.
std::string KeyOfStoredName(std::string_view stored);

// A name as the disk sees it: '\' separators become '/'.
std::string DiskPath(std::string_view name);

// Opens a file on the disk with the C library's mode. A reading mode opens regular files only:
// a folder or a device fails (errno EISDIR or EINVAL) rather than reading as an empty file.
std::FILE* OpenDiskFile(std::string_view name, const char* mode);

// One record of a directory.
struct Record {
  std::string name;        // as stored: its own letter case, '\' separators
  int32_t length = 0;      // data length; a valid archive has no negative length
  uint64_t file_time = 0;  // FILETIME
};

// An entry of a parsed directory: its record and where its data lies in the file.
struct DirectoryEntry {
  Record record;
  uint64_t offset = 0;  // from the start of the file
};

// Encodes the header, the records and the end flag, scrambled. The data area is not included;
// it follows, scrambled, in record order. Lengths are written as given (even negative ones),
// so damaged archives can be built on purpose.
std::vector<uint8_t> EncodeDirectory(const std::vector<Record>& records);

// Parses the directory of a whole archive file (scrambled bytes). Succeeds only when the magic
// and version match, every record is complete, no length is negative and every entry's data
// lies inside the file; otherwise answers false with a short reason in *error.
bool ParseDirectory(const uint8_t* file, size_t size, std::vector<DirectoryEntry>* entries,
                    std::string* error);

}  // namespace pak
