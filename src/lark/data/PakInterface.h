#pragma once
// The archive reader: packed archives mapped into memory, looked up by normalised name, with
// C-library-like file operations that fall through to the disk for anything the archives do
// not hold. One reader is published per process (FindPakInterface); the archive-aware file
// functions (lark/data/PakFile.h) go through it.
//
// Names: '\' and '/' both separate folders. Archive lookups normalise the name
// (pak::NormalizeName); disk access uses the name as given, with '\' turned into '/'.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/Folders.h"

// One added archive: the read-only view of the whole file.
struct ArchiveMapping {
  platform::MappedFile view;
};

// One entry of the table.
struct ArchiveEntry {
  const ArchiveMapping* archive = nullptr;
  std::string name;               // as stored, with its own letter case
  uint64_t file_time = 0;         // FILETIME
  const uint8_t* data = nullptr;  // the entry's scrambled bytes inside the view
  int32_t length = 0;
};

// An open file: an archive entry (file null) or a disk file (entry null). Callers treat it as
// opaque; the archive-aware functions build the same record for disk files when no reader
// exists.
struct ArchiveFile {
  const ArchiveEntry* entry = nullptr;
  int32_t position = 0;
  std::FILE* file = nullptr;
};

// What an enumeration reports for one match (the fields of a system find record).
inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;

struct PakFindData {
  uint32_t attributes = 0;
  uint64_t creation_time = 0;  // FILETIME
  uint64_t last_access_time = 0;
  uint64_t last_write_time = 0;
  uint32_t size_high = 0;
  uint32_t size_low = 0;
  std::string file_name;  // without its folder
};

// The state of one enumeration: the archive's matches come first, then the disk's.
struct ArchiveFind {
  std::string pattern;                  // normalised, for the archive
  std::string disk_pattern;             // as given, '/' separators, for the disk
  std::optional<std::string> last_key;  // the table key last returned; none before the first
  std::set<std::string> folders_met;
  bool disk_search = false;  // the disk's listing has begun
  std::vector<platform::FolderEntry> disk_entries;
  size_t disk_next = 0;
};

class PakInterfaceBase {
 public:
  virtual ~PakInterfaceBase() = default;

  // Modes "r", "rb" and "rt" (any case) look in the archives first; every other mode, and a
  // name the archives lack, opens the disk file. Null when neither has it.
  virtual ArchiveFile* Open(std::string_view name, std::string_view mode) = 0;
  // Frees the handle; 0, or the C library's result for a disk file.
  virtual int Close(ArchiveFile* file) = 0;
  // Origins 0 (start), 1 (current), 2 (end); an archive position is clamped to the entry.
  virtual int Seek(ArchiveFile* file, int32_t offset, int origin) = 0;
  virtual int32_t Tell(ArchiveFile* file) = 0;
  // Copies up to size * count bytes; answers the number of whole elements copied.
  virtual size_t Read(void* buffer, size_t size, size_t count, ArchiveFile* file) = 0;
  // The next byte (0..255) skipping carriage returns, or -1 at the end.
  virtual int GetChar(ArchiveFile* file) = 0;
  // The next two-byte little-endian unit skipping units equal to 13, or 0xFFFF at the end.
  virtual unsigned GetWideChar(ArchiveFile* file) = 0;
  // Steps back one byte; the byte read again is the one that was there.
  virtual int PutBackChar(int character, ArchiveFile* file) = 0;
  // Like fgets, skipping carriage returns: up to and including a line feed, at most
  // length - 1 characters. Null at the end, or when the buffer cannot hold a terminator.
  virtual char* GetLine(char* buffer, int length, ArchiveFile* file) = 0;
  virtual bool AtEnd(ArchiveFile* file) = 0;
  // In the archives, or on the disk (folders count).
  virtual bool Exists(std::string_view name) = 0;
  // In the archives.
  virtual bool IsPacked(std::string_view name) = 0;
  // An archive entry with the same name apart from the extension.
  virtual bool ExistsAnyExtension(std::string_view name) = 0;
  // Starts an enumeration; null when nothing matches. The first match is stored in *data.
  virtual ArchiveFind* FindFirst(std::string_view pattern, PakFindData* data) = 0;
  virtual bool FindNext(ArchiveFind* find, PakFindData* data) = 0;
  // Ends the enumeration and frees its state.
  virtual bool FindEnd(ArchiveFind* find) = 0;
};

class PakInterface : public PakInterfaceBase {
 public:
  // The first reader constructed while none is published becomes the published one.
  PakInterface();
  ~PakInterface() override;
  PakInterface(const PakInterface&) = delete;
  PakInterface& operator=(const PakInterface&) = delete;

  // Maps the archive and adds its directory to the table; entries of a later archive hide
  // those of the same name. A damaged archive is refused (logged) and leaves nothing behind;
  // the reason, for an archive that cannot be opened or is refused, goes to `error` when given.
  bool AddArchive(const std::string& path, std::string* error = nullptr);

  ArchiveFile* Open(std::string_view name, std::string_view mode) override;
  int Close(ArchiveFile* file) override;
  int Seek(ArchiveFile* file, int32_t offset, int origin) override;
  int32_t Tell(ArchiveFile* file) override;
  size_t Read(void* buffer, size_t size, size_t count, ArchiveFile* file) override;
  int GetChar(ArchiveFile* file) override;
  unsigned GetWideChar(ArchiveFile* file) override;
  int PutBackChar(int character, ArchiveFile* file) override;
  char* GetLine(char* buffer, int length, ArchiveFile* file) override;
  bool AtEnd(ArchiveFile* file) override;
  bool Exists(std::string_view name) override;
  bool IsPacked(std::string_view name) override;
  bool ExistsAnyExtension(std::string_view name) override;
  ArchiveFind* FindFirst(std::string_view pattern, PakFindData* data) override;
  bool FindNext(ArchiveFind* find, PakFindData* data) override;
  bool FindEnd(ArchiveFind* find) override;

 private:
  void Register(std::string key, const ArchiveEntry& entry);
  bool MatchArchive(ArchiveFind* find, PakFindData* data);
  bool NextOnDisk(ArchiveFind* find, PakFindData* data);

  std::deque<ArchiveMapping> mArchives;
  // Entries are never freed before the reader, so an open handle keeps reading the entry it
  // opened even when a later archive hides its name.
  std::deque<ArchiveEntry> mEntries;
  std::map<std::string, const ArchiveEntry*> mTable;
};

namespace pak_detail {
// The published reader: a plain process-wide pointer. The first reader constructed while it is
// null sets it, and that reader clears it when it is destroyed.
extern PakInterfaceBase* gPublished;
}  // namespace pak_detail

// The published reader, or null.
inline PakInterfaceBase* FindPakInterface() { return pak_detail::gPublished; }
